// The converter's pick list of resource file sets.
#include "set_list.h"

#include <wx/arrstr.h>

#include "platform/gui/gui.h"

namespace brindo {

CSetList::CSetList(wxWindow* parent, int id) : platform::gui::PickList(parent, id) {}

void CSetList::ShowSets(const std::vector<std::string>& texts, int selected) {
    // Choosing a set leaves the list as it is; only a scan that found other sets fills it anew.
    if (texts != listed_) {
        wxArrayString rows;
        rows.reserve(texts.size());
        // A set is named after its files: the name keeps the file system's bytes.
        for (const std::string& text : texts) {
            rows.push_back(platform::gui::textWithPathToWx(text));
        }
        Set(rows);
        listed_ = texts;
        rowsFilled_ += texts.size();
    }
    SetSelection(selected);
}

}  // namespace brindo
