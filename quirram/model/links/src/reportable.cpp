// The base of everything reported: an item's index, its links and the parts of its report that
// list references and display formats.
#include "quirram/model/links/reportable.h"

#include "quirram/model/core/xml.h"

namespace drf {

void CReportable::WriteRefs(const IReportSet& set, xml::CElement& parent) const {
    if (links_.empty()) {
        return;
    }
    xml::CElement* refs = parent.AddChild(xml::CElement("refs"));
    for (const CLink& link : links_) {
        link.WriteRef(set, *refs);
    }
}

}  // namespace drf
