// The real file-system calls and the small loops built on them.
#include "platform/base/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::base {

namespace {

// Passes file operations to the operating system and builds whole-file and folder helpers on top.
// The helpers reach the system only through the FileSystem they are given, so another
// implementation can take its place. Failures come back as -1 or false with the reason in errno.
// Status calls share one conversion into FileStatus.
void fill(const struct stat& st, FileStatus* out) {
    out->device = static_cast<uint64_t>(st.st_dev);
    out->inode = static_cast<uint64_t>(st.st_ino);
    out->size = static_cast<uint64_t>(st.st_size);
    // The cast comes before the multiplication so the product is 64 bits wide; 1 s and 5 ns give
    // 1000000005.
    out->mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    out->mode = static_cast<uint32_t>(st.st_mode);
    out->owner = static_cast<uint32_t>(st.st_uid);
}

class RealFileSystem final : public FileSystem {
public:
    int open(const std::string& path, int flags, uint32_t mode) override {
        int fd;
        do {
            fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    int createTemp(std::string& pathTemplate, uint32_t mode) override {
        static constexpr char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        const std::size_t n = pathTemplate.size();
        // The last six characters are overwritten in the caller's string, which holds the created
        // path on success.
        if (n < 6 || pathTemplate.compare(n - 6, 6, "XXXXXX") != 0) {
            errno = EINVAL;
            return -1;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            unsigned char random[6];
            if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            for (std::size_t i = 0; i < 6; ++i) {
                // sizeof counts the closing null, so the divisor is 62; a random byte of 63 gives
                // index 1, the letter b.
                pathTemplate[n - 6 + i] = kLetters[random[i] % (sizeof kLetters - 1)];
            }
            // O_EXCL makes the call fail if the name exists, so an existing file is not opened;
            // only EEXIST leads to another name.
            int fd = open(pathTemplate, O_WRONLY | O_CREAT | O_EXCL, mode);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        errno = EEXIST;
        return -1;
    }
    long read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
    long write(int fd, const void* data, std::size_t size) override {
        return ::write(fd, data, size);
    }
    int fsync(int fd) override { return ::fsync(fd); }
    int fchmod(int fd, uint32_t mode) override { return ::fchmod(fd, static_cast<mode_t>(mode)); }
    // Not repeated on EINTR as open and flock are: Linux has released the descriptor by then, and
    // its number may already be in use again.
    int close(int fd) override { return ::close(fd); }
    int flock(int fd, int operation) override {
        int r;
        do {
            r = ::flock(fd, operation);
        } while (r < 0 && errno == EINTR);
        return r;
    }
    int rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str());
    }
    int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
    int mkdir(const std::string& path, uint32_t mode) override {
        return ::mkdir(path.c_str(), static_cast<mode_t>(mode));
    }
    int stat(const std::string& path, FileStatus* status) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return -1;
        fill(st, status);
        return 0;
    }
    int fstat(int fd, FileStatus* status) override {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return -1;
        fill(st, status);
        return 0;
    }
    int lstat(const std::string& path, FileStatus* status) override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return -1;
        fill(st, status);
        return 0;
    }
};

}  // namespace

// Serves implementations that do not override lstat; it asks the real file system.
int FileSystem::lstat(const std::string& path, FileStatus* status) {
    return realFileSystem().lstat(path, status);
}

FileSystem& realFileSystem() noexcept {
    static RealFileSystem fs;
    return fs;
}

// A write may take only part of the data: if 60 of 100 bytes go out, the loop continues with the
// other 40.
bool writeAll(FileSystem& fs, int fd, const void* data, std::size_t size) noexcept {
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        long n = fs.write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero bytes written is turned into an error, since repeating it could loop forever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The caller's content is replaced only after the whole file was read; on failure it keeps its old
// value.
bool readWholeFile(FileSystem& fs, const std::string& path, std::string* content) {
    int fd = fs.open(path, O_RDONLY, 0);
    if (fd < 0)
        return false;
    std::string data;
    char buf[65536];
    for (;;) {
        long n = fs.read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // close may change errno, so the read's error is kept across it.
            int e = errno;
            fs.close(fd);
            errno = e;
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    fs.close(fd);
    *content = std::move(data);
    return true;
}

bool makeFolders(FileSystem& fs, const std::string& path, uint32_t mode) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    FileStatus st;
    if (fs.stat(path, &st) == 0) {
        if (S_ISDIR(st.mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    auto slash = path.find_last_of('/');
    // For a/b/c this makes a, then a/b, then a/b/c; a slash at position 0 is the root, which needs
    // no making.
    if (slash != std::string::npos && slash > 0) {
        if (!makeFolders(fs, path.substr(0, slash), mode))
            return false;
    }
    // EEXIST covers a folder made by someone else since the stat, and a path like a/b/ whose
    // folder the recursive call has just made.
    if (fs.mkdir(path, mode) == 0 || errno == EEXIST)
        return true;
    return false;
}

}  // namespace platform::base
