// A report snap-in for tests: registers under the snap-in key, runs a scripted wizard that
// finishes by itself, writes a small report of every set and opens its index page.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "dorvan/dorvan.h"
#include "platform/com.h"
#include "platform/registry.h"
#include "platform/shell.h"

using namespace platform::com;
namespace reg = platform::registry;

namespace {

// Serves one COM object whose Report method stands in for a real report generator, so a test can
// check the call and the output without a user. Registration writes the snap-in key, and the test
// then adds its report folder to that key. A Report call runs the dialog, reads the folder back
// from the registry, lists the sets through the Vesk catalog functions, writes the files and hands
// the index page to the desktop opener. The Languages property must be set before Report for its
// value to appear in the recorded call.
constexpr const char* kClsid = "{9C4D2B10-6E3A-4B7F-8D21-5A0F3C7E9B42}";
// registerTestSnapIn spells out this same path when it adds the folder value, so the two must
// change together.
constexpr const char* kSnapInKey = "SOFTWARE\\Mirabus\\Tamvel\\SnapIns\\Quenvar.Quirram.1";

/// The folder the test chose for reports: the snap-in key's value "TestReportFolder".
std::string reportFolder() {
    reg::Key key;
    std::string folder;
    // A key that does not open leaves the folder empty, which report() takes as a request to write
    // nothing.
    if (reg::Key::root(reg::Hive::LocalMachine).open(kSnapInKey, reg::kRead, key) ==
        reg::kSuccess) {
        key.readText("TestReportFolder", &folder);
    }
    return folder;
}

/// The sets of the catalog, named by their type files.
std::vector<std::string> setNames(const std::string& catalogFolder) {
    std::vector<std::string> names;
    VeskCatalogHandle cat = 0;
    if (VeskOpenCatalog(catalogFolder.c_str(), 1, &cat) != VESK_OK) {
        // An empty list still gives a valid report: the index page is written with no entries.
        return names;
    }
    uint16_t types = 0;
    VeskGetCatalogInfo(cat, nullptr, nullptr, nullptr, &types, nullptr, nullptr);
    // Type files are numbered from 1, so a count of 3 asks for files 1, 2 and 3. The count starts
    // at 0, so the loop does nothing if the info call leaves it untouched.
    for (uint16_t i = 1; i <= types; ++i) {
        char path[1024] = {};
        // Set anew on each turn, because the call receives its address along with the buffer.
        uint32_t len = sizeof path;
        if (VeskCatalogGetFile(cat, VESK_FILE_TYPE, i, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, path, &len) == VESK_OK) {
            std::string p = path;
            // For "/cat/abc.x.y" the base is "abc.x.y" and the name "abc", cut at the first dot.
            // Without a slash, npos + 1 wraps to 0 and the whole path is the base.
            std::string base = p.substr(p.find_last_of('/') + 1);
            names.push_back(base.substr(0, base.find('.')));
        }
    }
    VeskCloseCatalog(cat);
    return names;
}

/// A wizard of one page that presses its own Finish button once shown.
class ScriptedWizard : public wxDialog {
public:
    explicit ScriptedWizard(const std::string& title)
        : wxDialog(nullptr, wxID_ANY, "Report Generator", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE, "StubReportWizard"),
          timer_(this) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(title.c_str())), 0, wxALL,
                   12);
        sizer->Add(new wxButton(this, wxID_OK, "Finish"), 0, wxALL | wxALIGN_RIGHT, 12);
        SetSizerAndFit(sizer);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndModal(wxID_OK); });
        // Fires once after 200 ms. The event is handled by the loop that ShowModal runs, so
        // EndModal finds the dialog already modal.
        timer_.StartOnce(200);
    }

private:
    // Constructed with the dialog as its owner, which is why the Bind call on the dialog receives
    // its events.
    wxTimer timer_;
};

