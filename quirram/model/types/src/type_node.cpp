// The common part of every type-tree node: labels, description, limit plausibility.
#include "quirram/model/types/type_node.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "quirram/model/core/running_report.h"
#include "quirram/model/core/strings.h"
#include "quirram/model/core/utilities.h"
#include "quirram/model/core/xml.h"

namespace drf {

namespace {

// String ids of the kind texts, by kind; the ids are not in kind order.
constexpr uint32_t kKindTextIds[] = {0,   205, 206, 207, 208, 209, 210, 211, 212, 213,
                                     214, 216, 217, 218, 215, 264, 263, 265, 266};

constexpr uint32_t kSuspiciousMaximum = 259;
constexpr uint32_t kSuspiciousMinimum = 262;

// The limits a datum's value has had under one numeric type or another, ascending.
constexpr double kLadder[] = {-3.4028234663852886E+38,
                              -9223372036854775808.0,
                              -2147483648.0,
                              -32768.0,
                              -128.0,
                              0.0,
                              127.0,
                              255.0,
                              32767.0,
                              65535.0,
                              2147483647.0,
                              4294967295.0,
                              9223372036854775808.0,
                              18446744073709551616.0,
                              3.4028234663852886E+38};
constexpr int kLadderSize = static_cast<int>(std::size(kLadder));
constexpr double kCloseEnough = 2.220446049250313E-16;

// The own range of an integer kind; false for every kind that is not checked.
constexpr bool ownRange(uint32_t kind, double& low, double& high) {
    switch (kind) {
        case kSignedChar:
        case kSignedShort:
            low = -128.0, high = 127.0;
            return true;
        case kUnsignedChar:
        case kUnsignedShort:
            low = 0.0, high = 255.0;
            return true;
        case kSignedLong:
            low = -32768.0, high = 32767.0;
            return true;
        case kUnsignedLong:
            low = 0.0, high = 65535.0;
            return true;
        case kS32:
            low = -2147483648.0, high = 2147483647.0;
            return true;
        case kUnsignedQuad:
            low = 0.0, high = 4294967295.0;
            return true;
        case kSignedInt64:
            low = -9223372036854775808.0, high = 9223372036854775808.0;
            return true;
        case kUnsignedInt64:
            low = 0.0, high = 18446744073709551616.0;
            return true;
        default:
            return false;
    }
}

// Where the own range of a checked kind stands on the ladder: the first rung at its low end and
// the last at its high end, -1 where none is; `checked` false for a kind that is not checked.
struct LadderSpan {
    bool checked = false;
    int lo = -1;
    int hi = -1;
};

constexpr double distance(double a, double b) {
    return a < b ? b - a : a - b;
}

// Every scalar node asks for its kind's span: they are found once, when the program is built.
constexpr std::array<LadderSpan, kUnsignedInt64 + 1> kLadderSpans = [] {
    std::array<LadderSpan, kUnsignedInt64 + 1> spans{};
    for (uint32_t kind = 0; kind < spans.size(); ++kind) {
        double low = 0;
        double high = 0;
        LadderSpan& span = spans[kind];
        span.checked = ownRange(kind, low, high);
        if (!span.checked) {
            continue;
        }
        for (int i = 0; i < kLadderSize; ++i) {
            if (span.lo < 0 && distance(kLadder[i], low) < kCloseEnough) {
                span.lo = i;
            }
            if (distance(kLadder[i], high) < kCloseEnough) {
                span.hi = i;
            }
        }
    }
    return spans;
}();

}  // namespace

std::string_view GetKindName(uint32_t kind) {
    // Every scalar of a report names its kind: the texts are looked up in the string table
    // once, and each is a view of it, not a copy.
    static const auto kNames = [] {
        std::array<std::string_view, std::size(kKindTextIds)> names{};
        for (size_t k = 1; k < names.size(); ++k) {
            names[k] = quirram::LoadStringView(kKindTextIds[k]);
        }
        return names;
    }();
    if (kind >= 1 && kind < kNames.size()) {
        return kNames[kind];
    }
    return ">>unknown type<<";
}

CTypeNode::CTypeNode(NodeLabels&& labels)
    : name_(std::move(labels.name)),
      comment_(std::move(labels.comment)),
      unit_(std::move(labels.unit)),
      pName_(std::move(labels.pName)) {}

CVeskError CTypeNode::LoadDetails(const CCatalog*, const CId&, VeskTypeTree) {
    return CVeskError(VESK_ERR_NOT_IMPLEMENTED);
}

bool CTypeNode::WriteXml(const IReportSet&, xml::CElement& parent, xml::CElement& strings,
                         std::string*, xml::CElement** out, CFormatter*) {
    WriteLabels(parent, strings);
    if (out != nullptr) {
        *out = &parent;
    }
    return true;
}

bool CTypeNode::ResolveReferences(ILinkResolver&, CSet&, uint32_t&, CCrossReference&) {
    return false;
}

std::string CTypeNode::GetScriptClass(serpa::CFile::CSegment&, bool) {
    return ">>pure virtual call<<";
}

bool CTypeNode::WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) {
    return WriteScriptMember(context, err);
}

std::string CTypeNode::GetDescription() const {
    std::string text = name_.GetText();
    std::string comment = comment_.GetText();
    std::string unit = unit_.GetText();
    if (!comment.empty()) {
        text += " " + comment;
    }
    if (!unit.empty()) {
        text += " (" + unit + ")";
    }
    TerminateSentence(text);
    return text;
}

void CTypeNode::WriteLabels(xml::CElement& parent, xml::CElement& strings) const {
    if (arrayElement_) {
        return;
    }
    name_.WriteElement("name", parent, strings);
    comment_.WriteElement("comment", parent, strings);
    unit_.WriteElement("unit", parent, strings);
    parent.AddChild("p-name", pName_);
}

xml::CElement* CTypeNode::AddOwnElement(const char* name, xml::CElement& parent,
                                        xml::CElement& strings, xml::CElement** out) const {
    xml::CElement* added = parent.AddChild(name);
    WriteLabels(parent, strings);
    if (out != nullptr) {
        *out = added;
    }
    return added;
}

void CTypeNode::CheckSuspiciousLimits(const std::string& name, double minimum, double maximum,
                                      uint32_t kind) {
    if (kind >= kLadderSpans.size() || !kLadderSpans[kind].checked) {
        return;
    }
    const int lo = kLadderSpans[kind].lo;
    const int hi = kLadderSpans[kind].hi;
    for (int i = 0; i < hi; ++i) {
        if (maximum == kLadder[i]) {
            quirram::LogId(1, kSuspiciousMaximum, name, maximum);
            break;
        }
    }
    for (int i = kLadderSize - 1; i > lo; --i) {
        if (minimum == kLadder[i]) {
            quirram::LogId(1, kSuspiciousMinimum, name, minimum);
            break;
        }
    }
}

}  // namespace drf
