// Enumeration types: their load through the access library, report element and script class.
#include "quirram/model/items/enumt.h"

#include <set>

#include "dorvan/dorvan.h"
#include "item_support.h"
#include "platform/base/format.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/type_file.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/naming.h"

namespace drf {

namespace {

// Counts characters without the terminator. Name buffers are one byte longer and start zeroed, so
// a name of the full 127 characters still ends in a zero.
constexpr uint32_t kNameCapacity = 127;
// The library writes the header-file text without being told the buffer's size, cut to the name
// buffer's capacity; this buffer holds more than that.
constexpr size_t kHeaderBuffer = 2 * (kNameCapacity + 1);

// The set is built on the first call and kept. The comparison is case sensitive: "None" is a
// keyword, while "NONE" is free to be a member name.
bool isPythonKeyword(const std::string& name) {
    static const std::set<std::string> keywords = {
        "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
        "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
        "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
        "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};
    return keywords.count(name) != 0;
}

// Accepts ASCII letters, digits and "_" only, whatever the locale. "ST_ON" passes; "2ND", "A-B",
// "class" and the empty name do not.
bool isIdentifier(const std::string& name) {
    if (name.empty() || isPythonKeyword(name)) {
        return false;
    }
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (!letter(name[0])) {
        return false;
    }
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

// A member name as a class attribute: a valid name stays as it is, any other (hidden, unread,
// a keyword, a leading digit) takes the identifier form of script modules.
std::string memberIdentifier(const std::string& name) {
    return isIdentifier(name) ? name : serpa::identifierForm(name);
}

// The first token of a name split at "_", leading "_" skipped; false when there is none. `rest`
// is what follows the token and its "_".
bool firstToken(const std::string& name, std::string& token, std::string& rest) {
    // For "_HVAC_AUTO" the token starts at 1 and ends at 5, giving "HVAC" with "AUTO" as the rest.
    // "AUTO" alone gives itself and an empty rest, and "__" has no token.
    size_t from = name.find_first_not_of('_');
    if (from == std::string::npos) {
        return false;
    }
    size_t end = name.find('_', from);
    token = name.substr(from, end == std::string::npos ? std::string::npos : end - from);
    // Just one "_" is dropped after the token, so "A__B" leaves "_B" as the rest.
    rest = end == std::string::npos ? std::string() : name.substr(end + 1);
    return true;
}

}  // namespace

CEnumt::CMember::CMember(const CTypeFile& file, uint32_t index, const std::string& enumeration) {
    // The library answers a signed byte, so a member that was read has a value from -128 to 127.
    int8_t value = 0;
    char name[kNameCapacity + 1] = {};
    uint32_t length = kNameCapacity;
    uint8_t commentScope = 0;
    uint32_t commentIndex = 0;
    VeskErrorCode rc =
        VeskGetEnumMemberByIndex(file.GetHandle(), static_cast<uint16_t>(index), &value, name,
                                 &length, &commentScope, &commentIndex);
    if (rc != 0) {
        // The member stands in the report as "*": the log says what it stands for.
        std::string reason;
        detail::reportLoadFailure(
            "member", std::to_string(index) + " of enumeration " + enumeration, file, rc, reason);
        return;
    }
    // Reached only after a successful read. The hidden mark is derived from the name, so the name
    // must be set first.
    value_ = value;
    name_ = name;
    comment_.Set(commentScope, commentIndex, file);
    hidden_ = detail::isHidden(name_);
}

bool CEnumt::CMember::WriteXml(const IItemSet&, xml::CElement& parent, xml::CElement& strings,
                               std::string*, xml::CElement** out, CFormatter*) const {
    if (detail::skipHidden(hidden_, parent, out)) {
        return true;
    }
    xml::CElement* member = parent.AddChild("e-member");
    member->SetAttribute("id", name_);
    member->AddChild("value", value_);
    comment_.WriteElement("comment", *member, strings);
    if (out != nullptr) {
        *out = member;
    }
    return true;
}

// Unlike the report element, the script also gets hidden members; the caller has already turned
// their names into valid identifiers.
bool CEnumt::CMember::WriteScript(serpa::CFile::CSegment& segment, const std::string& name,
                                  std::string*) const {
    std::string comment = comment_.GetText();
    if (!comment.empty()) {
        segment.Print(0, "# %s", comment);
    }
    segment.Print(0, "%s = %d", name, value_);
    segment.AddEmptyLines(1);
    return true;
}

CEnumt::CEnumt(const CCatalog*, const CTypeFile& file, uint32_t index) {
    Load(file, index);
}

// The tag serves only to find the index. Load then selects the enumeration again by that index, so
// both constructors share one path and log failures in the same form.
CEnumt::CEnumt(const CCatalog*, const CTypeFile& file, const std::string& name) {
    uint16_t index = 0;
    VeskErrorCode rc = VeskSelectEnumSetByTag(file.GetHandle(), name.c_str(), &index);
    if (rc != 0) {
        detail::reportLoadFailure("enumeration", name, file, rc, loadError_);
        return;
    }
    Load(file, index);
}

// Selecting comes first because the count and member calls take only the file handle: they answer
// for the enumeration selected last. Nothing may select another one in the same file before the
// member loop is done.
bool CEnumt::Load(const CTypeFile& file, uint32_t index) {
    char name[kNameCapacity + 1] = {};
    char header[kHeaderBuffer] = {};
    // Goes in as the buffer's capacity without the terminator.
    uint32_t length = kNameCapacity;
    uint32_t unused = 0;
    VeskErrorCode rc = VeskSelectEnumSet(file.GetHandle(), static_cast<uint16_t>(index), name,
                                         &length, header, &unused);
    if (rc != 0) {
        detail::reportLoadFailure("enumeration", std::to_string(index), file, rc, loadError_);
        return false;
    }
    header[kHeaderBuffer - 1] = '\0';
    name_ = name;
    headerFile_ = header;
    SetIndex(static_cast<int32_t>(index));
    uint16_t count = 0;
    VeskGetEnumMemberCount(file.GetHandle(), &count);
    // The count is an upper bound, since members that share a value end up as one entry.
    members_.reserve(count);
    for (uint32_t i = 1; i <= count; ++i) {
        // A later member of the same value takes the place of the earlier one.
        CMember member(file, i, name_);
        const int32_t value = member.GetValue();
        // The table sorts by value, not by file order: values read as 2, 0, 1 are kept as 0, 1, 2.
        // Report and script follow that order. Members that could not be read all carry -1, so at
        // most one entry is left for them.
        members_.insert_or_assign(value, std::move(member));
    }
    hidden_ = detail::isHidden(name_);
    loaded_ = true;
    return true;
}

bool CEnumt::WriteXml(IItemSet& set, xml::CElement& items, xml::CElement& strings, std::string* err,
                      xml::CElement** out, CFormatter* formatter) {
    if (detail::skipHidden(hidden_, items, out)) {
        return true;
    }
    xml::CElement* element =
        detail::addItemElement(items, "enumt", name_, static_cast<uint32_t>(GetIndex()), false);
    element->AddChild("h-file", headerFile_);
    xml::CElement* members = element->AddChild("members");
    // The "members" element is there even when the table is empty or every member is hidden, as
    // hidden members add nothing to it.
    for (const auto& [value, member] : members_) {
        member.WriteXml(set, *members, strings, err, nullptr, formatter);
    }
    detail::finishElement(*this, set, *element, out);
    return true;
}

// Works through the members in value order, settles each name in up to three steps (valid
// identifier, common prefix, distinct name) and writes it at once. The constructor follows,
// because it needs the prefix that the loop found.
bool CEnumt::WriteScript(IItemSet& set, serpa::CFile& module, std::string* err) {
    const CId& id = set.GetScriptIdentity();
    const auto [n, c, w, p] = detail::scriptNames(id, name_);

    detail::ClassSegments s = detail::beginClass(module);
    detail::writeModuleDocstring(
        s, platform::base::format("%s %s enumeration type, originally defined in resource file "
                                  "set %s.",
                                  n, w, detail::scriptSetName(id)));
    s.imports->Print(0, "import talvo.resources.base");
    s.imports->Print(0, "from %s.%s import %s", p, w, w);
    s.cls->Print(0, "class %s(talvo.resources.base.Enumeration):", c);
    s.cls->Print(+1, "\"\"\"%s %s enumeration.\"\"\"", c, w);
    s.cls->AddEmptyLines(1);
    detail::CSegment* membersSegment = module.OpenSegmentAt(s.cls, 0, false);

    std::string prefix;
    std::set<std::string> used;
    // The entries are taken by non-const reference because a renamed member is changed in the
    // table itself.
    for (auto& [value, member] : members_) {
        const std::string raw = member.GetName();
        std::string name = memberIdentifier(raw);
        std::string token;
        std::string rest;
        bool prefixed = false;
        // The first name with a token sets the prefix, so the member with the lowest value decides
        // it. With ST_OFF = 0, ST_ON = 1 and XX_AUTO = 2 the prefix is "ST" and the third member
        // becomes ST_AUTO. A single-token name such as AUTO has no rest and becomes "ST_".
        if (firstToken(name, token, rest)) {
            if (prefix.empty()) {
                prefix = token;
            } else if (token != prefix) {
                // The joined name is checked again because skipping a leading "_" can expose a
                // digit: "_1_A" is valid, but its token "1" would make the next name "1_B", which
                // is not.
                name = memberIdentifier(prefix + "_" + rest);
                prefixed = true;
            }
        }
        // Two members under one name would leave only the last one in the class.
        const std::string wanted = name;
        // Has to run after the prefix step, since that step can itself cause a clash: ST_ON and
        // XX_ON both want ST_ON. Every name passes through here, including the unchanged ones, so
        // that later members are compared with them as well.
        name = serpa::uniqueName(wanted, used);
        const bool taken = name != wanted;
        // A member that was both prefixed and made distinct gets one note, the prefix one, which
        // already shows the final name.
        if (prefixed) {
            if (err != nullptr) {
                *err += platform::base::format(
                    "\nWarning: No common name prefix %s in enumeration %s.%s (renamed to %s)",
                    prefix, n, raw, name);
            }
            membersSegment->Print(0,
                                  "# NOTE member %s was renamed to  %s to obtain a common "
                                  "prefix throughout this enumeration.",
                                  raw, name);
        } else if (taken) {
            if (err != nullptr) {
                *err += platform::base::format(
                    "\nWarning: Duplicate member name %s in enumeration %s (renamed to %s)", raw, n,
                    name);
            }
            membersSegment->Print(0,
                                  "# NOTE member %s was renamed to %s to keep the member names "
                                  "of this enumeration distinct.",
                                  raw, name);
        }
        // The new name stays in the table, so GetName and a report element written after the
        // script show it in place of the one read from the file.
        if (prefixed || taken) {
            member.SetName(name);
        }
        member.WriteScript(*membersSegment, name, err);
    }

    // The first argument of Print shifts the indentation and the shift lasts: +1 enters the
    // method, the next +1 the argument list, and -1 returns to the method's body for the remaining
    // lines.
    s.cls->Print(0, "def __init__(self):");
    s.cls->Print(+1, "super().__init__(");
    s.cls->Print(+1, "key=%d,", GetIndex());
    s.cls->Print(0, "scope=%d,", static_cast<int>(id.GetScope()));
    // The "_" is added here because the token is held without it: "ST" is written as 'ST_'.
    // Without any member the prefix is empty and only '_' is written.
    s.cls->Print(0, "prefix='%s_'", serpa::escapeStringLiteral(prefix));
    s.cls->Print(-1, ")");
    s.cls->Print(0, "self._original_name = '%s'", serpa::escapeStringLiteral(n));
    // Runs last in the generated constructor, so the object already has its key, scope, prefix and
    // original name when add receives it.
    s.cls->Print(0, "self._definition = %s.add(self)", w);
    return true;
}

}  // namespace drf
