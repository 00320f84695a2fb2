// Enumeration nodes: their details, report element and resolution.
#include "quirram/model/types/enum_node.h"

#include "node_support.h"
#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/link_resolver.h"
#include "quirram/model/types/tree_calls.h"
#include "script_support.h"

namespace drf {

namespace {
constexpr uint32_t kEnumerationNotResolved = 254;
// This and the next constant have the same value but are separate arguments of ResolveLink: one
// for the reference, one for the file. They are not interchangeable.
constexpr uint32_t kEnumerationReference = 3;
constexpr uint32_t kTypeFileKind = 3;
}  // namespace

CVeskError CEnum::LoadDetails(const CCatalog*, const CId&, VeskTypeTree tree) {
    uint8_t scope = 0;
    uint16_t index = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    CVeskError rc(GetTypeTreeCalls().enumDetails(tree, &scope, &index, &minimum, &maximum));
    if (detail::isRead(rc)) {
        scope_ = scope;
        index_ = index;
        minimum_ = minimum;
        maximum_ = maximum;
    }
    return rc;
}

// The reference written last comes from link_, which ResolveReferences fills, so resolution has to
// run before the report for the target to appear in it.
bool CEnum::WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                     std::string*, xml::CElement** out, CFormatter*) {
    xml::CElement* element = AddOwnElement("enum", parent, strings, out);
    element->AddChild("min", minimum_);
    element->AddChild("max", maximum_);
    element->AddChild("idx", uint32_t{index_});
    element->AddChild("selector", uint32_t{scope_});
    link_.WriteRef(set, *element);
    return true;
}

// Looks up the enumeration by its scope and index. CAggregate hands the same crossReference to all
// its members in turn, so the target is taken into link_ here, before the next node uses the
// object. On failure link_ stays as it was and a warning names the node.
bool CEnum::ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                              CCrossReference& crossReference) {
    std::string text;
    bool ok = catalog.ResolveLink(set, kEnumerationReference, kTypeFileKind, scope_, index_,
                                  counter, crossReference, nullptr, &text);
    if (ok) {
        link_ = crossReference.GetTo();
    } else {
        quirram::LogId(1, kEnumerationNotResolved, GetName(), uint32_t{scope_}, uint32_t{index_});
    }
    return ok;
}

}  // namespace drf

namespace drf {

// Depends on ResolveReferences having run: the item in link_ decides between the enumeration's own
// class and the plain base class.
std::string CEnum::GetScriptClass(serpa::CFile::CSegment& imports, bool) {
    const std::string& item = link_.GetItem();
    if (item.empty() || item.find('~') != std::string::npos || !link_.HasPackage()) {
        // Unresolved, or hidden or in an excluded set and so without a module: a plain
        // enumeration rather than an import of a module that is not there.
        imports.Print(0, detail::kImportBase);
        return "talvo.resources.base.Enumeration";
    }
    return detail::importItemClass(imports, link_);
}

// Adds one byte to the size and no constructor arguments, so the call that the enclosing type
// writes around it keeps empty brackets.
bool CEnum::WriteScriptMember(serpa::CGeneratorContext& context, std::string*) {
    context.size += 1;
    return true;
}

// Scope and key go into the class body as calls here, whereas a structure or a floating-point node
// passes them as constructor arguments.
bool CEnum::WriteScriptOuter(serpa::CGeneratorContext& context, std::string*) {
    context.size += 1;
    context.body->Print(0, "self._override_scope(%u)", context.scope);
    context.body->Print(0, "self._override_key(%u)", context.key);
    return true;
}

}  // namespace drf
