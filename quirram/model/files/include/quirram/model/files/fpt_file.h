// The functional profile file of a resource file set: its profile count and validation.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/files/rsc_file.h"

namespace drf {

/// A resource file of kind 4 (".fpt"). Its header information is read once per object.
class CFptFile : public CRscFile {
public:
    CFptFile() = default;
    /// Opens the path as a profile file, then LoadInfo(path).
    explicit CFptFile(const std::string& path);
    /// Copies the file (a handle of its own when open) and its header information.
    CFptFile(const CFptFile& other);
    CFptFile& operator=(const CFptFile& other);
    ~CFptFile() override = default;

    /// Opens the path as a profile file and reads the count once; false when either fails.
    virtual bool LoadInfo(const std::string& path);
    bool IsInfoLoaded() const { return infoLoaded_; }

    /// The highest functional profile index.
    uint32_t GetFptCount() const { return fptCount_; }

    /// Whether the profile of that index exists; false while the information is not loaded.
    bool ValidateFpt(uint32_t index) const;

private:
    bool infoLoaded_ = false;
    uint32_t fptCount_ = 0;
};

}  // namespace drf
