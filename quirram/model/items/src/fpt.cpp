// Functional profiles: their load through the access library, key rules, report element,
// resolution and script class.
#include "quirram/model/items/fpt.h"

#include <set>
#include <string_view>

#include "dorvan/dorvan.h"
#include "item_support.h"
#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/files/fpt_file.h"
#include "quirram/model/files/rsc_file.h"
#include "quirram/model/items/cpt.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/items/nvt.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/serpa/context.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/link_resolver.h"

namespace drf {

namespace {

// A member that cannot be read stands in the report with its defaults: the log says what it
// stands for.
void reportMemberFailure(const char* kind, uint32_t member, uint32_t profile, const CId& file,
                         int32_t code) {
    // The text of the failure is written to a local and dropped: a profile passes its own
    // loadError_ in this place, while a member's failure goes to the log and leaves the profile
    // loaded.
    std::string reason;
    detail::reportLoadFailure(
        kind, std::to_string(member) + " of functional profile " + std::to_string(profile), file,
        code, reason);
}

// "profile::member", as the log names a member's value that cannot be formatted. Each member
// that writes values makes one: in room that the thread keeps, valid until the next.
const std::string& displayName(const std::string& profileName, const std::string& memberName) {
    thread_local std::string display;
    display.assign(profileName);
    display += "::";
    display += memberName;
    return display;
}

// Ids for quirram::LogId. The arguments that follow an id belong to it in number, order and type:
// 251 is logged with the profile, the property and the index it applies to, 261 with the profile
// and its key as an int.
constexpr uint32_t kAppliesToMissing = 251;
constexpr uint32_t kKeyWithoutInheritance = 252;
constexpr uint32_t kUserKeyInheriting = 253;
constexpr uint32_t kNoReferee = 255;
constexpr uint32_t kInheritingWithoutPrincipal = 260;
constexpr uint32_t kStandardWithUserKey = 261;

// First key that CheckKeyRules treats as a user key: 19999 still falls under the rule for lower
// keys, 20000 under the two rules for user keys.
constexpr uint32_t kFirstUserKey = 20000;
// The name capacities leave out the terminator: Header::name is one byte longer than the 127
// passed to the library.
constexpr uint32_t kNameCapacity = 127;
constexpr uint32_t kMemberNameCapacity = 63;

// The first three go to ResolveLink as the kind of item wanted, the last two as the kind of file
// to look in. Network variable and configuration property types share file kind 3.
constexpr uint32_t kNetworkVariable = 1;
constexpr uint32_t kConfigurationProperty = 2;
constexpr uint32_t kFunctionalProfile = 4;
constexpr uint32_t kTypeFileKind = 3;
constexpr uint32_t kProfileFileKind = 4;

constexpr const char* kBase = "talvo.resources.base";
constexpr const char* kMember = "talvo.resources.base.Profile.DatapointMember";

// The XML report uses the restriction, the script class the word. The restriction carries its own
// leading comma and space, and GetRestrictionsText relies on that prefix being two characters
// long.
struct Flag {
    const char* restriction;
    const char* word;
};
// The position is the meaning: entry i describes flags_[i], which the property constructor fills
// from bit 0x20 >> i. Entry 0 thus stands for 0x20 and entry 5 for 0x01, so reordering the table
// would mislabel flags in both the report and the script.
constexpr Flag kFlags[6] = {
    {", device specific", "DEVICE_SPECIFIC"}, {", manufacturer specific", "MFG"},
    {", reset after modification", "RESET"},  {", constant", "CONST"},
    {", modify when offline", "OFFLINE"},     {", modify when disabled", "DISABLE"},
};

// The test looks at the first character alone, and an empty name, as after a failed load, does not
// count as standard.
bool isStandardName(const std::string& name) {
    return !name.empty() && name[0] == 'S';
}

// Both kinds of member release the library's arrays whatever the call answered.
void takeArray(CByteArray& into, VeskByteArray array, uint16_t length, bool keep) {
    // With keep set, the array is left to Assign and is not freed here, so the caller must not use
    // or free the pointer afterwards. Otherwise it is freed here; callers start their pointers at
    // null, so one the library did not fill is skipped.
    if (keep) {
        into.Assign(array, length, true);
    } else if (array != nullptr) {
        VeskFreeByteArray(array);
    }
}

// The two texts are joined before escaping, so the escape sees the docstring as a whole. An empty
// name or comment still leaves the joining space.
std::string docText(const CRscString& name, const CRscString& comment) {
    return serpa::escapeDocstring(name.GetText() + " " + comment.GetText());
}

}  // namespace

// Members.

void CFpt::CFpMember::Keep(uint32_t index, const Common& common, const CFptFile& file) {
    // Called once both basic library calls have succeeded, so a member holds either all of these
    // values or none. The strings come as scope and index, and need the file to be looked up.
    index_ = index;
    name_ = common.name;
    mandatory_ = common.mandatory != 0;
    nameString_.Set(common.nameScope, common.nameIndex, file);
    commentString_.Set(common.commentScope, common.commentIndex, file);
    typeIndex_ = common.typeIndex;
    typeScope_ = common.typeScope;
    memberNumber_ = common.number;
}

// Writes what f-nv and f-cp elements have in common; the callers add values and their own children
// after it, which fixes the order of children in the report. It has no failing path.
bool CFpt::CFpMember::WriteXmlCommon(const IItemSet& set, xml::CElement& element,
                                     xml::CElement& strings, std::string*, xml::CElement** out,
                                     CFormatter*) const {
    element.SetAttribute("id", name_);
    element.SetAttribute("idx", index_);
    element.AddChild("member", memberNumber_);
    element.AddChild("mandatory", detail::yesNo(mandatory_));
    nameString_.WriteElement("name", element, strings);
    commentString_.WriteElement("comment", element, strings);
    if (typeIndex_ == 0 || typeLink_.GetItem().empty()) {
        // No type, or one that resolution did not find: the placeholder, without address.
        element.AddChild("ref", placeholder_);
    } else {
        typeLink_.WriteRef(set, element);
    }
    if (out != nullptr) {
        *out = &element;
    }
    return true;
}

// Gives the type's name as the format for the member's values, and may also replace the caller's
// formatter. Null means that no format applies: the member has no type, resolution did not find
// it, or it is an inheriting property type. It must run after ResolveReferences, which fills the
// type link.
const char* CFpt::CFpMember::ValueFormat(IItemSet& set, CFormatter*& formatter,
                                         bool property) const {
    if (typeIndex_ == 0 || typeLink_.GetItem().empty()) {
        return nullptr;
    }
    IItemCatalog* catalog = GetNewestCatalog();
    IItemSet* holder = nullptr;
    // Values are formatted by the set that holds the type, which need not be the set being
    // reported. If there is no catalog or that set is not found, the formatter passed in stays as
    // it was.
    if (catalog != nullptr && catalog->FindSetByReference(set, kTypeFileKind, typeScope_, holder) &&
        holder != nullptr) {
        formatter = &holder->GetFormatter();
        const CCpt* cpt = nullptr;
        // Asked for configuration properties alone, as the network variable caller passes false.
        // The formatter has already been switched at this point, even though no format is
        // returned.
        if (property && holder->FindCptByIndex(typeIndex_, cpt) && cpt != nullptr &&
            cpt->IsInheriting()) {
            return nullptr;
        }
    }
    return typeLink_.GetItem().c_str();
}

// Writes the first keyword arguments of the constructor call that the caller has opened. Each line
// ends in a comma because a datatype argument follows in both callers. The name is the mended,
// unique dictionary key, not the name_ read from the file, so that key and argument agree.
void CFpt::CFpMember::WriteScriptHead(serpa::CFile::CSegment& body, const std::string& name) const {
    body.Print(0, "doc=\"\"\"%s\"\"\",", docText(nameString_, commentString_));
    body.Print(0, "name='%s',", serpa::escapeStringLiteral(name));
    body.Print(0, "profile=self,");
    body.Print(0, "number=%u,", memberNumber_);
}

// Adds the import and sets the type expression together, so that the expression written to the
// body has its module imported. The type is set on both paths; the result only tells a real type
// (true) from the placeholder (false).
bool CFpt::CFpMember::ScriptType(serpa::CFile::CSegment& imports, bool refereeHasClass,
                                 std::string& type) const {
    const std::string& item = typeLink_.GetItem();
    // Without a type, or one whose module is never written (in an excluded set too), the
    // placeholder class stands in rather than an import that fails.
    if (typeIndex_ == 0 || item.empty() || !refereeHasClass || !typeLink_.HasPackage()) {
        imports.Print(0, "import %s", kBase);
        type = std::string(kBase) + ".xxx";
        return false;
    }
    // The type's module is where its writer puts it: the sub-package of its name, its class name.
    std::string package = typeLink_.GetPackageName();
    std::string sub = serpa::subPackageWord(item);
    std::string k = detail::scriptClassName(item);
    // The module and the class in it share a name, so it appears twice in the expression: package
    // "a.b", sub-package "c" and class "K" give "import a.b.c.K" and the type "a.b.c.K.K".
    imports.Print(0, "import %s.%s.%s", package, sub, k);
    type = platform::base::format("%s.%s.%s.%s", package, sub, k, k);
    return true;
}

// Looks the type up by its scope and index and copies the link at once, because the same cross
// reference object serves the next member. A null result can also mean that the lookup succeeded
// without handing out an object; the link is set even then.
CReportable* CFpt::CFpMember::ResolveType(ILinkResolver& catalog, IItemSet& set, uint32_t& counter,
                                          CCrossReference& crossReference, uint32_t kind) {
    CReportable* referee = nullptr;
    std::string text;
    if (catalog.ResolveLink(set.GetCatalogSet(), kind, kTypeFileKind, typeScope_, typeIndex_,
                            counter, crossReference, &referee, &text)) {
        typeLink_ = crossReference.GetTo();
        return referee;
    }
    // The member stays in the report and its class, with the placeholder type; the catalog has
    // logged why.
    return nullptr;
}

// Reads the member in two steps: name, strings, type and number first, then flags and value
// arrays. If the first step fails, the member is logged and keeps its defaults, but it still takes
// its place in the profile's table.
CFpt::CNvMember::CNvMember(const CCatalog*, const CFptFile& file, uint32_t profile,
                           uint32_t member) {
    const uint32_t handle = file.GetHandle();
    const auto p = static_cast<uint16_t>(profile);
    const auto m = static_cast<uint16_t>(member);
    Common c;
    uint32_t length = kMemberNameCapacity;
    VeskErrorCode rc = VeskGetFPTNV(handle, p, m, c.name, &length, &c.mandatory, &c.nameScope,
                                    &c.nameIndex, &c.commentScope, &c.commentIndex, &c.typeScope,
                                    &c.typeIndex, nullptr, nullptr, nullptr, nullptr);
    if (rc == 0) {
        rc = VeskGetFPTNVMemberNumber(handle, p, m, &c.number);
    }
    // Set before the outcome is looked at, so that a member that failed to load still has a text
    // for its ref element.
    placeholder_ = "SNVT_xxx";
    if (rc == 0) {
        Keep(member, c, file);
    } else {
        reportMemberFailure("network variable member", member, profile, file, rc);
    }
    uint8_t flags = 0;
    uint16_t count = 0;
    VeskByteArray minimum = nullptr;
    VeskByteArray maximum = nullptr;
    VeskByteArray invalid = nullptr;
    // This read stands apart from the first: it is tried even if that one failed. If it fails
    // itself, direction, polling, service and values stay at their defaults.
    rc = VeskGetFPTNVEx(handle, p, m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, &flags, &count, &minimum, &maximum, &invalid);
    // One count covers all three arrays. Each goes through takeArray on success and failure alike,
    // so that none the library handed out is left unreleased.
    takeArray(minimum_, minimum, count, rc == 0);
    takeArray(maximum_, maximum, count, rc == 0);
    takeArray(invalid_, invalid, count, rc == 0);
    if (rc == 0) {
        // The bits are tested in a fixed order of precedence for the service: 0x20, then 0x08,
        // then 0x10. Flags of 0xA0 give an acknowledged input; 0x50 gives a polled output with
        // repeated service; 0x18 counts as unacknowledged, because 0x08 is tested before 0x10.
        input_ = (flags & 0x80) != 0;
        polled_ = (flags & 0x40) != 0;
        service_ = (flags & 0x20) != 0   ? kAcknowledged
                   : (flags & 0x08) != 0 ? kUnacknowledged
                   : (flags & 0x10) != 0 ? kRepeated
                                         : kAny;
    }
}

bool CFpt::CNvMember::WriteXml(IItemSet& set, xml::CElement& parent, xml::CElement& strings,
                               const std::string& profileName, std::string* err,
                               xml::CElement** out, CFormatter* formatter) const {
    xml::CElement* element = parent.AddChild("f-nv");
    bool ok = WriteXmlCommon(set, *element, strings, err, nullptr, formatter);
    // A local pointer, because ValueFormat may point it at the formatter of the type's own set.
    // That call must therefore come before writeValues, which uses both the format and the
    // formatter.
    CFormatter* values = &detail::formatterOf(set, formatter);
    const char* format = ValueFormat(set, values, false);
    const std::string& display = displayName(profileName, name_);
    detail::writeValues({{minimum_, "min"}, {maximum_, "max"}, {invalid_, "invalid"}}, *element,
                        format, values, display.c_str());
    element->AddChild("dir", input_ ? "input" : "output");
    const char* service = service_ == kUnacknowledged ? "unacknowledged"
                          : service_ == kRepeated     ? "unacknowledged, repeated"
                          : service_ == kAcknowledged ? "acknowledged"
                                                      : "any";
    element->AddChild("service", service);
    if (out != nullptr) {
        *out = element;
    }
    return ok;
}

// Writes the arguments between the brackets that CFpt::WriteScript opens and closes. Properties
// that apply to this network variable are nested in its properties argument, which is why the
// whole property table is passed in.
bool CFpt::CNvMember::WriteScript(serpa::CGeneratorContext& context,
                                  const CNumberTable<uint32_t, CCpMember>& properties,
                                  const std::string& name, std::string* err) const {
    serpa::CFile::CSegment& body = *context.body;
    std::string type;
    // This one type is recognised by name and mapped to a class of the base module, so no import
    // of a type module is written for it.
    if (typeLink_.GetItem() == "SNVT_obj_status") {
        context.imports->Print(0, "import %s", kBase);
        type = std::string(kBase) + ".obj_status";
    } else {
        // A missing referee counts as having a class here: ScriptType then decides by the link
        // alone, and an empty link leads to the placeholder.
        ScriptType(*context.imports, referee_ == nullptr || referee_->HasScriptClass(), type);
    }
    WriteScriptHead(body, name);
    body.Print(0, "datatype=%s,", type);
    body.Print(0, "mandatory=%s,", mandatory_ ? "True" : "False");
    if (polled_) {
        body.Print(0, "polled=True,");
    }
    // A service of kAny is expressed by leaving the argument out.
    if (service_ != kAny) {
        const char* word = service_ == kUnacknowledged ? "UNREPEATED"
                           : service_ == kRepeated     ? "REPEATED"
                                                       : "ACKNOWLEDGED";
        body.Print(0, "service=%s.%s,", kMember, word);
    }
    detail::writeLiterals({{minimum_, "minimum="}, {maximum_, "maximum="}, {invalid_, "invalid="}},
                          body, ",");
    // The matches are collected before anything is written for them, since the direction line
    // needs to know whether a comma follows, and each property whether it is the last.
    std::vector<const CCpMember*> applying;
    for (const auto& [i, property] : properties) {
        if (property.GetAppliesTo() == index_) {
            applying.push_back(&property);
        }
    }
    body.Print(0, "direction=%s.%s%s", kMember, input_ ? "INPUT" : "OUTPUT",
               applying.empty() ? "" : ",");
    bool ok = true;
    if (!applying.empty()) {
        body.Print(0, "properties={");
        // Names that mend alike must not share a key of the dictionary.
        std::set<std::string> keys;
        for (size_t i = 0; i < applying.size(); ++i) {
            const CCpMember& property = *applying[i];
            // Made once: an unnamed member takes the next "item_N" at each call.
            const std::string propertyName =
                serpa::uniqueName(serpa::identifierForm(property.GetName()), keys);
            // The first argument of Print shifts the indentation and the shift stays in force.
            // Each pass must balance: +1 here, +1 after the opening bracket, -1 with the closing
            // one and -1 after it.
            body.Print(+1, "'%s':", serpa::escapeStringLiteral(propertyName));
            body.Print(0, "talvo.resources.base.Profile.PropertyMember(");
            body.Indent(+1);
            // After a failure the remaining members' arguments are skipped, but their keys and
            // brackets are still written, so the brackets stay paired.
            if (ok) {
                ok = property.WriteScript(context, propertyName, err);
            }
            body.Print(-1, i + 1 < applying.size() ? ")," : ")");
            body.Indent(-1);
        }
        body.Print(0, "}");
    }
    return ok;
}

bool CFpt::CNvMember::ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter,
                                        CCrossReference& crossReference) {
    if (typeIndex_ == 0) {
        // A network variable without a type is not a failure: nothing is looked up, and the report
        // and the script use the placeholder.
        return true;
    }
    CReportable* referee = ResolveType(catalog, set, counter, crossReference, kNetworkVariable);
    // The cast leaves null if the object found is not a network variable type. The result still
    // reports success, as the link itself was resolved.
    referee_ = dynamic_cast<const CNvt*>(referee);
    return referee != nullptr;
}

