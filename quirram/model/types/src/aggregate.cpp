// Structure and union nodes: their members and report element.
#include "quirram/model/types/aggregate.h"

#include <algorithm>

#include "node_support.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type.h"
#include "script_support.h"

namespace drf {

namespace {

constexpr size_t kMembersReserved = 256;

}  // namespace

CVeskError CAggregate::LoadDetails(const CCatalog* catalog, const CId& file, VeskTypeTree tree) {
    uint16_t count = 0;
    CVeskError rc(GetTypeTreeCalls().structUnionDetails(tree, &count));
    if (!detail::isRead(rc)) {
        return rc;
    }
    memberCount_ = count;
    // Room for the declared members at once, bounded: a broken tree may declare far more
    // members than it holds.
    members_.reserve(std::min<size_t>(count, kMembersReserved));
    for (uint16_t i = 0; i < count; ++i) {
        NodePtr member;
        rc = ReadTypeNode(catalog, file, tree, &member, false);
        if (member == nullptr) {
            // The tree holds fewer members than the structure declares, or a member of a kind
            // the library does not describe.
            if (rc.IsOk(VESK_ERR_WALK_INCOMPLETE, VESK_ERR_WALK_COMPLETE)) {
                rc.Set(VESK_ERR_TYPE_TREE);
            }
            break;
        }
        if (!rc.IsOk(VESK_ERR_WALK_INCOMPLETE, VESK_ERR_WALK_COMPLETE)) {
            break;
        }
        members_.push_back(std::move(member));
    }
    return rc;
}

bool CAggregate::WriteXml(const IReportSet& set, xml::CElement& parent, xml::CElement& strings,
                          std::string* err, xml::CElement** out, CFormatter* formatter) {
    // The members go into the element after the labels have followed it into the parent.
    xml::CElement* aggregate = AddOwnElement("aggregate", parent, strings, out);
    aggregate->SetAttribute("cat", IsUnion() ? "union" : "struct");
    xml::CElement* members = aggregate->AddChild("members");
    for (const NodePtr& member : members_) {
        xml::CElement* element = members->AddChild("member");
        member->WriteXml(set, *element, strings, err, nullptr, formatter);
    }
    return true;
}

bool CAggregate::ResolveReferences(ILinkResolver& catalog, CSet& set, uint32_t& counter,
                                   CCrossReference& crossReference) {
    for (const NodePtr& member : members_) {
        member->ResolveReferences(catalog, set, counter, crossReference);
    }
    return true;
}

}  // namespace drf

namespace drf {

std::string CAggregate::GetScriptClass(serpa::CFile::CSegment& imports, bool nested) {
    imports.Print(0, detail::kImportBase);
    if (nested) {
        return "%2Type";
    }
    return IsUnion() ? "talvo.resources.base.Union" : "talvo.resources.base.Structure";
}

bool CAggregate::WriteScriptOuter(serpa::CGeneratorContext& context, std::string* err) {
    return WriteBody(context, err);
}

bool CAggregate::WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) {
    serpa::CFile& module = *context.module;
    serpa::CFile::CSegment* classes = context.nestedClasses;
    classes->Print(0, "class %s(talvo.resources.base.%s):", context.GetName(true),
                   IsUnion() ? "Union" : "Structure");
    classes->Indent(+1);
    classes->AddEmptyLines(1);
    serpa::CFile::CSegment* inner = module.OpenSegmentAt(classes, 0, false);
    classes->Print(0, "def __init__(self):");
    classes->Print(+1, "super().__init__(");
    serpa::CFile::CSegment* args = module.OpenSegmentAt(classes, +1, false);
    serpa::CFile::CSegment* body = module.PlaceSegmentAfter(args, -1, false);
    serpa::CFile::CSegment* methods = module.PlaceSegmentAfter(body, -1, false);
    serpa::CGeneratorContext nested =
        detail::nestedContext(context, inner, args, body, methods, -1, -1);
    nested.Push(context.GetName(false));
    bool ok = WriteBody(nested, err);
    context.size = detail::clampSize(int64_t{context.size} + nested.size);
    args->Print(-1, ")");
    classes->Indent(-2);
    classes->AddEmptyLines(1);
    return ok;
}

