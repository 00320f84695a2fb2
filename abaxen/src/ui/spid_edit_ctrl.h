// The edit control of the calculator's number fields; masked for the program ID.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "spid_edit_mask.h"

namespace abaxen {

class CSPIDEditCtrl : public wxTextCtrl {
public:
    CSPIDEditCtrl(wxWindow* parent, int id, const wxSize& size = wxDefaultSize);

    /// Stores the field's length, base, literal character and literal positions.
    void SetMask(int maxLength, bool hexadecimal, const std::string& maskText,
                 std::vector<int> literalPositions);
    bool IsLiteralPosition(int position) const { return mask_.IsLiteralPosition(position); }

    /// True while the control replaces its whole text after a masked keystroke or paste: the
    /// text event it sends then stands for a text set as a whole (caret at the start).
    bool IsReplacingText() const { return replacing_; }

    /// Replaces the system sound (tests count beeps).
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

private:
    void onChar(wxKeyEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onPaste(wxClipboardTextEvent& event);
    void onCut(wxClipboardTextEvent& event);
    void apply(const CSPIDEditMask::Outcome& outcome, wxEvent& event);

    CSPIDEditMask mask_;
    bool replacing_ = false;
    std::function<void()> beep_;
};

}  // namespace abaxen
