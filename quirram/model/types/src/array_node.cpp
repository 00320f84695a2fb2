// Array nodes: the count, the element and the report element.
#include "quirram/model/types/array_node.h"

#include "node_support.h"
#include "platform/base/format.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type.h"
#include "script_support.h"

namespace drf {

CVeskError CArray::LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) {
    uint16_t count = 0;
    CVeskError rc(GetTypeTreeCalls().arrayDetails(tree, 0, &count));
    if (!detail::isRead(rc)) {
        return rc;
    }
    count_ = count;
    rc = ReadTypeNode(catalog, file, tree, &element_, true);
    if (element_ == nullptr && rc.GetCode() == VESK_ERR_WALK_COMPLETE) {
        // The tree ends where the element should be.
        rc.Set(VESK_ERR_TYPE_TREE);
    }
    return rc;
}

bool CArray::WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                      std::string* err, xml::CElement** out, CFormatter* formatter) {
    xml::CElement* element = nullptr;
    bool ok = true;
    if (element_ != nullptr) {
        ok = element_->WriteXml(set, parent, strings, err, &element, formatter);
        if (element != nullptr) {
            element->AddChild("array-size", uint32_t{count_});
        }
    }
    WriteLabels(parent, strings);
    if (out != nullptr) {
        *out = element != nullptr ? element : &parent;
    }
    return ok;
}

bool CArray::ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                               CCrossReference& crossReference) {
    return element_ != nullptr &&
           element_->ResolveReferences(catalog, set, counter, crossReference);
}

}  // namespace drf

namespace drf {

std::string CArray::GetScriptClass(serpa::CFile::CSegment& imports, bool) {
    imports.Print(0, detail::kImportBase);
    return "talvo.resources.base.Array";
}

bool CArray::WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) {
    if (element_ == nullptr) {
        detail::appendError(
            err, platform::base::format("\nArray '%s' has no element type.\n", GetName()));
        return false;
    }
    std::string n = serpa::identifierForm(element_->GetName());
    uint32_t kind = element_->GetKind();
    std::string c = detail::replaceInserts(element_->GetScriptClass(*context.imports, true),
                                           context.itemName, n);
    bool aggregate = kind == kStructKind || kind == kUnionKind;
    if (aggregate) {
        // The element's class is nested in the class that holds this array, beside its others.
        c = context.UniqueName(context.nestedClasses, c);
    }
    serpa::CFile::CSegment& args = *context.arguments;
    args.Print(0, "[");
    if (aggregate) {
        args.Print(+1, "%s.%s(", detail::dottedClassName(context.GetName(false)), c);
    } else {
        args.Print(+1, "%s(", c);
    }
    serpa::CFile::CSegment* elementArgs = context.module->OpenSegmentAt(&args, +1, false);
    serpa::CGeneratorContext element =
        detail::nestedContext(context, context.nestedClasses, elementArgs, context.body,
                              context.methods, context.scope, context.key);
    // The element's nested class lives beside this array: keep the whole path to it. An array
    // element adds no class of its own to that path.
    element.Push(context.GetName(false));
    if (kind != kArrayKind) {
        element.Push(c);
    }
    // Element bitfields open groups of their own, numbered on from those of the class.
    element.bitfieldGroups = context.bitfieldGroups;
    element.bitMask = 0xFF;
    bool ok = element_->WriteScriptMember(element, err);
    context.bitfieldGroups = element.bitfieldGroups;
    args.Print(0, ") for i in range(%u)", uint32_t{count_});
    args.Print(-1, "]");
    context.size = detail::clampSize(int64_t{count_} * element.size);
    return ok;
}

bool CArray::WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) {
    context.nestedClasses->Print(0, "# No outer weltor defined");
    detail::appendError(err, "\nNo outer weltor.\n");
    return false;
}

}  // namespace drf
