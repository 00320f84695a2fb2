// The XML colouring of the hint editor, one line at a time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pemlin {

/// Colouring states that carry from one line to the next.
enum ColourState : int {
    kStateText = 0,
    kStateComment = 1,
    kStateEndTag = 2,
    kStateTag = 3,
    kStateDoubleQuoted = 4,
    kStateSingleQuoted = 5,
    kStateProcessing = 6,
    kStateAttributes = 7,
    kStateCdata = 8,
};

/// Colour indexes of the editing view.
enum ColourIndex : int {
    kColorWhiteSpace = 0,
    kColorBackground = 1,
    kColorNormalText = 2,
    kColorSelMargin = 3,
    kColorSelBackground = 4,
    kColorSelText = 5,
    kColorKeyword = 6,  ///< tags
    kColorComment = 7,
    kColorNumber = 8,  ///< CDATA sections
    kColorOperator = 9,
    kColorString = 10,
    kColorPreprocessor = 11,  ///< processing instructions
};

/// The colour index of a state.
int stateColour(int state);

/// A colour that starts at a character of the line and holds until the next block.
struct ColourBlock {
    int pos;
    int colour;
    bool operator==(const ColourBlock&) const = default;
};

/// What one line hands to the next: the state at its end and the return state that waits on
/// the stack of return states (which holds exactly one value between lines).
struct LineState {
    int state = kStateText;
    int ret = kStateText;
    bool operator==(const LineState&) const = default;
    /// Packed into one number and back, for an editor's per-line state.
    int pack() const { return (state & 0xFF) | ((ret & 0xFF) << 8); }
    static LineState unpack(int value) { return {value & 0xFF, (value >> 8) & 0xFF}; }
};

/// Colours line (without its line end) starting in state in; appends its blocks when blocks is
/// given. Line 0 starts from LineState{}.
LineState colourLine(LineState in, std::string_view line, std::vector<ColourBlock>* blocks);

/// A run of one colour as the editing control is given it: length characters that follow the
/// run before.
struct StyleRun {
    int length;
    int colour;
    bool operator==(const StyleRun&) const = default;
};

/// Replaces *runs with the runs that colour a line of lineLength characters by its blocks, and
/// its line end of lineEndLength characters as normal text: one styling call of the control
/// each.
void styleRuns(const std::vector<ColourBlock>& blocks, int lineLength, int lineEndLength,
               std::vector<StyleRun>* runs);

}  // namespace pemlin
