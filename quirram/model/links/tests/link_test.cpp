// Tests of report links: locations, addresses, "ref" elements, package names, ordering.
#include "quirram/model/links/link.h"

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_set.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/links/reportable.h"

using drf::CLink;
using linktest::FakeSet;

namespace {

// The constructor takes href, folder and the local flag; a new link starts enabled with no item or
// file, so those three go in through setters. Naming all six values at each call keeps the tests
// independent of the defaults.
CLink makeLink(const std::string& href, const std::string& folder, bool local, bool enabled,
               const std::string& file, const std::string& item) {
    CLink link(href, folder, local);
    link.SetEnabled(enabled);
    link.SetFile(file);
    link.SetItem(item);
    return link;
}

// These two markers keep apart the two ways an address can be lacking: no "ref" element at all, or
// a "ref" that carries only its text. Neither can be mistaken for an address that a test expects.
constexpr const char* kNoRef = "<no ref>";
constexpr const char* kNoHref = "<no href>";

// The href of the one "ref" that WriteRef appends, or a marker when it writes none or no href.
std::string refHref(const CLink& link, const FakeSet& set) {
    // A new parent for each call, so that its children are exactly what this one WriteRef added.
    xml::CElement parent("parent");
    link.WriteRef(set, parent);
    if (parent.GetChildren().empty()) {
        return kNoRef;
    }
    // A check that goes on after failing is needed here, because gtest's ASSERT macros work only
    // in functions that return void. Taking the front child below is valid since the empty case
    // has already returned.
    EXPECT_EQ(parent.GetChildren().size(), 1u);
    const xml::CElement& ref = parent.GetChildren().front();
    EXPECT_STREQ(ref.GetName(), "ref");
    // The text of the element is the item, checked for a "ref" with an address and for one
    // without.
    EXPECT_EQ(ref.GetValueString(), link.GetItem());
    const xml::CAttribute* href = ref.FindAttribute("href");
    return href == nullptr ? kNoHref : href->GetValueString();
}

}  // namespace

// A default link is remote and enabled. The third constructor argument turns on the local flag,
// and the shorter constructor leaves the link enabled.
TEST(Link, Defaults) {
    const CLink link;
    EXPECT_FALSE(link.IsLocal());
    EXPECT_TRUE(link.IsEnabled());
    EXPECT_TRUE(CLink("h", "f").IsEnabled());
    EXPECT_TRUE(CLink("h", "f", true).IsLocal());
}

// Reads every link in three ways: where its set lies, that place as a URL, and the href written
// for one file in it. The three differ in case, separators and scheme, so each row spells out all
// of them.
TEST(Link, LocationsAndAddresses) {
    struct Case {
        const char* name;
        const char* href;
        const char* folder;
        bool local;
        bool enabled;
        const char* file;
        const char* item;
        const char* location;
        const char* url;
        const char* ref;
    };
    const Case cases[] = {
        // Remote addresses are folded to lower case with forward slashes.
        {"remote", "HTTP://Types.Example\\Std", "ABC-1", false, true, "NVS.xml", "SNVT_temp",
         "http://types.example/std/abc-1", "http://types.example/std/abc-1",
         "http://types.example/std/abc-1/nvs.xml"},
        {"remote without folder", "HTTP://Types.Example\\Std", "", false, true, "cps.xml", "x",
         "HTTP://Types.Example\\Std", "http://types.example/std/",
         "http://types.example/std//cps.xml"},
        {"folder only", "", "9fffff0102030405-6", false, true, "nvs.xml", "x", "9fffff0102030405-6",
         "9fffff0102030405-6", "/9fffff0102030405-6/nvs.xml"},
        // Local paths keep their case: they must open on a case-sensitive file system.
        {"local drive path", "", "C:\\Reports\\9fffff0102030405-6", true, true, "nvs.xml", "x",
         "C:\\Reports\\9fffff0102030405-6", "file://C:/Reports/9fffff0102030405-6",
         "file://C:/Reports/9fffff0102030405-6/nvs.xml"},
        {"local absolute path", "", "/home/Me/Reports", true, true, "Enums.xml", "x",
         "/home/Me/Reports", "file:///home/Me/Reports", "file:///home/Me/Reports/Enums.xml"},
        {"local relative path", "", "..\\x", true, true, "nvs.xml", "x", "..\\x", "file://../x",
         "../x/nvs.xml"},
        // A folder's UTF-8 name goes into the report file as the characters it names.
        {"local UTF-8 path", "", "/home/r\xc3\xa9sum\xc3\xa9", true, true, "nvs.xml", "x",
         "/home/r\xc3\xa9sum\xc3\xa9", "file:///home/r\xc3\xa9sum\xc3\xa9",
         "file:///home/r\xe9sum\xe9/nvs.xml"},
        {"local set under the output folder", "/srv/Out", "9fffff0102030405-6", true, true,
         "fps.xml", "x", "/srv/Out/9fffff0102030405-6", "file:///srv/Out/9fffff0102030405-6",
         "9fffff0102030405-6/fps.xml"},
        {"local set prepared for hosting", "HTTP://Host/Base", "9fffff0102030405-6", true, true,
         "nvs.xml", "x", "HTTP://Host/Base/9fffff0102030405-6",
         "HTTP://Host/Base/9fffff0102030405-6", "9fffff0102030405-6/nvs.xml"},
        {"disabled", "http://x", "k", false, false, "nvs.xml", "SNVT_temp", "http://x/k",
         "http://x/k", kNoHref},
        {"no item", "http://x", "k", false, true, "nvs.xml", "", "http://x/k", "http://x/k",
         kNoRef},
    };
    // The default set is not excluded, so a missing address in these rows comes from the link
    // alone.
    const FakeSet set;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CLink link = makeLink(c.href, c.folder, c.local, c.enabled, c.file, c.item);
        EXPECT_EQ(link.GetLocation(), c.location);
        EXPECT_EQ(link.GetUrl(), c.url);
        // The last two rows show which condition takes the address and which the element: a
        // disabled link still names its item in a "ref" without href, but an empty item leaves
        // nothing to name, so no element is written.
        EXPECT_EQ(refHref(link, set), c.ref);
    }
}

