// Tests of the statement splitter of format files: statement texts, kinds and lines.
#include "fmt_statements.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using drf::detail::FmtPiece;
using Kind = FmtPiece::Kind;

// One piece the splitter should give back. The cases fill it by position, so the order of the
// fields matters: {Kind::Statement, "T: int", 1, false, false} is an open statement that is not a
// set statement. The defaults stand for a plain statement closed by its ';' with no comment after
// it.
struct Expected {
    Kind kind;
    std::string text;
    uint32_t line;
    bool isSet = false;
    // False when the text or the end-of-input byte comes before the ';'. Trivia and Tail pieces
    // keep true.
    bool terminated = true;
    std::string comment = {};
};

TEST(FmtStatements, SplitsByTheCompilersTokenRules) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<Expected> pieces;
    };
    // The least obvious input is T: x SeT "a;b"; where the word set stops quotes from shielding
    // the ';'. The first piece ends inside the quotes with isSet still false, and the leftover
    // quote then opens a string that swallows the last ';', so the second piece is unterminated.
    // Comments inside a statement vanish from its text and are not reported; only one after the
    // ';' reaches the comment field.
    const Case cases[] = {
        {"blanks and tabs between tokens stay",
         "T:\t \tint ;\n",
         {{Kind::Statement, "T:\t \tint", 1}}},
        {"a line break joins words with one blank, other tokens with none",
         "T: real\n  \t value,\n  x;\n",
         {{Kind::Statement, "T: real value,x", 3}}},
        {"a format string keeps its escapes and drops its line breaks",
         "T: text(\"a\\\"!; b\n  c\\\nd\");\n",
         {{Kind::Statement, "T: text(\"a\\\"!; b  c\\\nd\")", 3}}},
        {"a comment ends the text of its line",
         "T: text(\"%d\", ! count\n a);  ! Celsius \n",
         {{Kind::Statement, "T: text(\"%d\",a)", 2, false, true, "! Celsius"}}},
        {"operators are no comments",
         "T: a != b == c;\n",
         {{Kind::Statement, "T: a != b == c", 1}}},
        {"a set statement runs to its ';' whatever it holds",
         "SET  selector \"x\" ! y\n  and\\; z;\n",
         {{Kind::Statement, "SET  selector \"x\" ! y and\\; z", 2, true}}},
        {"an escape inside a word still spells set",
         "s\\et x;\n",
         {{Kind::Statement, "s\\et x", 1, true}}},
        {"longer words and words after the first are no set statements",
         "settings x;\nT: set x;\nse\\tt;\n",
         {{Kind::Statement, "settings x", 1},
          {Kind::Statement, "T: set x", 2},
          {Kind::Statement, "se\\tt", 3}}},
        {"numbers with fractions and exponents",
         "T: 1.5e+3 .25 7E-2x;\n",
         {{Kind::Statement, "T: 1.5e+3 .25 7E-2x", 1}}},
        {"comment and blank lines between statements",
         "! head\n\n  = note\nT: int; U: real;\n",
         {{Kind::Trivia, "", 1},
          {Kind::Trivia, "", 2},
          {Kind::Trivia, "", 3},
          {Kind::Statement, "T: int", 4},
          {Kind::Statement, "U: real", 4}}},
        {"the end-of-input byte ends an open statement",
         "T: text(\"a\n b\x04 rest;\n",
         {{Kind::Statement, "T: text(\"a b", 2, false, false}, {Kind::Tail, "", 2}}},
        {"an open statement at the end of the text",
         "T: int\n",
         {{Kind::Statement, "T: int", 1, false, false}}},
        {"a \";\" in quotes, blanks before the end and a word holding \"set\"",
         "T: text(\"a;b\", offset) \t;\nU: text(\"q\\\"; r\");\n",
         {{Kind::Statement, "T: text(\"a;b\", offset)", 1},
          {Kind::Statement, "U: text(\"q\\\"; r\")", 2}}},
        {"the word set in a record reads the rest as a set statement does",
         "T: x SeT \"a;b\";\n",
         {{Kind::Statement, "T: x SeT \"a", 1}, {Kind::Statement, "b\";", 1, false, false}}},
        {"comparisons outside quotes are no comments",
         "T: text((a == 1 ? (\"x\") : (b != 2 ? (\"y\") : (\"z\"))));\n",
         {{Kind::Statement, "T: text((a == 1 ? (\"x\") : (b != 2 ? (\"y\") : (\"z\"))))", 1}}},
        {"a comment and a line break inside a statement",
         "T: text(\"%d\", ! note\n  a);\n",
         {{Kind::Statement, "T: text(\"%d\",a)", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<FmtPiece> pieces = drf::detail::SplitStatements(c.input);
        std::string raw;
        for (const FmtPiece& piece : pieces) {
            raw += piece.raw;
        }
        // The raw parts joined in order must give the input byte for byte, so blanks, comments and
        // whatever follows the end-of-input byte have to belong to some piece.
        EXPECT_EQ(raw, c.input);
        // An assertion, because the loop below indexes both lists with the same i.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pieces[i].kind, c.pieces[i].kind);
            EXPECT_EQ(pieces[i].Text(), c.pieces[i].text);
            EXPECT_EQ(pieces[i].line, c.pieces[i].line);
            EXPECT_EQ(pieces[i].isSet, c.pieces[i].isSet);
            EXPECT_EQ(pieces[i].terminated, c.pieces[i].terminated);
            EXPECT_EQ(pieces[i].comment, c.pieces[i].comment);
        }
    }
}

}  // namespace
