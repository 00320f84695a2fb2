// Reads and checks the library's XML files into their in-memory form.
#include "reader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <ctime>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "texts.h"
#include "util.h"

namespace dorvan {

Attrs::Attrs(const pugi::xml_node& el) {
    // Three calls an attribute: a parsed attribute always has a name, and the empty handle
    // after the last one answers an empty name.
    for (pugi::xml_attribute a = el.first_attribute();; a = a.next_attribute()) {
        const char* name = a.name();
        if (!*name)
            break;
        const Entry e{name, a.value()};
        if (count_ < kInline)
            inline_[count_++] = e;
        else
            more_.push_back(e);
    }
}

const Attrs::Entry* Attrs::find(const char* name) const {
    auto same = [name](const Entry& e) {
        return e.name[0] == name[0] && std::strcmp(e.name, name) == 0;
    };
    for (size_t i = 0; i < count_; ++i)
        if (same(inline_[i]))
            return &inline_[i];
    for (const Entry& e : more_)
        if (same(e))
            return &e;
    return nullptr;
}

Attrs::Text Attrs::text(const char* name) const {
    const Entry* e = find(name);
    return Text{e ? e->value : nullptr};
}

// Out of the way of the readers, which reach it only when a file is wrong.
[[gnu::cold]] [[gnu::noinline]] void Attrs::expect(const char* name, const char* phrase, int64_t lo,
                                                   int64_t hi) const {
    if (!expected_.name)
        expected_ = {name, phrase, lo, hi};
}

const LanguageTexts::Entry* LanguageTexts::find(uint32_t index) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), index,
                               [](const Entry& e, uint32_t i) { return e.index < i; });
    return it != entries.end() && it->index == index ? &*it : nullptr;
}

void EnumSet::indexValues() {
    present_ = {};
    for (const EnumMember& m : members) {
        const unsigned bit = static_cast<uint8_t>(m.value);
        present_[bit / 64] |= uint64_t{1} << (bit % 64);
    }
}

const EnumMember* EnumSet::withValue(int32_t value) const {
    if (value < INT8_MIN || value > INT8_MAX)
        return nullptr;
    const unsigned bit = static_cast<uint8_t>(value);
    if (!(present_[bit / 64] >> (bit % 64) & 1))
        return nullptr;
    for (const EnumMember& m : members)
        if (m.value == value)
            return &m;
    return nullptr;
}

const LanguageTexts* Document::language(uint32_t key) const {
    for (const LanguageTexts& l : strings)
        if (l.key == key)
            return &l;
    return nullptr;
}

bool isKnownKind(uint32_t kind) {
    return kind >= 1 && kind <= 18;
}

bool isScalarKind(uint32_t kind) {
    return (kind >= 1 && kind <= 6) || kind == 13 || kind == 15 || kind == 17 || kind == 18;
}

bool isSignedKind(uint32_t kind) {
    return kind == 1 || kind == 3 || kind == 5 || kind == 13 || kind == 17;
}

uint16_t fixedSize(uint32_t kind) {
    switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 7:
        case 11:
            return 1;
        case 5:
        case 6:
            return 2;
        case 12:
        case 13:
        case 15:
            return 4;
        case 16:
        case 17:
        case 18:
            return 8;
        default:
            return 0;
    }
}

