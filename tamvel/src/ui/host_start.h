// The host's start, shared by the program and its tests: the platform-folder default, one
// instance per session, automation serving, the frame and the control's start-up check.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/com/local_server.h"
#include "platform/com/object.h"
#include "platform/gui/gui.h"
#include "single_instance.h"

namespace tamvel {

class CMainFrame;

class HostStart {
public:
    enum class Outcome {
        Window,       ///< the frame is shown
        Serving,      ///< started by an automation client: no window, serving its object
        SecondStart,  ///< another start owns the session and was asked to come forward
        Failed,       ///< start-up stopped (the reason was shown or is on standard error)
        CheckFailed,  ///< the control's start-up check failed: the process must end with -4
        Registered,   ///< "-Regserver" or "-Unregserver": the class keys were written or removed
    };

    HostStart();
    ~HostStart();
    HostStart(const HostStart&) = delete;
    HostStart& operator=(const HostStart&) = delete;

    /// Runs the start for `commandLine`. `finished` is called on the GUI thread when a served
    /// client has gone.
    Outcome run(const platform::gui::CommandLineInfo& commandLine, std::function<void()> finished);

    /// The frame of a Window start (the toolkit owns it; null once it is destroyed).
    CMainFrame* frame() const;

private:
    bool startServing(std::function<void()> finished);

    CMainFrame* frame_ = nullptr;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<platform::com::LocalServer> server_;
    platform::com::ComPtr<platform::com::ClassFactory> factory_;
    uint32_t cookie_ = 0;
    bool comStarted_ = false;
};

/// The program's own path, for the about box, the help file and its class registration.
std::string programPath();

}  // namespace tamvel
