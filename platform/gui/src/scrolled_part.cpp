// A part of a window that scrolls where the screen has no room for all of it.
#include "platform/gui/scrolled_part.h"

#include <algorithm>
#include <vector>

#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "platform/gui/scroll_bars.h"

namespace platform::gui {

namespace {

// As wide as its content and the scroll bar beside it: the toolkit's own scrolled window is
// only as wide as the content, and its bar then covered the content's right edge or pushed a
// second bar below it.
class ScrolledPart : public wxScrolledWindow {
public:
    explicit ScrolledPart(wxWindow* parent)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxVSCROLL | wxTAB_TRAVERSAL) {}

protected:
    wxSize DoGetBestSize() const override {
        wxSizer* sizer = GetSizer();
        const wxSize content = sizer != nullptr ? sizer->CalcMin() : wxSize(0, 0);
        return wxSize(content.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), content.y);
    }
};

// The sizer that holds `part` among the sizers under `sizer`, with the place of `part` in it.
wxSizer* holderOf(wxSizer& sizer, const wxSizer& part, size_t* index) {
    const wxSizerItemList& items = sizer.GetChildren();
    size_t n = 0;
    for (const wxSizerItem* item : items) {
        if (item->GetSizer() == &part) {
            *index = n;
            return &sizer;
        }
        if (item->GetSizer() != nullptr) {
            if (wxSizer* holder = holderOf(*item->GetSizer(), part, index)) {
                return holder;
            }
        }
        ++n;
    }
    return nullptr;
}

// Whether `sizer` or a sizer under it lays `window` out, as a window or as the box of a box
// sizer.
bool laysOut(wxSizer& sizer, const wxWindow* window) {
    if (auto* boxed = dynamic_cast<wxStaticBoxSizer*>(&sizer);
        boxed != nullptr && boxed->GetStaticBox() == window) {
        return true;
    }
    for (wxSizerItem* item : sizer.GetChildren()) {
        if (item->GetWindow() == window ||
            (item->GetSizer() != nullptr && laysOut(*item->GetSizer(), window))) {
            return true;
        }
    }
    return false;
}

}  // namespace

wxScrolledWindow* scrollPart(wxWindow& parent, wxSizer& part, int height) {
    size_t index = 0;
    wxSizer* holder =
        parent.GetSizer() != nullptr ? holderOf(*parent.GetSizer(), part, &index) : nullptr;
    if (holder == nullptr || dynamic_cast<wxStaticBoxSizer*>(&part) != nullptr) {
        return nullptr;
    }
    // The part's windows in the parent's order, and the window before the first of them.
    std::vector<wxWindow*> moved;
    wxWindow* before = nullptr;
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel()) {
            continue;
        }
        if (laysOut(part, child)) {
            moved.push_back(child);
        } else if (moved.empty()) {
            before = child;
        }
    }
    auto* pane = new ScrolledPart(&parent);
    keepScrollBarsBeside(*pane);
    for (wxWindow* window : moved) {
        window->Reparent(pane);
    }
    if (before != nullptr) {
        pane->MoveAfterInTabOrder(before);
    } else if (!parent.GetChildren().empty() && parent.GetChildren().front() != pane) {
        pane->MoveBeforeInTabOrder(parent.GetChildren().front());
    }
    const wxSizerItem* item = holder->GetItem(index);
    const int proportion = item->GetProportion();
    const int flag = item->GetFlag();
    const int border = item->GetBorder();
    holder->Detach(static_cast<int>(index));
    holder->Insert(index, pane, proportion, flag, border);
    pane->SetSizer(&part);
    pane->SetMinSize(wxSize(wxDefaultCoord, height));
    // Small steps: the toolkit scrolls whole steps, and steps of a line scrolled up to a line's
    // height of blank into view below the content.
    pane->SetScrollRate(0, std::max(1, pane->GetCharHeight() / 4));
    pane->FitInside();
    return pane;
}

}  // namespace platform::gui
