// A reference from one reported item to another: the referring item's link and the referee's.
#include "quirram/model/links/cross_reference.h"

#include "quirram/model/links/report_set.h"

namespace drf {

CCrossReference::CCrossReference(const IReportSet& set, const std::string& itemName,
                                 const std::string& fileName)
    : from_(set.GetLocation()) {
    from_.SetItem(itemName);
    from_.SetFile(fileName);
}

void CCrossReference::Reset(const IReportSet& set, const std::string& itemName,
                            const std::string& fileName) {
    from_ = set.GetLocation();
    from_.SetItem(itemName);
    from_.SetFile(fileName);
    to_.Clear();
}

}  // namespace drf
