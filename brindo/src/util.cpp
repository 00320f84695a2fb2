// Converter helpers: system texts, formatting with table entries, folders and file copies.
#include "brindo/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform_value.h"
#include "string_table.h"

namespace brindo {
namespace {

bool makeFolder(const std::string& path, int* error) {
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            return true;
        }
        if (error != nullptr) {
            *error = ENOTDIR;
        }
        return false;
    }
    if (error != nullptr) {
        *error = errno;
    }
    return false;
}

}  // namespace

std::string CUtil::SystemErrorText(int code) {
    char buffer[256];
    const char* text = strerror_r(code, buffer, sizeof buffer);
    std::string result;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\n' && *p != '\r') {
            result += *p;
        }
    }
    return result;
}

std::string CUtil::GetPlatformValue(const std::string& name) {
    return readPlatformValue(name);
}

std::string CUtil::LoadString(unsigned id) {
    return std::string(stringTable().text(id));
}

bool CUtil::CreateFolderPath(const std::string& path, int* error) {
    if (error != nullptr) {
        *error = 0;
    }
    if (path.empty()) {
        if (error != nullptr) {
            *error = ENOENT;
        }
        return false;
    }
    // Every prefix that ends before a '/' (past the root), then the whole path.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        if (path[at - 1] == '/') {
            continue;
        }
        if (!makeFolder(path.substr(0, at), error)) {
            return false;
        }
    }
    return makeFolder(path, error);
}

void CUtil::TrimTrailing(std::string& text, char c) {
    while (!text.empty() && text.back() == c) {
        text.pop_back();
    }
}

bool CUtil::CopyFile(const std::string& source, const std::string& destination, int* error) {
    auto fail = [&](int code) {
        if (error != nullptr) {
            *error = code;
        }
        return false;
    };
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return fail(errno);
    }
    const size_t slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash);
    std::string temp = folder + "/.BrindoXXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return fail(code);
    }
    int code = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            code = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                code = errno;
                break;
            }
            done += w;
        }
        if (code != 0) {
            break;
        }
    }
    struct stat st {};
    if (code == 0 && ::fstat(in, &st) == 0) {
        ::fchmod(out, st.st_mode & 07777);
    }
    if (code == 0 && ::fsync(out) != 0) {
        code = errno;
    }
    ::close(in);
    if (::close(out) != 0 && code == 0) {
        code = errno;
    }
    if (code == 0 && ::rename(temp.c_str(), destination.c_str()) != 0) {
        code = errno;
    }
    if (code != 0) {
        ::unlink(temp.c_str());
        return fail(code);
    }
    return true;
}

bool CUtil::RemoveFile(const std::string& path, int* error) {
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    if (error != nullptr) {
        *error = errno;
    }
    return false;
}

}  // namespace brindo