CFpt::CCpMember::CCpMember(const CCatalog*, const CFptFile& file, uint32_t profile,
                           uint32_t member) {
    const uint32_t handle = file.GetHandle();
    const auto p = static_cast<uint16_t>(profile);
    const auto m = static_cast<uint16_t>(member);
    Common c;
    uint32_t length = kMemberNameCapacity;
    VeskErrorCode rc =
        VeskGetFPTCP(handle, p, m, nullptr, c.name, &length, &c.mandatory, &c.nameScope,
                     &c.nameIndex, &c.commentScope, &c.commentIndex, &c.typeScope, &c.typeIndex,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc == 0) {
        rc = VeskGetFPTCPMemberNumber(handle, p, m, &c.number);
    }
    placeholder_ = "SCPT_xxx";
    if (rc == 0) {
        Keep(member, c, file);
    } else {
        reportMemberFailure("configuration property member", member, profile, file, rc);
    }
    // Index of the network variable the property belongs to, counted from 1; 0 means the profile
    // as a whole. CFpt::Load turns it into a name, and CFpt::WriteScript uses it to decide where
    // the property is written.
    uint16_t appliesTo = 0;
    uint8_t flags = 0;
    uint16_t count = 0;
    VeskByteArray defaultValue = nullptr;
    VeskByteArray minimum = nullptr;
    VeskByteArray maximum = nullptr;
    VeskByteArray invalid = nullptr;
    rc = VeskGetFPTCPEx(handle, p, m, &appliesTo, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, &flags, &count, &defaultValue, &minimum,
                        &maximum, &invalid);
    takeArray(minimum_, minimum, count, rc == 0);
    takeArray(maximum_, maximum, count, rc == 0);
    takeArray(invalid_, invalid, count, rc == 0);
    takeArray(default_, defaultValue, count, rc == 0);
    if (rc == 0) {
        appliesTo_ = appliesTo;
        for (int bit = 0; bit < 6; ++bit) {
            // Bit 0x20 goes to entry 0 and 0x01 to entry 5, in step with kFlags. Flags of 0x24 set
            // entry 0 (0x20) and entry 3 (0x04), that is DEVICE_SPECIFIC and CONST.
            flags_[bit] = (flags & (0x20 >> bit)) != 0;
        }
        uint16_t low = 0;
        uint16_t high = 0;
        // The dimensions are read into locals and copied on success, so a failed call leaves both
        // members at their defaults.
        if (VeskGetFPTCPArrayDetails(handle, p, m, &low, &high, nullptr) == 0) {
            dimensionMin_ = low;
            dimensionMax_ = high;
        }
    }
}

