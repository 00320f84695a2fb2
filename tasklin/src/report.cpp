// Failure reports and debug traces.
#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "hooks.h"
#include "trace_ring.h"

namespace tasklin {

// Turns messages into urgent trace lines or debug output, formatting them in a stack buffer that
// cuts longer text to kLineSize - 1 characters.
void reportPlain(const char* text) {
    reportUrgent("%s", text);
}

void reportFormatted(const char* format, ...) {
    char text[kLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    reportPlain(text);
}

void reportSystem(const char* text, int error) {
    // Error 12 after the text "x" gives "x", a carriage return and "Error code = 12, 0x0000000c".
    reportFormatted("%s\rError code = %d, 0x%08x", text, error, static_cast<unsigned>(error));
}

void debugTrace(const char* format, ...) {
    // Tested before formatting, so a trace costs little while the switch is off.
    if (!debugSwitch()) {
        return;
    }
    char text[kLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debugOutput(text);
}

}  // namespace tasklin
