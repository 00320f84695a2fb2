// A report run without the wizard.
#include "quirram/model/report/report_run.h"

#include <memory>

#include "platform/base/case.h"
#include "platform/base/format.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/report/report_folder.h"
#include "quirram/model/serpa/actions.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/sets/catalog.h"

namespace quirram {

namespace {

int gJobNumber = 0;

// Whether queued job `a` already covers a job of that set, type and item. Sets of one label
// in other folders are sets of their own.
bool Covers(const CReportRun::Job& a, const CId& id, const drf::CSet* set, int32_t type,
            const std::string& item) {
    if (a.type == drf::kReportCatalog) {
        return true;
    }
    if (!(a.id == id) || (a.set != nullptr && set != nullptr && a.set != set)) {
        return false;
    }
    if (a.type == drf::kReportSet) {
        return true;
    }
    if (a.type == type) {
        return a.item == item;
    }
    const drf::ItemKindInfo* kind = drf::FindItemKindByReportType(a.type);
    return kind != nullptr && kind->all == a.type && kind->one == type;
}

// Appends a text as "%s" puts it: up to its first null byte.
void appendText(std::string& out, const std::string& text) {
    out.append(text.c_str());
}

// A pass ends after this many rounds of new referees at most, whatever the items do.
constexpr int kMaxResolveRounds = 64;

// The report files held back are written once they hold this much.
constexpr std::size_t kDeferredBytes = std::size_t{1} << 20;

}  // namespace

CReportRun::CReportRun(drf::CCatalog& catalog, CPersist& preferences)
    : catalog_(catalog),
      preferences_(preferences),
      deferred_([this](int level, std::string&& text) { Emit(level, std::move(text)); }) {
    SetRunningReport(this);
}

CReportRun::~CReportRun() {
    ClearRunningReport(this);
}

void CReportRun::LogV(int level, const std::string& text) {
    LogTaken(level, std::string(text));
}

// Most lines are made for the log alone: the line keeps the text itself.
void CReportRun::LogTaken(int level, std::string&& text) {
    // A line made while files are held back takes its place among them.
    if (deferred_.Taking()) {
        deferred_.AddLine(level, std::move(text));
        return;
    }
    Emit(level, std::move(text));
}

void CReportRun::Emit(int level, std::string&& text) {
    lines_.push_back({level, std::move(text)});
    if (sink_) {
        sink_(level, lines_.back().text);
    }
}

CDeferredWrites* CReportRun::DeferredWrites() {
    return deferred_.Taking() ? &deferred_ : nullptr;
}

void CReportRun::Fail(const std::string& text) {
    if (firstError_.empty()) {
        firstError_ = text.empty() ? "unknown failure" : text;
    }
}

std::string CReportRun::Describe(const Job& job) {
    std::string text;
    AppendDescription(text, job);
    return text;
}

void CReportRun::AppendDescription(std::string& text, const Job& job) {
    // Made by appending, not formatted: every job is described for each pass's log line.
    const char* head = nullptr;
    bool named = false;  // the item's name comes first
    switch (job.type) {
        case 0:
            text += "entire VESK catalog of ";
            appendText(text, job.item);
            return;
        case 1:
            head = "resource file set ";
            break;
        case 2:
            head = "all network variable types of resource file set ";
            break;
        case 3:
            head = "all configuration property types of resource file set ";
            break;
        case 4:
            head = "all functional profiles of resource file set ";
            break;
        case 5:
            head = "all enumeration types of resource file set ";
            break;
        case 6:
            head = "network variable type ";
            named = true;
            break;
        case 7:
            head = "configuration property type ";
            named = true;
            break;
        case 8:
            head = "functional profile ";
            named = true;
            break;
        case 9:
            text += "device ";
            appendText(text, job.item);
            return;
        case 100:
            head = "enumeration type ";
            named = true;
            break;
        default:
            return;
    }
    text += head;
    if (named) {
        appendText(text, job.item);
        text += " of resource file set ";
    }
    appendText(text, job.id.GetText());
}

// A log line of a head and the job's description, as Log(level, "<head>%s", Describe(job))
// makes it, with the description made in the line itself.
void CReportRun::LogJob(int level, std::string_view head, const Job& job) {
    if (GetRunningReport() == nullptr) {
        return;
    }
    // Made in room that the thread keeps, so that the line kept in the log is made once, at
    // its size.
    thread_local std::string line;
    line.assign(head);
    AppendDescription(line, job);
    LogText(level, std::string(line));
}

bool CReportRun::IsCovered(const CId& id, const drf::CSet* set, int32_t type,
                           const std::string& item) const {
    // Only a whole-catalog job or one of the same set can cover a job.
    if (queued_.HasWholeCatalog()) {
        return true;
    }
    for (std::size_t place : queued_.OfSet(id.GetText())) {
        if (Covers(jobs_[place], id, set, type, item)) {
            return true;
        }
    }
    return false;
}

void CReportRun::Queue(int number, const CId& id, int32_t type, const std::string& item,
                       drf::CSet* set) {
    queued_.Add(jobs_.size(), id.GetText(), type == drf::kReportCatalog);
    jobs_.emplace_back(number, id, type, item, set);
}

bool CReportRun::Add(Job job) {
    if (IsCovered(job.id, job.set, job.type, job.item)) {
        return false;
    }
    Queue(job.number, job.id, job.type, job.item, job.set);
    return true;
}

bool CReportRun::AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName) {
    const int number = ++gJobNumber;
    set.SelectKind(reportType, true);
    // A covered job is never made: its identity would be copied only to be dropped.
    if (IsCovered(set, &set, reportType, itemName)) {
        return false;
    }
    Queue(number, set, reportType, itemName, &set);
    return true;
}

