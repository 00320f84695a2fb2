// The hint in the editor as printed pages, drawn by the editor's own page rendering.
#pragma once

#include <vector>

#include <wx/print.h>

class wxStyledTextCtrl;

namespace pemlin::ui {

/// Pages of the editor's whole text at the size it has on screen, within margins of a
/// centimetre and a half, in the editor's colours on white paper. The editor must outlive the
/// printout.
class CHintPrintout : public wxPrintout {
public:
    CHintPrintout(wxStyledTextCtrl& editor, const wxString& title);

    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;

private:
    /// Scales the DC to screen size and answers the printable area in its units; empty when
    /// the printer tells no page.
    wxRect PrepareDc();
    /// Renders (or only measures) from `start`; answers where the next page starts.
    int Render(int start, bool draw);

    wxStyledTextCtrl& editor_;
    std::vector<int> pageStarts_;  ///< the first character of each page
};

}  // namespace pemlin::ui
