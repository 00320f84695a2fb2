// Writes and removes the automation class's keys.
#include "registration.h"

#include "platform/registry.h"

namespace abaxen {

namespace reg = platform::registry;

namespace {

void writeDefault(const std::string& path, const std::string& text) {
    reg::Key key;
    if (reg::Key::root(reg::Hive::ClassesRoot).create(path, reg::kWrite, key) == reg::kSuccess) {
        key.setText("", text);
    }
}

}  // namespace

void RegisterServer(const std::string& programPath) {
    const std::string classKey = std::string("CLSID\\") + kClassId;
    writeDefault(kProgId, kClassDescription);
    writeDefault(std::string(kProgId) + "\\CLSID", kClassId);
    writeDefault(classKey, kClassDescription);
    // The in-process handler of the original system; nothing here loads it.
    writeDefault(classKey + "\\InprocHandler32", "ole32.dll");
    writeDefault(classKey + "\\LocalServer32", programPath);
    writeDefault(classKey + "\\ProgID", kProgId);
    writeDefault(classKey + "\\Programmable", "");
    writeDefault(classKey + "\\TypeLib", kClassId);
}

void UnregisterServer() {
    reg::Key root = reg::Key::root(reg::Hive::ClassesRoot);
    const std::string classKey = std::string("CLSID\\") + kClassId;
    for (const char* sub : {"\\Version", "\\TypeLib", "\\Programmable", "\\ProgID",
                            "\\LocalServer32", "\\InprocHandler32"}) {
        root.deleteKey(classKey + sub);
    }
    root.deleteKey(classKey);
    root.deleteKey(std::string(kProgId) + "\\CLSID");
    root.deleteKey(kProgId);
}

}  // namespace abaxen