// The link is enabled and complete, so it is the excluded set passed to WriteRef that withholds
// the address. The item is still named, and an empty item still suppresses the whole element.
TEST(Link, ExcludedSetWritesRefsWithoutAddress) {
    const FakeSet excluded(CLink(), true);
    EXPECT_EQ(refHref(makeLink("http://x", "k", false, true, "nvs.xml", "SNVT_temp"), excluded),
              kNoHref);
    EXPECT_EQ(refHref(makeLink("http://x", "k", false, true, "nvs.xml", ""), excluded), kNoRef);
}

// Both separators and letter case are folded, so two spellings of one Windows path give the same
// text. The second check covers bytes above ASCII: 0xC4 becomes 0xE4 and 0xDC becomes 0xFC. The
// hex escapes end where they do because "r" is no hex digit; a letter from a to f there would
// become part of the escape.
TEST(Link, NormalizeFoldsCaseAndSeparators) {
    EXPECT_EQ(CLink::Normalize("C:\\Reports\\A.XML"), "c:/reports/a.xml");
    EXPECT_EQ(CLink::Normalize("\xC4rger/\xDC"), "\xE4rger/\xFC");  // Latin-1 letters too
}

// A package name must be a valid dotted identifier whatever the folder is called, so each result
// is compared with its expected text and also with the general pattern.
TEST(Link, PackageNames) {
    struct Case {
        const char* folder;
        const char* package;
    };
    // A set key such as "9FFFFF0102030405-6" is lowered, its hyphen becomes an underscore, and a
    // "P" goes in front because an identifier cannot begin with a digit. A folder that does not
    // end in a key is mended as a whole and keeps its case: in "..\\x y" the two dots, the
    // backslash and the space each turn into an underscore, giving "P___x_y".
    const Case cases[] = {
        {"0000000000000000-0", "talvo.resources"},
        {"9000000500000000-1", "talvo.resources"},
        {"9000000000000000-0", "talvo.resources"},  // every standard-scope set
        {"9fffff0102030405-6", "P9fffff0102030405_6"},
        {"9FFFFF0102030405-6", "P9fffff0102030405_6"},
        // A folder chosen by path names its set by its last component, else is mended.
        {"C:\\Reports\\9fffff0102030405-6\\", "P9fffff0102030405_6"},
        {"/srv/reports/9fffff0102030405-3", "P9fffff0102030405_3"},
        {"/srv/My-Reports", "P_srv_My_Reports"},
        {"..\\x y", "P___x_y"},
        {"D\xFCsseldorf", "PD_sseldorf"},
        {"9fffff0102030405-7", "P9fffff0102030405_7"},
        {"", "P"},
    };
    // The classes list ASCII letters only, so a Latin-1 letter left in a name fails the match. The
    // name must match from end to end, and each part between dots must itself start with a letter
    // or underscore.
    const std::regex dotted("[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string package = CLink("", c.folder).GetPackageName();
        EXPECT_EQ(package, c.package);
        EXPECT_TRUE(std::regex_match(package, dotted));
    }
}

