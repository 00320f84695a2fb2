// Fixed texts of the library: result-code messages, the language table, Windows-1252 output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dorvan {

/// The message of a result code 0..28, or null.
const char* errorMessage(int32_t code);

struct Language {
    const char* code;
    const char* name;
};
/// The library's language table.
const Language* languages(uint32_t& count);
/// Whether a packed key is one of the table's languages.
bool knownLanguage(uint32_t key);

/// UTF-8 text as Windows-1252 bytes; characters outside that code page become '?'.
std::string toWindows1252(std::string_view utf8);

}  // namespace dorvan
