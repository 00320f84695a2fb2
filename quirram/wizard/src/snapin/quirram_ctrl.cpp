// The snap-in's COM object and the four exports of the library.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/com.h"
#include "quirram/wizard/quirram_ctrl.h"
#include "quirram/wizard/snap_in.h"
#include "quirram/wizard/strings.h"
#include "wizard_runner.h"

namespace quirram {

namespace com = platform::com;

namespace {

// Offers the report wizard to a host as a COM object and exports the functions through which COM
// loads and registers the library. A host reaches the object through its interface methods or
// late-bound through the dispatch table, and both ways share languages_. Report turns the host's
// strings into a request with a title and runs the wizard, with or without windows. The languages
// are taken as they stand at that moment, so a host sets them before it calls Report.
HRESULT CopyOut(BSTR* out, const std::string& latin1) {
    if (out == nullptr) {
        return com::E_POINTER;
    }
    *out = com::bstrFromLatin1(latin1);
    // A null BSTR is a valid empty string in COM, so null means lack of memory only when there was
    // text to copy.
    return *out != nullptr || latin1.empty() ? com::S_OK : com::E_OUTOFMEMORY;
}

// Read again for each report. The value must match exactly, in lower case; an unset variable or
// other text leads to the dialog.
bool HeadlessRequested() {
    const char* mode = std::getenv("QUIRRAM_WIZARD");
    return mode != nullptr && std::strcmp(mode, "headless") == 0;
}

class CQuirramCtrl final : public com::DispatchObject<CQuirramCtrl, IQuirramCtrl> {
public:
    HRESULT get_Languages(BSTR* pVal) override {
        return com::guarded([&] { return CopyOut(pVal, languages_); });
    }
    HRESULT put_Languages(BSTR newVal) override {
        return com::guarded([&] {
            languages_ = com::latin1FromBstr(newVal);
            return com::S_OK;
        });
    }
    HRESULT get_Name(BSTR* pVal) override {
        return com::guarded([&] { return CopyOut(pVal, kProductName); });
    }
    HRESULT get_Manufacturer(BSTR* pVal) override {
        return com::guarded([&] { return CopyOut(pVal, kManufacturer); });
    }
    HRESULT Report(int32_t typeId, BSTR bCatalogLocn, BSTR bStrParam1, BSTR bStrParam2,
                   int32_t* pPtrParam, int32_t*) override {
        // Whatever happens inside the wizard is reported there; the host always gets S_OK.
        com::guarded([&] {
            std::string folder = com::latin1FromBstr(bCatalogLocn);
            std::string set = com::latin1FromBstr(bStrParam1);
            // Cut before the title is built, so the title and the request name the same item.
            std::string item = CutItemText(com::latin1FromBstr(bStrParam2));
            std::string title = BuildTitle(typeId, folder, set, item);
            // The pointer travels on as a plain number and is not dereferenced here.
            auto parameter = reinterpret_cast<uintptr_t>(pPtrParam);
            if (HeadlessRequested()) {
                RunHeadlessWizard(typeId, folder, set, item, parameter, languages_, title);
            } else if (!RunWizardDialog(typeId, folder, set, item, parameter, languages_, title)) {
                ShowMessage("The report wizard cannot be shown: no display", kProductName);
            }
            return com::S_OK;
        });
        return com::S_OK;
    }

