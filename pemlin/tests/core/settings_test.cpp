// The program's registration, phrases, user name, recent files and colours.
#include <gtest/gtest.h>

#include "pemlin/app_settings.h"
#include "pemlin/colourer.h"
#include "pemlin/phrases.h"
#include "pemlin/profile.h"
#include "platform/registry.h"
#include "snap_in_value.h"

namespace pemlin {
namespace {

namespace reg = platform::registry;

// Root under the current user for the values these tests seed; setProfile and the colour test
// append a backslash and a section name to it.
const char* kProfileKey = "Software\\Mirabus\\Resource Editor\\Usage Hint Editor";

// Drops the whole subtree in both hives, so no value stored by one test can change the defaults
// the next one expects.
void clearRegistry() {
    reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus");
    reg::Key::root(reg::Hive::CurrentUser).deleteTree("Software\\Mirabus");
}

// ASSERT_EQ returns only from this helper, so a failed write is reported but the calling test
// carries on.
void setProfile(const std::string& section, const std::string& name, const std::string& text) {
    reg::Key key;
    ASSERT_EQ(reg::Key::root(reg::Hive::CurrentUser)
                  .create(std::string(kProfileKey) + "\\" + section, reg::kAllAccess, key),
              reg::kSuccess);
    ASSERT_EQ(key.setText(name, text), reg::kSuccess);
}

using pemlin::testing::registeredProgramPath;

class Settings : public ::testing::Test {
protected:
    void SetUp() override { clearRegistry(); }
    // The read-only flag is lifted before the clean-up, which has to delete from that same hive,
    // and so that it does not carry over into the next test.
    void TearDown() override {
        reg::hooks::setReadOnly(reg::Hive::LocalMachine, false);
        clearRegistry();
    }
};

TEST_F(Settings, RegistrationWritesAMissingValueOnly) {
    EXPECT_TRUE(RegisterProgramPath("/opt/a/pemlin"));
    EXPECT_EQ(registeredProgramPath(), "/opt/a/pemlin");
    EXPECT_TRUE(RegisterProgramPath("/opt/moved/pemlin"));
    EXPECT_EQ(registeredProgramPath(), "/opt/a/pemlin") << "an existing value is never changed";

    // Here the key exists but holds only an unrelated value. Registration must go by the missing
    // path value, not by the missing key.
    clearRegistry();
    reg::Key key;
    ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine).create(kSnapInKey, reg::kAllAccess, key),
              reg::kSuccess);
    key.setText("Name", "Quirram");
    EXPECT_TRUE(RegisterProgramPath("/opt/b/pemlin"));
    EXPECT_EQ(registeredProgramPath(), "/opt/b/pemlin");

    clearRegistry();
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, true);
    EXPECT_FALSE(RegisterProgramPath("/opt/c/pemlin"));
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, false);
    EXPECT_EQ(registeredProgramPath(), "");
}

TEST_F(Settings, RunningProgramPathIsThisProgram) {
    const std::string path = runningProgramPath();
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("pemlin_core_tests"), std::string::npos) << path;
}

// The first Load runs on an empty profile and gives the built-in phrase. The second, on the same
// object, must pick up the stored values.
TEST_F(Settings, PhrasesComeFromTheProfile) {
    CXPathPhrases phrases;
    phrases.Load(CProfile());
    EXPECT_EQ(phrases.Hint, "/usage/hints/hint[@id]");
    setProfile("XPathPhrases", "Nvt", "/report/items/nv");
    setProfile("XPathPhrases", "SetHintPhrase", "//hint[@name=\"%s\"]");
    phrases.Load(CProfile());
    EXPECT_EQ(phrases.Nvt, "/report/items/nv");
    EXPECT_EQ(phrases.HintByIdQuery(), "//hint[@name=$id]");
}

