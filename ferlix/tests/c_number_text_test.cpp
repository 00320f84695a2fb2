// Tests of numbers as text: the same text as the C library's printf and the same reading as its
// strtod, in the C locale, over values and texts where the two could part.
#include <gtest/gtest.h>

#include <locale.h>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "c_number_text.h"

namespace {

// The C locale is built on the first call and shared by the later ones. It is not freed, so it
// stays usable for as long as the tests run. Both references, Printf and ReadByStrtod, take it
// from here, which keeps the machine's own decimal point out of the expected results.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Gives the reference text for one conversion. The conversion must take an int precision and then
// a double, as "%.*f" does, because the arguments are passed on unchecked. uselocale changes the
// calling thread alone, and the old locale is put back before returning so that the code under
// test does not run in the C locale by accident.
std::string Printf(const char* conversion, int precision, double v) {
    locale_t old = uselocale(CLocale());
    // The longest text asked for is DBL_MAX with 340 decimals: 309 digits, the point and 340
    // decimals make 650 characters, so 800 leaves room for a sign and the terminator.
    char text[800];
    std::snprintf(text, sizeof text, conversion, precision, v);
    uselocale(old);
    return text;
}

// Values where rounding or the choice of notation changes the text. At precision 0, 2.5 goes to
// the even "2" while 9.5 carries into "10". With "%g" at precision 6, 999999.5 rounds up to seven
// digits and turns into "1e+06", and 0.0001 stays as it is while 0.00001 becomes "1e-05". Zero,
// infinity and NaN appear with both signs because the sign is printed too.
const double kEdgeValues[] = {
    0.0,
    -0.0,
    0.5,  // ties that printf breaks to even
    1.5,
    2.5,
    -2.5,
    0.125,
    0.375,
    1e-5 * 5,
    2.675,  // just below the tie it looks like
    9.5,
    99.5,
    999999.5,
    0.05,
    0.15,
    0.25,
    0.35,
    1.0 / 3.0,
    2.0 / 3.0,
    0.1,
    123456.789,
    -1234.5,
    1e15,
    1e16,
    1e17,
    123456789012345678.0,
    9007199254740993.0,
    4.9406564584124654e-324,  // the smallest subnormal
    2.2250738585072009e-308,  // the largest subnormal
    DBL_MIN,
    DBL_MAX,
    -DBL_MAX,
    FLT_MAX,
    FLT_MIN,
    static_cast<double>(1.3333334f),
    static_cast<double>(21.375f),
    1e-7,
    0.0001,
    0.00001,
    999999.0,
    9999995.0,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
};

// Seventeen significant digits are enough to tell any two doubles apart, so the precisions run
// from none to that. For the general form printf treats precision 0 as 1, which the first round
// covers.
TEST(CNumberText, FixedAndGeneralPrintAsPrintfAtEveryPrecision) {
    for (double v : kEdgeValues) {
        for (int precision = 0; precision <= 17; ++precision) {
            SCOPED_TRACE(testing::Message() << Printf("%.*g", 17, v) << " precision " << precision);
            std::string fixed;
            ferlix::AppendFixed(fixed, v, precision);
            EXPECT_EQ(fixed, Printf("%.*f", precision, v));
            std::string general;
            ferlix::AppendGeneral(general, v, precision);
            EXPECT_EQ(general, Printf("%.*g", precision, v));
        }
    }
}

// Values of the kinds formats show (floats, scaled integers, short decimals) and any bit
// pattern, so that every way of reaching the text is compared.
TEST(CNumberText, SweepPrintsAsPrintf) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(27);
    std::vector<double> values;
    for (int i = 0; i < 4000; ++i) {
        // Random bits copied into a double also yield subnormals, infinities and NaNs, which
        // arithmetic on random numbers would hardly reach.
        uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
        auto f = static_cast<uint32_t>(random());
        float single = 0;
        std::memcpy(&single, &f, sizeof single);
        values.push_back(single);
        auto raw = static_cast<int32_t>(random());
        // A 32-bit integer divided by a power of ten from 1 to 100000000, as a scaled raw value
        // would be. The result is usually not exact in binary, so its digits go on past the
        // decimals one expects.
        values.push_back(raw * std::pow(10.0, -static_cast<int>(random() % 9)));
        // The subtraction is unsigned and wraps below zero; the cast to int32_t brings the
        // negative value back. A remainder of 0 thus gives -100000 and then -12500.0. Eighths are
        // exact in binary, so values such as 0.125 are true ties at two decimals.
        values.push_back(static_cast<int32_t>(random() % 200001 - 100000) / 8.0);
        values.push_back(static_cast<double>(static_cast<float>((random() % 100000) / 100.0)));
    }
    for (double v : values) {
        for (int precision = 0; precision <= 17; ++precision) {
            std::string fixed;
            ferlix::AppendFixed(fixed, v, precision);
            std::string general;
            ferlix::AppendGeneral(general, v, precision);
            // A plain comparison replaces EXPECT_EQ because 20000 values at 18 precisions would
            // flood the log if one rule were broken. The first mismatch is reported and ends the
            // test.
            if (fixed != Printf("%.*f", precision, v) || general != Printf("%.*g", precision, v)) {
                // Thirteen hexadecimal digits hold all 52 fraction bits, so the message names the
                // exact double that failed.
                ADD_FAILURE() << Printf("%.*a", 13, v) << " precision " << precision << ": "
                              << fixed << " " << general;
                return;
            }
        }
    }
}