// The package is worked out in two places, from a link's folder and from the set's id. They must
// agree for every scope, or references would name a package other than the one the set has.
TEST(Link, PackageOfASetKeyIsTheSetsOwn) {
    struct Case {
        uint8_t programId[8];
        uint32_t scope;
    };
    // One row for each scope tested, 0, 1, 2, 3 and 6. The first three use ids that begin with
    // 0x90, the others ids that begin with 0x9F.
    const Case cases[] = {
        {{0x90, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{0x90, 0, 0, 0x05, 0, 0, 0, 0}, 1},
        {{0x90, 0, 0, 0x05, 0x01, 0, 0, 0}, 2},
        {{0x9F, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}, 3},
        {{0x9F, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05}, 6},
    };
    for (const Case& c : cases) {
        const CId id(c.programId, "set", c.scope, false);
        SCOPED_TRACE(id.GetText());
        EXPECT_EQ(CLink("", id.GetKey()).GetPackageName(), id.GetPackageName());
    }
}

// The folder alone decides: with an empty folder there is no package, even when an href is given,
// and with a folder there is one, whether it is a key or a plain path.
TEST(Link, OnlyAReferenceIntoAnExcludedSetHasNoPackage) {
    struct Case {
        const char* href;
        const char* folder;
        bool package;
    };
    const Case cases[] = {
        {"http://std", "0000000000000000-0", true},
        {"", "9fffff0102030405-6", true},
        {"/srv/out", "/srv/My-Reports", true},
        {"http://remote", "9fffff0102030405-6", true},  // reported elsewhere, under its key
        {"", "", false},                                // the catalog's link into an excluded set
        {"http://std", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.href) + " " + c.folder);
        EXPECT_EQ(CLink(c.href, c.folder).HasPackage(), c.package);
    }
}

// The order leaves out the local and enabled flags, so a set treats links that differ only in them
// as one and keeps the first. Code that adds links depends on this to hold a reference once.
TEST(Link, OrderIgnoresTheFlags) {
    std::set<CLink> links;
    EXPECT_TRUE(links.insert(makeLink("h", "f", false, true, "nvs.xml", "a")).second);
    EXPECT_FALSE(links.insert(makeLink("h", "f", true, true, "nvs.xml", "a")).second);
    EXPECT_FALSE(links.insert(makeLink("h", "f", false, false, "nvs.xml", "a")).second);
    EXPECT_TRUE(links.insert(makeLink("h", "f", false, true, "cps.xml", "a")).second);
    // "F" and "f" are different folders here: the order compares the texts as they stand, without
    // the folding that Normalize does.
    EXPECT_TRUE(links.insert(makeLink("h", "F", false, true, "nvs.xml", "a")).second);
    // Item first, then folder, href and file, each by bytes.
    EXPECT_LT(makeLink("z", "z", false, true, "z", "A"), makeLink("a", "a", false, true, "a", "B"));
    // In each of these comparisons the left link has the greater text in some field of lower rank,
    // so a changed field order shows. Here the items tie and folder "a" before "b" decides,
    // although href and file are "z" on the left.
    EXPECT_LT(makeLink("z", "a", false, true, "z", "A"), makeLink("a", "b", false, true, "a", "A"));
    // Item and folder tie, so the href decides before the file is looked at.
    EXPECT_LT(makeLink("a", "a", false, true, "z", "A"), makeLink("b", "a", false, true, "a", "A"));
    EXPECT_LT(makeLink("a", "a", false, true, "a", "A"), makeLink("a", "a", false, true, "b", "A"));
}

