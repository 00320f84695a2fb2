// The converter dialog's rules, without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "brindo/converter_dialog_model.h"
#include "brindo/folder_lock.h"
#include "fake_vesk_api.h"
#include "test_registry.h"

namespace fs = std::filesystem;

namespace brindo {
namespace {

using testing::FakeVeskApi;

// Pins the proposal as a plain function of kind, current version and supported range. No catalog
// or dialog is needed, so a changed proposal rule shows here first, with the case that broke.
TEST(DialogModelTest, VersionProposals) {
    struct Case {
        uint32_t kind;
        // Both ends of the range count as supported: a proposal may equal low, as in the first
        // case.
        unsigned current, low, high, proposed;
    };
    // The kind matters, not just the numbers: at version 3 in 1..3 profiles propose 1, but types
    // propose 2. A file already at the lowest version may go up (types at 1 in 1..4 give 2), and a
    // range of one version proposes that version.
    const Case cases[] = {
        {kKindProfiles, 3, 1, 3, 1}, {kKindProfiles, 3, 2, 3, 2}, {kKindType, 3, 1, 3, 2},
        {kKindType, 1, 1, 1, 1},     {kKindType, 1, 1, 4, 2},     {kKindLanguage, 4, 2, 4, 3},
        {kKindLanguage, 2, 2, 3, 2}, {kKindProfiles, 1, 1, 3, 2}, {kKindType, 2, 1, 3, 1},
    };
    for (const Case& c : cases) {
        // An expectation in a loop reports the same source line for each case, so the trace names
        // the kind and numbers of the one that failed.
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " current " << c.current << " ["
                                          << c.low << "," << c.high << "]");
        EXPECT_EQ(CBrindoDlgModel::Propose(c.kind, c.current, c.low, c.high), c.proposed);
    }
}

TEST(DialogModelTest, VersionItemsAndParsing) {
    // The highest version comes first in the call and in the list. The blanks around the number
    // belong to the item, so code that compares or selects an item has to include them.
    EXPECT_EQ(CBrindoDlgModel::VersionItems(3, 1), (std::vector<std::string>{" 3 ", " 2 ", " 1 "}));
    // A range whose top lies below its bottom gives no items instead of counting down past the
    // end.
    EXPECT_TRUE(CBrindoDlgModel::VersionItems(1, 2).empty());
    struct Case {
        const char* text;
        std::optional<unsigned> value;
    };
    // Blanks around a number are accepted because the list items carry them. Text without digits,
    // trailing letters and a minus sign give no value, and neither does 99999999999, which is
    // beyond 32 bits, so it is not wrapped into a small version.
    const Case cases[] = {{" 2 ", 2u},
                          {"10", 10u},
                          {"", std::nullopt},
                          {"2a", std::nullopt},
                          {"-1", std::nullopt},
                          {" ", std::nullopt},
                          {"99999999999", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CBrindoDlgModel::ParseVersion(c.text), c.value);
    }
}

// Gives each test one set, "abc", with a type file at version 2 and two language files at versions
// 1 and 3. The catalog is the fake one, but the files are real, so tests can check what a
// conversion left on disk.
class DialogModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        set_ = registry_.MirabusPath() / "Types" / "acme";
        fs::create_directories(set_);
        // Each file holds its own name as text. The fake conversion puts a version line in front,
        // so a test can tell an untouched or restored file from a converted one.
        for (const char* name : {"abc.typ", "abc.fmt", "abc.eng", "abc.deu"}) {
            std::ofstream(set_ / name) << name;
        }
        // The three catalog entries share this id, their scope and their base name, and they show
        // up as one set in the list.
        const std::array<uint8_t, 8> id = {0x9F, 0xFF, 0xFF, 5, 0, 0x12, 4, 1};
        api_.folders = {(registry_.MirabusPath() / "Types").string()};
        // The language versions differ on purpose: 1 and 3 make the model show a range instead of
        // a single number.
        api_.files = {{kKindType, 3, id, 2, (set_ / "abc.typ").string()},
                      {kKindLanguage, 3, id, 1, (set_ / "abc.eng").string()},
                      {kKindLanguage, 3, id, 3, (set_ / "abc.deu").string()}};
    }

    // The returned model works on the fixture's converter and records message texts in shown_
    // instead of opening a box. The callback holds this, so the model must not outlive the
    // fixture.
    CBrindoDlgModel Model() {
        return CBrindoDlgModel(converter_,
                               [this](const std::string& text, const std::string&, int) {
                                   shown_.push_back(text);
                                   return kIdOk;
                               });
    }

    testing::TestRegistry registry_;
    fs::path set_;
    FakeVeskApi api_;
    // Declared after api_ because it is built on it; members are constructed in this order and
    // destroyed in reverse.
    CResourceConverter converter_{api_};
    std::vector<std::string> shown_;
};