// Joins the set flags in table order. Entries 0 and 3 first give ", device specific, constant",
// and dropping two characters leaves "device specific, constant". Without flags the text is empty,
// and WriteXml then writes no restrictions element.
std::string CFpt::CCpMember::GetRestrictionsText() const {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        if (flags_[i]) {
            text += kFlags[i].restriction;
        }
    }
    // Each restriction is led by a separator: the first one's goes, in place.
    if (!text.empty()) {
        text.erase(0, 2);
    }
    return text;
}

// The zero case has to come first, since 0 and 0 would also pass the test for equal bounds. Bounds
// 4 and 4 give "required with dimension 4", 0 and 8 give "permitted with dimension 0..8"; a
// minimum above the maximum reaches the last line.
std::string CFpt::CCpMember::GetArrayText() const {
    if (dimensionMin_ == 0 && dimensionMax_ == 0) {
        return "not permitted";
    }
    if (dimensionMin_ == dimensionMax_) {
        return platform::base::format("required with dimension %u", dimensionMin_);
    }
    if (dimensionMin_ < dimensionMax_) {
        return platform::base::format("permitted with dimension %u..%u", dimensionMin_,
                                      dimensionMax_);
    }
    return platform::base::format("errornous data (%u..%u)", dimensionMin_, dimensionMax_);
}

