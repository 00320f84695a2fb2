// The system's message for an error number, as one line of English text.
#include "platform/base/error_text.h"

#include <string.h>

#include "c_locale.h"

namespace platform::base {

std::string systemErrorText(int code) {
    // The user's locale would translate the text; the messages that carry it are English.
    std::string text = strerror_l(code, detail::cLocale());
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace platform::base
