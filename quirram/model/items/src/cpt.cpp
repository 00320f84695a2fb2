// Configuration property types: their load through the access library, report element,
// resolution and script class.
#include "quirram/model/items/cpt.h"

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
constexpr const char* kKind = "configuration property type";
}  // namespace

/// What the library answers for a property type besides its tree; the arrays are the library's.
struct CCpt::Values {
    int32_t inheriting = 0;
    VeskByteArray minimum = nullptr;
    VeskByteArray maximum = nullptr;
    VeskByteArray defaultValue = nullptr;
    VeskByteArray invalid = nullptr;
    uint16_t length = 0;
};

void CCpt::TakeValues(Values& v) {
    minimum_.Assign(v.minimum, v.length, true);
    maximum_.Assign(v.maximum, v.length, true);
    invalid_.Assign(v.invalid, v.length, true);
    default_.Assign(v.defaultValue, v.length, true);
}

CCpt::CCpt(const CCatalog* catalog, const CTypeFile& file, uint32_t index) {
    Values v;
    VeskTypeTree tree = 0;
    VeskErrorCode rc =
        VeskGetCPTEx(file.GetHandle(), static_cast<uint16_t>(index), &tree, &v.inheriting,
                     &v.minimum, &v.maximum, &v.defaultValue, &v.invalid, &v.length);
    if (rc != 0) {
        TakeValues(v);
        detail::reportLoadFailure(kKind, std::to_string(index), file, rc, loadError_);
        return;
    }
    inheriting_ = v.inheriting != 0;
    if (ReadType(catalog, file, tree, index, std::to_string(index))) {
        const NodePtr& root = type_.GetRoot();
        name_ = root != nullptr ? root->GetName() : "*";
        hidden_ = detail::isHidden(name_);
        loaded_ = true;
    }
    TakeValues(v);
}

CCpt::CCpt(const CCatalog* catalog, const CTypeFile& file, const std::string& name) {
    Values v;
    VeskTypeTree tree = 0;
    uint16_t index = 0;
    VeskErrorCode rc =
        VeskGetCPTByNameEx(file.GetHandle(), name.c_str(), &index, &tree, &v.inheriting, &v.minimum,
                           &v.maximum, &v.defaultValue, &v.invalid, &v.length);
    TakeValues(v);
    if (rc != 0) {
        detail::reportLoadFailure(kKind, name, file, rc, loadError_);
        return;
    }
    inheriting_ = v.inheriting != 0;
    if (ReadType(catalog, file, tree, index, name)) {
        name_ = name;
        hidden_ = detail::isHidden(name_);
        loaded_ = true;
    } else {
        name_.clear();
    }
}

bool CCpt::ReadType(const CCatalog* catalog, const CTypeFile& file, VeskTypeTree tree,
                    uint32_t index, const std::string& what) {
    SetIndex(static_cast<int32_t>(index));
    type_.SetFileName("cps.xml");
    std::string err;
    if (!type_.Read(catalog, file, tree, true, &err)) {
        loadError_ = platform::base::format("Cannot load %s %s from %s: %s", kKind, what,
                                            file.GetName(), err);
        quirram::LogText(1, "Warning: " + loadError_);
        return false;
    }
    uint8_t obsolete = 0;
    VeskErrorCode rc =
        VeskGetCPTObsolete(file.GetHandle(), static_cast<uint16_t>(index), &obsolete);
    if (rc != 0) {
        detail::reportLoadFailure(kKind, what, file, rc, loadError_);
        return false;
    }
    obsolete_ = obsolete != 0;
    return true;
}

