// The host's start.
#include "host_start.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/utils.h>

#include "main_frame.h"
#include "platform/com.h"
#include "platform/mirabus_path.h"
#include "platform/registry.h"
#include "settings.h"
#include "tamvel_strings.h"
#include "tamvel_view.h"

namespace tamvel {

namespace com = platform::com;

namespace {

// The braces are part of the value: the same string names the class's registry key and is parsed
// into the CLSID that startServing registers, so the two cannot drift apart.
constexpr const char* kDocumentClassId = "{3E8B6F12-4A7C-4D95-B0E3-7C21A9D45F60}";
constexpr const char* kDocumentProgId = "Tamvel.Document";

/// The document's automation object: it has no members of its own.
class CVarselTamvelDoc final : public com::DispatchObject<CVarselTamvelDoc> {
public:
    // An empty span, so a client can create the object but finds no method or property on it by
    // name.
    static std::span<const com::DispatchMember<CVarselTamvelDoc>> dispatchMembers() { return {}; }
};

/// The class keys of the document under HKEY_CLASSES_ROOT.
std::vector<com::RegKey> documentScript() {
    // One script serves both directions: run() hands it to registerScript to write the keys and to
    // unregisterScript to take them away.
    std::vector<com::RegKey> script;
    script.push_back(com::RegKey(kDocumentProgId)
                         .value("Tamvel Document")
                         .key(com::RegKey("CLSID").value(kDocumentClassId)));
    // Every registered class of the machine lives under the CLSID key, so it is marked noRemove
    // and only the class's own key below it is to go. %MODULE% stands for the program path that
    // run() passes along with the script.
    script.push_back(com::RegKey("CLSID").noRemove().key(
        com::RegKey(kDocumentClassId)
            .value("Tamvel Document")
            .key(com::RegKey("ProgID").value(kDocumentProgId))
            .key(com::RegKey("LocalServer32").value("%MODULE%"))));
    return script;
}

void errorBox(unsigned id) {
    // There is no parent window, as run() calls this before the frame exists.
    platform::gui::messageBox(platform::gui::MessageBoxRequest{
        LoadString(id), LoadString(IDS_ERROR), wxOK | wxICON_ERROR, id, nullptr});
}

}  // namespace

std::string programPath() {
    std::string path = com::programPath();
    // Never returns an empty path, so the help file name built from it is "tamvel.chm" at worst.
    return path.empty() ? std::string("tamvel") : path;
}

HostStart::HostStart() = default;

HostStart::~HostStart() {
    // The toolkit owns the frame, which may outlive this object. Its destroyed handler captures
    // this, so it is taken off here. If the frame went first, the handler has already set frame_
    // to null.
    if (frame_) {
        frame_->setDestroyedHandler(nullptr);
    }
    server_.reset();
    // Zero means that nothing was registered. The class is revoked before its factory is released,
    // and CoUninitialize comes last, as COM objects must not outlive it. Left to the members' own
    // destructors, the releases would come after it.
    if (cookie_ != 0) {
        com::CoRevokeClassObject(cookie_);
    }
    factory_.reset();
    instance_.reset();
    if (comStarted_) {
        com::CoUninitialize();
    }
}

CMainFrame* HostStart::frame() const {
    return frame_;
}

HostStart::Outcome HostStart::run(const platform::gui::CommandLineInfo& commandLine,
                                  std::function<void()> finished) {
    wxBusyCursor busy;
    platform::gui::setMessageBoxCaption(LoadString(IDS_APP_TITLE));
    // A failure here is reported but does not stop the start.
    switch (writeMirabusPathDefault(platform::registry::defaultMirabusPath())) {
        case PathDefaultResult::OpenFailed:
            errorBox(IDS_REGISTRY_OPEN_FAILED);
            break;
        case PathDefaultResult::SetFailed:
            errorBox(IDS_SET_PATH_FAILED);
            break;
        default:
            break;
    }

    instance_ = std::make_unique<SingleInstance>(SingleInstance::sessionFolder(),
                                                 SingleInstance::sessionName());
    if (!commandLine.serving()) {
        if (!instance_->owner()) {
            if (instance_->signalOwner()) {
                return Outcome::SecondStart;
            }
            std::fprintf(stderr, "tamvel: another start holds the session but does not answer\n");
            return Outcome::Failed;
        }
        // Listens before the slow part of the start, so that a later start is answered at once;
        // a request before the frame exists needs nothing, as the frame comes to the front.
        instance_->listen([this] {
            // The request is passed on to the GUI thread, and frame_ is tested only when it runs
            // there, since the frame may come or go in between.
            wxTheApp->CallAfter([this] {
                if (frame_) {
                    frame_->raiseToUser();
                }
            });
        });
    }

    // A failure leaves comStarted_ false, so the destructor does not call CoUninitialize without a
    // matching CoInitialize.
    if (com::FAILED(com::CoInitialize(nullptr))) {
        platform::gui::messageBoxId([](unsigned id) { return LoadString(id); }, IDS_OLE_INIT_FAILED,
                                    wxOK | wxICON_ERROR);
        return Outcome::Failed;
    }
    comStarted_ = true;

    if (commandLine.serving()) {
        return startServing(std::move(finished)) ? Outcome::Serving : Outcome::Failed;
    }
    // The framework's registration switches do their work and end the start: an unregistration
    // that went on to the window registered the class again.
    if (commandLine.regserver || commandLine.unregserver) {
        // When both switches are given, the unregistration wins.
        const com::HRESULT hr =
            commandLine.unregserver
                ? com::unregisterScript(documentScript(), {{"MODULE", programPath()}})
                : com::registerScript(documentScript(), {{"MODULE", programPath()}});
        if (com::FAILED(hr)) {
            // The registry's own message is preferred; the meaning of the HRESULT is printed only
            // when that message is empty.
            const std::string why = platform::registry::lastMessage();
            std::fprintf(stderr, "tamvel: the registration could not be %s: %s\n",
                         commandLine.unregserver ? "removed" : "written",
                         why.empty() ? com::hresultMeaning(hr).c_str() : why.c_str());
            return Outcome::Failed;
        }
        return Outcome::Registered;
    }
    // An ordinary start writes the keys again with the present program path. The result is not
    // looked at, so a user who may not write them still gets the window.
    com::registerScript(documentScript(), {{"MODULE", programPath()}});

    frame_ = new CMainFrame;
    // Keeps frame_ from dangling when the user closes the window: frame(), the raise request and
    // the destructor all test it for null.
    frame_->setDestroyedHandler([this] { frame_ = nullptr; });
    frame_->setHelpFile(programPath() + ".chm");
    frame_->setProgramPath(programPath());
    frame_->SetIcon(wxArtProvider::GetIcon(wxART_HARDDISK, wxART_FRAME_ICON));
    if (startMaximised()) {
        frame_->Maximize(true);
    }
    frame_->Show(true);
    frame_->Raise();
    if (wxTheApp) {
        wxTheApp->SetTopWindow(frame_);
    }
    frame_->view()->initialUpdate();
    // The check runs with the frame already shown. On CheckFailed the caller ends the process with
    // -4.
    if (frame_->view()->control().StartupCheck() != 0) {
        return Outcome::CheckFailed;
    }
    // Without a catalog folder nothing opens and the catalog dialogs are off: say why.
    if (frame_->view()->catalogFolder().empty()) {
        if (const std::string why = mirabusPathProblem(); !why.empty()) {
            platform::gui::messageBox(platform::gui::MessageBoxRequest{
                why, LoadString(IDS_ERROR), wxOK | wxICON_ERROR, 0, frame_});
        }
    }
    return Outcome::Window;
}

bool HostStart::startServing(std::function<void()> finished) {
    std::string err;
    server_ = com::LocalServer::fromEnvironment(&err);
    if (!server_) {
        std::fprintf(stderr, "tamvel: %s\n", err.c_str());
        return false;
    }
    com::CLSID clsid;
    com::guidFromString(kDocumentClassId, &clsid);
    // The factory is held in a member because the registration needs it until the destructor
    // revokes it. The class is registered before the server starts, so it is in place when the
    // first client call is handled.
    factory_ = com::ClassFactory::make(&CVarselTamvelDoc::create);
    com::CoRegisterClassObject(clsid, factory_.get(), com::CLSCTX_LOCAL_SERVER,
                               com::REGCLS_MULTIPLEUSE, &cookie_);
    // Tasks of the server are queued with CallAfter and so run on the GUI thread, not on the
    // thread that hands them over.
    server_->start([](std::function<void()> task) { wxTheApp->CallAfter(std::move(task)); },
                   std::move(finished));
    return true;
}

}  // namespace tamvel
