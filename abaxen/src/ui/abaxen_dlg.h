// The calculator's window: the controls of the dialog model, by their control ids.
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "abaxen_dlg_model.h"

class wxBitmap;
class wxCheckBox;
class wxButton;
class wxStaticText;

namespace abaxen {

class CNameList;
class CSPIDEditCtrl;

class CAbaxenDlg : public wxDialog {
public:
    /// A calculator dialog over `manager`, which must outlive it. `programPath` names the
    /// program in the about box; `helpFile` is the file of help requests.
    CAbaxenDlg(wxWindow* parent, CProgIDMgr& manager, std::string programPath = {},
               std::string helpFile = {});
    ~CAbaxenDlg() override;

    /// Set while an automation object owns the dialog; closing it then only hides it.
    void SetAutomationOwned(bool owned) { automationOwned_ = owned; }
    bool IsAutomationOwned() const { return automationOwned_; }
    /// While an automation object owns the dialog: hides it and answers false.
    bool CanExit();

    CAbaxenDlgModel& Model() { return model_; }
    /// An automation client set the manager's ID: while the window is on the screen its fields
    /// show it at once, so that the next edit there does not write the old fields back (a hidden
    /// window reads it when shown).
    void FollowManager();

    /// Command id of the about item (the original's system-menu command).
    static constexpr int kAboutCommand = 16;

private:
    void createControls();
    /// Narrows the number fields and then the name lists as far as the dialog is wider than
    /// its screen.
    void fitScreen();
    void setUpMasks();
    void readControls();
    void showMembers();
    void showRangeMessage(const std::optional<RangeMessage>& message);

    void onNameList(wxCommandEvent& event);
    void onClassList(wxCommandEvent& event);
    void onCategory(wxCommandEvent& event);
    void onNumberText(wxCommandEvent& event);
    void onNumberFocusLost(wxFocusEvent& event);
    void onCheck(wxCommandEvent& event);
    void onProgramIdText(wxCommandEvent& event);
    void onCancelPress(wxMouseEvent& event);
    void onOk(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onShow(wxShowEvent& event);
    void onHelp(wxHelpEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void onAbout(wxCommandEvent& event);
    void cancelEdits();
    void endDialog(int result);

    CAbaxenDlgModel model_;
    std::string programPath_;
    std::string helpFile_;
    bool automationOwned_ = false;
    bool showing_ = false;  // true while the members are written to the controls

    CNameList* manufacturerList_ = nullptr;
    CNameList* category_ = nullptr;
    CNameList* classList_ = nullptr;
    CNameList* usageList_ = nullptr;
    CNameList* channelList_ = nullptr;
    CSPIDEditCtrl* manufacturerNumber_ = nullptr;
    CSPIDEditCtrl* classMajor_ = nullptr;
    CSPIDEditCtrl* classMinor_ = nullptr;
    CSPIDEditCtrl* usageNumber_ = nullptr;
    CSPIDEditCtrl* channelNumber_ = nullptr;
    CSPIDEditCtrl* modelNumber_ = nullptr;
    CSPIDEditCtrl* programId_ = nullptr;
    wxCheckBox* development_ = nullptr;
    wxCheckBox* changeable_ = nullptr;
    wxCheckBox* byProfile_ = nullptr;
    wxStaticText* fieldMap_ = nullptr;
    wxButton* ok_ = nullptr;
    wxButton* cancel_ = nullptr;
};

/// The calculator's picture (bitmap 129) and icon, drawn in code.
wxBitmap AbaxenBitmap(int size);

}  // namespace abaxen
