// Runs the report wizard's window for one request of the snap-in.
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>

#include "platform/shell.h"
#include "quirram/wizard/strings.h"
#include "wizard_dialog.h"
#include "wizard_runner.h"

namespace quirram {

bool RunWizardDialog(int32_t typeId, const std::string& folder, const std::string& set,
                     const std::string& item, uintptr_t parameter, const std::string& languages,
                     const std::string& title) {
    // A host without the toolkit running gets it for the time of the wizard, when there is a
    // display to show it on.
    bool started = false;
    if (wxTheApp == nullptr) {
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            return false;
        }
        // A window toolkit needs an application object of its own kind: without one it starts
        // only its console half and the first window ends the host's process.
        wxApp::SetInstance(new wxApp);
        static int argc = 1;
        static char name[] = "quirram";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) {
            return false;
        }
        started = true;
    }
    {
        CWxReportUi ui;
        wxWindow* owner = nullptr;
        CWxFolderBrowser folders(&owner);
        CWxFileDialog files(&owner);
        SheetServices services;
        services.ui = &ui;
        services.opener = &platform::shell::desktopOpener();
        services.folders = &folders;
        services.files = &files;
        services.languages = &VeskLanguageTable();
        services.catalog = MakeModelCatalog();
        CSheet sheet(kProductName, std::move(services));
        sheet.Report(typeId, folder, set, item, parameter, languages, title, nullptr, nullptr);
        CWizardDialog dialog(sheet, ui);
        owner = &dialog;
        dialog.RunModal();
        // The sheet joins a worker that is still running; prompts now answer Abort.
    }
    if (started) {
        wxEntryCleanup();
    }
    return true;
}

}  // namespace quirram
