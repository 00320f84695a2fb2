// The report wizard's entries of Quirram's string table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/format.h"

namespace platform::resources {
class StringTable;
}

namespace quirram {

/// The wizard's own entries; their ids never meet the resource model's.
const platform::resources::StringTable& WizardStrings();

/// The text of a string id of the component (the wizard's entries, then the model's); empty
/// when there is none.
std::string LoadText(uint32_t id);

/// The text of a string id formatted with printf conversions, each argument checked.
template <typename... Args>
std::string FormatText(uint32_t id, const Args&... args) {
    return platform::base::format(LoadText(id), args...);
}

/// The program's name and version as the wizard shows them.
inline constexpr const char* kProductName = "Report Generator";
inline constexpr const char* kProductVersion = "4.40.08";
inline constexpr const char* kManufacturer = "Quenvar Corporation";

}  // namespace quirram
