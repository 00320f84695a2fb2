// A read-only drop-down list drawn by the program, as the window programs' long lists are.
#pragma once

#include <wx/odcombo.h>

namespace platform::gui {

/// A read-only drop-down list whose rows the program draws. Escape while the rows are open
/// closes them, not the dialog, and a list destroyed while open closes its rows first.
class PickList : public wxOwnerDrawnComboBox {
public:
    PickList(wxWindow* parent, int id, const wxSize& size = wxDefaultSize);
    ~PickList() override;
};

}  // namespace platform::gui
