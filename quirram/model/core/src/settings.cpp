// The platform settings the resource model reads: values of the platform key, the types folder.
#include "quirram/model/core/settings.h"

#include "platform/mirabus_path.h"
#include "platform/registry.h"
#include "quirram/model/core/running_report.h"

namespace {

// Texts are read with the buffer size of the original: 250 bytes with the closing NUL.
const uint32_t kMaxValueBytes = 250;

}  // namespace

std::string ReadPlatformRegistryString(const std::string& valueName) {
    std::string value;
    if (!quirram::ReadRegistryString("SOFTWARE\\Mirabus", valueName, value)) {
        return std::string();
    }
    return value;
}

std::string GetTypesFolder() {
    std::string platformFolder = ReadPlatformRegistryString("Mirabus Path");
    if (platformFolder.empty()) {
        platformFolder = platform::registry::defaultMirabusPath();
    }
    return platform::registry::typesFolder(platformFolder);
}

namespace quirram {

bool ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                        std::string& value) {
    namespace reg = platform::registry;
    reg::Key key;
    if (reg::Key::root(reg::Hive::LocalMachine).open(keyPath, reg::kRead, key) != reg::kSuccess) {
        return false;
    }
    std::string text;
    if (key.readText(valueName, &text, kMaxValueBytes) != reg::kSuccess) {
        return false;
    }
    value = std::move(text);
    return true;
}

namespace {

CStdWebLocation& stdWebLocation() {
    static CStdWebLocation location(
        [](const std::string& key, const std::string& name, std::string& out) {
            return ReadRegistryString(key, name, out);
        });
    return location;
}

}  // namespace

std::string GetStdWebHref(const char* relative) {
    return stdWebLocation().Get(relative);
}

void AppendStdWebHref(std::string& out, const char* relative) {
    stdWebLocation().AppendTo(out, relative);
}

}  // namespace quirram
