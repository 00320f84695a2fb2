// The resource model's string table: message texts by string id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::resources {
class StringTable;
}

namespace quirram {

/// The model's own entries of the component's string table.
const platform::resources::StringTable& ModelStrings();

/// The text of a string id, empty when there is none.
std::string LoadString(uint32_t id);
/// The same as a view into the table, which lasts as long as the program.
std::string_view LoadStringView(uint32_t id);

}  // namespace quirram
