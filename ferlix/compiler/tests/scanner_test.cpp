// Tests of the format-file scanner: tokens of each mode, positions, values and limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace ferlix::compiler {
namespace {

using testing::scanAll;
using testing::Scanned;
using T = Token;

struct TokenCase {
    const char* name;
    std::string input;
    std::vector<Scanned> expected;  // End included
};

// Scans each input from a fresh start and compares the complete token list. Severity must be 0 as
// well, so an input that gives the right tokens but also a message fails; the listing is printed
// to show which message it was.
void runTokenCases(const std::vector<TokenCase>& cases) {
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = scanAll(c.input);
        EXPECT_EQ(result.tokens, c.expected);
        EXPECT_EQ(result.severity, 0) << result.listing;
    }
}

TEST(ScannerMain, Tokens) {
    runTokenCases({
        {"not equal",
         "x!=0",
         {{T::Ident, "x", 1, 1},
          {T::NotEqual, "!=", 1, 2},
          {T::Integer, "0", 1, 4},
          {T::End, "", 1, 4}}},
        {"not equal spaced",
         "x != 0",
         {{T::Ident, "x", 1, 1},
          {T::NotEqual, "!=", 1, 3},
          {T::Integer, "0", 1, 6},
          {T::End, "", 1, 6}}},
        {"equal",
         "x==0",
         {{T::Ident, "x", 1, 1},
          {T::Equal, "==", 1, 2},
          {T::Integer, "0", 1, 4},
          {T::End, "", 1, 4}}},
        {"lone = is a comment",
         "x=0 y\nz",
         {{T::Ident, "x", 1, 1}, {T::Ident, "z", 2, 1}, {T::End, "", 2, 1}}},
        {"! comment at end", "! note", {{T::End, "", 1, 6}}},
        {"comment then line", "! a;\nb", {{T::Ident, "b", 2, 1}, {T::End, "", 2, 1}}},
        {"identifier before quote",
         "abc\"t\"",
         {{T::Ident, "abc", 1, 1},
          {T::Quote, "\"", 1, 4},
          {T::Text, "t", 1, 5},
          {T::Quote, "\"", 1, 6},
          {T::End, "", 1, 6}}},
        {"last identifier without line end", "x", {{T::Ident, "x", 1, 1}, {T::End, "", 1, 1}}},
        {"punctuation",
         "(),:;?*+-.",
         {{T::LeftParen, "(", 1, 1},
          {T::RightParen, ")", 1, 2},
          {T::Comma, ",", 1, 3},
          {T::Colon, ":", 1, 4},
          {T::Semicolon, ";", 1, 5},
          {T::Question, "?", 1, 6},
          {T::Star, "*", 1, 7},
          {T::Plus, "+", 1, 8},
          {T::Minus, "-", 1, 9},
          {T::Dot, ".", 1, 10},
          {T::End, "", 1, 10}}},
        {"keywords in any case",
         "Int INTEGER Float real discrete Text TIME date",
         {{T::KwInt, "Int", 1, 1},
          {T::KwInt, "INTEGER", 1, 5},
          {T::KwReal, "Float", 1, 13},
          {T::KwReal, "real", 1, 19},
          {T::KwDiscrete, "discrete", 1, 24},
          {T::KwText, "Text", 1, 33},
          {T::KwTime, "TIME", 1, 38},
          {T::KwDate, "date", 1, 43},
          {T::End, "", 1, 46}}},
        {"set words are identifiers outside set",
         "program_id selector and model",
         {{T::Ident, "program_id", 1, 1},
          {T::Ident, "selector", 1, 12},
          {T::Ident, "and", 1, 21},
          {T::Ident, "model", 1, 25},
          {T::End, "", 1, 29}}},
        {"qualified name",
         "SNVT_temp_f#SI",
         {{T::Ident, "SNVT_temp_f#SI", 1, 1}, {T::End, "", 1, 14}}},
        {"identifier characters",
         "%a$&'/<>[]^{|}~@`_#\x7f\xe9",
         {{T::Ident, "%a$&'/<>[]^{|}~@`_#\x7f\xe9", 1, 1}, {T::End, "", 1, 21}}},
        {"escapes",
         "a\\ b \\;c",
         {{T::Ident, "a b", 1, 1}, {T::Ident, ";c", 1, 7}, {T::End, "", 1, 8}}},
        {"escaped keyword", "\\int", {{T::KwInt, "int", 1, 2}, {T::End, "", 1, 4}}},
        {"number then identifier",
         "12abc",
         {{T::Integer, "12", 1, 1}, {T::Ident, "abc", 1, 3}, {T::End, "", 1, 5}}},
        {"tab stops",
         "\tx\n\t\ty",
         {{T::Ident, "x", 1, 9}, {T::Ident, "y", 2, 17}, {T::End, "", 2, 17}}},
        {"tab after text",
         "ab\tc",
         {{T::Ident, "ab", 1, 1}, {T::Ident, "c", 1, 9}, {T::End, "", 1, 9}}},
        {"crlf lines",
         "a\r\nb\r\n",
         {{T::Ident, "a", 1, 1}, {T::Ident, "b", 2, 1}, {T::End, "", 2, 3}}},
        {"nul breaks a line",
         std::string("a\0b", 3),
         {{T::Ident, "a", 1, 1}, {T::Ident, "b", 2, 1}, {T::End, "", 2, 1}}},
        {"control character inside identifier",
         "a\x01"
         "b c",
         {{T::Ident, "ab", 1, 1}, {T::Ident, "c", 1, 5}, {T::End, "", 1, 5}}},
        {"eot byte ends the input",
         "a\x04"
         "b",
         {{T::Ident, "a", 1, 1}, {T::End, "", 1, 1}}},
        {"conversions are identifiers in main mode",
         "%d",
         {{T::Ident, "%d", 1, 1}, {T::End, "", 1, 2}}},
        {"set keyword", "SET", {{T::KwSet, "SET", 1, 1}, {T::End, "", 1, 3}}},
    });
}

