// The services of the running report (log, queued jobs, standard web location) that the model uses.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/base/format.h"
#include "quirram/model/core/strings.h"

namespace drf {
class CSet;
}

namespace quirram {

class CDeferredWrites;

/// What the model asks of the running report; the wizard sheet implements it.
class IRunningReport {
public:
    virtual ~IRunningReport() = default;

    /// Shows one finished log line; level 0 is information, any other a warning or an error.
    virtual void LogV(int level, const std::string& text) = 0;
    /// The same for a text the report may keep as it is; by default LogV.
    virtual void LogTaken(int level, std::string&& text) { LogV(level, text); }

    /// Queues a report job for `set` (its identity, the report type, the item name); false when
    /// a queued job already covers it. Called on the report's worker thread.
    virtual bool AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName) = 0;

    /// Where report files go to be written later, together, while it takes them; null (the
    /// default) when each is written as it comes.
    virtual CDeferredWrites* DeferredWrites() { return nullptr; }
};

/// The running report, or null when none runs.
IRunningReport* GetRunningReport();

/// Named by the sheet at the end of each of its constructors.
void SetRunningReport(IRunningReport* report);

/// Called by the sheet's destructor: clears the pointer when it still names `report`.
void ClearRunningReport(IRunningReport* report);

/// A number for the present report run: a new one each time a report is named running, 0 while
/// none runs. A cache of file contents looks at a file on disk once per run and takes what it
/// saw for the rest of that run; outside a run it looks every time.
uint64_t GetRunGeneration();

/// The running report's deferred writes while it takes them, else null.
CDeferredWrites* GetDeferredWrites();

/// Logs a finished text as it stands; dropped when no report runs.
void LogText(int level, const std::string& text);
/// The same, handing the text over to the running report.
void LogText(int level, std::string&& text);

/// Formats like printf in the C locale, every argument checked against its conversion and logs the
/// result.
template <typename... Args>
void Log(int level, std::string_view format, const Args&... args) {
    if (GetRunningReport() != nullptr) {
        LogText(level, platform::base::format(format, args...));
    }
}

/// Takes the format of a string id from the component's string table and logs it.
template <typename... Args>
void LogId(int level, uint32_t id, const Args&... args);

template <typename... Args>
void LogId(int level, uint32_t id, const Args&... args) {
    if (GetRunningReport() != nullptr) {
        LogText(level, platform::base::format(LoadStringView(id), args...));
    }
}

/// Queues a job with the running report; false when none runs or a queued job covers it.
bool AddJob(drf::CSet& set, int32_t reportType, const std::string& itemName);

/// The registry key of the snap-in, under HKLM.
inline constexpr const char* kSnapInKey = "SOFTWARE\\Mirabus\\Tamvel\\SnapIns\\Quenvar.Quirram.1";

/// Where the standards body's type reports are, when the registry names no other place.
inline constexpr const char* kDefaultStdWebHref = "http://www.varsel.org/resources";

/// Reads a text value of a key under HKLM (at most 250 bytes); false when the key or the
/// value cannot be read.
bool ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                        std::string& value);

/// The standard web location: the snap-in key's "std-web" value, read until one is kept, else
/// the built-in default; kept once filled.
class CStdWebLocation {
public:
    using Reader =
        std::function<bool(const std::string& key, const std::string& value, std::string& out)>;

    explicit CStdWebLocation(Reader reader) : reader_(std::move(reader)) {}

    /// The location, with `relative` appended behind one "/" when it is given and not empty.
    std::string Get(const char* relative = nullptr);
    /// The same appended to `out`.
    void AppendTo(std::string& out, const char* relative = nullptr);

private:
    Reader reader_;
    std::mutex mutex_;
    std::string kept_;
};

/// The process-wide standard web location; it may be asked when no report runs.
std::string GetStdWebHref(const char* relative = nullptr);
/// The same appended to `out`.
void AppendStdWebHref(std::string& out, const char* relative = nullptr);

}  // namespace quirram
