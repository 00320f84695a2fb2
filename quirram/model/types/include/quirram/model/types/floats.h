// Floating-point nodes: the 4-byte float and the 8-byte double float.
#pragma once

#include "quirram/model/types/type_node.h"

namespace drf {

/// A 4-byte float (kind 12) with its limits.
class CFloat : public CTypeNode {
public:
    CFloat() = default;
    explicit CFloat(NodeLabels&& labels) : CTypeNode(std::move(labels)) {}

    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    /// Also warns when the maximum is below the minimum.
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    uint32_t GetKind() const override { return kFloatKind; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    float GetMinimum() const { return minimum_; }
    float GetMaximum() const { return maximum_; }

private:
    float minimum_ = 1.17549435E-38F;
    float maximum_ = 3.40282347E+38F;
};

/// An 8-byte float (kind 16) with its limits.
class CDoubleFloat : public CTypeNode {
public:
    CDoubleFloat() = default;
    explicit CDoubleFloat(NodeLabels&& labels) : CTypeNode(std::move(labels)) {}

    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    /// Also warns when the maximum is below the minimum.
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    uint32_t GetKind() const override { return kDoubleFloatKind; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    double GetMinimum() const { return minimum_; }
    double GetMaximum() const { return maximum_; }

private:
    double minimum_ = 2.2250738585072014E-308;
    double maximum_ = 1.7976931348623157E+308;
};

}  // namespace drf
