// printf-style formatting in the C locale, whatever locale the process runs in.
#pragma once

#include <cstdarg>
#include <string>

namespace ferlix {

/// vsnprintf in the C locale; the result is the whole formatted text.
std::string VFormatC(const char* format, va_list args);

/// snprintf in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// strtod in the C locale; *end receives the first unread character.
double StrToDoubleC(const char* text, char** end);

}  // namespace ferlix
