// The editor's application and its start.
#include "pemlin_app.h"

#include <sys/stat.h>

#include "main_frame.h"
#include "pemlin/app_settings.h"
#include "pemlin/strings.h"
#include "platform/base/format.h"
#include "platform/base/latin1.h"
#include "pml_edit.h"
#include "pml_tree_view.h"

namespace pemlin::ui {

CMainFrame* StartMainWindow(const std::string& path) {
    auto* frame = new CMainFrame();
    if (!path.empty() && !frame->Doc().OpenReportFolder(path)) {
        frame->Destroy();
        return nullptr;
    }
    frame->Show();
    return frame;
}

CMainFrame* StartFromCommandLine(const platform::gui::CommandLineInfo& commandLine) {
    std::string path = commandLine.fileName;
    for (const std::string& word : commandLine.unknownSwitches) {
        // A file of the folder may begin with '-'; the argument is the name as it stands.
        struct stat st {};
        if (::lstat(word.c_str(), &st) == 0) {
            if (path.empty()) {
                path = word;
            }
            continue;
        }
        // Started as if nothing had been asked, the editor left a mistyped path unnoticed. No
        // window has named the boxes yet.
        platform::gui::setMessageBoxCaption(loadString(kIdsAppTitle));
        platform::gui::messageBox(
            platform::base::format("Unknown switch \"%s\".\r\nStart the editor with the path of a "
                                   "report folder or of a file in it, such as its usage.xml.",
                                   platform::base::pathAsShown(word)),
            wxOK | wxICON_ERROR);
        return nullptr;
    }
    return StartMainWindow(path);
}

bool CPemlinApp::InitInstance() {
    CMainFrame* frame = StartFromCommandLine(commandLine());
    if (!frame) {
        return false;  // the open said why
    }
    SetTopWindow(frame);
    SetFrame(frame);
    SetDoc(&frame->Doc());
    SetTree(frame->TreeView());
    SetEdit(frame->Editor());
    frame->Bind(wxEVT_DESTROY, [this, frame](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == frame) {
            SetFrame(nullptr);
            SetDoc(nullptr);
            SetTree(nullptr);
            SetEdit(nullptr);
        }
    });
    // Lets the report generator find the program; failures are silent.
    RegisterProgramPath(runningProgramPath());
    return true;
}

}  // namespace pemlin::ui
