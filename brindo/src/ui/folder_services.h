// The icon, about box, folder browser and help of the converter window.
#pragma once

#include <string>

class wxIconBundle;
class wxWindow;

namespace brindo {

/// Shows the folder browser; true with the chosen path in `chosen`.
bool browseForFolder(wxWindow* parent, const std::string& title, std::string* chosen);
/// The program's window icons, big and small.
wxIconBundle programIcons();
/// Shows the about box of the program.
void showAbout(wxWindow* parent);
/// Shows help topic `topic`, or says in a message box that no help viewer is available.
void showHelpTopic(wxWindow* parent, int topic);

}  // namespace brindo