// A moved link must be usable again and equal to a default one, flags included, and must not stay
// tied to the link that took its texts. Construction and assignment are both run because they are
// separate operations.
TEST(Link, MoveLeavesANewLink) {
    for (bool assign : {false, true}) {
        SCOPED_TRACE(assign ? "assigned" : "constructed");
        // Both flags are the opposite of their defaults, so a reset that is forgotten shows below.
        // At 23 characters, the item is longer than the small-string buffers of the common
        // standard libraries, so its text lies on the heap when it is moved.
        CLink from = makeLink("http://h", "f", true, false, "nvs.xml", "UNVT_a_long_enough_name");
        // Taken before the move, to show that a copy made earlier keeps its values when its source
        // is emptied.
        const CLink copy = from;
        CLink to;
        if (assign) {
            // The target holds other texts and flags first, so the assignment has to replace old
            // values and not merely fill an empty link.
            to = makeLink("http://x", "y", false, true, "cps.xml", "z");
            to = std::move(from);
        } else {
            CLink made(std::move(from));
            to = made;
        }
        // Neither being less is how equality is told with an order alone. The flags take no part
        // in that order, so the next two lines check them separately.
        EXPECT_FALSE(to < copy || copy < to);
        EXPECT_TRUE(to.IsLocal());
        EXPECT_FALSE(to.IsEnabled());
        // NOLINTNEXTLINE(bugprone-use-after-move): a moved link is a new one, fit for use.
        EXPECT_EQ(from.GetFolder(), "");
        EXPECT_EQ(from.GetHref(), "");
        EXPECT_EQ(from.GetItem(), "");
        EXPECT_EQ(from.GetFile(), "");
        EXPECT_FALSE(from.IsLocal());
        EXPECT_TRUE(from.IsEnabled());
        // Setting a folder on the emptied link must give it a text of its own, and leave the new
        // owner and the earlier copy with "f".
        from.SetFolder("g");
        EXPECT_EQ(to.GetFolder(), "f");
        EXPECT_EQ(copy.GetFolder(), "f");
    }
}

TEST(Link, CopiesAreValuesOfTheirOwn) {
    // Copies share the folder and href they were made with; each change stays with its link.
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(CLink&);
        const char* href;
        const char* folder;
    };
    const Case cases[] = {
        {"folder", [](CLink& l) { l.SetFolder("g"); }, "http://h", "g"},
        {"href", [](CLink& l) { l.SetHref("http://i"); }, "http://i", "f"},
        {"both emptied",
         [](CLink& l) {
             l.SetHref("");
             l.SetFolder("");
         },
         "", ""},
        {"same texts again",
         [](CLink& l) {
             // The text comes from the link's own getter, so a setter is tried with the very value
             // that it replaces.
             l.SetHref(l.GetHref());
             l.SetFolder(l.GetFolder());
         },
         "http://h", "f"},
        {"item and file",
         [](CLink& l) {
             l.SetItem("b");
             l.SetFile("cps.xml");
         },
         "http://h", "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CLink original = makeLink("http://h", "f", false, true, "nvs.xml", "a");
        // Changes the copy in one pass and its source in the other, since sharing must protect
        // both sides alike.
        for (bool changeCopy : {true, false}) {
            CLink a = original;
            CLink b = a;
            CLink& changed = changeCopy ? b : a;
            const CLink& kept = changeCopy ? a : b;
            c.change(changed);
            // The changed link shows the new texts and the kept one all its old ones, so a write
            // into shared storage would be noticed here.
            EXPECT_EQ(changed.GetHref(), c.href);
            EXPECT_EQ(changed.GetFolder(), c.folder);
            EXPECT_EQ(kept.GetHref(), "http://h");
            EXPECT_EQ(kept.GetFolder(), "f");
            EXPECT_EQ(kept.GetItem(), "a");
            EXPECT_EQ(kept.GetFile(), "nvs.xml");
            // Changed again, now holding its texts alone.
            c.change(changed);
            EXPECT_EQ(changed.GetHref(), c.href);
            EXPECT_EQ(changed.GetFolder(), c.folder);
            EXPECT_EQ(kept.GetFolder(), "f");
        }
        // This link has never been copied, so its first change already works on texts that no
        // other link holds.
        CLink solo = makeLink("http://h", "f", false, true, "nvs.xml", "a");
        c.change(solo);
        EXPECT_EQ(solo.GetHref(), c.href);
        EXPECT_EQ(solo.GetFolder(), c.folder);
        EXPECT_EQ(original.GetFolder(), "f");
    }
    // Links order by their texts, whether they share them or hold equal ones of their own.
    const CLink shared = makeLink("http://h", "f", false, true, "nvs.xml", "a");
    CLink other = shared;
    // Sets the same text again, so that the two links are equal by content whether or not they
    // still share storage.
    other.SetFolder("f");
    EXPECT_FALSE(shared < other);
    EXPECT_FALSE(other < shared);
    CLink copy = shared;
    copy.SetFile("cps.xml");
    EXPECT_LT(copy, shared);
    copy = shared;
    copy.SetHref("http://a");
    EXPECT_LT(copy, shared);
    // A default link and one made from two empty texts are equal, so a set cannot hold both.
    EXPECT_FALSE(CLink() < CLink("", ""));
    EXPECT_FALSE(CLink("", "") < CLink());
}

