// The XML colouring of the hint editor: a state machine over the tokens of each state.
#include "pemlin/colourer.h"

namespace pemlin {

namespace {

// Colours the markup one line at a time. colourLine starts from the state the line before ended in
// and returns the state for the next, so a comment or tag may span lines as long as the lines are
// taken in order. On the way it records where each colour begins; styleRuns turns those starts
// into run lengths.
constexpr int kReturn = -1;  ///< the new state is the return state

struct Token {
    int state;
    std::string_view text;
    int next;
    int push;
    bool atStart;  ///< the block starts at the token, else after it
};

// The first row that fits wins, so "<!--" and "</" must stand before the plain "<". A quote opened
// among attributes pushes 3, so its closing quote returns to state 3, the value that the rows of
// kStateTag push.
constexpr Token kTokens[] = {
    {kStateText, "<!--", kStateComment, 0, true},
    {kStateText, "<![CDATA[", kStateCdata, 0, true},
    {kStateText, "<?", kStateProcessing, 0, true},
    {kStateText, "</", kStateEndTag, 0, true},
    {kStateText, "<", kStateTag, 0, true},
    {kStateText, "\"", kStateDoubleQuoted, 0, true},
    {kStateText, "'", kStateSingleQuoted, 0, true},
    {kStateComment, "-->", kReturn, 1, false},
    {kStateEndTag, ">", kReturn, 2, false},
    {kStateTag, " ", kStateAttributes, 3, true},
    {kStateTag, "\t", kStateAttributes, 3, true},
    {kStateTag, ">", kStateText, 3, false},
    {kStateTag, "/>", kStateText, 3, false},
    {kStateDoubleQuoted, "\"", kReturn, 4, false},
    {kStateSingleQuoted, "'", kReturn, 5, false},
    {kStateProcessing, "?>", kStateText, 6, false},
    {kStateProcessing, "\"", kStateDoubleQuoted, 6, true},
    {kStateProcessing, "'", kStateSingleQuoted, 6, true},
    {kStateAttributes, ">", kStateText, 3, false},
    {kStateAttributes, "\"", kStateDoubleQuoted, 3, true},
    {kStateAttributes, "'", kStateSingleQuoted, 3, true},
    {kStateAttributes, "/>", kStateText, 3, false},
    {kStateCdata, "]]>", kReturn, 8, false},
};

}  // namespace

int stateColour(int state) {
    static constexpr int kColours[] = {kColorNormalText,   kColorComment,    kColorKeyword,
                                       kColorKeyword,      kColorString,     kColorString,
                                       kColorPreprocessor, kColorNormalText, kColorNumber};
    return state >= 0 && state <= 8 ? kColours[state] : kColorNormalText;
}

LineState colourLine(LineState in, std::string_view line, std::vector<ColourBlock>* blocks) {
    // This block colours the text before the first token. Without blocks the states alone are
    // worked out.
    if (blocks && !line.empty()) {
        blocks->push_back({0, stateColour(in.state)});
    }
    int state = in.state > 8 || in.state < 0 ? kStateText : in.state;
    // The stack holds one value between lines; each state pops it on entry and each token
    // pushes one, so one slot is the whole stack.
    int pushed = in.ret;
    size_t pos = 0;
    for (;;) {
        const int ret = pushed;
        const Token* hit = nullptr;
        while (pos < line.size() && !hit) {
            for (const Token& t : kTokens) {
                if (t.state == state && line.substr(pos).starts_with(t.text)) {
                    hit = &t;
                    break;
                }
            }
            if (!hit) {
                ++pos;
            }
        }
        if (!hit) {
            // An unfinished construct hands on its return state too, so its end on a later line
            // still leads back.
            return {state, ret};
        }
        // From state 0, "a<!--b-->c" gives blocks at 0, at 1 where the comment starts, and at 9,
        // just after its end, in the colour of state 0 again.
        const int next = hit->next == kReturn ? ret : hit->next;
        if (blocks) {
            blocks->push_back(
                {static_cast<int>(hit->atStart ? pos : pos + hit->text.size()), stateColour(next)});
        }
        pushed = hit->push;
        pos += hit->text.size();
        state = next;
        if (pos >= line.size()) {
            return {state, pushed};
        }
    }
}

void styleRuns(const std::vector<ColourBlock>& blocks, int lineLength, int lineEndLength,
               std::vector<StyleRun>* runs) {
    runs->clear();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int from = blocks[i].pos;
        const int to = i + 1 < blocks.size() ? blocks[i + 1].pos : lineLength;
        // A token at the start of a line puts two blocks at 0; the first is empty and makes no
        // run.
        if (to > from) {
            runs->push_back({to - from, blocks[i].colour});
        }
    }
    if (lineEndLength > 0) {
        runs->push_back({lineEndLength, kColorNormalText});
    }
}

}  // namespace pemlin
