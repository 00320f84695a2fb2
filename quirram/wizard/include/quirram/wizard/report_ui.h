// What the report run asks of the window it runs under: log lines, prompts, boxes, the wait
// cursor and the Finish button, and the wall clock of the log's time stamps.
#pragma once

#include <ctime>
#include <string>

namespace quirram {

/// The answer of an abort/retry/ignore prompt.
enum class Answer { Abort, Retry, Ignore };

/// The icon of a message box.
enum class BoxIcon { Exclamation, Error, Information };

/// The report run's window. Every call may come from the worker thread; an implementation that
/// shows windows carries each call to its window thread. Calls never throw.
class IReportUi {
public:
    virtual ~IReportUi() = default;

    /// One finished log line (level 0 information, else a warning or an error).
    virtual void Log(int level, const std::string& text) = 0;
    /// An abort/retry/ignore box with the error icon, Ignore the default; blocks until answered.
    virtual Answer AskAbortRetryIgnore(const std::string& text) = 0;
    /// A box with an OK button; blocks until closed.
    virtual void Message(const std::string& text, BoxIcon icon) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    /// The run is over: the wizard offers Finish (enabled).
    virtual void EnableFinish() = 0;
};

/// The local wall time of the log's time stamps.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::tm LocalTime() const = 0;
};

/// The system's local time.
const IClock& SystemClock();

}  // namespace quirram
