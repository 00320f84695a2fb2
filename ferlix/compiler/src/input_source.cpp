// Byte sources for the scanner.
#include "ferlix/compiler/input_source.h"

#include <algorithm>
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

size_t FileInput::read(char* buffer, size_t size) {
    if (file_ == nullptr) {
        return 0;
    }
    return std::fread(buffer, 1, size, file_);
}

}  // namespace ferlix::compiler
