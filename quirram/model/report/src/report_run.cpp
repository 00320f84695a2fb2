// A report run without the wizard.
#include "quirram/model/report/report_run.h"

#include <memory>

#include "platform/base/case.h"
#include "platform/base/format.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/serpa/actions.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/sets/catalog.h"

namespace quirram {

namespace {

int gJobNumber = 0;

// Whether queued job `a` already covers `b`.
bool Covers(const CReportRun::Job& a, const CReportRun::Job& b) {
    if (a.type == drf::kReportCatalog) {
        return true;
    }
    if (a.type == drf::kReportSet && a.id == b.id) {
        return true;
    }
    if (!(a.id == b.id)) {
        return false;
    }
    if (a.type == b.type) {
        return a.item == b.item;
    }
    const drf::ItemKindInfo* kind = drf::FindItemKindByReportType(a.type);
    return kind != nullptr && kind->all == a.type && kind->one == b.type;
}

// A pass ends after this many rounds of new referees at most, whatever the items do.
constexpr int kMaxResolveRounds = 64;

}  // namespace

CReportRun::CReportRun(drf::CCatalog& catalog, CPersist& preferences)
    : catalog_(catalog), preferences_(preferences) {
    SetRunningReport(this);
}

CReportRun::~CReportRun() {
    ClearRunningReport(this);
}

void CReportRun::LogV(int level, const std::string& text) {
    lines_.push_back({level, text});
    if (sink_) {
        sink_(level, text);
    }
}

void CReportRun::Fail(const std::string& text) {
    if (firstError_.empty()) {
        firstError_ = text.empty() ? "unknown failure" : text;
    }
}

std::string CReportRun::Describe(const Job& job) {
    const std::string& set = job.id.GetText();
    switch (job.type) {
        case 0:
            return platform::base::format("entire VESK catalog of %s", job.item);
        case 1:
            return platform::base::format("resource file set %s", set);
        case 2:
            return platform::base::format("all network variable types of resource file set %s",
                                          set);
        case 3:
            return platform::base::format(
                "all configuration property types of resource file set %s", set);
        case 4:
            return platform::base::format("all functional profiles of resource file set %s", set);
        case 5:
            return platform::base::format("all enumeration types of resource file set %s", set);
        case 6:
            return platform::base::format("network variable type %s of resource file set %s",
                                          job.item, set);
        case 7:
            return platform::base::format("configuration property type %s of resource file set %s",
                                          job.item, set);
        case 8:
            return platform::base::format("functional profile %s of resource file set %s", job.item,
                                          set);
        case 9:
            return platform::base::format("device %s", job.item);
        case 100:
            return platform::base::format("enumeration type %s of resource file set %s", job.item,
                                          set);
        default:
            return "";
    }
}

bool CReportRun::Add(Job job) {
    for (const Job& queued : jobs_) {
        if (Covers(queued, job)) {
            return false;
        }
    }
    jobs_.push_back(std::move(job));
    return true;
}

bool CReportRun::AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName) {
    Job job{++gJobNumber, set, reportType, itemName, &set};
    set.SelectKind(reportType, true);
    return Add(std::move(job));
}

void CReportRun::AddSetJobs(drf::CSet& set) {
    for (int32_t type : {1, 2, 3, 4, 5}) {
        AddJob(set, type, "*");
    }
}

bool CReportRun::ReportJob(const Job& job, std::string* err) {
    if (job.set != nullptr) {
        const std::string& label = job.set->GetLabel();
        if (preferences_.GetExclude(label) || !preferences_.GetLocal(label)) {
            return true;
        }
    }
    std::string description = Describe(job);
    Log(0, "Start reporting %s", description);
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
    if (ok) {
        Log(0, "Completed reporting %s", description);
    } else {
        Log(0, "Completed reporting %s with error: %s", description, *err);
    }
    return ok;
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
    for (size_t i = 0; i < jobs_.size(); ++i) {
        Job job = jobs_[i];
        Log(0, "Loading %s", Describe(job));
        if (job.set != nullptr) {
            text.clear();
            job.set->Load(catalog_, job.type, job.item, &text);
        }
    }
    for (auto& entry : catalog_.GetSets()) {
        entry.second.Prepare(catalog_);
    }
    for (int round = 0; round < kMaxResolveRounds; ++round) {
        uint32_t count = 0;
        for (size_t i = 0; i < jobs_.size(); ++i) {
            Job job = jobs_[i];
            Log(0, "Resolve reference %s", Describe(job));
            if (job.set != nullptr) {
                text.clear();
                if (!job.set->ResolveReferences(catalog_, count, &text)) {
                    Fail(text);
                }
            } else if (job.type != drf::kReportCatalog) {
                Fail(platform::base::format("No set associated with job %d", job.number));
            }
        }
        if (count == 0) {
            break;
        }
    }
    for (size_t i = 0; i < jobs_.size(); ++i) {
        Job job = jobs_[i];
        text.clear();
        if (!ReportJob(job, &text)) {
            Fail(text);
        }
    }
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