bool CFpt::CCpMember::WriteXml(IItemSet& set, xml::CElement& parent, xml::CElement& strings,
                               const std::string& profileName, std::string* err,
                               xml::CElement** out, CFormatter* formatter) const {
    xml::CElement* element = parent.AddChild("f-cp");
    bool ok = WriteXmlCommon(set, *element, strings, err, nullptr, formatter);
    CFormatter* values = &detail::formatterOf(set, formatter);
    // Passing true lets ValueFormat hold back the format when the property's type is an inheriting
    // one.
    const char* format = ValueFormat(set, values, true);
    const std::string& display = displayName(profileName, name_);
    detail::writeValues(
        {{minimum_, "min"}, {maximum_, "max"}, {invalid_, "invalid"}, {default_, "default"}},
        *element, format, values, display.c_str());
    // The name was worked out by CFpt::Load: the profile's own for index 0, otherwise the network
    // variable's. It was left unset if there is no such network variable.
    element->AddChild("applies", appliesToName_);
    std::string restrictions = GetRestrictionsText();
    if (!restrictions.empty()) {
        element->AddChild("restrictions", restrictions);
    }
    element->AddChild("array", GetArrayText());
    if (out != nullptr) {
        *out = element;
    }
    return ok;
}

// Serves two callers: CNvMember::WriteScript for a property of a network variable, and
// CFpt::WriteScript for one kept at the profile. Both open and close the brackets around it.
bool CFpt::CCpMember::WriteScript(serpa::CGeneratorContext& context, const std::string& name,
                                  std::string*) const {
    serpa::CFile::CSegment& body = *context.body;
    std::string type;
    ScriptType(*context.imports, referee_ == nullptr || referee_->HasScriptClass(), type);
    WriteScriptHead(body, name);
    body.Print(0, "datatype=%s,", type);
    // A bound of 0 is left out, so dimensions 0 and 8 write array_size_max=8 alone.
    if (dimensionMin_ != 0) {
        body.Print(0, "array_size_min=%u,", dimensionMin_);
    }
    if (dimensionMax_ != 0) {
        body.Print(0, "array_size_max=%u,", dimensionMax_);
    }
    // The flags are counted first, so that the loop knows which word is the last and takes the
    // comma instead of " |". With DEVICE_SPECIFIC and CONST set, the first line ends in " |", and
    // the second is indented one step further and ends in a comma.
    int set = 0;
    for (bool flag : flags_) {
        set += flag ? 1 : 0;
    }
    int written = 0;
    for (int i = 0; i < 6; ++i) {
        if (!flags_[i]) {
            continue;
        }
        ++written;
        const char* end = written < set ? " |" : ",";
        if (written == 1) {
            body.Print(0, "flags=talvo.resources.base.PropertyFlags.%s%s", kFlags[i].word, end);
        } else {
            body.Print(written == 2 ? +1 : 0, "talvo.resources.base.PropertyFlags.%s%s",
                       kFlags[i].word, end);
        }
    }
    // Takes back the shift made by the second flag's line. With one flag or none there was no such
    // shift.
    if (set > 1) {
        body.Indent(-1);
    }
    detail::writeLiterals({{minimum_, "minimum="},
                           {maximum_, "maximum="},
                           {invalid_, "invalid="},
                           {default_, "default="}},
                          body, ",");
    // Written in all cases and as the last argument, which lets each optional argument before it
    // end in a comma.
    body.Print(0, "mandatory=%s", mandatory_ ? "True" : "False");
    return true;
}

