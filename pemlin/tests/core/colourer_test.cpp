// The hint editor's line colouring and its Insert commands.
#include <gtest/gtest.h>

#include "pemlin/colourer.h"
#include "pemlin/insert_commands.h"

namespace pemlin {
namespace {

using Blocks = std::vector<ColourBlock>;

// Blocks are {start, colour} and runs {length, colour}. In the first case the block {0, 2} is
// empty, as the next one starts at 0 too; {0, 6} reaches to 5, {5, 2} from there to the length 8,
// and the line end adds a run {2, 2}.
TEST(Colourer, StyleRunsOfOneLine) {
    using Runs = std::vector<StyleRun>;
    struct Case {
        const char* name;
        Blocks blocks;
        int length;
        int lineEnd;
        Runs runs;
    } cases[] = {
        {"blocks and a CR LF", {{0, 2}, {0, 6}, {5, 2}}, 8, 2, {{5, 6}, {3, 2}, {2, 2}}},
        {"last line without an end", {{0, 6}, {4, 10}}, 6, 0, {{4, 6}, {2, 10}}},
        {"empty line", {}, 0, 2, {{2, 2}}},
        {"empty block at the end", {{0, 2}, {3, 6}}, 3, 1, {{3, 2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand to show that styleRuns replaces the contents instead of adding to
        // them.
        Runs runs{{99, 99}};
        styleRuns(c.blocks, c.length, c.lineEnd, &runs);
        EXPECT_EQ(runs, c.runs);
    }
}

// A block lasts until the next one starts, and of two at one offset the later wins: in the first
// case the closing tag starts at 21, where the text colour 2 comes back first and 6 follows, until
// 28.
TEST(Colourer, BlocksOfOneLine) {
    struct Case {
        const char* line;
        // The state that the line before left. The second value is where to go on when a quoted
        // value or CDATA section ends: in the case with kStateTag, colour 6 returns at offset 2,
        // right after the closing quote.
        LineState in;
        Blocks blocks;
        int end;
    } cases[] = {
        {"<hint id='x'>A \"word\"</hint>",
         {},
         {{0, 2}, {0, 6}, {5, 2}, {9, 10}, {12, 6}, {13, 2}, {15, 10}, {21, 2}, {21, 6}, {28, 2}},
         kStateText},
        {"a <![CDATA[x < y]]> b", {}, {{0, 2}, {2, 8}, {19, 2}}, kStateText},
        {"<?pi a=\"v\"?>", {}, {{0, 2}, {0, 11}, {7, 10}, {10, 11}, {12, 2}}, kStateText},
        {"<br/>", {}, {{0, 2}, {0, 6}, {5, 2}}, kStateText},
        {"<a\thref='u'/>", {}, {{0, 2}, {0, 6}, {2, 2}, {8, 10}, {11, 6}, {13, 2}}, kStateText},
        {"x <!-- c", {}, {{0, 2}, {2, 7}}, kStateComment},
        {"", {kStateComment, 0}, {}, kStateComment},
        {"still --> after", {kStateComment, 0}, {{0, 7}, {9, 2}}, kStateText},
        {"<a href=\"x", {}, {{0, 2}, {0, 6}, {2, 2}, {8, 10}}, kStateDoubleQuoted},
        {"y\"> t", {kStateDoubleQuoted, kStateTag}, {{0, 10}, {2, 6}, {3, 2}}, kStateText},
        {"]]> back", {kStateCdata, kStateText}, {{0, 8}, {3, 2}}, kStateText},
        {"odd", {42, 0}, {{0, 2}}, kStateText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Blocks blocks;
        const LineState out = colourLine(c.in, c.line, &blocks);
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(out.state, c.end);
    }
}

TEST(Colourer, ACommentOverThreeLines) {
    const char* lines[] = {"text <!-- one", "two", "three --> done"};
    const Blocks expected[] = {{{0, 2}, {5, 7}}, {{0, 7}}, {{0, 7}, {9, 2}}};
    const int ends[] = {kStateComment, kStateComment, kStateText};
    LineState state;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i]);
        Blocks blocks;
        // The state that comes out goes into the next line, so the comment stays open over line
        // two until its end in line three.
        state = colourLine(state, lines[i], &blocks);
        EXPECT_EQ(blocks, expected[i]);
        EXPECT_EQ(state.state, ends[i]);
    }
}

TEST(Colourer, TheLineStateAloneCarriesALine) {
    // Colouring a line from its stored state gives what colouring from the top gives.
    const char* text[] = {"<p a='1", "2' b=\"3", "4\">x <!-- y", "z --> '", "q' </p>"};
    // states[i] is the state before line i, so five lines give six states, the first being the
    // default.
    std::vector<LineState> states{LineState{}};
    for (const char* line : text) {
        // Null for the blocks: the state alone is wanted.
        states.push_back(colourLine(states.back(), line, nullptr));
    }
    for (size_t i = 0; i < std::size(text); ++i) {
        SCOPED_TRACE(text[i]);
        const LineState restored = LineState::unpack(states[i].pack());
        EXPECT_EQ(restored, states[i]);
        EXPECT_EQ(colourLine(restored, text[i], nullptr), states[i + 1]);
    }
    EXPECT_EQ(states.back().state, kStateText);
}

TEST(InsertCommands, MarkupAroundTheCaret) {
    struct Case {
        int command;
        const char* before;
        const char* after;
    } cases[] = {
        {kCmdInsertImage, "<img src='", "' />"},
        {kCmdInsertHyperlink, "<a href='", "'> </a>"},
        {kCmdInsertParagraph, "\r<p>\r   ", "\r</p>\r"},
        {kCmdInsertCdata, "<![CDATA[", "]]>"},
        {kCmdInsertBold, "<b>", "</b>"},
        {kCmdInsertItalics, "<i>", "</i>"},
        {kCmdInsertUnderlined, "<u>", "</u>"},
        {1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Command 1 is none of the Insert commands and gets two empty texts.
        const InsertTexts t = insertTexts(c.command);
        EXPECT_EQ(t.before, c.before);
        EXPECT_EQ(t.after, c.after);
    }
    EXPECT_EQ(keyStep('\r'), KeyStep::NewLine);
    // With line feeds ignored, a CR LF makes one new line, by its CR.
    EXPECT_EQ(keyStep('\n'), KeyStep::Ignore);
    EXPECT_EQ(keyStep('\t'), KeyStep::Ignore);
    EXPECT_EQ(keyStep(' '), KeyStep::Char);
    // As a signed char this byte is negative and must still not pass for a control character.
    EXPECT_EQ(keyStep('\xe9'), KeyStep::Char);
}

}  // namespace
}  // namespace pemlin
