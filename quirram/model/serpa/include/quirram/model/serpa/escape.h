// Escaping of outside text for the string literals of generated Python.
#pragma once

#include <string>
#include <string_view>

namespace serpa {

/// The text as the body of a """...""" docstring that reads back as the same text: backslashes
/// are doubled, a double quote is escaped when another one follows it or it ends the text, and
/// control characters other than tab and line feed become \xNN. Text needing none of this comes
/// out unchanged. Bytes of 0x80 and above stay; the module then gets a coding line.
std::string escapeDocstring(std::string_view text);

/// The text as the body of a '...' literal that reads back as the same text: backslash and
/// apostrophe are escaped, line feed and carriage return become \n and \r, control
/// characters other than tab \xNN.
std::string escapeStringLiteral(std::string_view text);

}  // namespace serpa
