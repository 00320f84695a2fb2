// A reference node: a member whose type is another network variable type.
#pragma once

#include "quirram/model/links/link.h"
#include "quirram/model/types/type_node.h"

namespace drf {

class CReportable;
class CType;

/// A reference (kind 14) to the network variable type at (scope, index); resolution fills in
/// the link to its report and the item it names (borrowed: it lives in its set).
class CReference : public CTypeNode {
public:
    CReference() = default;
    explicit CReference(NodeLabels&& labels) : CTypeNode(std::move(labels)) {}

    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    /// Writes the link's "ref" into the parent; the out element is the parent.
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    /// Warns (255) and answers false when the type cannot be found.
    bool ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                           CCrossReference& crossReference) override;
    uint32_t GetKind() const override { return kReferenceKind; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    uint8_t GetScope() const { return scope_; }
    uint16_t GetIndex() const { return index_; }
    const CLink& GetLink() const { return link_; }
    /// The item resolved to, or null.
    CReportable* GetReferee() const { return referee_; }
    /// The referee's type when it owns one, else null.
    const CType* GetRefereeType() const;

private:
    uint8_t scope_ = 0;
    uint16_t index_ = 0;
    CLink link_;
    CReportable* referee_ = nullptr;
};

}  // namespace drf
