// The editor's application and its start.
#include "pemlin_app.h"

#include "main_frame.h"
#include "pemlin/app_settings.h"
#include "pemlin/strings.h"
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

bool CPemlinApp::InitInstance() {
    CMainFrame* frame = StartMainWindow(commandLine().fileName);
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
