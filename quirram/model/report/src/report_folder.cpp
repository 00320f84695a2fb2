// Whose report a set's report folder holds.
#include "quirram/model/report/report_folder.h"

#include <cstring>

#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/sets/catalog.h"

namespace quirram {

namespace {

// The folder is named by the program ID and scope alone: GetReportFolder joins the set key.
bool SameFolder(const drf::CSet& a, const drf::CSet& b) {
    return a.GetScope() == b.GetScope() &&
           std::memcmp(a.GetProgramId(), b.GetProgramId(), sizeof(CId::ProgramId)) == 0;
}

}  // namespace

// Yields the first set in catalog order that shares the folder, is local, is not excluded and has
// items; this may be the set itself. If sets A and B both qualify and A comes first, A is the
// holder for both. A set that is not local or is excluded, or for which no holder is found, is
// returned as its own, so callers compare addresses.
const drf::CSet& ReportFolderHolder(const drf::CCatalog& catalog, const drf::CSet& set) {
    if (!set.IsLocal() || set.IsExcluded()) {
        return set;
    }
    for (const auto& entry : catalog.GetSets()) {
        const drf::CSet& other = entry.second;
        if (SameFolder(other, set) && other.IsLocal() && !other.IsExcluded() && other.HasItems()) {
            return other;
        }
    }
    return set;
}

// The file name is added only when the labels are equal. Swapping the arguments takes the same
// branch, so both names in a message have the same form.
std::string NameApartFrom(const drf::CSet& set, const drf::CSet& other) {
    if (set.GetLabel() != other.GetLabel()) {
        return set.GetLabel();
    }
    return platform::base::format("%s (%s)", set.GetLabel(), set.GetFileName(true, true, false));
}

bool HasOwnReportFolder(const drf::CCatalog& catalog, const drf::CSet& set, std::string* err) {
    const drf::CSet& holder = ReportFolderHolder(catalog, set);
    if (&holder == &set) {
        return true;
    }
    std::string text = platform::base::format(
        "resource file set %s gets no report: its report folder %s is the one of resource file "
        "set %s.",
        NameApartFrom(set, holder), set.GetReportFolder(), NameApartFrom(holder, set));
    Log(1, "Error: %s", text);
    if (err != nullptr) {
        *err = std::move(text);
    }
    return false;
}

}  // namespace quirram
