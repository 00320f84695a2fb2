// The calculator's pick list of names.
#include "ui/name_list.h"

#include <wx/arrstr.h>

#include "platform/gui/gui.h"

namespace abaxen {

CNameList::CNameList(wxWindow* parent, int id, const wxSize& size)
    : platform::gui::PickList(parent, id, size) {}

void CNameList::ShowItems(const std::vector<std::string>& items, int row) {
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
    const int index = row >= 0 && size_t(row) < items.size() ? row : wxNOT_FOUND;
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
