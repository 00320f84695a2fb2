// The services of the running report (log, queued jobs, standard web location) that the model uses.
#include "quirram/model/core/running_report.h"

#include <atomic>
#include <utility>

namespace quirram {

namespace {

// Keeps one process-wide pointer to the current report and forwards logging, job and
// deferred-write requests to it; with no report set, these do nothing or return null or false. The
// pointer is not owned, so a report must be cleared before it is destroyed. A separate part builds
// web addresses from a base that it looks up once and keeps.
std::atomic<IRunningReport*> gRunning{nullptr};
std::atomic<uint64_t> gGeneration{0};
std::atomic<uint64_t> gLastGeneration{0};

}  // namespace

IRunningReport* GetRunningReport() {
    return gRunning.load();
}

void SetRunningReport(IRunningReport* report) {
    // The number is stored before the pointer, so whoever sees the new report does not still read
    // the number before it. The first report gets 1, and clearing does not restart the count.
    gGeneration.store(report != nullptr ? gLastGeneration.fetch_add(1) + 1 : 0);
    gRunning.store(report);
}

void ClearRunningReport(IRunningReport* report) {
    IRunningReport* expected = report;
    // Clears only if this report is still the current one; a report set since then stays.
    if (gRunning.compare_exchange_strong(expected, nullptr)) {
        gGeneration.store(0);
    }
}

uint64_t GetRunGeneration() {
    return gGeneration.load();
}

CDeferredWrites* GetDeferredWrites() {
    IRunningReport* report = gRunning.load();
    return report != nullptr ? report->DeferredWrites() : nullptr;
}

void LogText(int level, const std::string& text) {
    if (IRunningReport* report = gRunning.load()) {
        report->LogV(level, text);
    }
}

void LogText(int level, std::string&& text) {
    if (IRunningReport* report = gRunning.load()) {
        report->LogTaken(level, std::move(text));
    }
}

bool AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName) {
    IRunningReport* report = gRunning.load();
    return report != nullptr && report->AddJob(set, reportType, itemName);
}

std::string CStdWebLocation::Get(const char* relative) {
    std::string result;
    AppendTo(result, relative);
    return result;
}

void CStdWebLocation::AppendTo(std::string& out, const char* relative) {
    {
        // Held during the lookup too, so that simultaneous first callers read the setting once.
        std::lock_guard lock(mutex_);
        if (kept_.empty()) {
            std::string value;
            if (!reader_ || !reader_(kSnapInKey, "std-web", value) || value.empty()) {
                value = kDefaultStdWebHref;
            }
            kept_ = value;
        }
        out += kept_;
    }
    if (relative != nullptr && *relative != '\0') {
        // A slash is added only when neither side has one.
        if (relative[0] != '/' && out.back() != '/') {
            out += '/';
        }
        out += relative;
    }
}

}  // namespace quirram
