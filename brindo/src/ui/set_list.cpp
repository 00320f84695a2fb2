// The converter's pick list of resource file sets.
#include "set_list.h"

#include <wx/arrstr.h>

#include "platform/gui/gui.h"

namespace brindo {

CSetList::CSetList(wxWindow* parent, int id)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxCB_READONLY) {
    // The key reaches the dialog first otherwise, which takes it for Exit.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && IsPopupShown()) {
            Dismiss();
            return;
        }
        event.Skip();
    });
}

CSetList::~CSetList() {
    // Closed by the toolkit's part of the list, the open rows would be measured by an object that
    // is no longer a list of this kind, which the toolkit stops at with an assertion box.
    if (IsPopupShown()) {
        HidePopup();
    }
}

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