bool CFpt::CCpMember::ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter,
                                        CCrossReference& crossReference) {
    CReportable* referee =
        ResolveType(catalog, set, counter, crossReference, kConfigurationProperty);
    // CheckKeyRules later asks this type whether it inherits; where the cast gives null, that rule
    // is not applied to the property.
    referee_ = dynamic_cast<const CCpt*>(referee);
    return referee != nullptr;
}

// The profile.

/// What the profile calls answer about a profile.
struct CFpt::Header {
    uint16_t key = 0;
    char name[kNameCapacity + 1] = {};
    uint8_t nameScope = 0;
    uint32_t nameIndex = 0;
    uint8_t commentScope = 0;
    uint32_t commentIndex = 0;
    // Network variables and properties are each counted in two parts, which Load adds up into one
    // range of member indexes.
    uint8_t nvA = 0;
    uint8_t nvB = 0;
    uint8_t cpA = 0;
    uint8_t cpB = 0;
    // Index of the principal network variable, or 0 if the profile has none.
    uint8_t principal = 0;
};

CFpt::CFpt(const CCatalog* catalog, const CFptFile& file, uint32_t number, bool byKey) {
    Header h;
    uint32_t length = kNameCapacity;
    // For a lookup by index this is the input. For a lookup by key it is only a starting value,
    // and the library writes the index found over it.
    uint16_t index = static_cast<uint16_t>(number);
    VeskErrorCode rc =
        byKey ? VeskGetFPTByKey(file.GetHandle(), static_cast<uint16_t>(number), &index, h.name,
                                &length, &h.nameScope, &h.nameIndex, &h.commentScope,
                                &h.commentIndex, &h.nvA, &h.nvB, &h.cpA, &h.cpB, &h.principal)
              : VeskGetFPT(file.GetHandle(), index, &h.key, h.name, &length, &h.nameScope,
                           &h.nameIndex, &h.commentScope, &h.commentIndex, &h.nvA, &h.nvB, &h.cpA,
                           &h.cpB, &h.principal);
    if (byKey) {
        // The call by key takes the key as input and does not fill it in, so it is put into the
        // header here for Load to copy.
        h.key = static_cast<uint16_t>(number);
    }
    // Ends the text whatever the library wrote, including a name that fills the buffer or a call
    // that failed.
    h.name[kNameCapacity] = '\0';
    name_ = h.name;
    Load(catalog, file, rc, index, h, (byKey ? "with key " : "") + std::to_string(number));
}

