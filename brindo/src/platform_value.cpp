// The converter's registry use: platform values and the super-user key.
#include "platform_value.h"

#include "platform/registry.h"

namespace brindo {
namespace {

namespace reg = platform::registry;

// Reads text values under one machine-wide registry key, and tests, creates and deletes a subkey
// that counts by its presence alone. Each function opens what it needs from the local-machine
// root, so they share no open key.
constexpr const char* kPlatformKey = "SOFTWARE\\Mirabus";
constexpr const char* kSuperUserKey = "SOFTWARE\\Mirabus\\VarselSuperUser";

}  // namespace

std::string readPlatformValue(const std::string& name) {
    reg::Key key;
    if (reg::Key::root(reg::Hive::LocalMachine).open(kPlatformKey, reg::kRead, key) !=
        reg::kSuccess) {
        return std::string();
    }
    std::string text;
    if (key.readText(name, &text, 250) != reg::kSuccess) {
        return std::string();
    }
    return text;
}

bool superUserKeyPresent() {
    reg::Key key;
    // False also when the key exists but cannot be opened for reading.
    return reg::Key::root(reg::Hive::LocalMachine).open(kSuperUserKey, reg::kRead, key) ==
           reg::kSuccess;
}

bool createSuperUserKey(std::string* why) {
    reg::Key key;
    const reg::Result r =
        reg::Key::root(reg::Hive::LocalMachine)
            .create(kSuperUserKey, reg::kRead | reg::kWrite, key, nullptr, reg::Lifetime::Volatile);
    // Success leaves *why untouched.
    if (r != reg::kSuccess && why != nullptr) {
        *why = reg::failureText(r);
    }
    return r == reg::kSuccess;
}

bool deleteSuperUserKey() {
    reg::Key parent;
    if (reg::Key::root(reg::Hive::LocalMachine).open(kPlatformKey, reg::kAllAccess, parent) !=
        reg::kSuccess) {
        return false;
    }
    // Deleted through its parent by bare name, which must stay equal to the last part of
    // kSuperUserKey.
    return parent.deleteKey("VarselSuperUser") == reg::kSuccess;
}

}  // namespace brindo
