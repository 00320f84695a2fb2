// A page of the report wizard as a toolkit-free model: the state of its controls by control
// id, its buttons, and what it does on activation, on a control's change, on Next and on Back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "quirram/wizard/strings.h"

namespace quirram {

class CSheet;

/// Dialog ids of the pages, in sheet order.
namespace dialog {
inline constexpr int kWelcome = 202;
inline constexpr int kUser = 204;
inline constexpr int kLanguages = 205;
inline constexpr int kTools = 206;
inline constexpr int kAutoDependencies = 207;
inline constexpr int kServer = 208;
inline constexpr int kFinish = 209;
inline constexpr int kProgress = 210;
}  // namespace dialog

/// The control ids every page shares.
namespace control {
inline constexpr int kExplanation = 202;
inline constexpr int kBitmap = 219;
}  // namespace control

/// The wizard buttons a page offers.
enum WizardButtons : unsigned {
    kNoButtons = 0,
    kBack = 1,
    kNext = 2,
    kFinish = 4,
    kDisabledFinish = 8,
};

/// What the user did to a control.
enum class ControlEvent { Changed, Clicked, SelectionChanged, DoubleClicked };

/// The state of one control that the view shows and the page reads.
struct ControlState {
    std::string text;  ///< an edit's or label's text; a list's text is its selected item
    bool checked = false;
    bool enabled = true;
    std::vector<std::string> items;  ///< the items of a list, in shown order
    int selection = -1;              ///< the selected item, -1 for none
};

class CPage {
public:
    CPage(int dialogId, uint32_t captionId) : dialogId_(dialogId), captionId_(captionId) {}
    virtual ~CPage() = default;
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;

    int GetDialogId() const { return dialogId_; }
    std::string GetCaption() const { return LoadText(captionId_); }

    /// Called the first time the page is shown: it reads the preferences as they stand then.
    void Initialize(CSheet& sheet);
    bool IsInitialized() const { return initialized_; }

    virtual void OnSetActive(CSheet& sheet) { (void)sheet; }
    /// After the view has put what the user did into the control's state.
    virtual void OnControl(CSheet& sheet, int id, ControlEvent event) {
        (void)sheet, (void)id, (void)event;
    }
    /// The page that Next goes to, or -1 to stay. By default: push this page's id and go to the
    /// next page in sheet order.
    virtual int OnWizardNext(CSheet& sheet);
    /// The page that Back goes to, or -1 to stay. By default the page on top of the history.
    virtual int OnWizardBack(CSheet& sheet);
    /// Whether the wizard may be cancelled now.
    virtual bool OnQueryCancel(CSheet& sheet) {
        (void)sheet;
        return true;
    }
    /// Finish was pressed on this page; false keeps the wizard open.
    virtual bool OnWizardFinish(CSheet& sheet) {
        (void)sheet;
        return true;
    }

    virtual unsigned GetButtons() const { return buttons_; }
    /// Whether the sheet's Cancel button is enabled.
    virtual bool CanCancelNow() const { return true; }

    /// The control's state, made when the page has none yet.
    ControlState& Control(int id) { return controls_[id]; }
    /// Null when the page has no such control.
    const ControlState* FindControl(int id) const;
    const std::map<int, ControlState>& GetControls() const { return controls_; }

protected:
    virtual void OnInitDialog(CSheet& sheet) { (void)sheet; }

    /// The explanation (control 202): a string id formatted with arguments.
    template <typename... Args>
    void SetExplanation(uint32_t id, const Args&... args) {
        Control(control::kExplanation).text = FormatText(id, args...);
    }
    template <typename... Args>
    void SetTextId(int control, uint32_t id, const Args&... args) {
        Control(control).text = FormatText(id, args...);
    }
    void SetCheck(int id, bool checked) { Control(id).checked = checked; }
    void Enable(int id, bool enabled) { Control(id).enabled = enabled; }
    void SetButtons(unsigned buttons) { buttons_ = buttons; }

private:
    int dialogId_;
    uint32_t captionId_;
    bool initialized_ = false;
    unsigned buttons_ = kBack | kNext;
    std::map<int, ControlState> controls_;
};

}  // namespace quirram