CFpt::CFpt(const CCatalog* catalog, const CFptFile& file, const std::string& name) {
    Header h;
    uint16_t index = 0;
    VeskErrorCode rc = VeskGetFPTByName(
        file.GetHandle(), name.c_str(), &index, &h.key, &h.nameScope, &h.nameIndex, &h.commentScope,
        &h.commentIndex, &h.nvA, &h.nvB, &h.cpA, &h.cpB, &h.principal);
    // This call returns no name, so the one searched for is kept. It must be set before Load,
    // which reads name_ rather than the header for the hidden test and for the names of properties
    // that apply to the profile.
    name_ = name;
    Load(catalog, file, rc, index, h, name);
}

// Shared end of both constructors. It stops at the first of the three profile calls that failed,
// with the reason in loadError_ and before loaded_ is set. Failures of single members come later
// and do not undo loaded_.
void CFpt::Load(const CCatalog* catalog, const CFptFile& file, int32_t rc, uint32_t index,
                const Header& h, const std::string& what) {
    constexpr const char* kKind = "functional profile";
    if (rc != 0) {
        detail::reportLoadFailure(kKind, what, file, rc, loadError_);
        return;
    }
    SetIndex(static_cast<int32_t>(index));
    key_ = h.key;
    hidden_ = detail::isHidden(name_);
    nameString_.Set(h.nameScope, h.nameIndex, file);
    commentString_.Set(h.commentScope, h.commentIndex, file);
    nvCountA_ = h.nvA;
    nvCountB_ = h.nvB;
    cpCountA_ = h.cpA;
    cpCountB_ = h.cpB;
    principal_ = h.principal;
    const auto p = static_cast<uint16_t>(index);
    uint8_t inheriting = 0;
    if ((rc = VeskGetFPTInherit(file.GetHandle(), p, &inheriting)) != 0) {
        detail::reportLoadFailure(kKind, what, file, rc, loadError_);
        return;
    }
    inheriting_ = inheriting != 0;
    uint8_t obsolete = 0;
    if ((rc = VeskGetFPTObsolete(file.GetHandle(), p, &obsolete)) != 0) {
        detail::reportLoadFailure(kKind, what, file, rc, loadError_);
        return;
    }
    obsolete_ = obsolete != 0;
    loaded_ = true;
    // A hidden profile counts as loaded, but its members are not read; reporting and resolution
    // skip it as well.
    if (hidden_) {
        return;
    }
    // Each member is read in its place in the map: a profile is loaded once.
    const uint32_t nvCount = uint32_t{nvCountA_} + nvCountB_;
    nvMembers_.reserve(nvCount);
    // Members count from 1, which leaves 0 free to mean "none" for the principal. Counts of 3 and
    // 2 give members 1 to 5. A principal of 0, or one beyond the last member, matches no pass and
    // leaves principalName_ empty.
    for (uint32_t i = 1; i <= nvCount; ++i) {
        const CNvMember& member = nvMembers_.append(i, catalog, file, index, i);
        if (i == principal_) {
            principalName_ = member.GetName();
        }
    }
    const uint32_t cpCount = uint32_t{cpCountA_} + cpCountB_;
    cpMembers_.reserve(cpCount);
    for (uint32_t i = 1; i <= cpCount; ++i) {
        cpMembers_.append(i, catalog, file, index, i);
    }
    // Runs after both tables are filled, since it looks up network variable names. A property that
    // points to a missing one is logged and kept; WriteScript later puts it at the profile.
    for (auto& [i, property] : cpMembers_) {
        if (property.GetAppliesTo() == 0) {
            property.SetAppliesToName(name_);
            continue;
        }
        auto nv = nvMembers_.find(property.GetAppliesTo());
        if (nv != nvMembers_.end()) {
            property.SetAppliesToName(nv->second.GetName());
        } else {
            quirram::LogId(1, kAppliesToMissing, name_, property.GetName(),
                           property.GetAppliesTo());
        }
    }
}

