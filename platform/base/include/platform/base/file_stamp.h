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

/// Whether a time of a file (nanoseconds since the epoch) lies far enough before `nowNs` to be
/// trusted: a change within the same tick of the file system's clock would leave it as it was.
/// A time of whole seconds comes from a file system that keeps no more (a tick of a second,
/// 2 s of margin); finer times tick every few milliseconds (50 ms of margin).
inline bool settledBefore(int64_t timeNs, int64_t nowNs) {
    constexpr int64_t kSecond = 1000000000;
    const int64_t margin = timeNs % kSecond == 0 ? 2 * kSecond : kSecond / 20;
    return timeNs < nowNs - margin;
}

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
