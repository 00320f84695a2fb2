// Structure and union nodes: their members and report element.
#include "quirram/model/types/aggregate.h"

#include "node_support.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type.h"

namespace drf {

CVeskError CAggregate::LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) {
    uint16_t count = 0;
    CVeskError rc(GetTypeTreeCalls().structUnionDetails(tree, &count));
    if (!detail::isRead(rc)) {
        return rc;
    }
    memberCount_ = count;
    for (uint16_t i = 0; i < count; ++i) {
        NodePtr member;
        rc = ReadTypeNode(catalog, file, tree, &member, false);
        if (member == nullptr) {
            // The tree holds fewer members than the structure declares, or a member of a kind
            // the library does not describe.
            if (rc.IsOk(VESK_ERR_WALK_INCOMPLETE, VESK_ERR_WALK_COMPLETE)) {
                rc.Set(VESK_ERR_TYPE_TREE);
            }
            break;
        }
        if (!rc.IsOk(VESK_ERR_WALK_INCOMPLETE, VESK_ERR_WALK_COMPLETE)) {
            break;
        }
        members_.push_back(std::move(member));
    }
    return rc;
}

bool CAggregate::WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                          std::string* err, xml::CElement** out, CFormatter* formatter) {
    xml::CElement* aggregate = parent.AddChild(xml::CElement("aggregate"));
    aggregate->SetAttribute(xml::CAttribute("cat", IsUnion() ? "union" : "struct"));
    WriteLabels(parent, strings);
    xml::CElement* members = aggregate->AddChild(xml::CElement("members"));
    for (const NodePtr& member : members_) {
        xml::CElement* element = members->AddChild(xml::CElement("member"));
        member->WriteXml(set, *element, strings, err, nullptr, formatter);
    }
    if (out != nullptr) {
        *out = aggregate;
    }
    return true;
}

bool CAggregate::ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                                   CCrossReference& crossReference) {
    for (const NodePtr& member : members_) {
        member->ResolveReferences(catalog, set, counter, crossReference);
    }
    return true;
}

}  // namespace drf
