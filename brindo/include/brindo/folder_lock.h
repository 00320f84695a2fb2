// An exclusive lock that one conversion run holds on a set's folder, so that two converters
// never convert the files of one folder at the same time.
#pragma once

#include <string>

namespace brindo {

class FolderLock {
public:
    /// What Take found.
    enum class Result {
        kTaken,  ///< this lock holds the folder now
        kBusy,   ///< another lock (another Brindo) holds it
        kNone,   ///< the folder cannot be locked here (missing, a file system without locks)
    };

    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(FolderLock&& other) noexcept : fd_(other.fd_), folder_(std::move(other.folder_)) {
        other.fd_ = -1;
    }
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Tries to take the folder without waiting; a lock held before is released first.
    Result Take(const std::string& folder);
    void Release();
    bool Holds() const { return fd_ >= 0; }
    const std::string& Folder() const { return folder_; }

private:
    int fd_ = -1;
    std::string folder_;
};

}  // namespace brindo
