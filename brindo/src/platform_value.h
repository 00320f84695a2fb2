// Registry access of the converter: platform values and the super-user key.
#pragma once

#include <string>

namespace brindo {

/// The text value under HKLM "SOFTWARE\Mirabus"; "" when missing, not text or over 250 bytes.
std::string readPlatformValue(const std::string& name);

/// True when HKLM "SOFTWARE\Mirabus\VarselSuperUser" opens for reading.
bool superUserKeyPresent();
/// Creates the key as a volatile key; false when it could not be created, with the registry's
/// reason in *why (when given).
bool createSuperUserKey(std::string* why = nullptr);
/// Deletes the key; false when it could not be deleted.
bool deleteSuperUserKey();

}  // namespace brindo
