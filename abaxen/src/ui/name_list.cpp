// The calculator's pick list of names.
#include "ui/name_list.h"

namespace abaxen {

CNameList::CNameList(wxWindow* parent, int id, const wxSize& size)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, size, 0, nullptr,
                           wxCB_READONLY) {}

}  // namespace abaxen
