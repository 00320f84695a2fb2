// The window programs' message box: the toolkit's box, made wide enough to show its caption and
// kept on the screen whatever its text.
#pragma once

#include <wx/msgdlg.h>

// Needs the declarations above.
#include <wx/generic/msgdlgg.h>

namespace platform::gui {

/// A message box as wxMessageDialog takes it, at least as wide as its caption needs (the
/// toolkit sizes a box to its text alone, and a short text cut the caption), with its long lines
/// wrapped to half the width of the screen's work area (inside a word that has no blank, as a
/// path) and a text taller than three quarters of the work area scrolled, so that the whole box
/// and its buttons stay on the screen.
class MessageDialog : public wxGenericMessageDialog {
public:
    MessageDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                  long style = wxOK | wxCENTRE);

    /// Lays the box out before the dialog shows, so that tests see it as the user does.
    int ShowModal() override;

protected:
    void AddMessageDialogDetails(wxSizer* sizer) override;

private:
    void fitToScreen();
    /// Moves the text's lines into a scrolled pane `excess` pixels shorter than they are.
    void scrollText(wxSizer& text, int excess);

    bool created_ = false;
};

/// Shows `dialog` and answers wxOK, wxYES, wxNO, wxCANCEL or wxHELP as wxMessageBox does.
int showMessageDialog(MessageDialog& dialog);

}  // namespace platform::gui
