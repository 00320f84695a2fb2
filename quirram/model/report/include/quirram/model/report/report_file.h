// What a report file already on disk holds, so that a thinner report does not replace it.
#pragma once

#include <string>

namespace quirram {

/// The number of item elements under "/vesk/items" of the report file at `path`; -1 when there
/// is no such file or it cannot be read as a report file.
int CountReportedItems(const std::string& path);

/// The same for the bytes of a report file.
int CountReportedItemsIn(const std::string& bytes);

}  // namespace quirram
