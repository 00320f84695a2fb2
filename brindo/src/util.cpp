// Converter helpers: system texts, formatting with table entries, folders and file copies.
#include "brindo/util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/atomic_file.h"
#include "platform/base/bounded_file.h"
#include "platform/base/error_text.h"
#include "platform/base/file_system.h"
#include "platform_value.h"
#include "string_table.h"

namespace brindo {
namespace {

// Creates one level and counts a folder already there as success. For a name in use mkdir gives
// EEXIST whatever it is, so stat tells a folder, or a link to one, from a plain file, which ends
// as ENOTDIR. A null error is allowed.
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
    return platform::base::systemErrorText(code);
}

std::string CUtil::GetPlatformValue(const std::string& name) {
    return readPlatformValue(name);
}

std::string CUtil::LoadString(unsigned id) {
    return std::string(stringTable().text(id));
}

bool CUtil::CreateFolderPath(const std::string& path, int* error) {
    // makeFolder writes error only when it fails, so it is cleared here and reads 0 after success.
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
        // A second slash in a row would give the same folder again: for "a//b" the slash at 1
        // makes "a", the one at 2 is skipped, and the whole path comes last.
        if (path[at - 1] == '/') {
            continue;
        }
        // Stops at the first level that fails; the levels made before it stay.
        if (!makeFolder(path.substr(0, at), error)) {
            return false;
        }
    }
    return makeFolder(path, error);
}

// One level only: a missing parent fails with ENOENT and is not made, unlike in CreateFolderPath.
bool CUtil::CreateFolder(const std::string& path, int* error) {
    if (error != nullptr) {
        *error = 0;
    }
    return makeFolder(path, error);
}

void CUtil::TrimTrailing(std::string& text, char c) {
    while (!text.empty() && text.back() == c) {
        text.pop_back();
    }
}

bool CUtil::CopyFile(const std::string& source, const std::string& destination, int* error,
                     std::string* why) {
    auto fail = [&](int code, const std::string& reason) {
        if (error != nullptr) {
            *error = code;
        }
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    // A FIFO or a device in the place of the file would hold the converter for ever.
    std::string content;
    // The whole content is in memory before the destination is touched, so a failed read leaves an
    // older copy as it was.
    const platform::base::BoundedRead read = platform::base::readBoundedFile(
        platform::base::realFileSystem(), source, UINT64_MAX, &content);
    if (!read) {
        return fail(read.error != 0 ? read.error : EIO, read.why);
    }
    // Cleared so that a failure which sets no errno is reported as EIO and not with a stale code.
    errno = 0;
    if (!platform::base::writeFileAtomic(destination, content)) {
        const int code = errno != 0 ? errno : EIO;
        return fail(code, SystemErrorText(code));
    }
    // A copy keeps the original's permissions, whatever an older copy had.
    struct stat st {};
    if (::stat(source.c_str(), &st) == 0) {
        ::chmod(destination.c_str(), st.st_mode & 07777);
    }
    return true;
}

// Works for files, not folders. A missing path fails with ENOENT, and on success error keeps its
// old value.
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