namespace {

// Texts leave the library as 8-bit code-page bytes, as callers keep them; the files hold UTF-8.
// Made in the string that keeps them, without a temporary.
void codePage(std::string& out, const char* utf8) {
    out.clear();
    appendWindows1252(out, utf8);
}

// Deeper trees than this are refused: no real type nests so far, and it bounds the reader.
constexpr int kMaxDepth = 32;

struct KindName {
    const char* element;
    uint32_t kind;
};
constexpr KindName kKindNames[] = {
    {"char", 1},  {"uchar", 2}, {"short", 3},  {"ushort", 4},  {"long", 5},  {"ulong", 6},
    {"enum", 7},  {"array", 8}, {"struct", 9}, {"union", 10},  {"bitf", 11}, {"float", 12},
    {"quad", 13}, {"ref", 14},  {"uquad", 15}, {"double", 16}, {"s64", 17},  {"u64", 18},
};

struct Range {
    int64_t lo;
    int64_t hi;
};

Range kindRange(uint32_t kind) {
    switch (kind) {
        case 1:
        case 3:
            return {-128, 127};
        case 2:
        case 4:
            return {0, 255};
        case 5:
            return {-32768, 32767};
        case 6:
            return {0, 65535};
        case 13:
            return {INT32_MIN, INT32_MAX};
        case 15:
            return {0, UINT32_MAX};
        default:
            return {INT64_MIN, INT64_MAX};
    }
}

// What attributes should be, for the error text.
constexpr const char* kFlagPhrase = "0 or 1";
constexpr const char* kRefPhrase = "scope:index with a scope of 0 to 6";
constexpr const char* kTypeRefPhrase =
    "scope:index with a scope of 0 to 6 and an index up to 65535";
constexpr const char* kHexPhrase = "an even number of hex digits";

// Attribute readers: each answers false when the attribute is present but does not parse, and
// notes what it should have been.
bool attrInt(const Attrs& n, const char* name, int64_t lo, int64_t hi, int64_t& out,
             const char* phrase = nullptr) {
    Attrs::Text a = n.text(name);
    if (!a)
        return true;
    auto v = parseInt(a.value(), lo, hi);
    if (!v) {
        n.expect(name, phrase, lo, hi);
        return false;
    }
    out = *v;
    return true;
}

template <typename T>
bool attrNum(const Attrs& n, const char* name, int64_t lo, int64_t hi, T& out) {
    int64_t v = static_cast<int64_t>(out);
    if (!attrInt(n, name, lo, hi, v))
        return false;
    out = static_cast<T>(v);
    return true;
}

bool attrFlag(const Attrs& n, const char* name, bool& out) {
    int64_t v = out ? 1 : 0;
    if (!attrInt(n, name, 0, 1, v, kFlagPhrase))
        return false;
    out = v != 0;
    return true;
}

// A required whole number from lo to hi; false (noted) when absent or out of range.
bool requiredInt(const Attrs& n, const char* name, int64_t lo, int64_t hi, int64_t& out) {
    auto v = parseInt(n.text(name).value(), lo, hi);
    if (!v) {
        n.expect(name, nullptr, lo, hi);
        return false;
    }
    out = *v;
    return true;
}

// The same for an unsigned range.
bool requiredUnsigned(const Attrs& n, const char* name, uint64_t lo, uint64_t hi, uint64_t& out) {
    auto v = parseUnsigned(n.text(name).value(), hi);
    if (!v || *v < lo) {
        n.expect(name, nullptr, static_cast<int64_t>(lo), static_cast<int64_t>(hi));
        return false;
    }
    out = *v;
    return true;
}

// A required reference to an item (an enumeration, a type): its index travels as 16 bits.
bool requiredTypeRef(const Attrs& n, const char* name, StrRef& out) {
    auto v = parseStrRef(n.text(name).value());
    if (!v || v->index > 65535) {
        n.expect(name, kTypeRefPhrase);
        return false;
    }
    out = *v;
    return true;
}

// An optional attribute read through parse: absent leaves the target alone, unparsable fails.
template <typename Parse, typename Store>
bool attrParsed(const Attrs& n, const char* name, const char* phrase, Parse parse, Store store) {
    Attrs::Text a = n.text(name);
    if (!a)
        return true;
    auto v = parse(a.value());
    if (!v) {
        n.expect(name, phrase);
        return false;
    }
    store(*v);
    return true;
}

bool attrRef(const Attrs& n, const char* name, StrRef& out) {
    return attrParsed(n, name, kRefPhrase, parseStrRef, [&](StrRef& r) { out = r; });
}

// An optional reference to an item: its index travels as 16 bits.
bool attrTypeRef(const Attrs& n, const char* name, StrRef& out) {
    auto parse = [](std::string_view text) {
        auto v = parseStrRef(text);
        return v && v->index > 65535 ? std::nullopt : v;
    };
    return attrParsed(n, name, kTypeRefPhrase, parse, [&](StrRef& r) { out = r; });
}

bool attrValue(const Attrs& n, const char* name, Value& out) {
    return attrParsed(n, name, kHexPhrase, parseHex, [&](Bytes& b) {
        out.present = true;
        out.bytes = std::move(b);
    });
}

// A floating-point bound: a number within the type's range (`largest` either way); infinities
// and NaN, which the number syntax takes, bound nothing.
bool attrDouble(const Attrs& n, const char* name, double largest, const char* phrase, double& out) {
    auto inRange = [largest](std::string_view text) -> std::optional<double> {
        auto v = parseDouble(text);
        if (!v || !(*v >= -largest && *v <= largest))
            return std::nullopt;
        return v;
    };
    return attrParsed(n, name, phrase, inRange, [&](double v) { out = v; });
}

// ---- What is wrong, in words ----

// A text of the file as the error text shows it: in the code page, and cut where long.
std::string shown(const char* utf8, size_t most) {
    std::string s = toWindows1252(utf8);
    if (s.size() > most)
        s = s.substr(0, most - 3) + "...";
    return s;
}

// An element as the file has it, with its name: <ulong name="speed">.
std::string elementText(const pugi::xml_node& el) {
    std::string s = "<";
    // A tag of any length is well-formed XML; a message names its start.
    s += shown(el.name(), 40);
    if (pugi::xml_attribute name = el.attribute("name")) {
        s += " name=\"";
        s += shown(name.value(), 40);
        s += '"';
    }
    s += '>';
    return s;
}

// The start of a clause about a node inside a record.
std::string in(const pugi::xml_node& el) {
    return "in " + elementText(el) + ", ";
}

// What the attribute noted in `attrs` should have been, as a clause.
std::string expectedText(const Attrs& attrs) {
    const Attrs::Expected& e = attrs.expected();
    if (!e.name)
        return "a value is wrong";
    std::string wanted =
        e.phrase ? e.phrase
                 : "a whole number from " + std::to_string(e.lo) + " to " + std::to_string(e.hi);
    Attrs::Text a = attrs.text(e.name);
    if (!a)
        return std::string(e.name) + " is missing: it must be " + wanted;
    return std::string(e.name) + "=\"" + shown(a.value(), 24) + "\" is not " + wanted;
}

// Keeps the first fault found (the innermost: callers pass the code on) and answers rc.
[[gnu::cold]] VeskErrorCode fail(Fault* fault, VeskErrorCode rc, const pugi::xml_node& at,
                                 std::string what, const pugi::xml_node& other = {}) {
    if (fault && fault->what.empty()) {
        fault->at = at;
        fault->what = std::move(what);
        fault->other = other;
    }
    return rc;
}

// A fault of the attribute that `attrs` (of element `at`) noted; `prefix` says where it is.
[[gnu::cold]] VeskErrorCode badValue(Fault* fault, const pugi::xml_node& at, const Attrs& attrs,
                                     const std::string& prefix = {}) {
    if (!fault)
        return VESK_ERR_BAD_CHECKSUM;
    return fail(fault, VESK_ERR_BAD_CHECKSUM, at, prefix + expectedText(attrs));
}

// An element where the format has none: what the user wrote there would be lost unread. Every
// version the library reads has one layout, and a later one is refused by its version, so no
// element it does not know can be a later version's. `holds` says what `parent` may hold.
[[gnu::cold]] VeskErrorCode strayElement(Fault* fault, const pugi::xml_node& stray,
                                         const pugi::xml_node& parent, const char* holds) {
    if (!fault)
        return VESK_ERR_BAD_CHECKSUM;
    return fail(
        fault, VESK_ERR_BAD_CHECKSUM, stray,
        elementText(stray) + " has no place in " + elementText(parent) + ": it holds " + holds);
}

// A stray element inside one that holds none (a leaf node, a member); VESK_OK without one.
VeskErrorCode noElements(Fault* fault, const pugi::xml_node& el, const char* holds = "no element") {
    for (pugi::xml_node child = el.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return strayElement(fault, child, el, holds);
    return VESK_OK;
}

// The values of a record or member that must be of one length, with their lengths.
std::string lengthsText(std::initializer_list<std::pair<const char*, const Value*>> values) {
    std::string s = "its values are of unequal lengths:";
    const char* sep = " ";
    for (auto [name, v] : values) {
        if (!v->present)
            continue;
        s += sep;
        s += name;
        s += ' ';
        s += std::to_string(v->bytes.size());
        s += v->bytes.size() == 1 ? " byte" : " bytes";
        sep = ", ";
    }
    return s;
}

// A head's date and time from the file's modification time (the epoch when it has none).
void stampFromFile(const std::string& path, Head& head) {
    struct stat st;
    std::time_t t = 0;
    if (!path.empty() && ::stat(path.c_str(), &st) == 0)
        t = st.st_mtime;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    head.year = static_cast<uint16_t>(tm.tm_year + 1900);
    head.month = static_cast<uint8_t>(tm.tm_mon + 1);
    head.day = static_cast<uint8_t>(tm.tm_mday);
    head.hour = static_cast<uint8_t>(tm.tm_hour);
    head.minute = static_cast<uint8_t>(tm.tm_min);
    head.second = static_cast<uint8_t>(tm.tm_sec);
}

// The single element child of el; an empty node when it has none or several.
pugi::xml_node onlyElement(const pugi::xml_node& el) {
    pugi::xml_node only;
    int elements = 0;
    for (pugi::xml_node child : el.children()) {
        if (child.type() != pugi::node_element)
            continue;
        only = child;
        ++elements;
    }
    return elements == 1 ? only : pugi::xml_node();
}

// How many element children el has: what a list of them is sized from before it fills.
size_t elementCount(const pugi::xml_node& el) {
    size_t count = 0;
    for (pugi::xml_node child = el.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            ++count;
    return count;
}

// All present values of a record must have one length.
bool equalLengths(std::initializer_list<const Value*> values) {
    size_t len = SIZE_MAX;
    for (const Value* v : values) {
        if (!v->present)
            continue;
        if (len == SIZE_MAX)
            len = v->bytes.size();
        if (v->bytes.size() != len)
            return false;
    }
    return true;
}

class TreeReader {
public:
    /// `fault` (when given) gets what is wrong where a read fails.
    explicit TreeReader(Fault* fault) : fault_(fault) {}
    /// Reads the node of `el`; `at` (when given) gets its "at" attribute, which its parent reads.
    VeskErrorCode read(const pugi::xml_node& el, Node& node, int depth, Attrs::Text* at = nullptr);

private:
    VeskErrorCode readScalar(const pugi::xml_node& el, const Attrs& attrs, Node& node);
    VeskErrorCode layoutMembers(const pugi::xml_node& el, const Attrs& attrs, Node& node, int depth,
                                bool isUnion);
    VeskErrorCode fail(VeskErrorCode rc, const pugi::xml_node& at, std::string what) {
        return dorvan::fail(fault_, rc, at, std::move(what));
    }
    VeskErrorCode badValue(const pugi::xml_node& el, const Attrs& attrs) {
        return fault_ ? dorvan::badValue(fault_, el, attrs, in(el)) : VESK_ERR_BAD_CHECKSUM;
    }

    Fault* fault_;
};

VeskErrorCode TreeReader::readScalar(const pugi::xml_node& el, const Attrs& attrs, Node& node) {
    if (node.kind == 18) {
        static constexpr const char* kU64Phrase = "a whole number from 0 to 18446744073709551615";
        node.min = 0;
        node.max = -1;  // the unsigned pattern of 2^64-1
        for (auto [attr, dest] : {std::pair{"min", &node.min}, std::pair{"max", &node.max}}) {
            Attrs::Text a = attrs.text(attr);
            if (!a)
                continue;
            auto v = parseUnsigned(a.value(), UINT64_MAX);
            if (!v) {
                attrs.expect(attr, kU64Phrase);
                return badValue(el, attrs);
            }
            *dest = static_cast<int64_t>(*v);
        }
        if (Attrs::Text a = attrs.text("inv")) {
            auto v = parseUnsigned(a.value(), UINT64_MAX);
            if (!v) {
                attrs.expect("inv", kU64Phrase);
                return badValue(el, attrs);
            }
            node.hasInvalid = true;
            node.invalid = static_cast<int64_t>(*v);
        }
    } else {
        Range r = kindRange(node.kind);
        node.min = r.lo;
        node.max = r.hi;
        if (!attrInt(attrs, "min", r.lo, r.hi, node.min) ||
            !attrInt(attrs, "max", r.lo, r.hi, node.max))
            return badValue(el, attrs);
        if (attrs.text("inv")) {
            node.hasInvalid = true;
            if (!attrInt(attrs, "inv", r.lo, r.hi, node.invalid))
                return badValue(el, attrs);
        }
    }
    return VESK_OK;
}

VeskErrorCode TreeReader::layoutMembers(const pugi::xml_node& el, const Attrs& attrs, Node& node,
                                        int depth, bool isUnion) {
    uint32_t end = 0;      // the struct's size so far
    uint32_t next = 0;     // where a member without "at" goes
    int bitByte = -1;      // the byte the previous bitfield members use, or -1
    uint8_t bitsUsed = 0;  // which bits of that byte they use
    // The member count travels as 16 bits.
    const size_t members = elementCount(el);
    if (members > 65535)
        return fail(VESK_ERR_TYPE_TREE, el,
                    in(el) + "there are " + std::to_string(members) +
                        " members, more than the 65535 a struct or union may have");
    node.children.reserve(members);
    for (pugi::xml_node child : el.children()) {
        if (child.type() != pugi::node_element)
            continue;
        Node& member = node.children.emplace_back();
        Attrs::Text atAttr;
        if (VeskErrorCode rc = read(child, member, depth + 1, &atAttr))
            return rc;
        uint32_t at = 0;
        if (!isUnion) {
            const bool hasAt = static_cast<bool>(atAttr);
            int64_t explicitAt = 0;
            if (hasAt) {
                auto v = parseInt(atAttr.value(), 0, 65535);
                if (!v)
                    return fail(VESK_ERR_BAD_CHECKSUM, child,
                                in(child) + "at=\"" + shown(atAttr.value(), 24) +
                                    "\" is not a whole number from 0 to 65535");
                explicitAt = *v;
            }
            if (member.kind == 11 && !member.generic) {
                uint8_t mask = static_cast<uint8_t>(((1u << member.width) - 1)
                                                    << (8 - member.bit - member.width));
                if (hasAt) {
                    at = static_cast<uint32_t>(explicitAt);
                } else if (bitByte >= 0 && (bitsUsed & mask) == 0) {
                    at = static_cast<uint32_t>(bitByte);
                } else {
                    at = next;
                }
                if (bitByte != static_cast<int>(at))
                    bitsUsed = 0;
                bitByte = static_cast<int>(at);
                bitsUsed |= mask;
            } else {
                at = hasAt ? static_cast<uint32_t>(explicitAt) : next;
                bitByte = -1;
                bitsUsed = 0;
            }
        }
        uint32_t memberEnd = at + member.size;
        if (memberEnd > 65535)
            return fail(VESK_ERR_TYPE_TREE, child,
                        in(child) + "the member ends at byte " + std::to_string(memberEnd) +
                            ", past the 65535 bytes a type may have");
        member.offset = static_cast<uint16_t>(at);
        next = isUnion ? 0 : memberEnd;
        if (memberEnd > end)
            end = memberEnd;
    }
    int64_t padded = -1;
    if (!attrInt(attrs, "size", 0, 65535, padded))
        return badValue(el, attrs);
    if (padded >= 0) {
        if (static_cast<uint32_t>(padded) < end)
            return fail(VESK_ERR_TYPE_TREE, el,
                        in(el) + "size=\"" + std::to_string(padded) + "\" is less than the " +
                            std::to_string(end) + " bytes its members take");
        end = static_cast<uint32_t>(padded);
    }
    node.size = static_cast<uint16_t>(end);
    return VESK_OK;
}

VeskErrorCode TreeReader::read(const pugi::xml_node& el, Node& node, int depth, Attrs::Text* at) {
    if (depth > kMaxDepth)
        return fail(VESK_ERR_TYPE_TREE, el,
                    in(el) + "the type nests deeper than " + std::to_string(kMaxDepth) +
                        " levels below its root");
    const Attrs attrs(el);
    if (at)
        *at = attrs.text("at");
    const char* tag = el.name();
    node.kind = 0;
    for (const KindName& k : kKindNames) {
        if (tag[0] == k.element[0] && std::strcmp(tag, k.element) == 0) {
            node.kind = k.kind;
            break;
        }
    }
    if (node.kind == 0) {
        if (std::strcmp(tag, "node") != 0)
            return fail(VESK_ERR_TYPE_TREE, el, elementText(el) + " is no kind of node");
        uint64_t k = 0, size = 0;
        if (!requiredUnsigned(attrs, "k", 0, UINT32_MAX, k) ||
            !requiredUnsigned(attrs, "size", 0, 65535, size))
            return badValue(el, attrs);
        if (isKnownKind(static_cast<uint32_t>(k)))
            return fail(VESK_ERR_TYPE_TREE, el,
                        in(el) + "k=\"" + std::to_string(k) + "\" is the kind of <" +
                            kKindNames[k - 1].element + ">: a generic node is of another kind");
        node.kind = static_cast<uint32_t>(k);
        node.generic = true;
        node.size = static_cast<uint16_t>(size);
    }
    if (node.kind != 8 && node.kind != 9 && node.kind != 10)
        if (VeskErrorCode rc = noElements(fault_, el))
            return rc;
    codePage(node.name, attrs.text("name").value());
    if (!attrRef(attrs, "ns", node.ns) || !attrRef(attrs, "cs", node.cs) ||
        !attrRef(attrs, "us", node.us))
        return badValue(el, attrs);
    if (node.generic)
        return VESK_OK;

    node.size = fixedSize(node.kind);
    if (isScalarKind(node.kind)) {
        if (VeskErrorCode rc = readScalar(el, attrs, node))
            return rc;
    }
    if (isScalarKind(node.kind) || node.kind == 11) {
        if (!attrNum(attrs, "a", INT16_MIN, INT16_MAX, node.a) ||
            !attrNum(attrs, "b", INT16_MIN, INT16_MAX, node.b) ||
            !attrNum(attrs, "c", INT16_MIN, INT16_MAX, node.c))
            return badValue(el, attrs);
    }
    switch (node.kind) {
        case 7: {
            StrRef set;
            if (!requiredTypeRef(attrs, "set", set))
                return badValue(el, attrs);
            node.refScope = set.scope;
            node.refIndex = static_cast<uint16_t>(set.index);
            node.min = -128;
            node.max = 127;
            if (!attrInt(attrs, "min", -128, 127, node.min) ||
                !attrInt(attrs, "max", -128, 127, node.max))
                return badValue(el, attrs);
            break;
        }
        case 8: {
            uint64_t n = 0;
            if (!requiredUnsigned(attrs, "n", 0, 65535, n))
                return badValue(el, attrs);
            if (n < 1)
                return fail(VESK_ERR_TYPE_TREE, el,
                            in(el) + "n=\"0\" gives it no elements: an array has one or more");
            node.count = static_cast<uint16_t>(n);
            pugi::xml_node element = onlyElement(el);
            if (!element) {
                const size_t found = elementCount(el);
                return fail(
                    VESK_ERR_TYPE_TREE, el,
                    in(el) +
                        (found == 0 ? std::string("there is no element node")
                                    : "there are " + std::to_string(found) + " element nodes") +
                        ": an array has exactly one");
            }
            Node item;
            if (VeskErrorCode rc = read(element, item, depth + 1))
                return rc;
            uint32_t total = static_cast<uint32_t>(item.size) * node.count;
            if (total > 65535)
                return fail(VESK_ERR_TYPE_TREE, el,
                            in(el) + std::to_string(node.count) + " elements of " +
                                std::to_string(item.size) + " bytes make " + std::to_string(total) +
                                " bytes, more than the 65535 a type may have");
            item.offset = 0;
            node.size = static_cast<uint16_t>(total);
            node.children.push_back(std::move(item));
            break;
        }
        case 9:
        case 10:
            if (VeskErrorCode rc = layoutMembers(el, attrs, node, depth, node.kind == 10))
                return rc;
            break;
        case 11: {
            uint64_t width = 0;
            int64_t bit = 0;
            if (!requiredUnsigned(attrs, "width", 0, 255, width) ||
                !attrInt(attrs, "bit", 0, 255, bit) || !attrFlag(attrs, "signed", node.isSigned))
                return badValue(el, attrs);
            if (width < 1 || width > 8 || bit + static_cast<int64_t>(width) > 8)
                return fail(VESK_ERR_TYPE_TREE, el,
                            in(el) + "width " + std::to_string(width) + " at bit " +
                                std::to_string(bit) +
                                " does not fit its byte: the width is 1 to 8, and bit + width "
                                "at most 8");
            node.width = static_cast<uint8_t>(width);
            node.bit = static_cast<uint8_t>(bit);
            if (node.isSigned) {
                node.min = -(1 << (node.width - 1));
                node.max = (1 << (node.width - 1)) - 1;
            } else {
                node.min = 0;
                node.max = (1 << node.width) - 1;
            }
            // Bounds beyond what the bits hold would let a value in that the field cannot keep:
            // written, it would lose its high bits.
            const int64_t lo = node.min, hi = node.max;
            if (!attrInt(attrs, "min", lo, hi, node.min) ||
                !attrInt(attrs, "max", lo, hi, node.max))
                return badValue(el, attrs);
            break;
        }
        case 12:
        case 16: {
            const bool single = node.kind == 12;
            const char* phrase = single ? "a number within the range of a float"
                                        : "a number within the range of a double";
            node.fmax = single ? FLT_MAX : DBL_MAX;
            node.fmin = -node.fmax;
            if (!attrDouble(attrs, "min", node.fmax, phrase, node.fmin) ||
                !attrDouble(attrs, "max", node.fmax, phrase, node.fmax))
                return badValue(el, attrs);
            break;
        }
        case 14: {
            StrRef to;
            uint64_t size = 0;
            if (!requiredTypeRef(attrs, "to", to) ||
                !requiredUnsigned(attrs, "size", 0, 65535, size))
                return badValue(el, attrs);
            if (to.index == 0)
                return fail(
                    VESK_ERR_TYPE_TREE, el,
                    in(el) + "to=\"" + shown(attrs.text("to").value(), 24) + "\" names no type");
            if (size == 0)
                return fail(VESK_ERR_TYPE_TREE, el,
                            in(el) + "size=\"0\" is no size: a reference is one byte or more");
            node.refScope = to.scope;
            node.refIndex = static_cast<uint16_t>(to.index);
            node.size = static_cast<uint16_t>(size);
            break;
        }
        default:
            break;
    }
    return VESK_OK;
}

// A head's stamp as the library writes it, "YYYY-MM-DD hh:mm:ss": read without the scanner,
// which costs more than the rest of the head.
bool exactStamp(const char* text, unsigned& y, unsigned& mo, unsigned& d, unsigned& hh,
                unsigned& mm, unsigned& ss) {
    static constexpr char kShape[] = "0000-00-00 00:00:00";
    for (size_t i = 0; i < sizeof kShape - 1; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i])
            return false;
    }
    if (text[sizeof kShape - 1] != '\0')
        return false;
    auto number = [&](size_t at, size_t width) {
        unsigned v = 0;
        for (size_t i = at; i < at + width; ++i)
            v = v * 10 + static_cast<unsigned>(text[i] - '0');
        return v;
    };
    y = number(0, 4);
    mo = number(5, 2);
    d = number(8, 2);
    hh = number(11, 2);
    mm = number(14, 2);
    ss = number(17, 2);
    return true;
}

// Any other spelling of a stamp that the scanner takes.
bool looseStamp(const char* text, unsigned& y, unsigned& mo, unsigned& d, unsigned& hh,
                unsigned& mm, unsigned& ss) {
    char tail;
    return std::sscanf(text, "%4u-%2u-%2u %2u:%2u:%2u%c", &y, &mo, &d, &hh, &mm, &ss, &tail) == 6;
}

VeskErrorCode readHead(const pugi::xml_node& root, const std::string& path, Head& head) {
    pugi::xml_node head_ = root.child("head");
    if (!head_)
        return VESK_ERR_FILE_INFO;
    const Attrs h(head_);
    auto pid = parseProgramId(h.text("pid").value());
    auto scope = parseUnsigned(h.text("scope").value(), 6);
    if (!pid || !scope)
        return VESK_ERR_FILE_INFO;
    head.pid = *pid;
    head.scope = static_cast<uint8_t>(*scope);
    if (Attrs::Text d = h.text("data")) {
        uint32_t ma = 0, mi = 0;
        if (!parseVersion(d.value(), 65535, 255, ma, mi))
            return VESK_ERR_FILE_INFO;
        head.dataMajor = static_cast<uint16_t>(ma);
        head.dataMinor = static_cast<uint8_t>(mi);
    }
    if (Attrs::Text s = h.text("stamp")) {
        unsigned y, mo, d, hh, mm, ss;
        if ((!exactStamp(s.value(), y, mo, d, hh, mm, ss) &&
             !looseStamp(s.value(), y, mo, d, hh, mm, ss)) ||
            mo < 1 || mo > 12 || d < 1 || d > 31 || hh > 23 || mm > 59 || ss > 60)
            return VESK_ERR_FILE_INFO;
        head.year = static_cast<uint16_t>(y);
        head.month = static_cast<uint8_t>(mo);
        head.day = static_cast<uint8_t>(d);
        head.hour = static_cast<uint8_t>(hh);
        head.minute = static_cast<uint8_t>(mm);
        head.second = static_cast<uint8_t>(ss);
    } else {
        // Without a stamp the file's own modification time stands in.
        stampFromFile(path, head);
    }
    if (!attrNum(h, "flag", 0, 255, head.flag) || !attrRef(h, "desc", head.desc) ||
        !attrRef(h, "creator", head.creator))
        return VESK_ERR_FILE_INFO;
    codePage(head.title, h.text("title").value());
    codePage(head.note, h.text("note").value());
    codePage(head.url, h.text("url").value());
    return VESK_OK;
}

// The common attributes of a record: index and name.
VeskErrorCode recordHead(const pugi::xml_node& el, const Attrs& a, uint16_t& index,
                         std::string& name, bool& deleted, Fault* fault) {
    uint64_t idx = 0;
    if (!requiredUnsigned(a, "idx", 1, 65535, idx))
        return badValue(fault, el, a);
    index = static_cast<uint16_t>(idx);
    codePage(name, a.text("name").value());
    if (!attrFlag(a, "deleted", deleted))
        return badValue(fault, el, a);
    return VESK_OK;
}

VeskErrorCode recordRoot(const pugi::xml_node& el, const std::string& name, Node& root,
                         Fault* fault) {
    pugi::xml_node top = onlyElement(el);
    if (!top) {
        const size_t found = elementCount(el);
        return fail(fault, VESK_ERR_TYPE_TREE, el,
                    found == 0 ? std::string("it has no root node")
                               : "it holds " + std::to_string(found) +
                                     " elements: a type has exactly one root node");
    }
    TreeReader reader(fault);
    if (VeskErrorCode rc = reader.read(top, root, 0))
        return rc;
    // The root carries the record's name: callers take the type name from it.
    root.name = name;
    root.offset = 0;
    return VESK_OK;
}

// The first record of a kind (its element name) with an index, or an empty node.
pugi::xml_node recordElement(const pugi::xml_node& root, const char* tag, uint16_t index) {
    for (pugi::xml_node el : root.children(tag))
        if (parseUnsigned(el.attribute("idx").value(), 65535) == index)
            return el;
    return {};
}

// A record's name in a clause: "UNVT_flow", or its index when it has none.
std::string recordName(const pugi::xml_node& el) {
    const char* name = el.attribute("name").value();
    if (*name)
        return "\"" + shown(name, 40) + "\"";
    return std::string("index ") + shown(el.attribute("idx").value(), 12);
}

// A record whose index a record before it has: named with that one.
VeskErrorCode duplicateIndex(Fault* fault, const pugi::xml_node& root, const pugi::xml_node& el,
                             uint16_t index) {
    const pugi::xml_node first = recordElement(root, el.name(), index);
    return fail(fault, VESK_ERR_DUPLICATE, el,
                "its index " + std::to_string(index) + " is also that of " + recordName(first),
                first);
}

VeskErrorCode readTypeRecord(const pugi::xml_node& root, const pugi::xml_node& el,
                             std::string_view tag, Document& doc, Fault* fault) {
    const Attrs a(el);
    if (tag == "nvt") {
        Nvt t;
        if (VeskErrorCode rc = recordHead(el, a, t.index, t.name, t.deleted, fault))
            return rc;
        if (!attrFlag(a, "obsolete", t.obsolete))
            return badValue(fault, el, a);
        if (VeskErrorCode rc = recordRoot(el, t.name, t.root, fault))
            return rc;
        if (auto [it, added] = doc.nvts.emplace(t.index, std::move(t)); !added)
            return duplicateIndex(fault, root, el, it->first);
    } else if (tag == "cpt") {
        Cpt t;
        if (VeskErrorCode rc = recordHead(el, a, t.index, t.name, t.deleted, fault))
            return rc;
        if (!attrFlag(a, "obsolete", t.obsolete) || !attrFlag(a, "inherit", t.inherit) ||
            !attrValue(a, "min", t.min) || !attrValue(a, "max", t.max) ||
            !attrValue(a, "def", t.def) || !attrValue(a, "inv", t.inv))
            return badValue(fault, el, a);
        if (!equalLengths({&t.min, &t.max, &t.def, &t.inv}))
            return fail(
                fault, VESK_ERR_TYPE_TREE, el,
                lengthsText({{"min", &t.min}, {"max", &t.max}, {"def", &t.def}, {"inv", &t.inv}}));
        if (VeskErrorCode rc = recordRoot(el, t.name, t.root, fault))
            return rc;
        if (auto [it, added] = doc.cpts.emplace(t.index, std::move(t)); !added)
            return duplicateIndex(fault, root, el, it->first);
    } else if (tag == "enumset") {
        EnumSet e;
        if (VeskErrorCode rc = recordHead(el, a, e.index, e.name, e.deleted, fault))
            return rc;
        codePage(e.headerFile, a.text("hfile").value());
        for (pugi::xml_node node : el.children()) {
            if (node.type() != pugi::node_element)
                continue;
            if (std::strcmp(node.name(), "m") != 0)
                return strayElement(fault, node, el, "<m> members");
            if (VeskErrorCode rc = noElements(fault, node))
                return rc;
            const Attrs m(node);
            EnumMember member;
            int64_t v = 0;
            if (!requiredInt(m, "v", -128, 127, v) || !attrRef(m, "cs", member.cs))
                return badValue(fault, node, m, in(node));
            member.value = static_cast<int8_t>(v);
            codePage(member.name, m.text("name").value());
            e.members.push_back(std::move(member));
            if (e.members.size() > 65535)
                return fail(fault, VESK_ERR_TYPE_TREE, el, "it has more than 65535 members");
        }
        e.indexValues();
        if (auto [it, added] = doc.enums.emplace(e.index, std::move(e)); !added)
            return duplicateIndex(fault, root, el, it->first);
    } else if (tag != "head") {
        return strayElement(fault, el, root, "<head>, <nvt>, <cpt> and <enumset>");
    }
    return VESK_OK;
}

VeskErrorCode readTypes(const pugi::xml_node& root, Document& doc, Fault* fault) {
    for (pugi::xml_node el : root.children()) {
        if (el.type() != pugi::node_element)
            continue;
        if (VeskErrorCode rc = readTypeRecord(root, el, el.name(), doc, fault)) {
            if (fault)
                fault->record = el;
            return rc;
        }
    }
    return VESK_OK;
}

// The element of `target` in the tree that `el` holds as `node`, or an empty node: the reader
// made each struct or union member of an element child, in order, and an array's element of
// its only one.
pugi::xml_node nodeElement(const Node& node, const pugi::xml_node& el, const Node* target) {
    if (&node == target)
        return el;
    if (node.kind == VESK_NODE_ARRAY && !node.generic)
        return node.children.empty() ? pugi::xml_node()
                                     : nodeElement(node.children[0], onlyElement(el), target);
    size_t i = 0;
    for (pugi::xml_node child : el.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (i >= node.children.size())
            break;
        if (pugi::xml_node found = nodeElement(node.children[i++], child, target))
            return found;
    }
    return {};
}

// The fault of a reference node in the tree of record `index` of a kind (its element name).
VeskErrorCode referenceFault(Fault* fault, const pugi::xml_node& root, const char* tag,
                             uint16_t index, const Node& typeRoot, const Node* ref,
                             std::string what) {
    if (!fault)
        return VESK_ERR_TYPE_TREE;
    const pugi::xml_node record = recordElement(root, tag, index);
    pugi::xml_node at = nodeElement(typeRoot, onlyElement(record), ref);
    if (!at)
        at = record;
    fault->record = record;
    return fail(fault, VESK_ERR_TYPE_TREE, at, in(at) + what);
}

// Calls f(node) for each reference of a tree to a type of `scope`, until it answers false;
// `stack` is room for the walk, kept from one tree to the next.
template <typename F>
bool eachReference(const Node& root, uint8_t scope, std::vector<const Node*>& stack, F f) {
    stack.assign(1, &root);
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (const Node& c : n->children)
            stack.push_back(&c);
        if (n->generic || n->kind != VESK_NODE_REFERENCE || n->refScope != scope)
            continue;
        if (!f(n))
            return false;
    }
    return true;
}

