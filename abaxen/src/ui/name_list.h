// The calculator's pick list of names, fit for the thousands of manufacturers a data file holds.
#pragma once

#include "platform/gui/pick_list.h"

#include <string>
#include <vector>

namespace abaxen {

/// A read-only drop-down list drawn by the program. The toolkit's own drop-down list keeps a
/// menu item a row and finds a row's item by walking them all, so filling, sizing and emptying
/// it take time quadratic in its length; this one keeps the names and draws the rows in view.
/// A choice sends wxEVT_COMBOBOX. Escape while the rows are open closes them, not the dialog.
class CNameList : public platform::gui::PickList {
public:
    CNameList(wxWindow* parent, int id, const wxSize& size);

    /// Lists `items` (Latin-1) and selects the row `row`, or none for -1: the field then shows
    /// nothing, not the entry chosen before. The rows are put in again only when the items
    /// differ from those listed.
    void ShowItems(const std::vector<std::string>& items, int row);

private:
    std::vector<std::string> listed_;
};

}  // namespace abaxen
