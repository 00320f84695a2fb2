// The calculator's pick list of names.
#include "ui/name_list.h"

#include <algorithm>

#include <wx/arrstr.h>

#include "platform/gui/gui.h"

namespace abaxen {

CNameList::CNameList(wxWindow* parent, int id, const wxSize& size)
    : platform::gui::PickList(parent, id, size) {}

void CNameList::ShowItems(const std::vector<std::string>& items, const std::string& name) {
    // Thousands of names are compared as they are kept, not through the toolkit's texts.
    if (items != listed_) {
        wxArrayString rows;
        rows.reserve(items.size());
        for (const std::string& item : items) {
            rows.push_back(platform::gui::toWx(item));
        }
        Set(rows);
        listed_ = items;
    }
    const auto found = std::find(items.begin(), items.end(), name);
    const int index = found == items.end() ? wxNOT_FOUND : static_cast<int>(found - items.begin());
    if (GetSelection() != index) {
        SetSelection(index);
    }
    // Filled anew the list has no selection but keeps the text of the entry chosen before: a
    // class of another category would read as chosen.
    if (index == wxNOT_FOUND && !GetValue().empty()) {
        SetText(wxString());
    }
}

}  // namespace abaxen
