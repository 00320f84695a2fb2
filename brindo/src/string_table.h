// Lookup in the converter's string table.
#pragma once

namespace brindo {

/// The text of string `id`, or null when the table has none.
const char* stringText(unsigned id);

}  // namespace brindo