TEST(CNumberText, ManyDecimalsAndTheRegionalPoint) {
    // The smallest subnormal has its first digit other than zero at the 324th decimal, so 340
    // decimals are needed to see any of it, and DBL_MAX adds 309 digits before the point.
    for (double v : {DBL_MAX, -1.5e-300, 4.9406564584124654e-324, 0.1}) {
        SCOPED_TRACE(v);
        std::string fixed;
        ferlix::AppendFixed(fixed, v, 340);
        EXPECT_EQ(fixed, Printf("%.*f", 340, v));
    }
    // Both calls must append, so "x=" stays in front and the second number follows the first
    // directly. The double nearest to 23.45 lies just below it, hence "-23,4" and not "-23,5";
    // "1,25e-10" comes next.
    std::string text = "x=";
    ferlix::AppendFixed(text, -23.45, 1, ',');
    ferlix::AppendGeneral(text, 1.25e-10, 6, ',');
    EXPECT_EQ(text, "x=-23,41,25e-10");
}

// What one reading gives: the value, the number of characters taken including leading white space
// (0 when there is no number), and whether the value was too large for a double.
struct Strtod {
    double value;
    std::size_t used;
    bool overflow;
};

Strtod ReadByStrtod(const std::string& text) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would pass for an overflow.
    errno = 0;
    double v = strtod_l(text.c_str(), &end, CLocale());
    // ERANGE may also report underflow, as for "1e-400", and "inf" gives infinity without ERANGE.
    // Both conditions together single out an overflow such as "1e400".
    return {v, static_cast<std::size_t>(end - text.c_str()), errno == ERANGE && std::isinf(v)};
}

// Comparing bytes tells -0.0 from 0.0, which == would not. NaNs count as equal whatever their
// bits, since == never holds for them.
bool SameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST(CNumberText, ReadsWhatStrtodReads) {
    // Texts that end early matter as much as valid ones: "1e+" reads as 1 with one character used,
    // "0x" as 0 with one, and "- 1" as no number with none.
    const char* texts[] = {
        "21.375",
        "21.375 C",
        "  \t\n+1.5",
        "-0",
        "-0.0e5",
        ".5",
        "5.",
        "1.e5",
        ".",
        "",
        "+",
        "-",
        "+-1",
        "--1",
        "- 1",
        "-.e1",
        "1e",
        "1e+",
        "1E-3x",
        "0x1p3",
        "0X1.8P+1",
        "0x",
        "0xg",
        "inf",
        "-Infinity",
        "nan",
        "nan(123)",
        "NAN",
        "1e400",
        "-1e400",
        "1e-400",
        "4.9e-324",
        "2.2250738585072011e-308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "123456789012345678901234567890",
        "0.00000000000000000000000000000000000000000000000000000000000000001",
        "1_000",
        "9007199254740993",
        "2.675",
        "1,5",
        "abc",
        "\v\f\r7",
        "0001.2500",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Strtod expected = ReadByStrtod(text);
        // Both outputs start with wrong answers, 99 and the opposite of the expected flag, so a
        // reader that leaves one unwritten fails.
        std::size_t used = 99;
        bool overflow = !expected.overflow;
        double v = ferlix::ReadDouble(text, '.', &used, &overflow);
        EXPECT_TRUE(SameDouble(v, expected.value)) << v << " " << expected.value;
        EXPECT_EQ(used, expected.used);
        EXPECT_EQ(overflow, expected.overflow);
        used = 99;
        overflow = !expected.overflow;
        v = ferlix::ReadDoubleAt(text, '.', &used, &overflow);
        EXPECT_TRUE(SameDouble(v, expected.value)) << "terminated: " << v;
        EXPECT_EQ(used, expected.used);
        EXPECT_EQ(overflow, expected.overflow);
    }
    // A long text past the short buffer, and a text that is not terminated where it ends.
    std::string longText = "1." + std::string(300, '3') + "e-2 rest";
    std::size_t used = 0;
    EXPECT_TRUE(SameDouble(ferlix::ReadDouble(longText, '.', &used), ReadByStrtod(longText).value));
    // The text has 310 characters and the last five are " rest", so 305 must be used, exponent
    // included.
    EXPECT_EQ(used, longText.size() - 5);
    EXPECT_EQ(ferlix::ReadDouble(std::string_view("12345", 3), '.', &used), 123.0);
    EXPECT_EQ(used, 3u);
}

