// What a report file already on disk documents, so that a report of some items only does not
// replace it with less.
#pragma once

#include <set>
#include <string>

namespace drf {

/// What reading back a report file found.
enum class ReportedItems {
    kNoFile,      ///< nothing is there (a dangling link included)
    kUnreadable,  ///< something is there, but not a report file that can be read
    kRead,        ///< a report file; the names are those of its items
};

/// The names ("id") of the item elements under "/vesk/items" of the report file at `path`,
/// added to `names` (which may be null).
ReportedItems ReadReportedItems(const std::string& path, std::set<std::string>* names);

/// The same for the bytes of a report file: kUnreadable or kRead.
ReportedItems ReadReportedItemsIn(const std::string& bytes, std::set<std::string>* names);

}  // namespace drf
