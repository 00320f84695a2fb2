// Tests of the platform folder lookup: "Mirabus Path", its "Types" folder and the catalog.
#include "platform/mirabus_path.h"

#include <filesystem>

#include "fixture.h"

using namespace platform::registry;
using regtest::RegistryTest;

namespace {

// Puts XDG_DATA_HOME and HOME back after each test. The tests change them with setenv, which acts
// on the whole process, so a leftover value would reach the next test run in it.
class MirabusPath : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        saveEnv("XDG_DATA_HOME", savedData_, hadData_);
        saveEnv("HOME", savedHome_, hadHome_);
    }
    void TearDown() override {
        restoreEnv("XDG_DATA_HOME", savedData_, hadData_);
        restoreEnv("HOME", savedHome_, hadHome_);
        RegistryTest::TearDown();
    }
    // Both an unset and an empty variable give v == "", so had keeps them apart. The text is
    // copied because a later setenv may invalidate the pointer from getenv.
    static void saveEnv(const char* n, std::string& v, bool& had) {
        const char* e = std::getenv(n);
        had = e != nullptr;
        v = e ? e : "";
    }
    // A variable that was unset is removed again rather than set to "".
    static void restoreEnv(const char* n, const std::string& v, bool had) {
        if (had) {
            ::setenv(n, v.c_str(), 1);
        } else {
            ::unsetenv(n);
        }
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on. The bytes are passed
    // with their length, so a NUL inside them is part of the value.
    void setPath(std::string_view name, std::string_view bytes, uint32_t type = kTypeText) {
        Key k;
        ASSERT_EQ(Key::root(Hive::LocalMachine).create("SOFTWARE\\Mirabus", kAllAccess, k),
                  kSuccess);
        ASSERT_EQ(k.setValue(name, type, bytes), kSuccess);
    }

    std::string savedData_, savedHome_;
    bool hadData_ = false, hadHome_ = false;
};

}  // namespace

TEST_F(MirabusPath, DefaultFolderFollowsXdgDataHome) {
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(defaultMirabusPath(), "/data/home/mirabus");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/user", 1);
    // A relative XDG_DATA_HOME is passed over and HOME decides, just as when the variable is
    // unset.
    EXPECT_EQ(defaultMirabusPath(), "/home/user/.local/share/mirabus");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultMirabusPath(), "/home/user/.local/share/mirabus");
    EXPECT_EQ(registeredMirabusPath(), "");
    EXPECT_EQ(mirabusPath(), "/home/user/.local/share/mirabus");
}

TEST_F(MirabusPath, RegisteredValue) {
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    // The length 7 counts the six characters of "/opt/m" and the NUL; without it std::string would
    // stop before the NUL and the first two rows would be the same.
    struct Row {
        const char* name;
        std::string valueName;
        std::string bytes;
        uint32_t type;
        std::string registered;
    } rows[] = {
        {"with NUL", "Mirabus Path", std::string("/opt/m\0", 7), kTypeText, "/opt/m"},
        {"without NUL", "Mirabus Path", "/opt/m", kTypeText, "/opt/m"},
        {"other case", "MIRABUS PATH", std::string("/opt/m\0", 7), kTypeText, "/opt/m"},
        {"empty", "Mirabus Path", std::string("\0", 1), kTypeText, ""},
        {"not a text", "Mirabus Path", "\x01\x02\x03\x04", kTypeDword, ""},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The row's index names its folder, reg-0 to reg-4, so a value set by an earlier row is
        // not what the next one reads.
        useFolder(root_ + "/reg-" + std::to_string(&r - rows));
        setPath(r.valueName, r.bytes, r.type);
        EXPECT_EQ(registeredMirabusPath(), r.registered);
        EXPECT_EQ(mirabusPath(), r.registered.empty() ? "/data/home/mirabus" : r.registered);
    }
    useFolder(root_ + "/limit");
    setPath("Mirabus Path", std::string(300, 'p') + '\0');
    // The value takes 301 bytes with its NUL. A limit of 255 gives "" and not a shortened path,
    // while 301 is just enough for all 300 characters.
    EXPECT_EQ(registeredMirabusPath(255), "");
    EXPECT_EQ(registeredMirabusPath(301).size(), 300u);
}

TEST_F(MirabusPath, TypesFolderAndCatalogFoundIgnoringCase) {
    namespace fs = std::filesystem;
    std::string platformDir = root_ + "/platform";
    fs::create_directories(platformDir);
    // Nothing there yet: the names as they are spelt.
    EXPECT_EQ(typesFolder(platformDir), platformDir + "/Types");
    EXPECT_EQ(catalogFile(platformDir + "/Types"), platformDir + "/Types/vesk.cat");

    // From here on the test needs a file system that tells "types" from "Types", as both folders
    // exist side by side later.
    fs::create_directories(platformDir + "/types");
    regtest::writeFile(platformDir + "/types/VESK.CAT", "");
    EXPECT_EQ(typesFolder(platformDir), platformDir + "/types");
    EXPECT_EQ(catalogFile(typesFolder(platformDir)), platformDir + "/types/VESK.CAT");

    // An exact match wins over other spellings.
    fs::create_directories(platformDir + "/Types");
    EXPECT_EQ(typesFolder(platformDir), platformDir + "/Types");
    // A slash at the end of the folder must not be doubled in the result.
    EXPECT_EQ(typesFolder(platformDir + "/"), platformDir + "/Types");

    // An empty platform folder means there is none: never "/Types".
    EXPECT_EQ(typesFolder(""), "");
    EXPECT_EQ(catalogFile(""), "");

    // Without an argument the lookup starts from the registered folder, so the value has to be set
    // first.
    setPath("Mirabus Path", platformDir);
    EXPECT_EQ(typesFolder(), platformDir + "/Types");
}
