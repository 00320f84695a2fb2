// The calculator's number field control: character, key and clipboard handling.
#include "ui/spid_edit_ctrl.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/utils.h>

#include "platform/gui/gui.h"

namespace abaxen {

namespace {

std::string clipboardText() {
    std::string text;
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) ||
            wxTheClipboard->IsSupported(wxDF_TEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) {
                text = platform::gui::fromWx(data.GetText());
            }
        }
        wxTheClipboard->Close();
    }
    return text;
}

}  // namespace

CSPIDEditCtrl::CSPIDEditCtrl(wxWindow* parent, int id, const wxSize& size)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size),
      mask_(id),
      beep_([] { wxBell(); }) {
    Bind(wxEVT_CHAR, &CSPIDEditCtrl::onChar, this);
    Bind(wxEVT_KEY_DOWN, &CSPIDEditCtrl::onKeyDown, this);
    Bind(wxEVT_TEXT_PASTE, &CSPIDEditCtrl::onPaste, this);
    Bind(wxEVT_TEXT_CUT, &CSPIDEditCtrl::onCut, this);
}

void CSPIDEditCtrl::SetMask(int maxLength, bool hexadecimal, const std::string& maskText,
                            std::vector<int> literalPositions) {
    mask_.SetMask(maxLength, hexadecimal, maskText, std::move(literalPositions));
    // The toolkit drops keys into a field that is full up to its limit before the control
    // sees them; the masked field is always full, and its mask keeps the length instead.
    if (!mask_.IsMasked()) {
        SetMaxLength(static_cast<unsigned long>(maxLength));
    }
}

void CSPIDEditCtrl::apply(const CSPIDEditMask::Outcome& outcome, wxEvent& event) {
    switch (outcome.action) {
        case CSPIDEditMask::Outcome::kDefault:
            event.Skip();
            return;
        case CSPIDEditMask::Outcome::kIgnore:
            return;
        case CSPIDEditMask::Outcome::kBeep:
            if (beep_) {
                beep_();
            }
            return;
        case CSPIDEditMask::Outcome::kReplace:
            break;
    }
    Freeze();
    replacing_ = true;
    SetValue(platform::gui::toWx(outcome.text));  // sends the text event, as a whole text
    replacing_ = false;
    SetInsertionPoint(outcome.caret);
    SetSelection(outcome.caret, outcome.caret);
    ShowPosition(outcome.caret);
    Thaw();
    Refresh();
    Update();
}

void CSPIDEditCtrl::onChar(wxKeyEvent& event) {
    // The toolkit also sends keys that type nothing (arrows, Home, Insert, F1) as characters:
    // they keep their usual work.
    if (event.GetUnicodeKey() == WXK_NONE) {
        event.Skip();
        return;
    }
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    int code = event.GetKeyCode();
    if (event.GetUnicodeKey() != WXK_NONE && code >= 32) {
        code = static_cast<int>(event.GetUnicodeKey());
    }
    apply(mask_.OnChar(code, event.ControlDown(), platform::gui::fromWx(GetValue()),
                       static_cast<int>(from), clipboardText),
          event);
}

void CSPIDEditCtrl::onKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE) {
        apply(mask_.OnDelete(), event);
        return;
    }
    event.Skip();
}

void CSPIDEditCtrl::onPaste(wxClipboardTextEvent& event) {
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    apply(mask_.OnPaste(platform::gui::fromWx(GetValue()), static_cast<int>(from),
                        static_cast<int>(to), clipboardText()),
          event);
}

void CSPIDEditCtrl::onCut(wxClipboardTextEvent& event) {
    if (mask_.IsMasked()) {
        return;  // the masked field never gets shorter
    }
    event.Skip();
}

}  // namespace abaxen