bool CCpt::WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings, std::string* err,
                    xml::CElement** out, CFormatter* formatter) {
    if (hidden_) {
        if (out != nullptr) {
            *out = &items;
        }
        return true;
    }
    CFormatter& values = detail::formatterOf(set, formatter);
    xml::CElement* element = items.AddChild(xml::CElement("cpt"));
    element->SetAttribute(xml::CAttribute("id", name_));
    element->SetAttribute(xml::CAttribute("stlp_std", detail::standardMark(name_)));
    element->SetAttribute(xml::CAttribute("idx", static_cast<uint32_t>(GetIndex())));
    element->AddChild(xml::CElement("obsolete", detail::yesNo(obsolete_)));
    // An inheriting type has no format of its own: its values stay byte strings.
    const char* format = inheriting_ ? nullptr : name_.c_str();
    minimum_.WriteXmlValue(format, "min", *element, &values, nullptr);
    maximum_.WriteXmlValue(format, "max", *element, &values, nullptr);
    invalid_.WriteXmlValue(format, "invalid", *element, &values, nullptr);
    default_.WriteXmlValue(format, "default", *element, &values, nullptr);
    if (inheriting_) {
        element->AddChild(xml::CElement("inheriting", "yes"));
    } else {
        type_.WriteXml(set, *element, strings, err, nullptr, &values);
    }
    uint32_t count = 0;
    bool ok = WriteFormats(name_, set, *element, count);
    if (!inheriting_) {
        if (ok && count == 0) {
            quirram::LogId(1, kNoFormat, values.GetFormatPath(), name_);
        } else {
            ValidateFormats(name_, set, type_.GetSize());
        }
    }
    WriteRefs(set, *element);
    if (out != nullptr) {
        *out = element;
    }
    return ok;
}

bool CCpt::HasScriptClass() const {
    const NodePtr& root = type_.GetRoot();
    return inheriting_ || (root != nullptr && root->GetKind() != kArrayKind);
}

bool CCpt::ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter) {
    if (hidden_ || inheriting_) {
        return true;
    }
    CCrossReference crossReference(set, name_, "cps.xml");
    return type_.ResolveReferences(catalog, set.GetCatalogSet(), counter, crossReference);
}

bool CCpt::WriteScript(IItemSet& set, serpa::CFile& module, std::string* err) {
    const CId& id = set.GetScriptIdentity();
    const std::string n = serpa::identifierForm(name_);
    const std::string c = detail::scriptClassName(name_);
    const std::string w = id.GetScopeText();
    const std::string p = id.GetPackageName();

    detail::ClassSegments s = detail::beginClass(module);
    std::string base;
    if (inheriting_) {
        base = "talvo.resources.base.Inheriting";
        s.imports->Print(0, "import talvo.resources.base");
    } else {
        base = type_.GetScriptClass(*s.imports, false);
    }
    std::string t = platform::base::format(
        "%s %s property type, originally defined in resource file set %s.", c, w, id.GetName());
    s.imports->Print(0, "from %s.%s import %s", p, w, w);
    detail::writeClassLine(s, c, base, platform::base::format("%s %s property type.", c, w),
                           type_.GetDescription(), false);
    detail::openInit(module, s);
    s.cls->Print(+1, "super().__init__(");
    detail::openArguments(module, s);

    bool ok = true;
    if (!inheriting_) {
        serpa::CGeneratorContext context(&set, &module, s.imports, s.nested, s.arguments, s.body,
                                         s.methods, static_cast<int>(id.GetScope()), GetIndex());
        context.itemName = n;
        context.Push(n);
        ok = type_.WriteScriptOuter(context, err);
        struct {
            const CByteArray& value;
            const char* prefix;
        } const lines[] = {{minimum_, "self._minimum_bytes = "},
                           {maximum_, "self._maximum_bytes = "},
                           {invalid_, "self._invalid_bytes = "},
                           {default_, "self._default_bytes = "}};
        for (const auto& line : lines) {
            if (!line.value.IsEmpty()) {
                line.value.WriteScriptLiteral(*s.body, line.prefix, "");
            }
        }
    }
    s.body->Print(0, "self._original_name = '%s'", serpa::escapeStringLiteral(n));
    if (obsolete_) {
        s.body->Print(0, "self._mark_obsolete()");
        t += detail::kObsoleteNote;
    }
    detail::writeModuleDocstring(s, t);
    s.body->Print(0, "self._property_scope, self._property_key = %u, %u", id.GetScope(),
                  static_cast<uint32_t>(GetIndex()));
    s.body->Print(0, "self._definition = %s.add(self)", w);
    s.arguments->Print(-1, ")");
    return ok;
}

}  // namespace drf