TEST(ScannerFormatString, Tokens) {
    // Between quotes everything that is neither a conversion nor a bar gathers into one Text
    // token, as long as possible: "a%%b%qc" gives the single text a%b%qc, with %% folded to one
    // percent sign and the unknown %q kept. A conversion splits the run. An unescaped line feed is
    // dropped, an escaped one is kept, and a percent sign right before the closing quote
    // disappears. Text becomes a token once something ends it, so an unterminated string yields
    // its opening quote and no text.
    runTokenCases({
        {"percent percent",
         "\"%%\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "%", 1, 2},
          {T::Quote, "\"", 1, 4},
          {T::End, "", 1, 4}}},
        {"percent q",
         "\"%q\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "%q", 1, 2},
          {T::Quote, "\"", 1, 4},
          {T::End, "", 1, 4}}},
        {"percent S is text",
         "\"%S\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "%S", 1, 2},
          {T::Quote, "\"", 1, 4},
          {T::End, "", 1, 4}}},
        {"escaped quote",
         "\"\\\"\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "\"", 1, 3},
          {T::Quote, "\"", 1, 4},
          {T::End, "", 1, 4}}},
        {"conversions and bar",
         "\"%d%D|%c%s%R%f%m%x%X\"",
         {{T::Quote, "\"", 1, 1},
          {T::ConvDecimal, "%d", 1, 2},
          {T::ConvDecimal, "%D", 1, 4},
          {T::Bar, "|", 1, 6},
          {T::ConvChar, "%c", 1, 7},
          {T::ConvString, "%s", 1, 9},
          {T::ConvString, "%R", 1, 11},
          {T::ConvFloat, "%f", 1, 13},
          {T::ConvEnum, "%m", 1, 15},
          {T::ConvHex, "%x", 1, 17},
          {T::ConvHex, "%X", 1, 19},
          {T::Quote, "\"", 1, 21},
          {T::End, "", 1, 21}}},
        {"text around a conversion",
         "\"ab%dcd\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "ab", 1, 2},
          {T::ConvDecimal, "%d", 1, 4},
          {T::Text, "cd", 1, 6},
          {T::Quote, "\"", 1, 8},
          {T::End, "", 1, 8}}},
        {"maximal text run",
         "\"a%%b%qc\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "a%b%qc", 1, 2},
          {T::Quote, "\"", 1, 9},
          {T::End, "", 1, 9}}},
        {"percent backslash letter",
         "\"%\\d\"",
         {{T::Quote, "\"", 1, 1},
          {T::ConvDecimal, "%d", 1, 2},
          {T::Quote, "\"", 1, 5},
          {T::End, "", 1, 5}}},
        {"percent before closing quote",
         "\"a%\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "a", 1, 2},
          {T::Quote, "\"", 1, 4},
          {T::End, "", 1, 4}}},
        {"percent bar is text",
         "\"%|\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "%|", 1, 2},
          {T::Quote, "\"", 1, 4},
          {T::End, "", 1, 4}}},
        {"percent line feed waits",
         "\"%\nd\"",
         {{T::Quote, "\"", 1, 1},
          {T::ConvDecimal, "%d", 1, 2},
          {T::Quote, "\"", 2, 2},
          {T::End, "", 2, 2}}},
        {"string over two lines",
         "\"a\nb\" x",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "ab", 1, 2},
          {T::Quote, "\"", 2, 2},
          {T::Ident, "x", 2, 4},
          {T::End, "", 2, 4}}},
        {"escaped line feed is kept",
         "\"a\\\nb\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "a\nb", 1, 2},
          {T::Quote, "\"", 2, 2},
          {T::End, "", 2, 2}}},
        {"blanks and punctuation are text",
         "\" ;:() \"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, " ;:() ", 1, 2},
          {T::Quote, "\"", 1, 8},
          {T::End, "", 1, 8}}},
        {"unterminated string drops its text",
         "\"abc",
         {{T::Quote, "\"", 1, 1}, {T::End, "", 1, 4}}},
        {"back to main mode",
         "\"x\"y",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "x", 1, 2},
          {T::Quote, "\"", 1, 3},
          {T::Ident, "y", 1, 4},
          {T::End, "", 1, 4}}},
    });
}

