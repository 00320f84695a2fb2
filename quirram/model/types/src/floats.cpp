// Floating-point nodes: reading their limits and writing their report elements.
#include "quirram/model/types/floats.h"

#include "quirram/model/core/running_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/types/tree_calls.h"
#include "script_support.h"

namespace drf {

namespace {

constexpr uint32_t kFloatLimitsReversed = 233;

// Fills the "float" element.
void fillFloatElement(xml::CElement& element, std::string_view kindText, double minimum,
                      double maximum) {
    // CFloat passes an empty text and so gets no "nc-type" element; only the double form names its
    // kind.
    if (!kindText.empty()) {
        element.AddChild("nc-type", kindText);
    }
    element.AddChild("min", minimum);
    element.AddChild("max", maximum);
}

// Warns about reversed limits (none when either limit is not a number).
void checkLimits(const std::string& name, double minimum, double maximum) {
    // Equal limits are accepted: 5 and 5 give no warning, 5 and 4 do.
    if (maximum < minimum) {
        quirram::LogId(1, kFloatLimitsReversed, name, minimum, maximum);
    }
}

}  // namespace

// The library call fills the two limits directly, with no locals in between, and its result code
// goes back to the caller unchanged.
CVeskError CFloat::LoadDetails(const CCatalog*, const CId&, VeskTypeTree tree) {
    return CVeskError(GetTypeTreeCalls().floatDetails(tree, &minimum_, &maximum_));
}

bool CFloat::WriteXml(const IReportSet&, xml::CElement& parent, xml::CElement& strings,
                      std::string*, xml::CElement** out, CFormatter*) {
    fillFloatElement(*AddOwnElement("float", parent, strings, out), "", minimum_, maximum_);
    // The check comes after the element is filled and changes nothing in it: reversed limits are
    // reported as they were read, along with the warning.
    checkLimits(GetName(), minimum_, maximum_);
    return true;
}

CVeskError CDoubleFloat::LoadDetails(const CCatalog*, const CId&, VeskTypeTree tree) {
    return CVeskError(GetTypeTreeCalls().doubleFloatDetails(tree, &minimum_, &maximum_));
}

// Uses the same "float" element as CFloat, so the "nc-type" child is what tells the two apart in a
// report.
bool CDoubleFloat::WriteXml(const IReportSet&, xml::CElement& parent, xml::CElement& strings,
                            std::string*, xml::CElement** out, CFormatter*) {
    fillFloatElement(*AddOwnElement("float", parent, strings, out), GetKindName(kDoubleFloatKind),
                     minimum_, maximum_);
    checkLimits(GetName(), minimum_, maximum_);
    return true;
}

}  // namespace drf

namespace drf {

namespace {

// Writes the constructor arguments shared by both precisions. The member form ends without a comma
// after the maximum, because the enclosing type closes the bracket next. The outer form adds the
// comma and goes on with scope and key.
void writeFloatArguments(serpa::CGeneratorContext& context, bool single, double minimum,
                         double maximum, bool outer) {
    serpa::CFile::CSegment& args = *context.arguments;
    args.Print(0, "single=%s,", single ? "True" : "False");
    args.Print(0, "minimum=%s,\nmaximum=%s%s", detail::floatLiteral(minimum),
               detail::floatLiteral(maximum), outer ? "," : "");
    if (outer) {
        args.Print(0, "scope=%d,", context.scope);
        args.Print(0, "key=%d", context.key);
    }
}

}  // namespace

// Both floating-point nodes answer this same class; the "single" argument written by
// writeFloatArguments carries the difference in precision.
std::string CFloat::GetScriptClass(serpa::CFile::CSegment& imports, bool) {
    imports.Print(0, detail::kImportBase);
    return "talvo.resources.base.Float";
}

bool CFloat::WriteScriptMember(serpa::CGeneratorContext& context, std::string*) {
    // The byte count feeds the length of the enclosing type: in CAggregate::WriteBody a single and
    // a double member add 4 and 8, which makes 12 for a structure, while a union takes the larger,
    // 8.
    context.size += 4;
    writeFloatArguments(context, true, minimum_, maximum_, false);
    return true;
}

bool CFloat::WriteScriptOuter(serpa::CGeneratorContext& context, std::string*) {
    context.size += 4;
    writeFloatArguments(context, true, minimum_, maximum_, true);
    return true;
}

std::string CDoubleFloat::GetScriptClass(serpa::CFile::CSegment& imports, bool) {
    imports.Print(0, detail::kImportBase);
    return "talvo.resources.base.Float";
}

bool CDoubleFloat::WriteScriptMember(serpa::CGeneratorContext& context, std::string*) {
    context.size += 8;
    writeFloatArguments(context, false, minimum_, maximum_, false);
    return true;
}

// Differs from the member form only in the last argument, which adds scope and key; the size grows
// by 8 in both.
bool CDoubleFloat::WriteScriptOuter(serpa::CGeneratorContext& context, std::string*) {
    context.size += 8;
    writeFloatArguments(context, false, minimum_, maximum_, true);
    return true;
}

}  // namespace drf
