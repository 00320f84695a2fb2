// The converter window's icon, about box, folder browser and help, through the foundation library.
#include "folder_services.h"

#include <climits>
#include <cstdlib>

#include <wx/artprov.h>
#include <wx/iconbndl.h>

#include "obudyn/obudyn.h"
#include "platform/gui/gui.h"

namespace brindo {
namespace {

// The converter's picture: a stock image of the toolkit stands for icon and bitmap.
const wxArtID kProgramArt = wxART_FILE_SAVE_AS;

std::string programPath() {
    char path[PATH_MAX];
    return ::realpath("/proc/self/exe", path) != nullptr ? std::string(path)
                                                         : std::string("brindo");
}

}  // namespace

bool browseForFolder(wxWindow* parent, const std::string& title, std::string* chosen) {
    char path[kObuPathSize] = {};
    if (ObuBrowseFolder(parent, path, title.c_str(), 0x1041, 0) == 0) {
        return false;
    }
    *chosen = path;
    return true;
}

wxIconBundle programIcons() {
    wxIconBundle icons;
    for (const wxSize size : {wxSize(16, 16), wxSize(32, 32)}) {
        icons.AddIcon(wxArtProvider::GetIcon(kProgramArt, wxART_FRAME_ICON, size));
    }
    return icons;
}

void showAbout(wxWindow* /*parent*/) {
    const wxBitmap picture = wxArtProvider::GetBitmap(kProgramArt, wxART_MESSAGE_BOX);
    QuenvarAboutDialogEx(programPath().c_str(), &picture, "", "", ObuProduct(64), 10, nullptr);
}

void showHelpTopic(wxWindow* parent, int topic) {
    const std::string file = programPath() + ".chm";
    // A Help button that does nothing looks broken: say why nothing opens.
    if (!platform::gui::showHelpContext(file, topic)) {
        platform::gui::messageBox("No help viewer is available for " + file + ".",
                                  wxOK | wxICON_INFORMATION, parent);
    }
}

}  // namespace brindo
