// Tests of the C-locale number conversions and their 32-bit rules.
#include "platform/base/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace platform::base;

// Checks number parsing by value, stopping position and range flag, then the texts written for
// numbers. Integers are held to 32-bit limits whatever the width of the platform's long, and clamp
// to the nearest limit when they overflow. Text without a number gives zero at position 0 and is
// no range error. Doubles must read and write the same under a locale with a decimal comma.
TEST(Numbers, ParseInt32LikeStrtolAt32Bits) {
    struct Row {
        const char* text;
        int base;
        int32_t value;
        // Index just past the last character used, counting blanks and sign: "  -17xyz" gives 5.
        // Digits that overflow are still consumed, so the 23-digit number ends at 23.
        std::size_t end;
        bool range;
    } rows[] = {
        {"42", 10, 42, 2, false},
        {"  -17xyz", 10, -17, 5, false},
        {"+8", 10, 8, 2, false},
        {"2147483647", 10, INT32_MAX, 10, false},
        {"2147483648", 10, INT32_MAX, 10, true},
        {"-2147483648", 10, INT32_MIN, 11, false},
        {"-2147483649", 10, INT32_MIN, 11, true},
        {"99999999999999999999999", 10, INT32_MAX, 23, true},
        {"0x1F", 16, 31, 4, false},
        {"1f", 16, 31, 2, false},
        {"0x1F", 0, 31, 4, false},
        {"017", 0, 15, 3, false},
        {"0x", 16, 0, 1, false},  // "0" is read, the "x" is not
        {"0xg", 0, 0, 1, false},
        {"ffffffff", 16, INT32_MAX, 8, true},
        {"-80000000", 16, INT32_MIN, 9, false},
        {"", 10, 0, 0, false},
        {"-", 10, 0, 0, false},
        {"   ", 10, 0, 0, false},
        {"abc", 10, 0, 0, false},
        {"12", 1, 0, 0, false},  // bad base
        {"zz", 36, 35 * 36 + 35, 2, false},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " base " + std::to_string(r.base));
        // No row ends at 99, and the flag below starts inverted, so an output left unwritten
        // fails.
        std::size_t end = 99;
        bool range = !r.range;
        EXPECT_EQ(parseInt32(r.text, &end, r.base, &range), r.value);
        EXPECT_EQ(end, r.end);
        EXPECT_EQ(range, r.range);
    }
}

// A minus sign negates modulo 2^32, but the range is judged on the digits before that:
// "-4294967295" gives 1 without an error, while "-4294967296" is out of range and gives
// UINT32_MAX.
TEST(Numbers, ParseUInt32LikeStrtoulAt32Bits) {
    struct Row {
        const char* text;
        int base;
        uint32_t value;
        bool range;
    } rows[] = {
        {"4294967295", 10, UINT32_MAX, false}, {"4294967296", 10, UINT32_MAX, true},
        {"-1", 10, 0xFFFFFFFFu, false},        {"-4294967295", 10, 1, false},
        {"-4294967296", 10, UINT32_MAX, true}, {"FFFFFFF8", 16, 0xFFFFFFF8u, false},
        {"0x100000000", 0, UINT32_MAX, true},  {" 7", 8, 7, false},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.text);
        bool range = !r.range;
        EXPECT_EQ(parseUInt32(r.text, nullptr, r.base, &range), r.value);
        EXPECT_EQ(range, r.range);
    }
}

TEST(Numbers, ParseStopsAtTheViewsEnd) {
    // The literal goes on with "345" after the view, so a parser that runs to the NUL would return
    // 12345.
    std::string_view part = std::string_view("12345").substr(0, 2);
    std::size_t end = 0;
    EXPECT_EQ(parseInt32(part, &end), 12);
    EXPECT_EQ(end, 2u);
    EXPECT_DOUBLE_EQ(parseDouble(std::string_view("1.25").substr(0, 3)), 1.2);
}

// Switches the process to a locale with a decimal comma when the machine has one.
class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
            // setlocale returns null and changes nothing when the machine lacks the locale, so the
            // next name is tried.
            if (std::setlocale(LC_NUMERIC, name)) {
                active_ = true;
                break;
            }
        }
    }
    // The locale belongs to the whole process, so later tests would inherit the comma without
    // this.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

TEST(Numbers, DoublesIgnoreTheProcessLocale) {
    CommaLocale comma;  // when no such locale exists the C-locale results must hold all the same
    struct Row {
        const char* text;
        double value;
        // "3,5" must stop at 1, before the comma, even while the comma locale is active.
        std::size_t end;
        bool range;
    } rows[] = {
        {"3.5", 3.5, 3, false},    {" -0.125e2", -12.5, 9, false}, {"3,5", 3.0, 1, false},
        {"0x1p4", 16.0, 5, false}, {"1e400", HUGE_VAL, 5, true},   {"", 0.0, 0, false},
        {"x", 0.0, 0, false},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.text);
        std::size_t end = 99;
        bool range = !r.range;
        EXPECT_EQ(parseDouble(r.text, &end, &range), r.value);
        EXPECT_EQ(end, r.end);
        EXPECT_EQ(range, r.range);
    }
    EXPECT_EQ(toText(0.1), "0.1");
    EXPECT_EQ(toText(-2.5), "-2.5");
}

TEST(Numbers, ToText) {
    EXPECT_EQ(toText(int32_t{-8}), "-8");
    // The same 32 bits as -8 above; the unsigned overload must not print a sign.
    EXPECT_EQ(toText(uint32_t{0xFFFFFFF8u}), "4294967288");
    // The magnitude of INT64_MIN does not fit in int64_t, so a plain negation before printing
    // would overflow.
    EXPECT_EQ(toText(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(toText(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(toText(1e300), "1e+300");
    EXPECT_EQ(toText(std::numeric_limits<double>::infinity()), "inf");
    // The sum is 0.30000000000000004, not the double nearest 0.3, so a text rounded to fewer
    // digits would read back as another value.
    double d = 0.1 + 0.2;
    EXPECT_EQ(parseDouble(toText(d)), d);
}
