// The system's message for an error number, as one line of English text.
#pragma once

#include <string>

namespace platform::base {

/// The C library's message for `code` (an errno value) in the C locale, whatever locale the
/// process runs in; line ends become blanks. Unknown numbers get the library's own "Unknown
/// error" text.
std::string systemErrorText(int code);

}  // namespace platform::base
