// Bitfield nodes: their details and report element.
#include "quirram/model/types/bitfield.h"

#include "node_support.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/tree_calls.h"
#include "script_support.h"

namespace drf {

// The details go into locals first and reach the members only after a successful read, so a failed
// call leaves the node's earlier values in place. The result code is returned either way.
CVeskError CBitfield::LoadDetails(const CCatalog*, const CId&, VeskTypeTree tree) {
    uint8_t width = 0;
    uint8_t offset = 0;
    int32_t isSigned = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int16_t a = 0;
    int16_t b = 0;
    int16_t c = 0;
    CVeskError rc(GetTypeTreeCalls().bitfieldDetails(tree, &width, &offset, &isSigned, &minimum,
                                                     &maximum, &a, &b, &c));
    if (detail::isRead(rc)) {
        width_ = width;
        offset_ = offset;
        signed_ = isSigned != 0;
        minimum_ = minimum;
        maximum_ = maximum;
        a_ = a;
        b_ = b;
        c_ = c;
    }
    return rc;
}

// Marks the bits the field takes in its group's byte, with the offset counted from the most
// significant bit. Width 3 at offset 2: 0xFF00 >> 3 leaves 0xE0 in the low byte, and shifting by 2
// gives 0x38. Width 0 gives 0, and bits pushed past the end of the byte drop out, so width 4 at
// offset 6 gives 0x03.
uint8_t CBitfield::GetBits() const {
    unsigned width = width_ > 8 ? 8 : width_;
    unsigned mask = (0xFF00u >> width) & 0xFFu;
    return offset_ >= 8 ? 0 : static_cast<uint8_t>(mask >> offset_);
}

bool CBitfield::WriteXml(const IReportSet&, xml::CElement& parent, xml::CElement& strings,
                         std::string*, xml::CElement** out, CFormatter*) {
    xml::CElement* element = AddOwnElement("bitfield", parent, strings, out);
    element->AddChild("signed", signed_ ? "yes" : "no");
    element->AddChild("width", uint32_t{width_});
    element->AddChild("offset", uint32_t{offset_});
    element->AddChild("min", minimum_);
    element->AddChild("max", maximum_);
    detail::addScalingElement(*element, a_, b_, c_);
    return true;
}

}  // namespace drf

namespace drf {

std::string CBitfield::GetScriptClass(serpa::CFile::CSegment& imports, bool) {
    // Reached through the module that defines it, so it also resolves where no structure has
    // imported that module.
    imports.Print(0, detail::kImportBase);
    return "talvo.resources.base.Bitfield";
}

// Opens a one-byte group for the fields that follow. Its number is the count before the increment,
// which WriteScriptMember finds again as the count less one. The mask restarts at 0 because no
// field has claimed a bit of the new byte.
bool CBitfield::WriteScriptOuter(serpa::CGeneratorContext& context, std::string*) {
    serpa::CFile::CSegment& body = *context.body;
    int group = context.bitfieldGroups;
    body.AddEmptyLines(1);
    body.Print(0, "self.___bf%02u = talvo.resources.base.Scaled(", group);
    body.Print(+1, "size=1,");
    body.Print(0, "signed=False");
    body.Print(-1, ")");
    body.Print(0, "self._register(('___bf%02u', self.___bf%02u))", group, group);
    ++context.bitfieldGroups;
    ++context.size;
    context.bitMask = 0;
    return true;
}

bool CBitfield::WriteScriptMember(serpa::CGeneratorContext& context, std::string* err) {
    // A field of width 0 writes no property. It marks the whole byte as taken, so the next field
    // that has bits overlaps the mask and starts a new group.
    if (width_ == 0) {
        context.bitMask = 0xFF;
        return true;
    }
    bool ok = true;
    uint8_t bits = GetBits();
    // A field needs a group of its own when its bits are taken (or no group is open yet).
    if ((bits & context.bitMask) != 0 || context.bitfieldGroups == 0) {
        ok = WriteScriptOuter(context, err);
    }
    // Must follow the possible WriteScriptOuter call, which clears the mask. Width 3 at offset 0
    // (0xE0) and width 5 at offset 3 (0x1F) fill one group; a further field with bits then opens
    // another.
    context.bitMask |= bits;
    std::string n =
        context.UniqueName(context.nestedClasses, serpa::identifierForm(context.GetName(true)));
    int group = context.bitfieldGroups - 1;
    serpa::CFile::CSegment& methods = *context.methods;

    methods.Print(0, "def __set_%s(self, v):", n);
    methods.Print(+1, "if %d <= v <= %d:", minimum_, maximum_);
    methods.Print(+1, "self.___bf%02u._setbits(", group);
    methods.Print(+1, "value=v,");
    methods.Print(0, "size=%u,", uint32_t{width_});
    methods.Print(0, "offset=%u", uint32_t{offset_});
    methods.Print(-1, ")");
    methods.Print(-1, "else:");
    methods.Print(+1, "raise ValueError('Not in range %d..%d')", minimum_, maximum_);
    // The raise line stands two levels deep, under the def and the else, so this returns to the
    // level of the class body for the getter.
    methods.Indent(-2);
    methods.AddEmptyLines(1);

    methods.Print(0, "def __get_%s(self):", n);
    methods.Print(+1, "return self.___bf%02u._getbits(", group);
    methods.Print(+1, "size=%u,", uint32_t{width_});
    methods.Print(0, "offset=%u,", uint32_t{offset_});
    methods.Print(0, "signed=%s", signed_ ? "True" : "False");
    methods.Print(-1, ")");
    methods.Indent(-1);
    methods.AddEmptyLines(1);

    std::string name = GetNameString().GetText();
    std::string comment = GetCommentString().GetText();
    std::string unit = GetUnitString().GetText();
    std::string doc;
    // Name and comment are used only as a pair, with the unit in brackets when there is one.
    // Otherwise the unit stands alone, and without a unit the property name serves.
    if (!name.empty() && !comment.empty()) {
        doc = unit.empty() ? name + " " + comment : name + " " + comment + " (" + unit + ")";
    } else if (!unit.empty()) {
        doc = unit;
    } else {
        doc = "Bitfield " + n;
    }
    methods.Print(0, "%s = property(", n);
    methods.Print(+1, "__get_%s,", n);
    methods.Print(0, "__set_%s,", n);
    methods.Print(0, "None,");
    methods.Print(0, "\"\"\"%s\"\"\"", serpa::escapeDocstring(doc));
    methods.Print(-1, ")");
    methods.AddEmptyLines(1);
    return ok;
}

}  // namespace drf
