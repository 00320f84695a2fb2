// A running report for tests: records every log line and job, names itself while it lives.
#pragma once

#include <string>
#include <vector>

#include "quirram/model/core/running_report.h"

namespace quirram {

/// Stands in for the wizard sheet in tests: it is the running report from construction to
/// destruction and keeps what the model asked of it.
class CRecordingReport : public IRunningReport {
public:
    struct Line {
        int level;
        std::string text;
        bool operator==(const Line&) const = default;
    };
    struct Job {
        drf::CSet* set;
        int32_t reportType;
        std::string itemName;
    };

    CRecordingReport() { SetRunningReport(this); }
    ~CRecordingReport() override { ClearRunningReport(this); }
    CRecordingReport(const CRecordingReport&) = delete;
    CRecordingReport& operator=(const CRecordingReport&) = delete;

    void LogV(int level, const std::string& text) override { lines.push_back({level, text}); }

    bool AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName) override {
        jobs.push_back({&set, reportType, itemName});
        return acceptJobs;
    }

    std::vector<Line> lines;
    std::vector<Job> jobs;
    /// What AddJob answers.
    bool acceptJobs = true;
};

}  // namespace quirram