    // Each row gives a name, a dispatch id, and then the getter, setter and method. Name and
    // Manufacturer have no setter and are read-only; Report has null in both property places
    // because it is a method. The table is static, so the returned span stays valid after the
    // call.
    static std::span<const com::DispatchMember<CQuirramCtrl>> dispatchMembers() {
        static const com::DispatchMember<CQuirramCtrl> kMembers[] = {
            {"Languages", kDispLanguages,
             [](CQuirramCtrl& self, com::DispatchCall& call) {
                 call.result(std::string_view(self.languages_));
                 return com::S_OK;
             },
             [](CQuirramCtrl& self, com::DispatchCall& call) {
                 std::string value;
                 HRESULT hr = call.args(&value);
                 // The old languages remain when the argument cannot be converted.
                 if (com::SUCCEEDED(hr)) {
                     self.languages_ = value;
                 }
                 return hr;
             }},
            {"Name", kDispName,
             [](CQuirramCtrl&, com::DispatchCall& call) {
                 call.result(std::string_view(kProductName));
                 return com::S_OK;
             }},
            {"Manufacturer", kDispManufacturer,
             [](CQuirramCtrl&, com::DispatchCall& call) {
                 call.result(std::string_view(kManufacturer));
                 return com::S_OK;
             }},
            {"Report", kDispReport, nullptr, nullptr,
             [](CQuirramCtrl& self, com::DispatchCall& call) {
                 int32_t typeId = 0;
                 com::Bstr folder, set, item;
                 int32_t* pointer = nullptr;
                 // The pointer parameter may be left out by a late-bound caller.
                 if (call.count() != 4 && call.count() != 5) {
                     return com::DISP_E_BADPARAMCOUNT;
                 }
                 HRESULT hr = call.arg(0, &typeId);
                 // Arguments 1, 2 and 3 go to folder, set and item in turn, and the first failed
                 // conversion ends the loop with its code in hr.
                 for (uint32_t i = 1; i < 4 && com::SUCCEEDED(hr); ++i) {
                     hr = call.arg(i, i == 1 ? &folder : i == 2 ? &set : &item);
                 }
                 // With four arguments pointer stays null, and Report gets that.
                 if (com::SUCCEEDED(hr) && call.count() == 5) {
                     hr = call.arg(4, &pointer);
                 }
                 if (com::FAILED(hr)) {
                     return hr;
                 }
                 // The three strings live until this lambda returns, so the pointers from get()
                 // last for the whole report.
                 return self.Report(typeId, folder.get(), set.get(), item.get(), pointer, nullptr);
             }},
        };
        return kMembers;
    }

private:
    std::string languages_;
};

const com::ObjectEntry kObjects[] = {
    {kQuirramCtrlClsid, kProgId, kVersionIndependentProgId, kClassDescription,
     com::ThreadingModel::Apartment, &CQuirramCtrl::create},
};
const com::InterfaceEntry kInterfaces[] = {{IQuirramCtrl::kIid, "IQuirramCtrl"}};
const com::TypeLibEntry kTypeLib = {kQuirramLibId, "1.0", "Quirram 1.0 Type Library", kInterfaces};
// Defined after the tables it is given, since objects in one file are initialised in the order of
// their definition.
const com::ComModule gModule(kObjects, &kTypeLib);

}  // namespace

}  // namespace quirram

using quirram::gModule;
namespace com = platform::com;

PLATFORM_COM_EXPORT com::HRESULT DllCanUnloadNow() {
    return gModule.canUnloadNow();
}

PLATFORM_COM_EXPORT com::HRESULT DllGetClassObject(com::REFCLSID clsid, com::REFIID iid,
                                                   void** ppv) {
    return com::guarded([&] { return gModule.getClassObject(clsid, iid, ppv); });
}

PLATFORM_COM_EXPORT com::HRESULT DllRegisterServer() {
    return com::guarded([] {
        // The snap-in key first; only the class registration decides the result, but what
        // could not be written is said.
        std::string err;
        if (!quirram::RegisterSnapIn(&err)) {
            quirram::ShowMessage(err, quirram::kSnapInKey);
        }
        // The address of this function lies inside the library, so the path found is the library's
        // own and not that of the program that loaded it.
        std::string path = com::modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
        // Without a path there is nothing to enter for the classes, so registration ends with an
        // error.
        return path.empty() ? com::E_UNEXPECTED : gModule.registerServer(path);
    });
}

PLATFORM_COM_EXPORT com::HRESULT DllUnregisterServer() {
    return com::guarded([] {
        // The result can be dropped because a failure is shown by the function itself. The classes
        // are unregistered either way, and that alone decides what the caller gets.
        quirram::UnregisterSnapIn();
        return gModule.unregisterServer();
    });
}
