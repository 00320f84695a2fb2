// The progress page's log: time-stamped lines, newest first, and the warning and error lines
// that Finish writes to "QuirramErrors.log".
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace quirram {

class IClock;

/// The name of the error log file in the output folder.
inline constexpr const char* kErrorLogName = "QuirramErrors.log";

/// Lines may arrive from any thread; every call takes the log's lock.
class CProgressLog {
public:
    /// `clock` is borrowed and must outlive the log.
    explicit CProgressLog(const IClock& clock) : clock_(clock) {}

    /// Forgets every line: the page does it when it becomes active.
    void Clear();
    /// Shows "hh:mm:ss text" on top; a line whose level is not 0 is also kept for the error log.
    void AddLogLine(int level, const std::string& text);

    /// The log as the edit shows it: each line followed by "\r\n", the newest first.
    std::string GetText() const;
    /// The newest line as shown, time stamp included; empty when there is none.
    std::string GetNewestLine() const;
    size_t GetLineCount() const;

    /// What an edit that shows the log needs to catch up with it.
    struct Update {
        std::string text;      ///< as GetText writes it
        bool replace = false;  ///< true: `text` is the whole log; false: put it before the rest
    };
    /// The lines logged since the edit took its last update, newest first; the whole log when
    /// it was cleared since (or for the first update). `view` is the edit's own record, which
    /// this call advances.
    struct ViewState {
        size_t lines = 0;
        uint64_t generation = 0;
    };
    Update GetUpdate(ViewState& view) const;
    /// The kept texts in the order they were logged.
    std::vector<std::string> GetKeptLines() const;

    /// With kept lines, writes them to `folder`/QuirramErrors.log, each followed by a line end,
    /// every line end written as CR LF; without any, deletes that file (a missing one is fine).
    /// The old file stays whole when the new one cannot be written. False with the reason.
    bool WriteErrorLog(const std::string& folder, std::string* err = nullptr) const;

private:
    const IClock& clock_;
    mutable std::mutex mutex_;
    std::deque<std::string> shown_;  // newest first
    std::vector<std::string> kept_;
    uint64_t generation_ = 1;  // counts the clears; 0 is no view's
};

}  // namespace quirram