// The placeholder and its quotes are replaced together, so '%s' becomes $id. An empty query marks
// a phrase that can't be converted: no quotes, mismatched quotes, a second placeholder, any other
// percent sign, or no placeholder at all.
TEST(HintQuery, OnlyAQuotedPlaceholderBecomesAVariable) {
    struct Case {
        const char* phrase;
        const char* query;
    } cases[] = {
        {"/usage/hints/hint[@id='%s']", "/usage/hints/hint[@id=$id]"},
        {"//h[@k=\"%s\"]", "//h[@k=$id]"},
        {"//h[@k=%s]", ""},
        {"//h[@k='%s\"]", ""},
        {"//h[@k='%s' or @j='%s']", ""},
        {"//h[@k='%d']", ""},
        {"//h[@k='%s%%']", ""},
        {"%s", ""},
        {"//h", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        EXPECT_EQ(hintQueryFromPhrase(c.phrase), c.query);
    }
    // A phrase that can't be converted makes HintByIdQuery fall back to the default query instead
    // of returning an empty one.
    CXPathPhrases bad;
    bad.SetHintPhrase = "//h[@k=%s]";
    EXPECT_EQ(bad.HintByIdQuery(), "/usage/hints/hint[@id=$id]");
}

// The stored Username wins over the logon name passed in, and "unknown user" appears only when
// both are absent.
TEST_F(Settings, UserNameFromTheProfileOrTheSystem) {
    EXPECT_EQ(hintUserName(CProfile(), "logon"), "logon");
    EXPECT_EQ(hintUserName(CProfile(), ""), "unknown user");
    setProfile("Settings", "Username", "kim");
    EXPECT_EQ(hintUserName(CProfile(), "logon"), "kim");
    // The account name differs between machines, so only its presence can be checked.
    EXPECT_FALSE(systemUserName().empty());
}

TEST_F(Settings, RecentFilesKeepFourNewestFirst) {
    CProfile profile;
    {
        CRecentFileList list(profile, 4);
        // After "/d" the list is d, c, b, a. Adding "/e" pushes out "/a", and adding "/c" again
        // moves it to the front without a duplicate: c, e, d, b.
        for (const char* p : {"/a", "/b", "/c", "/d", "/e", "/c"}) {
            list.Add(p);
        }
        EXPECT_EQ(list.Items(), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
        list.Remove("/e");
    }
    // The first list has gone out of scope, so these items can only come from the profile. With
    // three left, File4 must read as absent rather than keep an old entry.
    CRecentFileList again(profile, 4);
    EXPECT_EQ(again.Items(), (std::vector<std::string>{"/c", "/d", "/b"}));
    EXPECT_EQ(profile.GetString("Recent File List", "File4", "none"), "none");
}

TEST_F(Settings, ColoursFromTheProfileOverDefaults) {
    SystemColours system{rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9)};
    CEditColours colours(system);
    EXPECT_EQ(colours.Get(kColorBackground), rgb(1, 2, 3));
    EXPECT_EQ(colours.Get(kColorWhiteSpace), rgb(1, 2, 3));
    EXPECT_EQ(colours.Get(kColorSelMargin), rgb(7, 8, 9));
    EXPECT_EQ(colours.Get(kColorKeyword), rgb(0, 0, 128));
    EXPECT_EQ(colours.Get(kColorNumber), rgb(128, 0, 0));
    EXPECT_EQ(colours.Get(kColorOperator), rgb(0, 0, 0));
    EXPECT_EQ(colours.Get(12), rgb(255, 0, 0));
    // Red sits in the low byte, so 0x008080 is rgb(128, 128, 0).
    EXPECT_EQ(colours.Get(kColorPreprocessor), 0x008080u);

    reg::Key key;
    ASSERT_EQ(reg::Key::root(reg::Hive::CurrentUser)
                  .create(std::string(kProfileKey) + "\\Colors", reg::kAllAccess, key),
              reg::kSuccess);
    // As red is the low byte, 255 reads back as rgb(255, 0, 0). Text that is no number leaves the
    // comment colour at its default.
    key.setDword("Tag", 255);
    key.setText("Comment", "not a number");
    colours.Load(CProfile(), system);
    EXPECT_EQ(colours.Get(kColorKeyword), rgb(255, 0, 0));
    EXPECT_EQ(colours.Get(kColorComment), rgb(0, 128, 0));
}

}  // namespace
}  // namespace pemlin
