// Integer nodes: reading their details and writing their report elements.
#include "quirram/model/types/scalar.h"

#include <type_traits>

#include "node_support.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/strings.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/types/tree_calls.h"
#include "script_support.h"

namespace drf {

namespace {

// Reads integer nodes, checks their limits and writes them as report XML and as script constructor
// arguments. CScalar holds the signed kinds and the unsigned ones up to 32 bits as int64_t, while
// CUnsignedInt64 holds its values as uint64_t; both share read64, fillScalarElement and
// writeScaled. LoadDetails has to run first, since the writers use the limits, invalid value and
// scaling that it stores.
constexpr uint32_t kMinimumExceedsMaximum = 232;

// The defaults change nothing: raw x 1 x 10^0 + 0 is raw.
struct Scale {
    int16_t a = 1;
    int16_t b = 0;
    int16_t c = 0;
};

// What the 64-bit detail calls gave; each part only when its call succeeded.
struct Details64 {
    bool invalidRead = false;
    bool hasInvalid = false;
    int64_t invalid = 0;
    int64_t minimum = 0;
    int64_t maximum = 0;
    Scale scale;
};

// Reads the 64-bit invalid value and then, when that succeeded, the limits and scaling.
CVeskError read64(VeskTypeTree tree, Details64& d) {
    const TypeTreeCalls& calls = GetTypeTreeCalls();
    uint8_t has = 0;
    CVeskError rc(calls.scalar64Invalid(tree, &has, &d.invalid));
    // A failure here ends the read with invalidRead still false, so the caller leaves its own
    // invalid value alone.
    if (!detail::isRead(rc)) {
        return rc;
    }
    d.invalidRead = true;
    d.hasInvalid = has != 0;
    return rc.Set(
        calls.scalar64Details(tree, &d.minimum, &d.maximum, &d.scale.a, &d.scale.b, &d.scale.c));
}

// Fills the "scalar" element of a signed or unsigned scalar.
template <typename T>
void fillScalarElement(xml::CElement& scalar, uint32_t kind, T minimum, T maximum, bool hasInvalid,
                       T invalid, int32_t a, int32_t b, int32_t c) {
    scalar.AddChild("nc-type", GetKindName(kind));
    scalar.AddChild("min", minimum);
    scalar.AddChild("max", maximum);
    // The element is left out when there is no invalid value, which keeps that case apart from an
    // invalid value of 0.
    if (hasInvalid) {
        scalar.AddChild("invalid", invalid);
    }
    detail::addScalingElement(scalar, a, b, c);
}

}  // namespace

uint32_t CScalar::GetSize() const {
    // Sizes are in bytes and differ from the common C types: the short kinds take 1 and the long
    // kinds 2. A kind not listed counts as 0.
    switch (kind_) {
        case kSignedChar:
        case kUnsignedChar:
        case kSignedShort:
        case kUnsignedShort:
            return 1;
        case kSignedLong:
        case kUnsignedLong:
            return 2;
        case kS32:
        case kUnsignedQuad:
            return 4;
        case kSignedInt64:
            return 8;
        default:
            return 0;
    }
}

bool CScalar::IsSigned() const {
    return kind_ == kSignedChar || kind_ == kSignedShort || kind_ == kSignedLong || kind_ == kS32 ||
           kind_ == kSignedInt64;
}

CVeskError CScalar::LoadDetails(const CCatalog*, const CId&, VeskTypeTree tree) {
    Scale scale;
    CVeskError rc;
    if (kind_ == kSignedInt64) {
        Details64 d;
        rc = read64(tree, d);
        // The invalid value is kept even if the limits then fail to read, as in the 32-bit branch.
        if (d.invalidRead) {
            hasInvalid_ = d.hasInvalid;
            invalid_ = d.invalid;
        }
        if (detail::isRead(rc)) {
            minimum_ = d.minimum;
            maximum_ = d.maximum;
            scale = d.scale;
        }
    } else {
        const TypeTreeCalls& calls = GetTypeTreeCalls();
        // Unsigned kinds come as the 32-bit pattern and are held zero-extended.
        auto extend = [this](int32_t v) -> int64_t {
            // The pattern -1 becomes 4294967295 for an unsigned kind and stays -1 for a signed
            // one; without the step through uint32_t a large unsigned maximum would fall below its
            // minimum.
            return IsSigned() ? int64_t{v} : int64_t{static_cast<uint32_t>(v)};
        };
        uint8_t has = 0;
        int32_t value = 0;
        rc.Set(calls.scalarInvalid(tree, &has, &value));
        if (!detail::isRead(rc)) {
            return rc;
        }
        hasInvalid_ = has != 0;
        invalid_ = extend(value);
        int32_t low = 0;
        int32_t high = 0;
        rc.Set(calls.scalarDetails(tree, &low, &high, &scale.a, &scale.b, &scale.c));
        if (detail::isRead(rc)) {
            minimum_ = extend(low);
            maximum_ = extend(high);
        }
    }
    // Both branches meet here; after a failure the stored scaling stays as it was and the limits
    // are not checked.
    if (!detail::isRead(rc)) {
        return rc;
    }
    a_ = scale.a;
    b_ = scale.b;
    c_ = scale.c;
    // Only logged: the limits stay as read and the result code does not change.
    if (minimum_ > maximum_) {
        quirram::LogId(1, kMinimumExceedsMaximum, GetName(), minimum_, maximum_);
    }
    // A two-byte signed kind with maximum 127 is logged, because that is the top of a narrower
    // type. The 64-bit maximum 9223372036854775807 becomes 9223372036854775808.0 as a double,
    // which is the value the check holds as that kind's own limit.
    CheckSuspiciousLimits(GetName(), static_cast<double>(minimum_), static_cast<double>(maximum_),
                          kind_);
    return rc;
}

bool CScalar::WriteXml(const IReportSet&, xml::CElement& parent, xml::CElement& strings,
                       std::string*, xml::CElement** out, CFormatter*) {
    fillScalarElement(*AddOwnElement("scalar", parent, strings, out), kind_, minimum_, maximum_,
                      hasInvalid_, invalid_, a_, b_, c_);
    return true;
}

CVeskError CUnsignedInt64::LoadDetails(const CCatalog*, const CId&, VeskTypeTree tree) {
    Details64 d;
    CVeskError rc = read64(tree, d);
    if (d.invalidRead) {
        hasInvalid_ = d.hasInvalid;
        invalid_ = static_cast<uint64_t>(d.invalid);
    }
    if (!detail::isRead(rc)) {
        return rc;
    }
    // Cast before comparing: the call gives signed values, so 18446744073709551615 arrives as -1
    // and would otherwise fall below a minimum of 0.
    minimum_ = static_cast<uint64_t>(d.minimum);
    maximum_ = static_cast<uint64_t>(d.maximum);
    a_ = d.scale.a;
    b_ = d.scale.b;
    c_ = d.scale.c;
    if (minimum_ > maximum_) {
        // The warning's text prints signed values; these are unsigned.
        std::string text = quirram::LoadString(kMinimumExceedsMaximum);
        // The new text has the same length and no longer matches, so the search can resume at the
        // same place and still ends.
        for (size_t at = text.find("%lld"); at != std::string::npos; at = text.find("%lld", at)) {
            text.replace(at, 4, "%llu");
        }
        quirram::Log(1, text, GetName(), minimum_, maximum_);
    }
    CheckSuspiciousLimits(GetName(), static_cast<double>(minimum_), static_cast<double>(maximum_),
                          kUnsignedInt64);
    return rc;
}

bool CUnsignedInt64::WriteXml(const IReportSet&, xml::CElement& parent, xml::CElement& strings,
                              std::string*, xml::CElement** out, CFormatter*) {
    fillScalarElement(*AddOwnElement("scalar", parent, strings, out), kUnsignedInt64, minimum_,
                      maximum_, hasInvalid_, invalid_, a_, b_, c_);
    return true;
}

}  // namespace drf

