// A conversion run's lock on a set's folder: flock on the folder itself, so nothing is left in
// the folder and a killed run leaves no lock behind.
#include "brindo/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace brindo {

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        folder_ = std::move(other.folder_);
    }
    return *this;
}

FolderLock::Result FolderLock::Take(const std::string& folder) {
    Release();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Result::kNone;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::kBusy : Result::kNone;
    }
    fd_ = fd;
    folder_ = folder;
    return Result::kTaken;
}

void FolderLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the only descriptor of the lock releases it
        fd_ = -1;
    }
    folder_.clear();
}

}  // namespace brindo
