// The message box that shows its caption whole.
#include "platform/gui/message_dialog.h"

#include <wx/sizer.h>

#include "platform/gui/gui.h"

namespace platform::gui {

MessageDialog::MessageDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                             long style)
    : wxGenericMessageDialog(parent, message, caption, style) {}

int MessageDialog::ShowModal() {
    if (!created_) {
        created_ = true;
        DoCreateMsgdialog();
    }
    // The dialog's own show: the generic box would lay itself out again.
    return wxDialog::ShowModal();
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
