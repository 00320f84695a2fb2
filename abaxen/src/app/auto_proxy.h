// The automation object "Abaxen.Abaxen": a hidden calculator dialog and its 13 members.
#pragma once

#include <span>

#include "abaxen_automation.h"
#include "platform/com.h"

namespace abaxen {

class CAbaxenDlg;

class CAbaxenDlgAutoProxy final : public platform::com::DispatchObject<CAbaxenDlgAutoProxy>,
                                  public IAutomationDialog {
public:
    /// Runs on the GUI thread: creates the hidden dialog and keeps the program alive.
    CAbaxenDlgAutoProxy();
    ~CAbaxenDlgAutoProxy() override;

    static std::span<const platform::com::DispatchMember<CAbaxenDlgAutoProxy>> dispatchMembers();

    bool IsVisible() const override;
    void Show(bool show) override;
    int32_t WindowHandle() const override { return dialog_ ? handle_ : 0; }
    bool Execute() override;

    CAbaxenAutomation& Automation() { return automation_; }
    /// The client changed the program ID: the object's dialog shows it, at once when it is on
    /// the screen.
    void DialogFollowsManager();

private:
    void createHiddenDialog();
    void destroyDialog();

    CAbaxenDlg* dialog_ = nullptr;
    CProgIDMgr* manager_;
    int32_t handle_ = 0;
    CAbaxenAutomation automation_;
};

}  // namespace abaxen
