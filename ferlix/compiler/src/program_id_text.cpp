// The program ID text of a format file's set statement.
#include "ferlix/compiler/program_id_text.h"

#include "platform/base/program_id_text.h"

namespace ferlix::compiler {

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
            const int digit = platform::base::hexDigitValue(text[position]);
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