void CReportRun::AddSetJobs(drf::CSet& set) {
    for (int32_t type : {1, 2, 3, 4, 5}) {
        AddJob(set, type, "*");
    }
}

void CReportRun::ReportJob(size_t place, const Job& job, std::string* err) {
    if (job.set != nullptr) {
        const std::string& label = job.set->GetLabel();
        if (preferences_.GetExclude(label) || !preferences_.GetLocal(label)) {
            return;
        }
    }
    LogJob(0, "Start reporting ", job);
    std::string target = preferences_.GetTargetPlatform();
    int mode = 0;
    bool ok = true;
    if (platform::base::equalsNoCase(target, "xml")) {
        mode = 1;
    } else if (platform::base::equalsNoCase(target, "talvo")) {
        mode = 2;
    } else {
        *err = platform::base::format("'%s': no such target platform (should be 'xml' or 'talvo')",
                                      target);
        ok = false;
    }
    if (ok && job.type != drf::kReportCatalog) {
        if (job.set == nullptr) {
            *err = platform::base::format("No set associated with job %d", job.number);
            ok = false;
        } else if (mode == 1 && !HasOwnReportFolder(catalog_, *job.set, err)) {
            ok = false;
        } else if (job.type == drf::kReportSet) {
            for (drf::ItemKind kind : drf::kReportOrder) {
                ok = job.set->ReportKind(kind, mode, err);
                if (!ok) {
                    break;
                }
            }
        } else if (const drf::ItemKindInfo* kind = drf::FindItemKindByReportType(job.type)) {
            ok = job.set->ReportKind(kind->kind, mode, err);
        } else {
            *err = platform::base::format(
                "[%3d] Cannot report unsupported or unknown report type ID %d (0x%X)", job.number,
                job.type, static_cast<uint32_t>(job.type));
            ok = false;
        }
    }
    if (job.set != nullptr) {
        // An item left without its module fails the job, though the others were written.
        std::string lost = job.set->TakeScriptFailure();
        if (ok && !lost.empty()) {
            *err = std::move(lost);
            ok = false;
        }
    }
    if (!deferred_.Taking()) {
        FinishJob(job, ok, *err, nullptr);
        return;
    }
    // The queue only grows: the job stays in its place. A job that did not fail is ended by
    // a step held without a block of its own.
    if (ok) {
        deferred_.EndGroup([this, place](const std::string* writeFailure) {
            FinishJob(jobs_[place], true, std::string(), writeFailure);
        });
        return;
    }
    deferred_.EndGroup([this, place, text = *err](const std::string* writeFailure) {
        FinishJob(jobs_[place], false, text, writeFailure);
    });
}

