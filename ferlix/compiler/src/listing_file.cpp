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

}  // namespace

ListingFile::~ListingFile() {
    discard();
}

void ListingFile::discard() {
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath_ = path + ".tmp" + std::to_string(::getpid()) + "." +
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
