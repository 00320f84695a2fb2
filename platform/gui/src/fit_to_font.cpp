// Controls sized for the font they draw with.
#include "platform/gui/fit_to_font.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

namespace platform::gui {

namespace {

// What the theme's edit puts around a line of its text: a frame of one pixel and four of
// padding above and below. The theme's pixels do not grow with the font.
constexpr int kEditFrame = 10;

}  // namespace

void fitToFont(wxWindow& top) {
    for (wxWindow* child : top.GetChildren()) {
        if (child->IsTopLevel()) {
            continue;
        }
        if (auto* edit = dynamic_cast<wxTextCtrl*>(child);
            edit != nullptr && edit->IsSingleLine()) {
            const int needed = edit->GetCharHeight() + kEditFrame;
            const wxSize min = edit->GetMinSize();
            if (edit->GetBestSize().y < needed && min.y < needed) {
                edit->SetMinSize(wxSize(min.x, needed));
            }
        }
        if (auto* label = dynamic_cast<wxStaticText*>(child); label != nullptr) {
            const wxSize min = label->GetMinSize();
            int widest = 0;
            for (const wxString& line : wxSplit(label->GetLabelText(), '\n', '\0')) {
                widest = std::max(widest, label->GetTextExtent(line).x);
            }
            if (min.x > 0 && min.x < widest) {
                label->SetMinSize(wxSize(widest, min.y));
            }
        }
        fitToFont(*child);
    }
}

}  // namespace platform::gui
