// Reading a user's file whole: never waiting on a FIFO or device, never past a size limit.
#pragma once

#include <cstdint>
#include <string>

namespace platform::base {

class FileSystem;
struct FileStatus;

/// Why readBoundedFile gave no content.
enum class ReadRefusal {
    None,        ///< read, or failed for the system's reason in errno
    NotRegular,  ///< a FIFO, device, folder or socket: nothing a user keeps data in
    TooLarge,    ///< larger than the caller's limit
};

/// What readBoundedFile found out.
struct BoundedRead {
    bool ok = false;
    int error = 0;  ///< errno of a failure, EINVAL for NotRegular, EFBIG for TooLarge
    ReadRefusal refusal = ReadRefusal::None;
    /// A short English reason, "" on success: the system's message, "the file is not a regular
    /// file" or "the file is larger than N MiB" (N from maxBytes).
    std::string why;
    explicit operator bool() const { return ok; }
};

/// Reads the regular file at path into *content, at most maxBytes. The file is opened without
/// blocking, so a FIFO without a writer or a device never stalls the caller; what the open
/// names (a link is followed) must be a regular file no larger than maxBytes, also while it is
/// read. *status (when given) gets the status of the opened file, also when it was refused.
/// On failure *content is unchanged and errno is the result's error.
BoundedRead readBoundedFile(FileSystem& fs, const std::string& path, uint64_t maxBytes,
                            std::string* content, FileStatus* status = nullptr);

/// The first half of readBoundedFile, for a caller that looks at the file before it reads it:
/// opens path the same way and checks what it names. Returns the open descriptor (the
/// caller closes it through fs), or -1 with the reason in *result and errno. *status as above.
int openBoundedFile(FileSystem& fs, const std::string& path, uint64_t maxBytes, BoundedRead* result,
                    FileStatus* status = nullptr);

/// The second half: reads what openBoundedFile opened, held to the same limit. The descriptor
/// stays open.
BoundedRead readOpenedFile(FileSystem& fs, int fd, uint64_t maxBytes, std::string* content);

/// "the file is larger than N MiB" for a limit (N rounded down, at least 1 KiB shown as KiB).
std::string tooLargeText(uint64_t maxBytes);

}  // namespace platform::base
