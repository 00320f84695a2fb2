// In-memory form of the library's files: heads, type trees, items, profiles and strings.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dorvan/dorvan.h"

namespace dorvan {

using ProgramId = std::array<uint8_t, 8>;
using Bytes = std::vector<uint8_t>;

/// A language string reference; index 0 means none.
struct StrRef {
    uint8_t scope = 0;
    uint32_t index = 0;
};

/// One optional raw value of a record (minimum, maximum, default, invalid).
struct Value {
    bool present = false;
    Bytes bytes;
};

/// One node of a type tree. Offsets are relative to the enclosing struct; the walk makes them
/// absolute.
struct Node {
    uint32_t kind = 0;
    bool generic = false;  // a <node k=...> leaf of a kind the library does not describe
    std::string name;
    StrRef ns, cs, us;
    uint16_t offset = 0;
    uint16_t size = 0;
    // Scalars (kind 18 keeps the unsigned bit pattern), enums and bitfields.
    int64_t min = 0, max = 0;
    bool hasInvalid = false;
    int64_t invalid = 0;
    int16_t a = 1, b = 0, c = 0;
    // Floats.
    double fmin = 0, fmax = 0;
    // Enumerations and references.
    uint8_t refScope = 0;
    uint16_t refIndex = 0;
    // Arrays.
    uint16_t count = 0;
    // Bitfields.
    uint8_t width = 0, bit = 0;
    bool isSigned = false;
    std::vector<Node> children;
};

struct Head {
    uint8_t formatMajor = 1, formatMinor = 0;
    ProgramId pid{};
    uint8_t scope = 0;
    uint16_t dataMajor = 0;
    uint8_t dataMinor = 0;
    uint16_t year = 1970;
    uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    uint8_t flag = 1;
    std::string title, note, url;
    StrRef desc, creator;
};

struct Nvt {
    uint16_t index = 0;
    std::string name;
    bool obsolete = false, deleted = false;
    Node root;
};

struct Cpt {
    uint16_t index = 0;
    std::string name;
    bool obsolete = false, deleted = false, inherit = false;
    Value min, max, def, inv;
    Node root;
};

struct EnumMember {
    int8_t value = 0;
    std::string name;
    StrRef cs;
};

struct EnumSet {
    uint16_t index = 0;
    std::string name;
    std::string headerFile;
    bool deleted = false;
    std::vector<EnumMember> members;

    /// Records which values the members have; call once `members` is filled.
    void indexValues();
    /// The first member of a value, or null.
    const EnumMember* withValue(int32_t value) const;

private:
    // A bit for each value some member has: callers ask for every value of a range, most of
    // which no member has, and those need no walk of the members.
    std::array<uint64_t, 4> present_{};
};

// What the NV and CP members of a profile both hold.
struct Member {
    uint16_t number = 0;
    std::string name;
    bool mandatory = false;
    StrRef ns, cs;
    uint8_t typeScope = 0;
    uint16_t typeIndex = 0;
};

struct NvMember : Member {
    uint8_t flags = 0;
    Value min, max, inv;
};

struct CpMember : Member {
    uint16_t appliesTo = 0;
    uint8_t flags = 0;
    Value def, min, max, inv;
    bool hasDims = false;
    uint16_t dimMin = 0, dimMax = 0;
};

struct Profile {
    uint16_t index = 0;
    uint16_t key = 0;
    std::string name;
    StrRef ns, cs;
    bool inherit = false, obsolete = false, deleted = false;
    uint8_t principal = 0;
    std::vector<NvMember> nvs;
    std::vector<CpMember> cps;
};

/// One language's texts in a language file, by string index; the texts themselves sit end to
/// end in the document's text buffer.
struct LanguageTexts {
    struct Entry {
        uint32_t index;
        uint32_t offset;
        uint32_t length;
    };
    uint32_t key = 0;
    std::vector<Entry> entries;  // by index

    /// The entry of an index, or null.
    const Entry* find(uint32_t index) const;
};

/// One opened resource file: a type, profile, language or format file.
struct Document {
    VeskFileType kind = VESK_FILE_ANY;
    std::string path;
    Head head;
    // Type files; records by index.
    std::map<uint16_t, Nvt> nvts;
    std::map<uint16_t, Cpt> cpts;
    std::map<uint16_t, EnumSet> enums;
    // Profile files.
    std::map<uint16_t, Profile> profiles;
    // Language files: each language's texts in the order the file first names the language.
    // Every text of a document is held as Windows-1252 bytes.
    std::vector<LanguageTexts> strings;
    std::string texts;
    /// For each kind of record, each name's live record of the lowest index, made by indexNames
    /// once the records are read: a search by name looks at no other record, where a file of
    /// thousands of types is searched for each of them in turn.
    std::unordered_map<std::string, uint16_t> nvtNames, cptNames, enumNames, profileNames;

    /// Fills the name tables from the records.
    void indexNames();

    /// The texts of a language key, or null.
    const LanguageTexts* language(uint32_t key) const;
    /// The text of an entry of one of the document's languages.
    std::string_view text(const LanguageTexts::Entry& e) const {
        return std::string_view(texts).substr(e.offset, e.length);
    }
};

/// The node kinds the library knows (1..18).
bool isKnownKind(uint32_t kind);
bool isScalarKind(uint32_t kind);
bool isSignedKind(uint32_t kind);
/// The byte size of a fixed-size kind, 0 for the others.
uint16_t fixedSize(uint32_t kind);

}  // namespace dorvan