// The "from" link takes href, folder and both flags from the set's location, while item and file
// come from the arguments. The location starts with "old" and "old.xml" to show that they are
// replaced. The "to" link begins as a default one.
TEST(CrossReference, FromIsTheSetsLocationForTheItem) {
    CLink location = makeLink("http://x", "9fffff0102030405-6", true, false, "old.xml", "old");
    const FakeSet set(location);
    const drf::CCrossReference ref(set, "SNVT_temp", "nvs.xml");
    const CLink& from = ref.GetFrom();
    EXPECT_EQ(from.GetHref(), "http://x");
    EXPECT_EQ(from.GetFolder(), "9fffff0102030405-6");
    EXPECT_EQ(from.GetItem(), "SNVT_temp");
    EXPECT_EQ(from.GetFile(), "nvs.xml");
    EXPECT_TRUE(from.IsLocal());
    EXPECT_FALSE(from.IsEnabled());
    EXPECT_TRUE(ref.GetTo().GetFolder().empty());
    EXPECT_TRUE(ref.GetTo().IsEnabled());
}

TEST(CrossReference, ResetMakesItAsNewForAnotherItem) {
    // A cross reference used for one item, its "to" filled by a resolution, then made anew for
    // another item of another set: as a new one for that item, whatever the first held.
    const FakeSet first(makeLink("http://x", "9fffff0102030405-6", true, false, "", ""));
    // Differs from the first set in href, folder and both flags, so a field that Reset leaves
    // behind cannot match by chance.
    const FakeSet second(makeLink("", "/out/Other", false, true, "", ""));
    drf::CCrossReference ref(first, "UNVT_a_name_that_needs_room_of_its_own", "cps.xml");
    // GetTo gives access to the link itself, so the target is filled in place.
    ref.GetTo() = makeLink("http://y", "k", true, false, "nvs.xml", "SNVT_some_long_referee");
    ref.Reset(second, "UNVT_b", "nvs.xml");
    const drf::CCrossReference fresh(second, "UNVT_b", "nvs.xml");
    // Pairs of pointers let one loop compare both ends without copying a link. All six fields are
    // compared one by one, because the link order would miss a difference in the flags.
    for (const auto& [got, want] :
         {std::pair{&ref.GetFrom(), &fresh.GetFrom()}, std::pair{&ref.GetTo(), &fresh.GetTo()}}) {
        EXPECT_EQ(got->GetHref(), want->GetHref());
        EXPECT_EQ(got->GetFolder(), want->GetFolder());
        EXPECT_EQ(got->GetItem(), want->GetItem());
        EXPECT_EQ(got->GetFile(), want->GetFile());
        EXPECT_EQ(got->IsLocal(), want->IsLocal());
        EXPECT_EQ(got->IsEnabled(), want->IsEnabled());
    }
    // Fixed values besides the comparison, so that the test does not rest only on the two objects
    // agreeing with each other.
    EXPECT_EQ(ref.GetFrom().GetFolder(), "/out/Other");
    EXPECT_TRUE(ref.GetTo().GetItem().empty());
    EXPECT_TRUE(ref.GetTo().IsEnabled());
}

