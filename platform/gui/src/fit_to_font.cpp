// Controls sized for the font they draw with.
#include "platform/gui/fit_to_font.h"

#include <wx/textctrl.h>
#include <wx/window.h>

namespace platform::gui {

namespace {

// What the theme's edit puts around a line of its text: a frame of one pixel and four of
// padding above and below. The theme's pixels do not grow with the font.
constexpr int kEditFrame = 10;

}  // namespace

void fitEditsToFont(wxWindow& top) {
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
        fitEditsToFont(*child);
    }
}

}  // namespace platform::gui
