// The bounded, non-blocking reader of users' files.
#include "platform/base/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/error_text.h"
#include "platform/base/file_system.h"

namespace platform::base {

namespace {

BoundedRead refuse(ReadRefusal refusal, std::string why) {
    BoundedRead r;
    r.refusal = refusal;
    r.error = refusal == ReadRefusal::TooLarge ? EFBIG : EINVAL;
    r.why = std::move(why);
    errno = r.error;
    return r;
}

BoundedRead failed(int e) {
    BoundedRead r;
    r.error = e;
    r.why = systemErrorText(e);
    errno = e;
    return r;
}

/// Closes the descriptor with the object, keeping errno.
class Descriptor {
public:
    Descriptor(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            const int e = errno;
            fs_.close(fd_);
            errno = e;
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    FileSystem& fs_;
    int fd_;
};

}  // namespace

std::string tooLargeText(uint64_t maxBytes) {
    if (maxBytes >= (uint64_t(1) << 20)) {
        return "the file is larger than " + std::to_string(maxBytes >> 20) + " MiB";
    }
    if (maxBytes >= 1024) {
        return "the file is larger than " + std::to_string(maxBytes >> 10) + " KiB";
    }
    return "the file is larger than " + std::to_string(maxBytes) + " bytes";
}

int openBoundedFile(FileSystem& fs, const std::string& path, uint64_t maxBytes, BoundedRead* result,
                    FileStatus* status) {
    // O_NONBLOCK makes the open of a FIFO return at once; on a regular file it changes nothing.
    const int fd = fs.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) {
        *result = failed(errno);
        return -1;
    }
    Descriptor guard(fs, fd);
    FileStatus st;
    if (fs.fstat(fd, &st) != 0) {
        *result = failed(errno);
        return -1;
    }
    if (status) {
        *status = st;
    }
    if (!S_ISREG(st.mode)) {
        *result = refuse(ReadRefusal::NotRegular, "the file is not a regular file");
        return -1;
    }
    if (st.size > maxBytes) {
        *result = refuse(ReadRefusal::TooLarge, tooLargeText(maxBytes));
        return -1;
    }
    *result = BoundedRead();
    result->ok = true;
    return guard.release();
}

BoundedRead readOpenedFile(FileSystem& fs, int fd, uint64_t maxBytes, std::string* content) {
    std::string data;
    char buf[65536];
    for (;;) {
        // A file that grows while it is read (or whose size the system does not tell, as in
        // /proc) is held to the same limit.
        // One byte beyond the limit shows a file over it; no limit overflows the sum.
        const uint64_t left = maxBytes - data.size();
        const std::size_t room =
            left < sizeof buf ? static_cast<std::size_t>(left) + 1 : sizeof buf;
        const long n = fs.read(fd, buf, room);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed(errno);
        }
        if (n == 0) {
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
        if (data.size() > maxBytes) {
            return refuse(ReadRefusal::TooLarge, tooLargeText(maxBytes));
        }
    }
    *content = std::move(data);
    BoundedRead r;
    r.ok = true;
    return r;
}

BoundedRead readBoundedFile(FileSystem& fs, const std::string& path, uint64_t maxBytes,
                            std::string* content, FileStatus* status) {
    BoundedRead result;
    const Descriptor fd(fs, openBoundedFile(fs, path, maxBytes, &result, status));
    if (fd.get() < 0) {
        return result;
    }
    return readOpenedFile(fs, fd.get(), maxBytes, content);
}

}  // namespace platform::base
