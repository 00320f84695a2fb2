// A language file of a resource file set.
#pragma once

#include <string>

#include "quirram/model/files/rsc_file.h"

namespace drf {

/// A resource file of kind 2.
class CStrFile : public CRscFile {
public:
    CStrFile() = default;
    /// Opens the path as a language file.
    explicit CStrFile(const std::string& path);
    CStrFile(const CStrFile&) = default;
    CStrFile& operator=(const CStrFile&) = default;
    ~CStrFile() override = default;
};

}  // namespace drf
