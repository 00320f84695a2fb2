// Tests of the automation members over the manager and a recording dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "abaxen_automation.h"

namespace {

using namespace abaxen;

// Stands in for the real window, so the automation members can be tested without a GUI. It keeps
// what it was told, and the test chooses through `answer` what Execute returns.
class FakeDialog : public IAutomationDialog {
public:
    bool IsVisible() const override { return visible; }
    void Show(bool show) override {
        visible = show;
        ++shows;
    }
    int32_t WindowHandle() const override { return handle; }
    bool Execute() override {
        ++handle;  // a new hidden dialog afterwards
        return answer;
    }
    bool visible = false;
    int shows = 0;
    // An arbitrary start value; Execute raises it to 78, as a new window would have a new handle.
    int32_t handle = 77;
    bool answer = false;
};

// Makes a registry reader over fixed values. The lambda holds its own copy of the map, so the
// reader stays valid after the caller's temporary is gone. A name not in the map gives nullopt,
// not an empty text.
MirabusValueReader registry(std::map<std::string, std::string> m) {
    return [m](const std::string& name) -> std::optional<std::string> {
        auto it = m.find(name);
        return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

class AutomationTest : public ::testing::Test {
protected:
    AutomationTest()
        : mgr(registry({{"Mirabus Path", MIRABUS_SAMPLES_DIR}, {"RegisteredManufacturerID", "5"}})),
          automation(&mgr, dialog) {
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor does
        // not allow that.
        EXPECT_TRUE(mgr.Load());
    }
    // Calls the text getter passed as a member pointer, checks that it succeeds and hands back its
    // text, so that a test can compare the answer in one line.
    std::string get(bool (CAbaxenAutomation::*getter)(std::string*)) {
        std::string s;
        EXPECT_TRUE((automation.*getter)(&s));
        return s;
    }
    // Members are built in the order they are declared: the manager and the dialog must stay above
    // the automation object, which is given both.
    CProgIDMgr mgr;
    FakeDialog dialog;
    CAbaxenAutomation automation;
};

// A fresh manager holds the bare placeholder. The registered manufacturer goes in when an ID with
// manufacturer zero is set, so the same digits read back with 00:05 in the second and third bytes.
TEST_F(AutomationTest, PlaceholderPutsTheRegisteredManufacturer) {
    std::string id;
    ASSERT_TRUE(automation.GetProgramID(&id));
    EXPECT_EQ(id, "90:00:00:00:00:00:00:00");
    EXPECT_TRUE(automation.SetProgramID("9000000000000000"));
    automation.GetProgramID(&id);
    EXPECT_EQ(id, "90:00:05:00:00:00:00:00");
    EXPECT_EQ(get(&CAbaxenAutomation::GetManufacturer), "Maker Five");
}

TEST_F(AutomationTest, NamesOrDigits) {
    // Read as 8, manufacturer 00005, class 03:01, C3, channel 04 and model 2A. C3 is the two flag
    // bits 80 and 40 over the usage 03, so the flags must not spoil the search for the usage name.
    automation.SetProgramID("80:00:05:03:01:C3:04:2A");
    EXPECT_EQ(get(&CAbaxenAutomation::GetManufacturer), "Maker Five");
    EXPECT_EQ(get(&CAbaxenAutomation::GetClass), "Lamp (Dimmable)");
    EXPECT_EQ(get(&CAbaxenAutomation::GetSubclass), "Industrial");
    EXPECT_EQ(get(&CAbaxenAutomation::GetTransceiver), "Twisted Pair 78");
    EXPECT_EQ(get(&CAbaxenAutomation::GetChannelType), "Twisted Pair 78");
    std::string model;
    ASSERT_TRUE(automation.GetModel(&model));
    EXPECT_EQ(model, "0x2A");

    // The data has no names for these values, so each getter answers with its digits in hex at the
    // field's full width: five for the manufacturer ABCDE, four for the class, two for the others.
    automation.SetProgramID("8ABCDE0708050900");
    EXPECT_EQ(get(&CAbaxenAutomation::GetManufacturer), "0xABCDE");
    EXPECT_EQ(get(&CAbaxenAutomation::GetClass), "0x0708");
    EXPECT_EQ(get(&CAbaxenAutomation::GetSubclass), "0x05");
    EXPECT_EQ(get(&CAbaxenAutomation::GetTransceiver), "0x09");
    EXPECT_EQ(get(&CAbaxenAutomation::GetChannelType), "0x09");
}

// A field that holds a blank has no number: its "0x" answer carries blanks for it, the class
// too (whose read writes 00:00 back), when the data has no name for what the field then holds.
TEST(AutomationFieldsWithBlanks, AnswerBlankDigits) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("abaxen-blanks-" + std::to_string(::getpid()) + ".xml");
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before LoadFrom reads it.
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                           "<spidData version=\"3\"><deviceClasses>"
                           "<deviceClass number=\"03.01\" name=\"Lamp\" category=\"Lighting\"/>"
                           "</deviceClasses></spidData>\n";
    CProgIDMgr mgr;
    ASSERT_TRUE(mgr.LoadFrom(file.string()));
    std::filesystem::remove(file);
    FakeDialog dialog;
    CAbaxenAutomation automation(&mgr, dialog);
    // One blank digit blanks the whole field: the class "0 :01" answers four blanks, though three
    // of its digits are good. The last case has no blank and gets its name, which shows that the
    // lookup still works after the others.
    struct Case {
        const char* id;
        bool (CAbaxenAutomation::*getter)(std::string*);
        const char* answer;
    } cases[] = {
        {"9 :00:05:03:01:00:00:00", &CAbaxenAutomation::GetManufacturer, "0x     "},
        {"90:00:05:0 :01:00:00:00", &CAbaxenAutomation::GetClass, "0x    "},
        {"90:00:05:03: 1:00:00:00", &CAbaxenAutomation::GetClass, "0x    "},
        {"90:00:05:03:01: 3:00:00", &CAbaxenAutomation::GetSubclass, "0x  "},
        {"90:00:05:03:01:00:0 :00", &CAbaxenAutomation::GetTransceiver, "0x  "},
        {"90:00:05:03:01:00:00:00", &CAbaxenAutomation::GetClass, "Lamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(automation.SetProgramID(c.id));
        std::string answer;
        ASSERT_TRUE((automation.*c.getter)(&answer));
        EXPECT_EQ(answer, c.answer);
    }
}

// Both flags sit in the sixth byte: 80 is the changeable interface, 40 the profile. C3 is 80 + 40
// + 03 and sets both; 03 alone sets neither, so the low bits must not count.
TEST_F(AutomationTest, FlagBits) {
    struct Case {
        const char* id;
        bool changeable;
        bool byProfile;
    } cases[] = {
        {"9000000000800000", true, false},
        {"9000000000400000", false, true},
        {"9000000000C30000", true, true},
        {"9000000000030000", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        automation.SetProgramID(c.id);
        // Each flag starts as the opposite of what is expected, so a getter that succeeds without
        // writing its answer fails the test.
        bool changeable = !c.changeable, byProfile = !c.byProfile;
        ASSERT_TRUE(automation.GetChangeableInterface(&changeable));
        ASSERT_TRUE(automation.GetUseFTP(&byProfile));
        EXPECT_EQ(changeable, c.changeable);
        EXPECT_EQ(byProfile, c.byProfile);
    }
}

// The version is kept as text and answered as a number. The text has to be digits throughout:
// "12a" gives 0 and not 12, "-3" gives 0 because of its sign, and leading zeros do no harm. The
// getter succeeds even when the answer is 0.
TEST_F(AutomationTest, DataFileVersion) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12}, {"12a", 0}, {"", 0}, {"-3", 0}, {"007", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mgr.SetVersion(c.text);
        int32_t v = -1;
        ASSERT_TRUE(automation.GetDataFileVersion(&v));
        EXPECT_EQ(v, c.value);
    }
    // The way back: the number is stored as its decimal text.
    ASSERT_TRUE(automation.SetDataFileVersion(42));
    EXPECT_EQ(mgr.GetVersion(), "42");
}

TEST_F(AutomationTest, DialogMembers) {
    EXPECT_FALSE(automation.GetVisible());
    automation.SetVisible(true);
    EXPECT_TRUE(automation.GetVisible());
    EXPECT_EQ(automation.GetSPIDHWND(), 77);
    dialog.answer = false;
    EXPECT_FALSE(automation.Execute());
    // The handle is asked of the dialog at each call. One remembered from before Execute would
    // still be 77.
    EXPECT_EQ(automation.GetSPIDHWND(), 78);
    dialog.answer = true;
    EXPECT_TRUE(automation.Execute());
}

// With a null manager, members that work on the ID or the data version must return false and not
// reach through the pointer. The text starts as "untouched" to show that a failed getter leaves
// the caller's string alone.
TEST(AutomationWithoutData, MembersThatNeedTheDataFail) {
    FakeDialog dialog;
    CAbaxenAutomation automation(nullptr, dialog);
    std::string s = "untouched";
    bool b = true;
    int32_t v = -1;
    EXPECT_FALSE(automation.GetProgramID(&s));
    EXPECT_FALSE(automation.SetProgramID("9000000000000000"));
    EXPECT_FALSE(automation.GetManufacturer(&s));
    EXPECT_FALSE(automation.GetClass(&s));
    EXPECT_FALSE(automation.GetSubclass(&s));
    EXPECT_FALSE(automation.GetTransceiver(&s));
    EXPECT_FALSE(automation.GetChannelType(&s));
    EXPECT_FALSE(automation.GetModel(&s));
    EXPECT_FALSE(automation.GetChangeableInterface(&b));
    EXPECT_FALSE(automation.GetUseFTP(&b));
    EXPECT_FALSE(automation.GetDataFileVersion(&v));
    EXPECT_FALSE(automation.SetDataFileVersion(3));
    EXPECT_EQ(s, "untouched");
    // The dialog members still answer.
    EXPECT_EQ(automation.GetSPIDHWND(), 77);
    // Visibility and the handle go to the dialog alone, so they work with no manager.
    automation.SetVisible(true);
    EXPECT_TRUE(automation.GetVisible());
}

}  // namespace
