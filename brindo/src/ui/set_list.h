// The converter's pick list of resource file sets, fit for the thousands of sets of a catalog.
#pragma once

#include "platform/gui/pick_list.h"

#include <string>
#include <vector>

namespace brindo {

/// A read-only drop-down list drawn by the program. The toolkit's own drop-down list measures
/// every row each time the dialog is laid out and slows down with each row it gets, so a catalog
/// of thousands of sets took seconds to show and as long again for each set chosen; this one
/// keeps the names and draws the rows in view. A choice sends wxEVT_COMBOBOX. Escape while the
/// rows are open closes them, not the dialog.
class CSetList : public platform::gui::PickList {
public:
    CSetList(wxWindow* parent, int id);

    /// Lists `texts` (bytes as the file system names them) and selects `selected` (-1: none).
    /// The rows are put in again only when the texts differ from those listed.
    void ShowSets(const std::vector<std::string>& texts, int selected);
    /// The chosen set's row ("" when none): the list's, not the text field's selection.
    wxString GetStringSelection() const override {
        return wxItemContainerImmutable::GetStringSelection();
    }
    /// Rows put in since the list was made: what filling it has cost.
    size_t RowsFilled() const { return rowsFilled_; }

private:
    std::vector<std::string> listed_;
    size_t rowsFilled_ = 0;
};

}  // namespace brindo
