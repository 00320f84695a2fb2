// An array node: a count of elements of one node.
#pragma once

#include "quirram/model/types/type_node.h"

namespace drf {

/// An array (kind 8): the element count and the element node (none until read, and none when
/// the element could not be read).
class CArray : public CTypeNode {
public:
    CArray() = default;
    explicit CArray(NodeLabels&& labels) : CTypeNode(std::move(labels)) {}

    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    /// The element writes its element (without labels) into the parent, "array-size" is
    /// appended to it, then the array's labels follow.
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    /// The element's answer; false without an element.
    bool ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                           CCrossReference& crossReference) override;
    uint32_t GetKind() const override { return kArrayKind; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    uint16_t GetCount() const { return count_; }
    const NodePtr& GetElement() const { return element_; }

private:
    uint16_t count_ = 0;
    NodePtr element_;
};

}  // namespace drf
