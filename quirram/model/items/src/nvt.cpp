// Network variable types: their load through the access library, report element, resolution
// and script class.
#include "quirram/model/items/nvt.h"

#include "dorvan/dorvan.h"
#include "item_support.h"
#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/files/type_file.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/serpa/context.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"

namespace drf {

// No name is known before the tree is read, so the index stands in for it in messages, and the
// null name makes ReadType take the name from the root node. When the lookup fails, the
// constructor returns before anything marks the item as loaded.
CNvt::CNvt(const CCatalog* catalog, const CTypeFile& file, uint32_t index) {
    VeskTypeTree tree = 0;
    VeskErrorCode rc = VeskGetNVT(file.GetHandle(), static_cast<uint16_t>(index), &tree);
    if (rc != 0) {
        Fail(file, std::to_string(index), rc);
        return;
    }
    ReadType(catalog, file, tree, index, std::to_string(index), nullptr, &VeskGetNVTObsolete);
}

CNvt::CNvt(const CCatalog* catalog, const CTypeFile& file, const std::string& name) {
    // Set before the lookup, so an item that fails to load still carries the name it was asked
    // for.
    name_ = name;
    VeskTypeTree tree = 0;
    uint16_t index = 0;
    // The library fills in the index as well as the tree; ReadType needs it for the obsolete flag,
    // which is asked for by index.
    VeskErrorCode rc = VeskGetNVTByName(file.GetHandle(), name.c_str(), &index, &tree);
    if (rc != 0) {
        Fail(file, name, rc);
        return;
    }
    ReadType(catalog, file, tree, index, name, &name, &VeskGetNVTObsolete);
}

bool CNvt::WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings, std::string* err,
                    xml::CElement** out, CFormatter* formatter) {
    // A hidden item adds no element and counts as a success.
    if (detail::skipHidden(hidden_, items, out)) {
        return true;
    }
    CFormatter& values = detail::formatterOf(set, formatter);
    xml::CElement* element = AddElement(items, "nvt");
    type_.WriteXml(set, *element, strings, err, nullptr, &values);
    // Uses the formatter chosen above, so the values and the formats are handled with the same
    // one. The element is filled in the order type, formats, refs.
    bool ok = detail::writeFormats(name_, set, *element, values, type_.GetSize(), true);
    detail::finishElement(*this, set, *element, out);
    return ok;
}

bool CNvt::ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter) {
    // A hidden type answers true and leaves the counter alone.
    return hidden_ || ResolveType(catalog, set, counter);
}

bool CNvt::WriteScript(IItemSet& set, serpa::CFile& module, std::string* err) {
    const CId& id = set.GetScriptIdentity();
    const auto [n, c, w, p] = detail::scriptNames(id, name_);

    detail::ClassSegments s = detail::beginClass(module);
    std::string t =
        platform::base::format("%s %s datapoint type, originally defined in resource file set %s. ",
                               c, w, detail::scriptSetName(id));
    std::string base = type_.GetScriptClass(*s.imports, false);
    s.imports->Print(0, "from %s.%s import %s", p, w, w);
    detail::writeClassLine(s, c, base, platform::base::format("%s %s datapoint type.", c, w),
                           type_.GetDescription(), false);
    detail::openInit(module, s);
    // The call is left open here. Its arguments have a segment of their own, and the closing
    // bracket is printed there as the last step of this method, once the type has been written.
    s.cls->Print(+1, "super().__init__(");
    detail::openArguments(module, s);

    serpa::CGeneratorContext context(&set, &module, s.imports, s.nested, s.arguments, s.body,
                                     s.methods, static_cast<int>(id.GetScope()), GetIndex());
    context.itemName = n;
    context.Push(n);
    // A failure does not stop the writing: the rest of the module is still completed, and only the
    // answer tells the caller.
    bool ok = type_.WriteScriptOuter(context, err);

    s.body->Print(0, "self._original_name = '%s'", serpa::escapeStringLiteral(n));
    // Scope 0 stands for the standard set, whose types get an extra mark in the script.
    if (id.GetScope() == 0) {
        s.body->Print(0, "self._standard_datapoint_type = True");
    }
    if (obsolete_) {
        s.body->Print(0, "self._mark_obsolete()");
        t += detail::kObsoleteNote;
    }
    // Must come after the obsolete check, which may have added its note to the text.
    detail::writeModuleDocstring(s, t);
    // The last assignment of the body, so the object handed to add() already carries its name and
    // marks.
    s.body->Print(0, "self._definition = %s.add(self)", w);
    s.body->AddEmptyLines(1);
    s.arguments->Print(-1, ")");
    return ok;
}

}  // namespace drf
