// The platform folder that "Mirabus Path" names, its "Types" folder and its catalog file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::registry {

/// The default platform folder: $XDG_DATA_HOME/mirabus, else ~/.local/share/mirabus.
std::string defaultMirabusPath();

/// The value "Mirabus Path" of HKLM SOFTWARE\Mirabus, read with any case of its name: the text
/// up to its first NUL. Empty when the value is missing, not a text or longer than maxBytes
/// stored bytes. A value that names the default of another platform ("c:\...") is returned as
/// it is stored.
std::string registeredMirabusPath(uint32_t maxBytes = 0xFFFFFFFFu);

/// registeredMirabusPath(), or defaultMirabusPath() when that is empty.
std::string mirabusPath();

/// The entry of folder whose name equals name ignoring case: name itself when an entry of that
/// exact name exists or none matches, else the first match in byte order. Returns folder/entry.
std::string findNoCase(std::string_view folder, std::string_view name);

/// The "Types" folder under a platform folder, accepting an existing folder of other case
/// ("types"); "" when platformFolder is empty, which means there is no platform folder.
std::string typesFolder(std::string_view platformFolder);

/// typesFolder(mirabusPath()).
std::string typesFolder();

/// The catalog "vesk.cat" in a types folder, found ignoring case; "" for an empty folder.
std::string catalogFile(std::string_view typesFolder);

}  // namespace platform::registry