// The live type a reference of the file's own scope names, or null.
const Nvt* referee(const Document& doc, const Node& ref) {
    auto target = doc.nvts.find(ref.refIndex);
    return target == doc.nvts.end() || target->second.deleted ? nullptr : &target->second;
}

// What is wrong with the size a reference gives for its referee.
std::string sizeFault(const Node& ref, const Nvt& target) {
    return "size=\"" + std::to_string(ref.size) + "\" is not the size of network variable type " +
           std::to_string(target.index) + " \"" + shown(target.name.c_str(), 40) + "\", which is " +
           std::to_string(target.root.size) + (target.root.size == 1 ? " byte" : " bytes");
}

// References to types of the file's own scope, from a network variable type or a configuration
// property type, must match the referenced size, and must not lead back to the type they start
// from.
VeskErrorCode checkReferences(const pugi::xml_node& root, Document& doc, Fault* fault) {
    struct Edge {
        uint16_t to;
        const Node* ref;
    };
    std::map<uint16_t, std::vector<Edge>> edges;
    std::vector<const Node*> stack;
    VeskErrorCode rc = VESK_OK;
    // Plain variables: a lambda may not capture a structured binding in every compiler.
    for (const auto& record : doc.nvts) {
        const uint16_t index = record.first;
        const Nvt& t = record.second;
        eachReference(t.root, doc.head.scope, stack, [&](const Node* n) {
            const Nvt* target = referee(doc, *n);
            if (!target)
                return true;
            if (target->root.size != n->size) {
                rc = referenceFault(fault, root, "nvt", index, t.root, n, sizeFault(*n, *target));
                return false;
            }
            edges[index].push_back({n->refIndex, n});
            return true;
        });
        if (rc)
            return rc;
    }
    for (const auto& record : doc.cpts) {
        const uint16_t index = record.first;
        const Cpt& t = record.second;
        eachReference(t.root, doc.head.scope, stack, [&](const Node* n) {
            const Nvt* target = referee(doc, *n);
            if (!target || target->root.size == n->size)
                return true;
            rc = referenceFault(fault, root, "cpt", index, t.root, n, sizeFault(*n, *target));
            return false;
        });
        if (rc)
            return rc;
    }
    // Iterative depth-first search; colour 1 = on the current path, 2 = done.
    std::map<uint16_t, int> colour;
    for (auto& [start, unused] : edges) {
        if (colour[start])
            continue;
        std::vector<std::pair<uint16_t, size_t>> path{{start, 0}};
        colour[start] = 1;
        while (!path.empty()) {
            auto& [at, next] = path.back();
            auto& out = edges[at];
            if (next < out.size()) {
                const Edge edge = out[next++];
                if (colour[edge.to] == 1) {
                    const uint16_t from = at;
                    std::string what = "to=\"" + std::to_string(edge.ref->refScope) + ":" +
                                       std::to_string(edge.to) + "\" ";
                    if (edge.to == from) {
                        what += "refers to this type itself";
                    } else {
                        // The ring: from the referenced type along the path back to this one.
                        what += "leads back to this type through network variable type";
                        size_t first = 0;
                        while (path[first].first != edge.to)
                            ++first;
                        what += path.size() - first > 2 ? "s " : " ";
                        for (size_t i = first; i + 1 < path.size(); ++i) {
                            if (i > first)
                                what += ", ";
                            if (i - first == 4) {
                                what += "...";
                                break;
                            }
                            what += std::to_string(path[i].first);
                        }
                    }
                    return referenceFault(fault, root, "nvt", from, doc.nvts.at(from).root,
                                          edge.ref, std::move(what));
                }
                if (colour[edge.to] == 0) {
                    colour[edge.to] = 1;
                    path.push_back({edge.to, 0});
                }
            } else {
                colour[at] = 2;
                path.pop_back();
            }
        }
    }
    return VESK_OK;
}