void CReportRun::FinishJob(const Job& job, bool ok, const std::string& err,
                           const std::string* writeFailure) {
    // A file that could not be written was the job's first failure: it stopped there.
    if (ok && writeFailure == nullptr) {
        LogJob(0, "Completed reporting ", job);
        return;
    }
    const std::string& reason = writeFailure != nullptr ? *writeFailure : err;
    Log(0, "Completed reporting %s with error: %s", Describe(job), reason);
    Fail(reason);
}

bool CReportRun::Run(int32_t reportType, const std::string& setName, const std::string& itemName,
                     std::string* err) {
    firstError_.clear();
    std::unique_ptr<serpa::CGeneratorRun> generator;
    if (preferences_.IsTalvoTarget()) {
        serpa::CActions::Initialize();
        generator = std::make_unique<serpa::CGeneratorRun>();
    }
    std::string title;
    if (reportType == drf::kReportCatalog) {
        // A job for each set and the catalog's own: room for them at once.
        jobs_.reserve(jobs_.size() + catalog_.GetSets().size() + 1);
        for (auto& entry : catalog_.GetSets()) {
            AddSetJobs(entry.second);
        }
        Job catalogJob{++gJobNumber, CId(), 0, "*", nullptr};
        title = Describe({0, CId(), 0, catalog_.GetPath(), nullptr});
        Add(catalogJob);
    } else {
        drf::CSet* set = catalog_.FindSetBySimpleName(setName);
        if (set == nullptr) {
            std::string text =
                platform::base::format("Cannot find a set with simple name %s", setName);
            Log(1, "%s", text);
            if (err != nullptr) {
                *err = text;
            }
            return false;
        }
        if (reportType == drf::kReportSet) {
            AddSetJobs(*set);
        } else {
            AddJob(*set, reportType, itemName);
        }
        title = Describe(jobs_.front());
    }

    std::string text;
    for (auto& entry : catalog_.GetSets()) {
        if (!entry.second.ApplyReportOptions(catalog_, preferences_, &text)) {
            Log(1, "Warning: %s", text);
        }
    }
    // A job queued while one runs may move the others: what a pass needs of one is copied
    // first.
    for (size_t i = 0; i < jobs_.size(); ++i) {
        LogJob(0, "Loading ", jobs_[i]);
        if (drf::CSet* set = jobs_[i].set) {
            const int32_t type = jobs_[i].type;
            const std::string item = jobs_[i].item;
            text.clear();
            set->Load(catalog_, type, item, &text);
        }
    }
    for (auto& entry : catalog_.GetSets()) {
        entry.second.Prepare(catalog_);
    }
    for (int round = 0; round < kMaxResolveRounds; ++round) {
        uint32_t count = 0;
        for (size_t i = 0; i < jobs_.size(); ++i) {
            LogJob(0, "Resolve reference ", jobs_[i]);
            if (drf::CSet* set = jobs_[i].set) {
                text.clear();
                if (!set->ResolveReferences(catalog_, count, &text)) {
                    Fail(text);
                }
            } else if (jobs_[i].type != drf::kReportCatalog) {
                Fail(platform::base::format("No set associated with job %d", jobs_[i].number));
            }
        }
        if (count == 0) {
            break;
        }
    }
    // Only the XML report files are held back: script modules are written as they come.
    if (!preferences_.IsTalvoTarget()) {
        // Room for the files held back, and the job that goes beyond.
        deferred_.Start(kDeferredBytes + kDeferredBytes / 4);
    }
    try {
        for (size_t i = 0; i < jobs_.size(); ++i) {
            Job job = jobs_[i];
            text.clear();
            ReportJob(i, job, &text);
            if (deferred_.Bytes() >= kDeferredBytes) {
                deferred_.Flush();
            }
        }
    } catch (...) {
        // The files made before the throw stand, as when each was written at once.
        deferred_.Finish();
        throw;
    }
    deferred_.Finish();
    if (!preferences_.IsTalvoTarget() && firstError_.empty()) {
        if (!WriteRootIndex(catalog_, preferences_, reportType, title, &text, clock_)) {
            Fail(text);
        }
    }
    bool ok = firstError_.empty();
    Log(0, "%s", ok ? "Done." : "Done with error(s)");
    if (!ok && err != nullptr) {
        *err = firstError_;
    }
    return ok;
}

}  // namespace quirram
