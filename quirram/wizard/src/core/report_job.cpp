// Report jobs and the passes over them.
#include "quirram/wizard/report_job.h"

#include <atomic>

#include "platform/base/case.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/links/persist.h"
#include "quirram/wizard/job_set.h"
#include "quirram/wizard/report_ui.h"
#include "quirram/wizard/strings.h"

namespace quirram {

namespace {

// Job numbers keep counting as long as the library is loaded.
std::atomic<int> gJobCounter{0};

}  // namespace

// The atomic pre-increment gives the first job number 1 and keeps numbers distinct across threads.
CReportJob::CReportJob(const CId& identity, int32_t reportType, std::string item)
    : number_(++gJobCounter),
      identity_(identity),
      reportType_(reportType),
      item_(std::move(item)) {}

// Attaching a set also tells it which kind the job wants. The sheet does this before it queues the
// job, so the selection stands even when the queue then turns the job down as covered.
void CReportJob::SetSet(IJobSet* set) {
    set_ = set;
    if (set_ != nullptr) {
        set_->SelectKind(reportType_);
    }
}

// Tells whether running this job makes the other one superfluous. The relation has a direction:
// kReportNvts of a set covers a kReportNvt job of that set, but not the reverse. The tests go from
// wide to narrow, so the switch at the end can rely on both jobs having the same set and different
// types.
bool CReportJob::Covers(const CReportJob& other) const {
    if (reportType_ == drf::kReportCatalog) {
        return true;
    }
    // Sets are compared by identity text, so neither job needs a set attached.
    bool sameSet = identity_.GetText() == other.identity_.GetText();
    if (reportType_ == drf::kReportSet && sameSet) {
        return true;
    }
    if (!sameSet) {
        return false;
    }
    // Two jobs of one type match on the item alone: items "a" and "b" both get queued, a second
    // "a" does not. The item "*" has no special meaning here.
    if (reportType_ == other.reportType_) {
        return item_ == other.item_;
    }
    switch (reportType_) {
        case drf::kReportNvts:
            return other.reportType_ == drf::kReportNvt;
        case drf::kReportCpts:
            return other.reportType_ == drf::kReportCpt;
        case drf::kReportFpts:
            return other.reportType_ == drf::kReportFpt;
        case drf::kReportEnums:
            return other.reportType_ == drf::kReportEnum;
        default:
            return false;
    }
}

// Builds the text that names the job in log lines and prompts. The plural kinds name just the set,
// the single ones also their item; an unknown type gives an empty text.
std::string CReportJob::Describe() const {
    const std::string& set = identity_.GetText();
    switch (reportType_) {
        case drf::kReportCatalog:
            return FormatText(194, item_);
        case drf::kReportSet:
            return FormatText(195, set);
        case drf::kReportNvts:
            return FormatText(196, set);
        case drf::kReportCpts:
            return FormatText(197, set);
        case drf::kReportFpts:
            return FormatText(198, set);
        case drf::kReportEnums:
            return FormatText(199, set);
        case drf::kReportNvt:
            return FormatText(200, item_, set);
        case drf::kReportCpt:
            return FormatText(201, item_, set);
        case drf::kReportFpt:
            return FormatText(202, item_, set);
        case drf::kReportDevice:
            return FormatText(203, item_);
        case drf::kReportEnum:
            return FormatText(204, item_, set);
        default:
            return {};
    }
}

// With true as its fixed result, the load pass does not prompt for a set that could not load
// something.
bool CReportJob::Load(IJobCatalog&, CPersist&, std::string*) {
    // The set's answer is not passed on: it is false for a kind an earlier job loaded, and
    // for a set of which a single item failed while the rest loaded and reports.
    if (set_ != nullptr) {
        std::string ignored;
        set_->Load(reportType_, item_, &ignored);
    }
    return true;
}

// The set reports through count how much it resolved, and the caller uses that to decide on
// another round. The catalog job has no references of its own and leaves count as it was; for
// other types a missing set is an error.
bool CReportJob::Resolve(IJobCatalog&, CPersist&, uint32_t& count, std::string* err) {
    if (set_ != nullptr) {
        return set_->ResolveReferences(count, err);
    }
    if (reportType_ == drf::kReportCatalog) {
        return true;
    }
    if (err != nullptr) {
        *err = platform::base::format("No set associated with job %d", number_);
    }
    return false;
}

// Writes the job's output through its set, in three stages: skip sets that are not wanted, turn
// the target platform into a mode, then report the item kinds that the type stands for. A failure
// ends up as one reason, both in the log and in err.
bool CReportJob::Report(IJobCatalog&, CPersist& preferences, std::string* err) {
    // The catalog job has no set: asking the preferences about it would make an entry for the
    // empty identity, which Finish would then store.
    if (set_ != nullptr) {
        const std::string& label = identity_.GetText();
        // A skipped set counts as success and returns before the start line, so it leaves no line
        // in the log and raises no prompt.
        if (preferences.GetExclude(label) || !preferences.GetLocal(label)) {
            return true;
        }
    }
    std::string description = Describe();
    LogText(0, platform::base::format("Start reporting %s", description));

    std::string why;
    bool ok = false;
    // Mode 0 means no usable target: nothing below is reported, ok stays false and the reason set
    // here is what the user sees.
    int mode = 0;
    std::string target = preferences.GetTargetPlatform();
    if (platform::base::equalsNoCase(target, "xml")) {
        mode = 1;
    } else if (platform::base::equalsNoCase(target, "talvo")) {
        mode = 2;
    } else {
        why = platform::base::format("'%s': no such target platform (should be 'xml' or 'talvo')",
                                     target);
    }
    // A set whose XML report folder is another set's writes nothing into it.
    const bool othersFolder = mode == 1 && set_ != nullptr && !set_->HasOwnReportFolder(&why);
    // For another set's folder ok stays false as well, so the job fails instead of being skipped.
    if (mode != 0 && !othersFolder) {
        // Without a set this answers false and leaves the reason empty, which the check after the
        // switch fills in.
        auto kind = [&](uint32_t k) { return set_ != nullptr && set_->ReportKind(k, mode, &why); };
        switch (reportType_) {
            case drf::kReportCatalog:
                // Nothing to write for the catalog job itself: CreateJobs queues jobs for the sets
                // ahead of it, and the root index is written after the pass.
                ok = true;
                break;
            case drf::kReportSet:
                // The chain stops at the first kind that fails: if kCptItem fails, kEnumItem and
                // kFptItem are not reported by this attempt.
                ok = kind(drf::kNvtItem) && kind(drf::kCptItem) && kind(drf::kEnumItem) &&
                     kind(drf::kFptItem);
                break;
            case drf::kReportNvts:
            // The whole kind and the single item make the same call; the item name went to the set
            // earlier, in Load.
            case drf::kReportNvt:
                ok = kind(drf::kNvtItem);
                break;
            case drf::kReportCpts:
            case drf::kReportCpt:
                ok = kind(drf::kCptItem);
                break;
            case drf::kReportFpts:
            case drf::kReportFpt:
                ok = kind(drf::kFptItem);
                break;
            case drf::kReportEnums:
            case drf::kReportEnum:
                ok = kind(drf::kEnumItem);
                break;
            default:
                why = platform::base::format(
                    "[%3d] Cannot report unsupported or unknown report type ID %d (0x%X)", number_,
                    reportType_, reportType_);
                break;
        }
        // Asked after a failed report too, but an earlier failure keeps its own reason.
        if (set_ != nullptr) {
            // An item left without its module fails the job, though the others were written.
            std::string lost = set_->TakeScriptFailure();
            if (ok && !lost.empty()) {
                why = std::move(lost);
                ok = false;
            }
        }
        if (!ok && why.empty() && set_ == nullptr && reportType_ != drf::kReportCatalog) {
            why = platform::base::format("No set associated with job %d", number_);
        }
    }
    if (ok) {
        LogText(0, platform::base::format("Completed reporting %s", description));
    } else {
        LogText(0,
                platform::base::format("Completed reporting %s with error: %s", description, why));
        if (err != nullptr) {
            *err = why;
        }
    }
    return ok;
}

// Queues a job unless one already there covers it, and returns false in that case. The check goes
// one way: a wider job added after a narrower one does not remove it, so kReportNvts followed by
// kReportSet leaves both queued.
bool CReportJobs::Add(const CReportJob& job) {
    // Only a whole-catalog job or one of the same set can cover a job.
    if (queued_.HasWholeCatalog()) {
        return false;
    }
    const std::string& set = job.GetIdentity().GetText();
    // The index hands out positions in jobs_, so entries there must not be removed or reordered
    // without rebuilding it.
    for (std::size_t place : queued_.OfSet(set)) {
        if (jobs_[place].Covers(job)) {
            return false;
        }
    }
    // Registered before the push, while the size is still the position the job will take: with 3
    // jobs queued, the new one is at 3.
    queued_.Add(jobs_.size(), set, job.GetReportType() == drf::kReportCatalog);
    jobs_.push_back(job);
    return true;
}

// Goes through all sets the catalog lists, not just those with a job. A set that cannot apply its
// options does not stop the run.
bool CReportJobs::ApplyOptions(IJobCatalog& catalog, CPersist& preferences, std::string*) {
    for (IJobSet* set : catalog.GetSets()) {
        std::string ignored;
        set->ApplyReportOptions(preferences, &ignored);
    }
    return true;
}

// Runs between loading and resolving, likewise for sets without a job.
bool CReportJobs::Prepare(IJobCatalog& catalog, CPersist&, std::string*) {
    for (IJobSet* set : catalog.GetSets()) {
        set->Prepare();
    }
    return true;
}

namespace {

// The texts of one job pass: the line before each job, the prompt and the answers' lines.
struct PassTexts {
    const char* before;  // null: the job logs itself
    // Number of a wizard text that takes the job's description and the failure reason; the other
    // members are formats or plain texts themselves.
    uint32_t prompt;
    const char* abort;
    const char* retry;
    const char* ignore;
};

constexpr PassTexts kLoadPass = {"Loading %s", 220, "Warning: Load %s aborted upon user request",
                                 "Repeat loading attempt for (%s) upon user request",
                                 "Continue loading after failed component (%s) upon user request"};
constexpr PassTexts kResolvePass = {
    "Resolve reference %s", 222, "Resolving dependencies aborted upon user request",
    "Re-run dependency resolver for job %s upon user request",
    "Continue resolving after failed component (%s) upon user request"};
constexpr PassTexts kReportPass = {
    nullptr, 219, "Report aborted upon user request",
    "Repeat reporting attempt for job %s upon user request",
    "Continue reporting after failed component (%s) upon user request"};

// Formats a line whose format may or may not name the description.
std::string PassLine(const char* format, const std::string& description) {
    // The abort texts of the resolve and report passes have no place for the description, so a
    // format without conversions is used as it stands.
    std::vector<std::string> conversions;
    platform::base::conversionSequence(format, &conversions);
    return conversions.empty() ? std::string(format) : platform::base::format(format, description);
}

// Runs one step for each job in list order and lets the user decide on failures. Retry repeats the
// same job, Abort ends the pass with false, and any other answer moves on. The result is therefore
// true even if failures were ignored, and also for an empty list.
template <typename Run>
bool RunPass(std::vector<CReportJob>& jobs, IReportUi& ui, const PassTexts& texts, Run run) {
    bool result = true;
    // Index-based: jobs appended by the pass itself are visited too.
    for (size_t i = 0; i < jobs.size(); ++i) {
        for (;;) {
            std::string description = jobs[i].Describe();
            if (texts.before != nullptr) {
                LogText(0, platform::base::format(texts.before, description));
            }
            std::string why;
            // Copy the job: the pass may append to the list and move its elements.
            CReportJob job = jobs[i];
            // The step changes just the copy: what it sets in the job itself is gone afterwards,
            // and a retry starts from a fresh one.
            result = run(job, &why);
            if (result) {
                break;
            }
            Answer answer = ui.AskAbortRetryIgnore(FormatText(texts.prompt, description, why));
            if (answer == Answer::Abort) {
                LogText(0, PassLine(texts.abort, description));
                return false;
            }
            if (answer == Answer::Retry) {
                LogText(0, PassLine(texts.retry, description));
                continue;
            }
            LogText(0, PassLine(texts.ignore, description));
            // Without this, ignoring a failure of the last job would make the whole pass fail.
            result = true;
            break;
        }
    }
    return result;
}

}  // namespace

bool CReportJobs::Load(IReportUi& ui, IJobCatalog& catalog, CPersist& preferences, std::string*) {
    return RunPass(jobs_, ui, kLoadPass, [&](CReportJob& job, std::string* why) {
        return job.Load(catalog, preferences, why);
    });
}

bool CReportJobs::Resolve(IReportUi& ui, IJobCatalog& catalog, CPersist& preferences,
                          uint32_t& count, std::string*) {
    return RunPass(jobs_, ui, kResolvePass, [&](CReportJob& job, std::string* why) {
        // Counted per attempt and added even on failure, so count is the sum over all jobs,
        // retries included. RunReport keeps resolving until a pass adds nothing.
        uint32_t jobCount = 0;
        bool ok = job.Resolve(catalog, preferences, jobCount, why);
        count += jobCount;
        return ok;
    });
}

bool CReportJobs::Report(IReportUi& ui, IJobCatalog& catalog, CPersist& preferences, std::string*) {
    return RunPass(jobs_, ui, kReportPass, [&](CReportJob& job, std::string* why) {
        return job.Report(catalog, preferences, why);
    });
}

bool CReportJobs::WriteRootIndex(IJobCatalog& catalog, CPersist& preferences, int32_t reportType,
                                 const std::string& title, std::string* err) {
    return catalog.WriteRootIndex(preferences, reportType, title, err);
}

}  // namespace quirram
