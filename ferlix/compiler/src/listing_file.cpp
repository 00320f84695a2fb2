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

bool sameIdentity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a file whose status is `at` is the input file: compared with the input's status when
// the compile has it, else with the status of the input path.
bool isInput(const struct stat& at, const std::string& inputPath, const struct stat* input) {
    if (input != nullptr) {
        return sameIdentity(at, *input);
    }
    struct stat st {};
    return ::stat(inputPath.c_str(), &st) == 0 && sameIdentity(at, st);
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

// The bytes of a regular file opened at `fd`, whose status is `st`; false when it is no regular
// file within the compared size or does not read whole.
bool readRegularFile(int fd, const struct stat& st, std::string& bytes) {
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxComparedListing) {
        return false;
    }
    // One byte more than the status counts: a file that grew since is not the one compared, and
    // a regular file reads short only at its end.
    const auto size = static_cast<size_t>(st.st_size);
    bytes.resize(size + 1);
    size_t done = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        done += static_cast<size_t>(n);
        if (n == 0 || done >= size) {
            break;
        }
    }
    bytes.resize(size);
    return done == size;
}

}  // namespace

ListingFile::~ListingFile() {
    discard();
}

void ListingFile::discard() {
    deferred_ = false;
    keptExisting_ = false;
    existing_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(tempPath_.c_str());
    }
}

bool ListingFile::open(const std::string& path, const std::string& inputPath,
                       const struct stat* input) {
    discard();
    path_ = path;
    error_ = 0;
    if (path.empty() || path.back() == '/') {
        error_ = EISDIR;
        return false;
    }
    // The listing as it stands, never through a link; its status also tells whether it is the
    // input file. A link is looked at where it leads.
    // Without waiting at a fifo, which is then replaced as anything else not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool absent = fd < 0 && errno == ENOENT;
    struct stat st {};
    bool known = fd >= 0 && ::fstat(fd, &st) == 0;
    if (!known && !absent) {
        known = ::stat(path.c_str(), &st) == 0;
    }
    if (path == inputPath || (known && isInput(st, inputPath, input))) {
        if (fd >= 0) {
            ::close(fd);
        }
        error_ = EEXIST;  // the listing would replace the format file
        return false;
    }
    const bool read = fd >= 0 && known && readRegularFile(fd, st, existing_);
    if (fd >= 0) {
        ::close(fd);
    }
    if (read && ::faccessat(AT_FDCWD, parentOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
        deferred_ = true;
        existingStamp_ = platform::base::stampOf(st);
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
            keptExisting_ = true;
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

std::optional<platform::base::FileStamp> ListingFile::committedStamp() const {
    if (keptExisting_) {
        return existingStamp_;
    }
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return platform::base::stampOf(st);
}

}  // namespace ferlix::compiler
