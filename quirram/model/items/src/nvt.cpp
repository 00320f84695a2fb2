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

namespace {
constexpr uint32_t kNoFormat = 247;
constexpr const char* kKind = "network variable type";
}  // namespace

CNvt::CNvt(const CCatalog* catalog, const CTypeFile& file, uint32_t index) {
    VeskTypeTree tree = 0;
    VeskErrorCode rc = VeskGetNVT(file.GetHandle(), static_cast<uint16_t>(index), &tree);
    if (rc != 0) {
        detail::reportLoadFailure(kKind, std::to_string(index), file, rc, loadError_);
        return;
    }
    if (ReadType(catalog, file, tree, index, std::to_string(index))) {
        const NodePtr& root = type_.GetRoot();
        name_ = root != nullptr ? root->GetName() : "*";
        hidden_ = detail::isHidden(name_);
        loaded_ = true;
    }
}

CNvt::CNvt(const CCatalog* catalog, const CTypeFile& file, const std::string& name) : name_(name) {
    VeskTypeTree tree = 0;
    uint16_t index = 0;
    VeskErrorCode rc = VeskGetNVTByName(file.GetHandle(), name.c_str(), &index, &tree);
    if (rc != 0) {
        detail::reportLoadFailure(kKind, name, file, rc, loadError_);
        return;
    }
    if (ReadType(catalog, file, tree, index, name)) {
        hidden_ = detail::isHidden(name_);
        loaded_ = true;
    }
}

bool CNvt::ReadType(const CCatalog* catalog, const CTypeFile& file, VeskTypeTree tree,
                    uint32_t index, const std::string& what) {
    SetIndex(static_cast<int32_t>(index));
    type_.SetFileName("nvs.xml");
    std::string err;
    if (!type_.Read(catalog, file, tree, true, &err)) {
        loadError_ = platform::base::format("Cannot load %s %s from %s: %s", kKind, what,
                                            file.GetName(), err);
        quirram::LogText(1, "Warning: " + loadError_);
        return false;
    }
    uint8_t obsolete = 0;
    VeskErrorCode rc =
        VeskGetNVTObsolete(file.GetHandle(), static_cast<uint16_t>(index), &obsolete);
    if (rc != 0) {
        detail::reportLoadFailure(kKind, what, file, rc, loadError_);
        return false;
    }
    obsolete_ = obsolete != 0;
    return true;
}

bool CNvt::WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings, std::string* err,
                    xml::CElement** out, CFormatter* formatter) {
    if (hidden_) {
        if (out != nullptr) {
            *out = &items;
        }
        return true;
    }
    CFormatter& values = detail::formatterOf(set, formatter);
    xml::CElement* element = items.AddChild(xml::CElement("nvt"));
    element->SetAttribute(xml::CAttribute("id", name_));
    element->SetAttribute(xml::CAttribute("stlp_std", detail::standardMark(name_)));
    element->SetAttribute(xml::CAttribute("idx", static_cast<uint32_t>(GetIndex())));
    element->AddChild(xml::CElement("obsolete", detail::yesNo(obsolete_)));
    type_.WriteXml(set, *element, strings, err, nullptr, &values);
    uint32_t count = 0;
    bool ok = WriteFormats(name_, set, *element, count);
    if (ok && count == 0) {
        quirram::LogId(1, kNoFormat, values.GetFormatPath(), name_);
    } else {
        ValidateFormats(name_, set, type_.GetSize());
    }
    WriteRefs(set, *element);
    if (out != nullptr) {
        *out = element;
    }
    return ok;
}

bool CNvt::HasScriptClass() const {
    const NodePtr& root = type_.GetRoot();
    return root != nullptr && root->GetKind() != kArrayKind;
}

bool CNvt::ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter) {
    if (hidden_) {
        return true;
    }
    CCrossReference crossReference(set, name_, "nvs.xml");
    return type_.ResolveReferences(catalog, set.GetCatalogSet(), counter, crossReference);
}

bool CNvt::WriteScript(IItemSet& set, serpa::CFile& module, std::string* err) {
    const CId& id = set.GetScriptIdentity();
    const std::string n = serpa::identifierForm(name_);
    const std::string c = detail::scriptClassName(name_);
    const std::string w = id.GetScopeText();
    const std::string p = id.GetPackageName();

    detail::ClassSegments s = detail::beginClass(module);
    std::string t = platform::base::format(
        "%s %s datapoint type, originally defined in resource file set %s. ", c, w, id.GetName());
    std::string base = type_.GetScriptClass(*s.imports, false);
    s.imports->Print(0, "from %s.%s import %s", p, w, w);
    detail::writeClassLine(s, c, base, platform::base::format("%s %s datapoint type.", c, w),
                           type_.GetDescription(), false);
    detail::openInit(module, s);
    s.cls->Print(+1, "super().__init__(");
    detail::openArguments(module, s);

    serpa::CGeneratorContext context(&set, &module, s.imports, s.nested, s.arguments, s.body,
                                     s.methods, static_cast<int>(id.GetScope()), GetIndex());
    context.itemName = n;
    context.Push(n);
    bool ok = type_.WriteScriptOuter(context, err);

    s.body->Print(0, "self._original_name = '%s'", serpa::escapeStringLiteral(n));
    if (id.GetScope() == 0) {
        s.body->Print(0, "self._standard_datapoint_type = True");
    }
    if (obsolete_) {
        s.body->Print(0, "self._mark_obsolete()");
        t += detail::kObsoleteNote;
    }
    detail::writeModuleDocstring(s, t);
    s.body->Print(0, "self._definition = %s.add(self)", w);
    s.body->AddEmptyLines(1);
    s.arguments->Print(-1, ")");
    return ok;
}

}  // namespace drf