// A format file with CRLF line ends gives the tokens of the same file with LF ends: inside a
// format string too, where a line break is dropped, escaped or waited over.
TEST(ScannerFormatString, CrLfLineEndsReadAsLineFeeds) {
    // Between them the inputs put a line feed after plain text, after a backslash, after a percent
    // sign, after both together, twice in a row, around a bar, and right after the opening quote.
    // Each of these places has to look past a carriage return to find the line feed.
    const char* const inputs[] = {
        "x: text(\"%f\n A\");", "\"a\nb\" x",        "\"a\\\nb\"", "\"%\nd\"",
        "\"%\\\nd\"",           "\"a\n\n%d\n|\nb\"", "\"\nlead\"",
    };
    for (const char* lf : inputs) {
        SCOPED_TRACE(lf);
        std::string crlf;
        for (const char* p = lf; *p != '\0'; ++p) {
            // Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". A
            // backslash or percent sign that stood before the line feed now stands before the
            // carriage return.
            if (*p == '\n') {
                crlf += '\r';
            }
            crlf += *p;
        }
        const auto expected = scanAll(lf);
        const auto got = scanAll(crlf);
        // ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(got.tokens.size(), expected.tokens.size());
        for (std::size_t i = 0; i < got.tokens.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got.tokens[i].code, expected.tokens[i].code);
            EXPECT_EQ(got.tokens[i].text, expected.tokens[i].text);
            // Columns are left out of this comparison. The added carriage return takes up a column
            // of its own, as the end position 2, 3 of the case "crlf lines" shows.
            EXPECT_EQ(got.tokens[i].line, expected.tokens[i].line);
        }
        EXPECT_EQ(got.severity, 0) << got.listing;
    }
    // A carriage return that ends no line is text.
    runTokenCases({
        {"bare carriage return",
         "\"a\rb\r\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "a\rb\r", 1, 2},
          {T::Quote, "\"", 1, 6},
          {T::End, "", 1, 6}}},
        {"percent carriage return",
         "\"%\rd\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "%\rd", 1, 2},
          {T::Quote, "\"", 1, 5},
          {T::End, "", 1, 5}}},
    });
}

TEST(ScannerSetMode, Tokens) {
    // After the word set, blanks, line ends and semicolons part the words, while colons, commas,
    // parentheses and quotes belong to them. So the program id is one identifier of 23 characters:
    // it starts in column 16 and the semicolon follows in column 39. The keywords of main mode,
    // such as text, are still recognised, and the mode goes on over a line end.
    runTokenCases({
        {"program id word",
         "set program_id 90:00:00:00:00:00:00:00;",
         {{T::KwSet, "set", 1, 1},
          {T::KwProgramId, "program_id", 1, 5},
          {T::Ident, "90:00:00:00:00:00:00:00", 1, 16},
          {T::Semicolon, ";", 1, 39},
          {T::End, "", 1, 39}}},
        {"selector words",
         "set selector MANUFACTURER and Device_Class and sub_class and model;",
         {{T::KwSet, "set", 1, 1},
          {T::KwSelector, "selector", 1, 5},
          {T::KwManufacturer, "MANUFACTURER", 1, 14},
          {T::KwAnd, "and", 1, 27},
          {T::KwDeviceClass, "Device_Class", 1, 31},
          {T::KwAnd, "and", 1, 44},
          {T::KwSubClass, "sub_class", 1, 48},
          {T::KwAnd, "and", 1, 58},
          {T::KwModel, "model", 1, 62},
          {T::Semicolon, ";", 1, 67},
          {T::End, "", 1, 67}}},
        {"standard and other keywords",
         "set standard text\n(x),\"y\"",
         {{T::KwSet, "set", 1, 1},
          {T::KwStandard, "standard", 1, 5},
          {T::KwText, "text", 1, 14},
          {T::Ident, "(x),\"y\"", 2, 1},
          {T::End, "", 2, 7}}},
        {"escape in a word",
         "set a\\ b;",
         {{T::KwSet, "set", 1, 1},
          {T::Ident, "a b", 1, 5},
          {T::Semicolon, ";", 1, 9},
          {T::End, "", 1, 9}}},
        {"control character inside word",
         "set a\x02"
         "b",
         {{T::KwSet, "set", 1, 1}, {T::Ident, "ab", 1, 5}, {T::End, "", 1, 7}}},
    });
}

