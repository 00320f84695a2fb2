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

/// What the library answers for a property type besides its tree; the arrays are the library's.
struct CCpt::Values {
    // The constructors hand these fields to TakeValues before they look at the return code, so
    // whatever the library leaves unwritten must already be a null array and a zero length.
    int32_t inheriting = 0;
    VeskByteArray minimum = nullptr;
    VeskByteArray maximum = nullptr;
    VeskByteArray defaultValue = nullptr;
    VeskByteArray invalid = nullptr;
    uint16_t length = 0;
};

// One length covers all four arrays. Both constructors go through here, so values are kept the
// same way whether the type was asked for by index or by name.
void CCpt::TakeValues(Values& v) {
    minimum_.Assign(v.minimum, v.length, true);
    maximum_.Assign(v.maximum, v.length, true);
    invalid_.Assign(v.invalid, v.length, true);
    default_.Assign(v.defaultValue, v.length, true);
}

// The type's name is not known yet on this path; it comes out of the tree when ReadType runs.
CCpt::CCpt(const CCatalog* catalog, const CTypeFile& file, uint32_t index) {
    Values v;
    VeskTypeTree tree = 0;
    VeskErrorCode rc =
        VeskGetCPTEx(file.GetHandle(), static_cast<uint16_t>(index), &tree, &v.inheriting,
                     &v.minimum, &v.maximum, &v.defaultValue, &v.invalid, &v.length);
    // The values are taken whatever the rest of the load gives.
    TakeValues(v);
    // After a failed call only the values have been taken: the inheriting mark, type tree and name
    // keep their defaults, and Fail records the reason.
    if (rc != 0) {
        Fail(file, std::to_string(index), rc);
        return;
    }
    inheriting_ = v.inheriting != 0;
    // The null name makes ReadType use the root's p-name. ReadType also releases the tree, so the
    // handle must not be used after this call.
    ReadType(catalog, file, tree, index, std::to_string(index), nullptr, &VeskGetCPTObsolete);
}

// The library answers the index that belongs to the name, and ReadType keeps it. Apart from where
// the name comes from, both constructors fill the object in the same way.
CCpt::CCpt(const CCatalog* catalog, const CTypeFile& file, const std::string& name) {
    Values v;
    VeskTypeTree tree = 0;
    uint16_t index = 0;
    VeskErrorCode rc =
        VeskGetCPTByNameEx(file.GetHandle(), name.c_str(), &index, &tree, &v.inheriting, &v.minimum,
                           &v.maximum, &v.defaultValue, &v.invalid, &v.length);
    TakeValues(v);
    if (rc != 0) {
        Fail(file, name, rc);
        return;
    }
    inheriting_ = v.inheriting != 0;
    // A type that cannot be read leaves the name empty.
    name_.clear();
    ReadType(catalog, file, tree, index, name, &name, &VeskGetCPTObsolete);
}

bool CCpt::WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings, std::string* err,
                    xml::CElement** out, CFormatter* formatter) {
    if (detail::skipHidden(hidden_, items, out)) {
        return true;
    }
    // The same formatter serves the values, the type tree and the formats part, so all of them
    // come out under one set of formats.
    CFormatter& values = detail::formatterOf(set, formatter);
    xml::CElement* element = AddElement(items, "cpt");
    // An inheriting type has no format of its own: its values stay byte strings.
    detail::writeValues(
        {{minimum_, "min"}, {maximum_, "max"}, {invalid_, "invalid"}, {default_, "default"}},
        *element, inheriting_ ? nullptr : name_.c_str(), &values, nullptr);
    // The marker stands in place of a type tree, just as WriteScript gives an inheriting type a
    // fixed base class instead of one derived from its tree.
    if (inheriting_) {
        element->AddChild("inheriting", "yes");
    } else {
        type_.WriteXml(set, *element, strings, err, nullptr, &values);
    }
    // Only this answer decides the result. The element is finished either way, so a false return
    // still leaves a complete "cpt" element in the report.
    bool ok = detail::writeFormats(name_, set, *element, values, type_.GetSize(), !inheriting_);
    detail::finishElement(*this, set, *element, out);
    return ok;
}

// An inheriting type takes its class from a fixed base, so neither a missing root nor an array as
// outermost type matters to it. Other types follow the common rule, which looks at both.
bool CCpt::HasScriptClass() const {
    return inheriting_ ? !hidden_ : CTypedItem::HasScriptClass();
}

// Hidden and inheriting types answer true through the short circuit, without touching the catalog
// or the counter.
bool CCpt::ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter) {
    return hidden_ || inheriting_ || ResolveType(catalog, set, counter);
}

// The class is assembled from several segments that are filled out of order: imports, class line,
// constructor arguments and body. Text printed to one segment does not have to wait for another to
// be complete, which is why the docstring and the closing parenthesis can come near the end.
bool CCpt::WriteScript(IItemSet& set, serpa::CFile& module, std::string* err) {
    const CId& id = set.GetScriptIdentity();
    const auto [n, c, w, p] = detail::scriptNames(id, name_);

    detail::ClassSegments s = detail::beginClass(module);
    std::string base;
    if (inheriting_) {
        base = "talvo.resources.base.Inheriting";
        s.imports->Print(0, "import talvo.resources.base");
    } else {
        // The imports segment is passed along because the base class depends on the outermost
        // type, and its module has to be imported too.
        base = type_.GetScriptClass(*s.imports, false);
    }
    std::string t =
        platform::base::format("%s %s property type, originally defined in resource file set %s.",
                               c, w, detail::scriptSetName(id));
    s.imports->Print(0, "from %s.%s import %s", p, w, w);
    detail::writeClassLine(s, c, base, platform::base::format("%s %s property type.", c, w),
                           type_.GetDescription(), false);
    detail::openInit(module, s);
    // The call is left open here. The type writes its arguments into the segment opened next, and
    // the parenthesis is closed at the end of this method.
    s.cls->Print(+1, "super().__init__(");
    detail::openArguments(module, s);

    bool ok = true;
    if (!inheriting_) {
        // The context carries the segments that the type's nodes write to, so nested classes,
        // methods and body lines land in their own places. It lives only for this block, so the
        // name pushed on it needs no matching pop.
        serpa::CGeneratorContext context(&set, &module, s.imports, s.nested, s.arguments, s.body,
                                         s.methods, static_cast<int>(id.GetScope()), GetIndex());
        context.itemName = n;
        context.Push(n);
        ok = type_.WriteScriptOuter(context, err);
        // Only a type with its own tree gets these byte attributes; an inheriting type's script
        // carries none of its limits or its default.
        detail::writeLiterals({{minimum_, "self._minimum_bytes = "},
                               {maximum_, "self._maximum_bytes = "},
                               {invalid_, "self._invalid_bytes = "},
                               {default_, "self._default_bytes = "}},
                              *s.body, "");
    }
    s.body->Print(0, "self._original_name = '%s'", serpa::escapeStringLiteral(n));
    if (obsolete_) {
        s.body->Print(0, "self._mark_obsolete()");
        t += detail::kObsoleteNote;
    }
    // The docstring has to wait until here, because the obsolete note is appended to its text just
    // above.
    detail::writeModuleDocstring(s, t);
    s.body->Print(0, "self._property_scope, self._property_key = %u, %u", id.GetScope(),
                  static_cast<uint32_t>(GetIndex()));
    // This is the last statement of the body, so the object handed to add already has its original
    // name, obsolete mark, scope and key.
    s.body->Print(0, "self._definition = %s.add(self)", w);
    s.arguments->Print(-1, ")");
    return ok;
}

}  // namespace drf
