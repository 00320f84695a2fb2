// Typing rules of the masked program ID field.
#include "spid_edit_mask.h"

#include <algorithm>

namespace abaxen {

void CSPIDEditMask::SetMask(int maxLength, bool hexadecimal, std::string maskText,
                            std::vector<int> literalPositions) {
    maxLength_ = maxLength;
    hexadecimal_ = hexadecimal;
    maskText_ = std::move(maskText);
    literals_ = std::move(literalPositions);
}

bool CSPIDEditMask::IsLiteralPosition(int position) const {
    return std::find(literals_.begin(), literals_.end(), position) != literals_.end();
}

// Letters pass in either case and are not converted, so Overwrite stores them as they were typed.
bool CSPIDEditMask::IsValidDigit(char c) const {
    if (c >= '0' && c <= '9') {
        return true;
    }
    return hexadecimal_ && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Control codes are sorted out before the digit test, which would answer them with a beep. Codes 3
// and 22 count as copy and paste only with Control down; otherwise they fall through to that beep.
CSPIDEditMask::Outcome CSPIDEditMask::OnChar(int code, bool controlDown, const std::string& text,
                                             int selectionStart,
                                             const std::function<std::string()>& clipboard) const {
    Outcome out;
    if (!IsMasked()) {
        return out;
    }
    if (code == 3 && controlDown) {
        return out;  // copy
    }
    if (code == 8) {
        out.action = Outcome::kIgnore;
        return out;
    }
    // Tab, Enter and Escape belong to the dialog (focus and buttons), never to the field.
    if (code == 9 || code == 13 || code == 27) {
        return out;
    }
    if (code == 22 && controlDown) {
        return Overwrite(text, selectionStart, clipboard ? clipboard() : std::string());
    }
    // The range is tested before the cast, since narrowing could turn a larger code into a digit:
    // 0x130 would become 0x30, which is '0'.
    if (code <= 0 || code > 0xFF || !IsValidDigit(static_cast<char>(code))) {
        out.action = Outcome::kBeep;
        return out;
    }
    return Overwrite(text, selectionStart, std::string(1, static_cast<char>(code)));
}

CSPIDEditMask::Outcome CSPIDEditMask::OnPaste(const std::string& text, int selectionStart,
                                              int selectionEnd, const std::string& input) const {
    // The masked field ignores the selection's end: pasted digits overwrite from its start and
    // nothing is removed.
    if (IsMasked()) {
        return Overwrite(text, selectionStart, input);
    }
    Outcome out;
    const size_t size = text.size();
    // Both ends are clamped into the text with `to` not below `from`, so the unsigned subtraction
    // below cannot wrap. With a limit of 3, pasting "45" over one selected character of "123"
    // gives 3 - 1 + 2 = 4 and beeps. A limit of 0 means no limit.
    const size_t from = std::min(size_t(std::max(selectionStart, 0)), size);
    const size_t to = std::clamp(size_t(std::max(selectionEnd, 0)), from, size);
    if (maxLength_ > 0 && size - (to - from) + input.size() > size_t(maxLength_)) {
        out.action = Outcome::kBeep;
    }
    return out;
}

CSPIDEditMask::Outcome CSPIDEditMask::OnDelete() const {
    Outcome out;
    if (IsMasked()) {
        out.action = Outcome::kIgnore;
    }
    return out;
}

// Invalid characters in `input` are dropped without using up a position. With a literal at 2,
// writing "1:2" into "90:00" from caret 1 puts '1' at 1, skips the colon, steps from 2 to 3 and
// puts '2' there: "91:20", caret 4.
CSPIDEditMask::Outcome CSPIDEditMask::Overwrite(const std::string& text, int caret,
                                                const std::string& input) const {
    Outcome out;
    out.action = Outcome::kReplace;
    out.text = text;
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    for (char c : input) {
        if (!IsValidDigit(c)) {
            continue;
        }
        // One step is enough only while no two literals are adjacent.
        if (IsLiteralPosition(caret)) {
            ++caret;
        }
        // Digits past the maximum length are discarded and the caret stays where it is.
        if (caret < maxLength_) {
            if (caret < static_cast<int>(out.text.size())) {
                out.text[static_cast<size_t>(caret)] = c;
            } else {
                out.text.push_back(c);
            }
            ++caret;
        }
    }
    // Moves the caret off a literal after the last digit too, so it rests where the next digit
    // will go.
    if (IsLiteralPosition(caret)) {
        ++caret;
    }
    out.caret = std::min(caret, static_cast<int>(out.text.size()));
    return out;
}

}  // namespace abaxen
