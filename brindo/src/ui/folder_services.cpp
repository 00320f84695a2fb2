// The converter window's about box, folder browser and help.
#include "folder_services.h"

#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

#include "platform/base/latin1.h"

namespace brindo {

bool browseForFolder(wxWindow* parent, const std::string& title, std::string* chosen) {
    wxDirDialog dialog(parent, wxString::FromUTF8(platform::base::latin1ToUtf8(title)),
                       wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    *chosen = platform::base::utf8ToLatin1(dialog.GetPath().utf8_string());
    return true;
}

void showAbout(wxWindow* parent) {
    wxMessageBox("Quenvar Talvo Resource File Converter", "About Brindo", wxOK | wxICON_INFORMATION,
                 parent);
}

void showHelpTopic(wxWindow* parent, int /*topic*/) {
    wxMessageBox("No help is installed for Brindo.", "Brindo", wxOK | wxICON_INFORMATION, parent);
}

}  // namespace brindo
