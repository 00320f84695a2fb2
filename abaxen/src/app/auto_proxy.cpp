// The automation object: its dispatch table and the life of its hidden dialog.
#include "app/auto_proxy.h"

#include <wx/app.h>

#include "app/app_state.h"
#include "ui/abaxen_dlg.h"

namespace abaxen {

using namespace platform::com;

namespace {

// Window handles mean nothing to another process here: a dialog is named by its serial
// number in this program instead.
int32_t nextDialogNumber() {
    // The first number given out is 1, because WindowHandle() answers 0 for no dialog.
    static int32_t n = 0;
    return ++n;
}

// The members that work on the program ID fail while no data is loaded.
HRESULT noData(DispatchCall& c) {
    // The load error kept by the manager goes into the exception text, so the client learns why
    // there is no data.
    return c.exception(E_FAIL,
                       CAbaxenAutomation::NoDataMessage(ApplicationManager().GetLoadError()));
}

// The shared end of the text getters: `ok` is the getter's verdict, and `value` counts only when
// it is true.
HRESULT text(DispatchCall& c, bool ok, const std::string& value) {
    if (!ok) {
        return noData(c);
    }
    c.result(std::string_view(value));
    return S_OK;
}

template <class T>
HRESULT value(DispatchCall& c, bool ok, T v) {
    if (!ok) {
        return noData(c);
    }
    c.result(v);
    return S_OK;
}

using Proxy = CAbaxenDlgAutoProxy;

// Takes the getter as a member pointer, so the five name properties differ only in the function
// they pass.
HRESULT getName(Proxy& p, DispatchCall& c, bool (CAbaxenAutomation::*getter)(std::string*)) {
    std::string s;
    bool ok = (p.Automation().*getter)(&s);
    return text(c, ok, s);
}

}  // namespace

std::span<const DispatchMember<Proxy>> Proxy::dispatchMembers() {
    // Each row gives a name, its dispatch id, a getter, a setter and a method. Execute passes null
    // for getter and setter to reach the method slot. The array is static because the returned
    // span only points at it.
    static const DispatchMember<Proxy> kMembers[] = {
        {"Visible", kDispVisible,
         [](Proxy& p, DispatchCall& c) { return value(c, true, p.Automation().GetVisible()); },
         [](Proxy& p, DispatchCall& c) {
             bool show = false;
             HRESULT hr = c.args(&show);
             if (SUCCEEDED(hr)) {
                 p.Automation().SetVisible(show);
             }
             return hr;
         }},
        {"ProgramID", kDispProgramID,
         [](Proxy& p, DispatchCall& c) {
             std::string s;
             bool ok = p.Automation().GetProgramID(&s);
             return text(c, ok, s);
         },
         [](Proxy& p, DispatchCall& c) {
             std::string s;
             HRESULT hr = c.args(&s);
             // The order of the test matters: the setter runs only when the argument was read, so
             // a bad argument cannot replace the ID with an empty text.
             if (SUCCEEDED(hr) && !p.Automation().SetProgramID(s)) {
                 hr = noData(c);
             }
             // `hr` is tested again because noData() may have just replaced it; the dialog is
             // refreshed only after the setter accepted the call.
             if (SUCCEEDED(hr)) {
                 p.DialogFollowsManager();
             }
             return hr;
         }},
        {"Manufacturer", kDispManufacturer,
         [](Proxy& p, DispatchCall& c) {
             return getName(p, c, &CAbaxenAutomation::GetManufacturer);
         }},
        {"Class", kDispClass,
         [](Proxy& p, DispatchCall& c) { return getName(p, c, &CAbaxenAutomation::GetClass); }},
        {"Subclass", kDispSubclass,
         [](Proxy& p, DispatchCall& c) { return getName(p, c, &CAbaxenAutomation::GetSubclass); }},
        {"Transceiver", kDispTransceiver,
         [](Proxy& p, DispatchCall& c) {
             return getName(p, c, &CAbaxenAutomation::GetTransceiver);
         }},
        {"Model", kDispModel,
         [](Proxy& p, DispatchCall& c) {
             std::string s;
             bool ok = p.Automation().GetModel(&s);
             return text(c, ok, s);
         }},
        {"ChangeableInterface", kDispChangeableInterface,
         [](Proxy& p, DispatchCall& c) {
             bool set = false;
             bool ok = p.Automation().GetChangeableInterface(&set);
             return value(c, ok, set);
         },
         [](Proxy&, DispatchCall&) { return S_OK; }},  // accepted and ignored
        {"DataFileVersion", kDispDataFileVersion,
         [](Proxy& p, DispatchCall& c) {
             int32_t v = 0;
             bool ok = p.Automation().GetDataFileVersion(&v);
             return value(c, ok, v);
         },
         [](Proxy& p, DispatchCall& c) {
             int32_t v = 0;
             HRESULT hr = c.args(&v);
             if (SUCCEEDED(hr) && !p.Automation().SetDataFileVersion(v)) {
                 hr = noData(c);
             }
             return hr;
         }},
        {"ChannelType", kDispChannelType,
         [](Proxy& p, DispatchCall& c) {
             return getName(p, c, &CAbaxenAutomation::GetChannelType);
         }},
        {"SPIDHWND", kDispSPIDHWND,
         [](Proxy& p, DispatchCall& c) { return value(c, true, p.Automation().GetSPIDHWND()); }},
        {"UseFTP", kDispUseFTP,
         [](Proxy& p, DispatchCall& c) {
             bool set = false;
             bool ok = p.Automation().GetUseFTP(&set);
             return value(c, ok, set);
         },
         [](Proxy&, DispatchCall&) { return S_OK; }},  // accepted and ignored
        {"Execute", kDispExecute, nullptr, nullptr,
         [](Proxy& p, DispatchCall& c) {
             HRESULT hr = c.expect(0);
             // A call refused for its arguments opens no dialog and sets no result.
             if (SUCCEEDED(hr)) {
                 c.result(p.Automation().Execute());
             }
             return hr;
         }},
    };
    return kMembers;
}

// The manager is asked for once, here, and is null when no data was loaded. manager_ is declared
// before automation_, so it is already set when automation_ receives it; swapping the two
// declarations would pass on an unset pointer.
CAbaxenDlgAutoProxy::CAbaxenDlgAutoProxy()
    : manager_(LoadedManager()), automation_(manager_, *this) {
    createHiddenDialog();
}

CAbaxenDlgAutoProxy::~CAbaxenDlgAutoProxy() {
    destroyDialog();
}

void CAbaxenDlgAutoProxy::createHiddenDialog() {
    // Uses ApplicationManager() and not manager_, because the dialog needs a manager even when no
    // data was loaded and manager_ is null.
    dialog_ = new CAbaxenDlg(nullptr, ApplicationManager(), ProgramPath(), HelpFile());
    dialog_->SetAutomationOwned(true);
    // wxTheApp is null when no application object exists.
    if (wxTheApp) {
        wxTheApp->SetTopWindow(dialog_);
    }
    // Each new dialog gets a new number, so a number that a client read before Execute() no longer
    // matches afterwards.
    handle_ = nextDialogNumber();
}

void CAbaxenDlgAutoProxy::destroyDialog() {
    if (dialog_ == nullptr) {
        return;
    }
    dialog_->SetAutomationOwned(false);
    // wxWidgets deletes a top-level window later, once its pending events are handled. Clearing
    // the pointer at once keeps the other methods away from the dying dialog and makes a second
    // call harmless.
    dialog_->Destroy();
    dialog_ = nullptr;
}

void CAbaxenDlgAutoProxy::DialogFollowsManager() {
    if (dialog_ != nullptr) {
        dialog_->FollowManager();
    }
}

bool CAbaxenDlgAutoProxy::IsVisible() const {
    // Without a dialog, as during Execute(), the answer is false.
    return dialog_ != nullptr && dialog_->IsShown();
}

void CAbaxenDlgAutoProxy::Show(bool show) {
    if (dialog_ == nullptr) {
        return;
    }
    dialog_->Show(show);
    if (show) {
        dialog_->Raise();
    }
}

// Replaces the hidden dialog by a modal one, then makes a new hidden dialog. While the modal one
// runs, dialog_ is null: Show() and DialogFollowsManager() do nothing and WindowHandle() answers
// 0. Both dialogs work on the same manager, so the new hidden one is built on the ID that the
// modal one left there.
bool CAbaxenDlgAutoProxy::Execute() {
    destroyDialog();
    int result = wxID_CANCEL;
    {
        // The inner block destroys the modal dialog before the next hidden one is created.
        CAbaxenDlg modal(nullptr, ApplicationManager(), ProgramPath(), HelpFile());
        result = modal.ShowModal();
    }
    createHiddenDialog();
    return result == wxID_OK;
}

}  // namespace abaxen