uint8_t serviceFlags(std::string_view service) {
    if (service == "ack")
        return 0x20;
    if (service == "unack_rpt")
        return 0x10;
    if (service == "unack")
        return 0x08;
    return 0;
}

// A profile whose key a profile before it has, named with that one.
VeskErrorCode duplicateKey(Fault* fault, const pugi::xml_node& root, const pugi::xml_node& el,
                           uint16_t key, uint16_t firstIndex) {
    const pugi::xml_node first = recordElement(root, "fpt", firstIndex);
    return fail(fault, VESK_ERR_DUPLICATE, el,
                "its key " + std::to_string(key) + " is also that of " + recordName(first), first);
}

VeskErrorCode readProfile(const pugi::xml_node& root, const pugi::xml_node& el,
                          std::map<uint16_t, uint16_t>& keys, Document& doc, Fault* fault) {
    Profile p;
    const Attrs a(el);
    if (VeskErrorCode rc = recordHead(el, a, p.index, p.name, p.deleted, fault))
        return rc;
    uint64_t key = 0;
    if (!requiredUnsigned(a, "key", 0, 65535, key) || !attrRef(a, "ns", p.ns) ||
        !attrRef(a, "cs", p.cs) || !attrFlag(a, "inherit", p.inherit) ||
        !attrFlag(a, "obsolete", p.obsolete) || !attrNum(a, "principal", 0, 255, p.principal))
        return badValue(fault, el, a);
    p.key = static_cast<uint16_t>(key);
    // Each list is sized once: a profile has a handful of members of each kind.
    size_t nvCount = 0, cpCount = 0;
    for (pugi::xml_node member = el.first_child(); member; member = member.next_sibling()) {
        const char* tag = member.name();
        if (tag[0] == 'n' && tag[1] == 'v' && tag[2] == '\0')
            ++nvCount;
        else if (tag[0] == 'c' && tag[1] == 'p' && tag[2] == '\0')
            ++cpCount;
    }
    // More than 255 of a kind is refused below.
    p.nvs.reserve(std::min<size_t>(nvCount, 256));
    p.cps.reserve(std::min<size_t>(cpCount, 256));
    // The counts of each kind travel as 8-bit values.
    auto tooMany = [&] {
        return fail(
            fault, VESK_ERR_TYPE_TREE, el,
            std::string("it has more than 255 ") + (p.nvs.size() > 255 ? "nv" : "cp") + " members");
    };
    for (pugi::xml_node member : el.children()) {
        if (member.type() != pugi::node_element)
            continue;
        std::string_view tag = member.name();
        if (tag != "nv" && tag != "cp")
            return strayElement(fault, member, el, "<nv> and <cp> members");
        if (VeskErrorCode rc = noElements(fault, member))
            return rc;
        const Attrs m(member);
        if (tag == "nv") {
            NvMember nv;
            nv.number = static_cast<uint16_t>(p.nvs.size() + 1);
            bool poll = false;
            std::string_view dir = m.text("dir").value();
            std::string_view service = m.text("service").value();
            if (!attrNum(m, "num", 0, 65535, nv.number) ||
                !attrFlag(m, "mandatory", nv.mandatory) || !attrRef(m, "ns", nv.ns) ||
                !attrRef(m, "cs", nv.cs) || !attrFlag(m, "poll", poll) ||
                !attrValue(m, "min", nv.min) || !attrValue(m, "max", nv.max) ||
                !attrValue(m, "inv", nv.inv))
                return badValue(fault, member, m, in(member));
            if (!dir.empty() && dir != "in" && dir != "out") {
                m.expect("dir", "\"in\" or \"out\"");
                return badValue(fault, member, m, in(member));
            }
            if (!service.empty() && service != "any" && service != "ack" && service != "unack" &&
                service != "unack_rpt") {
                m.expect("service", "\"any\", \"ack\", \"unack\" or \"unack_rpt\"");
                return badValue(fault, member, m, in(member));
            }
            StrRef type;
            if (!attrTypeRef(m, "type", type))
                return badValue(fault, member, m, in(member));
            nv.typeScope = type.scope;
            nv.typeIndex = static_cast<uint16_t>(type.index);
            codePage(nv.name, m.text("name").value());
            nv.flags = static_cast<uint8_t>((dir == "in" ? 0x80 : 0) | (poll ? 0x40 : 0) |
                                            serviceFlags(service));
            if (!equalLengths({&nv.min, &nv.max, &nv.inv}))
                return fail(
                    fault, VESK_ERR_TYPE_TREE, member,
                    in(member) +
                        lengthsText({{"min", &nv.min}, {"max", &nv.max}, {"inv", &nv.inv}}));
            p.nvs.push_back(std::move(nv));
        } else if (tag == "cp") {
            CpMember cp;
            cp.number = static_cast<uint16_t>(p.cps.size() + 1);
            bool f[6] = {};
            static const char* const flagNames[6] = {"disabled", "offline", "const",
                                                     "reset",    "mfr",     "dev"};
            for (int i = 0; i < 6; ++i)
                if (!attrFlag(m, flagNames[i], f[i]))
                    return badValue(fault, member, m, in(member));
            StrRef type;
            if (!attrNum(m, "num", 0, 65535, cp.number) ||
                !attrFlag(m, "mandatory", cp.mandatory) || !attrRef(m, "ns", cp.ns) ||
                !attrRef(m, "cs", cp.cs) || !attrTypeRef(m, "type", type) ||
                !attrNum(m, "applies", 0, 65535, cp.appliesTo) || !attrValue(m, "def", cp.def) ||
                !attrValue(m, "min", cp.min) || !attrValue(m, "max", cp.max) ||
                !attrValue(m, "inv", cp.inv))
                return badValue(fault, member, m, in(member));
            for (int i = 0; i < 6; ++i)
                if (f[i])
                    cp.flags = static_cast<uint8_t>(cp.flags | (1u << i));
            cp.typeScope = type.scope;
            cp.typeIndex = static_cast<uint16_t>(type.index);
            codePage(cp.name, m.text("name").value());
            if (Attrs::Text d = m.text("dims")) {
                std::string_view dims = d.value();
                auto colon = dims.find(':');
                std::optional<uint64_t> lo, hi;
                if (colon != std::string_view::npos) {
                    lo = parseUnsigned(dims.substr(0, colon), 65535);
                    hi = parseUnsigned(dims.substr(colon + 1), 65535);
                }
                if (!lo || !hi) {
                    m.expect("dims", "min:max, two whole numbers from 0 to 65535");
                    return badValue(fault, member, m, in(member));
                }
                cp.hasDims = true;
                cp.dimMin = static_cast<uint16_t>(*lo);
                cp.dimMax = static_cast<uint16_t>(*hi);
            }
            if (!equalLengths({&cp.def, &cp.min, &cp.max, &cp.inv}))
                return fail(fault, VESK_ERR_TYPE_TREE, member,
                            in(member) + lengthsText({{"def", &cp.def},
                                                      {"min", &cp.min},
                                                      {"max", &cp.max},
                                                      {"inv", &cp.inv}}));
            p.cps.push_back(std::move(cp));
        }
        if (p.nvs.size() > 255 || p.cps.size() > 255)
            return tooMany();
    }
    if (auto [it, added] = keys.emplace(p.key, p.index); !added)
        return duplicateKey(fault, root, el, p.key, it->second);
    if (auto [it, added] = doc.profiles.emplace(p.index, std::move(p)); !added)
        return duplicateIndex(fault, root, el, it->first);
    return VESK_OK;
}

