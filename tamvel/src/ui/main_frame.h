// The host's main frame: menus, accelerators, tool bar, status bar panes and window placement
// around the one view.
#pragma once

#include <functional>
#include <string>

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/timer.h>

namespace tamvel {

class CVarselTamvelView;

class CMainFrame : public wxFrame {
public:
    /// Creates the frame at its stored placement with the view inside.
    CMainFrame();

    CVarselTamvelView* view() const { return view_; }
    /// The tool bar, docked at the top at first; the user may dock it on any side.
    wxAuiToolBar* toolBar() const { return toolBar_; }
    wxAuiManager& docking() { return docking_; }
    /// Brings the frame, or the modal dialog in front of it, to the user (a later start asks).
    void raiseToUser();
    /// The help file that help requests name.
    void setHelpFile(std::string file) { helpFile_ = std::move(file); }
    /// The program path the about box receives.
    void setProgramPath(std::string path) { programPath_ = std::move(path); }
    /// Runs when the frame is destroyed.
    void setDestroyedHandler(std::function<void()> handler) { destroyed_ = std::move(handler); }
    ~CMainFrame() override;

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
    /// The width at which the message pane shows every prompt whole.
    int widthForPrompts() const;
    void onCommand(wxCommandEvent& event);
    void onUpdateCommand(wxUpdateUIEvent& event);
    void onClose(wxCloseEvent& event);
    void onActivate(wxActivateEvent& event);
    void onIdle(wxIdleEvent& event);
    void onStatusMotion(wxMouseEvent& event);
    void onAbout(wxCommandEvent& event);
    void showHelp(int topic);
    void storePlacement();

    wxAuiManager docking_;
    wxAuiToolBar* toolBar_ = nullptr;
    CVarselTamvelView* view_ = nullptr;
    std::string helpFile_;
    std::string programPath_;
    bool placementStored_ = false;
    /// The item type of the selection that the menus' texts were last brought up to (-1: none
    /// yet, -2: never).
    int menuTextsFor_ = -2;
    std::function<void()> destroyed_;
};

}  // namespace tamvel
