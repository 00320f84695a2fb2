// Where the engine learns which language module to load.
#pragma once

#include <string>

namespace ferlix {

/// The registry value "Language" under HKLM "SOFTWARE\Mirabus", or empty when the key or the
/// value is missing or cannot be read. The value's type is not checked.
std::string ReadLanguageSetting();

}  // namespace ferlix