VeskErrorCode readProfiles(const pugi::xml_node& root, Document& doc, Fault* fault) {
    std::map<uint16_t, uint16_t> keys;
    for (pugi::xml_node el : root.children()) {
        if (el.type() != pugi::node_element)
            continue;
        VeskErrorCode rc = VESK_OK;
        if (std::strcmp(el.name(), "fpt") == 0)
            rc = readProfile(root, el, keys, doc, fault);
        else if (std::strcmp(el.name(), "head") != 0)
            rc = strayElement(fault, el, root, "<head> and <fpt>");
        if (rc) {
            if (fault)
                fault->record = el;
            return rc;
        }
    }
    return VESK_OK;
}

// The first string of a language with an index, for the text of a duplicate.
pugi::xml_node firstString(const pugi::xml_node& root, uint32_t key, uint32_t index) {
    for (pugi::xml_node lang : root.children("lang")) {
        if (packLanguageKey(lang.attribute("code").value()) != key)
            continue;
        for (pugi::xml_node s : lang.children("s"))
            if (parseUnsigned(s.attribute("i").value(), UINT32_MAX) == index)
                return s;
    }
    return {};
}

VeskErrorCode readLanguage(const pugi::xml_node& root, const pugi::xml_node& lang, Document& doc,
                           Fault* fault) {
    uint32_t key = packLanguageKey(lang.attribute("code").value());
    if (key == 0)
        return fail(
            fault, VESK_ERR_BAD_CHECKSUM, lang,
            lang.attribute("code")
                ? "code=\"" + shown(lang.attribute("code").value(), 24) + "\" is not three letters"
                : std::string("code is missing: it must be three letters"));
    // A language named twice goes on in the table it has.
    LanguageTexts* table = nullptr;
    for (LanguageTexts& l : doc.strings)
        if (l.key == key)
            table = &l;
    if (!table) {
        table = &doc.strings.emplace_back();
        table->key = key;
    }
    auto& entries = table->entries;
    entries.reserve(entries.size() + elementCount(lang));
    for (pugi::xml_node s = lang.first_child(); s; s = s.next_sibling()) {
        const char* tag = s.name();
        if (tag[0] != 's' || tag[1] != '\0') {
            if (s.type() != pugi::node_element)
                continue;
            return strayElement(fault, s, lang, "<s> texts");
        }
        if (VeskErrorCode rc = noElements(fault, s, "text only"))
            return rc;
        // Files write the index first; any other place is looked up.
        pugi::xml_attribute first = s.first_attribute();
        const char* name = first.name();
        auto i = parseUnsigned(
            name[0] == 'i' && name[1] == '\0' ? first.value() : s.attribute("i").value(),
            UINT32_MAX);
        if (!i || *i == 0) {
            if (!fault)
                return VESK_ERR_BAD_CHECKSUM;
            const pugi::xml_attribute given = s.attribute("i");
            return fail(fault, VESK_ERR_BAD_CHECKSUM, s,
                        in(s) +
                            (given ? "i=\"" + shown(given.value(), 24) + "\" is not"
                                   : std::string("i is missing: it must be")) +
                            " a whole number from 1 to 4294967295");
        }
        const uint32_t index = static_cast<uint32_t>(*i);
        // Files list their texts by rising index; any other order is found its place.
        auto at = entries.end();
        if (!entries.empty() && entries.back().index >= index) {
            at = std::lower_bound(
                entries.begin(), entries.end(), index,
                [](const LanguageTexts::Entry& e, uint32_t x) { return e.index < x; });
            if (at->index == index)
                return fail(fault, VESK_ERR_DUPLICATE, s,
                            in(s) + "its index " + std::to_string(index) +
                                " is also that of a string before it",
                            firstString(root, key, index));
        }
        const size_t offset = doc.texts.size();
        appendWindows1252(doc.texts, s.child_value());
        if (doc.texts.size() > UINT32_MAX)
            return VESK_ERR_INTERNAL;
        entries.insert(at, {index, static_cast<uint32_t>(offset),
                            static_cast<uint32_t>(doc.texts.size() - offset)});
    }
    return VESK_OK;
}

