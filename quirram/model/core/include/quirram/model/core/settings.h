// The platform settings the resource model reads: values of the platform key, the types folder.
#pragma once

#include <string>

/// The text value of that name under HKLM "SOFTWARE\Mirabus" (at most 250 bytes); empty when
/// the key or the value cannot be read.
std::string ReadPlatformRegistryString(const std::string& valueName);

/// The "Types" folder under the platform folder that "Mirabus Path" names, or under the
/// platform's default folder when the value is missing.
std::string GetTypesFolder();