// Logs breaches of the rules without changing or stopping anything. It depends on
// ResolveReferences having run, as it reads the inherited profile and the property types. Several
// rules can apply at once: an inheriting profile with key 20000 and a name starting with S is
// logged under both 253 and 261.
void CFpt::CheckKeyRules() const {
    const bool standard = isStandardName(name_);
    if (key_ < kFirstUserKey && !inheriting_ && !standard) {
        quirram::LogId(1, kKeyWithoutInheritance, name_, static_cast<int>(key_));
    }
    if (key_ >= kFirstUserKey && inheriting_) {
        quirram::LogId(1, kUserKeyInheriting, name_, std::to_string(key_));
    }
    if (key_ >= kFirstUserKey && standard) {
        quirram::LogId(1, kStandardWithUserKey, name_, static_cast<int>(key_));
    }
    // The principal may be the profile's own or that of the profile it directly inherits from; the
    // search goes no further up.
    const bool noPrincipal =
        principal_ == 0 && (inheritedProfile_ == nullptr || inheritedProfile_->principal_ == 0);
    for (const auto& [i, property] : cpMembers_) {
        const CCpt* type = property.GetReferee();
        if (type != nullptr && property.GetAppliesTo() == 0 && type->IsInheriting() &&
            noPrincipal) {
            quirram::LogId(1, kInheritingWithoutPrincipal, name_, property.GetName(),
                           type->GetName());
        }
    }
}

bool CFpt::WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings, std::string* err,
                    xml::CElement** out, CFormatter* formatter) {
    // Leaving out a hidden profile is a success, so the caller goes on with the next item.
    if (detail::skipHidden(hidden_, items, out)) {
        return true;
    }
    CheckKeyRules();
    xml::CElement* element =
        detail::addItemElement(items, "fpt", name_, static_cast<uint32_t>(GetIndex()), true);
    element->SetAttribute("key", key_);
    element->AddChild("obsolete", detail::yesNo(obsolete_));
    xml::CElement* inheriting = element->AddChild("inheriting", detail::yesNo(inheriting_));
    if (inheriting_) {
        inheritedLink_.WriteRef(set, *inheriting);
    } else {
        inheriting->AddChild("literal", "no");
    }
    if (!principalName_.empty()) {
        element->AddChild("principal", principalName_);
    }
    nameString_.WriteElement("name", *element, strings);
    commentString_.WriteElement("comment", *element, strings);
    if (!nvMembers_.empty()) {
        xml::CElement* nvs = element->AddChild("f-nvs");
        for (const auto& [i, member] : nvMembers_) {
            member.WriteXml(set, *nvs, strings, name_, err, nullptr, formatter);
        }
    }
    if (!cpMembers_.empty()) {
        xml::CElement* cps = element->AddChild("f-cps");
        for (const auto& [i, member] : cpMembers_) {
            member.WriteXml(set, *cps, strings, name_, err, nullptr, formatter);
        }
    }
    detail::finishElement(*this, set, *element, out);
    return true;
}

bool CFpt::ResolveReferences(ILinkResolver& catalog, IItemSet& set, uint32_t& counter) {
    if (hidden_) {
        return true;
    }
    // As a typed item's: one cross reference a thread, made anew for each profile.
    thread_local CCrossReference crossReference;
    // The object outlives the call, so it has to be reset before anything is resolved, or links
    // would be made on behalf of the previous profile.
    crossReference.Reset(set, name_, "fps.xml");
    // Cleared first, so that a repeated resolution that finds nothing does not leave the earlier
    // profile in place.
    inheritedProfile_ = nullptr;
    if (inheriting_) {
        CReportable* referee = nullptr;
        // The inherited profile is the one with the same key in scope 0, so the profile's own key
        // serves as the index of the link.
        if (catalog.ResolveLink(set.GetCatalogSet(), kFunctionalProfile, kProfileFileKind, 0, key_,
                                counter, crossReference, &referee, nullptr)) {
            inheritedLink_ = crossReference.GetTo();
            inheritedProfile_ = dynamic_cast<const CFpt*>(referee);
        } else {
            quirram::LogId(1, kNoReferee, name_, 0u, key_);
        }
    }
    // The members' results are not collected: one that does not resolve keeps its placeholder, and
    // the profile as a whole still succeeds.
    for (auto& [i, member] : nvMembers_) {
        member.ResolveReferences(catalog, set, counter, crossReference);
    }
    for (auto& [i, member] : cpMembers_) {
        member.ResolveReferences(catalog, set, counter, crossReference);
    }
    return true;
}