bool CAggregate::WriteBody(serpa::CGeneratorContext& x, std::string* err) {
    int before = x.size;
    x.bitMask = 0;
    x.bitfieldGroups = 0;
    x.size = 0;
    x.arguments->Print(0, "key=%d,", x.key);
    x.arguments->Print(0, "scope=%d", x.scope);
    const std::string itemClass = serpa::classNameForm(x.itemName);
    bool ok = true;
    bool previousBitfield = false;
    int64_t total = 0;
    int64_t largest = 0;
    for (const NodePtr& member : members_) {
        if (!ok) {
            break;
        }
        std::string n = serpa::identifierForm(member->GetName());
        uint32_t kind = member->GetKind();
        if (kind == kBitfieldKind) {
            // Consecutive bitfields share the bytes of one group; the bitfield names its own
            // property.
            x.Push(n);
            if (!previousBitfield) {
                ok = member->WriteScriptOuter(x, err);
            }
            ok = member->WriteScriptMember(x, err) && ok;
            total += x.size;
            largest = std::max<int64_t>(largest, x.size);
            x.size = 0;
            x.Pop();
            previousBitfield = true;
            continue;
        }
        previousBitfield = false;
        // Names that the mending made equal, or nested classes of one member name, would hide
        // each other in the class.
        n = x.UniqueName(x.nestedClasses, n);
        x.body->AddEmptyLines(1);
        std::string c =
            detail::replaceInserts(member->GetScriptClass(*x.imports, true), x.itemName, n);
        bool aggregate = kind == kStructKind || kind == kUnionKind;
        if (aggregate) {
            x.Push(x.UniqueName(x.nestedClasses, c));
            c = x.GetName(false);
        }
        // A nested class is named by its path from the item's class; any other class text is a
        // path from its package.
        x.body->Print(0, "self.__%s = %s(", n, aggregate ? detail::dottedClassName(c) : c);
        serpa::CFile::CSegment* args = x.module->OpenSegmentAt(x.body, +1, false);
        serpa::CGeneratorContext y =
            detail::nestedContext(x, x.nestedClasses, args, x.body, x.methods, x.scope, x.key);
        y.Push(kind == kArrayKind ? x.GetName(false) : c);
        // The bitfield groups of an array's elements are groups of this class.
        y.bitfieldGroups = x.bitfieldGroups;
        ok = member->WriteScriptMember(y, err);
        x.bitfieldGroups = y.bitfieldGroups;
        args->Print(-1, ")");
        if (aggregate) {
            x.Pop();
        }
        x.body->Print(0, "self._register(('%s', self.__%s))", n, n);
        total += y.size;
        largest = std::max<int64_t>(largest, y.size);

        serpa::CFile::CSegment& methods = *x.methods;
        methods.AddEmptyLines(1);
        methods.Print(0, "def __set_%s(self, v):", n);
        methods.Print(+1, "self.__%s._value = v", n);
        methods.Indent(-1);
        methods.AddEmptyLines(1);
        if (n == itemClass) {
            // The new name is a name of this class body too.
            std::string renamed = x.UniqueName(x.nestedClasses, n + "_");
            methods.Print(0, "# member renamed to '%s' to avoid shadowing of the class name",
                          renamed);
            methods.Print(0, "%s = property(", renamed);
        } else {
            methods.Print(0, "%s = property(", n);
        }
        methods.Print(+1, "lambda self: self.__%s._value,", n);
        methods.Print(0, "__set_%s,", n);
        methods.Print(0, "None,");
        std::string description = member->GetDescription();
        if (!description.empty()) {
            methods.Print(0, "\"\"\"%s\"\"\"", serpa::escapeDocstring(description));
        }
        methods.Print(-1, ")");
    }
    x.size = detail::clampSize(before + (IsUnion() ? largest : total));
    if (!IsUnion()) {
        x.methods->AddEmptyLines(1);
        x.methods->Print(0, "def __len__(self):");
        x.methods->Print(+1, "\"\"\"Return the length of the type, in bytes.\"\"\"");
        x.methods->Print(0, "return %u", detail::clampSize(total));
        x.methods->Indent(-1);
    }
    return ok;
}

}  // namespace drf