TEST_F(DialogModelFixture, SetDetailsShowVersionsAndProposals) {
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    ASSERT_EQ(m.setTexts.size(), 1u);
    // A successful reload selects the first set, so the details are filled without a call to
    // SelectSet.
    EXPECT_EQ(m.selected, 0);
    EXPECT_EQ(m.folder, set_.string());
    const KindSection& profiles = m.sections[0];
    const KindSection& types = m.sections[1];
    const KindSection& languages = m.sections[2];
    EXPECT_FALSE(profiles.hasFiles);
    // Only kinds that have files start out checked for conversion; profiles have none here.
    EXPECT_FALSE(profiles.convert);
    EXPECT_TRUE(types.convert);
    EXPECT_EQ(types.current, "2");
    EXPECT_EQ(types.versionText, " 1 ");
    EXPECT_EQ(types.latest, "3");
    // Files of differing versions show as a range with blanks around it, while the single type
    // version above is the bare number.
    EXPECT_EQ(languages.current, " 1..3 ");
    // One target serves both language files: 2 takes the file at version 1 up and the one at
    // version 3 down.
    EXPECT_EQ(languages.versionText, " 2 ");
    EXPECT_EQ(m.languageCount, "2");
    EXPECT_EQ(languages.versions, (std::vector<std::string>{" 3 ", " 2 ", " 1 "}));
}

// Goes from a set with types and languages to one with profiles only and back, to show that
// SelectSet clears the sections it has nothing for.
TEST_F(DialogModelFixture, KindWithoutFilesShowsNothingOfTheSetShownBefore) {
    const fs::path other = registry_.MirabusPath() / "Types" / "other";
    fs::create_directories(other);
    std::ofstream(other / "xyz.fpt") << "profiles";
    // Another id and base name make this a second set. It is appended to the catalog, so it gets
    // index 1.
    api_.files.push_back(
        {kKindProfiles, 3, {0x9F, 0xFF, 0xFF, 6, 0, 0, 0, 0}, 2, (other / "xyz.fpt").string()});
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    ASSERT_EQ(m.setTexts.size(), 2u);
    ASSERT_EQ(m.languageCount, "2");
    m.SelectSet(1);
    EXPECT_TRUE(m.sections[0].hasFiles);
    // Sections 1 and 2 are types and languages, the two kinds that the first set had filled.
    for (size_t i : {size_t(1), size_t(2)}) {
        SCOPED_TRACE(i);
        const KindSection& s = m.sections[i];
        EXPECT_FALSE(s.hasFiles);
        EXPECT_FALSE(s.convert);
        EXPECT_EQ(s.current, "");
        EXPECT_TRUE(s.versions.empty());
        EXPECT_EQ(s.versionText, "");
    }
    EXPECT_EQ(m.languageCount, "");
    // Returning to the first set has to bring its details back, so clearing a section must not
    // lose what the scan found.
    m.SelectSet(0);
    EXPECT_EQ(m.languageCount, "2");
    EXPECT_EQ(m.sections[1].versionText, " 1 ");
}

