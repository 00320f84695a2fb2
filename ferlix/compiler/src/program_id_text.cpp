// The program ID text of a format file's set statement.
#include "ferlix/compiler/program_id_text.h"

#include <array>
#include <cstdint>

namespace ferlix::compiler {

namespace {

// The value of each byte as a hexadecimal digit, -1 for any other byte: what
// platform::base::hexDigitValue gives, without a call per character.
constexpr std::array<int8_t, 256> kHexDigits = [] {
    std::array<int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c) {
        digits[static_cast<size_t>(c)] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                                             : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                                    : -1);
    }
    return digits;
}();

}  // namespace

bool parseProgramIdText(std::string_view text, ProgramId& id) {
    ProgramId bytes{};
    size_t position = 0;
    for (size_t field = 0; field < bytes.size(); ++field) {
        if (field > 0) {
            if (position >= text.size() || text[position] != ':') {
                return false;
            }
            ++position;
        }
        unsigned value = 0;
        size_t digits = 0;
        for (; position < text.size(); ++position, ++digits) {
            const int digit = kHexDigits[static_cast<unsigned char>(text[position])];
            if (digit < 0) {
                break;
            }
            value = value * 16 + static_cast<unsigned>(digit);
            if (value > 255) {
                return false;
            }
        }
        if (digits == 0) {
            return false;
        }
        bytes[field] = static_cast<uint8_t>(value);
    }
    if (position != text.size()) {
        return false;
    }
    id = bytes;
    return true;
}

}  // namespace ferlix::compiler
