// A bitfield node: bits of one byte.
#pragma once

#include "quirram/model/types/type_node.h"

namespace drf {

/// A bitfield (kind 11): width and offset in bits (offset 0 is the most significant bit),
/// signedness, limits and scaling.
class CBitfield : public CTypeNode {
public:
    CBitfield() = default;
    explicit CBitfield(NodeLabels&& labels) : CTypeNode(std::move(labels)) {}

    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    uint32_t GetKind() const override { return kBitfieldKind; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    uint8_t GetWidth() const { return width_; }
    uint8_t GetOffset() const { return offset_; }
    bool IsSigned() const { return signed_; }
    int32_t GetMinimum() const { return minimum_; }
    int32_t GetMaximum() const { return maximum_; }
    int32_t GetScaleA() const { return a_; }
    int32_t GetScaleB() const { return b_; }
    int32_t GetScaleC() const { return c_; }
    /// The bits of the byte that the field uses: the mask of its width shifted by its offset.
    uint8_t GetBits() const;

private:
    uint8_t width_ = 0;
    uint8_t offset_ = 0;
    bool signed_ = false;
    int32_t minimum_ = 0;
    int32_t maximum_ = 0;
    int32_t a_ = 1;
    int32_t b_ = 1;
    int32_t c_ = 1;
};

}  // namespace drf
