// A file system for tests: forwards to another one and fails the calls a test chooses.
#pragma once

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/base/file_system.h"

namespace platform::base {

/// The calls that can be made to fail.
enum class FsCall {
    Open,
    CreateTemp,
    Read,
    Write,
    Fsync,
    Fchmod,
    Close,
    Flock,
    Rename,
    Unlink,
    Mkdir,
    Stat,
    Fstat,
    Lstat,
    Count
};

/// Forwards every call to the wrapped file system, except that the n-th call (counting from 1)
/// of a chosen kind, and every later one, fails with the chosen errno. Counts every call made.
class FaultFileSystem : public FileSystem {
public:
    explicit FaultFileSystem(FileSystem& inner = realFileSystem()) : inner_(inner) {}

    /// Makes calls of kind `call` fail from the `nth` one on with `error`; nth 0 clears it.
    void failFrom(FsCall call, int nth, int error = EIO) {
        failAt_[idx(call)] = nth;
        error_[idx(call)] = error;
    }
    /// Number of calls of one kind made so far.
    int calls(FsCall call) const { return count_[idx(call)].load(); }

    int open(const std::string& path, int flags, uint32_t mode) override {
        return check(FsCall::Open) ? inner_.open(path, flags, mode) : -1;
    }
    int createTemp(std::string& pathTemplate, uint32_t mode) override {
        return check(FsCall::CreateTemp) ? inner_.createTemp(pathTemplate, mode) : -1;
    }
    long read(int fd, void* buffer, std::size_t size) override {
        return check(FsCall::Read) ? inner_.read(fd, buffer, size) : -1;
    }
    long write(int fd, const void* data, std::size_t size) override {
        return check(FsCall::Write) ? inner_.write(fd, data, size) : -1;
    }
    int fsync(int fd) override { return check(FsCall::Fsync) ? inner_.fsync(fd) : -1; }
    int fchmod(int fd, uint32_t mode) override {
        return check(FsCall::Fchmod) ? inner_.fchmod(fd, mode) : -1;
    }
    int close(int fd) override {
        // A failed close still releases the descriptor, as on Linux.
        if (!check(FsCall::Close)) {
            inner_.close(fd);
            errno = error_[idx(FsCall::Close)];
            return -1;
        }
        return inner_.close(fd);
    }
    int flock(int fd, int operation) override {
        return check(FsCall::Flock) ? inner_.flock(fd, operation) : -1;
    }
    int rename(const std::string& from, const std::string& to) override {
        return check(FsCall::Rename) ? inner_.rename(from, to) : -1;
    }
    int unlink(const std::string& path) override {
        return check(FsCall::Unlink) ? inner_.unlink(path) : -1;
    }
    int mkdir(const std::string& path, uint32_t mode) override {
        return check(FsCall::Mkdir) ? inner_.mkdir(path, mode) : -1;
    }
    int stat(const std::string& path, FileStatus* status) override {
        return check(FsCall::Stat) ? inner_.stat(path, status) : -1;
    }
    int fstat(int fd, FileStatus* status) override {
        return check(FsCall::Fstat) ? inner_.fstat(fd, status) : -1;
    }
    int lstat(const std::string& path, FileStatus* status) override {
        return check(FsCall::Lstat) ? inner_.lstat(path, status) : -1;
    }

private:
    static constexpr int idx(FsCall c) { return static_cast<int>(c); }
    bool check(FsCall c) {
        int n = ++count_[idx(c)];
        int at = failAt_[idx(c)].load();
        if (at > 0 && n >= at) {
            errno = error_[idx(c)];
            return false;
        }
        return true;
    }

    FileSystem& inner_;
    std::atomic<int> count_[static_cast<int>(FsCall::Count)] = {};
    std::atomic<int> failAt_[static_cast<int>(FsCall::Count)] = {};
    std::atomic<int> error_[static_cast<int>(FsCall::Count)] = {};
};

}  // namespace platform::base