// A word is a keyword only when it is one whole, in any case of its letters and nothing else:
// near misses in every part of the longer words, bytes next to the letters, and bytes that
// are letters with the high bit set stay identifiers. The set-mode words are keywords there
// only.
TEST(Scanner, KeywordsAreWholeWordsInAnyCase) {
    // The same word with the code expected when it stands alone and the code expected right after
    // set.
    struct Case {
        std::string word;
        Token inMain;
        Token inSet;
    };
    // The near misses are one step from a match. '@' and '[' are the bytes on either side of the
    // capital letters, '`' and '{' those on either side of the small ones, and '^' is one below
    // the underscore. 0xC9, 0xE9 and 0xD4 are I, i and T with the high bit set, so a comparison
    // that masks bits to fold case must not accept them. A new keyword needs both a match and such
    // misses here.
    const Case cases[] = {
        {"iNtEgEr", T::KwInt, T::KwInt},
        {"FLOAT", T::KwReal, T::KwReal},
        {"tImE", T::KwTime, T::KwTime},
        {"DATE", T::KwDate, T::KwDate},
        {"Discrete", T::KwDiscrete, T::KwDiscrete},
        {"inT", T::KwInt, T::KwInt},
        {"in", T::Ident, T::Ident},
        {"inta", T::Ident, T::Ident},
        {"integers", T::Ident, T::Ident},
        {"intege", T::Ident, T::Ident},
        {"@nt", T::Ident, T::Ident},
        {"[nt", T::Ident, T::Ident},
        {"in`", T::Ident, T::Ident},
        {"in{", T::Ident, T::Ident},
        {"\xC9NT", T::Ident, T::Ident},
        {"\xE9nt", T::Ident, T::Ident},
        {"tex\xD4", T::Ident, T::Ident},
        {"model", T::Ident, T::KwModel},
        {"AND", T::Ident, T::KwAnd},
        {"Standard", T::Ident, T::KwStandard},
        {"SUB_CLASS", T::Ident, T::KwSubClass},
        {"sub^class", T::Ident, T::Ident},
        {"sub_clasS", T::Ident, T::KwSubClass},
        {"program_iD", T::Ident, T::KwProgramId},
        {"program_ix", T::Ident, T::Ident},
        {"device_clasS", T::Ident, T::KwDeviceClass},
        {"device_claas", T::Ident, T::Ident},
        {"manUfacturer", T::Ident, T::KwManufacturer},
        {"manafacturer", T::Ident, T::Ident},
        {"manufactuxer", T::Ident, T::Ident},
        {"manufacturez", T::Ident, T::Ident},
        {"nanufacturer", T::Ident, T::Ident},
        {"manufacturers", T::Ident, T::Ident},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const auto main = scanAll(c.word);
        // The word and End. One token more would mean that the word was split.
        ASSERT_EQ(main.tokens.size(), 2u);
        EXPECT_EQ(main.tokens[0].code, c.inMain);
        // The text keeps the spelling of the input even for a keyword; case is folded for the
        // comparison alone.
        EXPECT_EQ(main.tokens[0].text, c.word);
        const auto set = scanAll("set " + c.word + ";");
        // The tokens are set, the word, the semicolon and End, so the word is at index 1.
        ASSERT_EQ(set.tokens.size(), 4u);
        EXPECT_EQ(set.tokens[1].code, c.inSet);
        EXPECT_EQ(set.tokens[1].text, c.word);
    }
    // What a longer word left in the scanner's room does not count.
    const auto after = scanAll("discretely int integrals real");
    ASSERT_EQ(after.tokens.size(), 5u);
    EXPECT_EQ(after.tokens[1].code, T::KwInt);
    EXPECT_EQ(after.tokens[2].code, T::Ident);
    EXPECT_EQ(after.tokens[3].code, T::KwReal);
}

