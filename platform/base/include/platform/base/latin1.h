// Conversion between the suite's 8-bit Latin-1 strings and the UTF-8 that the toolkit shows.
#pragma once

#include <string>
#include <string_view>

namespace platform::base {

/// Each Latin-1 byte as its UTF-8 form (bytes below 0x80 stay as they are).
std::string latin1ToUtf8(std::string_view latin1);

/// UTF-8 text as Latin-1 bytes. A character above U+00FF, and each byte of a malformed
/// sequence, becomes '?'. When lossless is given it is set to false if that happened.
std::string utf8ToLatin1(std::string_view utf8, bool* lossless = nullptr);

}  // namespace platform::base
