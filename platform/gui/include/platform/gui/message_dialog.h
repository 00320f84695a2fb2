// The window programs' message box: the toolkit's box, made wide enough to show its caption.
#pragma once

#include <wx/msgdlg.h>

// Needs the declarations above.
#include <wx/generic/msgdlgg.h>

namespace platform::gui {

/// A message box as wxMessageDialog takes it, at least as wide as its caption needs (the
/// toolkit sizes a box to its text alone, and a short text cut the caption) and with its long
/// lines wrapped to half the screen's width, so that it fits on the screen.
class MessageDialog : public wxGenericMessageDialog {
public:
    MessageDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                  long style = wxOK | wxCENTRE);

    /// Lays the box out before the dialog shows, so that tests see it as the user does.
    int ShowModal() override;

protected:
    void AddMessageDialogDetails(wxSizer* sizer) override;

private:
    void wrapLongLines();

    bool created_ = false;
};

/// Shows `dialog` and answers wxOK, wxYES, wxNO, wxCANCEL or wxHELP as wxMessageBox does.
int showMessageDialog(MessageDialog& dialog);

}  // namespace platform::gui