TEST(Scanner, BlockBoundariesDoNotSplitTokens) {
    // Each pad puts the edge of a 256-byte block at another place. With 250 the word abcdef fills
    // the block exactly and its end is seen in the next one; with 253 the edge falls between c and
    // d; with 256 the word opens the second block; with 510 it is split after b by the edge at
    // 512.
    for (size_t pad : {250u, 253u, 254u, 255u, 256u, 510u}) {
        SCOPED_TRACE(pad);
        const std::string input = std::string(pad, ' ') + "abcdef \"x%dy\" 1.5e2";
        const auto result = scanAll(input);
        // The eight tokens are the word, the opening quote, x, %d, y, the closing quote, the
        // number and End. The number starts 14 characters after the word does, hence pad + 15
        // below.
        ASSERT_EQ(result.tokens.size(), 8u);
        EXPECT_EQ(result.tokens[0], (Scanned{T::Ident, "abcdef", 1, uint32_t(pad + 1)}));
        EXPECT_EQ(result.tokens[3].code, T::ConvDecimal);
        EXPECT_EQ(result.tokens[6], (Scanned{T::Real, "1.5e2", 1, uint32_t(pad + 15)}));
        EXPECT_DOUBLE_EQ(result.records[6].real, 150.0);
    }
}

// Where a word ends, and which byte is taken back, wherever the 256-byte block boundary falls.
TEST(Scanner, WordEndsAndTakenBackBytesAcrossBlockBoundaries) {
    // Unlike in TokenCase, the expected list leaves End out; the loop checks it separately, since
    // its column would differ with the pad and the input.
    struct Case {
        const char* name;
        std::string input;
        std::vector<Scanned> expected;  // columns as without the pad
    };
    // A dot may open a number such as .5, so the byte after it has to be read before the dot can
    // be a token, and then given back. "a.\tb" shows that giving back a tab must also undo its
    // step in the column: the dot stays in column 2 and b is in column 9. The other cases end a
    // word with each kind of byte, or have a byte inside it that is dropped or escaped.
    const std::vector<Case> cases = {
        {"word then colon", "abcdef:", {{T::Ident, "abcdef", 1, 1}, {T::Colon, ":", 1, 7}}},
        {"word then tab", "abc\td", {{T::Ident, "abc", 1, 1}, {T::Ident, "d", 1, 9}}},
        {"word then line", "abc\nd", {{T::Ident, "abc", 1, 1}, {T::Ident, "d", 2, 1}}},
        {"dropped control inside",
         std::string("ab\x01"
                     "cd e"),
         {{T::Ident, "abcd", 1, 1}, {T::Ident, "e", 1, 7}}},
        {"escape inside", "ab\\;cd e", {{T::Ident, "ab;cd", 1, 1}, {T::Ident, "e", 1, 8}}},
        {"word then EOT",
         std::string("abc\x04"
                     "def"),
         {{T::Ident, "abc", 1, 1}}},
        {"dot taken back",
         "a.b",
         {{T::Ident, "a", 1, 1}, {T::Dot, ".", 1, 2}, {T::Ident, "b", 1, 3}}},
        {"dot then tab taken back",
         "a.\tb",
         {{T::Ident, "a", 1, 1}, {T::Dot, ".", 1, 2}, {T::Ident, "b", 1, 9}}},
        {"integer then line", "12\n3", {{T::Integer, "12", 1, 1}, {T::Integer, "3", 2, 1}}},
        {"comment with tab", "! a\tb\nx", {{T::Ident, "x", 2, 1}}},
        {"blanks and CR", "a \r \r\nb", {{T::Ident, "a", 1, 1}, {T::Ident, "b", 2, 1}}},
        {"set word then semicolon",
         "set abcdef;x",
         {{T::KwSet, "set", 1, 1},
          {T::Ident, "abcdef", 1, 5},
          {T::Semicolon, ";", 1, 11},
          {T::Ident, "x", 1, 12}}},
        {"set word with escape and control",
         std::string("set ab\\;c\x01"
                     "d e;"),
         {{T::KwSet, "set", 1, 1},
          {T::Ident, "ab;cd", 1, 5},
          {T::Ident, "e", 1, 13},
          {T::Semicolon, ";", 1, 14}}},
        {"set word then line",
         "set ab\ncd;",
         {{T::KwSet, "set", 1, 1},
          {T::Ident, "ab", 1, 5},
          {T::Ident, "cd", 2, 1},
          {T::Semicolon, ";", 2, 3}}},
        {"set word then tab",
         "set ab\tc;",
         {{T::KwSet, "set", 1, 1},
          {T::Ident, "ab", 1, 5},
          {T::Ident, "c", 1, 9},
          {T::Semicolon, ";", 1, 10}}},
        {"text run",
         "\"ab c%d\tx\"",
         {{T::Quote, "\"", 1, 1},
          {T::Text, "ab c", 1, 2},
          {T::ConvDecimal, "%d", 1, 6},
          {T::Text, "\tx", 1, 8},
          {T::Quote, "\"", 1, 10}}},
    };
    for (const Case& c : cases) {
        // A tab moves to the next multiple of eight, so only such pads shift its columns evenly.
        const bool tab = c.input.find('\t') != std::string::npos;
        for (size_t pad : {0u, 248u, 250u, 252u, 253u, 254u, 255u, 256u}) {
            // With pad 250, "abc\td" would have its tab go from column 253 to 256 and d land in
            // column 257, which is 7 past the pad instead of 9. With 248 the tab also goes to 256,
            // and 257 is 248 + 9 as expected. Of the pads, 0, 248 and 256 pass.
            if (tab && pad % 8 != 0) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(pad));
            const auto result = scanAll(std::string(pad, ' ') + c.input);
            // One more than the expected tokens, for End. The check also keeps the indexing below
            // within the list.
            ASSERT_EQ(result.tokens.size(), c.expected.size() + 1) << result.listing;
            for (size_t i = 0; i < c.expected.size(); ++i) {
                Scanned expected = c.expected[i];
                // Columns start again on each line, so the pad moves the tokens of the first line
                // and no others.
                if (expected.line == 1) {
                    expected.column += static_cast<uint32_t>(pad);
                }
                EXPECT_EQ(result.tokens[i], expected);
            }
            EXPECT_EQ(result.tokens.back().code, T::End);
        }
    }
}