// Runs of digits are read eight at a time: every length around a word, and every place of a
// character just outside '0'..'9' (or one that ends or continues the number) within a word.
TEST(CNumberText, DigitRunsReadAsStrtod) {
    // Twenty digits make a number above 18446744073709551615, the largest 64-bit integer, so the
    // longest run also tests digits that no longer fit in one.
    const std::string digits = "98765432109876543210";
    std::vector<std::string> texts;
    for (std::size_t n = 1; n <= digits.size(); ++n) {
        std::string run = digits.substr(0, n);
        texts.push_back(run);
        texts.push_back("-" + run + " W");
        // The point moves with the length: one digit gives ".9", twenty give ten on each side, so
        // the runs before and after it vary in length together.
        texts.push_back(run.substr(0, n / 2) + "." + run.substr(n / 2));
        texts.push_back("0.00" + run);
    }
    // Places 0 to 8 cover the eight characters of the first word and the first of the next. '/'
    // and ':' are the neighbours of '0' and '9', and '\xB0' is '0' with the top bit set, which a
    // test that ignores that bit would take for a digit.
    for (std::size_t at = 0; at < 9; ++at) {
        for (char c : {'/', ':', ' ', '.', 'e', '\0', '\xB0'}) {
            std::string text = digits.substr(0, 12);
            text[at] = c;
            texts.push_back(text);
        }
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        // strtod stops at a NUL; the reader is given the whole text and must stop there too.
        Strtod expected = ReadByStrtod(text.c_str());
        std::size_t used = 99;
        double v = ferlix::ReadDouble(text, '.', &used);
        EXPECT_TRUE(SameDouble(v, expected.value)) << v << " " << expected.value;
        EXPECT_EQ(used, expected.used);
        used = 99;
        v = ferlix::ReadDoubleAt(text.c_str(), '.', &used);
        EXPECT_TRUE(SameDouble(v, expected.value)) << "terminated: " << v;
        EXPECT_EQ(used, expected.used);
    }
}

// Texts of numbers as printf writes them and texts of number characters in any order.
TEST(CNumberText, SweepReadsAsStrtod) {
    std::mt19937_64 random(26);
    std::vector<std::string> texts;
    // Forty of the 48 characters are digits, so most texts hold long runs, while the rest put
    // points, exponents, signs, spaces and an x in odd places.
    const char alphabet[] = "0123456789012345678901234567890123456789..eE+- x";
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        auto n = 1 + random() % 22;
        for (uint64_t k = 0; k < n; ++k) {
            // The array's size includes its terminator, so one is subtracted to keep NUL out of
            // the texts.
            t += alphabet[random() % (sizeof alphabet - 1)];
        }
        texts.push_back(t);
        uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        texts.push_back(Printf("%.*g", 17, any));
        // Multiples of 1/128 from -7000 to just under 8625, printed below with up to 17 digits or
        // decimals.
        double small = static_cast<double>(random() % 2000000) / 128.0 - 7000.0;
        texts.push_back(Printf("%.*g", static_cast<int>(random() % 18), small));
        texts.push_back(Printf("%.*f", static_cast<int>(random() % 18), small));
    }
    for (const std::string& text : texts) {
        Strtod expected = ReadByStrtod(text);
        std::size_t used = 0;
        bool overflow = false;
        double v = ferlix::ReadDouble(text, '.', &used, &overflow);
        std::size_t usedAt = 0;
        bool overflowAt = false;
        double at = ferlix::ReadDoubleAt(text.c_str(), '.', &usedAt, &overflowAt);
        // Both readers are held to value, length and overflow at once, and the first difference
        // ends the test, as in the printing sweep.
        if (!SameDouble(v, expected.value) || used != expected.used ||
            overflow != expected.overflow || !SameDouble(at, expected.value) ||
            usedAt != expected.used || overflowAt != expected.overflow) {
            ADD_FAILURE() << "'" << text << "': " << v << " used " << used << ", terminated " << at
                          << " used " << usedAt << ", strtod " << expected.value << " used "
                          << expected.used;
            return;
        }
    }
}

// With ',' as the point, a '.' is accepted too, but one number takes a single point: "1,5,5" stops
// after three characters.
TEST(CNumberText, ReadsTheRegionalPointAndTheCOne) {
    const struct {
        const char* text;
        double value;
        std::size_t used;
    } cases[] = {
        {"1,5", 1.5, 3},  {"-0,25 V", -0.25, 5}, {"1.5", 1.5, 3},  // the C point stays a point
        {",5e1", 5.0, 4}, {"1,5,5", 1.5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t used = 0;
        EXPECT_EQ(ferlix::ReadDouble(c.text, ',', &used), c.value);
        EXPECT_EQ(used, c.used);
        used = 0;
        EXPECT_EQ(ferlix::ReadDoubleAt(c.text, ',', &used), c.value);
        EXPECT_EQ(used, c.used);
    }
    std::string longText = "2," + std::string(200, '5');
    std::size_t used = 0;
    // strtod in the C locale would stop at the comma, so the expected value is read from a copy
    // with a point in its place. The length must still match the text with the comma, all 202
    // characters.
    std::string cForm = longText;
    cForm[1] = '.';
    EXPECT_TRUE(SameDouble(ferlix::ReadDouble(longText, ',', &used), ReadByStrtod(cForm).value));
    EXPECT_EQ(used, longText.size());
}

}  // namespace
