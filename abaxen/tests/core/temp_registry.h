// A registry of its own for one test: a temporary folder named by MIRABUS_REGISTRY.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

// Points both registry environment variables at a new folder for the object's lifetime; process ID
// and counter keep the folders of parallel programs and successive tests apart.
class TempRegistry {
public:
    TempRegistry() {
        static int counter = 0;
        folder_ = std::filesystem::temp_directory_path() /
                  ("abaxen-reg-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(folder_ / "volatile");
        ::setenv("MIRABUS_REGISTRY", folder_.c_str(), 1);
        ::setenv("MIRABUS_REGISTRY_VOLATILE", (folder_ / "volatile").c_str(), 1);
    }
    ~TempRegistry() {
        ::unsetenv("MIRABUS_REGISTRY");
        ::unsetenv("MIRABUS_REGISTRY_VOLATILE");
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};