class SnapIn final : public DispatchObject<SnapIn> {
public:
    HRESULT report(int32_t typeId, const std::string& catalog, const std::string& set,
                   const std::string& item) {
        ScriptedWizard wizard("Report of type " + std::to_string(typeId));
        wizard.ShowModal();
        std::string out = reportFolder();
        if (out.empty()) {
            return S_OK;
        }
        ::mkdir(out.c_str(), 0777);
        // The temporary stream closes at the end of the statement, so the line is on file before
        // the index is begun. Type 2 with set "abc" gives "2|catalog|abc|item|languages".
        std::ofstream(out + "/report-call.txt")
            << typeId << "|" << catalog << "|" << set << "|" << item << "|" << languages_ << "\n";
        std::ofstream index(out + "/index.html");
        index << "<html><body><h1>Resource catalog</h1><ul>\n";
        for (const auto& name : setNames(catalog)) {
            ::mkdir((out + "/" + name).c_str(), 0777);
            std::ofstream(out + "/" + name + "/nvs.xml") << "<nvs set=\"" << name << "\"/>\n";
            index << "<li><a href=\"" << name << "/nvs.xml\">" << name << "</a></li>\n";
        }
        index << "</ul></body></html>\n";
        // Closing flushes the page; otherwise the opener could start on an incomplete file.
        index.close();
        platform::shell::desktopOpener().OpenDocument(out + "/index.html");
        return S_OK;
    }

    static std::span<const DispatchMember<SnapIn>> dispatchMembers() {
        // Static, because the returned span only points at the table and must stay valid after the
        // return.
        static const DispatchMember<SnapIn> kMembers[] = {
            {"Languages", 1,
             [](SnapIn& s, DispatchCall& c) {
                 c.result(std::string_view(s.languages_));
                 return S_OK;
             },
             [](SnapIn& s, DispatchCall& c) { return c.args(&s.languages_); }},
            {"Name", 2,
             [](SnapIn&, DispatchCall& c) {
                 c.result(std::string_view("Report Generator"));
                 return S_OK;
             }},
            {"Manufacturer", 3,
             [](SnapIn&, DispatchCall& c) {
                 c.result(std::string_view("Quenvar Corporation"));
                 return S_OK;
             }},
            {"Report", 4, nullptr, nullptr,
             [](SnapIn& s, DispatchCall& c) {
                 int32_t typeId = 0;
                 int32_t* pointer = nullptr;
                 std::string catalog, set, item;
                 // Arguments that do not unpack end the call here, before a dialog is shown or a
                 // file written.
                 HRESULT hr = c.args(&typeId, &catalog, &set, &item, &pointer);
                 if (FAILED(hr)) {
                     return hr;
                 }
                 hr = s.report(typeId, catalog, set, item);
                 c.result(int32_t{0});
                 return hr;
             }},
        };
        return kMembers;
    }

private:
    // Empty until a client sets Languages; kept for the object's lifetime, so later reports repeat
    // it.
    std::string languages_;
};

CLSID clsid() {
    CLSID id;
    guidFromString(kClsid, &id);
    return id;
}

const ObjectEntry kObjects[] = {
    {clsid(), "Quenvar.Quirram.1", "Quenvar.Quirram", "QuirramCtrl Class",
     ThreadingModel::Apartment, &SnapIn::create},
};
// Must stay below kObjects: within one source file, globals are initialised in order of
// definition.
const ComModule gModule(kObjects);

}  // namespace

PLATFORM_COM_EXPORT HRESULT DllGetClassObject(REFCLSID id, REFIID iid, void** ppv) {
    return gModule.getClassObject(id, iid, ppv);
}

PLATFORM_COM_EXPORT HRESULT DllCanUnloadNow() {
    return gModule.canUnloadNow();
}

PLATFORM_COM_EXPORT HRESULT DllRegisterServer() {
    return guarded([] {
        reg::Key key;
        if (reg::Key::root(reg::Hive::LocalMachine).create(kSnapInKey, reg::kAllAccess, key) ==
            reg::kSuccess) {
            key.setText("Name", "Report Generator");
            key.setDword("ApiVersion", 1);
            key.setDword("Type", 1);
            key.setText("Manufacturer", "Quenvar Corporation");
            // Must match the versioned program name in kObjects, under which the class is
            // registered.
            key.setText("Server", "Quenvar.Quirram.1");
            key.setText("BuildDate", "Dec 18 2026, 12:00:00");
            key.setDword("Capabilities", 255);
        }
        // The address of a function in this library serves to find the library's own file, which
        // is the path to register.
        std::string path = modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
        return path.empty() ? E_UNEXPECTED : gModule.registerServer(path);
    });
}

PLATFORM_COM_EXPORT HRESULT DllUnregisterServer() {
    // Removes the whole key, including the report folder the test stored there.
    reg::Key::root(reg::Hive::LocalMachine).deleteTree(kSnapInKey);
    return gModule.unregisterServer();
}
