// Numbers as the C library prints and reads them in the C locale, without switching locales.
#include "c_number_text.h"

#include <locale.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The powers of ten that a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr uint64_t kPow10Int[] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull};
// The most digits the fast paths round to: beyond, a double's error reaches the last digit.
constexpr int kMaxFastDigits = 17;

// The integer nearest to a x 10^k (a >= 0), when one rounding of double arithmetic decides it
// beyond doubt: the product is made in one correctly rounded step, so it lies within 2^-53 of
// itself of the exact one, and is taken only when that cannot cross a midpoint. *scaled gets the
// product.
bool RoundScaled(double a, int k, double* scaled, uint64_t* nearest) {
    if (k > kMaxExactPower || k < -kMaxExactPower) {
        return false;
    }
    double p = k >= 0 ? a * kPow10[k] : a / kPow10[-k];
    if (!(p < 0x1p52)) {
        return false;
    }
    double whole = std::floor(p);
    double fraction = p - whole;  // exact below 2^52
    double error = p * 0x1p-52 + 0x1p-1000;
    if (std::fabs(fraction - 0.5) <= error) {
        return false;
    }
    *scaled = p;
    *nearest = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

// Copies and fills of at most kChunk bytes as one move of kChunk bytes: a copy of a length
// only known at run time becomes "rep movsb", slow to start for a few bytes. The source has
// kChunk bytes to read after every place copied from, the text room to spare.
constexpr std::size_t kChunk = 24;

char* Put(char* out, const char* first, const char* last) {
    std::memcpy(out, first, kChunk);
    return out + (last - first);
}

char* Zeros(char* out, int n) {
    std::memset(out, '0', kChunk);
    return out + n;
}

// "%.*f" where the double arithmetic decides the last digit, written at text; null leaves it to
// to_chars.
char* FastFixed(char* text, double v, int decimals, char point) {
    if (!std::isfinite(v) || decimals > kMaxFastDigits) {
        return nullptr;
    }
    double scaled = 0;
    uint64_t m = 0;
    if (!RoundScaled(std::fabs(v), decimals, &scaled, &m)) {
        return nullptr;
    }
    char digits[2 * kChunk];
    char* end = std::to_chars(digits, digits + kChunk, m).ptr;
    auto n = static_cast<int>(end - digits);
    char* out = text;
    if (std::signbit(v)) {
        *out++ = '-';  // also for what rounds to zero, as printf shows it
    }
    if (n <= decimals) {
        *out++ = '0';
        *out++ = point;
        out = Zeros(out, decimals - n);
        return Put(out, digits, end);
    }
    out = Put(out, digits, end - decimals);
    if (decimals > 0) {
        *out++ = point;
        out = Put(out, end - decimals, end);
    }
    return out;
}

// "%.*g" the same way.
char* FastGeneral(char* text, double v, int precision, char point) {
    const int p = std::max(precision, 1);
    double a = std::fabs(v);
    if (!std::isfinite(v) || a < DBL_MIN || p > kMaxFastDigits) {
        return nullptr;
    }
    // The decimal exponent, from the binary one: right or one off.
    int x = (std::ilogb(a) * 78913) >> 18;
    double scaled = 0;
    uint64_t m = 0;
    for (int tries = 0;; ++tries) {
        if (tries == 3 || !RoundScaled(a, p - 1 - x, &scaled, &m)) {
            return nullptr;
        }
        if (scaled < kPow10[p - 1]) {
            --x;
        } else if (scaled >= kPow10[p]) {
            ++x;
        } else {
            break;
        }
    }
    if (m == kPow10Int[p]) {  // rounded up into the next decade
        m = kPow10Int[p - 1];
        ++x;
    }
    char digits[2 * kChunk];
    char* end = std::to_chars(digits, digits + kChunk, m).ptr;
    while (end - digits > 1 && end[-1] == '0') {
        --end;  // %g drops trailing zeros
    }
    auto n = static_cast<int>(end - digits);
    char* out = text;
    if (std::signbit(v)) {
        *out++ = '-';
    }
    if (x < -4 || x >= p) {
        *out++ = digits[0];
        if (n > 1) {
            *out++ = point;
            out = Put(out, digits + 1, end);
        }
        *out++ = 'e';
        *out++ = x < 0 ? '-' : '+';
        int e = x < 0 ? -x : x;
        if (e < 10) {
            *out++ = '0';
        }
        return std::to_chars(out, out + 8, e).ptr;
    }
    if (x >= 0) {
        const int whole = x + 1;
        if (n <= whole) {
            out = Put(out, digits, end);
            return Zeros(out, whole - n);
        }
        out = Put(out, digits, digits + whole);
        *out++ = point;
        return Put(out, digits + whole, end);
    }
    *out++ = '0';
    *out++ = point;
    out = Zeros(out, -x - 1);
    return Put(out, digits, end);
}

// The text of v in a form, as printf makes it: by the fast paths where they decide it, else by
// std::to_chars, which with a precision prints exactly what printf prints in the C locale.
void Append(std::string& out, double v, std::chars_format form, int precision, char point) {
    char text[kTextRoom];
    precision = std::clamp(precision, 0, kMaxDecimals);
    char* end = form == std::chars_format::fixed ? FastFixed(text, v, precision, point)
                                                 : FastGeneral(text, v, precision, point);
    if (end == nullptr) {
        auto result = std::to_chars(text, text + sizeof text, v, form, precision);
        if (result.ec != std::errc()) {
            return;
        }
        end = result.ptr;
        if (point != '.') {
            std::replace(text, end, '.', point);
        }
    }
    out.append(text, end);
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of eight decimal digits at text, false when one of them is none; read as one word.
bool EightDigits(const char* text, uint64_t* value) {
    uint64_t w = 0;
    std::memcpy(&w, text, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        w = __builtin_bswap64(w);  // the first character in the low byte
    }
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
    constexpr uint64_t kZeros = 0x3030303030303030u;
    if ((w & kHigh) != kZeros || ((w + 0x0606060606060606u) & kHigh) != kZeros) {
        return false;
    }
    w -= kZeros;
    w = w * 10 + (w >> 8);  // pairs of digits in every other byte
    constexpr uint64_t kMask = 0x000000FF000000FFu;
    constexpr uint64_t kMul1 = 100 + (1000000ull << 32);
    constexpr uint64_t kMul2 = 1 + (10000ull << 32);
    *value = ((w & kMask) * kMul1 + ((w >> 16) & kMask) * kMul2) >> 32;
    return true;
}

// The decimal digits from p on appended to *digits; where they end.
inline const char* MoreDigits(const char* p, const char* last, uint64_t* digits) {
    uint64_t d = *digits;
    for (; p < last; ++p) {
        unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) {
            break;
        }
        d = d * 10 + digit;
    }
    *digits = d;
    return p;
}

// MoreDigits up to the first byte that is no digit, as a terminator is none.
inline const char* DigitsAt(const char* p, uint64_t* digits) {
    uint64_t d = *digits;
    for (;; ++p) {
        unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) {
            break;
        }
        d = d * 10 + digit;
    }
    *digits = d;
    return p;
}

