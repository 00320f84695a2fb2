// Array nodes: the count, the element and the report element.
#include "quirram/model/types/array_node.h"

#include "node_support.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type.h"

namespace drf {

CVeskError CArray::LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) {
    uint16_t count = 0;
    CVeskError rc(GetTypeTreeCalls().arrayDetails(tree, 0, &count));
    if (!detail::isRead(rc)) {
        return rc;
    }
    count_ = count;
    rc = ReadTypeNode(catalog, file, tree, &element_, true);
    if (element_ == nullptr && rc.GetCode() == VESK_ERR_WALK_COMPLETE) {
        // The tree ends where the element should be.
        rc.Set(VESK_ERR_TYPE_TREE);
    }
    return rc;
}

bool CArray::WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                      std::string* err, xml::CElement** out, CFormatter* formatter) {
    xml::CElement* element = nullptr;
    bool ok = true;
    if (element_ != nullptr) {
        ok = element_->WriteXml(set, parent, strings, err, &element, formatter);
        if (element != nullptr) {
            element->AddChild(xml::CElement("array-size", uint32_t{count_}));
        }
    }
    WriteLabels(parent, strings);
    if (out != nullptr) {
        *out = element != nullptr ? element : &parent;
    }
    return ok;
}

bool CArray::ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                               CCrossReference& crossReference) {
    return element_ != nullptr &&
           element_->ResolveReferences(catalog, set, counter, crossReference);
}

}  // namespace drf
