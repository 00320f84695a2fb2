// The host's one view: it creates the resource editor control, keeps what the control reports
// and forwards the frame's commands to it.
#pragma once

#include <memory>
#include <string>

#include <wx/panel.h>

#include "command_forwarder.h"
#include "enabling_rules.h"
#include "host_state.h"
#include "host_ui.h"
#include "platform/com/events.h"
#include "plentor_tamvel.h"

namespace tamvel {

class EventSink;

class CVarselTamvelView : public wxPanel, private HostUi {
public:
    /// Creates the view in `parent`, then the control in it, and opens the catalog.
    explicit CVarselTamvelView(wxWindow* parent);
    ~CVarselTamvelView() override;

    /// 0, -2 (an exception while creating the control or opening the catalog) or -3 (no control).
    int creationResult() const { return creationResult_; }
    /// The frame's initial update: reads ActiveLanguage and writes it back.
    void initialUpdate();

    CPlentorTamvel& control() { return control_; }
    HostState& state() { return state_; }
    CommandForwarder& forwarder() { return forwarder_; }
    const std::string& catalogFolder() const { return forwarder_.catalogFolder(); }

    /// The rule of a command at this menu update.
    CommandUi commandUi(int id);
    /// Runs the size handler with the last size again.
    void applyLastSize();
    /// The repaint-and-relayout request of the frame and of Remove.
    void requestRepaint() override;
    /// The frame's activation: relayout and focus to the control.
    void activate();
    /// Gives the keyboard focus to the control (the view when there is none).
    void focusControl();

    /// Called by the control's events; `statusChanged` runs after an active-set change.
    void setStatusHandler(std::function<void(const std::string&)> handler) {
        statusHandler_ = std::move(handler);
    }
    void onActiveSet(const std::string& path, int16_t modified);

    /// Replaces the toolkit's file dialogs (tests answer them); empty restores them.
    using FileDialogHandler = std::function<bool(const FileDialogRequest&, std::string*)>;
    void setFileDialogHandler(FileDialogHandler handler) {
        fileDialogHandler_ = std::move(handler);
    }

private:
    // HostUi
    BoxAnswer messageBox(const std::string& text, const std::string& caption, BoxKind kind,
                         unsigned stringId) override;
    void focusView() override;
    bool fileDialog(const FileDialogRequest& request, std::string* path) override;
    bool fileExists(const std::string& path) override;
    void waitCursor(bool on) override;

    int createControl();
    void onSize(wxSizeEvent& event);
    void onPaint(wxPaintEvent& event);

    CPlentorTamvel control_;
    HostState state_;
    CommandForwarder forwarder_;
    platform::com::ComPtr<EventSink> sink_;
    platform::com::ComPtr<platform::com::IConnectionPoint> point_;
    uint32_t cookie_ = 0;
    std::function<void(const std::string&)> statusHandler_;
    FileDialogHandler fileDialogHandler_;
    int creationResult_ = 0;
    wxSize lastSize_;
    bool repaintPending_ = false;
    bool erasePending_ = false;
    int waitDepth_ = 0;
};

/// Set when the view was activated since its last size change (read by the frame).
extern bool gViewActivated;

}  // namespace tamvel
