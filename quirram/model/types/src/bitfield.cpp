// Bitfield nodes: their details and report element.
#include "quirram/model/types/bitfield.h"

#include "node_support.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/types/tree_calls.h"

namespace drf {

CVeskError CBitfield::LoadDetails(const CCatalog*, const CId&, VeskTypeTree tree) {
    uint8_t width = 0;
    uint8_t offset = 0;
    int32_t isSigned = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int16_t a = 0;
    int16_t b = 0;
    int16_t c = 0;
    CVeskError rc(GetTypeTreeCalls().bitfieldDetails(tree, &width, &offset, &isSigned, &minimum,
                                                     &maximum, &a, &b, &c));
    if (detail::isRead(rc)) {
        width_ = width;
        offset_ = offset;
        signed_ = isSigned != 0;
        minimum_ = minimum;
        maximum_ = maximum;
        a_ = a;
        b_ = b;
        c_ = c;
    }
    return rc;
}

uint8_t CBitfield::GetBits() const {
    unsigned width = width_ > 8 ? 8 : width_;
    unsigned mask = (0xFF00u >> width) & 0xFFu;
    return static_cast<uint8_t>(mask >> offset_);
}

bool CBitfield::WriteXml(const IReportSet&, xml::CElement& parent, xml::CElement& strings,
                         std::string*, xml::CElement** out, CFormatter*) {
    xml::CElement* element = parent.AddChild(xml::CElement("bitfield"));
    element->AddChild(xml::CElement("signed", signed_ ? "yes" : "no"));
    element->AddChild(xml::CElement("width", uint32_t{width_}));
    element->AddChild(xml::CElement("offset", uint32_t{offset_}));
    element->AddChild(xml::CElement("min", minimum_));
    element->AddChild(xml::CElement("max", maximum_));
    element->AddChild(detail::scalingElement(a_, b_, c_));
    WriteLabels(parent, strings);
    if (out != nullptr) {
        *out = element;
    }
    return true;
}

}  // namespace drf
