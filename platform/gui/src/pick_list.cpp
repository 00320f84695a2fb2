// A read-only drop-down list drawn by the program.
#include "platform/gui/pick_list.h"

namespace platform::gui {

PickList::PickList(wxWindow* parent, int id, const wxSize& size)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, size, 0, nullptr,
                           wxCB_READONLY) {
    // The key reaches the dialog first otherwise, which takes it for Cancel or Exit.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && IsPopupShown()) {
            Dismiss();
            return;
        }
        event.Skip();
    });
}

PickList::~PickList() {
    // Closed by the toolkit's part of the list, the open rows would be measured by an object that
    // is no longer a list of this kind, which the toolkit stops at with an assertion box.
    if (IsPopupShown()) {
        HidePopup();
    }
}

}  // namespace platform::gui
