// The foundation library's about box and folder browser.
#pragma once

#include <cstdint>

class wxBitmap;
class wxWindow;

/// Which product's about box is shown; the values are the callers' own (4, 8, 64).
enum ObuProduct : int {};

/// The size of the path buffer of ObuBrowseFolder, terminator included.
constexpr int kObuPathSize = 260;

/// Shows the about box of the calling program modally and returns when the user closes it:
/// "About <program>" over the bitmap, the program's name and the texts that are not empty, sized
/// so that its title shows whole. `programPath` names the program (its file name without
/// extension, first letter upper-case, is the name); `bitmap` may be null; the texts may be null
/// or empty and are Latin-1; `product` and `value` are accepted as the callers pass them;
/// `owner` may be null.
void QuenvarAboutDialogEx(const char* programPath, const wxBitmap* bitmap, const char* firstText,
                          const char* secondText, ObuProduct product, unsigned value,
                          wxWindow* owner);

/// Lets the user pick a folder. `path` is a buffer of kObuPathSize characters whose text, when
/// not empty, is the folder to start in (or the nearest folder above it that exists; a relative
/// one is taken from the working folder); empty, the browser starts at the home folder.
/// Non-zero when a folder was chosen: `path` then holds it as the file system names it. Zero
/// when the user cancelled or the chosen path does not fit the buffer: the buffer is then
/// unchanged. `flags` is accepted as the callers pass it.
int ObuBrowseFolder(wxWindow* owner, char* path, const char* title, uint32_t flags, int reserved);

namespace obudyn {

/// Window ids and names of the about box and the folder browser, for tests.
constexpr const char* kAboutDialogName = "QuenvarAbout";
constexpr int kAboutProgramName = 1101;
constexpr int kAboutFirstText = 1102;
constexpr int kAboutSecondText = 1103;
constexpr int kAboutBitmap = 1104;
constexpr const char* kBrowseDialogName = "ObuBrowseFolder";
/// The folder tree of the browser (a wxGenericDirCtrl).
constexpr int kBrowseTree = 1201;

}  // namespace obudyn
