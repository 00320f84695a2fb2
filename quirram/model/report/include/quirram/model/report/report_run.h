// A report run without the wizard: the jobs of one request and the passes that run them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quirram/model/core/deferred_writes.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/queued_jobs.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/report/index_page.h"

class CPersist;

namespace drf {
class CCatalog;
class CSet;
}  // namespace drf

namespace quirram {

/// Runs one report request over an open catalog with the given preferences, as the wizard's
/// worker does, but without asking anyone: a failing job is logged and the run goes on (and
/// ends failed). It is the running report while it lives, so the model logs to it and queues
/// dependency jobs with it. One run at a time, on one thread. The XML report files of the jobs
/// are written together at the end (or whenever those held back grow large), each job's with
/// the log lines it made in their places; a job whose file cannot be written stops at that file
/// all the same, and a run that an exception ends writes them before the exception goes on.
class CReportRun : public IRunningReport {
public:
    struct Line {
        int level;
        std::string text;
    };
    struct Job {
        Job(int jobNumber, const CId& jobId, int32_t jobType, std::string jobItem,
            drf::CSet* jobSet)
            : number(jobNumber), id(jobId), type(jobType), item(std::move(jobItem)), set(jobSet) {}
        int number;
        CId id;
        int32_t type;
        std::string item;
        drf::CSet* set;
    };

    CReportRun(drf::CCatalog& catalog, CPersist& preferences);
    ~CReportRun() override;
    CReportRun(const CReportRun&) = delete;
    CReportRun& operator=(const CReportRun&) = delete;

    void LogV(int level, const std::string& text) override;
    void LogTaken(int level, std::string&& text) override;
    bool AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName) override;
    CDeferredWrites* DeferredWrites() override;

    /// Builds the jobs of the request (type 0 the whole catalog, 1 a set by its simple name,
    /// 2..8 and 100 a kind or an item of it), runs options, load, prepare, resolve and report,
    /// and for a target other than "talvo" writes the root index page. True when every job and
    /// the page succeeded; the first failure's text goes to `err`.
    bool Run(int32_t reportType, const std::string& setName, const std::string& itemName,
             std::string* err);

    /// Every log line of the run, oldest first.
    const std::vector<Line>& GetLines() const { return lines_; }
    const std::vector<Job>& GetJobs() const { return jobs_; }
    /// Each log line is also handed to the sink.
    void SetSink(std::function<void(int, const std::string&)> sink) { sink_ = std::move(sink); }
    /// The clock of the index page; null is the system clock.
    void SetClock(IndexClock clock) { clock_ = clock; }

    /// The text that log lines and the index page use for a job.
    static std::string Describe(const Job& job);
    /// The same appended to `text`.
    static void AppendDescription(std::string& text, const Job& job);

private:
    bool Add(Job job);
    /// Whether a queued job covers a job of that set, type and item.
    bool IsCovered(const CId& id, const drf::CSet* set, int32_t type,
                   const std::string& item) const;
    /// Appends a job of these parts to the queue and its place to the index. The job is made in
    /// its place: an identity has no move of its own, so each move of a job copies it.
    void Queue(int number, const CId& id, int32_t type, const std::string& item, drf::CSet* set);
    void AddSetJobs(drf::CSet& set);
    /// Reports the job, a copy of the one at `place` in the queue; it ends (FinishJob) now, or
    /// after its held-back files are written.
    void ReportJob(size_t place, const Job& job, std::string* err);
    /// Logs the job's end and fails the run when it failed: `ok` and `err` as reporting it
    /// left them, `writeFailure` the reason a held-back file of it was not written, or null.
    void FinishJob(const Job& job, bool ok, const std::string& err,
                   const std::string* writeFailure);
    /// Logs a line that is due now.
    void Emit(int level, std::string&& text);
    /// Logs the head followed by the job's description.
    static void LogJob(int level, std::string_view head, const Job& job);
    void Fail(const std::string& text);

    drf::CCatalog& catalog_;
    CPersist& preferences_;
    std::vector<Job> jobs_;
    CQueuedJobs queued_;
    std::vector<Line> lines_;
    std::function<void(int, const std::string&)> sink_;
    IndexClock clock_ = nullptr;
    std::string firstError_;
    CDeferredWrites deferred_;
};

}  // namespace quirram
