// The about box and the folder browser on wxWidgets.
#include "obudyn/obudyn.h"

#include <cstring>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/generic/dirctrlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "platform/gui/gui.h"

using platform::gui::fromWx;
using platform::gui::toWx;

void QuenvarAboutDialogEx(const char* programPath, const wxBitmap* bitmap, const char* firstText,
                          const char* secondText, ObuProduct /*product*/, unsigned /*value*/,
                          wxWindow* owner) {
    wxString name = wxFileName(toWx(programPath ? programPath : "")).GetName();
    wxDialog dlg(owner, wxID_ANY, "About " + name, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE, obudyn::kAboutDialogName);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (bitmap != nullptr && bitmap->IsOk()) {
        row->Add(new wxStaticBitmap(&dlg, obudyn::kAboutBitmap, *bitmap), 0, wxALL, 10);
    }
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(&dlg, obudyn::kAboutProgramName, name), 0, wxBOTTOM, 8);
    const char* lines[] = {firstText, secondText};
    const int ids[] = {obudyn::kAboutFirstText, obudyn::kAboutSecondText};
    for (int i = 0; i < 2; ++i) {
        if (lines[i] != nullptr && *lines[i] != '\0') {
            texts->Add(new wxStaticText(&dlg, ids[i], toWx(lines[i])), 0, wxBOTTOM, 4);
        }
    }
    row->Add(texts, 1, wxALL, 10);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(row, 1, wxEXPAND);
    all->Add(new wxButton(&dlg, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 10);
    dlg.SetSizerAndFit(all);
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
    auto* tree = new wxGenericDirCtrl(&dlg, obudyn::kBrowseTree,
                                      start.empty() ? wxString(wxGetHomeDir()) : toWx(start),
                                      wxDefaultPosition, wxDefaultSize, wxDIRCTRL_DIR_ONLY);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(&dlg, wxID_ANY, toWx(title ? title : "")), 0, wxALL, 8);
    all->Add(tree, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(dlg.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    dlg.SetSizer(all);
    if (dlg.ShowModal() != wxID_OK) {
        return 0;
    }
    std::string chosen = fromWx(tree->GetPath());
    // A path cut to fit would name another folder.
    if (chosen.empty() || chosen.size() >= static_cast<size_t>(kObuPathSize)) {
        return 0;
    }
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return 1;
}
