// The host's registry data: the platform-folder default, the catalog folder and the frame's
// stored placement.
#pragma once

#include <string>

namespace tamvel {

/// What writing the platform-folder default gave; the string ids name the message to show.
enum class PathDefaultResult {
    Skipped,     ///< HKLM "Software" cannot be written: nothing is done, nothing is shown
    KeyExisted,  ///< "Mirabus" was there already and is left untouched
    Written,     ///< "Mirabus" was created with "Mirabus Path"
    OpenFailed,  ///< "Mirabus" could not be created: show "Failed to open the registry key."
    SetFailed,   ///< the value could not be set: show "Failed to set the Mirabus Path."
};

/// Creates HKLM "Software\Mirabus" when it is missing and only then sets its "Mirabus Path" to
/// `defaultPath`.
PathDefaultResult writeMirabusPathDefault(const std::string& defaultPath);

/// The catalog folder the view keeps: the "Types" folder under the first value of HKLM
/// "Software\Mirabus" named exactly "Mirabus Path" (case counts), read as at most 255 bytes;
/// "" when the key or the value is missing.
std::string catalogFolderAtConstruction();

/// The catalog the view opens at creation: the "Types" folder of HKLM "Software\Mirabus"
/// "Mirabus Path"; the empty folder when the key is missing; with `create` set when the value
/// cannot be read, a catalog to be created in the construction folder.
struct StartCatalog {
    std::string folder;
    bool create = false;
};
StartCatalog catalogFolderAtCreation(const std::string& constructionFolder);

/// Why HKLM "Software\Mirabus" "Mirabus Path" names no catalog folder, as a message naming
/// the value, or the key when it is missing or the registry cannot read it; "" when the value
/// names one (which need not exist).
std::string mirabusPathProblem();

/// The frame's placement as stored under the profile's "Settings".
struct FramePlacement {
    int left = 50;
    int top = 20;
    int width = 600;
    int height = 500;
    bool stored = false;  ///< a placement the user left, not the defaults
};

/// The profile key of the host's settings: HKCU "Software\Quenvar.Tamvel\Quenvar Talvo Resource
/// Editor\Settings".
const char* settingsKeyPath();

/// The placement at frame creation: Left (50), Top (20), Right = width (600), Bottom = height
/// (500); equal Left and Top give the defaults.
FramePlacement readFramePlacement();

/// `p` moved and, where it is larger, shrunk so that it lies within the screen area at
/// `areaX`, `areaY` of `areaWidth` by `areaHeight` pixels: a placement stored on a larger screen
/// opened a window whose edges, with its close button, lay beyond this one.
FramePlacement fitToScreen(FramePlacement p, int areaX, int areaY, int areaWidth, int areaHeight);

/// Start-up shows the frame maximised when the stored Left (50) equals Top (50).
bool startMaximised();

/// Stores the frame's rectangle. A maximised frame is stored with Top = Left, so the next
/// start shows it maximised again.
void writeFramePlacement(int left, int top, int width, int height, bool maximised);

}  // namespace tamvel
