// The per-user settings of the usage-hint editor: sections of named texts and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pemlin {

/// Reads and writes values of sections below one per-user key. A value that is missing, of
/// another type or unreadable reads as the default; writes that fail are ignored, as the
/// program goes on without them.
class CProfile {
public:
    /// HKCU "Software\Mirabus\Resource Editor\Usage Hint Editor".
    CProfile();
    /// Any key path below HKCU "Software" (for tests).
    explicit CProfile(std::string keyPath);

    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& def) const;
    /// A DWORD value, or nothing when it is missing or not a DWORD.
    std::optional<uint32_t> GetNumber(const std::string& section, const std::string& name) const;
    void WriteString(const std::string& section, const std::string& name,
                     const std::string& value) const;
    void DeleteValue(const std::string& section, const std::string& name) const;

private:
    std::string keyPath_;
};

/// The logon name of the user running the program, or "" when the system gives none.
std::string systemUserName();

/// The user name for hints: "Settings"/"Username", by default the logon name, "unknown user"
/// when the system gives none.
std::string hintUserName(const CProfile& profile, const std::string& logonName);

}  // namespace pemlin
