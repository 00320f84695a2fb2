// A copy of the sample types folder and a format manager of the test's own for it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine_locale.h"
#include "ferlix/fmt_file.h"
#include "ferlix/fmt_locale_settings.h"
#include "ferlix/fmt_manager.h"

namespace files_test {

namespace fs = std::filesystem;

/// Regional settings with a chosen measurement system ("0" SI, "1" US).
class MeasureProvider : public fmtRegionalSettings {
public:
    explicit MeasureProvider(const char* measure) : measure_(measure) {}
    bool GetItem(fmtLocales, int32_t lctype, std::string* value) const override {
        if (lctype == LOCALE_IMEASURE) {
            *value = measure_;
            return true;
        }
        return false;
    }

private:
    std::string measure_;
};

inline void UseMeasurement(const char* measure) {
    MeasureProvider provider(measure);
    ferlix::EngineLocaleSettings().Init(provider);
}

class SamplesTest : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        dir = fs::temp_directory_path() /
              ("ferlix-files-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir);
        fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", dir, fs::copy_options::recursive);
        manager = std::make_unique<fmtManager>();
        manager->SetCatalogDirectory(dir.string().c_str());
        UseMeasurement("0");
    }
    void TearDown() override {
        manager.reset();
        fs::remove_all(dir);
    }
    std::string Path(const char* relative) const { return (dir / relative).string(); }

    fs::path dir;
    std::unique_ptr<fmtManager> manager;
};

/// A time long after every file of a test was written: every stamp has settled.
inline int64_t Later() {
    return INT64_C(4000000000) * 1000000000;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace files_test
