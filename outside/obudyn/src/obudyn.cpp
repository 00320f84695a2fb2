// The about box and the folder browser on wxWidgets.
#include "obudyn/obudyn.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/generic/dirctrlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "platform/gui/gui.h"
#include "platform/gui/message_dialog.h"

using platform::gui::pathFromWx;
using platform::gui::pathToWx;
using platform::gui::toWx;

namespace {

// The program's name from its path: the file name without extension, as its menus write it.
wxString programName(const char* programPath) {
    wxString name = wxFileName(platform::gui::pathToShow(programPath ? programPath : "")).GetName();
    if (!name.empty()) {
        name[0] = wxToupper(name[0]);
    }
    return name;
}

// The folder the browser opens at: the one named, or the nearest one above it that exists (a
// folder typed but not made yet, a file's name); the home folder when none is named or found.
wxString startFolder(const std::string& named) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = named.empty() ? fs::path() : fs::absolute(named, ec);
    while (!folder.empty() && !ec && !fs::is_directory(folder, ec)) {
        fs::path parent = folder.parent_path();
        folder = parent == folder ? fs::path() : parent;
        ec.clear();
    }
    if (folder.empty() || ec) {
        return wxGetHomeDir();
    }
    // "/out/" names the folder "/out", which the tree finds only without the slash.
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    return pathToWx(folder.string());
}

}  // namespace

void QuenvarAboutDialogEx(const char* programPath, const wxBitmap* bitmap, const char* firstText,
                          const char* secondText, ObuProduct /*product*/, unsigned /*value*/,
                          wxWindow* owner) {
    const wxString name = programName(programPath);
    const wxString title = name.empty() ? wxString("About") : "About " + name;
    wxDialog dlg(owner, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                 obudyn::kAboutDialogName);
    const int gap = dlg.FromDIP(12);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (bitmap != nullptr && bitmap->IsOk()) {
        row->Add(new wxStaticBitmap(&dlg, obudyn::kAboutBitmap, *bitmap), 0, wxALL, gap);
    }
    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(&dlg, obudyn::kAboutProgramName, name);
    heading->SetFont(heading->GetFont().Bold().Larger());
    texts->Add(heading, 0, wxBOTTOM, gap);
    const char* lines[] = {firstText, secondText};
    const int ids[] = {obudyn::kAboutFirstText, obudyn::kAboutSecondText};
    for (int i = 0; i < 2; ++i) {
        if (lines[i] != nullptr && *lines[i] != '\0') {
            texts->Add(new wxStaticText(&dlg, ids[i], toWx(lines[i])), 0, wxBOTTOM, gap / 2);
        }
    }
    row->Add(texts, 1, wxALL | wxALIGN_CENTER_VERTICAL, gap);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(row, 1, wxEXPAND);
    // A strut as wide as the title needs, so the title bar shows it whole.
    all->Add(platform::gui::titleBarWidth(dlg, title), 0);
    auto* ok = new wxButton(&dlg, wxID_OK, "OK");
    ok->SetDefault();
    all->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    dlg.SetSizerAndFit(all);
    dlg.CentreOnParent();
    dlg.ShowModal();
}

int ObuBrowseFolder(wxWindow* owner, char* path, const char* title, uint32_t /*flags*/,
                    int /*reserved*/) {
    if (path == nullptr) {
        return 0;
    }
    std::string start(path, strnlen(path, kObuPathSize));
    // A tree of folders in a dialog of our own: it answers its path at once, where the
    // native chooser only knows it after its own event loop.
    wxDialog dlg(owner, wxID_ANY, toWx(title ? title : ""), wxDefaultPosition, wxSize(420, 480),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, obudyn::kBrowseDialogName);
    auto* tree = new wxGenericDirCtrl(&dlg, obudyn::kBrowseTree, startFolder(start),
                                      wxDefaultPosition, wxDefaultSize, wxDIRCTRL_DIR_ONLY);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(&dlg, wxID_ANY, toWx(title ? title : "")), 0, wxALL, 8);
    all->Add(tree, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(dlg.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    dlg.SetSizer(all);
    if (dlg.ShowModal() != wxID_OK) {
        return 0;
    }
    std::string chosen = pathFromWx(tree->GetPath());
    // A path cut to fit would name another folder.
    if (chosen.empty() || chosen.size() >= static_cast<size_t>(kObuPathSize)) {
        return 0;
    }
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return 1;
}
