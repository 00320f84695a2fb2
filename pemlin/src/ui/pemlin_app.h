// The editor's application: its start and the four pointers through which its parts meet.
#pragma once

#include "platform/gui/gui.h"

namespace pemlin {
class CPmlDoc;
}

namespace pemlin::ui {

class CMainFrame;
class CPmlEdit;
class CPmlTreeView;

class CPemlinApp : public platform::gui::Application {
public:
    bool InitInstance() override;

    CPmlDoc* GetDoc() const { return doc_; }
    void SetDoc(CPmlDoc* doc) { doc_ = doc; }
    CMainFrame* GetFrame() const { return frame_; }
    void SetFrame(CMainFrame* frame) { frame_ = frame; }
    CPmlTreeView* GetTree() const { return tree_; }
    void SetTree(CPmlTreeView* tree) { tree_ = tree; }
    CPmlEdit* GetEdit() const { return edit_; }
    void SetEdit(CPmlEdit* edit) { edit_ = edit; }

private:
    CPmlDoc* doc_ = nullptr;
    CMainFrame* frame_ = nullptr;
    CPmlTreeView* tree_ = nullptr;
    CPmlEdit* edit_ = nullptr;
};

/// Creates the main window, opens path when it is not empty and shows the window; null when
/// the open failed (its message was shown). The window is the caller's to show and destroy.
CMainFrame* StartMainWindow(const std::string& path);

/// Starts as the command line asks: the window on the path it names (StartMainWindow). A '-'
/// word that is no switch of the toolkit's and names no file is named in a message, and the
/// start ends (null) as after a path that does not open.
CMainFrame* StartFromCommandLine(const platform::gui::CommandLineInfo& commandLine);

}  // namespace pemlin::ui
