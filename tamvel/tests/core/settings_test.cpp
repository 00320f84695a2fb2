// The platform-folder default, the catalog folder and the frame's stored placement.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/mirabus_path.h"
#include "platform/registry.h"
#include "settings.h"

namespace tamvel {
namespace {

namespace reg = platform::registry;

// Checks how the platform folder value in the machine hive gets its default, is explained when
// unusable and is turned into a catalog folder, and how the frame's placement under the current
// user is stored, read back and fitted to a screen. The fixture tests share one registry, so SetUp
// deletes both trees and a test starts with neither key present. Fitting to the screen is plain
// arithmetic on its arguments and does without the fixture.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hklm().deleteTree("Software\\Mirabus");
        reg::Key::root(reg::Hive::CurrentUser).deleteTree("Software\\Quenvar.Tamvel");
    }
    // Some tests make the machine hive read-only; lifting that here keeps a test that stops early
    // from leaving the next SetUp unable to delete its keys.
    void TearDown() override { reg::hooks::setReadOnly(reg::Hive::LocalMachine, false); }
    static reg::Key hklm() { return reg::Key::root(reg::Hive::LocalMachine); }
    // Creates the key if needed, then writes one value. A failed ASSERT leaves only this helper,
    // so the calling test would record the failure and carry on.
    static void setPath(const char* name, const std::string& value) {
        reg::Key key;
        ASSERT_EQ(hklm().create("Software\\Mirabus", reg::kAllAccess, key), reg::kSuccess);
        ASSERT_EQ(key.setText(name, value), reg::kSuccess);
    }
    static std::optional<std::string> storedPath() {
        reg::Key key;
        std::string v;
        if (hklm().open("Software\\Mirabus", reg::kRead, key) != reg::kSuccess ||
            key.readText("Mirabus Path", &v) != reg::kSuccess) {
            return std::nullopt;
        }
        return v;
    }
};

TEST_F(SettingsTest, PathDefaultOnlyWhenThisStartCreatesTheKey) {
    EXPECT_EQ(writeMirabusPathDefault("/home/u/.local/share/mirabus"), PathDefaultResult::Written);
    EXPECT_EQ(storedPath(), "/home/u/.local/share/mirabus");

    reg::Key key;
    ASSERT_EQ(hklm().open("Software\\Mirabus", reg::kAllAccess, key), reg::kSuccess);
    // Only the value goes, the key stays. The second call therefore reports KeyExisted and writes
    // nothing, so a value that was removed on purpose does not come back.
    ASSERT_EQ(key.deleteValue("Mirabus Path"), reg::kSuccess);
    EXPECT_EQ(writeMirabusPathDefault("/other"), PathDefaultResult::KeyExisted);
    EXPECT_EQ(storedPath(), std::nullopt);
}

TEST_F(SettingsTest, ReadOnlyMachineHiveIsSkippedSilently) {
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, true);
    EXPECT_EQ(writeMirabusPathDefault("/x"), PathDefaultResult::Skipped);
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, false);
    EXPECT_EQ(storedPath(), std::nullopt);
}

TEST_F(SettingsTest, APlatformFolderThatNamesNoFolderIsExplained) {
    // Without a usable "Mirabus Path" the tree said only that no catalog folder was given.
    const std::string value = "\"Mirabus Path\" under HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus";
    // No key after the start: the machine hive could not be written (a user without the rights).
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, true);
    EXPECT_EQ(writeMirabusPathDefault("/x"), PathDefaultResult::Skipped);
    EXPECT_EQ(mirabusPathProblem(),
              "The platform folder is not set: the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus is "
              "missing.");
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, false);
    // The limit counts the leading slash: 1 + 253 bytes is 254 and accepted, 1 + 254 is 255 and
    // refused. An empty expected text means that there is no problem to report.
    struct Case {
        const char* name;
        std::function<void(reg::Key&)> set;
        std::string expected;
    } cases[] = {
        {"a folder", [](reg::Key& k) { k.setText("Mirabus Path", "/nowhere"); }, ""},
        {"254 bytes", [](reg::Key& k) { k.setText("Mirabus Path", "/" + std::string(253, 'a')); },
         ""},
        {"missing", [](reg::Key&) {}, "The platform folder is not set: " + value + " is missing."},
        {"empty", [](reg::Key& k) { k.setText("Mirabus Path", ""); },
         "The platform folder is not set: " + value + " is empty."},
        {"255 bytes", [](reg::Key& k) { k.setText("Mirabus Path", "/" + std::string(254, 'a')); },
         "The platform folder cannot be used: " + value + " is longer than 254 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hklm().deleteTree("Software\\Mirabus");
        reg::Key key;
        ASSERT_EQ(hklm().create("Software\\Mirabus", reg::kAllAccess, key), reg::kSuccess);
        c.set(key);
        EXPECT_EQ(mirabusPathProblem(), c.expected);
        // What the problem explains: no catalog folder.
        EXPECT_EQ(catalogFolderAtConstruction().empty(), !c.expected.empty());
    }
}

