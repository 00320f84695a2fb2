// Per-user settings on the registry's current-user hive.
#include "pemlin/profile.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/registry.h"

namespace pemlin {

namespace reg = platform::registry;

// Keeps string and number settings as values under one base path in the current-user hive. The
// object holds just that path: each call opens its own key for the path plus section, so no handle
// lives on between calls. Reads turn a failure into a fallback, while writes and deletions return
// nothing to the caller. The logon name from the system serves as the fallback for the stored user
// name.
CProfile::CProfile() : CProfile("Software\\Mirabus\\Resource Editor\\Usage Hint Editor") {}

CProfile::CProfile(std::string keyPath) : keyPath_(std::move(keyPath)) {}

std::string CProfile::GetString(const std::string& section, const std::string& name,
                                const std::string& def) const {
    reg::Key key;
    if (reg::Key::root(reg::Hive::CurrentUser).open(keyPath_ + "\\" + section, reg::kRead, key) !=
        reg::kSuccess) {
        return def;
    }
    std::string text;
    if (key.readText(name, &text) != reg::kSuccess) {
        return def;
    }
    return text;
}

// An empty optional means the key or value could not be read, so a stored 0 stays distinct from a
// missing number.
std::optional<uint32_t> CProfile::GetNumber(const std::string& section,
                                            const std::string& name) const {
    reg::Key key;
    if (reg::Key::root(reg::Hive::CurrentUser).open(keyPath_ + "\\" + section, reg::kRead, key) !=
        reg::kSuccess) {
        return std::nullopt;
    }
    uint32_t value = 0;
    if (key.readDword(name, &value) != reg::kSuccess) {
        return std::nullopt;
    }
    return value;
}

void CProfile::WriteString(const std::string& section, const std::string& name,
                           const std::string& value) const {
    reg::Key key;
    if (reg::Key::root(reg::Hive::CurrentUser)
            .create(keyPath_ + "\\" + section, reg::kAllAccess, key) == reg::kSuccess) {
        key.setText(name, value);
    }
}

void CProfile::DeleteValue(const std::string& section, const std::string& name) const {
    reg::Key key;
    if (reg::Key::root(reg::Hive::CurrentUser)
            .open(keyPath_ + "\\" + section, reg::kAllAccess, key) == reg::kSuccess) {
        key.deleteValue(name);
    }
}

std::string systemUserName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no fixed limit, and 16384 bytes are used then. The strings of
    // entry point into this buffer, so it must outlive the copy below.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name) {
        // The original reads at most 256 characters of the logon name.
        return std::string(found->pw_name).substr(0, 256);
    }
    return {};
}

// A stored Username wins, even an empty one, since the fallback applies just when the read fails.
std::string hintUserName(const CProfile& profile, const std::string& logonName) {
    return profile.GetString("Settings", "Username",
                             logonName.empty() ? "unknown user" : logonName);
}

}  // namespace pemlin