// An escaped NUL byte ends the word as far as keywords go; the text keeps all of it. Outside
// format strings a NUL byte also ends the line.
TEST(Scanner, EscapedNulEndsTheKeyword) {
    // The length is given because a string built from the pointer alone would stop at the first
    // NUL; sizeof counts the terminator as well, hence the minus one.
    const char input[] = "int\\\0x Set\\\0 model\\\0;";
    const auto result = scanAll(std::string(input, sizeof input - 1));
    ASSERT_EQ(result.tokens.size(), 5u);
    EXPECT_EQ(result.tokens[0], (Scanned{T::KwInt, std::string("int\0x", 5), 1, 1}));
    EXPECT_EQ(result.tokens[1], (Scanned{T::KwSet, std::string("Set\0", 4), 2, 3}));
    EXPECT_EQ(result.tokens[2], (Scanned{T::KwModel, std::string("model\0", 6), 3, 2}));
    EXPECT_EQ(result.tokens[3], (Scanned{T::Semicolon, ";", 4, 1}));
}

TEST(Scanner, LinesAreCountedPastSixtyFiveThousand) {
    const std::string input = std::string(70000, '\n') + "x";
    const auto result = scanAll(input);
    ASSERT_EQ(result.tokens.size(), 2u);
    EXPECT_EQ(result.tokens[0].line, 70001u);
}

TEST(Scanner, InternsTokenTexts) {
    // Seven records with End. The symbol goes by the exact spelling: both a's share one, A has
    // another, and the two semicolons show that operators are interned as well.
    const auto result = scanAll("a b a A ; ;");
    ASSERT_EQ(result.records.size(), 7u);
    EXPECT_EQ(result.records[0].symbol, result.records[2].symbol);
    EXPECT_NE(result.records[0].symbol, result.records[3].symbol);
    EXPECT_EQ(result.records[4].symbol, result.records[5].symbol);
}

// The integer field is checked for real numbers too, where it holds the digits before the dot: 2
// for "2.25e+1" and 0 for ".5". For a plain integer the real field is expected to stay 0.
struct NumberCase {
    const char* input;
    Token code;
    uint32_t integer;
    double real;
};

TEST(Scanner, NumberValues) {
    // The expected values repeat the steps of the conversion instead of using literals. Each
    // fraction digit scales by 0.1, which has no exact binary form, so 2.25e+1 is written as (25 *
    // tenth * tenth + 2) * 10. The result can differ from the literal 22.5 in its last bits, and
    // the comparison below is exact.
    const double tenth = 0.1;
    const NumberCase cases[] = {
        {"12", T::Integer, 12, 0.0},
        {"0", T::Integer, 0, 0.0},
        {"4294967295", T::Integer, 4294967295u, 0.0},
        {"1.", T::Real, 1, 1.0},
        {".5", T::Real, 0, 5 * tenth},
        {"1.5", T::Real, 1, 5 * tenth + 1},
        {"2e3", T::Real, 2, 2000.0},
        {"1.E-2", T::Real, 1, 1.0 * tenth * tenth},
        {"2.25e+1", T::Real, 2, (25 * tenth * tenth + 2) * 10},
        {"0e2147483647", T::Real, 0, 0.0},
        {"1e308", T::Real, 1,
         [] {
             double x = 1;
             // Multiplies up one power at a time, since the rounding of 308 steps need not give
             // the nearest double to 1e308.
             for (int i = 0; i < 308; ++i)
                 x *= 10;
             return x;
         }()},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.input);
        const auto result = scanAll(c.input);
        ASSERT_EQ(result.tokens.size(), 2u);
        EXPECT_EQ(result.tokens[0].code, c.code);
        EXPECT_EQ(result.records[0].integer, c.integer);
        // Exact equality, without the tolerance of EXPECT_DOUBLE_EQ. A change in the order of the
        // arithmetic shows up here even when the value is just as good.
        EXPECT_EQ(result.records[0].real, c.real);
        EXPECT_EQ(result.severity, 0) << result.listing;
    }
}

