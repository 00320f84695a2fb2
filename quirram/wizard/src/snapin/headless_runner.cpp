// The wizard run without windows, for unattended reports.
#include <cstdio>

#include "platform/shell.h"
#include "quirram/wizard/strings.h"
#include "wizard_runner.h"

namespace quirram {

namespace {

// Lines and boxes go to standard error; every failure is ignored so the run goes on.
class CConsoleUi : public IReportUi {
public:
    void Log(int level, const std::string& text) override {
        std::fprintf(stderr, "%s%s\n", level != 0 ? "! " : "", text.c_str());
    }
    Answer AskAbortRetryIgnore(const std::string& text) override {
        std::fprintf(stderr, "%s\n(ignored)\n", text.c_str());
        return Answer::Ignore;
    }
    void Message(const std::string& text, BoxIcon) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void EnableFinish() override {}
};

}  // namespace

// Presses Next until the sheet refuses, then decides by the page it stopped on. On the progress
// page the report has its worker, which is waited for before the sheet is finished. On another
// page the wizard wants an answer that nobody can give, so the page is named on standard error and
// the sheet is cancelled.
void RunHeadlessWizard(int32_t typeId, const std::string& folder, const std::string& set,
                       const std::string& item, uintptr_t parameter, const std::string& languages,
                       const std::string& title) {
    CConsoleUi ui;
    SheetServices services;
    // The sheet works with this pointer, so ui is declared before it and is destroyed after it.
    services.ui = &ui;
    services.opener = &platform::shell::desktopOpener();
    services.languages = &VeskLanguageTable();
    services.catalog = MakeModelCatalog();
    CSheet sheet(kProductName, std::move(services));
    sheet.Report(typeId, folder, set, item, parameter, languages, title, nullptr, nullptr);
    sheet.Start();
    while (sheet.Next()) {
    }
    if (sheet.GetActivePage().GetDialogId() == dialog::kProgress) {
        // Finish must come after the join, when the worker no longer writes the report.
        sheet.JoinWorker();
        sheet.Finish();
    } else {
        std::fprintf(stderr, "%s: the %s page needs an answer; nothing was reported\n",
                     kProductName, sheet.GetActivePage().GetCaption().c_str());
        sheet.Cancel();
    }
}

}  // namespace quirram
