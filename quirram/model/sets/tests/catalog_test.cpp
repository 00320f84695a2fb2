// Tests of the catalog: the walk into sets, their order and lookups, references across scopes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "quirram/model/core/recording_report.h"
#include "quirram/model/sets/catalog.h"
#include "sets_fixture.h"

namespace {

using setstest::FixtureSet;

// MIRABUS_SAMPLES_DIR comes from the build and must expand to something std::string accepts. The
// path ends without a slash, and the expected paths below are formed by appending "/hollen/..." to
// it.
const std::string kSamples = std::string(MIRABUS_SAMPLES_DIR) + "/Types";

// Keeps the order in which GetSets() is iterated, so comparing the result checks order as well as
// content. Two sets of one label give two entries. The labels are returned by value and stay valid
// after the catalog is closed or reopened.
std::vector<std::string> Labels(const drf::CCatalog& catalog) {
    std::vector<std::string> labels;
    for (const auto& entry : catalog.GetSets()) {
        labels.push_back(entry.second.GetLabel());
    }
    return labels;
}

// The number behind the last dash of a label is the scope, and the sets come in ascending scope:
// 0, 3, 4, 6. By name alone hollen would stand before stdtypes.
TEST(Catalog, SampleCatalogGroupsFilesIntoSetsInScopeOrder) {
    drf::CCatalog catalog;
    std::string err;
    // An assertion, not an expectation: the rest of the test reads the sets that this call lists.
    ASSERT_TRUE(catalog.Open(kSamples, 1, &err)) << err;
    // A successful open writes a text too, so callers must decide by the returned bool and not by
    // whether err is empty.
    EXPECT_EQ(err, "No error.");
    EXPECT_EQ(Labels(catalog), (std::vector<std::string>{
                                   "stdtypes 80:00:00:00:00:00:00:00-0",
                                   "hollen 80:01:23:00:00:00:00:00-3",
                                   "tessaro 80:04:56:21:00:00:00:00-4",
                                   "vx200 80:01:23:4A:01:05:04:02-6",
                               }));
    EXPECT_EQ(catalog.GetFolderCount(), 4u);
    // Four sets but five language files: a set may be listed with more than one language file,
    // while the type, profile and format counts match the number of sets.
    EXPECT_EQ(catalog.GetLanguageFileCount(), 5u);
    EXPECT_EQ(catalog.GetTypeFileCount(), 4u);
    EXPECT_EQ(catalog.GetProfileFileCount(), 4u);
    EXPECT_EQ(catalog.GetFormatFileCount(), 4u);
    // Labels hold the base name in lower case, and the lookup folds its argument as well, so the
    // upper-case name leads to the same set.
    const drf::CSet* hollen = catalog.FindSet("HOLLEN 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(hollen, nullptr);
    EXPECT_EQ(hollen->GetFilePath(drf::kFileType), kSamples + "/hollen/hollen.typ");
    EXPECT_EQ(hollen->GetFilePath(drf::kFileProfiles), kSamples + "/hollen/hollen.fpt");
    // The set is the one built from the last of its files: language files are read last.
    EXPECT_EQ(hollen->GetName(), kSamples + "/hollen/hollen.enu");
    // The mask has one bit per file kind, at the position of the kind's number. Comparing the
    // whole mask also fails on a kind that should not be there, which testing single bits would
    // miss.
    EXPECT_EQ(hollen->GetListedKinds(), (1u << drf::kFileLanguage) | (1u << drf::kFileType) |
                                            (1u << drf::kFileProfiles) | (1u << drf::kFileFormat));
    EXPECT_EQ(hollen->GetLocation().GetFolder(), hollen->GetKey());
    std::string key;
    // Positions count from 0, so four sets answer for 0 to 3, and 4, the number of sets, is the
    // first one refused.
    EXPECT_TRUE(catalog.GetSetKeyAt(3, key));
    EXPECT_EQ(key, "vx200 80:01:23:4A:01:05:04:02-6");
    EXPECT_FALSE(catalog.GetSetKeyAt(4, key));
    // A simple name is the full path of a set's files without the extension. It is compared
    // without regard to case, so HOLLEN and VX200 still match the lower-case folder and file.
    EXPECT_EQ(catalog.FindSetBySimpleName(kSamples + "/HOLLEN/vx200/VX200"),
              catalog.FindSet("vx200 80:01:23:4A:01:05:04:02-6"));
    // The sets live inside the catalog's container, which Close empties. The pointer hollen must
    // not be used from here on.
    EXPECT_TRUE(catalog.Close(&err));
    EXPECT_TRUE(catalog.GetSets().empty());
    EXPECT_FALSE(catalog.IsOpen());
}

TEST(Catalog, SimpleNamesMatchWholeIgnoringAsciiCase) {
    drf::CCatalog catalog(kSamples, 1);
    const drf::CSet* vx200 = catalog.FindSet("vx200 80:01:23:4A:01:05:04:02-6");
    ASSERT_NE(vx200, nullptr);
    struct Case {
        std::string name;
        bool found;
    };
    // The misses surround the one valid name: one character short, one too many, the extension
    // left on, the folder missing, and nothing at all. Together they rule out matching by prefix,
    // by base name, or by an empty name that fits everything.
    const Case cases[] = {
        {kSamples + "/hollen/vx200/vx200", true},
        {kSamples + "/HOLLEN/VX200/Vx200", true},
        {kSamples + "/hollen/vx200/vx20", false},
        {kSamples + "/hollen/vx200/vx2000", false},
        {kSamples + "/hollen/vx200/vx200.typ", false},
        {"vx200", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A miss must give null and not merely some other set, so both outcomes go through the
        // same pointer comparison.
        EXPECT_EQ(catalog.FindSetBySimpleName(c.name), c.found ? vx200 : nullptr);
    }
}

TEST(Catalog, MissingCatalogFailsWithTheLibraryMessage) {
    testsupport::TempDir dir;
    drf::CCatalog catalog;
    std::string err;
    // The folder exists but holds no catalog. The open fails and leaves the catalog closed, unlike
    // a catalog with one bad entry, which stays open after its failed open. For the message, only
    // its presence is checked, not its wording.
    EXPECT_FALSE(catalog.Open(dir.path(), 1, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(catalog.IsOpen());
}

// Names that need escaping or hold blanks and non-ASCII bytes, two sets of one base name, and a
// set with a profile file only.
std::vector<FixtureSet> OddSets() {
    std::vector<FixtureSet> sets;
    // The members are the folder below the catalog, the base name of the files, the program ID and
    // the scope. The ampersand here and the double quotes in the next set cannot stand bare in an
    // XML attribute in double quotes, so they must be escaped on writing and restored on reading.
    sets.push_back({"amp", "a&b", "80:01:23:00:00:00:00:00", 3});
    sets.push_back({"quote", "it's \"q\"", "80:01:23:00:00:00:00:00", 3});
    sets.push_back({"blank", "two words", "80:01:23:00:00:00:00:00", 3});
    // The two escaped bytes are one letter in UTF-8. Folding is limited to ASCII, so they must
    // come back unchanged in the label.
    sets.push_back({"utf", "caf\xc3\xa9", "80:01:23:00:00:00:00:00", 3});
    // Dup and dup fold to the same base name, so only the program IDs, 80:01:23 and 80:07:77, keep
    // these two labels apart.
    sets.push_back({"dup1", "Dup", "80:01:23:00:00:00:00:00", 3});
    sets.push_back({"dup2", "dup", "80:07:77:00:00:00:00:00", 3});
    FixtureSet profileOnly{"prof", "profonly", "80:01:23:00:00:00:00:00", 3};
    // Cleared before push_back, because the vector stores a copy and a later change to profileOnly
    // would not reach it.
    profileOnly.typ = false;
    sets.push_back(profileOnly);
    return sets;
}

TEST(Catalog, OddNamesStayApartAndReadBack) {
    testsupport::TempDir dir;
    setstest::writeCatalog(dir.path(), OddSets());
    drf::CCatalog catalog;
    std::string err;
    ASSERT_TRUE(catalog.Open(dir.path(), 1, &err)) << err;
    // With one scope throughout, the base name decides the order, and for the two dup sets the
    // program ID does. In the second string the blank after \xa9 also ends the hex escape; a hex
    // digit there would be taken into it.
    EXPECT_EQ(Labels(catalog), (std::vector<std::string>{
                                   "a&b 80:01:23:00:00:00:00:00-3",
                                   "caf\xc3\xa9 80:01:23:00:00:00:00:00-3",
                                   "dup 80:01:23:00:00:00:00:00-3",
                                   "dup 80:07:77:00:00:00:00:00-3",
                                   "it's \"q\" 80:01:23:00:00:00:00:00-3",
                                   "profonly 80:01:23:00:00:00:00:00-3",
                                   "two words 80:01:23:00:00:00:00:00-3",
                               }));
    // Sends each listed label back through FindSet and compares the label of the result, so a name
    // damaged by escaping or a lookup landing on a neighbour shows up.
    for (const std::string& label : Labels(catalog)) {
        SCOPED_TRACE(label);
        const drf::CSet* set = catalog.FindSet(label);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetLabel(), label);
    }
    // The path keeps its case for opening; the label folds it.
    const drf::CSet* upper = catalog.FindSet("DUP 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetFilePath(drf::kFileType), dir.path() + "/dup1/Dup.typ");
    const drf::CSet* profiles = catalog.FindSet("profonly 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(profiles, nullptr);
    // A set needs no type file to be listed; the flags tell callers which files they can expect.
    EXPECT_TRUE(profiles->HasListedFile(drf::kFileProfiles));
    EXPECT_FALSE(profiles->HasListedFile(drf::kFileType));
}

TEST(Catalog, SetsOfOneLabelInOtherFoldersStayApart) {
    // A copy of a set in another folder keeps its file names and program ID: two sets, in the
    // order listed, each with its own files and found by its own simple name.
    const std::string kLabel = "tessaro 80:04:56:21:00:00:00:00-4";
    testsupport::TempDir dir;
    FixtureSet first{"one/tessaro", "tessaro", "80:04:56:21:00:00:00:00", 4};
    FixtureSet second{"two/tessaro", "tessaro", "80:04:56:21:00:00:00:00", 4};
    // Without a profile file the second set can be told from the first by more than its folder, so
    // a file wrongly credited to its twin is noticed.
    second.fpt = false;
    setstest::writeCatalog(dir.path(),
                           {first, second, {"x", "other", "80:04:56:21:00:00:00:00", 4}});
    drf::CCatalog catalog;
    std::string err;
    ASSERT_TRUE(catalog.Open(dir.path(), 1, &err)) << err;
    // Scope and program ID are equal for the three sets, so the base name decides: other comes
    // before tessaro. The repeated label must appear twice, not be merged into one entry.
    EXPECT_EQ(Labels(catalog), (std::vector<std::string>{
                                   "other 80:04:56:21:00:00:00:00-4",
                                   kLabel,
                                   kLabel,
                               }));
    struct Case {
        std::string folder;
        bool profiles;
    };
    const Case cases[] = {{dir.path() + "/one/tessaro", true},
                          {dir.path() + "/two/tessaro", false}};
    // Steps over "other" to the first of the two tessaro sets. The loop then moves this iterator
    // in step with the cases.
    auto it = std::next(catalog.GetSets().begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Guards the dereference below: were the two sets merged, the second round would stand at
        // the end.
        ASSERT_NE(it, catalog.GetSets().end());
        const drf::CSet& set = it->second;
        EXPECT_EQ(set.GetName(), c.folder + "/tessaro.enu");
        EXPECT_EQ(set.GetFilePath(drf::kFileType), c.folder + "/tessaro.typ");
        EXPECT_EQ(set.HasListedFile(drf::kFileProfiles), c.profiles);
        // The path of a kind that is not listed is an empty string. The explicit std::string()
        // keeps both branches of one type.
        EXPECT_EQ(set.GetListedPath(drf::kFileProfiles),
                  c.profiles ? c.folder + "/tessaro.fpt" : std::string());
        // Compares addresses, since equal labels could not show which of the two sets was found.
        EXPECT_EQ(catalog.FindSetBySimpleName(c.folder + "/tessaro"), &set);
        ++it;
    }
    // The label finds the first of them.
    EXPECT_EQ(catalog.FindSet(kLabel), &std::next(catalog.GetSets().begin())->second);
    // Folding the case does not change which of the twins is found, whereas another scope number
    // behind the same name and ID is another label and finds nothing.
    EXPECT_EQ(catalog.FindSet("TESSARO 80:04:56:21:00:00:00:00-4"), catalog.FindSet(kLabel));
    EXPECT_EQ(catalog.FindSet("tessaro 80:04:56:21:00:00:00:00-3"), nullptr);
}

TEST(Catalog, ListedProgramIdsAreMaskedByTheirScope) {
    // A catalog may list bytes that a file's scope cuts away: the set keeps the masked ID, and
    // files of one set whose listed IDs differ only there are still one set.
    testsupport::TempDir dir;
    std::vector<FixtureSet> sets;
    // Scope 3 keeps the first three bytes of this ID, so 80:01:23:4A:01:05:04:02 becomes
    // 80:01:23:00:00:00:00:00.
    sets.push_back({"a", "alpha", "80:01:23:4A:01:05:04:02", 3});
    // Scope 4 keeps five bytes and masks the first with 9F: FF becomes 9F, 01:23:4A:01 stays, and
    // the last three bytes become 0.
    sets.push_back({"b", "beta", "FF:01:23:4A:01:05:04:02", 4});
    // With all bits set, the result is the mask itself. Scope 1 gives 90:00:00:FF:FF:00:00:00,
    // keeping bytes four and five but not two and three; scope 6 on the next line clears just two
    // bits of the first byte.
    sets.push_back({"c", "gamma", "FF:FF:FF:FF:FF:FF:FF:FF", 1});
    sets.push_back({"d", "delta", "FF:FF:FF:FF:FF:FF:FF:FF", 6});
    // Differs from the first alpha from the fourth byte on, 77 against 4A, which scope 3 cuts
    // away. Both IDs end as 80:01:23, so the five entries written give four sets.
    FixtureSet other{"a", "alpha", "80:01:23:77:00:00:00:00", 3};
    other.typ = false;
    sets.push_back(other);
    setstest::writeCatalog(dir.path(), sets);
    drf::CCatalog catalog;
    std::string err;
    ASSERT_TRUE(catalog.Open(dir.path(), 1, &err)) << err;
    EXPECT_EQ(Labels(catalog), (std::vector<std::string>{
                                   "gamma 90:00:00:FF:FF:00:00:00-1",
                                   "alpha 80:01:23:00:00:00:00:00-3",
                                   "beta 9F:01:23:4A:01:00:00:00-4",
                                   "delta 9F:FF:FF:FF:FF:FF:FF:FF-6",
                               }));
    const drf::CSet* alpha = catalog.FindSet("alpha 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetProgramIdText(), "80:01:23:00:00:00:00:00");
    // The key is the masked ID in hex without colons, then a dash and the scope. It is also the
    // form used for folder names.
    EXPECT_EQ(alpha->GetKey(), "8001230000000000-3");
    EXPECT_TRUE(alpha->HasListedFile(drf::kFileType));
    EXPECT_TRUE(alpha->HasListedFile(drf::kFileProfiles));
    EXPECT_EQ(alpha->GetFilePath(drf::kFileType), dir.path() + "/a/alpha.typ");
    EXPECT_EQ(alpha->GetName(), dir.path() + "/a/alpha.enu");
}

TEST(Catalog, BadEntryFailsTheOpenWhereverItStands) {
    // A path longer than the walk's buffer (a Linux path) cannot be listed.
    std::string longFolder = std::string(200, 'x');
    // Adds 201 characters a round to the first 200 and stops at 4220, beyond the 4096 bytes Linux
    // allows for a path. The parts are 200 long, within the usual limit of 255 for one name, so
    // just the whole path is too long.
    while (longFolder.size() < 4200) {
        longFolder += "/" + std::string(200, 'y');
    }
    // Written by hand because the entry has to point at the overlong folder that is passed to
    // writeCatalog separately from the fixture sets.
    std::string bad =
        "  <file kind=\"3\" folder=\"2\" name=\"bad.typ\" pid=\"80:01:23:00:00:00:00:00\" "
        "scope=\"3\" data=\"1.00\" mtime=\"0\"/>";
    std::vector<FixtureSet> sets = {{"good", "good", "80:01:23:00:00:00:00:00", 3}};
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first" : "last");
        testsupport::TempDir dir;
        std::vector<std::string> none;
        std::vector<std::string> lines = {bad};
        // The two lists go before and after the entries of the sets. Both branches name a vector,
        // so the conditional has one type.
        setstest::writeCatalog(dir.path(), sets, first ? lines : none, first ? none : lines,
                               {longFolder});
        drf::CCatalog catalog;
        std::string err;
        EXPECT_FALSE(catalog.Open(dir.path(), 1, &err));
        EXPECT_EQ(err, "Truncated.");
        // The failed open still leaves a usable catalog, with the good set listed whether the bad
        // entry came before or after it. A false from Open therefore does not mean that the
        // catalog is closed.
        EXPECT_TRUE(catalog.IsOpen());
        EXPECT_EQ(Labels(catalog), (std::vector<std::string>{"good 80:01:23:00:00:00:00:00-3"}));
    }
}

TEST(Catalog, ListOfCatalogsSurvivesAnyDestructionOrder) {
    auto a = std::make_unique<drf::CCatalog>();
    auto b = std::make_unique<drf::CCatalog>();
    auto c = std::make_unique<drf::CCatalog>();
    EXPECT_EQ(drf::CCatalog::GetNewest(), c.get());
    // Takes a catalog from the middle of the list; the newest must not change.
    b.reset();
    EXPECT_EQ(drf::CCatalog::GetNewest(), c.get());
    // Now the newest one goes. The answer has to fall back to a, past the place where b stood, or
    // it would point to a destroyed catalog.
    c.reset();
    EXPECT_EQ(drf::CCatalog::GetNewest(), a.get());
    {
        // Copying registers the new catalog as well, and it must be registered as itself:
        // destroying its source next must not disturb it.
        drf::CCatalog copy(*a);
        EXPECT_EQ(drf::CCatalog::GetNewest(), &copy);
        a.reset();
        EXPECT_EQ(drf::CCatalog::GetNewest(), &copy);
    }
    // Holds only if no other catalog is alive in the process, so a catalog with static lifetime in
    // this test program would break it.
    EXPECT_EQ(drf::CCatalog::GetNewest(), nullptr);
}

TEST(Catalog, CopyOpensTheSamePathAnew) {
    drf::CCatalog catalog(kSamples, 1);
    catalog.SetRequest(1, "hollen", "*", 77);
    drf::CCatalog copy(catalog);
    EXPECT_TRUE(copy.IsOpen());
    // The copy is open without a call of Open. The comparison goes by label, since each catalog
    // holds set objects of its own.
    EXPECT_EQ(Labels(copy), Labels(catalog));
    EXPECT_EQ(copy.GetRequestParameter(), 77u);
    EXPECT_EQ(copy.GetSetName(), "hollen");
}

// Rows are filled by position, so the member order is part of the table. The item kind is given as
// a number: in the messages 1 appears as a network variable and 3 as an enumeration.
struct RefCase {
    const char* name;
    const char* from;
    uint32_t kind;
    uint32_t fileKind;
    uint32_t scope;
    uint32_t index;
    bool ok;
    const char* toFolder;  // of the resolved link; null when not resolved
    const char* err;       // the failure text, when not resolved
    int logLevel;          // -1: nothing logged
};

TEST(Catalog, ResolveLinkAcrossScopes) {
    // The target is sought by masking the referring set's ID to the wanted scope: vx200,
    // 80:01:23:4A:01:05:04:02, becomes 80:01:23 at scope 3, which is hollen, while tessaro,
    // 80:04:56, has no such set. Number 0 is refused as an index, but for profiles it is a key and
    // is looked up, so that message names stdtypes and not hollen. A higher scope or a missing set
    // is also logged as a warning; the other failures are just returned.
    const RefCase cases[] = {
        {"same scope", "hollen 80:01:23:00:00:00:00:00-3", 1, 3, 3, 2, true, "8001230000000000-3",
         "", -1},
        {"lower scope found", "vx200 80:01:23:4A:01:05:04:02-6", 2, 3, 3, 1, true,
         "8001230000000000-3", "", -1},
        {"standard scope found", "tessaro 80:04:56:21:00:00:00:00-4", 1, 3, 0, 4, true,
         "0000000000000000-0", "", -1},
        {"higher scope", "hollen 80:01:23:00:00:00:00:00-3", 1, 3, 6, 1, false, nullptr,
         "Warning: Set hollen 80:01:23:00:00:00:00:00-3 attempts to reference an item from a "
         "higher scope (6). This reference cannot be resolved!",
         1},
        {"index 0 refused", "hollen 80:01:23:00:00:00:00:00-3", 2, 3, 0, 0, false, nullptr,
         "Set hollen 80:01:23:00:00:00:00:00-3 contains invalid references to (scope:index 0:0)",
         -1},
        {"profile key 0 looked up", "hollen 80:01:23:00:00:00:00:00-3", 4, 4, 0, 0, false, nullptr,
         "Set stdtypes 80:00:00:00:00:00:00:00-0 cannot resolve link (4)0", -1},
        {"no set of that scope", "tessaro 80:04:56:21:00:00:00:00-4", 1, 3, 3, 1, false, nullptr,
         "Warning: No match for network variable 3:1 (selector:index), for program set tessaro "
         "80:04:56:21:00:00:00:00-4: Item not found.",
         1},
        {"scope not nested", "hollen 80:01:23:00:00:00:00:00-3", 3, 3, 1, 1, false, nullptr,
         "Warning: No match for enumeration 1:1 (selector:index), for program set hollen "
         "80:01:23:00:00:00:00:00-3: Item not found.",
         1},
        {"unknown kind", "hollen 80:01:23:00:00:00:00:00-3", 7, 3, 3, 1, false, nullptr,
         "Set hollen 80:01:23:00:00:00:00:00-3 cannot resolve link (7)1", -1},
    };
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither object is handed to the catalog; constructing them is what puts them into
        // effect. New ones for each case keep logged lines from carrying over.
        setstest::FakeFactory factory;
        quirram::CRecordingReport report;
        drf::CCatalog catalog(kSamples, 1);
        drf::CSet* from = catalog.FindSet(c.from);
        ASSERT_NE(from, nullptr);
        drf::CCrossReference xref(*from, "UNVT_x", "nvs.xml");
        drf::CReportable* referee = nullptr;
        uint32_t counter = 0;
        std::string err;
        bool ok = catalog.ResolveLink(*from, c.kind, c.fileKind, c.scope, c.index, counter, xref,
                                      &referee, &err);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(xref.GetTo().GetFolder(), c.toFolder);
            // The counter grows by items loaded for the reference. With a fresh catalog that is
            // the target alone, and the target also receives a link back to the item referring to
            // it.
            EXPECT_EQ(counter, 1u);
            ASSERT_NE(referee, nullptr);
            EXPECT_EQ(referee->GetLinks().size(), 1u);
        } else {
            EXPECT_EQ(err, c.err);
            EXPECT_EQ(referee, nullptr);
        }
        if (c.logLevel < 0) {
            // Adds one failure per unexpected line, so the log shows the text and not just a wrong
            // count.
            for (const auto& line : report.lines) {
                ADD_FAILURE() << line.level << " " << line.text;
            }
        } else {
            ASSERT_EQ(report.lines.size(), 1u);
            EXPECT_EQ(report.lines[0], (quirram::CRecordingReport::Line{c.logLevel, c.err}));
        }
    }
}

TEST(Catalog, CutPathOfAReferencedSetFailsTheResolution) {
    // The standard set's folder is longer than any path: the catalog cannot list it whole,
    // and a reference into it is an error of the resolution, not a warning that drops it.
    testsupport::TempDir dir;
    FixtureSet a{"a", "a", "80:01:23:00:00:00:00:00", 3};
    // Longer than the 4095 bytes named in the expected message, whatever the length of the
    // temporary folder in front of it.
    std::string folder(5000, 'f');
    std::string standardFile =
        "  <file kind=\"3\" folder=\"2\" name=\"std.typ\" pid=\"80:00:00:00:00:00:00:00\" "
        "scope=\"0\" data=\"1.00\" mtime=\"0\"/>";
    setstest::writeCatalog(dir.path(), {a}, {}, {standardFile}, {folder});
    setstest::FakeFactory factory;
    // The key is the set's label, the item kind and the index; the value lists references as kind,
    // file kind, scope and number. Item 1 of set a thus refers to item 6 in the type file of scope
    // 0, the file whose path is cut.
    factory.refs[{"a 80:01:23:00:00:00:00:00-3", drf::kNvtItem, 1}] = {{drf::kNvtItem, 3, 0, 6}};
    quirram::CRecordingReport report;
    drf::CCatalog catalog;
    std::string err;
    EXPECT_FALSE(catalog.Open(dir.path(), 1, &err));
    EXPECT_EQ(err, "Truncated.");
    // Set a is listed despite the failed open and can be loaded. The trouble shows only when its
    // reference is followed.
    drf::CSet* set = catalog.FindSet("a 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->Load(catalog, drf::kReportNvts, "*", &err));
    uint32_t counter = 0;
    const std::string expected =
        "Error: The catalog path of the scope 0 type file for resource file set a "
        "80:01:23:00:00:00:00:00-3 is longer than 4095 bytes; references into it cannot be "
        "resolved";
    // For a set that simply does not exist the reference would end in a warning about a missing
    // match. A cut path must make the whole resolution fail.
    EXPECT_FALSE(set->ResolveReferences(catalog, counter, &err));
    EXPECT_EQ(err, expected);
    // The cast is unchecked and relies on the items having been made by FakeFactory.
    auto* nvt = static_cast<setstest::FakeItem*>(set->FindItem(drf::kNvtItem, 1));
    ASSERT_EQ(nvt->resolved.size(), 1u);
    EXPECT_FALSE(nvt->resolved[0].ok);
    EXPECT_EQ(nvt->resolved[0].err, expected);
    ASSERT_EQ(report.lines.size(), 1u);
    // The same text reaches the caller, the item and the log, but the log just once.
    EXPECT_EQ(report.lines[0], (quirram::CRecordingReport::Line{1, expected}));
    // The failure is handed out once.
    EXPECT_FALSE(catalog.TakeResolveFailure(&err));
}

TEST(Catalog, ClosedCatalogResolvesOnlyWithinTheSet) {
    setstest::FakeFactory factory;
    drf::CCatalog catalog;
    uint8_t pid[8] = {0x80, 0x01, 0x23, 0, 0, 0, 0, 0};
    // Built by hand and never filed in a catalog, so what is found below cannot come from a list
    // of sets.
    drf::CSet set(pid, kSamples + "/hollen/hollen.typ", 3, false);
    drf::CCrossReference xref(set, "x", "nvs.xml");
    uint32_t counter = 0;
    std::string err;
    // Scope 0 lies outside this scope 3 set and needs an open catalog; the same request at scope 3
    // is answered by the set itself. The null argument shows that callers need not ask for the
    // referee.
    EXPECT_FALSE(catalog.ResolveLink(set, 1, 3, 0, 1, counter, xref, nullptr, &err));
    EXPECT_EQ(err, "Catalog not open");
    EXPECT_TRUE(catalog.ResolveLink(set, 1, 3, 3, 1, counter, xref, nullptr, &err));
    drf::CSet* found = nullptr;
    EXPECT_TRUE(catalog.FindSetByReference(set, 3, 3, &found));
    // The set's own scope gives back the very object passed in, although the catalog does not list
    // it.
    EXPECT_EQ(found, &set);
    EXPECT_FALSE(catalog.FindSetByReference(set, 3, 0, &found));
}

TEST(Catalog, ReferencesFindTheSetsOfTheCatalogOpenNow) {
    // The same sets under another folder: after a reopen every reference lands in the new
    // sets, however often it was asked before.
    testsupport::TempDir dir;
    // Without the recursive option the subfolders, where the sets are, would not be copied.
    std::filesystem::copy(kSamples, dir.path(), std::filesystem::copy_options::recursive);
    // Already open when the loop starts, so the first round reopens the same folder and the second
    // moves to another, both without a Close in between.
    drf::CCatalog catalog(kSamples, 1);
    for (const std::string& folder : {kSamples, dir.path()}) {
        SCOPED_TRACE(folder);
        std::string err;
        ASSERT_TRUE(catalog.Open(folder, 1, &err)) << err;
        // Looked up again after each open, because reopening replaces the sets and pointers from
        // the round before no longer hold.
        drf::CSet* vx200 = catalog.FindSet("vx200 80:01:23:4A:01:05:04:02-6");
        drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
        ASSERT_NE(vx200, nullptr);
        ASSERT_NE(hollen, nullptr);
        // Asks twice so that an answer remembered from the first search is checked as well.
        for (int ask = 0; ask < 2; ++ask) {
            drf::CSet* found = nullptr;
            EXPECT_TRUE(catalog.FindSetByReference(*vx200, 3, 3, &found));
            EXPECT_EQ(found, hollen);
        }
    }
}

TEST(Catalog, ReferencesFollowACatalogChangedBetweenOpens) {
    // The same folder reopened after its catalog moved the lower scope to another set: the
    // searches answered before do not hold for the catalog read now.
    testsupport::TempDir dir;
    const FixtureSet device{"d", "d", "80:01:23:4A:01:05:04:02", 6};
    const FixtureSet first{"a", "a", "80:01:23:00:00:00:00:00", 3};
    const FixtureSet second{"c", "c", "80:01:23:00:00:00:00:00", 3};
    drf::CCatalog catalog;
    // Returning to the first set in the third round catches an answer kept from the first one: the
    // label would look right, but the set object belongs to a catalog since replaced.
    for (const FixtureSet& lower : {first, second, first}) {
        SCOPED_TRACE(lower.base);
        // Writes the catalog anew in the same folder, so the path gives no hint that its content
        // has changed.
        setstest::writeCatalog(dir.path(), {device, lower});
        std::string err;
        ASSERT_TRUE(catalog.Open(dir.path(), 1, &err)) << err;
        drf::CSet* from = catalog.FindSet("d 80:01:23:4A:01:05:04:02-6");
        drf::CSet* expected = catalog.FindSet(lower.base + " 80:01:23:00:00:00:00:00-3");
        ASSERT_NE(from, nullptr);
        ASSERT_NE(expected, nullptr);
        for (int ask = 0; ask < 2; ++ask) {
            drf::CSet* found = nullptr;
            EXPECT_TRUE(catalog.FindSetByReference(*from, 3, 3, &found));
            EXPECT_EQ(found, expected);
        }
    }
}

TEST(Catalog, FindSetByReference) {
    drf::CCatalog catalog(kSamples, 1);
    drf::CSet* vx200 = catalog.FindSet("vx200 80:01:23:4A:01:05:04:02-6");
    ASSERT_NE(vx200, nullptr);
    drf::CSet* found = nullptr;
    EXPECT_TRUE(catalog.FindSetByReference(*vx200, 3, 3, &found));
    EXPECT_EQ(found, catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3"));
    // File kind 4 at scope 0 leads to the standard set through its profile file, just as kind 3
    // leads to a set through its type file.
    EXPECT_TRUE(catalog.FindSetByReference(*vx200, 4, 0, &found));
    EXPECT_EQ(found, catalog.FindSet("stdtypes 80:00:00:00:00:00:00:00-0"));
    // Asked in turn, each path keeps finding its own set.
    for (int ask = 0; ask < 2; ++ask) {
        EXPECT_TRUE(catalog.FindSetByReference(*vx200, 3, 3, &found));
        EXPECT_EQ(found, catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3"));
        EXPECT_TRUE(catalog.FindSetByReference(*vx200, 4, 0, &found));
        EXPECT_EQ(found, catalog.FindSet("stdtypes 80:00:00:00:00:00:00:00-0"));
    }
    // Here found is the standard set, and scope 3 is above its scope 0. Passing found twice is
    // sound: the first argument refers to the set, not to the pointer that is overwritten.
    EXPECT_FALSE(catalog.FindSetByReference(*found, 3, 3, &found));
}

TEST(Catalog, SetFoundByASearchBeforeIsCheckedAgain) {
    drf::CCatalog catalog(kSamples, 1);
    drf::CSet* vx200 = catalog.FindSet("vx200 80:01:23:4A:01:05:04:02-6");
    drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(vx200, nullptr);
    ASSERT_NE(hollen, nullptr);
    drf::CSet* found = nullptr;
    ASSERT_TRUE(catalog.FindSetByReference(*vx200, 3, 3, &found));
    EXPECT_EQ(found, hollen);
    // The set no longer has the searched file: the same search does not find it again.
    const std::string name = hollen->GetName();
    const std::string typ = hollen->GetListedPath(drf::kFileType);
    const std::string fpt = hollen->GetListedPath(drf::kFileProfiles);
    // The name and both listed paths are moved, so that none of them still ties the set to its old
    // folder.
    hollen->TakeName("/elsewhere/hollen.enu");
    hollen->AddListedFile(drf::kFileType, "/elsewhere/hollen.typ");
    hollen->AddListedFile(drf::kFileProfiles, "/elsewhere/hollen.fpt");
    EXPECT_FALSE(catalog.FindSetByReference(*vx200, 3, 3, &found));
    // The pointer held hollen from the search before, so null shows that a failed search clears
    // it.
    EXPECT_EQ(found, nullptr);
    hollen->TakeName(name);
    hollen->AddListedFile(drf::kFileType, typ);
    hollen->AddListedFile(drf::kFileProfiles, fpt);
    // With the paths restored the same search succeeds again, so the failure in between was not
    // remembered either.
    EXPECT_TRUE(catalog.FindSetByReference(*vx200, 3, 3, &found));
    EXPECT_EQ(found, hollen);
}

}  // namespace
