// The message box that shows its caption whole.
#include "platform/gui/message_dialog.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/gui/gui.h"

namespace platform::gui {

MessageDialog::MessageDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                             long style)
    : wxGenericMessageDialog(parent, message, caption, style) {}

int MessageDialog::ShowModal() {
    if (!created_) {
        created_ = true;
        DoCreateMsgdialog();
        wrapLongLines();
        // Without a Cancel button the toolkit gives Escape to the affirmative one: Escape on a
        // question of Yes and No answered Yes. It answers No, the answer that changes nothing.
        const long style = GetMessageDialogStyle();
        if ((style & wxYES_NO) == wxYES_NO && (style & wxCANCEL) == 0) {
            SetEscapeId(wxID_NO);
        }
    }
    // The dialog's own show: the generic box would lay itself out again.
    return wxDialog::ShowModal();
}

void MessageDialog::wrapLongLines() {
    // The generic box puts each line of its text on one row however long: a path with the
    // reason it failed ran off the screen. Lines wrap to half the screen's width.
    const int width = std::max(wxDisplay(this).GetClientArea().GetWidth() / 2, FromDIP(300));
    bool wrapped = false;
    for (wxWindow* child : GetChildren()) {
        auto* line = dynamic_cast<wxStaticText*>(child);
        if (line != nullptr && line->GetBestSize().x > width) {
            line->Wrap(width);
            wrapped = true;
        }
    }
    if (wrapped && GetSizer() != nullptr) {
        GetSizer()->SetSizeHints(this);
        Centre(wxBOTH | wxCENTER_FRAME);
    }
}

void MessageDialog::AddMessageDialogDetails(wxSizer* sizer) {
    // A strut: the box's width never falls below its caption's.
    sizer->Add(titleBarWidth(*this, GetTitle()), 0);
}

int showMessageDialog(MessageDialog& dialog) {
    switch (dialog.ShowModal()) {
        case wxID_OK:
            return wxOK;
        case wxID_YES:
            return wxYES;
        case wxID_NO:
            return wxNO;
        case wxID_HELP:
            return wxHELP;
        default:
            return wxCANCEL;
    }
}

}  // namespace platform::gui
