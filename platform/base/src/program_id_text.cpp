// Formatting and reading of the program ID texts.
#include "platform/base/program_id_text.h"

namespace platform::base {

namespace {

std::string hexText(const ProgramIdBytes& bytes, bool colons,
                    const char* digits = "0123456789ABCDEF") {
    // Put into a buffer of the longest form first: a key or a name is made for every file.
    char text[kProgramIdColonLength];
    char* p = text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (colons && i > 0) {
            *p++ = ':';
        }
        *p++ = digits[bytes[i] >> 4];
        *p++ = digits[bytes[i] & 15];
    }
    return std::string(text, p);
}

}  // namespace

std::string programIdColonText(const ProgramIdBytes& bytes) {
    return hexText(bytes, true);
}

std::string programIdPlainText(const ProgramIdBytes& bytes) {
    return hexText(bytes, false);
}

std::string programIdLowerText(const ProgramIdBytes& bytes) {
    return hexText(bytes, false, "0123456789abcdef");
}

int hexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<ProgramIdBytes> readProgramIdText(std::string_view text) {
    // The distance from one byte's first digit to the next one's.
    std::size_t step = 0;
    if (text.size() == kProgramIdPlainLength) {
        step = 2;
    } else if (text.size() == kProgramIdColonLength) {
        step = 3;
    } else {
        return std::nullopt;
    }
    ProgramIdBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t at = i * step;
        const int hi = hexDigitValue(text[at]);
        const int lo = hexDigitValue(text[at + 1]);
        if (hi < 0 || lo < 0 || (step == 3 && i + 1 < bytes.size() && text[at + 2] != ':')) {
            return std::nullopt;
        }
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return bytes;
}

}  // namespace platform::base