bool CFpt::WriteScript(IItemSet& set, serpa::CFile& module, std::string* err) {
    const CId& id = set.GetScriptIdentity();
    const auto [n, c, w, p] = detail::scriptNames(id, name_);

    // The module is written in separate segments, so that members can add imports while the body
    // is being written and the module docstring can be completed at the end.
    detail::ClassSegments s = detail::beginClass(module);
    s.imports->Print(0, "import %s", kBase);
    s.imports->Print(0, "from %s.%s import %s", p, w, w);
    std::string base = "talvo.resources.base.Profile";
    // An inherited profile that gets no module (hidden, or of an excluded set) stands in as an
    // unknown one does: the base class rather than an import of a module that is not there.
    if (inheriting_ && inheritedProfile_ != nullptr && inheritedProfile_->HasScriptClass() &&
        inheritedLink_.HasPackage()) {
        // The inherited class is imported from where its profile's module is written.
        const std::string& inherited = inheritedProfile_->GetName();
        std::string ic = detail::scriptClassName(inherited);
        std::string package = inheritedLink_.GetPackageName();
        std::string sub = serpa::subPackageWord(inherited);
        base = platform::base::format("%s.%s.%s.%s", package, sub, ic, ic);
        s.imports->Print(0, "import %s.%s.%s", package, sub, ic);
    }
    std::string t =
        platform::base::format("%s %s profile, originally defined in resource file set %s.", c, w,
                               detail::scriptSetName(id));
    detail::writeClassLine(s, c, base, platform::base::format("%s %s profile.", c, w),
                           nameString_.GetText() + " " + commentString_.GetText(), true);
    detail::openInit(module, s);
    const bool hasPrincipal = !principalName_.empty();
    // An inheriting profile lets its base class set itself up and then overrides the scope and, if
    // it has one, the principal. Any other profile passes key, scope and principal as arguments,
    // where the scope takes a comma only if a principal follows.
    if (inheriting_) {
        s.cls->Print(+1, "super().__init__()");
        s.cls->Print(0, "self._override_scope(%u)", id.GetScope());
        if (hasPrincipal) {
            s.cls->Print(0, "self._override_principal('%s')",
                         serpa::escapeStringLiteral(principalName_));
        }
    } else {
        s.cls->Print(+1, "super().__init__(");
        s.cls->Print(+1, "key=%u,", key_);
        s.cls->Print(0, "scope=%u%s", id.GetScope(), hasPrincipal ? "," : "");
        if (hasPrincipal) {
            s.cls->Print(0, "principal='%s'", serpa::escapeStringLiteral(principalName_));
        }
        s.cls->Print(-1, ")");
    }
    detail::openArguments(module, s);
    // Hands the segments to the members, which write their imports and arguments through this
    // context.
    serpa::CGeneratorContext context(&set, &module, s.imports, s.nested, s.arguments, s.body,
                                     s.methods, static_cast<int>(id.GetScope()), GetIndex());
    context.itemName = n;
    context.Push(n);

    bool ok = true;
    // Names that mend alike must not share a key of their dictionary.
    std::set<std::string> datapointKeys;
    std::set<std::string> propertyKeys;
    for (const auto& [i, member] : nvMembers_) {
        // Made once and used for both the key and the name argument: a second call would find the
        // name already in the set and return another.
        std::string name =
            serpa::uniqueName(serpa::identifierForm(member.GetName()), datapointKeys);
        s.body->Print(0, "self.datapoints['%s'] = %s(", serpa::escapeStringLiteral(name),
                      "talvo.resources.base.Profile.DatapointMember");
        s.body->Indent(+1);
        if (ok) {
            ok = member.WriteScript(context, cpMembers_, name, err);
        }
        s.body->Print(-1, ")");
    }
    for (const auto& [i, member] : cpMembers_) {
        // Properties of the whole profile, and those whose network variable is missing: they
        // are kept at the profile rather than dropped.
        const uint32_t to = member.GetAppliesTo();
        // Skips what CNvMember::WriteScript has already nested. With five network variables, a
        // property for number 3 is skipped, while those for 0 and for 9 are written here.
        if (to != 0 && nvMembers_.count(to) != 0) {
            continue;
        }
        std::string name = serpa::uniqueName(serpa::identifierForm(member.GetName()), propertyKeys);
        s.body->Print(0, "self.properties['%s'] = %s(", serpa::escapeStringLiteral(name),
                      "talvo.resources.base.Profile.PropertyMember");
        s.body->Indent(+1);
        if (ok) {
            ok = member.WriteScript(context, name, err);
        }
        s.body->Print(-1, ")");
    }
    // Keeps the name before mending, as the class name and the keys may differ from the names in
    // the resource file.
    s.body->Print(0, "self._original_name = '%s'", serpa::escapeStringLiteral(n));
    if (obsolete_) {
        s.body->Print(0, "self._mark_obsolete()");
        // The note joins the docstring text, which is why the docstring is written only after this
        // point.
        t += detail::kObsoleteNote;
    }
    detail::writeModuleDocstring(s, t);
    // These lines close the generated body, so the class is added and finalized after its
    // datapoints, properties and original name have been set.
    s.body->Print(0, "self._definition = %s.add(self)", w);
    s.body->Print(0, "self.finalize()");
    return ok;
}

}  // namespace drf
