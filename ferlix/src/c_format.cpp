// printf-style formatting in the C locale, whatever locale the process runs in.
#include "c_format.h"

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace ferlix {
namespace {

// Formats and reads numbers by the C locale's rules while leaving the process locale alone:
// printing switches the calling thread's locale for one conversion, and reading hands the locale
// to strtod_l. Both share one locale object, created on first use and kept.
locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the C locale for one conversion.
class CLocaleScope {
public:
    CLocaleScope() : old_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(old_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t old_;
};

}  // namespace

std::string VFormatC(const char* format, va_list args) {
    CLocaleScope scope;
    char small[256];
    va_list copy;
    va_copy(copy, args);
    // Reads the copy, so that args is still unread if a second pass is needed.
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        return {};
    }
    // n leaves out the terminator: 255 characters fit in small, 256 do not.
    if (static_cast<std::size_t>(n) < sizeof small) {
        return std::string(small, static_cast<std::size_t>(n));
    }
    // One byte more for the terminator, which the resize drops again.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string FormatC(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = VFormatC(format, args);
    va_end(args);
    return out;
}

double StrToDoubleC(const char* text, char** end) {
    return strtod_l(text, end, CLocale());
}

}  // namespace ferlix