// Sets the model's fields by hand and asks Enabled() after each change, which shows that the
// answer follows from the current fields and needs no event or reload.
TEST_F(DialogModelFixture, EnablingRule) {
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    struct Case {
        const char* name;
        bool replace;
        const char* output;
        bool convertTypes, convertLanguages, purgeProfiles;
        bool outputEnabled, convertEnabled;
    };
    // The output folder is open for input when a kind is to be converted and replace is off.
    // Convert also needs somewhere to write: with types checked, replace off and an empty folder
    // it stays off, and "/out" turns it on.
    const Case cases[] = {
        {"replace", true, "", true, false, false, false, true},
        {"no output folder", false, "", true, true, false, true, false},
        {"output folder", false, "/out", true, false, false, true, true},
        {"nothing checked", true, "", false, false, false, false, false},
        // A purge box of a kind that is not converted does nothing: nothing to convert.
        {"only a purge box", true, "", false, false, true, false, false},
        {"a purge box and a kind", false, "/out", true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.replace = c.replace;
        m.outputFolder = c.output;
        m.sections[1].convert = c.convertTypes;
        m.sections[2].convert = c.convertLanguages;
        m.sections[0].purge = c.purgeProfiles;
        const Enabling e = m.Enabled();
        EXPECT_EQ(e.outputFolder, c.outputEnabled);
        EXPECT_EQ(e.convert, c.convertEnabled);
        // The controls of a kind follow its own convert box, whatever the other kinds are set to.
        EXPECT_EQ(e.kindControls[1], c.convertTypes);
        EXPECT_EQ(e.kindControls[2], c.convertLanguages);
    }
}

TEST_F(DialogModelFixture, ConvertIsOffWithoutASet) {
    api_.files.clear();
    CBrindoDlgModel m = Model();
    // An empty catalog is a successful scan; the missing set shows only as selected being -1.
    ASSERT_TRUE(m.Reload());
    EXPECT_EQ(m.selected, -1);
    m.replace = true;
    m.sections[1].convert = true;  // left over from a set shown before
    EXPECT_FALSE(m.Enabled().convert);
}

TEST_F(DialogModelFixture, ConvertInPlaceThenShowsNewlyReadVersions) {
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    m.replace = true;
    m.Convert();
    // The streamed text is evaluated only when the expectation fails, that is when shown_ has an
    // entry, so front() is not called on an empty vector.
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    EXPECT_EQ(m.status, "Conversion complete. Original resource files copied to backup folder.");
    // Convert reads the catalog again after the run; the user's choice to replace has to survive
    // that.
    EXPECT_TRUE(m.replace);
    // The backup's name carries the version the file had before: the type file was at 2, hence
    // ".v2".
    EXPECT_TRUE(fs::exists(set_ / "Backup.Brindo" / "abc.typ.v2"));
}

TEST_F(DialogModelFixture, FailedConversionKeepsChosenVersionsAndSaysSo) {
    // The type file is the first ConvertFile call and succeeds; the second, for abc.eng, returns
    // 12. So the run fails with one file already replaced.
    api_.failAt["ConvertFile"] = {2, 12};
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    m.replace = true;
    // Differs from the proposal, which is 1, so a model that proposed anew after the failure would
    // be noticed.
    m.sections[1].versionText = " 3 ";
    m.Convert();
    ASSERT_EQ(shown_.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(shown_[0].rfind("Failure converting file abc.eng to version 2", 0), 0u) << shown_[0];
    EXPECT_EQ(m.status, "Conversion failed.");
    EXPECT_EQ(m.sections[1].versionText, " 3 ");
    std::ifstream in(set_ / "abc.typ");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // The type file had already been converted when the language file failed, so its old content
    // shows that the run put it back.
    EXPECT_EQ(content, "abc.typ");
}

// While another Brindo converts the set, Convert says so and converts nothing; a run leaves the
// set's folder free when it ends, also while its failure is shown, so the next run converts.
TEST_F(DialogModelFixture, ConvertWhileAnotherConverterHoldsTheSet) {
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    m.replace = true;
    {
        // Lives only in this block, so the folder is free again for the runs that follow.
        FolderLock other;
        ASSERT_EQ(other.Take(set_.string()), FolderLock::Result::kTaken);
        m.Convert();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].rfind("Another program is converting the files in " + set_.string(), 0),
                  0u)
            << shown_[0];
        EXPECT_EQ(m.status, "Conversion failed.");
        // Indexing the map adds a zero for a call that was never made, so this also holds when no
        // conversion was tried.
        EXPECT_EQ(api_.calls["ConvertFile"], 0);
    }
    // Call numbers count from the start of the test. The blocked run made no ConvertFile call, so
    // number 1 is the first of the next run.
    api_.failAt["ConvertFile"] = {1, 12};
    bool freeWhileShown = false;
    // A second model on the same converter, whose message callback tries to take the folder. That
    // is the only moment at which a lock still held behind an open message can be seen.
    CBrindoDlgModel failing(converter_, [&](const std::string&, const std::string&, int) {
        FolderLock probe;
        freeWhileShown = probe.Take(set_.string()) == FolderLock::Result::kTaken;
        return kIdOk;
    });
    ASSERT_TRUE(failing.Reload());
    failing.replace = true;
    failing.Convert();
    EXPECT_TRUE(freeWhileShown);
    api_.failAt.clear();
    // Drops the message of the blocked run, so the check below sees only what the last run
    // reports.
    shown_.clear();
    m.Convert();
    // Comparing whole vectors prints the unexpected texts on failure, which a check for emptiness
    // would not.
    EXPECT_EQ(shown_, std::vector<std::string>());
    EXPECT_EQ(m.status, "Conversion complete. Original resource files copied to backup folder.");
    // The successful run must also have given the folder back, not only the failed one.
    FolderLock after;
    EXPECT_EQ(after.Take(set_.string()), FolderLock::Result::kTaken);
}

