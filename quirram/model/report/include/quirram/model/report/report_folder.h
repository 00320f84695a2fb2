// Whose report a set's report folder holds, where sets of one program ID and scope share it.
#pragma once

#include <string>

namespace drf {
class CCatalog;
class CSet;
}  // namespace drf

namespace quirram {

/// The set whose report the local report folder of `set` holds. Sets of one program ID and
/// scope report into one folder; of those that report locally (not excluded) and hold loaded
/// items, the first in catalog order has it. `set` itself when it is not reported locally, or
/// when none of them holds items.
const drf::CSet& ReportFolderHolder(const drf::CCatalog& catalog, const drf::CSet& set);

/// The label of `set`, followed by its simple name in brackets when `other` has the same label
/// (a copy of the set in another folder): the label alone would not tell them apart.
std::string NameApartFrom(const drf::CSet& set, const drf::CSet& other);

/// True when the local report folder of `set` is its own. False when it is another set's, with
/// "resource file set %s gets no report: its report folder %s is the one of resource file set
/// %s." (the sets named by NameApartFrom) in `err` (when given), also logged as an error: reporting
/// it would replace the other set's report with its own under the other's name in the index page.
bool HasOwnReportFolder(const drf::CCatalog& catalog, const drf::CSet& set, std::string* err);

}  // namespace quirram