TEST(Scanner, NumbersOutOfRangeAreErrors) {
    // The first case is one past 4294967295, the largest integer accepted above. In
    // "0.12345678901" the value is small, but its fraction digits read as a whole number,
    // 12345678901, do not fit 32 bits. The exponent 2147483648 is one past the one that
    // "0e2147483647" gets through with.
    const char* const cases[] = {
        "4294967296",                 // past 32 bits
        "99999999999999999999999",    // far past
        "0.12345678901",              // fraction digits past 32 bits
        "1e400",                      // overflows to infinity
        "1e-400",                     // underflows to zero
        "1e2147483648",               // exponent past 32 bits
        "7e99999999999999999999999",  // huge exponent, still bounded
        "5e-99999999999999999999999",
    };
    for (const char* input : cases) {
        SCOPED_TRACE(input);
        const auto result = scanAll(input);
        // The error does not stop the scan: the number still gives one token and End follows.
        ASSERT_EQ(result.tokens.size(), 2u);
        EXPECT_EQ(result.severity, 3);
        // The whole listing is compared, so the error may appear once and nothing may come with
        // it. The number is quoted in full, even where it has far too many digits.
        EXPECT_EQ(testing::unixLines(result.listing), std::string("Error:Number out of range >> ") +
                                                          input + " << at col 1 on line 1.\n");
    }
}

TEST(Scanner, MalformedRealIsFatal) {
    // After the exponent letter and an optional sign there has to be a digit. The inputs break
    // this with a blank, a letter or the end of the input, each with and without a sign or a dot.
    // "12abc" in the main-mode cases is different: no exponent has begun, so it is a number
    // followed by a word.
    for (const char* input : {"1E ", "1e", "1.5e+", "1e-x", "2.Ex"}) {
        SCOPED_TRACE(input);
        const auto result = scanAll(input);
        // The list ends with Malformed instead of End, and the severity is 4, one above that of a
        // number out of range.
        EXPECT_EQ(result.tokens.back().code, T::Malformed);
        EXPECT_EQ(result.severity, 4);
        EXPECT_EQ(testing::unixLines(result.listing),
                  "Fatal Error:Program error: Unknown token type..\n");
    }
}

TEST(Scanner, TokenOfTheMaximumLengthIsAccepted) {
    // 256 characters is the longest token that passes whole and without a message; the next test
    // goes beyond it.
    const std::string name(256, 'n');
    const auto result = scanAll(name + " x");
    ASSERT_EQ(result.tokens.size(), 3u);
    EXPECT_EQ(result.tokens[0].text, name);
    EXPECT_EQ(result.severity, 0);
}

TEST(Scanner, OverlongTokenIsCutAndReported) {
    // The prefix brings the scanner into the mode under test and the suffix ends the token. The
    // column is where the long body starts after that prefix: 1 with none, 2 after a quote, 5
    // after "set ".
    struct Case {
        const char* name;
        std::string prefix;
        std::string suffix;
        Token code;
        uint32_t column;
    };
    const Case cases[] = {
        {"identifier", "", " ;", T::Ident, 1},
        {"format string text", "\"", "\"", T::Text, 2},
        {"set word", "set ", " ;", T::Ident, 5},
    };
    // 300 characters, with the change from a to b at 200 so that a cut at the wrong place can be
    // seen. The token keeps the first 255, which is 200 a's and 55 b's; the message quotes 256,
    // one b more.
    const std::string body = std::string(200, 'a') + std::string(100, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = scanAll("\n" + c.prefix + body + c.suffix);
        // Looks the token up by its code because its index depends on the prefix. The first match
        // is the cut token, as what the prefix yields, a quote or set, has another code.
        auto token = std::find_if(result.tokens.begin(), result.tokens.end(),
                                  [&](const Scanned& s) { return s.code == c.code; });
        ASSERT_NE(token, result.tokens.end());
        EXPECT_EQ(token->text, body.substr(0, 255));
        EXPECT_EQ(token->column, c.column);
        EXPECT_EQ(result.severity, 3);
        EXPECT_EQ(
            testing::unixLines(result.listing),
            "Error:Maximum token length exceeded.\n... Token beginning: " + body.substr(0, 256) +
                "\n... Token begins in col " + std::to_string(c.column) + " on line 2.\n");
    }
}