TEST_F(DialogModelFixture, VersionThatIsNotANumberIsReported) {
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    m.replace = true;
    // The empty text is quoted as it is, which is why the expected message has two blanks before
    // "is".
    m.sections[1].versionText = "";
    m.Convert();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Failure to recognize desired version:  is not a number");
    EXPECT_EQ(m.status, "Conversion failed.");
}

TEST_F(DialogModelFixture, VersionThatIsNotANumberInALaterKindConvertsNothing) {
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    m.replace = true;
    // Types are converted before languages. If they were not checked, the test would pass even for
    // a model that parses each version just before using it.
    ASSERT_TRUE(m.sections[1].convert);
    // The unreadable version belongs to the later kind: all versions must be parsed before the
    // first file is touched. The message keeps the blanks around the typed text.
    m.sections[2].versionText = " two ";
    m.Convert();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Failure to recognize desired version:  two  is not a number");
    EXPECT_EQ(m.status, "Conversion failed.");
    std::ifstream in(set_ / "abc.typ");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "abc.typ");
    // Not even the backup folder may exist, since the run has to stop before it prepares anything.
    EXPECT_FALSE(fs::exists(set_ / "Backup.Brindo"));
}

TEST_F(DialogModelFixture, AnsweringNoIsReportedAsAnAbort) {
    const fs::path out = registry_.MirabusPath() / "out";
    fs::create_directories(out);
    // A file of the same name in the output folder is what makes the converter ask before it
    // writes.
    std::ofstream(out / "abc.typ") << "old";
    // The answer comes from the converter, not from the model's message callback, so shown_ stays
    // empty although a question was asked.
    converter_.SetConfirm([](const std::string&, const std::string&) { return false; });
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    m.outputFolder = out.string();
    m.Convert();
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(m.status, "Conversion aborted.");
    // No ends the whole run instead of skipping one file: abc.eng had no file in its way and is
    // still not written.
    EXPECT_FALSE(fs::exists(out / "abc.eng"));
}

