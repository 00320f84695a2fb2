// Tests of the checked printf-style formatter.
#include "platform/base/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <vector>

using namespace platform::base;

namespace {

struct Row {
    const char* format;
    // The arguments carry their own types, so a conversion can be checked against what was really
    // passed, which printf cannot do.
    std::vector<FormatArg> args;
    const char* expected;
};

void check(const Row& r, bool ok) {
    SCOPED_TRACE(r.format);
    std::string out, err;
    EXPECT_EQ(formatChecked(out, r.format, r.args, &err), ok) << err;
    // Compared for failing rows too: a fault still gives the whole text, with a question mark in
    // place of the bad conversion.
    EXPECT_EQ(out, r.expected);
    EXPECT_EQ(err.empty(), ok);
}

}  // namespace

TEST(Format, ConversionsAsPrintfWith32BitRules) {
    const std::string b = "b";  // arguments borrow their text, so it must outlive the rows
    // long counts as 32 bits on every platform: 0x100000005 under %ld keeps its low half, 5, while
    // %lld keeps all 64 bits. Shorter types wrap the same way: 70000 - 65536 = 4464 for %hd and
    // 257 - 256 = 1 for %hhu. A text with a zero byte inside ends there, as in C.
    const Row rows[] = {
        {"plain text", {}, "plain text"},
        {"100%%", {}, "100%"},
        {"%s %s", {"a", b}, "a b"},
        {"[%5s|%-5s|%.2s]", {"ab", "cd", "xyz"}, "[   ab|cd   |xy]"},
        {"%d %i", {-5, 7}, "-5 7"},
        {"%u", {-1}, "4294967295"},
        {"%lx", {-1L}, "ffffffff"},
        {"%ld", {int64_t{0x100000005}}, "5"},
        {"%lld", {int64_t{-0x100000005}}, "-4294967301"},
        {"%llx", {uint64_t{0x123456789A}}, "123456789a"},
        {"%02X:%02X", {0x9F, 0x0A}, "9F:0A"},
        {"%hd %hhu", {70000, 257}, "4464 1"},
        {"%+05d|% d|%#o|%#x", {42, 3, 8, 255}, "+0042| 3|010|0xff"},
        {"%c%c", {'o', 107}, "ok"},
        {"%f", {1.5}, "1.500000"},
        {"%.14G", {0.1}, "0.1"},
        {"%.14G", {1e20}, "1E+20"},
        {"%e", {12345.678}, "1.234568e+04"},
        {"%8.3f|%-8.1f|", {3.14159, 2.0}, "   3.142|2.0     |"},
        {"%s", {std::string_view("ab\0cd", 5)}, "ab"},
        {"%s", {static_cast<const char*>(nullptr)}, "(null)"},
        {"%d %u", {true, 'A'}, "1 65"},
        {"%zu", {std::size_t{7}}, "7"},
    };
    for (auto& r : rows)
        check(r, true);
}

TEST(Format, FaultsRenderAsQuestionMarks) {
    // A fault costs one question mark and the rest goes on. In "%d %s %d" with 1, 2, 3 the bad %s
    // still uses up the 2, so the last %d prints 3. An argument left over changes no output but
    // still makes the call fail.
    const Row rows[] = {
        {"%s", {5}, "?"},
        {"%d", {"five"}, "?"},
        {"%f", {5}, "?"},
        {"%d", {2.5}, "?"},
        {"%c", {"c"}, "?"},
        {"%s and %s", {"one"}, "one and ?"},
        {"%n", {5}, "?"},
        {"%p", {5}, "?"},
        {"%*d", {5, 5}, "?"},
        {"%.*s", {2, "abc"}, "?"},
        {"%ls", {"wide"}, "?"},
        {"%q", {1}, "?"},
        {"50%", {}, "50?"},
        {"%99999d", {1}, "?"},
        {"%Lf", {1.0}, "1.000000"},
        {"none", {1}, "none"},  // an argument left over
        {"%d %s %d", {1, 2, 3}, "1 ? 3"},
    };
    for (auto& r : rows) {
        // A row that parses, like %Lf, is still correct; only the others must fail.
        check(r, std::string(r.format) == "%Lf");
    }
}

TEST(Format, OutsideTextIsOnlyEverAnArgument) {
    // A text that looks like conversions comes out unchanged when passed as an argument.
    std::string hostile = "%s%n%x%99999999d";
    // The text put in by %s is not scanned again, so its %n and its huge width stay plain
    // characters.
    EXPECT_EQ(format("[%s]", hostile), "[" + hostile + "]");
}

TEST(Format, NumbersIgnoreTheProcessLocale) {
    bool changed = false;
    // Machines name their locales differently, so the first one installed is taken. Where none is,
    // the check below still runs but under the locale already set.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            changed = true;
            break;
        }
    }
    // German and French write a decimal comma, so a formatter that followed the locale would give
    // "1,25 0,5".
    EXPECT_EQ(format("%.2f %G", 1.25, 0.5), "1.25 0.5");
    if (changed)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(Format, ErrorsReachTheHook) {
    // Static, so the lambda can reach it without a capture. It therefore outlives the test, and is
    // cleared first in case the test is repeated in one process.
    static std::vector<std::string> seen;
    seen.clear();
    setFormatErrorHook([](std::string_view f, std::string_view problem) {
        seen.push_back(std::string(f) + ": " + std::string(problem));
    });
    EXPECT_EQ(format("%d items", "three"), "? items");
    EXPECT_EQ(format("%d items", 3), "3 items");
    // The hook stays set for later tests until it is taken away. This is done before the ASSERT,
    // which would leave the function early on a failure.
    setFormatErrorHook(nullptr);
    // One entry for two calls: the one that succeeded did not reach the hook.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0],
              "%d items: argument for an integer conversion is not an integer at offset 0");
}

TEST(Format, LongOutput) {
    std::string big(5000, 'b');
    EXPECT_EQ(format("<%s>", big), "<" + big + ">");
    // The result is 4095 spaces and the digit, so a width this large is honoured, unlike the 99999
    // refused above.
    EXPECT_EQ(format("%4096d", 1).size(), 4096u);
}

TEST(Format, ConversionSequence) {
    struct Row {
        const char* format;
        bool ok;
        // Length modifier and letter of each conversion, in order. Flags, width and precision are
        // dropped, so "%-8.3f" gives "f", and %% takes no argument and gives nothing.
        std::vector<std::string> conversions;
    } rows[] = {
        {"%ld %ld %ld", true, {"ld", "ld", "ld"}},
        {"%s '%-8.3f' 100%%", true, {"s", "f"}},
        {"%02X:%hhu%c", true, {"X", "hhu", "c"}},
        {"none", true, {}},
        {"%n", false, {}},
        {"%*d", false, {}},
        {"%s %", false, {}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.format);
        std::vector<std::string> got;
        EXPECT_EQ(conversionSequence(r.format, &got), r.ok);
        // After a failure the list is not compared, so what it then holds is left open.
        if (r.ok) {
            EXPECT_EQ(got, r.conversions);
        }
    }
}
