// Test fixtures of the model files: a private copy of the sample types folder.
#pragma once

#include <filesystem>
#include <string>

#include "test_support.h"

namespace filestest {

/// A temporary folder holding a copy of the samples' "Types" folder, so that compiles may
/// write their listings and tests may edit files.
class SampleTypes {
public:
    SampleTypes() {
        std::filesystem::copy(std::string(MIRABUS_SAMPLES_DIR) + "/Types", dir_ / "Types",
                              std::filesystem::copy_options::recursive);
    }
    /// The copied "Types" folder.
    std::string types() const { return dir_ / "Types"; }
    /// A file below it, as "standard/stdtypes.fmt".
    std::string operator/(const std::string& relative) const { return types() + "/" + relative; }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
};

}  // namespace filestest
