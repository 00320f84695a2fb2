// The listing file of one compile.
#include "listing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace ferlix::compiler {

namespace {

std::atomic<unsigned> temporaryCounter{0};

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A listing longer than this is always rewritten rather than compared.
constexpr off_t kMaxComparedListing = 1 << 20;

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The bytes of the regular file at the path (never through a link); false when there is none.
bool readRegularFile(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxComparedListing;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
        // A file that grew since fstat is not the one compared.
        char extra = 0;
        ok = ok && ::read(fd, &extra, 1) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

ListingFile::~ListingFile() {
    discard();
}

void ListingFile::discard() {
    deferred_ = false;
    existing_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(tempPath_.c_str());
    }
}

bool ListingFile::open(const std::string& path, const std::string& inputPath) {
    discard();
    path_ = path;
    error_ = 0;
    if (path.empty() || path.back() == '/') {
        error_ = EISDIR;
        return false;
    }
    if (sameFile(path, inputPath)) {
        error_ = EEXIST;  // the listing would replace the format file
        return false;
    }
    if (readRegularFile(path, existing_) &&
        ::faccessat(AT_FDCWD, parentOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
        deferred_ = true;
        return true;
    }
    existing_.clear();
    return createTemporary();
}

bool ListingFile::createTemporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath_ = path_ + ".tmp" + std::to_string(::getpid()) + "." +
                    std::to_string(temporaryCounter.fetch_add(1));
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    error_ = errno;
    return false;
}

bool ListingFile::commit(std::string_view content) {
    if (deferred_) {
        deferred_ = false;
        const bool same = content == existing_;
        existing_.clear();
        if (same) {
            return true;
        }
        if (!createTemporary()) {
            return false;
        }
    }
    if (fd_ < 0) {
        return false;
    }
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd_, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = errno;
            discard();
            return false;
        }
        written += static_cast<size_t>(n);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error_ = errno;
        ::unlink(tempPath_.c_str());
        return false;
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        error_ = errno;
        ::unlink(tempPath_.c_str());
        return false;
    }
    return true;
}

}  // namespace ferlix::compiler