VeskErrorCode readStrings(const pugi::xml_node& root, Document& doc, Fault* fault) {
    for (pugi::xml_node lang : root.children()) {
        if (lang.type() != pugi::node_element)
            continue;
        VeskErrorCode rc = VESK_OK;
        if (std::strcmp(lang.name(), "lang") == 0)
            rc = readLanguage(root, lang, doc, fault);
        else if (std::strcmp(lang.name(), "head") != 0)
            rc = strayElement(fault, lang, root, "<head> and <lang>");
        if (rc) {
            if (fault)
                fault->record = lang;
            return rc;
        }
    }
    return VESK_OK;
}

VeskErrorCode kindCode(VeskFileType kind) {
    switch (kind) {
        case VESK_FILE_LANGUAGE:
            return VESK_ERR_NOT_STRING_FILE;
        case VESK_FILE_TYPE:
            return VESK_ERR_NOT_TYPE_FILE;
        case VESK_FILE_FPT:
            return VESK_ERR_NOT_FPT_FILE;
        default:
            return VESK_ERR_WRONG_FILE_TYPE;
    }
}

bool xmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when text holds nothing but what may come before a document's root: blanks, a byte
// order mark, the declaration, processing instructions and comments.
bool onlyProlog(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    for (;;) {
        while (!text.empty() && xmlSpace(text.front()))
            text.remove_prefix(1);
        if (text.empty())
            return true;
        std::string_view end;
        if (text.starts_with("<?"))
            end = "?>";
        else if (text.starts_with("<!--"))
            end = "-->";
        else
            return false;
        size_t at = text.find(end, 2);
        if (at == std::string_view::npos)
            return false;
        text.remove_prefix(at + end.size());
    }
}

