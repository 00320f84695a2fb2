// Where the engine learns which language module to load.
#include "language_setting.h"

#include "ferlix/fmt_trace.h"
#include "platform/registry.h"

namespace ferlix {

// Opens the key for querying alone and reads the text under a limit of 1024; a missing key or
// value ends quietly in an empty string, while other failures are traced first.
std::string ReadLanguageSetting() {
    namespace reg = platform::registry;
    reg::Key key;
    reg::Result rc =
        reg::Key::root(reg::Hive::LocalMachine).open("SOFTWARE\\Mirabus", reg::kQueryValue, key);
    std::string language;
    if (rc == reg::kSuccess) {
        rc = key.readText("Language", &language, 1024, reg::TypeRule::AnyType);
    }
    // Covers both steps, since rc still holds the open's result when the read was skipped.
    if (rc == reg::kFileNotFound) {
        return {};
    }
    if (rc != reg::kSuccess) {
        std::string text = reg::systemMessage(rc);
        if (!text.empty()) {
            fmtEngineTracer().Trace(kFmtTraceError, text.c_str());
        }
        return {};
    }
    return language;
}

}  // namespace ferlix
