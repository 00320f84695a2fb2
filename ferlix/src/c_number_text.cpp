// Numbers as the C library prints and reads them in the C locale, without switching locales.
#include "c_number_text.h"

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ferlix {

namespace {

// The longest "%.340f" of a finite double: sign, 309 digits, point, 340 decimals.
constexpr int kMaxDecimals = 340;
constexpr std::size_t kTextRoom = 1 + 309 + 1 + kMaxDecimals + 16;

// Texts up to this length are read from the stack.
constexpr std::size_t kShortText = 127;

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

void AppendWithPoint(std::string& out, const char* first, const char* last, char decimalPoint) {
    const std::size_t start = out.size();
    out.append(first, last);
    if (decimalPoint != '.') {
        std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.',
                     decimalPoint);
    }
}

void Append(std::string& out, double v, std::chars_format form, int precision, char point) {
    char text[kTextRoom];
    precision = std::clamp(precision, 0, kMaxDecimals);
    // std::to_chars with a precision prints exactly what printf prints in the C locale.
    auto [end, ec] = std::to_chars(text, text + sizeof text, v, form, precision);
    if (ec == std::errc()) {
        AppendWithPoint(out, text, end, point);
    }
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The plain decimal forms through from_chars, which reads them as strtod does; false for
// anything else (hexadecimal, inf, nan, no digits, beyond the range), which strtod reads.
bool ReadPlainDecimal(const char* text, std::size_t n, double* v, std::size_t* used) {
    std::size_t i = 0;
    while (i < n && IsCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= n || !(IsDigit(text[i]) || text[i] == '.')) {
        return false;
    }
    if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        return false;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text + i, text + n, value, std::chars_format::general);
    if (ec != std::errc()) {
        return false;
    }
    *v = negative ? -value : value;
    *used = static_cast<std::size_t>(end - text);
    return true;
}

double ReadWithStrtod(const char* text, std::size_t* used, bool* overflow) {
    char* stop = nullptr;
    const int saved = errno;
    errno = 0;
    double v = strtod_l(text, &stop, CLocale());
    *overflow = errno == ERANGE && std::isinf(v);
    errno = saved;
    *used = static_cast<std::size_t>(stop - text);
    return v;
}

}  // namespace

void AppendFixed(std::string& out, double v, int decimals, char decimalPoint) {
    Append(out, v, std::chars_format::fixed, decimals, decimalPoint);
}

void AppendGeneral(std::string& out, double v, int precision, char decimalPoint) {
    Append(out, v, std::chars_format::general, precision, decimalPoint);
}

double ReadDouble(std::string_view text, char decimalPoint, std::size_t* used, bool* overflow) {
    bool beyond = false;
    double v = 0;
    std::size_t n = 0;
    if (decimalPoint == '.' && ReadPlainDecimal(text.data(), text.size(), &v, &n)) {
        // read in place
    } else {
        // A copy with the C point, terminated for strtod.
        char small[kShortText + 1];
        std::string large;
        char* copy = small;
        if (text.size() > kShortText) {
            large.assign(text);
            copy = large.data();
        } else {
            std::copy(text.begin(), text.end(), small);
            small[text.size()] = '\0';
        }
        if (decimalPoint != '.') {
            std::replace(copy, copy + text.size(), decimalPoint, '.');
        }
        if (!ReadPlainDecimal(copy, text.size(), &v, &n)) {
            v = ReadWithStrtod(copy, &n, &beyond);
        }
    }
    if (used != nullptr) {
        *used = n;
    }
    if (overflow != nullptr) {
        *overflow = beyond;
    }
    return v;
}

}  // namespace ferlix
