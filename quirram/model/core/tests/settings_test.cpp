// Tests of the platform settings and the registry services of the running report.
#include "quirram/model/core/settings.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "quirram/model/core/running_report.h"
#include "test_support.h"

namespace reg = platform::registry;

namespace {

// Each test gets a registry and a data folder of its own.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value != nullptr, value != nullptr ? value : "");
        }
        ::setenv("MIRABUS_REGISTRY", (dir_ / "registry").c_str(), 1);
        ::setenv("MIRABUS_REGISTRY_VOLATILE", (dir_ / "volatile").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        // Put back what the test run was given, so later tests never reach the user's registry.
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i].first) {
                ::setenv(kVariables[i], saved_[i].second.c_str(), 1);
            } else {
                ::unsetenv(kVariables[i]);
            }
        }
    }

    static constexpr const char* kVariables[] = {"MIRABUS_REGISTRY", "MIRABUS_REGISTRY_VOLATILE",
                                                 "XDG_DATA_HOME"};
    std::vector<std::pair<bool, std::string>> saved_;

    static void setText(const std::string& keyPath, const std::string& name,
                        const std::string& text) {
        reg::Key key;
        ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine).create(keyPath, reg::kAllAccess, key),
                  reg::kSuccess);
        ASSERT_EQ(key.setText(name, text), reg::kSuccess);
    }

    testsupport::TempDir dir_;
};

}  // namespace

TEST_F(SettingsTest, PlatformValues) {
    EXPECT_EQ(ReadPlatformRegistryString("Mirabus Path"), "");  // no key at all
    setText("SOFTWARE\\Mirabus", "Other", "x");
    EXPECT_EQ(ReadPlatformRegistryString("Mirabus Path"), "");  // key without the value
    setText("Software\\Mirabus", "Mirabus Path", "/opt/Mirabus");
    EXPECT_EQ(ReadPlatformRegistryString("Mirabus Path"), "/opt/Mirabus");
    EXPECT_EQ(ReadPlatformRegistryString("mirabus path"), "/opt/Mirabus");
}

TEST_F(SettingsTest, ValuesLongerThanTheBufferAreNotRead) {
    struct Case {
        size_t length;
        bool read;
    };
    // 250 bytes hold 249 characters and the closing NUL.
    const Case cases[] = {{249, true}, {250, false}, {1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'p');
        setText("SOFTWARE\\Mirabus", "Long", text);
        EXPECT_EQ(ReadPlatformRegistryString("Long"), c.read ? text : "");
        std::string out = "kept";
        EXPECT_EQ(quirram::ReadRegistryString("SOFTWARE\\Mirabus", "Long", out), c.read);
        EXPECT_EQ(out, c.read ? text : "kept");
    }
}

TEST_F(SettingsTest, TypesFolder) {
    const std::string platformFolder = dir_ / "Mirabus";
    setText("SOFTWARE\\Mirabus", "Mirabus Path", platformFolder);
    EXPECT_EQ(GetTypesFolder(), platformFolder + "/Types");
    // An existing folder of other case is the one taken.
    std::filesystem::create_directories(platformFolder + "/types");
    EXPECT_EQ(GetTypesFolder(), platformFolder + "/types");
}

TEST_F(SettingsTest, TypesFolderWithoutTheValueIsUnderTheDefaultPlatformFolder) {
    EXPECT_EQ(GetTypesFolder(), (dir_ / "data") + "/mirabus/Types");
}

TEST_F(SettingsTest, StandardWebLocationFromTheSnapInKey) {
    setText(quirram::kSnapInKey, "std-web", "https://types.example/std");
    EXPECT_EQ(quirram::GetStdWebHref("templates"), "https://types.example/std/templates");
    // Kept for the life of the process.
    setText(quirram::kSnapInKey, "std-web", "https://changed.example");
    EXPECT_EQ(quirram::GetStdWebHref(), "https://types.example/std");
    // Appended behind a text, the slash before a relative part looks at the location alone.
    std::string text = "href=/";
    quirram::AppendStdWebHref(text);
    EXPECT_EQ(text, "href=/https://types.example/std");
    text = "/";
    quirram::AppendStdWebHref(text, "templates");
    EXPECT_EQ(text, "/https://types.example/std/templates");
}