TEST_F(DialogModelFixture, ScanFailureReportsItselfAndKeepsTheList) {
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    // The first reload used call number 1, so only the second scan fails.
    api_.failAt["CatalogRefresh"] = {2, 6};
    EXPECT_FALSE(m.Reload());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Failure refreshing VESK catalog " +
                             (registry_.MirabusPath() / "Types").string() +
                             ": System error. [BDO]");
    // The list keeps the sets of the last good scan, while the status line repeats the text of the
    // message.
    EXPECT_EQ(m.setTexts.size(), 1u);
    EXPECT_EQ(m.status, shown_[0]);
    // The next click says "Ok." again.
    m.Touch();
    EXPECT_EQ(m.status, "Ok.");
}

// After a failed scan the old list and the converter's newly read sets may disagree: index 0 is
// "abc" in the list but could be "xyz" in the catalog. Nothing may be shown or converted by such
// an index.
TEST_F(DialogModelFixture, SetsOfAFailedScanAreNeitherShownNorConvertedUnderAnotherName) {
    const std::array<uint8_t, 8> other = {0x9F, 0xFF, 0xFF, 6, 0, 0x12, 4, 1};
    // The second set has real files too, so a conversion of the wrong set could succeed and would
    // leave the backup folder that is checked below.
    std::ofstream(set_ / "xyz.typ") << "xyz.typ";
    std::ofstream(set_ / "xyz.fmt") << "xyz.fmt";
    api_.files.push_back({kKindType, 3, other, 2, (set_ / "xyz.typ").string()});
    CBrindoDlgModel m = Model();
    ASSERT_TRUE(m.Reload());
    ASSERT_EQ(m.setTexts.size(), 2u);
    ASSERT_EQ(m.setTexts[0].rfind("abc ", 0), 0u);
    // The catalog now lists xyz first, and the scan fails after it.
    std::swap(api_.files[0], api_.files[3]);
    // Counted from the calls made so far: the next scan reads one file and fails on its second,
    // whatever number of calls the first scan needed.
    api_.failAt["CatalogGetFile"] = {api_.calls["CatalogGetFile"] + 2, 4};
    EXPECT_FALSE(m.Reload());
    EXPECT_EQ(m.setTexts.size(), 2u);
    EXPECT_EQ(m.selected, 0);
    m.replace = true;
    EXPECT_FALSE(m.Enabled().convert);
    // Called although Enabled() says no, because the model itself must refuse and not rely on a
    // disabled button.
    m.Convert();
    EXPECT_FALSE(fs::exists(set_ / "Backup.Brindo"));
    // Picking the other set of the list shows nothing of the first beside its name.
    m.SelectSet(1);
    // The name can still be picked, but no set stands behind it, so the selection goes to -1 and
    // the details are emptied.
    EXPECT_EQ(m.selected, -1);
    EXPECT_EQ(m.folder, "");
    EXPECT_EQ(m.languageCount, "");
    for (const KindSection& s : m.sections) {
        EXPECT_FALSE(s.hasFiles);
        EXPECT_EQ(s.current, "");
        EXPECT_TRUE(s.versions.empty());
    }
}

TEST_F(DialogModelFixture, CatalogThatDoesNotOpenShowsInTheStatusLine) {
    // The very first scan fails, so there is no earlier list or status to fall back on.
    api_.failAt["OpenCatalog"] = {1, 2};
    CBrindoDlgModel m = Model();
    EXPECT_FALSE(m.Reload());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(m.status, "Ok.");
    EXPECT_EQ(m.status, shown_[0]);
    EXPECT_NE(m.status.find("Failure opening VESK catalog"), std::string::npos) << m.status;
    EXPECT_FALSE(m.Enabled().convert);
}

}  // namespace
}  // namespace brindo
