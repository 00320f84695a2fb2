// The type file of a resource file set: its header counts and the validation of its items.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/files/rsc_file.h"

namespace drf {

/// A resource file of kind 3 (".typ"). Its header information is read once per object.
class CTypeFile : public CRscFile {
public:
    CTypeFile() = default;
    /// LoadInfo(path).
    explicit CTypeFile(const std::string& path);
    /// Copies the file (a handle of its own when open) and its header information.
    CTypeFile(const CTypeFile& other);
    CTypeFile& operator=(const CTypeFile& other);
    ~CTypeFile() override = default;

    /// Opens the path as a type file and reads the counts once; false when either fails.
    virtual bool LoadInfo(const std::string& path);
    bool IsInfoLoaded() const { return infoLoaded_; }

    /// The highest network variable type, configuration property type and enumeration index.
    uint32_t GetNvtCount() const { return nvtCount_; }
    uint32_t GetCptCount() const { return cptCount_; }
    uint32_t GetEnumCount() const { return enumCount_; }

    /// Whether the item of that index exists; false while the information is not loaded.
    bool ValidateNvt(uint32_t index) const;
    bool ValidateCpt(uint32_t index) const;
    bool ValidateEnum(uint32_t index) const;

private:
    bool infoLoaded_ = false;
    uint32_t nvtCount_ = 0;
    uint32_t cptCount_ = 0;
    uint32_t enumCount_ = 0;
};

}  // namespace drf