TEST_F(SettingsTest, AMachineHiveThatDoesNotParseIsNamedAsTheReason) {
    // The tree said only that no catalog folder was given; the hive's fault went to stderr.
    setPath("Mirabus Path", "/data");
    const std::string hive = reg::registryFolder() + "/HKLM.reg";
    // The hive file is kept byte for byte, because the damaged text below replaces it as a whole
    // and the last check needs the real content back.
    std::ifstream in(hive, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    in.close();
    {
        std::ofstream out(hive, std::ios::binary | std::ios::trunc);
        out << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus\r\n";
    }
    const std::string problem = mirabusPathProblem();
    const std::string folder = catalogFolderAtConstruction();
    {
        std::ofstream out(hive, std::ios::binary | std::ios::trunc);
        out << whole;
    }
    EXPECT_EQ(folder, "");
    // rfind with position 0 matches only at the start of the text, so the wording after the line
    // number is left open.
    EXPECT_EQ(problem.rfind("The platform folder cannot be read from "
                            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus: " +
                                hive + ":3: ",
                            0),
              0u)
        << problem;
    EXPECT_EQ(mirabusPathProblem(), "");
}

TEST_F(SettingsTest, CatalogFolderFromThePlatformFolder) {
    // A trailing slash is not doubled: /data/ and /data both give /data/Types.
    struct {
        const char* value;
        const char* expected;
    } cases[] = {{"/data/", "/data/Types"}, {"/data", "/data/Types"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setPath("Mirabus Path", c.value);
        EXPECT_EQ(catalogFolderAtConstruction(), c.expected);
        // An empty value still counts as present: the folder comes back empty and create stays
        // false, unlike a value that is missing.
        StartCatalog start = catalogFolderAtCreation("");
        EXPECT_EQ(start.folder, c.expected);
        EXPECT_FALSE(start.create);
    }
}

TEST_F(SettingsTest, ConstructionWantsTheExactNameCreationAnyCase) {
    setPath("mirabus path", "/data");
    EXPECT_EQ(catalogFolderAtConstruction(), "");
    EXPECT_EQ(catalogFolderAtCreation("").folder, "/data/Types");
}

TEST_F(SettingsTest, MissingValueOrKeyAtCreation) {
    StartCatalog noKey = catalogFolderAtCreation("/c");
    EXPECT_EQ(noKey.folder, "");
    EXPECT_FALSE(noKey.create);
    // Writing an unrelated value creates the key as a side effect. That alone switches the result
    // from no folder to the passed-in /c with create set.
    setPath("Other", "x");
    StartCatalog noValue = catalogFolderAtCreation("/c");
    EXPECT_EQ(noValue.folder, "/c");
    EXPECT_TRUE(noValue.create);
}

TEST_F(SettingsTest, OverlongPathIsNoPath) {
    setPath("Mirabus Path", "/" + std::string(300, 'a'));
    EXPECT_EQ(catalogFolderAtConstruction(), "");
    EXPECT_TRUE(catalogFolderAtCreation("").create);
}

// Left and Top decide whether the stored placement counts. Ten and ten, two zeros or a lone Left
// give the default 50, 20, 600, 500 and a maximised start, while 30, 40 and -5, 40 are taken as
// stored.
TEST_F(SettingsTest, PlacementTable) {
    struct Case {
        const char* name;
        std::optional<int> left, top;
        int width, height;
        FramePlacement expected;
        bool maximised;
    } cases[] = {
        {"NothingStored", std::nullopt, std::nullopt, 0, 0, {50, 20, 600, 500}, true},
        {"ZeroZero", 0, 0, 800, 700, {50, 20, 600, 500}, true},
        {"TenTen", 10, 10, 800, 700, {50, 20, 600, 500}, true},
        {"ThirtyForty", 30, 40, 800, 700, {30, 40, 800, 700}, false},
        {"OnlyLeft50", 50, std::nullopt, 0, 0, {50, 20, 600, 500}, true},
        {"NegativeLeft", -5, 40, 640, 480, {-5, 40, 640, 480}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cu = reg::Key::root(reg::Hive::CurrentUser);
        cu.deleteTree("Software\\Quenvar.Tamvel");
        if (c.left || c.top) {
            reg::Key key;
            ASSERT_EQ(cu.create(settingsKeyPath(), reg::kAllAccess, key), reg::kSuccess);
            if (c.left) {
                // -5 is stored as the unsigned 4294967291 and has to come back as -5.
                key.setDword("Left", static_cast<uint32_t>(*c.left));
            }
            if (c.top) {
                key.setDword("Top", static_cast<uint32_t>(*c.top));
            }
            // Right and Bottom carry the width and height, not edges: Left 30 with Right 800 reads
            // back as width 800, not 770.
            if (c.width) {
                key.setDword("Right", c.width);
                key.setDword("Bottom", c.height);
            }
        }
        FramePlacement p = readFramePlacement();
        EXPECT_EQ(p.left, c.expected.left);
        EXPECT_EQ(p.top, c.expected.top);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        EXPECT_EQ(startMaximised(), c.maximised);
    }
}

// A frame larger than the area is cut to it, and one that reaches past an edge is shifted inside.
// 800 x 600 at 2000, 1500 goes to left 0 + 1024 - 800 = 224 and top 28 + 740 - 600 = 168; 1200
// wide at left 10 becomes 1024 wide at left 0. The stored flag passes through unchanged.
TEST(FitToScreenTest, APlacementStaysOnTheScreen) {
    // The screen area: 1024 x 740 from 0, 28 (a panel above it).
    struct Case {
        const char* name;
        FramePlacement in;
        FramePlacement expected;
    } cases[] = {
        {"inside", {30, 40, 800, 600, true}, {30, 40, 800, 600, true}},
        {"whole screen", {0, 28, 1024, 740, true}, {0, 28, 1024, 740, true}},
        {"beyond the right and bottom", {2000, 1500, 800, 600, true}, {224, 168, 800, 600, true}},
        {"wider and taller", {2000, 1500, 3070, 900, true}, {0, 28, 1024, 740, true}},
        {"above and left", {-300, -50, 640, 480, true}, {0, 28, 640, 480, true}},
        {"wider at its place", {10, 40, 1200, 500, false}, {0, 40, 1024, 500, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FramePlacement p = fitToScreen(c.in, 0, 28, 1024, 740);
        EXPECT_EQ(p.left, c.expected.left);
        EXPECT_EQ(p.top, c.expected.top);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        EXPECT_EQ(p.stored, c.expected.stored);
    }
}

TEST_F(SettingsTest, StoredPlacementRoundTrips) {
    writeFramePlacement(30, 40, 810, 620, false);
    FramePlacement p = readFramePlacement();
    EXPECT_EQ(p.left, 30);
    EXPECT_EQ(p.top, 40);
    EXPECT_EQ(p.width, 810);
    EXPECT_EQ(p.height, 620);
    EXPECT_FALSE(startMaximised());
    // A maximised frame comes back maximised even where the toolkit reports other edges.
    writeFramePlacement(0, 27, 1280, 1000, true);
    EXPECT_TRUE(startMaximised());
    reg::Key key;
    ASSERT_EQ(reg::Key::root(reg::Hive::CurrentUser).open(settingsKeyPath(), reg::kRead, key),
              reg::kSuccess);
    // The maximised write keeps the size it was given as well, so Right holds 1280 and not the 810
    // from before.
    uint32_t right = 0;
    ASSERT_EQ(key.readDword("Right", &right), reg::kSuccess);
    EXPECT_EQ(right, 1280u);
}

}  // namespace
}  // namespace tamvel
