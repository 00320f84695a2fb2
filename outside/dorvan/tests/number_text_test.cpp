// Decimal numbers as the readers take them from attribute texts: exact text, range, sign.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "../src/util.h"

namespace {

// Both limits belong to the range: 127 and -128 are taken, 128 and -129 are not. Text that is not
// a number from end to end gives no value at all, which differs from the value 0.
TEST(NumberText, SignedNumbersInRange) {
    struct Row {
        const char* text;
        int64_t lo, hi;
        std::optional<int64_t> expected;
    };
    // One plus may stand before the number, even before a minus, so "+-5" is -5 while "-+5" is
    // refused. Leading zeros do not count towards overflow. INT64_MIN has a magnitude one above
    // INT64_MAX, so it must be read without overflowing on the way.
    const Row rows[] = {
        {"0", -128, 127, 0},
        {"127", -128, 127, 127},
        {"128", -128, 127, std::nullopt},
        {"-128", -128, 127, -128},
        {"-129", -128, 127, std::nullopt},
        {"+5", -128, 127, 5},
        {"+-5", -128, 127, -5},
        {"-0", -128, 127, 0},
        {"007", -128, 127, 7},
        {"", -128, 127, std::nullopt},
        {"+", -128, 127, std::nullopt},
        {"-", -128, 127, std::nullopt},
        {"--5", -128, 127, std::nullopt},
        {"-+5", -128, 127, std::nullopt},
        {"5 ", -128, 127, std::nullopt},
        {" 5", -128, 127, std::nullopt},
        {"5x", -128, 127, std::nullopt},
        {"0x10", -128, 127, std::nullopt},
        {"999999999999999999", INT64_MIN, INT64_MAX, 999999999999999999},
        {"-999999999999999999", INT64_MIN, INT64_MAX, -999999999999999999},
        {"9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN},
        {"9223372036854775808", INT64_MIN, INT64_MAX, std::nullopt},
        {"00000000000000000000042", INT64_MIN, INT64_MAX, 42},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(dorvan::parseInt(r.text, r.lo, r.hi), r.expected);
    }
}

// The unsigned reader takes a leading plus but no minus.
TEST(NumberText, UnsignedNumbersUpToALimit) {
    struct Row {
        const char* text;
        uint64_t hi;
        std::optional<uint64_t> expected;
    };
    // Even "-0" is refused here, though the signed reader takes it as 0. The number
    // 18446744073709551616 is 2 to the power 64, one past the largest value; it must be refused
    // and not wrap round to 0.
    const Row rows[] = {
        {"0", 6, 0},
        {"6", 6, 6},
        {"7", 6, std::nullopt},
        {"+6", 6, 6},
        {"-0", 6, std::nullopt},
        {"", 6, std::nullopt},
        {"+", 6, std::nullopt},
        {"1.5", 6, std::nullopt},
        {"65535", 65535, 65535},
        {"65536", 65535, std::nullopt},
        {"999999999999999999", UINT64_MAX, 999999999999999999u},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, std::nullopt},
        {"00000000000000000000042", UINT64_MAX, 42},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(dorvan::parseUnsigned(r.text, r.hi), r.expected);
    }
}

}  // namespace
