// The report wizard: the pages, the page history, the preferences, the catalog and the jobs of
// one request, and the report run that the progress page starts on the worker.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stack>
#include <string>
#include <vector>

#include "quirram/model/core/running_report.h"
#include "quirram/model/links/persist.h"
#include "quirram/wizard/job_set.h"
#include "quirram/wizard/pages.h"
#include "quirram/wizard/progress_log.h"
#include "quirram/wizard/report_job.h"
#include "quirram/wizard/report_ui.h"
#include "quirram/wizard/services.h"
#include "quirram/wizard/worker.h"

namespace platform::shell {
class Opener;
}

namespace quirram {

/// What a sheet works with; everything is borrowed and outlives the sheet but the catalog.
struct SheetServices {
    IReportUi* ui = nullptr;
    platform::shell::Opener* opener = nullptr;
    IFolderBrowser* folders = nullptr;
    IFileDialog* files = nullptr;
    ILanguageTable* languages = nullptr;
    const IClock* clock = nullptr;  ///< null: the system clock
    std::unique_ptr<IJobCatalog> catalog;
};

/// How the wizard ended.
enum class WizardResult { Running, Finished, Cancelled };

/// The report wizard of one request. It is the running report while it lives. Pages, navigation
/// and Finish run on the window thread; RunReport runs on the worker.
class CSheet : public IRunningReport {
public:
    CSheet(std::string caption, SheetServices services);
    ~CSheet() override;
    CSheet(const CSheet&) = delete;
    CSheet& operator=(const CSheet&) = delete;

    /// Opens the catalog and hands it the request; keeps the type, the options, the title and
    /// the language list for the Languages page. The wizard itself is run by the caller
    /// (Start, then the buttons). Always true; the result place and the error text stay unused.
    bool Report(int32_t reportType, const std::string& catalogFolder, const std::string& setName,
                const std::string& itemName, uintptr_t parameter, const std::string& languages,
                const std::string& title, int32_t* result, std::string* err);

    // ---- navigation, on the window thread ----
    /// Shows the first page.
    void Start();
    CPage& GetActivePage() { return *active_; }
    CPage* FindPage(int dialogId);
    const std::vector<std::unique_ptr<CPage>>& GetPages() const { return pages_; }
    CPageProgress& GetProgressPage();
    /// The buttons the active page offers.
    unsigned GetButtons() const { return active_->GetButtons(); }
    bool CanCancelNow() const { return active_->CanCancelNow(); }
    /// Tells the active page what the user did; the view has stored it in the control's state.
    void OnControl(int id, ControlEvent event);
    /// Next or Back when the active page offers it; false when the page stays.
    bool Next();
    bool Back();
    /// Finish when offered: the page's finish step, then the preferences are saved; what the
    /// save could not write is shown in a box, and the wizard finishes all the same.
    bool Finish();
    /// Cancel, Escape or the close box: false when the page refuses.
    bool Cancel();
    WizardResult GetResult() const { return result_; }

    // ---- the report run ----
    /// Starts the worker once; the progress page does it when it becomes active.
    bool StartWorker();
    /// The worker body: builds the jobs and runs the passes, the index page and the launches.
    void RunReport();
    bool CreateJobs(int32_t reportType, const std::string& setName, const std::string& itemName,
                    std::string* err);
    bool LaunchBrowser();
    bool LaunchHintEditor(const std::string& editorPath);
    bool IsWorkerRunning() const { return worker_.IsRunning(); }
    /// Waits for the worker when one was started.
    void JoinWorker() { worker_.Join(); }

    // ---- the running report ----
    void LogV(int level, const std::string& text) override;
    bool AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName) override;
    /// Queues a job for a set of the catalog; false when a queued job covers it.
    bool AddJob(IJobSet& set, int32_t reportType, const std::string& itemName);

    // ---- accessors ----
    const std::string& GetCaption() const { return caption_; }
    std::string GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    int32_t GetReportType() const { return reportType_; }
    void SetReportType(int32_t type) { reportType_ = type; }
    IJobCatalog& GetCatalog() { return *catalog_; }
    bool GetOption(int key, std::string& value) const;
    void SetOption(int key, const std::string& value) { options_[key] = value; }
    void PushPage(int dialogId) { history_.push(dialogId); }
    /// -1 when the history is empty.
    int PopPage();
    CPersist& GetPreferences() { return preferences_; }
    CReportJobs& GetJobs() { return jobs_; }
    const std::string& GetUsageHintsPath() const { return usageHintsPath_; }
    CProgressLog& GetLog() { return log_; }
    IReportUi& GetUi() { return *ui_; }
    IFolderBrowser* GetFolderBrowser() { return folders_; }
    IFileDialog* GetFileDialog() { return files_; }
    ILanguageTable* GetLanguageTable() { return languages_; }

private:
    void Activate(int dialogId);
    /// Leaves the active page through `leave` when it offers `button`.
    bool Move(unsigned button, int (CPage::*leave)(CSheet&));
    void AddSetJobs(IJobSet& set);
    void FixUsageHintsPath(IJobSet& set);

    std::string caption_;
    IReportUi* ui_;
    platform::shell::Opener* opener_;
    IFolderBrowser* folders_;
    IFileDialog* files_;
    ILanguageTable* languages_;
    const IClock& clock_;
    CReportJobs jobs_;
    std::unique_ptr<IJobCatalog> catalog_;
    int32_t reportType_ = -1;
    std::string title_;
    std::string usageHintsPath_;
    std::string catalogFolder_;
    std::string catalogError_;  // why the catalog did not open; empty when it did
    std::map<int, std::string> options_;
    std::stack<int> history_;
    std::vector<std::unique_ptr<CPage>> pages_;
    CPersist preferences_;
    CProgressLog log_;
    CPage* active_ = nullptr;
    WizardResult result_ = WizardResult::Running;
    CWorker worker_;  // last: joined before the rest goes
};

/// Joins a folder and a name with '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace quirram
