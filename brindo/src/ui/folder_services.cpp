// The converter window's about box, folder browser and help, through the foundation library.
#include "folder_services.h"

#include <climits>
#include <cstdlib>

#include "obudyn/obudyn.h"
#include "platform/gui/gui.h"

namespace brindo {
namespace {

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

void showAbout(wxWindow* /*parent*/) {
    QuenvarAboutDialogEx(programPath().c_str(), nullptr, "", "", ObuProduct(64), 10, nullptr);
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