// The byte of content at an offset of the parser. Its offsets count the UTF-8 it reads, which
// for a Latin-1 document is longer than the file by one byte for each byte above 127.
size_t contentByte(const std::string& content, size_t offset, pugi::xml_encoding encoding) {
    if (encoding != pugi::encoding_latin1)
        return offset;
    size_t read = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        if (read >= offset)
            return i;
        read += static_cast<uint8_t>(content[i]) < 0x80 ? 1 : 2;
    }
    return content.size();
}

// The byte of content at which the parser stopped.
size_t failureByte(const std::string& content, const pugi::xml_parse_result& r) {
    return contentByte(content, static_cast<size_t>(r.offset), r.encoding);
}

// A document that ends before it is whole, as a file cut short does: the parser ran out of
// input, or found no root in a file that holds nothing else.
bool cutShort(const std::string& content, const pugi::xml_parse_result& r) {
    // Only the encodings the files are written in are judged; the parser also stops at a NUL
    // byte, which is damage wherever it stands.
    if ((r.encoding != pugi::encoding_utf8 && r.encoding != pugi::encoding_latin1) ||
        content.find('\0') != std::string::npos)
        return false;
    if (r.status == pugi::status_no_document_element)
        return onlyProlog(content);
    const size_t at = failureByte(content, r);
    if (at + 1 >= content.size())
        return true;
    // An end tag, a quoted value or a character-data section is reported where it starts: it
    // is cut short when nothing after that closes it.
    if (r.status == pugi::status_end_element_mismatch)
        return content.find_first_of("> \t\r\n<", at) == std::string::npos;
    if (r.status == pugi::status_bad_attribute && at > 0 &&
        (content[at - 1] == '"' || content[at - 1] == '\''))
        return content.find(content[at - 1], at) == std::string::npos;
    if (r.status == pugi::status_bad_cdata)
        return content.find("]]>", at) == std::string::npos;
    return false;
}

VeskErrorCode parseFailure(const std::string& content, const pugi::xml_parse_result& r) {
    if (r.status == pugi::status_out_of_memory)
        return VESK_ERR_INTERNAL;
    return cutShort(content, r) ? VESK_ERR_TRUNCATED : VESK_ERR_BAD_CHECKSUM;
}

}  // namespace

VeskErrorCode parseXml(const std::string& content, pugi::xml_document& xml,
                       pugi::xml_encoding* encoding) {
    pugi::xml_parse_result r =
        xml.load_buffer(content.data(), content.size(), pugi::parse_default, pugi::encoding_auto);
    if (encoding)
        *encoding = r.encoding;
    return r ? VESK_OK : parseFailure(content, r);
}

VeskErrorCode parseXmlBytes(const std::string& content, pugi::xml_document& xml,
                            pugi::xml_encoding* encoding) {
    pugi::xml_parse_result r =
        xml.load_buffer(content.data(), content.size(), pugi::parse_default, pugi::encoding_auto);
    // Latin-1 bytes are the characters they stand for: read without conversion they are
    // the file system's bytes again.
    if (r.encoding == pugi::encoding_latin1)
        r = xml.load_buffer(content.data(), content.size(), pugi::parse_default,
                            pugi::encoding_utf8);
    if (encoding)
        *encoding = r.encoding;
    return r ? VESK_OK : parseFailure(content, r);
}

std::string versionsText(uint32_t lo, uint32_t hi) {
    return lo == hi ? "version " + std::to_string(lo)
                    : "versions " + std::to_string(lo) + " to " + std::to_string(hi);
}

VeskErrorCode wrongVersion(const pugi::xml_node& root, const std::string& path, uint32_t lo,
                           uint32_t hi) {
    const std::string file = path.empty() ? std::string("the file") : shownPath(path);
    const pugi::xml_attribute version = root.attribute("version");
    std::string text =
        version ? "The format version of " + file + " is \"" + shown(version.value(), 24) + "\""
                : (path.empty() ? std::string("The file") : file) + " gives no format version";
    return detailed(VESK_ERR_WRONG_VERSION,
                    text + ": this library reads " + versionsText(lo, hi) + ".");
}

VeskFileType rootKind(const pugi::xml_document& xml) {
    std::string_view name = xml.document_element().name();
    if (name == "types")
        return VESK_FILE_TYPE;
    if (name == "profiles")
        return VESK_FILE_FPT;
    if (name == "strings")
        return VESK_FILE_LANGUAGE;
    if (name == "catalog")
        return VESK_FILE_CATALOG;
    return VESK_FILE_ANY;
}

namespace {

template <typename Map>
void indexLiveNames(const Map& records, std::unordered_map<std::string, uint16_t>& names) {
    names.clear();
    // In ascending index order: the first of a name is the one kept.
    for (const auto& [index, record] : records)
        if (!record.deleted)
            names.try_emplace(record.name, index);
}

}  // namespace

void Document::indexNames() {
    indexLiveNames(nvts, nvtNames);
    indexLiveNames(cpts, cptNames);
    indexLiveNames(enums, enumNames);
    indexLiveNames(profiles, profileNames);
}

VeskErrorCode readDocument(const pugi::xml_document& xml, VeskFileType kind, Document& doc,
                           Fault* fault) {
    if (rootKind(xml) != kind)
        return kindCode(kind);
    pugi::xml_node root = xml.document_element();
    uint32_t major = 0, minor = 0;
    if (!parseVersion(root.attribute("version").value(), 255, 255, major, minor) ||
        major < kResourceFormatMin || major > kResourceFormatMax)
        return wrongVersion(root, doc.path, kResourceFormatMin, kResourceFormatMax);
    doc.kind = kind;
    if (VeskErrorCode rc = readHead(root, doc.path, doc.head))
        return rc;
    doc.head.formatMajor = static_cast<uint8_t>(major);
    doc.head.formatMinor = static_cast<uint8_t>(minor);
    VeskErrorCode rc = VESK_OK;
    switch (kind) {
        case VESK_FILE_TYPE:
            rc = readTypes(root, doc, fault);
            if (rc == VESK_OK)
                rc = checkReferences(root, doc, fault);
            break;
        case VESK_FILE_FPT:
            rc = readProfiles(root, doc, fault);
            break;
        default:
            return readStrings(root, doc, fault);
    }
    if (rc == VESK_OK)
        doc.indexNames();
    return rc;
}

namespace {

// The line of content where an element starts, counted from 1; 0 when it cannot be told (a
// document in an encoding the files are not written in).
size_t lineOf(const pugi::xml_node& el, const std::string& content, pugi::xml_encoding encoding) {
    const ptrdiff_t offset = el.offset_debug();
    if (offset < 0 || (encoding != pugi::encoding_utf8 && encoding != pugi::encoding_latin1))
        return 0;
    const size_t at =
        std::min(contentByte(content, static_cast<size_t>(offset), encoding), content.size());
    return 1 + static_cast<size_t>(
                   std::count(content.begin(), content.begin() + static_cast<ptrdiff_t>(at), '\n'));
}

// The kind of a record in words; null for an element that is no record of its file.
const char* recordKindText(const pugi::xml_node& record) {
    const std::string_view tag = record.name();
    const std::string_view file = record.parent().name();
    if (file == "strings")
        return tag == "lang" ? "Language" : nullptr;
    if (file == "profiles")
        return tag == "fpt" ? "Functional profile" : nullptr;
    if (file != "types")
        return nullptr;
    if (tag == "nvt")
        return "Network variable type";
    if (tag == "cpt")
        return "Configuration property type";
    if (tag == "enumset")
        return "Enumeration";
    return nullptr;
}

}  // namespace

std::string strayText(const pugi::xml_node& stray, const char* holds, const std::string& content,
                      pugi::xml_encoding encoding) {
    Fault fault;
    fault.record = stray;
    strayElement(&fault, stray, stray.parent(), holds);
    return faultText(fault, content, encoding);
}

std::string faultText(const Fault& fault, const std::string& content, pugi::xml_encoding encoding) {
    if (!fault.record || fault.what.empty())
        return {};
    const std::string_view tag = fault.record.name();
    const char* kind = recordKindText(fault.record);
    if (!kind) {
        // An element that is no record is named by what is said of it, with its line.
        std::string text;
        if (size_t line = lineOf(fault.record, content, encoding))
            text = "Line " + std::to_string(line) + ": ";
        return text + fault.what + '.';
    }
    std::string text = kind;
    if (const char* idx = fault.record.attribute("idx").value(); *idx) {
        text += ' ';
        text += shown(idx, 12);
    }
    // A language is named by its code.
    if (const char* name = fault.record.attribute(tag == "lang" ? "code" : "name").value(); *name) {
        text += " \"";
        text += shown(name, 40);
        text += '"';
    }
    if (size_t line = lineOf(fault.at ? fault.at : fault.record, content, encoding)) {
        text += ", line ";
        text += std::to_string(line);
    }
    text += ": ";
    text += fault.what;
    if (fault.other) {
        if (size_t line = lineOf(fault.other, content, encoding)) {
            text += " (line ";
            text += std::to_string(line);
            text += ')';
        }
    }
    text += '.';
    return text;
}