// Follows one item from no links to several: AddLink tells whether a link was new, and WriteRefs
// puts the links under one "refs" element, sorted by item and not by the order of adding.
TEST(Reportable, WritesRefsInLinkOrder) {
    drf::CReportable item(7);
    EXPECT_EQ(item.GetIndex(), 7);
    const FakeSet set;
    xml::CElement parent("parent");
    item.WriteRefs(set, parent);
    EXPECT_TRUE(parent.GetChildren().empty());  // no links, no "refs"

    EXPECT_TRUE(item.AddLink(makeLink("http://h", "b-1", false, true, "cps.xml", "UCPT_b")));
    EXPECT_TRUE(item.AddLink(makeLink("", "/out/A&B", true, true, "nvs.xml", "UNVT_a")));
    // A link without an item is accepted and held, but it adds no "ref" to the output below.
    EXPECT_TRUE(item.AddLink(makeLink("http://h", "c-1", false, true, "nvs.xml", "")));
    // Equal to the first link but for its flags, so it is refused and the enabled one stays, which
    // is why the output still has its address.
    EXPECT_FALSE(item.AddLink(makeLink("http://h", "b-1", true, false, "cps.xml", "UCPT_b")));
    item.WriteRefs(set, parent);
    // Stops the test on failure, since taking the front of an empty list would be undefined.
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    std::string out;
    parent.GetChildren().front().Write(out);
    // "UCPT_b" comes before "UNVT_a" because "C" sorts before "N". The ampersand of the folder is
    // escaped in the attribute.
    EXPECT_EQ(out,
              "<refs>\n"
              "<ref href=\"http://h/b-1/cps.xml\">UCPT_b</ref>\n"
              "<ref href=\"file:///out/A&amp;B/nvs.xml\">UNVT_a</ref>\n"
              "</refs>\n");
}

TEST(Reportable, HoldsEachLinkOnceAndWritesThemInOrderWhateverTheOrderAdded) {
    // Links as many items of several sets leave on one referee, in the order references meet
    // them: before, after and between those held, and again with other flags. A few sets leave
    // a few links; many sets many.
    struct Case {
        const char* folder;
        const char* file;
        const char* item;
        bool enabled;
        bool added;
    };
    // Eight of the twelve rows are new links and four repeat an earlier one with the enabled flag
    // off. One set thus gives 8 links, and five sets give 40.
    const Case cases[] = {
        {"b-1", "nvs.xml", "UNVT_m", true, true},   {"a-1", "nvs.xml", "UNVT_m", true, true},
        {"c-1", "nvs.xml", "UNVT_m", true, true},   {"a-1", "nvs.xml", "UNVT_m", false, false},
        {"b-1", "cps.xml", "UNVT_m", true, true},   {"a-1", "nvs.xml", "UNVT_a", true, true},
        {"z-9", "nvs.xml", "UNVT_z", true, true},   {"c-1", "nvs.xml", "UNVT_m", false, false},
        {"a-1", "nvs.xml", "UNVT_a", false, false}, {"b-1", "fps.xml", "UNVT_m", true, true},
        {"a-2", "nvs.xml", "UNVT_m", true, true},   {"z-9", "nvs.xml", "UNVT_z", false, false},
    };
    const FakeSet set;
    for (int sets : {1, 2, 5}) {
        SCOPED_TRACE(sets);
        drf::CReportable item;
        // The model to compare with: a standard set in link order, which likewise keeps the first
        // of equal links.
        std::set<CLink> expected;
        // Set by set, as resolution walks them; the last set first again at the end.
        for (int round = 0; round <= sets; ++round) {
            // With two sets, the rounds use the prefixes 0, 1 and 1: the extra round repeats the
            // last set.
            const std::string prefix = std::to_string(round == sets ? sets - 1 : round);
            for (const Case& c : cases) {
                SCOPED_TRACE(prefix + c.folder + "/" + c.file + " " + c.item);
                const CLink link =
                    makeLink("http://h", prefix + c.folder, false, c.enabled, c.file, c.item);
                // In the extra round every link is already held, so AddLink must refuse them all.
                EXPECT_EQ(item.AddLink(link), c.added && round < sets);
                expected.insert(link);
            }
        }
        EXPECT_EQ(item.GetLinks().size(), expected.size());
        for (const CLink& link : item.GetLinks()) {
            EXPECT_EQ(expected.count(link), 1u);
        }
        // In link order, and the first of equal links stays: none of the later ones was
        // enabled, so each writes its address.
        xml::CElement written("parent");
        item.WriteRefs(set, written);
        xml::CElement wanted("parent");
        xml::CElement* refs = wanted.AddChild("refs");
        for (const CLink& link : expected) {
            // Writes the model's links one by one under a "refs" element made by hand, so the
            // comparison covers both the order and the wrapping element.
            link.WriteRef(set, *refs);
        }
        std::string got;
        std::string want;
        written.Write(got);
        wanted.Write(want);
        EXPECT_EQ(got, want);
        // A "ref" without attributes would mean that a disabled duplicate had replaced the enabled
        // link held before it.
        EXPECT_EQ(want.find("<ref>"), std::string::npos);
    }
}
