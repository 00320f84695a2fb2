// One file of the catalog with what the access library says about it.
#pragma once

#include <cstdint>
#include <string>

#include "brindo/program_id.h"

namespace brindo {

class VeskApi;

/// File kinds of the access library that the converter handles.
inline constexpr uint32_t kKindLanguage = 2;
inline constexpr uint32_t kKindType = 3;
inline constexpr uint32_t kKindProfiles = 4;

class CResourceFile {
public:
    CResourceFile() = default;
    virtual ~CResourceFile() = default;
    CResourceFile(const CResourceFile&) = default;
    CResourceFile& operator=(const CResourceFile&) = default;

    /// Reads entry `index` (0-based) of `kind` from an open catalog, then its version.
    /// Returns the catalog call's result code; on its failure nothing changes. A listed file
    /// that cannot be read is taken all the same, with ReadFailure telling why.
    int32_t LoadFromCatalog(const VeskApi& api, uint32_t catalog, uint32_t kind, unsigned index);
    /// Opens the file, reads its format version and closes it; the library's result code, which
    /// ReadFailure keeps with its text.
    int32_t ReadVersion(const VeskApi& api);
    /// 0 when the last reading of the file succeeded, else the library's result code.
    int32_t ReadFailure() const { return readFailure_; }
    /// The library's text for ReadFailure, as it was when the reading failed.
    const std::string& ReadFailureText() const { return readFailureText_; }

    uint32_t Kind() const { return kind_; }
    uint8_t Scope() const { return scope_; }
    CProgramId ProgramId() const { return programId_; }
    uint8_t FormatVersion() const { return formatVersion_; }
    const std::string& Path() const { return path_; }

    /// Path before the last '/' or '\' (the whole path when there is none).
    std::string Folder() const;
    /// Path after the last separator.
    std::string FileName() const;
    /// File name without its extension (from its last '.').
    std::string BaseName() const;

    /// For tests and the dialog model: a file described without the library.
    static CResourceFile Make(uint32_t kind, uint8_t scope, const CProgramId& id, uint8_t version,
                              std::string path);

private:
    uint32_t kind_ = 0;
    uint8_t scope_ = 0;
    CProgramId programId_;
    uint16_t folderNumber_ = 0;
    uint16_t dataMajor_ = 0;
    uint8_t dataMinor_ = 0;
    uint8_t formatVersion_ = 0;
    uint8_t formatMinor_ = 0;
    uint32_t modified_ = 0;
    std::string path_;
    int32_t readFailure_ = 0;
    std::string readFailureText_;
};

}  // namespace brindo
