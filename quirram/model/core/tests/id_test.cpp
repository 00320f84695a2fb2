// Tests of the set identity: texts, keys, packages, masks and the display-text read-back.
#include "quirram/model/core/id.h"

#include <cstring>
#include <string>

#include <dorvan/dorvan.h>
#include <gtest/gtest.h>

namespace {

struct Bytes {
    uint8_t b[8];
};

}  // namespace

TEST(Id, DefaultIdentity) {
    const CId id;
    // The name is empty, so the text starts with the blank that would follow it.
    EXPECT_EQ(id.GetText(), " 00:00:00:00:00:00:00:00-0");
    EXPECT_EQ(id.GetKey(), "0000000000000000-0");
    EXPECT_EQ(id.GetScope(), 0u);
    EXPECT_EQ(id.GetName(), "");
    EXPECT_TRUE(id.IsStandardScope());
    // The standard scope and the standard set are separate questions: scope 0 answers yes to the
    // first, while the set also depends on the program ID.
    EXPECT_FALSE(id.IsStandardSet());
}

// Each row gives raw bytes and the texts expected after the scope's mask is applied. In the "dc"
// row, scope 2 turns 9F:FF:FF into 90:00:00 and clears the last byte. The colon and hex forms use
// capitals and the key small letters; an ordinary package is "P" plus the key, with "_" in place
// of "-". Scope 0 and the standard set share one package, though only the latter counts as the
// standard set.
TEST(Id, TextsOfAnIdentity) {
    struct Case {
        Bytes bytes;
        const char* name;
        uint32_t scope;
        const char* display;
        const char* colon;
        const char* hex;
        const char* key;
        const char* package;
        const char* packagePath;
        const char* scopeWord;
        bool standardSet;
    };
    const Case cases[] = {
        {{{0x90, 0, 0, 0x05, 0, 0, 0, 0}},
         "std",
         1,
         "std 90:00:00:05:00:00:00:00-1",
         "90:00:00:05:00:00:00:00",
         "9000000500000000",
         "9000000500000000-1",
         "talvo.resources",
         "talvo/resources",
         "userdefined",
         true},
        {{{0x9F, 0xFF, 0xFF, 1, 2, 3, 4, 5}},
         "abc",
         6,
         "abc 9F:FF:FF:01:02:03:04:05-6",
         "9F:FF:FF:01:02:03:04:05",
         "9FFFFF0102030405",
         "9fffff0102030405-6",
         "P9fffff0102030405_6",
         "P9fffff0102030405_6",
         "userdefined",
         false},
        // Scope 3 keeps the format and manufacturer only.
        {{{0x9F, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}},
         "m",
         3,
         "m 9F:12:34:00:00:00:00:00-3",
         "9F:12:34:00:00:00:00:00",
         "9F12340000000000",
         "9f12340000000000-3",
         "P9f12340000000000_3",
         "P9f12340000000000_3",
         "userdefined",
         false},
        // Scope 0 keeps only the format bits; its package is the standard one.
        {{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         "s",
         0,
         "s 90:00:00:00:00:00:00:00-0",
         "90:00:00:00:00:00:00:00",
         "9000000000000000",
         "9000000000000000-0",
         "talvo.resources",
         "talvo/resources",
         "standard",
         false},
        {{{0x9F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         "dc",
         2,
         "dc 90:00:00:FF:FF:FF:FF:00-2",
         "90:00:00:FF:FF:FF:FF:00",
         "900000FFFFFFFF00",
         "900000ffffffff00-2",
         "P900000ffffffff00_2",
         "P900000ffffffff00_2",
         "userdefined",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        const CId id(c.bytes.b, c.name, c.scope, false);
        EXPECT_EQ(id.GetText(), c.display);
        EXPECT_EQ(id.GetProgramIdText(), c.colon);
        EXPECT_EQ(id.GetProgramIdHex(), c.hex);
        EXPECT_EQ(id.GetKey(), c.key);
        // AppendKey adds to what the string already holds, so the folder in front must survive.
        std::string path = "reports/";
        id.AppendKey(path);
        EXPECT_EQ(path, std::string("reports/") + c.key);
        EXPECT_EQ(id.GetPackageName(), c.package);
        EXPECT_EQ(id.GetPackagePath(), c.packagePath);
        EXPECT_EQ(id.GetScopeText(), c.scopeWord);
        EXPECT_EQ(id.IsStandardSet(), c.standardSet);
        // This overload also fills the caller's eight bytes. They are already masked, so building
        // an identity from them under the same scope gives the same text again.
        uint8_t copy[8] = {};
        EXPECT_EQ(id.GetProgramIdText(copy), c.colon);
        EXPECT_EQ(CId(copy, c.name, c.scope, false).GetText(), c.display);
    }
}

TEST(Id, ScopeMaskRows) {
    // With all bits set, what is left after masking is the mask itself, so each expected row
    // spells out one line of the mask table.
    const uint8_t all[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const char* rows[] = {
        "90:00:00:00:00:00:00:00", "90:00:00:FF:FF:00:00:00", "90:00:00:FF:FF:FF:FF:00",
        "9F:FF:FF:00:00:00:00:00", "9F:FF:FF:FF:FF:00:00:00", "9F:FF:FF:FF:FF:FF:FF:00",
        "9F:FF:FF:FF:FF:FF:FF:FF",
    };
    for (uint32_t scope = 0; scope <= 6; ++scope) {
        SCOPED_TRACE(scope);
        EXPECT_EQ(CId(all, "x", scope, false).GetProgramIdText(), rows[scope]);
        EXPECT_NE(CId::GetScopeMask(scope), nullptr);
    }
    // Scope 6 is the last row; from 7 up there is no mask, and callers get null.
    EXPECT_EQ(CId::GetScopeMask(7), nullptr);
    EXPECT_EQ(CId::GetScopeMask(0xFFFFFFFFu), nullptr);
}

TEST(Id, OutOfRangeScopesAreRefused) {
    const uint8_t bytes[8] = {0x9F, 0xFF, 0xFF, 1, 2, 3, 4, 5};
    CId id(bytes, "abc", 6, false);
    // A refused scope must leave both the scope and the text as they were.
    const std::string before = id.GetText();
    for (uint32_t scope : {7u, 255u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(scope);
        EXPECT_FALSE(id.SetScope(scope));
        EXPECT_EQ(id.GetScope(), 6u);
        EXPECT_EQ(id.GetText(), before);
    }
    // A constructor given a bad scope byte keeps scope 0 and never reads past the mask table.
    const CId fromBytes(bytes, "abc", 200, false);
    EXPECT_EQ(fromBytes.GetScope(), 0u);
    // Scope 0 then masks the bytes as usual: 9F becomes 90 and the other seven bytes become zero.
    EXPECT_EQ(fromBytes.GetText(), "abc 90:00:00:00:00:00:00:00-0");
    const CId fromText("9FFFFF0102030405", "abc", 7);
    EXPECT_EQ(fromText.GetScope(), 0u);
    EXPECT_TRUE(id.SetScope(3));
    // Narrowing from 6 to 3 clears the last five bytes, and the text follows at once.
    EXPECT_EQ(id.GetText(), "abc 9F:FF:FF:00:00:00:00:00-3");
}

TEST(Id, ParseProgramIdForms) {
    struct Case {
        const char* text;
        bool whole;
        const char* colon;
    };
    // The result is true only for exactly 16 digits or the full colon form, yet the bytes that
    // could be read are stored either way. "9FF" gives 9F and then 0F, a lone digit counting as
    // the low half. A colon text with a bad digit is read as plain digits instead and stops at its
    // first colon, so "9F:FF:FF:01:02:03:04:0G" keeps only 9F.
    const Case cases[] = {
        {"9FFFFF0102030405", true, "9F:FF:FF:01:02:03:04:05"},
        {"9fffff0102030405", true, "9F:FF:FF:01:02:03:04:05"},
        {"9F:FF:FF:01:02:03:04:05", true, "9F:FF:FF:01:02:03:04:05"},
        {"9f:ff:ff:01:02:03:04:05", true, "9F:FF:FF:01:02:03:04:05"},
        // Too short: the digits that are there, the rest zero.
        {"9FFFFF01", false, "9F:FF:FF:01:00:00:00:00"},
        {"9FF", false, "9F:0F:00:00:00:00:00:00"},
        {"", false, "00:00:00:00:00:00:00:00"},
        // Too long or followed by more: the first 16 digits or the first 23 characters.
        {"9FFFFF010203040506", false, "9F:FF:FF:01:02:03:04:05"},
        {"9F:FF:FF:01:02:03:04:05-6", false, "9F:FF:FF:01:02:03:04:05"},
        // Bad digits end the run.
        {"9FFFGF0102030405", false, "9F:FF:00:00:00:00:00:00"},
        {"9F:FF:FF:01:02:03:04:0G", false, "9F:00:00:00:00:00:00:00"},
        {"9F-FF-FF-01-02-03-04-05", false, "9F:00:00:00:00:00:00:00"},
        {"0x9FFFFF01020304", false, "00:00:00:00:00:00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No bytes are given, so the identity starts at zero, and scope 6 keeps every bit the rows
        // expect.
        CId id(nullptr, "n", 6, false);
        EXPECT_EQ(id.ParseProgramId(c.text, true), c.whole);
        EXPECT_EQ(id.GetProgramIdText(), c.colon);
        // The constructor from text reads the same bytes but has no way to report a partial text.
        EXPECT_EQ(CId(c.text, "n", 6).GetProgramIdText(), c.colon);
    }
}

TEST(Id, ParseWithoutRebuildLeavesTheText) {
    CId id(nullptr, "n", 6, false);
    EXPECT_TRUE(id.ParseProgramId("9FFFFF0102030405"));
    // Without the second argument the bytes are new but the display text is still the old one,
    // until Rebuild is called. Comparison goes by that text, so a caller must not skip the
    // rebuild.
    EXPECT_EQ(id.GetText(), "n 00:00:00:00:00:00:00:00-6");
    id.Rebuild();
    EXPECT_EQ(id.GetText(), "n 9F:FF:FF:01:02:03:04:05-6");
}

TEST(Id, DisplayTextReadBack) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A text is read as one word for the name, then eight bytes, a dash and a scope from 0 to 6;
    // extra blanks and anything after a further blank are ignored. "my set ..." fails because its
    // second word is not a program ID. A name may have 255 characters but not 256. One bad part
    // discards the whole text, so no half-read identity remains.
    const Case cases[] = {
        {"abc 9F:FF:FF:01:02:03:04:05-6", "abc 9F:FF:FF:01:02:03:04:05-6"},
        {"std 90:00:00:05:00:00:00:00-1", "std 90:00:00:05:00:00:00:00-1"},
        {"  lead   9f:ff:ff:01:02:03:04:05-6 trailing", "lead 9F:FF:FF:01:02:03:04:05-6"},
        // Bits outside the scope's mask are masked on the way in.
        {"m 9F:12:34:56:78:9A:BC:DE-3", "m 9F:12:34:00:00:00:00:00-3"},
        {std::string(255, 'n') + " 9F:FF:FF:01:02:03:04:05-6",
         std::string(255, 'n') + " 9F:FF:FF:01:02:03:04:05-6"},
        // Unreadable: the empty identity.
        {"", " 00:00:00:00:00:00:00:00-0"},
        {" 00:00:00:00:00:00:00:00-0", " 00:00:00:00:00:00:00:00-0"},
        {"my set 9F:FF:FF:01:02:03:04:05-6", " 00:00:00:00:00:00:00:00-0"},
        {"abc 9F:FF:FF:01:02:03:04-6", " 00:00:00:00:00:00:00:00-0"},
        {"abc 9F:FF:FF:01:02:03:04:05", " 00:00:00:00:00:00:00:00-0"},
        {"abc 9F:FF:FF:01:02:03:04:05-", " 00:00:00:00:00:00:00:00-0"},
        {"abc 9F:FF:FF:01:02:03:04:05-7", " 00:00:00:00:00:00:00:00-0"},
        {"abc 9F:FF:FF:01:02:03:04:05--1", " 00:00:00:00:00:00:00:00-0"},
        {std::string(256, 'n') + " 9F:FF:FF:01:02:03:04:05-6", " 00:00:00:00:00:00:00:00-0"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters because two rows carry names of more than 250.
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(CId(c.text).GetText(), c.expected);
    }
    const CId back(CId("abc 9F:FF:FF:01:02:03:04:05-6"));
    // The parts are read back as well, so the identity can be used for keys and not just shown.
    EXPECT_EQ(back.GetName(), "abc");
    EXPECT_EQ(back.GetScope(), 6u);
    EXPECT_EQ(back.GetKey(), "9fffff0102030405-6");
}

TEST(Id, SettersRebuild) {
    CId id;
    id.SetName("lib");
    EXPECT_EQ(id.GetText(), "lib 00:00:00:00:00:00:00:00-0");
    // The scope is set before the bytes: scope 6 lets all of these through, while the mask of
    // scope 0 would leave only 90 of them.
    EXPECT_TRUE(id.SetScope(6));
    const uint8_t bytes[8] = {0x9F, 0xFF, 0xFF, 1, 2, 3, 4, 5};
    id.SetProgramId(bytes, false);
    EXPECT_EQ(id.GetText(), "lib 9F:FF:FF:01:02:03:04:05-6");
    id.SetProgramId(nullptr, false);  // nothing to copy: the bytes stay
    EXPECT_EQ(id.GetProgramIdHex(), "9FFFFF0102030405");
    uint32_t words[2];
    // Copying the memory keeps the byte order, so the words hold bytes 0 to 3 and 4 to 7 on any
    // machine, and the hex text must come out in the same order.
    std::memcpy(words, bytes, 8);
    CId fromWords(nullptr, "w", 6, false);
    fromWords.SetProgramId(words[0], words[1]);
    EXPECT_EQ(fromWords.GetProgramIdHex(), "9FFFFF0102030405");
}

TEST(Id, ComparisonFollowsTheDisplayText) {
    const uint8_t bytes[8] = {0x9F, 0xFF, 0xFF, 1, 2, 3, 4, 5};
    CId a(bytes, "abc", 6, false);
    CId b(bytes, "abc", 6, false);
    EXPECT_TRUE(a == b);
    b.SetName("ABC");
    EXPECT_FALSE(a == b);  // case-sensitive
    // Capitals sort ahead of small letters, as "A" is 65 and "a" is 97.
    EXPECT_TRUE(b < a);
    b.SetName("abc");
    EXPECT_TRUE(a == b);
    a = b;
    EXPECT_TRUE(a == b);
    const CId& same = a;
    a = same;  // assigning to itself changes nothing
    EXPECT_EQ(a.GetText(), "abc 9F:FF:FF:01:02:03:04:05-6");
}

namespace {

// An identity that shows itself differently, as a resource file set does.
class Labelled : public CId {
public:
    using CId::CId;
    // The setters and the assignment of the base class reach this through the virtual call. A base
    // constructor cannot, since the derived part does not exist yet, so a new object needs an
    // explicit Rebuild to get its label.
    void Rebuild() override { SetText("label of " + GetName()); }
};

}  // namespace

TEST(Id, CopyKeepsTheTextAssignmentRebuilds) {
    Labelled set(nullptr, "x", 3, false);
    set.Rebuild();
    EXPECT_EQ(set.GetText(), "label of x");
    // Only the base part is copied, yet the label comes along, because copying takes the text over
    // instead of building it again.
    const CId copy(set);  // the text as it stands
    EXPECT_EQ(copy.GetText(), "label of x");
    CId assigned;
    // The target is a plain CId, so its rebuild makes the ordinary text from the copied name,
    // scope and bytes.
    assigned = set;  // the fields, then its own rebuild
    EXPECT_EQ(assigned.GetText(), "x 00:00:00:00:00:00:00:00-3");
    Labelled other(nullptr, "y", 1, false);
    // The cast picks the base assignment, which takes over the name "x"; the rebuild is still that
    // of the derived class, hence a label.
    static_cast<CId&>(other) = assigned;  // the target's own rebuild runs
    EXPECT_EQ(other.GetText(), "label of x");
    other.SetName("z");
    EXPECT_EQ(other.GetText(), "label of z");
}

TEST(Id, FileNameParts) {
    struct Case {
        const char* name;
        bool folder, base, extension;
        const char* expected;
    };
    // The three flags choose folder, base name and extension, so "/x/My.Set.typ" splits into
    // "/x/", "My.Set" and ".typ". The extension starts at the last dot after the last separator,
    // which is why the dot in "/a.b/f" does not count. A name without a folder gives "/" when only
    // the folder is asked for. A blank ends an extension, as in ".ty p", unless it comes right
    // after the dot.
    const Case cases[] = {
        {"/x/My.Set.typ", true, true, true, "/x/My.Set.typ"},
        {"/x/My.Set.typ", false, true, false, "My.Set"},
        {"/x/My.Set.typ", true, true, false, "/x/My.Set"},
        {"/x/My.Set.typ", false, false, true, ".typ"},
        {"/x/My.Set.typ", true, false, false, "/x/"},
        {"abc", true, false, false, "/"},
        {"abc", false, true, true, "abc"},
        {"C:\\x\\My.Set.typ", false, true, false, "My.Set"},
        {"/a.b/f", false, true, true, "f"},
        {"/a.b/f", true, true, false, "/a.b/f"},
        {"/d/file.ty p", false, false, true, ".ty"},
        {"/d/file. typ", false, false, true, ". typ"},
        {"/d/noext.", false, true, true, "noext."},
    };
    for (const Case& c : cases) {
        // The flags are added as digits, since the same name appears in several rows: "abc 100" is
        // the folder alone.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.folder) + std::to_string(c.base) +
                     std::to_string(c.extension));
        EXPECT_EQ(CId(nullptr, c.name, 0, false).GetFileName(c.folder, c.base, c.extension),
                  c.expected);
        const CId id(nullptr, c.name, 0, false);
        // The short form must agree with the base-only choice for each of the names.
        EXPECT_EQ(id.GetBaseName(), id.GetFileName(false, true, false));
    }
}

TEST(Id, ProgramIdTextAppends) {
    const uint8_t bytes[8] = {0x9F, 0xAB, 0x0C, 1, 2, 3, 4, 0xF0};
    std::string text = "x ";
    CId::AppendProgramIdText(text, bytes);
    // The text already there stays, and small values keep their leading zero: 0x0C becomes "0C".
    // No scope is involved, so the bytes appear unmasked.
    EXPECT_EQ(text, "x 9F:AB:0C:01:02:03:04:F0");
}

// One assignment of name, scope and bytes leaves what the three setters in turn leave, text
// included; a shorter text after a longer one keeps nothing of it.
TEST(Id, AssignIsTheSettersInTurn) {
    const uint8_t full[8] = {0x9F, 0xFF, 0xFF, 1, 2, 3, 4, 5};
    const uint8_t other[8] = {0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    struct Case {
        const char* name;
        uint32_t scope;
        const uint8_t* bytes;
    };
    // Scope 9 is out of range, so that row keeps scope 6 and still takes the new name and bytes.
    // Null bytes mean that the old ones stay, cut down by the new scope.
    const Case cases[] = {
        {"/types/a-much-longer-name-than-before.typ", 6, other},
        {"s", 3, full},
        {"keeps the scope", 9, other},
        {"no bytes: the old ones masked by both scopes", 1, nullptr},
        {"no bytes, same scope", 6, nullptr},
        {"", 0, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CId assigned(full, "/types/start.typ", 6, false);
        // Both start from the same state, so any difference at the end comes from Assign itself.
        CId stepped(assigned);
        assigned.Assign(c.name, c.scope, c.bytes, false);
        stepped.SetName(c.name);
        // The result is ignored on purpose of comparison: a refused scope must not stop the steps
        // that follow, just as in Assign.
        stepped.SetScope(c.scope);
        stepped.SetProgramId(c.bytes, false);
        EXPECT_EQ(assigned.GetText(), stepped.GetText());
        EXPECT_EQ(assigned.GetScope(), stepped.GetScope());
        EXPECT_EQ(assigned.GetProgramIdHex(), stepped.GetProgramIdHex());
        EXPECT_EQ(assigned.GetName(), c.name);
    }
    CId id(full, "start", 6, false);
    id.Assign("s", 1, nullptr, false);
    // 9F:FF:FF:01:02:03:04:05 under the scope 6 row, then the scope 1 row.
    EXPECT_EQ(id.GetText(), "s 90:00:00:01:02:00:00:00-1");
}

namespace {

// The program ID array of the first type file of the sample catalog, as the library hands it out.
class LibraryArray : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(VeskOpenCatalog(MIRABUS_SAMPLES_DIR "/Types", 1, &catalog_), VESK_OK);
        char path[512];
        // One less than the buffer, 511, which keeps the last character free for a terminator. It
        // is passed by address, so it needs a variable.
        uint32_t length = sizeof path - 1;
        ASSERT_EQ(VeskCatalogGetFile(catalog_, VESK_FILE_TYPE, 1, &scope_, &array_, nullptr,
                                     nullptr, nullptr, nullptr, path, &length),
                  VESK_OK);
        // The tests copy eight bytes from this pointer without checking it again.
        ASSERT_NE(array_, nullptr);
        path_ = path;
    }
    // This runs even after a failed assertion in SetUp, which is why the handle has a starting
    // value.
    void TearDown() override { VeskCloseCatalog(catalog_); }

    VeskCatalogHandle catalog_ = 0;
    // The array stays with the test until it is passed on with the release flag set. Each test has
    // to see it freed once: by the identity, or by its own call.
    VeskByteArray array_ = nullptr;
    uint8_t scope_ = 0;
    std::string path_;
};

}  // namespace

TEST_F(LibraryArray, ReleasedOnceAfterTheBytesAreCopied) {
    uint8_t expected[8];
    // The copy has to be made first, because the constructor gives the array back and it must not
    // be read afterwards.
    std::memcpy(expected, array_, 8);
    const CId id(array_, path_, scope_, true);
    EXPECT_EQ(std::memcmp(id.GetProgramId(), expected, 8), 0);
    // Already handed back: the library no longer knows the array.
    EXPECT_EQ(VeskFreeByteArray(array_), VESK_ERR_BAD_PARAMETER);
}

TEST_F(LibraryArray, KeptWithoutTheReleaseFlag) {
    CId id(array_, path_, scope_, false);
    // Using the array a second time relies on the constructor having left it alone.
    id.SetProgramId(array_, false);
    // Success here shows that neither call released the array, and this call is also the one that
    // frees it.
    EXPECT_EQ(VeskFreeByteArray(array_), VESK_OK);
}

TEST_F(LibraryArray, AssignReleases) {
    uint8_t expected[8];
    std::memcpy(expected, array_, 8);
    CId id;
    // The name, scope and bytes go in together, so the bytes are masked by the file's scope and
    // not by the default 0.
    id.Assign(path_, scope_, array_, true);
    EXPECT_EQ(std::memcmp(id.GetProgramId(), expected, 8), 0);
    // The error is the sign of the release: had Assign kept the array, this call would succeed.
    EXPECT_EQ(VeskFreeByteArray(array_), VESK_ERR_BAD_PARAMETER);
}

TEST_F(LibraryArray, SetterReleases) {
    CId id;
    // The identity still has scope 0, so only the release is checked here and not the bytes.
    id.SetProgramId(array_, true);
    EXPECT_EQ(VeskFreeByteArray(array_), VESK_ERR_BAD_PARAMETER);
}
