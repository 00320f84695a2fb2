// Test support: the test report snap-in registered as the real one registers, and a desktop
// opener that records what it is asked to open.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/com.h"
#include "platform/registry.h"

namespace plentor::testing {

/// Runs the test snap-in's DllRegisterServer and names the folder its reports go to; "" on
/// success, else what failed.
inline std::string registerTestSnapIn(const std::string& reportFolder) {
    namespace reg = platform::registry;
    void* lib = dlopen(PLENTOR_TEST_SNAPIN, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        return dlerror();
    }
    auto registerServer =
        reinterpret_cast<platform::com::HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    platform::com::HRESULT hr = registerServer ? registerServer() : platform::com::E_FAIL;
    dlclose(lib);
    if (platform::com::FAILED(hr)) {
        return "DllRegisterServer failed";
    }
    reg::Key key;
    if (reg::Key::root(reg::Hive::LocalMachine)
                .open("SOFTWARE\\Mirabus\\Tamvel\\SnapIns\\Quenvar.Quirram.1", reg::kAllAccess,
                      key) != reg::kSuccess ||
        key.setText("TestReportFolder", reportFolder) != reg::kSuccess) {
        return "the snap-in key cannot be written";
    }
    return {};
}

/// While it lives, an "xdg-open" in `folder` comes first on PATH and writes each request as a
/// line of `folder`/opened.txt.
class OpenerRecorder {
public:
    explicit OpenerRecorder(const std::string& folder) : folder_(folder) {
        namespace fs = std::filesystem;
        fs::create_directories(folder_);
        std::ofstream(folder_ + "/xdg-open")
            << "#!/bin/sh\necho \"$@\" >> \"" << folder_ << "/opened.txt\"\n";
        fs::permissions(folder_ + "/xdg-open", fs::perms::owner_all);
        const char* path = getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", (folder_ + ":" + oldPath_).c_str(), 1);
    }
    ~OpenerRecorder() { setenv("PATH", oldPath_.c_str(), 1); }
    OpenerRecorder(const OpenerRecorder&) = delete;
    OpenerRecorder& operator=(const OpenerRecorder&) = delete;

    /// The first request once the opener has written it whole, waiting for as long as a
    /// loaded machine may take to start it (a minute); "" for none.
    std::string firstOpened() const {
        const std::string file = folder_ + "/opened.txt";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            // The file exists before the opener has written its line into it.
            std::ifstream in(file);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            if (const std::size_t lf = text.find('\n'); lf != std::string::npos) {
                return text.substr(0, lf);
            }
            if (std::chrono::steady_clock::now() >= end) {
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    std::string folder_;
    std::string oldPath_;
};

}  // namespace plentor::testing
