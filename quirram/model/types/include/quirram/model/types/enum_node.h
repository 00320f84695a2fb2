// An enumeration node: a one-byte value of an enumeration type.
#pragma once

#include "quirram/model/links/link.h"
#include "quirram/model/types/type_node.h"

namespace drf {

/// An enumeration node (kind 7): the (scope, index) of the enumeration type it uses, its
/// range, and the link to that enumeration's report once resolved.
class CEnum : public CTypeNode {
public:
    CEnum() = default;
    explicit CEnum(NodeLabels&& labels) : CTypeNode(std::move(labels)) {}

    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    /// Warns (254) and answers false when the enumeration cannot be found.
    bool ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                           CCrossReference& crossReference) override;
    uint32_t GetKind() const override { return kEnumKind; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    uint8_t GetScope() const { return scope_; }
    uint16_t GetIndex() const { return index_; }
    int32_t GetMinimum() const { return minimum_; }
    int32_t GetMaximum() const { return maximum_; }
    const CLink& GetLink() const { return link_; }

private:
    uint8_t scope_ = 0;
    uint16_t index_ = 0;
    int32_t minimum_ = -128;
    int32_t maximum_ = 127;
    CLink link_;
};

}  // namespace drf