// Digits with at most one point and no exponent, at most 15 of them: the digits make an integer
// and the decimals a power of ten that doubles hold exactly, so one division rounds as strtod
// does. Null for anything else.
[[gnu::always_inline]] inline const char* ShortDecimal(const char* first, const char* last,
                                                       double* v) {
    // Whole digits, then decimals, each run in a loop of its own: this reads every value.
    uint64_t digits = 0;
    const char* p = first;
    uint64_t eight = 0;
    while (last - p >= 8 && EightDigits(p, &eight)) {
        digits = digits * 100000000u + eight;
        p += 8;
    }
    p = MoreDigits(p, last, &digits);
    std::ptrdiff_t count = p - first;
    std::ptrdiff_t decimals = 0;
    if (p < last && *p == '.') {
        const char* fraction = ++p;
        p = MoreDigits(p, last, &digits);
        decimals = p - fraction;
        count += decimals;
    }
    // Beyond 15 digits the integer may have wrapped: from_chars reads those.
    if (count == 0 || count > 15 || (p < last && (*p == 'e' || *p == 'E'))) {
        return nullptr;
    }
    *v = static_cast<double>(digits) / kPow10[decimals];
    return p;
}

// The decimal forms ShortDecimal leaves, through from_chars; null when it reads none.
[[gnu::noinline]] const char* LongDecimal(const char* first, const char* last, double* v) {
    auto result = std::from_chars(first, last, *v, std::chars_format::general);
    return result.ec == std::errc() ? result.ptr : nullptr;
}

// The plain decimal forms through from_chars, which reads them as strtod does; false for
// anything else (hexadecimal, inf, nan, no digits, beyond the range), which strtod reads.
[[gnu::always_inline]] inline bool ReadPlainDecimal(const char* text, std::size_t n, double* v,
                                                    std::size_t* used) {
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
    const char* end = ShortDecimal(text + i, text + n, &value);
    if (end == nullptr) {
        end = LongDecimal(text + i, text + n, &value);
        if (end == nullptr) {
            return false;
        }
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

namespace {

// ReadDouble's forms other than a plain decimal with the C point, apart so that the plain read
// carries no stack buffer.
[[gnu::noinline]] double ReadOther(std::string_view text, char decimalPoint, std::size_t* n,
                                   bool* beyond) {
    double v = 0;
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
    if (!ReadPlainDecimal(copy, text.size(), &v, n)) {
        v = ReadWithStrtod(copy, n, beyond);
    }
    return v;
}

}  // namespace

double ReadDouble(std::string_view text, char decimalPoint, std::size_t* used, bool* overflow) {
    bool beyond = false;
    double v = 0;
    std::size_t n = 0;
    if (decimalPoint != '.' || !ReadPlainDecimal(text.data(), text.size(), &v, &n)) {
        v = ReadOther(text, decimalPoint, &n, &beyond);
    }
    if (used != nullptr) {
        *used = n;
    }
    if (overflow != nullptr) {
        *overflow = beyond;
    }
    return v;
}

double ReadDoubleAt(const char* text, char decimalPoint, std::size_t* used, bool* overflow) {
    // The short plain decimal as ShortDecimal reads it, up to the first byte that is none of
    // its characters (the terminator is none), so the text needs no measuring.
    if (decimalPoint == '.') {
        const char* p = text;
        while (IsCSpace(*p)) {
            ++p;
        }
        const bool negative = *p == '-';
        p += *p == '+' || *p == '-';
        if (!(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
            const char* first = p;
            uint64_t digits = 0;
            p = DigitsAt(p, &digits);
            std::ptrdiff_t count = p - first;
            std::ptrdiff_t decimals = 0;
            if (*p == '.') {
                const char* fraction = ++p;
                p = DigitsAt(p, &digits);
                decimals = p - fraction;
                count += decimals;
            }
            if (count > 0 && count <= 15 && *p != 'e' && *p != 'E') {
                const double value = static_cast<double>(digits) / kPow10[decimals];
                if (used != nullptr) {
                    *used = static_cast<std::size_t>(p - text);
                }
                if (overflow != nullptr) {
                    *overflow = false;
                }
                return negative ? -value : value;
            }
        }
    }
    return ReadDouble(text, decimalPoint, used, overflow);
}

}  // namespace ferlix
