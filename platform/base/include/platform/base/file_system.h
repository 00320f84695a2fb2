// The file-system calls that the writers make, behind an interface so tests can make one fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::base {

/// What fileStatus reports of a file.
struct FileStatus {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;  ///< modification time in nanoseconds since the epoch
    int64_t ctimeNs = 0;  ///< status change time in nanoseconds since the epoch
    uint32_t mode = 0;    ///< type and permission bits as stat gives them
    uint32_t owner = 0;
};

/// Thin wrappers over the POSIX calls. Every call returns what the system call returns (-1 on
/// failure) and leaves the reason in errno. Implementations must be safe to call from several
/// threads at once.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    /// open(2) with O_CLOEXEC added.
    virtual int open(const std::string& path, int flags, uint32_t mode) = 0;
    /// Replaces the trailing "XXXXXX" of pathTemplate by unpredictable characters and creates
    /// that file, which must not exist yet, for writing with mode (less the umask), like
    /// mkostemp(3) with O_CLOEXEC but with a mode of the caller's choice.
    virtual int createTemp(std::string& pathTemplate, uint32_t mode) = 0;
    virtual long read(int fd, void* buffer, std::size_t size) = 0;
    virtual long write(int fd, const void* data, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int fchmod(int fd, uint32_t mode) = 0;
    virtual int close(int fd) = 0;
    /// flock(2); operation is LOCK_SH, LOCK_EX or LOCK_UN, possibly with LOCK_NB.
    virtual int flock(int fd, int operation) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int unlink(const std::string& path) = 0;
    virtual int mkdir(const std::string& path, uint32_t mode) = 0;
    /// stat(2) of a path (following links) into *status.
    virtual int stat(const std::string& path, FileStatus* status) = 0;
    virtual int fstat(int fd, FileStatus* status) = 0;
    /// lstat(2): a symbolic link itself, not what it names. By default the real call.
    virtual int lstat(const std::string& path, FileStatus* status);
};

/// The process-wide implementation that makes the real system calls.
FileSystem& realFileSystem() noexcept;

/// Writes all of size bytes, going on after short writes and EINTR. Returns false with errno set.
bool writeAll(FileSystem& fs, int fd, const void* data, std::size_t size) noexcept;

/// Reads the whole file at path into *content. Returns false with errno set.
bool readWholeFile(FileSystem& fs, const std::string& path, std::string* content);

/// Creates the folder and its missing parents with the given mode. Returns false with errno set.
bool makeFolders(FileSystem& fs, const std::string& path, uint32_t mode);

}  // namespace platform::base