TEST(Scanner, EndRepeatsAfterTheInput) {
    // The scanner is built by hand here because the test has to go on calling next after the first
    // End.
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    MemoryInput input("x");
    Scanner scanner(input, symbols, diagnostics);
    scanner.reset();
    TokenRecord token;
    scanner.next(token);
    EXPECT_EQ(token.code, T::Ident);
    // Each further call at the end of the input must give End again, so a caller that reads ahead
    // too far gets no stale token.
    for (int i = 0; i < 3; ++i) {
        scanner.next(token);
        EXPECT_EQ(token.code, T::End);
    }
}

// Input given in two parts, the second only once asked for.
class TwoPartInput final : public InputSource {
public:
    TwoPartInput(std::string first, std::string second)
        : parts_{std::move(first), std::move(second)} {}
    // Switches to the second part and starts at its first byte. There are two parts, so this may
    // be called once; a second call would put part_ past the end of the array.
    void next() {
        ++part_;
        position_ = 0;
    }
    size_t read(char* buffer, size_t size) override {
        const std::string& text = parts_[part_];
        // Bounded by the room in the buffer and by what is left of the part, so position_ stops at
        // the part's size. From then on each read returns 0, the end of the input, until next() is
        // called.
        const size_t n = std::min(size, text.size() - position_);
        text.copy(buffer, n, position_);
        position_ += n;
        return n;
    }

private:
    std::string parts_[2];
    size_t part_ = 0;
    size_t position_ = 0;
};

// Every token's symbol is the index of its text, and equal texts share one: keywords and
// operators that come again in other spellings, and after the table was emptied and refilled
// in another order.
TEST(Scanner, SymbolsAreTheIndexesOfTheTexts) {
    // Keywords, operators and conversions come again both in the same spelling and in another one.
    // The same token code therefore goes with several texts, as with text, TEXT and Text, and the
    // symbol has to follow the text, not the code.
    const std::string first =
        "text TEXT text Text int integer INT int == != == \"%f %F %f %d\" real float real";
    const std::string second = "float real Text text == int \"%d %f\" set model ; set";
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    TwoPartInput input(first, second);
    Scanner scanner(input, symbols, diagnostics);
    for (int part = 0; part < 2; ++part) {
        SCOPED_TRACE(part == 0 ? "first part" : "second part");
        if (part == 1) {
            // Other texts take the indexes the first part's had.
            symbols.start();
            // Fills the emptied table in an order of its own. "text" was the first text of the
            // first part and is now the seventh, so an index the scanner had kept from before
            // would belong to another text.
            for (const char* text : {"zz", "int", "%d", "==", "TEXT", "real", "text", "Text"}) {
                symbols.intern(text);
            }
            input.next();
        }
        // The scanner has run into the end of the first part, so it needs a reset before it can
        // read on. It comes after the table has been refilled and the input switched.
        scanner.reset();
        // One map for each direction: the first catches a text that gets two indexes, the second
        // an index that serves two texts. They are new for each part because the indexes change
        // with the table.
        std::map<std::string, int32_t> byText;
        std::map<int32_t, std::string> byIndex;
        // The bound keeps the test from hanging if End does not come; the parts have far fewer
        // tokens than this.
        for (int guard = 0; guard < 1000; ++guard) {
            TokenRecord token;
            scanner.next(token);
            if (token.code == Token::End) {
                break;
            }
            const std::string text(token.text);
            SCOPED_TRACE(text);
            EXPECT_EQ(symbols.text(token.symbol), text);
            // emplace leaves an entry that is already there and returns it. The checks therefore
            // compare this token with the first one that had the same text or the same index, and
            // pass at once for a new pair.
            const auto [atText, newText] = byText.emplace(text, token.symbol);
            EXPECT_EQ(atText->second, token.symbol);
            const auto [atIndex, newIndex] = byIndex.emplace(token.symbol, text);
            EXPECT_EQ(atIndex->second, text);
            // A text seen for the first time must bring an index seen for the first time, and a
            // known text a known index.
            EXPECT_EQ(newText, newIndex);
        }
        EXPECT_EQ(diagnostics.worstSeverity(), 0);
    }
}

TEST(Scanner, TokenNames) {
    // Operators and keywords have quotation marks within their names, while a class of tokens such
    // as IDENT stands bare. A value without a name, here 41, gives "?", so the result can be
    // printed even then.
    EXPECT_STREQ(tokenName(T::Ident), "IDENT");
    EXPECT_STREQ(tokenName(T::NotEqual), "\"!=\"");
    EXPECT_STREQ(tokenName(T::KwStandard), "\"standard\"");
    EXPECT_STREQ(tokenName(static_cast<Token>(41)), "?");
}

}  // namespace
}  // namespace ferlix::compiler
