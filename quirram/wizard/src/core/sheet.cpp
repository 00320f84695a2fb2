// The report wizard's sheet: navigation, the job builder, the worker body and the launches.
#include "quirram/wizard/sheet.h"

#include <exception>

#include "platform/base/case.h"
#include "platform/base/format.h"
#include "platform/shell.h"
#include "quirram/wizard/strings.h"

namespace quirram {

namespace {

// The page list in sheet order; Next goes from one to the next.
constexpr int kPageOrder[] = {
    dialog::kWelcome,          dialog::kUser,   dialog::kLanguages, dialog::kTools,
    dialog::kAutoDependencies, dialog::kServer, dialog::kFinish,    dialog::kProgress};

// The first lines of a text for a box; a save of hundreds of sets may name every one of them.
std::string FirstLines(const std::string& text, size_t most) {
    // Start of the first line not shown yet. For "a\nb\nc\nd" and most = 2 it ends at 4, before
    // the "c", and the result is "a\nb\n... and 2 more." A text that runs out of line feeds within
    // the limit comes back whole.
    size_t end = 0;
    for (size_t shown = 0; shown < most; ++shown) {
        end = text.find('\n', end);
        if (end == std::string::npos) {
            return text;
        }
        ++end;
    }
    // Starts at 1 because the last line has no line feed after it.
    size_t more = 1;
    for (size_t at = end; (at = text.find('\n', at)) != std::string::npos; ++at) {
        ++more;
    }
    return text.substr(0, end) + platform::base::format("... and %u more.", more);
}

// A launch result of 32 or less as the reason shown with it.
std::string LaunchReason(int32_t result) {
    // A code not listed gives an empty reason; the callers show their message all the same.
    switch (result) {
        case 2:
        case 3:
            return LoadText(226);
        case 5:
        case 26:
            return LoadText(227);
        case 8:
            return LoadText(230);
        case 11:
        case 27:
        case 31:
        case 32:
            return LoadText(228);
        case 28:
        case 29:
        case 30:
            return LoadText(229);
        default:
            return {};
    }
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // The length test must come first: for a shorter text the subtraction would wrap around.
    return text.size() >= suffix.size() &&
           platform::base::equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The browser opens only a page of the output folder: a plain file name with a page's
// extension, so a typed "../x" or "x.desktop" cannot make the opener run or reach anything else.
bool IsPageName(const std::string& name) {
    // "Index.HTM" passes, "sub/index.html" does not, since any slash is refused.
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
           (EndsWithNoCase(name, ".html") || EndsWithNoCase(name, ".htm"));
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder must give the bare name; adding a slash would point to the root directory.
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Creates all pages at once, but each is initialized only on its first activation. Without a clock
// among the services, the log uses the system clock.
CSheet::CSheet(std::string caption, SheetServices services)
    : caption_(std::move(caption)),
      ui_(services.ui),
      opener_(services.opener),
      folders_(services.folders),
      files_(services.files),
      languages_(services.languages),
      clock_(services.clock != nullptr ? *services.clock : SystemClock()),
      catalog_(std::move(services.catalog)),
      log_(clock_) {
    pages_.push_back(std::make_unique<CPageWelcome>());
    pages_.push_back(std::make_unique<CPageUser>());
    pages_.push_back(std::make_unique<CPageLanguages>());
    pages_.push_back(std::make_unique<CPageTools>());
    pages_.push_back(std::make_unique<CPageAutoDependencies>());
    pages_.push_back(std::make_unique<CPageServer>());
    pages_.push_back(std::make_unique<CPageFinish>());
    // Must stay the last page: GetProgressPage takes the back of the list and casts it unchecked.
    pages_.push_back(std::make_unique<CPageProgress>());
    active_ = pages_.front().get();
    // Done last, when the pages exist, because from here on other code can reach this sheet as the
    // running report.
    SetRunningReport(this);
}

CSheet::~CSheet() {
    // The worker's functions use this object, so the thread has to end before the sheet is
    // unregistered and its members go.
    worker_.Join();
    ClearRunningReport(this);
}

// Takes in the request and opens the catalog; the reporting itself happens later, in RunReport on
// the worker. Hence the result is true even when the catalog did not open.
bool CSheet::Report(int32_t reportType, const std::string& catalogFolder,
                    const std::string& setName, const std::string& itemName, uintptr_t parameter,
                    const std::string& languages, const std::string& title, int32_t*,
                    std::string*) {
    ui_->BeginWaitCursor();
    // A catalog that cannot be opened leaves no sets; the wizard runs all the same, and the
    // run says why it found nothing (the page that shows it does not exist yet).
    catalogFolder_ = catalogFolder;
    std::string why;
    bool opened = catalog_->Open(catalogFolder, &why);
    // An empty text stands for an opened catalog, so a failure without a reason needs a substitute
    // text to be noticed later.
    catalogError_ = opened ? std::string() : why.empty() ? "unknown failure" : why;
    catalog_->SetRequest(reportType, setName, itemName, parameter, languages);
    reportType_ = reportType;
    // Keys 1 and 2 are read back by RunReport as the set and item name.
    SetOption(1, setName);
    SetOption(2, itemName);
    title_ = title;
    static_cast<CPageLanguages*>(FindPage(dialog::kLanguages))->AddLanguages(languages);
    ui_->EndWaitCursor();
    return true;
}

CPage* CSheet::FindPage(int dialogId) {
    for (auto& page : pages_) {
        if (page->GetDialogId() == dialogId) {
            return page.get();
        }
    }
    return nullptr;
}

CPageProgress& CSheet::GetProgressPage() {
    return static_cast<CPageProgress&>(*pages_.back());
}

void CSheet::Start() {
    Activate(kPageOrder[0]);
}

// An unknown id leaves the current page active. The page becomes the active one before its
// handlers run, so calls they make back into the sheet already find it in place; OnSetActive runs
// on every visit.
void CSheet::Activate(int dialogId) {
    CPage* page = FindPage(dialogId);
    if (page == nullptr) {
        return;
    }
    active_ = page;
    if (!page->IsInitialized()) {
        page->Initialize(*this);
    }
    page->OnSetActive(*this);
}

void CSheet::OnControl(int id, ControlEvent event) {
    active_->OnControl(*this, id, event);
}

// Shared by Next and Back. The page's own handler picks the target, and a negative id means stay,
// so a page can hold the user back.
bool CSheet::Move(unsigned button, int (CPage::*leave)(CSheet&)) {
    if ((GetButtons() & button) == 0) {
        return false;
    }
    int target = (active_->*leave)(*this);
    if (target < 0) {
        return false;
    }
    Activate(target);
    return true;
}

bool CSheet::Next() {
    return Move(kNext, &CPage::OnWizardNext);
}

bool CSheet::Back() {
    return Move(kBack, &CPage::OnWizardBack);
}

// The page may refuse. Once it agrees the result is fixed, and preferences that cannot be saved
// cause a message but do not keep the wizard open.
bool CSheet::Finish() {
    if ((GetButtons() & kFinish) == 0 || !active_->OnWizardFinish(*this)) {
        return false;
    }
    result_ = WizardResult::Finished;
    // The wizard ends either way; what was not remembered is said, not lost in silence.
    std::string err;
    if (!preferences_.Save(&err)) {
        ui_->Message(FirstLines(err, 10), BoxIcon::Exclamation);
    }
    return true;
}

// Preferences are not saved on this way out.
bool CSheet::Cancel() {
    if (!active_->OnQueryCancel(*this)) {
        return false;
    }
    result_ = WizardResult::Cancelled;
    return true;
}

// Leaves value alone when the key is missing, so a caller's default survives.
bool CSheet::GetOption(int key, std::string& value) const {
    auto it = options_.find(key);
    if (it == options_.end()) {
        return false;
    }
    value = it->second;
    return true;
}

// With no page to return to, -1 makes Move stay where it is.
int CSheet::PopPage() {
    if (history_.empty()) {
        return -1;
    }
    int id = history_.top();
    history_.pop();
    return id;
}

// Records the page being left, so Back follows the pages really visited and not the page order.
int CPage::OnWizardNext(CSheet& sheet) {
    sheet.PushPage(GetDialogId());
    // The last entry is left out because it has no successor: for the progress page the loop finds
    // nothing and -1 is returned.
    for (size_t i = 0; i + 1 < std::size(kPageOrder); ++i) {
        if (kPageOrder[i] == GetDialogId()) {
            return kPageOrder[i + 1];
        }
    }
    return -1;
}

int CPage::OnWizardBack(CSheet& sheet) {
    return sheet.PopPage();
}

// Gives the worker the report body and a second function that marks the progress page finished and
// enables the Finish button.
bool CSheet::StartWorker() {
    return worker_.Start([this] { RunReport(); },
                         [this] {
                             GetProgressPage().SetFinished();
                             ui_->EnableFinish();
                         });
}

// The log is filled first, so a user interface that fetches the text in response already finds the
// line.
void CSheet::LogV(int level, const std::string& text) {
    log_.AddLogLine(level, text);
    ui_->Log(level, text);
}

// Maps a model set to the catalog's own object. False means either that the catalog has none for
// it or that a queued job covers this one.
bool CSheet::AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName) {
    IJobSet* jobSet = catalog_->FindModelSet(set);
    return jobSet != nullptr && AddJob(*jobSet, reportType, itemName);
}

bool CSheet::AddJob(IJobSet& set, int32_t reportType, const std::string& itemName) {
    CReportJob job(set.GetIdentity(), reportType, itemName);
    // The set has to be attached before Add, because the queue stores a copy of the job.
    job.SetSet(&set);
    return jobs_.Add(job);
}

// The kReportSet job comes first and covers the four that follow, so the queue turns those down.
// Their calls still matter: each one selects its kind with the set through SetSet.
void CSheet::AddSetJobs(IJobSet& set) {
    for (int32_t type : {drf::kReportSet, drf::kReportNvts, drf::kReportCpts, drf::kReportFpts,
                         drf::kReportEnums}) {
        AddJob(set, type, "*");
    }
}

void CSheet::FixUsageHintsPath(IJobSet& set) {
    // The sets are all local until the preferences are applied, after the jobs are built.
    if (usageHintsPath_.empty()) {
        usageHintsPath_ =
            JoinPath(set.GetReportFolder(preferences_.GetOutputFolder()), "usage.xml");
    }
}

// Turns the request into queued jobs. False means the request cannot be served; a job that the
// queue refuses as covered is no error.
bool CSheet::CreateJobs(int32_t reportType, const std::string& setName, const std::string& itemName,
                        std::string* err) {
    if (reportType == drf::kReportDevice) {
        if (err != nullptr) {
            *err = "reporting devices is not yet supported";
        }
        return false;
    }
    if (reportType == drf::kReportCatalog) {
        for (IJobSet* set : catalog_->GetSets()) {
            FixUsageHintsPath(*set);
            AddSetJobs(*set);
        }
        // Has to come after the sets' jobs, since the queue accepts nothing more once it holds a
        // whole-catalog job. With no sets it is the sole job.
        jobs_.Add(CReportJob(CId(), drf::kReportCatalog, "*"));
        return true;
    }
    IJobSet* set = catalog_->FindSetBySimpleName(setName);
    if (set == nullptr) {
        if (err != nullptr) {
            *err = platform::base::format("Cannot find a set with simple name %s", setName);
        }
        return false;
    }
    FixUsageHintsPath(*set);
    if (reportType == drf::kReportSet) {
        AddSetJobs(*set);
    } else {
        AddJob(*set, reportType, itemName);
    }
    return true;
}

// The worker's body, in a fixed order: create jobs, apply options, load, prepare, resolve, report,
// then index and launches. A step that fails skips the later ones, but the closing lines always
// run.
void CSheet::RunReport() {
    ui_->BeginWaitCursor();
    bool succeeded = false;
    // Read once, so that beginning and ending the script run depend on the same value.
    bool scripts = preferences_.IsTalvoTarget();
    try {
        if (scripts) {
            catalog_->BeginScriptRun();
        }
        // Logged with level 1, so it also goes into the kept lines. The run continues, but can no
        // longer end with a plain "Done."
        if (!catalogError_.empty()) {
            LogText(1, platform::base::format("Cannot open the catalog %s: %s", catalogFolder_,
                                              catalogError_));
        }
        std::string setName;
        std::string itemName;
        GetOption(1, setName);
        GetOption(2, itemName);
        std::string err;
        bool built = CreateJobs(reportType_, setName, itemName, &err);
        if (!built) {
            LogText(1, err);
        }
        if (built && jobs_.ApplyOptions(*catalog_, preferences_, &err) &&
            jobs_.Load(*ui_, *catalog_, preferences_, &err) &&
            jobs_.Prepare(*catalog_, preferences_, &err)) {
            // Resolving can bring in further references, so it repeats until a pass counts none:
            // counts of 3, 1 and 0 mean three passes and then one report. An abort leaves
            // succeeded false.
            for (;;) {
                uint32_t count = 0;
                if (!jobs_.Resolve(*ui_, *catalog_, preferences_, count, &err)) {
                    break;
                }
                if (count == 0) {
                    succeeded = jobs_.Report(*ui_, *catalog_, preferences_, &err);
                    break;
                }
            }
        }
        if (!preferences_.IsTalvoTarget()) {
            if (succeeded) {
                // The index page logs its own failure.
                succeeded =
                    jobs_.WriteRootIndex(*catalog_, preferences_, reportType_, title_, &err);
            }
            // Each step needs the one before: if the hint editor does not start, the browser is
            // not opened either.
            if (succeeded && preferences_.GetLaunchPml()) {
                succeeded = LaunchHintEditor(preferences_.GetPmlPath());
            }
            if (succeeded && preferences_.GetAutoLaunch()) {
                succeeded = LaunchBrowser();
            }
        }
    } catch (const std::exception& e) {
        LogText(1, platform::base::format("Error: the report stopped: %s", e.what()));
        succeeded = false;
    } catch (...) {
        LogText(1, "Error: the report stopped on an unknown failure");
        succeeded = false;
    }
    // Placed after the handlers, so a script run is also ended when an exception cut the report
    // short.
    if (scripts) {
        catalog_->EndScriptRun();
    }
    LogText(0, succeeded && catalogError_.empty() ? "Done." : "Done with error(s)");
    ui_->EndWaitCursor();
}

bool CSheet::LaunchBrowser() {
    std::string name = preferences_.GetRootIndex();
    std::string path = JoinPath(preferences_.GetOutputFolder(), name);
    std::string reason;
    // Both ways to fail fill in reason and share the message below.
    if (!IsPageName(name)) {
        // Refused here, not by the desktop: no file type association is at fault.
        reason = LoadText(300);
    } else if (int32_t result = opener_->OpenDocument(path); platform::shell::started(result)) {
        return true;
    } else {
        reason = LaunchReason(result);
    }
    std::string text = FormatText(231, path, reason);
    LogText(0, text);
    ui_->Message(text, BoxIcon::Exclamation);
    return false;
}

bool CSheet::LaunchHintEditor(const std::string& editorPath) {
    // No editor configured counts as success, so the browser can still be launched.
    if (editorPath.empty()) {
        return true;
    }
    // Passed as one argument: no command line is parsed, so the path needs no quotes.
    int32_t result = opener_->RunProgram(editorPath, {usageHintsPath_});
    if (platform::shell::started(result)) {
        return true;
    }
    std::string text = FormatText(143, editorPath, LaunchReason(result));
    LogText(0, text);
    ui_->Message(text, BoxIcon::Exclamation);
    return false;
}

}  // namespace quirram
