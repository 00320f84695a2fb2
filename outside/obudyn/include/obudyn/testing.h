// Test support: a folder picked in the foundation library's folder browser.
#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/generic/dirctrlg.h>
#include <wx/testing.h>

#include "obudyn/obudyn.h"
#include "platform/gui/gui.h"

namespace obudyn::testing {

/// Answers the folder browser with `path` (the file system's bytes) chosen.
class PickFolder : public wxExpectModalBase<wxDialog, PickFolder> {
public:
    explicit PickFolder(const std::string& path) : path_(platform::gui::pathToWx(path)) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        auto* tree = platform::gui::findControl<wxGenericDirCtrl>(dlg, kBrowseTree);
        if (dlg->GetName() != kBrowseDialogName || tree == nullptr) {
            return wxID_NONE;
        }
        tree->SetPath(path_);
        return wxID_OK;
    }

private:
    wxString path_;
};

}  // namespace obudyn::testing
