// Failure reports (urgent trace lines) and debug traces shared by the whole library.
#pragma once

#define TASKLIN_FORMAT(f, a) __attribute__((format(printf, f, a)))

namespace tasklin {

/// The text becomes an urgent trace line as it is (never used as a format).
void reportPlain(const char* text);
/// Formats first, then reports as reportPlain.
void reportFormatted(const char* format, ...) TASKLIN_FORMAT(1, 2);
/// The text, a carriage return, then "Error code = %d, 0x%08x" with the error number.
void reportSystem(const char* text, int error);
/// A line to the debugger output, only while the debug switch is on.
void debugTrace(const char* format, ...) TASKLIN_FORMAT(1, 2);

}  // namespace tasklin
