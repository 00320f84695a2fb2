// The snap-in's request texts and its registry key.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/resources.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/strings.h"
#include "quirram/model/links/persist.h"
#include "quirram/wizard/snap_in.h"
#include "quirram/wizard/strings.h"

namespace {

namespace reg = platform::registry;
using namespace quirram;

// Checks the snap-in's text helpers against tables of cases, then registration and removal against
// the real path kSnapInKey under the local-machine hive. The fixture tests share that one key, so
// it is deleted before and after each of them, and a message sink collects the boxes in
// `messages`. Write failures come from a countdown that counts the creation of the key as well as
// each value, so the numbers passed to it depend on the order in which RegisterSnapIn writes.
TEST(SnapIn, CutsTheItemText) {
    struct Case {
        const char* item;
        const char* cut;
    };
    // The results fit trimming the outer blanks first and then dropping the last word: "a b c"
    // loses only "c", while " foo" has one word left after trimming and keeps it. Text of blanks
    // alone gives an empty string.
    const Case cases[] = {
        {"nviA SNVT_x", "nviA"}, {" foo", "foo"}, {"a b c", "a b"},
        {"foo ", "foo"},         {"  ", ""},      {"", ""},
        {"plain", "plain"},      {" a b", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(CutItemText(c.item), c.cut);
    }
}

TEST(SnapIn, BuildsTheTitleByType) {
    struct Case {
        int32_t type;
        const char* title;
    };
    // Types 0 to 9 have their own wording and differ in which arguments they use: 0 takes only the
    // folder, 1 to 5 and 9 only the set, 6 to 8 the set and the item. Other numbers, negative ones
    // too, share the last form.
    const Case cases[] = {
        {0, "resource catalog /cat/Types/vesk.cat and all its content"},
        {1, "resource file set S and all its content"},
        {2, "network variable types in resource file set S"},
        {3, "configuration property types in resource file set S"},
        {4, "functional profile templates in resource file set S"},
        {5, "enumeration types in resource file set S"},
        {6, "network variable I of resource file set S"},
        {7, "configuration property I of resource file set S"},
        {8, "functional profile I of resource file set S"},
        {9, "device implementation S"},
        {100, "resource I of S"},
        {77, "resource I of S"},
        {-1, "resource I of S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(BuildTitle(c.type, "/cat/Types", "S", "I"), c.title);
    }
}

TEST(SnapIn, WizardAndModelStringIdsNeverMeet) {
    // Walking one table is enough, since an id shared by both would turn up from either side.
    for (const auto& entry : WizardStrings().entries()) {
        EXPECT_FALSE(ModelStrings().contains(entry.id)) << entry.id;
    }
}

TEST(SnapIn, BuildDateHasTheRegistryForm) {
    std::string date = BuildDate();
    EXPECT_EQ(date, QUIRRAM_BUILD_DATE_EXPECTED);
    // "Mmm dd yyyy, hh:mm:ss", the day padded with a blank.
    ASSERT_EQ(date.size(), 21u);
    // Counted from 0, the month fills 0 to 2, the day 4 and 5, the year 7 to 10, the comma and
    // blank 11 and 12, and the time starts at 13.
    EXPECT_EQ(date[3], ' ');
    EXPECT_NE(date[4], '0');
    EXPECT_EQ(date.substr(11, 2), ", ");
    EXPECT_EQ(date[15], ':');
}

struct Registry : ::testing::Test {
    void SetUp() override {
        // A key left by an aborted run would bring its old preferences along and upset the
        // expected user level.
        reg::Key::root(reg::Hive::LocalMachine).deleteTree(kSnapInKey);
        // The sink captures this fixture, so it must not stay installed after the fixture is gone;
        // TearDown puts `previous` back.
        previous = SetMessageSink([this](const std::string& text, const std::string& caption) {
            messages.push_back({text, caption});
        });
    }
    void TearDown() override {
        // A failed ASSERT leaves a test before its own reset, so the countdown is switched off
        // here as well.
        reg::hooks::failWritesAfter(-1);
        SetMessageSink(previous);
        reg::Key::root(reg::Hive::LocalMachine).deleteTree(kSnapInKey);
    }
    reg::Key SnapInKey() {
        reg::Key key;
        // The result is dropped on purpose of the callers: they see a failed open through
        // isOpen().
        reg::Key::root(reg::Hive::LocalMachine).open(kSnapInKey, reg::kRead, key);
        return key;
    }
    std::vector<std::pair<std::string, std::string>> messages;
    MessageSink previous;
};

TEST_F(Registry, RegistrationWritesTheSevenValuesInOrder) {
    ASSERT_TRUE(RegisterSnapIn());
    reg::Key key = SnapInKey();
    ASSERT_TRUE(key.isOpen());
    struct Expected {
        const char* name;
        uint32_t type;
        std::string bytes;
    };
    // Text values are stored with their terminator, so the 16 characters of "Report Generator" are
    // compared as 17 bytes.
    auto text = [](std::string s) { return s + '\0'; };
    auto dword = [](uint32_t v) {
        // The lowest byte comes first: 255 becomes FF 00 00 00.
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    const Expected expected[] = {
        {"Name", reg::kTypeText, text("Report Generator")},
        {"ApiVersion", reg::kTypeDword, dword(1)},
        {"Type", reg::kTypeDword, dword(1)},
        {"Manufacturer", reg::kTypeText, text("Quenvar Corporation")},
        {"Server", reg::kTypeText, text("Quenvar.Quirram.1")},
        {"BuildDate", reg::kTypeText, text(BuildDate())},
        {"Capabilities", reg::kTypeDword, dword(255)},
    };
    // Values are fetched by index, not by name, which makes a changed writing order fail the test
    // too.
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        std::string name, data;
        uint32_t type = 0;
        ASSERT_EQ(key.enumValue(i, &name, &type, &data), reg::kSuccess);
        EXPECT_EQ(name, expected[i].name);
        EXPECT_EQ(type, expected[i].type) << name;
        EXPECT_EQ(data, expected[i].bytes) << name;
    }
    // The preferences were saved: the key exists with its values.
    reg::Key prefs;
    EXPECT_EQ(key.open("Preferences", reg::kRead, prefs), reg::kSuccess);
    // Starts at 0 so that a read that stores nothing cannot pass for the expected 1.
    uint32_t level = 0;
    EXPECT_EQ(prefs.readDword("UserLevel", &level), reg::kSuccess);
    EXPECT_EQ(level, 1u);
}

TEST_F(Registry, RegisteringTwiceKeepsPreferencesAndAdvancesTheLevel) {
    ASSERT_TRUE(RegisterSnapIn());
    {
        CPersist prefs;
        prefs.SetOutputFolder("/srv/report");
        prefs.Save();
    }
    ASSERT_TRUE(RegisterSnapIn());
    CPersist loaded;
    EXPECT_EQ(loaded.GetOutputFolder(), "/srv/report");
    // Each load advanced it: 1 by the first registration, 2 by the save above, 3 by the
    // second registration, where it stays.
    EXPECT_EQ(loaded.GetUserLevel(), 3u);
    EXPECT_FALSE(loaded.GetMustConfirmAllOptions());
}

TEST_F(Registry, AFailedWriteKeepsWhatWasWrittenAndStillSavesPreferences) {
    // The key and the first three values succeed, Manufacturer fails.
    reg::hooks::failWritesAfter(4);
    std::string err;
    EXPECT_FALSE(RegisterSnapIn(&err));
    // Switched off before the checks, so that they look at the registry without a pending failure.
    reg::hooks::failWritesAfter(-1);
    EXPECT_NE(err.find("Manufacturer"), std::string::npos) << err;
    reg::Key key = SnapInKey();
    std::string name;
    uint32_t count = 0;
    while (key.enumValue(count, &name) == reg::kSuccess) {
        ++count;
    }
    // Name, ApiVersion and Type stay behind: a failed registration does not roll back.
    EXPECT_EQ(count, 3u);
}

TEST_F(Registry, PreferencesThatCannotBeSavedFailTheRegistration) {
    // The key and its seven values are written; the preferences' save is the next write.
    reg::hooks::failWritesAfter(8);
    std::string err;
    EXPECT_FALSE(RegisterSnapIn(&err));
    reg::hooks::failWritesAfter(-1);
    // rfind with position 0 can match only at the start, so this tests for a prefix; the rest of
    // the path is left open.
    EXPECT_EQ(err.rfind("The preferences cannot be saved to HKLM\\", 0), 0u) << err;
    reg::Key prefs;
    // The snap-in key itself was created, so it is the subkey that is not found.
    EXPECT_EQ(SnapInKey().open("Preferences", reg::kRead, prefs), reg::kFileNotFound);
}

TEST_F(Registry, UnregisteringAMissingKeyShowsTheBox) {
    EXPECT_FALSE(UnregisterSnapIn());
    ASSERT_EQ(messages.size(), 1u);
    // Each pair holds the text first and the caption second; the caption is the key's path.
    EXPECT_EQ(messages[0].second, kSnapInKey);
    EXPECT_EQ(messages[0].first, reg::failureText(reg::kFileNotFound));
}

TEST_F(Registry, UnregisteringRemovesTheKeyAndItsPreferences) {
    ASSERT_TRUE(RegisterSnapIn());
    EXPECT_TRUE(UnregisterSnapIn());
    EXPECT_FALSE(SnapInKey().isOpen());
    EXPECT_TRUE(messages.empty());
}

}  // namespace