namespace {

// A format file has no head of its own: version 1.0, its modification time, and the set of its
// sibling type file.
void formatHead(const std::string& path, Head& head) {
    head = Head{};
    head.flag = 0;
    stampFromFile(path, head);
    std::string name = baseName(path);
    auto dot = name.find_last_of('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string folder = parentFolder(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::string sibling;
    while (dirent* e = ::readdir(dir)) {
        if (iequals(e->d_name, base + ".typ")) {
            sibling = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    if (sibling.empty())
        return;
    Document typ;
    if (loadDocument(folder + "/" + sibling, VESK_FILE_TYPE, typ) != VESK_OK)
        return;
    head.pid = typ.head.pid;
    head.scope = typ.head.scope;
}

}  // namespace

namespace {

VeskErrorCode loadDocumentText(const std::string& path, const std::string& content,
                               VeskFileType kind, Document& doc, std::string* why) {
    doc.path = path;
    pugi::xml_document xml;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    VeskErrorCode parsed = parseXml(content, xml, &encoding);
    VeskFileType found = parsed == VESK_OK ? rootKind(xml) : VeskFileType{VESK_FILE_ANY};
    bool ours = found != VESK_FILE_ANY;
    if (kind == VESK_FILE_ANY) {
        if (parsed == VESK_ERR_INTERNAL)
            return parsed;
        if (found == VESK_FILE_CATALOG)
            return VESK_ERR_WRONG_FILE_TYPE;
        if (ours)
            kind = found;
        else if (lowerExtension(path) == ".fmt")
            kind = VESK_FILE_FORMAT;
        else
            return parsed != VESK_OK ? parsed : VESK_ERR_BAD_CHECKSUM;
    }
    if (kind == VESK_FILE_FORMAT) {
        // Format files are text of their own language; the library only vouches that the file is
        // not one of its XML documents.
        if (ours)
            return VESK_ERR_NOT_FORMAT_FILE;
        doc.kind = VESK_FILE_FORMAT;
        formatHead(path, doc.head);
        return VESK_OK;
    }
    if (parsed)
        return parsed;
    if (!why)
        return readDocument(xml, kind, doc);
    Fault fault;
    VeskErrorCode rc = readDocument(xml, kind, doc, &fault);
    if (rc != VESK_OK)
        *why = faultText(fault, content, encoding);
    return rc;
}

// Documents read lately with the bytes and the file stamp they were read from, the latest
// first; bounded by the bytes held so that a long session does not keep every file it ever
// opened.
struct SharedEntry {
    std::string content;
    FileStamp stamp;
    // The stamp alone vouches for the content: the file has not changed since it was read.
    bool settled = false;
    std::shared_ptr<const Document> doc;
};

struct SharedKey {
    std::string path;
    VeskFileType kind;
};

// A key as looked up: the path of a caller or of an entry's own key, which its list node keeps
// in place, so that neither a lookup nor the index copies a path.
struct SharedKeyView {
    std::string_view path;
    VeskFileType kind;
    bool operator==(const SharedKeyView&) const = default;
};

struct SharedKeyHash {
    size_t operator()(const SharedKeyView& k) const {
        return std::hash<std::string_view>{}(k.path) ^ static_cast<size_t>(k.kind);
    }
};

constexpr size_t kSharedBytesMax = size_t{16} << 20;

struct SharedDocuments {
    using List = std::list<std::pair<SharedKey, SharedEntry>>;

    std::mutex mutex;
    List entries;
    std::unordered_map<SharedKeyView, List::iterator, SharedKeyHash> byKey;
    size_t bytes = 0;

    static SharedKeyView keyOf(List::const_iterator it) { return {it->first.path, it->first.kind}; }
    /// The entry of a key, or entries.end().
    List::iterator find(const SharedKeyView& key) {
        auto found = byKey.find(key);
        return found == byKey.end() ? entries.end() : found->second;
    }
    /// An entry's document, now the latest used.
    std::shared_ptr<const Document> use(List::iterator it) {
        entries.splice(entries.begin(), entries, it);
        return it->second.doc;
    }
    void drop(List::iterator it) {
        bytes -= it->second.content.size();
        byKey.erase(keyOf(it));
        entries.erase(it);
    }
};

SharedDocuments& sharedDocuments() {
    static SharedDocuments shared;
    return shared;
}

int64_t wallClockNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Whether a stamp taken at an open that began at `openedNs` can stand for the bytes read then: a
// write just before or during the read may leave the same stamp as a later one, so only a change
// clearly older than the open rules that out. Later writes, truncations and replacements all move
// the change time.
bool settledStamp(const FileStamp& stamp, int64_t openedNs) {
    return platform::base::settledBefore(stamp.ctimeNs, openedNs);
}

}  // namespace

VeskErrorCode loadDocument(const std::string& path, VeskFileType kind, Document& doc,
                           std::string* why) {
    std::string content;
    if (VeskErrorCode rc = readFile(path, content))
        return rc;
    return loadDocumentText(path, content, kind, doc, why);
}

VeskErrorCode loadSharedDocument(std::string_view given, VeskFileType kind,
                                 std::shared_ptr<const Document>& doc, std::string* why) {
    const int64_t openedNs = wallClockNs();
    SharedDocuments& shared = sharedDocuments();
    const bool shareable = kind != VESK_FILE_FORMAT;
    if (shareable) {
        // A settled entry under the path as written whose file still has its stamp: the file
        // need not even be opened (a change of its rights moves the stamp too). Without one (a
        // first open, a path known by another spelling) only the file's opening can tell.
        std::string slashed;
        std::string_view path = given;
        if (given.find('\\') != std::string_view::npos) {
            slashed = slashedPath(given);
            path = slashed;
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto found = shared.find({path, kind});
        FileStamp stamp;
        if (found != shared.entries.end() && found->second.settled &&
            stampOf(found->first.path, stamp) && found->second.stamp == stamp) {
            doc = shared.use(found);
            return VESK_OK;
        }
    }
    InputFile file;
    if (VeskErrorCode rc = file.open(given))
        return rc;
    const SharedKeyView key{file.path(), kind};
    std::string content;
    if (shareable) {
        // The same bytes read again: what was made of them holds, unless the modification time
        // moved, which a head without a stamp of its own shows.
        std::lock_guard<std::mutex> lock(shared.mutex);
        auto found = shared.find(key);
        if (found != shared.entries.end()) {
            SharedEntry& entry = found->second;
            if (entry.settled && entry.stamp == file.stamp()) {
                doc = shared.use(found);
                return VESK_OK;
            }
            if (VeskErrorCode rc = file.read(content))
                return rc;
            if (entry.content == content && entry.stamp.mtimeNs == file.stamp().mtimeNs) {
                entry.stamp = file.stamp();
                entry.settled = settledStamp(entry.stamp, openedNs);
                doc = shared.use(found);
                return VESK_OK;
            }
        } else if (VeskErrorCode rc = file.read(content)) {
            return rc;
        }
    } else if (VeskErrorCode rc = file.read(content)) {
        return rc;
    }
    auto made = std::make_shared<Document>();
    if (VeskErrorCode rc = loadDocumentText(file.path(), content, kind, *made, why))
        return rc;
    doc = made;
    if (made->kind == VESK_FILE_FORMAT || content.size() > kSharedBytesMax)
        return VESK_OK;
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (auto found = shared.find(key); found != shared.entries.end())
        shared.drop(found);
    shared.bytes += content.size();
    SharedEntry entry{std::move(content), file.stamp(), settledStamp(file.stamp(), openedNs),
                      std::move(made)};
    shared.entries.emplace_front(SharedKey{file.path(), kind}, std::move(entry));
    shared.byKey.emplace(SharedDocuments::keyOf(shared.entries.begin()), shared.entries.begin());
    while (shared.bytes > kSharedBytesMax)
        shared.drop(std::prev(shared.entries.end()));
    return VESK_OK;
}

VeskErrorCode parseDocumentText(const std::string& content, Document& doc, std::string* why) {
    pugi::xml_document xml;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (VeskErrorCode rc = parseXml(content, xml, &encoding))
        return rc;
    VeskFileType kind = rootKind(xml);
    if (kind == VESK_FILE_ANY || kind == VESK_FILE_CATALOG)
        kind = VESK_FILE_TYPE;
    Fault fault;
    VeskErrorCode rc = readDocument(xml, kind, doc, why ? &fault : nullptr);
    if (rc != VESK_OK && why)
        *why = faultText(fault, content, encoding);
    return rc;
}

}  // namespace dorvan

namespace dorvan {

std::string xmlText(const pugi::xml_document& xml) {
    return xmlText(xml, "UTF-8");
}

std::string xmlText(const pugi::xml_document& xml, const char* encoding) {
    struct Sink : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override {
            const char* p = static_cast<const char*>(data);
            for (size_t i = 0; i < size; ++i) {
                if (p[i] == '\n')
                    out.push_back('\r');
                out.push_back(p[i]);
            }
        }
    } sink;
    xml.save(sink, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\r\n" + sink.out;
}

}  // namespace dorvan
