// A registry of its own for each test: hive and volatile folders in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry.h"

namespace regtest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "mirabus-reg-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        root_ = t;
        useFolder(root_ + "/registry");
        ::setenv("MIRABUS_REGISTRY_VOLATILE", (root_ + "/volatile").c_str(), 1);
        ::unsetenv("MIRABUS_REGISTRY_READONLY");
        ::unsetenv("MIRABUS_BOOT_ID");
        platform::registry::hooks::setBootId("");
    }
    void TearDown() override {
        platform::registry::hooks::setFileSystem(nullptr);
        platform::registry::hooks::setReadOnly(platform::registry::Hive::LocalMachine, false);
        platform::registry::hooks::setReadOnly(platform::registry::Hive::CurrentUser, false);
        platform::registry::hooks::failWritesAfter(-1);
        platform::registry::hooks::setBootId("");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    /// Points the registry at a hive folder (a new folder reads its files afresh).
    void useFolder(const std::string& folder) {
        folder_ = folder;
        ::setenv("MIRABUS_REGISTRY", folder.c_str(), 1);
    }

    /// Copies the hive files to a new folder and uses it, so the next call reads them from disk
    /// as another process would. The volatile folder stays.
    void reloadFromDisk() {
        std::string next = root_ + "/copy" + std::to_string(++copies_);
        std::filesystem::create_directories(next);
        for (const char* f : {"HKLM.reg", "HKCU.reg"}) {
            if (std::filesystem::exists(folder_ + "/" + f)) {
                std::filesystem::copy_file(folder_ + "/" + f, next + "/" + f);
            }
        }
        useFolder(next);
    }

    std::string hklmFile() const { return folder_ + "/HKLM.reg"; }
    std::string hkcuFile() const { return folder_ + "/HKCU.reg"; }
    std::string volatileFolder() const { return root_ + "/volatile"; }

    /// The one volatile file of HKLM, or "" when there is none.
    std::string volatileText() const {
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(volatileFolder(), ec)) {
            if (e.path().filename().string().rfind("HKLM-", 0) == 0)
                return readFile(e.path());
        }
        return "";
    }

    std::string root_, folder_;
    int copies_ = 0;
};

}  // namespace regtest
