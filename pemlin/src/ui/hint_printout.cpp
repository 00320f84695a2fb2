// The hint as printed pages.
#include "hint_printout.h"

#include <wx/stc/stc.h>

namespace pemlin::ui {

namespace {

constexpr double kMarginMm = 15.0;

}  // namespace

CHintPrintout::CHintPrintout(wxStyledTextCtrl& editor, const wxString& title)
    : wxPrintout(title), editor_(editor) {}

wxRect CHintPrintout::PrepareDc() {
    int screenX = 0;
    int screenY = 0;
    int printerX = 0;
    int printerY = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    GetPPIScreen(&screenX, &screenY);
    GetPPIPrinter(&printerX, &printerY);
    GetPageSizePixels(&pageWidth, &pageHeight);
    if (screenX <= 0 || screenY <= 0 || printerX <= 0 || printerY <= 0 || pageWidth <= 0) {
        return {};
    }
    // Text prints at the size it has on screen; a preview draws the page smaller than the
    // printer does, a DC that tells no size draws it whole.
    wxDC* dc = GetDC();
    int dcWidth = 0;
    int dcHeight = 0;
    dc->GetSize(&dcWidth, &dcHeight);
    const double shrink = dcWidth > 0 ? static_cast<double>(dcWidth) / pageWidth : 1.0;
    dc->SetUserScale(shrink * printerX / screenX, shrink * printerY / screenY);
    dc->SetDeviceOrigin(0, 0);
    // The page and its margins in screen pixels.
    wxRect page(0, 0, pageWidth * screenX / printerX, pageHeight * screenY / printerY);
    constexpr double kMmPerInch = 25.4;
    page.Deflate(static_cast<int>(kMarginMm * screenX / kMmPerInch),
                 static_cast<int>(kMarginMm * screenY / kMmPerInch));
    return page;
}

int CHintPrintout::Render(int start, bool draw) {
    wxDC* dc = GetDC();
    const wxRect area = PrepareDc();
    const int mode = editor_.GetPrintColourMode();
    editor_.SetPrintColourMode(wxSTC_PRINT_COLOURONWHITE);
    if (area.IsEmpty()) {
        return start;
    }
    const int next = editor_.FormatRange(draw, start, editor_.GetLength(), dc, dc, area, area);
    editor_.SetPrintColourMode(mode);
    return next;
}

void CHintPrintout::OnPreparePrinting() {
    pageStarts_.clear();
    const int length = editor_.GetLength();
    int start = 0;
    do {
        pageStarts_.push_back(start);
        const int next = Render(start, false);
        // A page that takes nothing (an area too small for one line) ends the count.
        if (next <= start) {
            break;
        }
        start = next;
    } while (start < length);
}

bool CHintPrintout::HasPage(int page) {
    return page >= 1 && page <= static_cast<int>(pageStarts_.size());
}

void CHintPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = 1;
    *maxPage = static_cast<int>(pageStarts_.size());
    *pageFrom = 1;
    *pageTo = *maxPage;
}

bool CHintPrintout::OnPrintPage(int page) {
    if (!HasPage(page)) {
        return false;
    }
    Render(pageStarts_[static_cast<size_t>(page - 1)], true);
    return true;
}

}  // namespace pemlin::ui
