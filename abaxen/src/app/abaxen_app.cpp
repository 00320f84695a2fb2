// The calculator's start: a window for a user, or an automation server for a client.
#include <cstdio>
#include <memory>
#include <string>

#include <wx/app.h>

#include "abaxen_automation.h"
#include "abaxen_strings.h"
#include "app/app_state.h"
#include "app/auto_proxy.h"
#include "platform/com.h"
#include "platform/gui/gui.h"
#include "registration.h"
#include "ui/abaxen_dlg.h"

namespace abaxen {

namespace com = platform::com;

class CAbaxenApp : public platform::gui::Application {
public:
    bool InitInstance() override {
        if (com::FAILED(com::CoInitialize(nullptr))) {
            platform::gui::messageBoxId([](unsigned id) { return LoadString(id); },
                                        IDS_OLE_INIT_FAILED);
            return false;
        }
        comStarted_ = true;
        // No help viewer ships here; the name only travels with help requests.
        SetHelpFile(ProgramPath() + ".chm");
        LoadApplicationData();
        platform::gui::setMessageBoxCaption("Abaxen");
        if (commandLine().serving()) {
            return startServing();
        }
        RegisterServer(ProgramPath());
        userStart_ = true;
        return true;
    }

    int OnRun() override {
        if (userStart_) {
            // The calculator runs without names; the user learns why.
            if (!LoadedManager()) {
                platform::gui::messageBox(
                    CAbaxenAutomation::NoDataMessage(ApplicationManager().GetLoadError()) +
                        "\nThe calculator runs without names.",
                    wxOK | wxICON_EXCLAMATION);
            }
            CAbaxenDlg dlg(nullptr, ApplicationManager(), ProgramPath(), HelpFile());
            dlg.ShowModal();
            return 0;
        }
        return wxApp::OnRun();
    }

    int OnExit() override {
        server_.reset();
        if (cookie_ != 0) {
            com::CoRevokeClassObject(cookie_);
        }
        factory_.reset();
        if (comStarted_) {
            com::CoUninitialize();
        }
        return wxApp::OnExit();
    }

private:
    bool startServing() {
        std::string err;
        server_ = com::LocalServer::fromEnvironment(&err);
        if (!server_) {
            std::fprintf(stderr, "abaxen: %s\n", err.c_str());
            return false;
        }
        com::CLSID clsid;
        com::guidFromString(kClassId, &clsid);
        factory_ = com::ClassFactory::make(&CAbaxenDlgAutoProxy::create);
        // Each client object gets a program of its own.
        com::CoRegisterClassObject(clsid, factory_.get(), com::CLSCTX_LOCAL_SERVER,
                                   com::REGCLS_SINGLEUSE, &cookie_);
        // The hidden dialog is replaced on Execute: that must not end the program.
        SetExitOnFrameDelete(false);
        server_->start([](std::function<void()> task) { wxTheApp->CallAfter(std::move(task)); },
                       [this] { ExitMainLoop(); });
        return true;
    }

    bool comStarted_ = false;
    bool userStart_ = false;
    std::unique_ptr<com::LocalServer> server_;
    com::ComPtr<com::ClassFactory> factory_;
    uint32_t cookie_ = 0;
};

}  // namespace abaxen

int main(int argc, char** argv) {
    using namespace abaxen;
    SetProgramPath(platform::com::programPath());
    platform::gui::CommandLineInfo cmd = platform::gui::parseCommandLine(argc, argv);
    // Registration needs no window: it ends before the toolkit starts.
    // The words are asked for by a person or a script: a refusal is told, with the reason.
    std::string why;
    if (cmd.regserver) {
        if (!RegisterServer(ProgramPath(), &why)) {
            std::fprintf(stderr, "abaxen: the registration could not be written: %s\n",
                         why.c_str());
            return 1;
        }
        return 0;
    }
    if (cmd.unregserver) {
        if (!UnregisterServer(&why)) {
            std::fprintf(stderr, "abaxen: the registration could not be removed: %s\n",
                         why.c_str());
            return 1;
        }
        return 0;
    }
    wxApp::SetInstance(new CAbaxenApp);
    return platform::gui::runProgram(argc, argv);
}
