// What tells whether a file's contents may have changed since it was last seen.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/base/file_system.h"

namespace platform::base {

/// Device, inode, size and the modification and change times to the nanosecond. A write, a
/// truncation, a replacement or a time change gives another stamp.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

inline FileStamp stampOf(const FileStatus& status) {
    return {status.device, status.inode, status.size, status.mtimeNs, status.ctimeNs};
}

inline FileStamp stampOf(const struct stat& st) {
    auto ns = [](const struct timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

}  // namespace platform::base
