// A structure or union node and its members.
#pragma once

#include <vector>

#include "quirram/model/types/type_node.h"

namespace drf {

/// A structure (kind 9) or union (kind 10): the member count that the library declares and
/// the members read, in tree order. Members are never null.
class CAggregate : public CTypeNode {
public:
    CAggregate() = default;
    CAggregate(uint32_t kind, NodeLabels&& labels) : CTypeNode(std::move(labels)), kind_(kind) {}

    /// Reads the declared number of members; a tree that ends before them is a type tree
    /// error (21) and a member that fails ends the read with its code, unattached.
    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    /// "aggregate" with "cat", then the labels, then "members" with one "member" each.
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    /// Resolves every member; answers true.
    bool ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                           CCrossReference& crossReference) override;
    uint32_t GetKind() const override { return kind_; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    bool IsUnion() const { return kind_ == kUnionKind; }
    uint16_t GetMemberCount() const { return memberCount_; }
    const std::vector<NodePtr>& GetMembers() const { return members_; }

private:
    /// The members as fields of the class that the context writes: constructor arguments,
    /// field lines, properties and, for a structure, its length.
    bool WriteBody(serpa::CGeneratorContext& context, std::string* err);

    uint16_t memberCount_ = 0;
    std::vector<NodePtr> members_;
    uint32_t kind_ = kStructKind;
};

}  // namespace drf
