// The message box that shows its caption whole and fits on the screen it opens on.
#include "platform/gui/message_dialog.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/gui/gui.h"

namespace platform::gui {

namespace {

// The longest start of `line` from `from` that `fits`: at least one character, so that even a
// glyph wider than the box moves on.
size_t fittingEnd(const wxString& line, size_t from, const std::function<bool(size_t)>& fits) {
    size_t low = from + 1;  // always taken
    size_t high = line.length();
    while (low < high) {
        const size_t mid = low + (high - low + 1) / 2;
        if (fits(mid)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

// `text` with its lines broken to `width` pixels as `window` draws them: at the last blank that
// fits, else inside the word (a path has no blank to break at).
wxString wrapToWidth(const wxWindow& window, const wxString& text, int width) {
    wxString out;
    const wxArrayString lines = wxSplit(text, '\n', '\0');
    for (size_t n = 0; n < lines.size(); ++n) {
        if (n > 0) {
            out += '\n';
        }
        const wxString& line = lines[n];
        size_t start = 0;
        while (window.GetTextExtent(line.Mid(start)).x > width) {
            const size_t end = fittingEnd(line, start, [&](size_t e) {
                return window.GetTextExtent(line.Mid(start, e - start)).x <= width;
            });
            size_t blank = line.find_last_of(' ', end);
            if (blank != wxString::npos && blank > start && blank <= end) {
                // The blank becomes the line break.
                out += line.Mid(start, blank - start) + '\n';
                start = blank + 1;
            } else {
                out += line.Mid(start, end - start) + '\n';
                start = end;
            }
        }
        out += line.Mid(start);
    }
    return out;
}

// The text's lines when they are taller than the box may be: scrolled, never focused, so that
// the keys still reach the buttons as in a box that fits.
class TextPane : public wxScrolledCanvas {
public:
    explicit TextPane(wxWindow* parent)
        : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxVSCROLL | wxBORDER_SIMPLE) {}

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

// The programs end a text's lines with CR LF, as the original's boxes take them; the toolkit
// breaks a line at CR and again at LF, which showed a blank row after each line.
wxString oneBreakPerLineEnd(wxString text) {
    text.Replace("\r\n", "\n");
    return text;
}

}  // namespace

MessageDialog::MessageDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                             long style)
    : wxGenericMessageDialog(parent, oneBreakPerLineEnd(message), caption, style) {}

int MessageDialog::ShowModal() {
    if (!created_) {
        created_ = true;
        DoCreateMsgdialog();
        fitToScreen();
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

void MessageDialog::fitToScreen() {
    // The generic box puts each line of its text on one row however long, and grows with the
    // number of lines: a failure naming a long path ran off the screen with its reason and, on
    // a small screen, with its buttons. Lines wrap to half the work area's width and a text
    // taller than three quarters of its height scrolls.
    const wxRect area = wxDisplay(this).GetClientArea();
    const int width = std::min(std::max(area.width / 2, FromDIP(300)), area.width * 3 / 4);
    std::vector<wxStaticText*> lines;
    for (wxWindow* child : GetChildren()) {
        if (auto* line = dynamic_cast<wxStaticText*>(child)) {
            lines.push_back(line);
            const wxSize best = line->GetBestSize();
            if (best.x > width) {
                // The label's own margin beside its text's.
                const wxString label = line->GetLabelText();
                const int margin = std::max(best.x - line->GetTextExtent(label).x, 0);
                line->SetLabelText(wrapToWidth(*line, label, width - margin));
            }
        }
    }
    wxSizer* top = GetSizer();
    if (top == nullptr) {
        return;
    }
    top->SetSizeHints(this);
    const int tallest = area.height * 3 / 4;
    wxSizer* text = lines.empty() ? nullptr : lines.front()->GetContainingSizer();
    // What the box needs, not what it got: the toolkit cuts a window to the screen.
    const int needed = ClientToWindowSize(top->CalcMin()).y;
    if (needed > tallest && text != nullptr) {
        scrollText(*text, needed - tallest);
        top->SetSizeHints(this);
    }
    Layout();
    Centre(wxBOTH | wxCENTER_FRAME);
}

void MessageDialog::scrollText(wxSizer& text, int excess) {
    // Only the rows of one text move: a sizer among them is a layout this box does not know.
    for (wxSizerItem* item : text.GetChildren()) {
        if (item->IsSizer()) {
            return;
        }
    }
    auto* pane = new TextPane(this);
    pane->SetBackgroundColour(GetBackgroundColour());
    auto* column = new wxBoxSizer(wxVERTICAL);
    const wxSize full = text.CalcMin();
    // The lines and the blank rows between them, in their order.
    struct Row {
        wxWindow* line;  // else a blank row
        wxSize size;
    };
    std::vector<Row> rows;
    for (wxSizerItem* item : text.GetChildren()) {
        rows.push_back({item->GetWindow(), item->IsSpacer() ? item->GetSpacer() : wxSize()});
    }
    text.Clear(false);
    // Room between the frame and the first and last rows.
    column->AddSpacer(FromDIP(2));
    for (const Row& row : rows) {
        if (row.line != nullptr) {
            row.line->Reparent(pane);
            column->Add(row.line, 0, wxLEFT | wxRIGHT, FromDIP(4));
        } else {
            column->Add(row.size.x, row.size.y);
        }
    }
    column->AddSpacer(FromDIP(2));
    pane->SetSizer(column);
    int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, pane);
    if (bar <= 0) {
        bar = FromDIP(16);
    }
    const int shown = std::max(full.y - excess, 3 * GetCharHeight());
    pane->SetMinSize(wxSize(full.x + 2 * FromDIP(4) + bar, shown));
    pane->SetScrollRate(0, GetCharHeight());
    pane->FitInside();
    auto* holder = new wxBoxSizer(wxVERTICAL);
    holder->Add(pane, 1, wxEXPAND);
    GetSizer()->Replace(&text, holder, true);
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
