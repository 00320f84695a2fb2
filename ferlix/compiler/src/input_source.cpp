// Byte sources for the scanner.
#include "ferlix/compiler/input_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ferlix::compiler {

size_t MemoryInput::read(char* buffer, size_t size) {
    const size_t n = std::min(size, text_.size() - position_);
    if (n > 0) {
        std::memcpy(buffer, text_.data() + position_, n);
        position_ += n;
    }
    return n;
}

size_t DescriptorInput::read(char* buffer, size_t size) {
    // Fills the request whole unless the input ends, refilling the room as often as needed.
    size_t done = 0;
    while (done < size) {
        if (position_ == filled_) {
            if (ended_ || roomSize_ == 0) {
                break;
            }
            ssize_t n;
            do {
                n = ::read(fd_, room_, roomSize_);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                ended_ = true;
                break;
            }
            filled_ = static_cast<size_t>(n);
            position_ = 0;
            total_ += filled_;
            // A regular file reads short only at its end.
            if (filled_ < roomSize_ && total_ == regularSize_) {
                ended_ = true;
            }
        }
        const size_t n = std::min(size - done, filled_ - position_);
        std::memcpy(buffer + done, room_ + position_, n);
        position_ += n;
        done += n;
    }
    return done;
}

size_t FileInput::read(char* buffer, size_t size) {
    if (file_ == nullptr) {
        return 0;
    }
    return std::fread(buffer, 1, size, file_);
}

}  // namespace ferlix::compiler
