// Tests of a resource file set: label and location, options, loading, references into it.
#include <gtest/gtest.h>

#include <filesystem>

#include "quirram/model/core/recording_report.h"
#include "quirram/model/items/cpt.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/sets/catalog.h"
#include "sets_fixture.h"

namespace {

using setstest::FixtureSet;

// Needed by the tests that work on the sample catalog. The others build small catalogs in a
// temporary folder or use a set without any catalog.
const std::string kSamples = std::string(MIRABUS_SAMPLES_DIR) + "/Types";

// The ID is chosen so that each scope cuts it differently and the mask can be read off the label.
// Such a set is in no catalog; path need not exist for tests of labels and options.
drf::CSet MakeSet(const char* path, uint32_t scope) {
    uint8_t pid[8] = {0x9F, 0xFF, 0xFF, 0x05, 0x00, 0x01, 0x02, 0x03};
    return drf::CSet(pid, path, scope, false);
}

// From 9F:FF:FF:05:00:01:02:03, scope 0 leaves just 90, scope 1 adds 05:00 in bytes four and five,
// scope 3 keeps the first three bytes and scope 6 keeps them all.
TEST(Set, LabelAndLocationByScope) {
    struct Case {
        uint32_t scope;
        const char* label;
        const char* href;
        const char* folder;
    };
    // The rows hold pointers into this string, so it must outlive the table. Its name does not
    // hide the namespace, because a name before :: is looked up among namespaces and types.
    const std::string std = quirram::GetStdWebHref();
    const Case cases[] = {
        {0, "my set 90:00:00:00:00:00:00:00-0", std.c_str(), "0000000000000000-0"},
        {1, "my set 90:00:00:05:00:00:00:00-1", std.c_str(), "0000000000000000-0"},
        {3, "my set 9F:FF:FF:00:00:00:00:00-3", "", "9fffff0000000000-3"},
        {6, "my set 9F:FF:FF:05:00:01:02:03-6", "", "9fffff0500010203-6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        drf::CSet set = MakeSet("/Data/My Set.TYP", c.scope);
        EXPECT_EQ(set.GetLabel(), c.label);
        EXPECT_EQ(set.GetTitle()[0], 'M');
        // Appended behind a text, the label's own first letter is the one raised.
        std::string title = "set ";
        set.AppendTitle(title);
        // Skips the first letter of the label, lower-case m, because the title raises it. The text
        // already in the string must stay as it was.
        EXPECT_EQ(title, "set M" + std::string(c.label + 1));
        // Up to scope 2 the standard location stands and both arguments are ignored. Above that
        // the given folder is taken, while the href stays empty.
        set.InitLocation("http://elsewhere", "given");
        EXPECT_EQ(set.GetLocation().GetHref(), c.scope <= 2 ? c.href : "");
        EXPECT_EQ(set.GetLocation().GetFolder(), c.scope <= 2 ? c.folder : "given");
        // Without arguments the folder is derived from the set: the key for scopes 3 and 6, and
        // one shared folder for the standard scopes, so scope 1 also ends in -0.
        set.InitLocation();
        EXPECT_EQ(set.GetLocation().GetHref(), c.href);
        EXPECT_EQ(set.GetLocation().GetFolder(), c.folder);
        EXPECT_EQ(set.GetName(), "/Data/My Set.TYP");
    }
}

TEST(Set, LabelOfAPathIsTheLabelOfItsSet) {
    // The catalog labels each listed file by its path alone and must find the set that an
    // identity of that file would have.
    struct Case {
        const char* path;
        const char* label;
    };
    // The base starts after the last slash or backslash and ends at the last dot within it. So
    // /dir.v2/base keeps its name whole, b.c.enu loses just .enu, and a file called .enu has an
    // empty base, leaving a label that begins with the blank.
    const Case cases[] = {
        {"/Data/My Set.TYP", "my set 9F:FF:FF:00:00:00:00:00-3"},
        {"C:\\Win\\Name.Fpt", "name 9F:FF:FF:00:00:00:00:00-3"},
        {"/dir.v2/base", "base 9F:FF:FF:00:00:00:00:00-3"},
        {"/a/b.c.enu", "b.c 9F:FF:FF:00:00:00:00:00-3"},
        {"noext", "noext 9F:FF:FF:00:00:00:00:00-3"},
        {"/a/.enu", " 9F:FF:FF:00:00:00:00:00-3"},
        {"", " 9F:FF:FF:00:00:00:00:00-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        drf::CSet set = MakeSet(c.path, 3);
        EXPECT_EQ(set.GetLabel(), c.label);
        // LabelOf is given the set's own ID, which is already masked, so the two ways to a label
        // differ only in how they treat the path.
        EXPECT_EQ(drf::CSet::LabelOf(c.path, set.GetProgramId(), 3), c.label);
    }
}

// Sets are found by label, so taking over the name of another of its files must not change the
// label. The new name keeps its case, as the file name shows.
TEST(Set, TakeNameKeepsTheLabel) {
    drf::CSet set = MakeSet("/Data/hollen.typ", 6);
    const std::string label = set.GetLabel();
    set.TakeName("/Data/HOLLEN.enu");
    EXPECT_EQ(set.GetName(), "/Data/HOLLEN.enu");
    EXPECT_EQ(set.GetLabel(), label);
    EXPECT_EQ(set.GetFileName(false, true, true), "HOLLEN.enu");
}

TEST(Set, ApplyReportOptions) {
    struct Case {
        const char* name;
        bool local, exclude, hosting;
        const char* storedHref;
        bool ok;
        const char* href;    // of the report location
        const char* stored;  // the stored per-set href afterwards
        const char* folder;  // the report folder
    };
    // A local report uses the output folder as its base; a remote one needs a stored href and
    // fails without it. Hosting changes the href in links to the host, while the stored href and
    // the folder written to stay /out. Excluding the set turns hosting off for it, so the href is
    // /out again.
    const Case cases[] = {
        {"local defaults", true, false, false, "", true, "/out", "/out", "/out/9fffff0000000000-3"},
        {"remote without href", false, false, false, "", false, "", "", "9fffff0000000000-3"},
        {"remote with href", false, false, false, "http://r", true, "http://r", "http://r",
         "http://r/9fffff0000000000-3"},
        {"hosting", true, false, true, "", true, "http://host/x", "/out",
         "/out/9fffff0000000000-3"},
        {"hosting excluded", true, true, true, "", true, "/out", "/out", "/out/9fffff0000000000-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drf::CCatalog catalog;
        drf::CSet set = MakeSet("/d/s.typ", 3);
        CPersist prefs;
        prefs.SetOutputFolder("/out");
        prefs.SetHost("http://host/x");
        prefs.SetPrepareForHosting(c.hosting);
        // The per-set options are stored under the label, so they reach the set only if the label
        // is the one the set itself reports.
        prefs.SetLocal(set.GetLabel(), c.local);
        prefs.SetExclude(set.GetLabel(), c.exclude);
        prefs.SetHref(set.GetLabel(), c.storedHref);
        std::string err;
        EXPECT_EQ(set.ApplyReportOptions(catalog, prefs, &err), c.ok);
        if (!c.ok) {
            EXPECT_EQ(err,
                      "Remote report requested but no base location provided for set s "
                      "9F:FF:FF:00:00:00:00:00-3");
        }
        // Also checked after the failure: the href is then empty, but the folder name is still
        // derived and stored.
        EXPECT_EQ(set.GetLocation().GetHref(), c.href);
        EXPECT_EQ(set.GetLocation().GetFolder(), "9fffff0000000000-3");
        EXPECT_EQ(prefs.GetHref(set.GetLabel()), c.stored);
        EXPECT_EQ(prefs.GetFolder(set.GetLabel()), "9fffff0000000000-3");
        EXPECT_EQ(set.IsExcluded(), c.exclude);
        EXPECT_EQ(set.GetReportFolder(), c.folder);
        std::string path = "at ";
        // Must append to the text and not replace it, hence the words in front.
        set.AppendReportFolder(path);
        EXPECT_EQ(path, std::string("at ") + c.folder);
    }
}

// Starts each test with a fresh catalog of two sets: "a" with items of the four kinds, and "p"
// with profiles but no type file. Tests needing an unloaded set more than once copy *set, because
// a copy carries no items.
class SetLoad : public ::testing::Test {
protected:
    void SetUp() override {
        FixtureSet a{"a", "a", "80:01:23:00:00:00:00:00", 3};
        a.nvts = {1, 3};  // index 2 does not validate
        a.cpts = 2;
        a.enums = 1;
        a.fpts = 2;
        FixtureSet p{"p", "p", "80:01:23:00:00:00:00:00", 3};
        p.typ = false;
        setstest::writeCatalog(dir.path(), {a, p});
        // A fatal failure here keeps the test body from running, so the tests may use set and
        // profiles without checking them.
        ASSERT_TRUE(catalog.Open(dir.path(), 1));
        set = catalog.FindSet("a 80:01:23:00:00:00:00:00-3");
        profiles = catalog.FindSet("p 80:01:23:00:00:00:00:00-3");
        ASSERT_NE(set, nullptr);
        ASSERT_NE(profiles, nullptr);
    }

    // Returns the names in the order GetItems yields them, so the comparisons cover the order too.
    std::vector<std::string> Names(const drf::CSet& s, uint32_t kind) {
        std::vector<std::string> names;
        for (const auto& entry : s.GetItems(kind)) {
            names.push_back(entry.first);
        }
        return names;
    }

    testsupport::TempDir dir;
    // Declared before the catalog and so destroyed after it: the items in the sets go before the
    // factory that made them.
    setstest::FakeFactory factory;
    drf::CCatalog catalog;
    // Points into the catalog, as does profiles. Both hold only while the catalog is neither
    // closed nor opened again.
    drf::CSet* set = nullptr;
    drf::CSet* profiles = nullptr;
};

TEST_F(SetLoad, WholeSetLoadsEveryValidatedItemOnce) {
    std::string err = "untouched";
    EXPECT_TRUE(set->Load(catalog, drf::kReportSet, "*", &err));
    EXPECT_EQ(Names(*set, drf::kNvtItem), (std::vector<std::string>{"nvt1", "nvt3"}));
    EXPECT_EQ(Names(*set, drf::kCptItem), (std::vector<std::string>{"cpt1", "cpt2"}));
    EXPECT_EQ(Names(*set, drf::kEnumItem), (std::vector<std::string>{"enum1"}));
    EXPECT_EQ(Names(*set, drf::kFptItem), (std::vector<std::string>{"fpt1", "fpt2"}));
    // Two network variables, two configuration properties, one enumeration and two profiles make 7
    // calls. Index 2, which does not validate, never reaches the factory.
    EXPECT_EQ(factory.calls.size(), 7u);
    // Loading from the type file also binds the set's formatter, which is recorded like a loaded
    // kind under the name "*".
    EXPECT_TRUE(set->IsLoaded(drf::kFormatterBound, "*"));
    EXPECT_EQ(set->GetFormatter().GetTypePath(), dir.path() + "/a/a.typ");
    EXPECT_EQ(set->GetFormatter().GetFormatPath(), dir.path() + "/a/a.fmt");
    // Loaded kinds answer false without a text and load nothing.
    EXPECT_FALSE(set->Load(catalog, drf::kReportNvts, "*", &err));
    // Neither the successful load nor the one that had nothing to do wrote a text, so false with
    // err unchanged means loaded before and is no failure.
    EXPECT_EQ(err, "untouched");
    // Asking for one item after the whole set must also count as loaded; the call count below
    // shows that nothing was fetched again.
    EXPECT_TRUE(set->Load(catalog, drf::kReportNvt, "nvt3", &err) == false);
    EXPECT_EQ(factory.calls.size(), 7u);
    EXPECT_TRUE(set->HasItems());
}

TEST_F(SetLoad, AssignedSetDropsItsItemsAndLoadsAgain) {
    // A set that is assigned another loses what it loaded, and what it loads then is found as
    // before, however often that happens.
    const drf::CSet unloaded = *set;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::string err;
        EXPECT_TRUE(set->Load(catalog, drf::kReportSet, "*", &err));
        EXPECT_EQ(Names(*set, drf::kNvtItem), (std::vector<std::string>{"nvt1", "nvt3"}));
        EXPECT_EQ(Names(*set, drf::kFptItem), (std::vector<std::string>{"fpt1", "fpt2"}));
        ASSERT_NE(set->FindItem(drf::kNvtItem, 3), nullptr);
        EXPECT_EQ(set->FindItem(drf::kNvtItem, 3)->GetItemName(), "nvt3");
        *set = unloaded;
        // Assignment replaces the content in place, so the pointer set stays valid. Items, index
        // lookup and load marks must go together: a mark left behind would stop the next round
        // from loading.
        EXPECT_FALSE(set->HasItems());
        EXPECT_EQ(set->FindItem(drf::kNvtItem, 3), nullptr);
        EXPECT_FALSE(set->IsLoaded(drf::kReportSet, "*"));
    }
}

TEST_F(SetLoad, ProfileOnlySetLoadsItsProfiles) {
    std::string err;
    EXPECT_TRUE(profiles->Load(catalog, drf::kReportSet, "*", &err));
    // One profile is what the fixture writes when the number is not set, as here for "p".
    EXPECT_EQ(Names(*profiles, drf::kFptItem), (std::vector<std::string>{"fpt1"}));
    EXPECT_TRUE(Names(*profiles, drf::kNvtItem).empty());
    // Profiles do not bind the formatter.
    EXPECT_FALSE(profiles->IsLoaded(drf::kFormatterBound, "*"));
}

TEST_F(SetLoad, FailingItemIsLeftOutAndLaterItemsLoad) {
    struct Case {
        const char* name;
        std::set<uint32_t> failing;
        std::vector<std::string> loaded;
    };
    const Case cases[] = {
        {"first fails", {1}, {"cpt2"}},
        {"last fails", {2}, {"cpt1"}},
        {"all fail", {1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a set that has loaded nothing, since a kind is tried just once per set.
        drf::CSet fresh = *set;
        factory.calls.clear();
        // Holds the indices at which the fake factory fails. With index 1 failing, cpt2 must still
        // arrive.
        factory.failing = c.failing;
        std::string err = "x";
        // One failing item makes the result false even though others were loaded, and err is
        // emptied rather than filled. Callers have to look at the items to see what they got.
        EXPECT_FALSE(fresh.Load(catalog, drf::kReportCpts, "*", &err));
        EXPECT_EQ(err, "");
        EXPECT_EQ(Names(fresh, drf::kCptItem), c.loaded);
        // Every validated index is tried once, whatever failed before it.
        EXPECT_EQ(factory.calls.size(), 2u);
        // The kind counts as loaded even when nothing came of it, so a failing item is not tried
        // again with each request.
        EXPECT_TRUE(fresh.IsLoaded(drf::kReportCpts, "*"));
    }
}

TEST_F(SetLoad, UnreadableFilesAreWarnedAboutOncePerFile) {
    // The catalog was read in SetUp and still lists both files, so the trouble appears at loading:
    // one file is gone, the other is not well-formed XML.
    std::filesystem::remove(dir.path() + "/a/a.typ");
    testsupport::writeFile(dir.path() + "/a/a.fpt", "<profiles");
    quirram::CRecordingReport report;
    drf::CSet fresh = *set;
    std::string err;
    EXPECT_FALSE(fresh.Load(catalog, drf::kReportSet, "*", &err));
    EXPECT_TRUE(fresh.GetItems(drf::kNvtItem).empty());
    EXPECT_TRUE(fresh.GetItems(drf::kFptItem).empty());
    // Three kinds ask for the type file, one for the profile file: one line each.
    ASSERT_EQ(report.lines.size(), 2u);
    const std::string label = "a 80:01:23:00:00:00:00:00-3";
    const std::string typeLine = "Warning: Cannot read the type file " + dir.path() +
                                 "/a/a.typ of resource file set " + label + ": ";
    const std::string fptLine = "Warning: Cannot read the functional profile file " + dir.path() +
                                "/a/a.fpt of resource file set " + label + ": ";
    EXPECT_EQ(report.lines[0].level, 1);
    // A search that may match only at position 0 tests for a prefix. What follows is the reason,
    // whose wording is not fixed here; the next check just asks that there is one.
    EXPECT_EQ(report.lines[0].text.rfind(typeLine, 0), 0u) << report.lines[0].text;
    EXPECT_GT(report.lines[0].text.size(), typeLine.size());
    EXPECT_EQ(report.lines[1].level, 1);
    EXPECT_EQ(report.lines[1].text.rfind(fptLine, 0), 0u) << report.lines[1].text;
    // Asking again says nothing more.
    fresh.Load(catalog, drf::kReportNvt, "nvt1", &err);
    EXPECT_EQ(report.lines.size(), 2u);
}

TEST_F(SetLoad, OneItemByNameAndUnknownType) {
    std::string err;
    EXPECT_TRUE(set->Load(catalog, drf::kReportEnum, "enum1", &err));
    EXPECT_EQ(Names(*set, drf::kEnumItem), (std::vector<std::string>{"enum1"}));
    // A single item from the type file binds the formatter just as the whole kind does.
    EXPECT_TRUE(set->IsLoaded(drf::kFormatterBound, "*"));
    // A report type without a loader is a failure with a text, unlike a kind already loaded, which
    // is false without one.
    EXPECT_FALSE(set->Load(catalog, 42, "thing", &err));
    EXPECT_EQ(err, "Loading of resources type 42 (thing) is not implemeted yet.");
}

TEST_F(SetLoad, ItemsLoadedOutOfOrderAreFoundByIndexAndKey) {
    std::string err;
    // The higher number is loaded first, so an item filed by arrival instead of by its index would
    // be found under the wrong number.
    for (const char* name : {"fpt2", "fpt1"}) {
        ASSERT_TRUE(set->Load(catalog, drf::kReportFpt, name, &err)) << name;
    }
    for (const char* name : {"nvt3", "nvt1"}) {
        ASSERT_TRUE(set->Load(catalog, drf::kReportNvt, name, &err)) << name;
    }
    struct Case {
        uint32_t kind, number;
        bool byKey;
        const char* name;  // null: none
    };
    // Profiles answer to an index and to a key; the fixture's keys are 20000 plus the index, so
    // 20002 is fpt2 by key but no index, and 2 is no key. Index 2 was never valid, 4 and 0 are out
    // of range, no cpt has been loaded, and kind 5 does not exist: each gives null.
    const Case cases[] = {
        {drf::kNvtItem, 1, false, "nvt1"},     {drf::kNvtItem, 3, false, "nvt3"},
        {drf::kNvtItem, 2, false, nullptr},    {drf::kNvtItem, 4, false, nullptr},
        {drf::kNvtItem, 0, false, nullptr},    {drf::kFptItem, 1, false, "fpt1"},
        {drf::kFptItem, 2, false, "fpt2"},     {drf::kFptItem, 20001, true, "fpt1"},
        {drf::kFptItem, 20002, true, "fpt2"},  {drf::kFptItem, 20002, false, nullptr},
        {drf::kFptItem, 2, true, nullptr},     {drf::kCptItem, 1, false, nullptr},
        {drf::kNvtItem, 20001, true, nullptr}, {5, 1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + ":" + std::to_string(c.number));
        drf::CSetItem* item = set->FindItem(c.kind, c.number, c.byKey);
        if (c.name == nullptr) {
            EXPECT_EQ(item, nullptr);
        } else {
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetItemName(), c.name);
        }
    }
    // Loaded items answer for their one-item report type only.
    EXPECT_TRUE(set->IsLoaded(drf::kReportNvt, "nvt3"));
    EXPECT_FALSE(set->IsLoaded(drf::kReportCpt, "nvt3"));
    EXPECT_FALSE(set->IsLoaded(drf::kReportNvts, "nvt3"));
    EXPECT_FALSE(set->IsLoaded(drf::kReportNvt, "nvt2"));
    // What is filed is not asked of the library again, by index, key or name.
    factory.calls.clear();
    uint32_t counter = 0;
    // The number is an index for a network variable but a key for a profile, as in references
    // between items.
    for (auto [kind, number] : {std::pair{drf::kNvtItem, 3u}, std::pair{drf::kFptItem, 20002u}}) {
        drf::CCrossReference xref(*set, "x", "x.xml");
        EXPECT_TRUE(set->ResolveLink(catalog, kind, number, counter, xref, nullptr, &err));
    }
    EXPECT_FALSE(set->Load(catalog, drf::kReportFpt, "fpt2", &err));
    // The counter counts new loads, so a reference to a filed item succeeds and leaves it at 0.
    EXPECT_EQ(counter, 0u);
    EXPECT_TRUE(factory.calls.empty());
}

TEST_F(SetLoad, RegistryKeepsMarksOfAnyTypeAndName) {
    struct Case {
        const char* name;
        int32_t kind;
        const char* item;
        bool bindsFormatter;
    };
    const Case cases[] = {
        {"one item not loaded here", drf::kReportNvt, "elsewhere", true},
        {"whole kind", drf::kReportCpts, "*", true},
        {"profiles", drf::kReportFpt, "fpt1", false},
        {"other type", 42, "thing", false},
        {"other type, whole", 42, "*", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drf::CSet fresh = *set;
        EXPECT_FALSE(fresh.IsLoaded(c.kind, c.item));
        // Marked twice to show that repeating a mark does no harm.
        fresh.MarkLoaded(c.kind, c.item);
        fresh.MarkLoaded(c.kind, c.item);
        EXPECT_TRUE(fresh.IsLoaded(c.kind, c.item));
        EXPECT_FALSE(fresh.IsLoaded(c.kind + 1, c.item));
        // Expects opposite values: a mark for one name must not count as the whole kind, while a
        // mark for "*" must.
        EXPECT_NE(fresh.IsLoaded(c.kind, "*"), std::string(c.item) != "*");
        // Kinds read from the type file bring the formatter with them; a profile or an unknown
        // type does not.
        EXPECT_EQ(fresh.IsLoaded(drf::kFormatterBound, "*"), c.bindsFormatter);
        EXPECT_FALSE(fresh.HasItems());
        drf::CSet copy = fresh;
        // Marks are dropped on copying, like items: a copy that kept them would claim items it
        // does not have and never load them.
        EXPECT_FALSE(copy.IsLoaded(c.kind, c.item));
    }
    // A marked item is loaded before: asking for it loads nothing.
    drf::CSet fresh = *set;
    // The mark alone decides. The item is not in the set, yet neither the factory is called nor a
    // text written.
    fresh.MarkLoaded(drf::kReportFpt, "fpt1");
    std::string err = "untouched";
    factory.calls.clear();
    EXPECT_FALSE(fresh.Load(catalog, drf::kReportFpt, "fpt1", &err));
    EXPECT_EQ(err, "untouched");
    EXPECT_TRUE(factory.calls.empty());
}

TEST(Set, SelectedKinds) {
    drf::CSet set = MakeSet("/d/s.typ", 3);
    EXPECT_FALSE(set.IsKindSelected(drf::kReportNvt, drf::kReportNvts));
    set.SelectKind(drf::kReportNvts, true);
    set.SelectKind(drf::kReportNvts, true);
    // Taking back a kind that was never selected must be harmless.
    set.SelectKind(drf::kReportCpt, false);
    struct Case {
        int32_t type, alternative;
        bool selected;
    };
    // A kind is selected if either type of the pair is, in whichever order they are given. Here -1
    // stands for no alternative and must not match by itself.
    const Case cases[] = {
        {drf::kReportNvts, -1, true},
        {drf::kReportNvt, -1, false},
        {drf::kReportNvt, drf::kReportNvts, true},
        {drf::kReportNvts, drf::kReportNvt, true},
        {drf::kReportCpt, drf::kReportCpts, false},
        {-1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.alternative));
        EXPECT_EQ(set.IsKindSelected(c.type, c.alternative), c.selected);
    }
    // One removal undoes the two selections above, so selections are kept as a set and not
    // counted.
    set.SelectKind(drf::kReportNvts, false);
    EXPECT_FALSE(set.IsKindSelected(drf::kReportNvts));
    set.SelectKind(drf::kReportSet, true);
    // Selections travel with a copy, whereas items and load marks do not.
    drf::CSet copy(set);
    EXPECT_TRUE(copy.IsKindSelected(drf::kReportSet));
    EXPECT_FALSE(copy.IsKindSelected(drf::kReportNvts));
}

TEST_F(SetLoad, ResolveLinkIntoTheSet) {
    struct Case {
        const char* name;
        bool excluded;
        bool autoDeps;
        bool selected;
        bool running;
        bool ok;
        size_t jobs;
        const char* href;
    };
    // A job is queued just in the first row: dependencies are on, the kind is not already selected
    // for the report, the set is not excluded and a report is running. Without a running report
    // the call fails, though the item is still loaded and linked.
    const Case cases[] = {
        {"dependency queued", false, true, false, true, true, 1, "/out"},
        {"kind selected", false, true, true, true, true, 0, "/out"},
        {"no dependencies", false, false, false, true, true, 0, "/out"},
        {"excluded set", true, true, false, true, true, 0, ""},
        {"no running report", false, true, false, false, false, 0, "/out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drf::CSet target = *set;
        CPersist prefs;
        prefs.SetOutputFolder("/out");
        prefs.SetAutoDependencies(c.autoDeps);
        prefs.SetExclude(target.GetLabel(), c.excluded);
        // Must come before ResolveLink, which does not receive the preferences and sees the
        // exclusion and the dependency setting through the set.
        target.ApplyReportOptions(catalog, prefs, nullptr);
        target.SelectKind(drf::kReportCpts, c.selected);
        // Creating the report registers it as the batch manager; with null there is none, which is
        // the failing case.
        auto report = c.running ? std::make_unique<quirram::CRecordingReport>() : nullptr;
        drf::CCrossReference xref(*profiles, "UFPT_p1", "fps.xml");
        drf::CSetItem* referee = nullptr;
        uint32_t counter = 0;
        std::string err;
        EXPECT_EQ(target.ResolveLink(catalog, drf::kCptItem, 2, counter, xref, &referee, &err),
                  c.ok);
        EXPECT_EQ(counter, 1u);
        ASSERT_NE(referee, nullptr);
        EXPECT_EQ(referee->GetItemName(), "cpt2");
        EXPECT_EQ(xref.GetTo().GetItem(), "cpt2");
        EXPECT_EQ(xref.GetTo().GetFile(), "cps.xml");
        EXPECT_EQ(xref.GetTo().GetHref(), c.href);
        // A link into an excluded set is still made but disabled, and its href stays empty.
        EXPECT_EQ(xref.GetTo().IsEnabled(), !c.excluded);
        EXPECT_EQ(referee->GetReportable().GetLinks().size(), 1u);
        if (report) {
            ASSERT_EQ(report->jobs.size(), c.jobs);
            if (c.jobs != 0) {
                // The set is asked for one item, so the job is for the one-item type and not for
                // the whole kind.
                EXPECT_EQ(report->jobs[0].reportType, drf::kReportCpt);
                EXPECT_EQ(report->jobs[0].itemName, "cpt2");
            }
        } else {
            EXPECT_EQ(err, "No batch manager registered");
        }
        // A second reference finds the item without loading it again.
        counter = 0;
        target.ResolveLink(catalog, drf::kCptItem, 2, counter, xref, &referee, &err);
        EXPECT_EQ(counter, 0u);
    }
}

TEST_F(SetLoad, ReferencesResolveAcrossSetsWithoutLoops) {
    // nvt1 of "a" refers to cpt1 of its own set and to fpt key 20001 of the same scope; the
    // referee cpt1 refers back to nvt1.
    factory.refs[{set->GetLabel(), drf::kNvtItem, 1}] = {{drf::kCptItem, 3, 3, 1},
                                                         {drf::kFptItem, 4, 3, 20001}};
    factory.refs[{set->GetLabel(), drf::kCptItem, 1}] = {{drf::kNvtItem, 3, 3, 1}};
    std::string err;
    ASSERT_TRUE(set->Load(catalog, drf::kReportNvt, "nvt1", &err));
    uint32_t counter = 0;
    EXPECT_TRUE(set->ResolveReferences(catalog, counter, &err));
    // Counts cpt1 and the profile with key 20001. The way back to nvt1 adds nothing because it was
    // loaded by name before, and that also ends the walk.
    EXPECT_EQ(counter, 2u);
    EXPECT_NE(set->FindItem(drf::kCptItem, 1), nullptr);
    EXPECT_NE(set->FindItem(drf::kFptItem, 20001, true), nullptr);
    auto* nvt = static_cast<setstest::FakeItem*>(set->FindItem(drf::kNvtItem, 1));
    // Two references give two recorded outcomes; a third would mean nvt1 had been resolved again
    // on the way back.
    ASSERT_EQ(nvt->resolved.size(), 2u);
    EXPECT_TRUE(nvt->resolved[0].ok);
    EXPECT_TRUE(nvt->resolved[1].ok);
    drf::CSetItem* cpt = nullptr;
    EXPECT_TRUE(set->FindCptByIndex(1, &cpt));
    EXPECT_EQ(cpt->GetItemName(), "cpt1");
}

TEST(Set, CopyKeepsOptionsButNoItems) {
    setstest::FakeFactory factory;
    drf::CCatalog catalog(kSamples, 1);
    drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(hollen, nullptr);
    std::string err;
    ASSERT_TRUE(hollen->Load(catalog, drf::kReportNvts, "*", &err));
    // Set after loading, so the copy is made from a set that has both an option and items and must
    // treat them differently.
    hollen->SetExcluded(true);
    drf::CSet copy(*hollen);
    EXPECT_EQ(copy.GetLabel(), hollen->GetLabel());
    EXPECT_TRUE(copy.IsExcluded());
    EXPECT_TRUE(hollen->HasItems());
    EXPECT_FALSE(copy.HasItems());
    EXPECT_FALSE(copy.IsLoaded(drf::kReportNvts, "*"));
}

TEST(Set, DeleteOldReportFileWarnsWhenItCannot) {
    quirram::CRecordingReport report;
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "nvs.xml", "x");
    drf::CSet set;
    // The first call removes the file and stays silent; the second finds none and must warn
    // instead of failing. The set itself plays no part, so a default one will do.
    set.DeleteOldReportFile(dir / "nvs.xml");
    EXPECT_TRUE(report.lines.empty());
    set.DeleteOldReportFile(dir / "nvs.xml");
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].level, 0);
    // The end of the text is the system's message for a missing file, so the comparison depends on
    // its wording.
    EXPECT_EQ(report.lines[0].text, "Warning: Removing old report file " + (dir / "nvs.xml") +
                                        " failed: No such file or directory");
}

}  // namespace

namespace {

// Uses no fake factory, so the items come from the standard one and the sample files are really
// read.
TEST(Set, StandardItemsLoadTheSampleSets) {
    drf::CCatalog catalog(kSamples, 1);
    EXPECT_EQ(drf::GetNewestCatalog(), &catalog);
    struct Case {
        const char* label;
        size_t nvts, cpts, enums, fpts;
    };
    // The numbers count the items in the sample files and have to follow when those files change.
    const Case cases[] = {
        {"stdtypes 80:00:00:00:00:00:00:00-0", 21, 11, 5, 7},
        {"hollen 80:01:23:00:00:00:00:00-3", 6, 4, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        drf::CSet* set = catalog.FindSet(c.label);
        ASSERT_NE(set, nullptr);
        std::string err;
        EXPECT_TRUE(set->Load(catalog, drf::kReportSet, "*", &err)) << err;
        EXPECT_EQ(set->GetItems(drf::kNvtItem).size(), c.nvts);
        EXPECT_EQ(set->GetItems(drf::kCptItem).size(), c.cpts);
        EXPECT_EQ(set->GetItems(drf::kEnumItem).size(), c.enums);
        EXPECT_EQ(set->GetItems(drf::kFptItem).size(), c.fpts);
    }
    drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    const drf::CCpt* cpt = nullptr;
    EXPECT_TRUE(hollen->FindCptByIndex(1, cpt));
    ASSERT_NE(cpt, nullptr);
    EXPECT_EQ(cpt->GetName(), "UCPT_valveStroke");
    // The pointer was set by the lookup before, so null afterwards shows that a failed lookup
    // clears it instead of leaving the old item.
    EXPECT_FALSE(hollen->FindCptByIndex(99, cpt));
    EXPECT_EQ(cpt, nullptr);

    // The items find sets of other scopes through the newest catalog.
    drf::IItemSet* found = nullptr;
    // This overload hands out the interface the items work with. Comparing it with the CSet
    // pointer from the catalog converts the latter to that interface first.
    EXPECT_TRUE(drf::GetNewestCatalog()->FindSetByReference(*hollen, drf::kFileType, 0, found));
    EXPECT_EQ(found, catalog.FindSet("stdtypes 80:00:00:00:00:00:00:00-0"));
    {
        drf::CCatalog inner;
        // An inner catalog takes over while it lives, and the outer one must be the newest again
        // once it is gone. Items looking up other scopes meanwhile would search the inner one.
        EXPECT_EQ(drf::GetNewestCatalog(), &inner);
    }
    EXPECT_EQ(drf::GetNewestCatalog(), &catalog);
}

}  // namespace
