// The program ID text of a format file's set statement.
#include "ferlix/compiler/program_id_text.h"

namespace ferlix::compiler {

namespace {

int hexValue(char c) {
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
        while (position < text.size() && hexValue(text[position]) >= 0) {
            value = value * 16 + static_cast<unsigned>(hexValue(text[position]));
            if (value > 255) {
                return false;
            }
            ++position;
            ++digits;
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
