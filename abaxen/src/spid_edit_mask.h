// Typing rules of the calculator's number fields: the masked, overwrite-only program ID field
// and the plain fields that only carry a length and a number base.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace abaxen {

class CSPIDEditMask {
public:
    /// The dialog control id whose field is masked when it has literal positions.
    static constexpr int kProgramIdControl = 1012;

    explicit CSPIDEditMask(int controlId = 0) : controlId_(controlId) {}

    void SetMask(int maxLength, bool hexadecimal, std::string maskText,
                 std::vector<int> literalPositions);
    bool IsLiteralPosition(int position) const;
    /// True for the program ID field with literal positions; the other fields behave as plain
    /// edit controls.
    bool IsMasked() const { return controlId_ == kProgramIdControl && !literals_.empty(); }
    bool IsValidDigit(char c) const;

    int GetMaxLength() const { return maxLength_; }
    bool IsHexadecimal() const { return hexadecimal_; }

    /// What the control does with one character or key.
    struct Outcome {
        enum Action {
            kDefault,  ///< the plain edit behaviour
            kIgnore,   ///< nothing happens
            kBeep,     ///< the system sound, nothing else
            kReplace,  ///< set `text` and put an empty selection at `caret`
        } action = kDefault;
        std::string text;
        int caret = 0;
    };

    /// A character message: `code` as the keyboard delivers it (3 for Control+C, 8 for
    /// Backspace, 22 for Control+V; 9, 13 and 27 go to the dialog), `selectionStart` the caret.
    /// `clipboard` gives the clipboard's plain text (empty when there is none).
    Outcome OnChar(int code, bool controlDown, const std::string& text, int selectionStart,
                   const std::function<std::string()>& clipboard) const;
    /// A paste from any source (menu, Shift+Insert) goes through the same rules as Control+V.
    /// In a plain field it keeps the default behaviour unless `input` in place of the selection
    /// [selectionStart, selectionEnd) would make the field longer than its length: then it beeps
    /// and changes nothing (the toolkit would take the selection away and insert nothing).
    Outcome OnPaste(const std::string& text, int selectionStart, int selectionEnd,
                    const std::string& input) const;
    /// Delete and Cut would shorten the masked field: they are ignored there.
    Outcome OnDelete() const;
    /// Writes the valid digits of `input` over `text` from `caret`, stepping over literals.
    Outcome Overwrite(const std::string& text, int caret, const std::string& input) const;

private:
    int controlId_;
    int maxLength_ = 0;
    bool hexadecimal_ = false;
    std::string maskText_;
    std::vector<int> literals_;
};

}  // namespace abaxen