namespace drf {

namespace {

// The constructor arguments of a scaled integer field. Scaled values keep every digit they
// have, and a raw 0 scales like any other limit.
template <typename T>
void writeScaled(serpa::CGeneratorContext& context, uint32_t size, bool isSigned, bool hasInvalid,
                 T invalid, T minimum, T maximum, int32_t a, int32_t b, int32_t c,
                 bool limitsEndInComma, bool outer) {
    constexpr bool kUnsigned = std::is_same_v<T, uint64_t>;
    serpa::CFile::CSegment& args = *context.arguments;
    args.Print(0, "size=%d,", size);
    args.Print(0, "signed=%s,", isSigned ? "True" : "False");
    // One value differing from 1, 0, 0 is enough to make the field scaled. Raw 100 with a 5, b -1
    // and c -10 gives 500 / 10 - 10 = 40, and the scaling argument reads (0.5, -10).
    bool scaled = a != 1 || b != 0 || c != 0;
    auto scaledText = [&](T raw) {
        return detail::exactNumber(detail::scaleValue(static_cast<double>(raw), a, b, c));
    };
    if (scaled) {
        args.Print(0, "scaling=(%s, %d),", detail::exactNumber(detail::scaleFactor(a, b)), c);
    }
    if (hasInvalid) {
        if (scaled) {
            args.Print(0, "invalid=%s,", scaledText(invalid));
        } else {
            // Unscaled values are printed as integers without passing through double, which cannot
            // hold every whole number above 2^53; the format has to match the signedness of T.
            args.Print(0, kUnsigned ? "invalid=%llu," : "invalid=%lld,", invalid);
        }
    }
    // An outer field needs the comma, since scope and key follow; a member gets one only when the
    // caller asks for it.
    const char* end = limitsEndInComma || outer ? "," : "";
    if (scaled) {
        args.Print(0, "minimum=%s,\nmaximum=%s%s", scaledText(minimum), scaledText(maximum), end);
    } else {
        args.Print(0, kUnsigned ? "minimum=%llu,\nmaximum=%llu%s" : "minimum=%lld,\nmaximum=%lld%s",
                   minimum, maximum, end);
    }
    if (outer) {
        args.Print(0, "scope=%d,", context.scope);
        args.Print(0, "key=%d", context.key);
    }
}

}  // namespace

// The kinds share this class; the size and signed arguments from writeScaled tell them apart.
std::string CScalar::GetScriptClass(serpa::CFile::CSegment& imports, bool) {
    imports.Print(0, detail::kImportBase);
    return "talvo.resources.base.Scaled";
}

bool CScalar::WriteScriptMember(serpa::CGeneratorContext& context, std::string*) {
    context.size += static_cast<int>(GetSize());
    writeScaled(context, GetSize(), IsSigned(), hasInvalid_, invalid_, minimum_, maximum_, a_, b_,
                c_, false, false);
    return true;
}

bool CScalar::WriteScriptOuter(serpa::CGeneratorContext& context, std::string*) {
    // An outer field is counted just like a member; only the scope and key arguments are added.
    context.size += static_cast<int>(GetSize());
    writeScaled(context, GetSize(), IsSigned(), hasInvalid_, invalid_, minimum_, maximum_, a_, b_,
                c_, false, true);
    return true;
}

std::string CUnsignedInt64::GetScriptClass(serpa::CFile::CSegment& imports, bool) {
    imports.Print(0, detail::kImportBase);
    return "talvo.resources.base.Scaled";
}

bool CUnsignedInt64::WriteScriptMember(serpa::CGeneratorContext& context, std::string*) {
    // Has to agree with the size given to writeScaled, or the byte count and the field's own size
    // argument would differ.
    context.size += 8;
    writeScaled(context, 8, false, hasInvalid_, invalid_, minimum_, maximum_, a_, b_, c_, true,
                false);
    return true;
}

bool CUnsignedInt64::WriteScriptOuter(serpa::CGeneratorContext& context, std::string*) {
    context.size += 8;
    writeScaled(context, 8, false, hasInvalid_, invalid_, minimum_, maximum_, a_, b_, c_, true,
                true);
    return true;
}

}  // namespace drf
