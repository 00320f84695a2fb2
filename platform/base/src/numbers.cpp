// Numbers to text and text to numbers in the C locale, with 32-bit integer rules.
#include "platform/base/numbers.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "c_locale.h"

namespace platform::base {

namespace detail {

// Reads and writes numbers the same way in any user locale. Integer parsing goes through
// scanInteger, which records sign, magnitude and end in a Scan, and the callers then apply their
// own 32-bit limits; doubles go through strtod_l with the locale object made here. That object is
// created once, on the first call, and shared. Writing uses std::to_chars, which ignores locales.
locale_t cLocale() noexcept {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace detail

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // 99 is above the highest base, 36, so it ends the digits in every base.
    return 99;
}

struct Scan {
    bool negative = false;
    bool any = false;       // at least one digit
    bool overflow = false;  // magnitude above the limit
    uint64_t magnitude = 0;
    std::size_t end = 0;
};

// The strtol scan: white space, sign, base prefix, digits; stops adding once above limit.
Scan scanInteger(std::string_view t, int base, uint64_t limit) {
    Scan s;
    if (base != 0 && (base < 2 || base > 36))
        return s;
    std::size_t i = 0;
    while (i < t.size() && isCSpace(t[i]))
        ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        s.negative = t[i] == '-';
        ++i;
    }
    auto hexPrefix = [&] {
        // Needs a hex digit after the x: "0xg" reads as 0 and ends at the x.
        return i + 2 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X') &&
               digitValue(t[i + 2]) < 16;
    };
    if ((base == 0 || base == 16) && hexPrefix()) {
        base = 16;
        i += 2;
    } else if (base == 0) {
        base = (i < t.size() && t[i] == '0') ? 8 : 10;
    }
    for (; i < t.size(); ++i) {
        int d = digitValue(t[i]);
        if (d >= base)
            break;
        s.any = true;
        // After overflow the digits are still passed over, so end lies behind the whole number.
        // The limit keeps the magnitude far below 64 bits.
        if (!s.overflow) {
            s.magnitude = s.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            if (s.magnitude > limit)
                s.overflow = true;
        }
    }
    // Without digits end stays 0, even if spaces or a sign were read.
    if (s.any)
        s.end = i;
    return s;
}

}  // namespace

int32_t parseInt32(std::string_view text, std::size_t* end, int base, bool* rangeError) noexcept {
    Scan s = scanInteger(text, base, uint64_t{1} << 31);
    if (end)
        *end = s.end;
    // The limit of 2^31 admits -2147483648; a positive 2147483648 passes the scan and is refused
    // here.
    bool range = s.overflow || (!s.negative && s.magnitude > INT32_MAX);
    if (rangeError)
        *rangeError = range;
    if (!s.any)
        return 0;
    if (range)
        return s.negative ? INT32_MIN : INT32_MAX;
    return s.negative ? static_cast<int32_t>(-static_cast<int64_t>(s.magnitude))
                      : static_cast<int32_t>(s.magnitude);
}

uint32_t parseUInt32(std::string_view text, std::size_t* end, int base, bool* rangeError) noexcept {
    Scan s = scanInteger(text, base, UINT32_MAX);
    if (end)
        *end = s.end;
    if (rangeError)
        *rangeError = s.overflow;
    if (!s.any)
        return 0;
    if (s.overflow)
        return UINT32_MAX;
    auto v = static_cast<uint32_t>(s.magnitude);
    // As with strtoul, a minus sign wraps: "-1" gives 4294967295 without a range error.
    return s.negative ? static_cast<uint32_t>(0u - v) : v;
}

double parseDouble(std::string_view text, std::size_t* end, bool* rangeError) noexcept {
    // strtod needs a terminated string; numbers are short, so copy at most what can matter.
    std::string copy;
    try {
        // The copy may throw, and an exception leaving a noexcept function would end the program.
        copy.assign(text.data(), text.size());
    } catch (...) {
        if (end)
            *end = 0;
        if (rangeError)
            *rangeError = false;
        return 0;
    }
    char* stop = nullptr;
    int saved = errno;
    // strtod_l reports a range error only by setting errno, so it must be cleared first; the
    // caller's value is put back after.
    errno = 0;
    double v = strtod_l(copy.c_str(), &stop, detail::cLocale());
    if (rangeError)
        *rangeError = errno == ERANGE;
    errno = saved;
    if (end)
        *end = static_cast<std::size_t>(stop - copy.c_str());
    return v;
}

namespace {

template <class T>
std::string intText(T value) {
    // The longest 64-bit value takes 20 characters; to_chars adds no closing null, so r.ptr marks
    // the end.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string toText(int32_t value) {
    return intText(value);
}
std::string toText(uint32_t value) {
    return intText(value);
}
std::string toText(int64_t value) {
    return intText(value);
}
std::string toText(uint64_t value) {
    return intText(value);
}

std::string toText(double value) {
    char buf[40];
    // Gives the shortest text that reads back as the same double, at most 24 characters.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace platform::base
