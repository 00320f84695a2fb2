// Reference nodes: their target, report "ref" and resolution.
#include "quirram/model/types/reference.h"

#include "node_support.h"
#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/links/link.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/link_resolver.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type.h"
#include "script_support.h"

namespace drf {

namespace {
// Handles a type-tree node that stands for another item by a scope and an index. LoadDetails reads
// that pair, ResolveReferences looks it up and keeps the target and its link, and the report and
// script writers then work from those two. Resolution therefore has to come before writing: with a
// null target the size counts as 0, and without a usable link the script class is a plain
// structure.
constexpr uint32_t kReferenceNotResolved = 255;
constexpr uint32_t kNetworkVariableReference = 1;
constexpr uint32_t kTypeFileKind = 3;
}  // namespace

CVeskError CReference::LoadDetails(const CCatalog*, const CId&, VeskTypeTree tree) {
    uint8_t scope = 0;
    uint16_t index = 0;
    CVeskError rc(GetTypeTreeCalls().referenceDetails(tree, &scope, &index));
    // The end of the walk also counts as success, so the pair is kept when this read finishes the
    // tree.
    if (rc.IsOk(VESK_ERR_WALK_INCOMPLETE, VESK_ERR_WALK_COMPLETE)) {
        scope_ = scope;
        index_ = index;
    }
    return rc;
}

bool CReference::WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                          std::string*, xml::CElement** out, CFormatter*) {
    link_.WriteRef(set, parent);
    WriteLabels(parent, strings);
    if (out != nullptr) {
        *out = &parent;
    }
    return true;
}

bool CReference::ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                                   CCrossReference& crossReference) {
    CReportable* referee = nullptr;
    bool ok = catalog.ResolveLink(set, kNetworkVariableReference, kTypeFileKind, scope_, index_,
                                  counter, crossReference, &referee, nullptr);
    // Target and link are set together and only on success, so a failed lookup leaves both as they
    // were and is logged with the scope and index.
    if (ok) {
        referee_ = referee;
        link_ = crossReference.GetTo();
    } else {
        quirram::LogId(1, kReferenceNotResolved, GetName(), uint32_t{scope_}, uint32_t{index_});
    }
    return ok;
}

const CType* CReference::GetRefereeType() const {
    // A null target, or one that is no ITypeOwner, gives null here, so callers must test the
    // result.
    const auto* owner = dynamic_cast<const ITypeOwner*>(referee_);
    return owner != nullptr ? &owner->GetType() : nullptr;
}

}  // namespace drf

namespace drf {

std::string CReference::GetScriptClass(serpa::CFile::CSegment& imports, bool) {
    const std::string& item = link_.GetItem();
    // Tested first, so this name maps to the base module's class whether or not the link has a
    // package.
    if (item == "SNVT_obj_status") {
        imports.Print(0, detail::kImportBase);
        return "talvo.resources.base.obj_status";
    }
    const auto* owner = dynamic_cast<const ITypeOwner*>(referee_);
    if (item.empty() || !link_.HasPackage() || (owner != nullptr && !owner->HasScriptClass())) {
        // Unresolved, or a referee that gets no module (hidden, an array as outermost type, or
        // in an excluded set): a plain structure rather than an import of a module that is not
        // there.
        imports.Print(0, detail::kImportBase);
        return "talvo.resources.base.Structure";
    }
    return detail::importItemClass(imports, link_);
}

bool CReference::WriteScriptMember(serpa::CGeneratorContext& context, std::string*) {
    const CType* type = GetRefereeType();
    // The referee's whole size goes into the running byte count.
    context.size += type != nullptr ? static_cast<int>(type->GetSize()) : 0;
    return true;
}

bool CReference::WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) {
    return WriteScriptMember(context, err);
}

}  // namespace drf
