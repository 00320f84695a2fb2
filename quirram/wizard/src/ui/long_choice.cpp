// A choice among many items, drawn as the toolkit's choice.
#include "long_choice.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace quirram {

CLongChoice::CLongChoice(wxWindow* parent, int id) : platform::gui::PickList(parent, id) {
    // The buffered paint context in OnPaint requires this style; the background is then left to
    // that handler, which has to fill the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CLongChoice::OnPaint, this);
}

// -1 leaves the measuring to the popup, for an item that has no entry in widths_.
wxCoord CLongChoice::OnMeasureItemWidth(size_t item) const {
    return item < widths_.size() ? widths_[item] : -1;
}

void CLongChoice::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int) const {
    // A negative index means that no item is chosen, so there is no text to fetch.
    if (item < 0) {
        return;
    }
    const wxString text = GetString(static_cast<unsigned>(item));
    dc.DrawText(text, rect.x + Indent(), rect.y + (rect.height - dc.GetCharHeight()) / 2);
}

wxSize CLongChoice::DoGetBestSize() const {
    const wxSize standard = wxOwnerDrawnComboBox::DoGetBestSize();
    // The stored widths already include both indents, so only the arrow's part is added. An empty
    // control at 96 DPI asks for 2 * 12 + 32 = 56 pixels. The cast is needed because the toolkit's
    // getter is not const.
    const int widest = GetCount() > 0 ? const_cast<CLongChoice*>(this)->GetWidestItemWidth() : 0;
    return wxSize(std::max(widest, 2 * Indent()) + ArrowWidth(), standard.y);
}

int CLongChoice::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos,
                               void** clientData, wxClientDataType type) {
    const int result = wxOwnerDrawnComboBox::DoInsertItems(items, pos, clientData, type);
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    std::vector<int> widths;
    widths.reserve(items.GetCount());
    for (size_t i = 0; i < items.GetCount(); ++i) {
        widths.push_back(Indent() + dc.GetTextExtent(items[i]).x + Indent());
    }
    // Entries must keep the order of the items: two items put in at 1 among three move the old
    // widths 1 and 2 to 3 and 4. The clamp keeps the iterator within the vector.
    widths_.insert(widths_.begin() + std::min<size_t>(pos, widths_.size()), widths.begin(),
                   widths.end());
    InvalidateBestSize();
    return result;
}

void CLongChoice::SetString(unsigned int n, const wxString& text) {
    wxOwnerDrawnComboBox::SetString(n, text);
    if (n < widths_.size()) {
        widths_[n] = Indent() + GetTextExtent(text).x + Indent();
    }
    InvalidateBestSize();
}

void CLongChoice::DoDeleteOneItem(unsigned int n) {
    wxOwnerDrawnComboBox::DoDeleteOneItem(n);
    if (n < widths_.size()) {
        // Later widths move down by one, as their items do.
        widths_.erase(widths_.begin() + n);
    }
    InvalidateBestSize();
}

void CLongChoice::DoClear() {
    wxOwnerDrawnComboBox::DoClear();
    widths_.clear();
    InvalidateBestSize();
}

wxRect CLongChoice::GetTextArea() const {
    const wxSize size = GetClientSize();
    // At 96 DPI a control 200 wide leaves 200 - 12 - 32 = 156 for the text; one narrower than both
    // parts gets 0, not a negative width.
    return wxRect(Indent(), 0, std::max(0, size.x - Indent() - ArrowWidth()), size.y);
}

void CLongChoice::OnPaint(wxPaintEvent&) {
    // The whole control as the toolkit draws its choice: a button with the chosen item and
    // an arrow.
    wxAutoBufferedPaintDC dc(this);
    const wxRect all(GetClientSize());
    // The parent's colour shows wherever the theme's button leaves its rectangle unpainted, such
    // as at rounded corners.
    dc.SetBackground(GetParent()->GetBackgroundColour());
    dc.Clear();
    int flags = 0;
    if (!IsEnabled()) {
        flags |= wxCONTROL_DISABLED;
    }
    if (IsPopupShown()) {
        flags |= wxCONTROL_PRESSED;
    }
    wxRendererNative& renderer = wxRendererNative::Get();
    renderer.DrawPushButton(this, dc, all, flags);
    const wxRect text = GetTextArea();
    dc.SetFont(GetFont());
    dc.SetTextForeground(
        wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT));
    {
        // The clip ends with this block, so a long name stops before the arrow while the arrow
        // itself is still drawn.
        wxDCClipper clip(dc, text);
        dc.DrawText(GetValue(), text.x, text.y + (text.height - dc.GetCharHeight()) / 2);
    }
    const int arrow = FromDIP(20);
    renderer.DrawDropArrow(
        this, dc, wxRect(all.GetRight() - (ArrowWidth() + arrow) / 2, all.y, arrow, all.height),
        flags);
    if (HasFocus()) {
        renderer.DrawFocusRect(this, dc, wxRect(all).Deflate(FromDIP(4)), 0);
    }
}

}  // namespace quirram
