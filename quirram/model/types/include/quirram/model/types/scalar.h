// Integer nodes: the scalars of 1, 2, 4 and 8 bytes, and the unsigned 64-bit scalar.
#pragma once

#include <cstdint>
#include <limits>

#include "quirram/model/types/type_node.h"

namespace drf {

/// A scalar of kind 1-6, 13, 15 or 17: limits, invalid value and scaling (a x 10^b, adder c).
/// Values of unsigned kinds are held zero-extended.
class CScalar : public CTypeNode {
public:
    CScalar() = default;
    // The kind is stored unchecked and has no setter; for one outside the scalar kinds GetSize
    // answers 0. The labels are moved into the base, so the caller's object should not be read
    // afterwards.
    CScalar(uint32_t kind, NodeLabels&& labels) : CTypeNode(std::move(labels)), kind_(kind) {}

    // ReadTypeNode keeps the node even when this read fails, so the initial field values below can
    // be what the getters and writers see.
    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    uint32_t GetKind() const override { return kind_; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    /// Bytes of the kind: 1 for kinds 1-4, 2 for 5 and 6, 4 for 13 and 15, 8 for 17, else 0.
    uint32_t GetSize() const;
    /// Kinds 1, 3, 5, 13 and 17.
    bool IsSigned() const;

    bool HasInvalid() const { return hasInvalid_; }
    // Meaningful only while HasInvalid is true; otherwise the initial -1 could be mistaken for a
    // declared value.
    int64_t GetInvalid() const { return invalid_; }
    int64_t GetMinimum() const { return minimum_; }
    int64_t GetMaximum() const { return maximum_; }
    int32_t GetScaleA() const { return a_; }
    int32_t GetScaleB() const { return b_; }
    int32_t GetScaleC() const { return c_; }

private:
    uint32_t kind_ = kSignedChar;
    bool hasInvalid_ = false;
    int64_t invalid_ = -1;
    // The initial limits span the whole int64_t range whatever the kind, so a one-byte node does
    // not start at -128 to 127 or 0 to 255.
    int64_t minimum_ = std::numeric_limits<int64_t>::min();
    int64_t maximum_ = std::numeric_limits<int64_t>::max();
    // These defaults leave a value unscaled: a raw 25 gives 1 x 10^0 x 25 = 25 with nothing added.
    int32_t a_ = 1;
    int32_t b_ = 0;
    int32_t c_ = 0;
};

/// The unsigned 64-bit scalar (kind 18).
class CUnsignedInt64 : public CTypeNode {
public:
    CUnsignedInt64() = default;
    explicit CUnsignedInt64(NodeLabels&& labels) : CTypeNode(std::move(labels)) {}

    CVeskError LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) override;
    bool WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                  std::string* err, xml::CElement** out, CFormatter* formatter) override;
    // The class serves a single kind, so the answer is constant and no kind is stored.
    uint32_t GetKind() const override { return kUnsignedInt64; }
    std::string GetScriptClass(serpa::CFile::CSegment& imports, bool nested) override;
    bool WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) override;
    bool WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) override;

    bool HasInvalid() const { return hasInvalid_; }
    uint64_t GetInvalid() const { return invalid_; }
    uint64_t GetMinimum() const { return minimum_; }
    uint64_t GetMaximum() const { return maximum_; }
    int32_t GetScaleA() const { return a_; }
    int32_t GetScaleB() const { return b_; }
    int32_t GetScaleC() const { return c_; }

private:
    bool hasInvalid_ = false;
    // This equals the initial maximum, 18446744073709551615, so only hasInvalid_ tells whether an
    // invalid value exists.
    uint64_t invalid_ = std::numeric_limits<uint64_t>::max();
    uint64_t minimum_ = 0;
    // Limits above 9223372036854775807 do not fit the int64_t fields of CScalar, hence the
    // unsigned fields here.
    uint64_t maximum_ = std::numeric_limits<uint64_t>::max();
    int32_t a_ = 1;
    int32_t b_ = 0;
    int32_t c_ = 0;
};

}  // namespace drf
