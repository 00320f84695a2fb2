// The snap-in's request texts, its registry key and the message sink of registration.
#include "quirram/wizard/snap_in.h"

#include <cstdio>
#include <mutex>

#include "platform/base/format.h"
#include "platform/registry.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/links/persist.h"
#include "quirram/wizard/report_job.h"
#include "quirram/wizard/strings.h"

#ifndef QUIRRAM_BUILD_DATE
// Builds the texts of a report request, delivers messages through a replaceable sink, and writes
// or removes the snap-in's registry key. CutItemText prepares the item name that BuildTitle then
// puts into a title from the string table. Messages go through ShowMessage to the sink that
// SetMessageSink installed, or to standard error while none is installed. RegisterSnapIn hands its
// failure texts back to the caller, whereas UnregisterSnapIn shows its own.
#define QUIRRAM_BUILD_DATE __DATE__ ", " __TIME__
#endif

namespace quirram {

namespace reg = platform::registry;

// Drops the last word and then trims blanks at both ends: "abc def 12" becomes "abc def". A text
// without a blank stays whole, and so does the word in " abc", because a blank at position 0 does
// not cut. Text made of blanks alone gives an empty string.
std::string CutItemText(const std::string& item) {
    std::string text = item;
    size_t blank = text.rfind(' ');
    if (blank != std::string::npos && blank >= 1) {
        text.erase(blank);
    }
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string BuildTitle(int32_t typeId, const std::string& catalogFolder, const std::string& set,
                       const std::string& item) {
    switch (typeId) {
        case drf::kReportCatalog:
            return FormatText(180, catalogFolder);
        case drf::kReportSet:
            return FormatText(181, set);
        case drf::kReportNvts:
            return FormatText(182, set);
        case drf::kReportCpts:
            return FormatText(183, set);
        case drf::kReportFpts:
            return FormatText(184, set);
        case drf::kReportEnums:
            return FormatText(185, set);
        case drf::kReportNvt:
            return FormatText(186, item, set);
        case drf::kReportCpt:
            return FormatText(187, item, set);
        case drf::kReportFpt:
            return FormatText(188, item, set);
        case drf::kReportDevice:
            return FormatText(189, set);
        // Every other type id ends here too, so an unknown one still gets a title.
        default:
            return FormatText(190, item, set);
    }
}

namespace {

std::mutex gSinkMutex;

void StandardErrorSink(const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// The sink is a local static, so it exists from the first call on, even during static
// initialisation elsewhere. Callers hold gSinkMutex while they use the reference.
MessageSink& Sink() {
    static MessageSink sink = StandardErrorSink;
    return sink;
}

}  // namespace

// Hands back the sink it replaces, so a caller can restore it later. An empty function puts the
// standard error sink back, which keeps Sink() callable at all times.
MessageSink SetMessageSink(MessageSink sink) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    MessageSink previous = std::move(Sink());
    Sink() = sink ? std::move(sink) : MessageSink(StandardErrorSink);
    return previous;
}

void ShowMessage(const std::string& text, const std::string& caption) {
    MessageSink sink;
    {
        // The lock covers only the copy. The sink runs after its release, so it may call
        // ShowMessage or SetMessageSink itself without a deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(gSinkMutex);
        sink = Sink();
    }
    sink(text, caption);
}

const char* BuildDate() {
    return QUIRRAM_BUILD_DATE;
}

// Writing stops at the first value that fails, and the values before it stay in the registry. The
// preferences are saved even then, so err can carry two texts separated by a line break. The
// result is true only if both parts succeeded.
bool RegisterSnapIn(std::string* err) {
    reg::Key key;
    reg::Result rc = reg::Key::root(reg::Hive::LocalMachine).create(kSnapInKey, reg::kWrite, key);
    // Stays null when the key itself could not be created, which selects the other error text
    // below.
    const char* failed = nullptr;
    if (rc == reg::kSuccess) {
        struct Value {
            const char* name;
            const char* text;  // null: a number
            uint32_t number;
        };
        const Value values[] = {
            {"Name", kProductName, 0},      {"ApiVersion", nullptr, 1},
            {"Type", nullptr, 1},           {"Manufacturer", kManufacturer, 0},
            {"Server", kProgId, 0},         {"BuildDate", BuildDate(), 0},
            {"Capabilities", nullptr, 255},
        };
        for (const Value& v : values) {
            rc = v.text != nullptr ? key.setText(v.name, v.text) : key.setDword(v.name, v.number);
            if (rc != reg::kSuccess) {
                failed = v.name;
                break;
            }
        }
    }
    if (rc != reg::kSuccess && err != nullptr) {
        *err =
            failed != nullptr
                ? platform::base::format("Cannot write %s: %s", failed, reg::failureText(rc))
                : platform::base::format("Cannot create %s: %s", kSnapInKey, reg::failureText(rc));
    }
    // The preferences are read before they are saved, so a second registration keeps them.
    CPersist preferences;
    std::string unsaved;
    if (!preferences.Save(&unsaved)) {
        if (err != nullptr) {
            *err += (err->empty() ? "" : "\n") + unsaved;
        }
        return false;
    }
    return rc == reg::kSuccess;
}

bool UnregisterSnapIn() {
    reg::Result rc = reg::Key::root(reg::Hive::LocalMachine).deleteTree(kSnapInKey);
    if (rc == reg::kSuccess) {
        return true;
    }
    // The text of the code the deletion returned, not of some earlier call.
    ShowMessage(reg::failureText(rc), kSnapInKey);
    return false;
}

}  // namespace quirram
