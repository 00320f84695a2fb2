// Report jobs: one request part (a set, a report type, an item) and the list the passes walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quirram/model/core/id.h"
#include "quirram/model/core/queued_jobs.h"
#include "quirram/model/sets/report_types.h"

class CPersist;

namespace quirram {

class IJobCatalog;
class IJobSet;
class IReportUi;

/// One report job. Copies keep the job number.
class CReportJob {
public:
    /// Takes the next job number of the process.
    CReportJob(const CId& identity, int32_t reportType, std::string item);
    virtual ~CReportJob() = default;
    CReportJob(const CReportJob&) = default;
    CReportJob& operator=(const CReportJob&) = default;

    /// Keeps the set (not owned; null for none) and marks the job's type as selected in it.
    void SetSet(IJobSet* set);
    IJobSet* GetSet() const { return set_; }

    /// Whether this queued job already covers `other`.
    bool Covers(const CReportJob& other) const;
    /// The text of log lines and prompts; empty for an unknown type.
    std::string Describe() const;

    /// Loads the job's type and item into its set. Always true: what fails to load shows in
    /// the report pass, which fails for it.
    virtual bool Load(IJobCatalog& catalog, CPersist& preferences, std::string* err);
    /// Resolves the set's references, adding the jobs queued to `count`. Without a set only the
    /// catalog job succeeds.
    virtual bool Resolve(IJobCatalog& catalog, CPersist& preferences, uint32_t& count,
                         std::string* err);
    /// Writes the job's report files; a set that is excluded or reported remotely is skipped.
    virtual bool Report(IJobCatalog& catalog, CPersist& preferences, std::string* err);

    int GetNumber() const { return number_; }
    const CId& GetIdentity() const { return identity_; }
    int32_t GetReportType() const { return reportType_; }
    const std::string& GetItem() const { return item_; }

private:
    int number_;
    CId identity_;
    int32_t reportType_;
    std::string item_;
    IJobSet* set_ = nullptr;
};

/// The jobs of one run, in the order they were queued; jobs are only appended.
class CReportJobs {
public:
    virtual ~CReportJobs() = default;

    /// Appends a copy unless a queued job covers it; false when refused.
    bool Add(const CReportJob& job);
    /// Applies the preferences to every set of the catalog; always true.
    bool ApplyOptions(IJobCatalog& catalog, CPersist& preferences, std::string* err);
    /// Binds every set's formatter; always true.
    bool Prepare(IJobCatalog& catalog, CPersist& preferences, std::string* err);
    /// The job passes. Each walks the list to its end (jobs appended meanwhile included) and asks
    /// `ui` what to do about a failed job. True for an empty list, else what the last job gave
    /// (true after an ignored failure); false when the user aborts.
    bool Load(IReportUi& ui, IJobCatalog& catalog, CPersist& preferences, std::string* err);
    bool Resolve(IReportUi& ui, IJobCatalog& catalog, CPersist& preferences, uint32_t& count,
                 std::string* err);
    bool Report(IReportUi& ui, IJobCatalog& catalog, CPersist& preferences, std::string* err);
    /// Writes the root index page.
    bool WriteRootIndex(IJobCatalog& catalog, CPersist& preferences, int32_t reportType,
                        const std::string& title, std::string* err);

    const std::vector<CReportJob>& GetJobs() const { return jobs_; }

private:
    std::vector<CReportJob> jobs_;
    CQueuedJobs queued_;
};

}  // namespace quirram
