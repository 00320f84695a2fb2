// Tests of the checked printf-style formatter.
#include "quirram/model/format_text.h"

#include <clocale>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

using quirram::FormatText;

// Every row is formatted while the table is built, before the first comparison, so a crash in any
// conversion stops the test without naming its row.
TEST(FormatText, ConversionsAsOn32BitWindows) {
    struct Case {
        const char* name;
        std::string got;
        const char* expected;
    };
    // The narrowing rows keep only the low bits: 0x100000001 becomes 1 at 32 bits, and 70000
    // becomes 70000 - 65536 = 4464 at 16. Conversions that cannot be served must come back as
    // written.
    const Case cases[] = {
        {"plain text", FormatText("no conversions"), "no conversions"},
        {"percent", FormatText("100%%"), "100%"},
        {"signed", FormatText("%d|%i", -5, 7), "-5|7"},
        {"long is 32 bits", FormatText("%lx", -1), "ffffffff"},
        {"64-bit value in %ld wraps", FormatText("%ld", int64_t{0x100000001}), "1"},
        {"I64", FormatText("%I64d %I64u", int64_t{-9000000000}, uint64_t{18000000000000000000u}),
         "-9000000000 18000000000000000000"},
        {"ll", FormatText("%llx", uint64_t{0x1234567890}), "1234567890"},
        {"short", FormatText("%hd %hu", 70000, -1), "4464 65535"},
        {"hex width", FormatText("%02X:%02x", 0x9F, 10), "9F:0a"},
        {"unsigned of negative", FormatText("%u", -1), "4294967295"},
        {"width and flags", FormatText("[%5d][%-5d][%05d][%+d]", 42, 42, 42, 42),
         "[   42][42   ][00042][+42]"},
        {"star width", FormatText("[%*d]", 4, 7), "[   7]"},
        {"text", FormatText("%s and %s", "a", std::string("b")), "a and b"},
        {"text precision and width", FormatText("[%.2s][%4s][%-4s]", "abc", "ab", "ab"),
         "[ab][  ab][ab  ]"},
        {"null text", FormatText("%s", static_cast<const char*>(nullptr)), "(null)"},
        {"char", FormatText("%c%c", 'o', 'k'), "ok"},
        {"general float", FormatText("%.14G", 0.1), "0.1"},
        {"float", FormatText("%f %.2f %e", 1.5, 2.3456, 1000.0), "1.500000 2.35 1.000000e+03"},
        {"integer to float conversion", FormatText("%.1f", 3), "3.0"},
        {"float to integer conversion", FormatText("%d", 2.9), "2"},
        {"number to text conversion", FormatText("%s/%s", 12, 2.5), "12/2.5"},
        {"missing argument shown", FormatText("%s and %d", "a"), "a and %d"},
        {"text to number shown", FormatText("%d", "x"), "%d"},
        {"%n never writes", FormatText("a%nb", 1), "a%nb"},
        {"unknown conversion", FormatText("%y", 1), "%y"},
        {"dangling percent", FormatText("50%"), "50%"},
        {"latin-1 bytes pass", FormatText("caf\xe9 %s", "\xe9"), "caf\xe9 \xe9"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; EXPECT_EQ then lets the remaining rows run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(FormatText, FloatsIgnoreTheProcessLocale) {
    // A null locale only asks for the current name. The string is copied because a later setlocale
    // call may overwrite it.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // The French locale is tried only when the German one is missing. A failed setlocale changes
    // nothing, so the skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    EXPECT_EQ(FormatText("%.2f %.14G", 1.25, 0.5), "1.25 0.5");
    // The locale belongs to the whole process, so it is put back for later tests; EXPECT_EQ does
    // not return early, so this line runs even after a mismatch.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FormatText, LongResultsAreWhole) {
    std::string big(2000, 'x');
    // The result has 2002 characters, which would expose a formatter that cuts off at a smaller
    // fixed buffer.
    EXPECT_EQ(FormatText("<%s>", big), "<" + big + ">");
    // Here the length comes from the width alone: 599 spaces and one digit.
    EXPECT_EQ(FormatText("%600d", 1).size(), 600u);
}
