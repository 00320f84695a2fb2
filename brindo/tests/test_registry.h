// A registry of its own for each test: a temporary folder with the hives, the volatile keys and
// a "Mirabus Path" under it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/scoped_env.h"
#include "platform/registry.h"

namespace brindo::testing {

// Gives a test its own registry by creating a temporary folder and pointing the registry's
// environment variables into it. The constructor then stores "Mirabus Path" through the normal
// registry calls, and the destructor deletes the folder. The environment belongs to the whole
// process, so objects should not overlap in time.
class TestRegistry {
public:
    TestRegistry() {
        // The process id separates parallel test programs, the counter separates objects within
        // one program.
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("brindo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A reused process id could find an old folder here, whose keys would leak into this test.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "mirabus");
        // Volatile keys live only in a folder that is private to this user.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
        // Both variables must be set before the first key is touched, or the write below would
        // miss the temporary folder.
        registryEnv_.emplace("MIRABUS_REGISTRY", (root_ / "registry").string());
        volatileEnv_.emplace("MIRABUS_REGISTRY_VOLATILE", (root_ / "volatile").string());
        namespace reg = platform::registry;
        reg::Key key;
        reg::Key::root(reg::Hive::LocalMachine).create("SOFTWARE\\Mirabus", reg::kAllAccess, key);
        key.setText("Mirabus Path", MirabusPath().string());
    }
    ~TestRegistry() {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

    std::filesystem::path MirabusPath() const { return root_ / "mirabus"; }

    bool SuperUserKeyPresent() const {
        namespace reg = platform::registry;
        reg::Key key;
        return reg::Key::root(reg::Hive::LocalMachine)
                   .open("SOFTWARE\\Mirabus\\VarselSuperUser", reg::kRead, key) == reg::kSuccess;
    }
    void CreateSuperUserKey() const {
        namespace reg = platform::registry;
        reg::Key key;
        reg::Key::root(reg::Hive::LocalMachine)
            .create("SOFTWARE\\Mirabus\\VarselSuperUser", reg::kAllAccess, key);
    }

private:
    std::filesystem::path root_;
    std::optional<platform::base::ScopedEnv> registryEnv_, volatileEnv_;
};

}  // namespace brindo::testing
