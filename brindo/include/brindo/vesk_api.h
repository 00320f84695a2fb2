// The access-library calls the converter makes, behind an interface so tests can make one fail.
#pragma once

#include <cstdint>
#include <string>

namespace brindo {

/// Room for a path as long as the file system opens (PATH_MAX with its terminating zero): a
/// catalog deep in the folder tree must list whole.
inline constexpr uint32_t kPathCapacity = 4096;

/// Each call returns the access library's result code (0 = success) and fills only the outputs
/// that are not null. The real implementation forwards to the library's C functions.
class VeskApi {
public:
    virtual ~VeskApi() = default;

    /// The implementation that calls the access library itself.
    static const VeskApi& Real();

    virtual int32_t OpenCatalog(const std::string& folder, uint8_t mode,
                                uint32_t* catalog) const = 0;
    virtual int32_t CatalogRefresh(uint32_t catalog) const = 0;
    virtual int32_t CloseCatalog(uint32_t catalog) const = 0;
    virtual int32_t GetCatalogInfo(uint32_t catalog, uint16_t* folders, uint16_t* languageFiles,
                                   uint16_t* typeFiles, uint16_t* profileFiles) const = 0;
    virtual int32_t SupportedFormats(uint32_t kind, uint8_t* lowest, uint8_t* highest) const = 0;
    /// `index` counts from 1. `capacity` is the buffer length passed to the library.
    virtual int32_t CatalogGetDir(uint32_t catalog, uint16_t index, uint32_t capacity,
                                  std::string* path) const = 0;
    /// `index` counts from 1; `programId` receives 8 bytes.
    virtual int32_t CatalogGetFile(uint32_t catalog, uint32_t kind, uint16_t index, uint8_t* scope,
                                   uint8_t programId[8], uint16_t* folderNumber,
                                   uint16_t* dataMajor, uint8_t* dataMinor, uint32_t* modified,
                                   uint32_t capacity, std::string* path) const = 0;
    virtual int32_t OpenFile(const std::string& path, uint32_t kind, uint32_t mode,
                             uint32_t* file) const = 0;
    virtual int32_t GetFileVersion(uint32_t file, uint8_t* formatMajor, uint8_t* formatMinor,
                                   uint16_t* dataMajor, uint8_t* dataMinor) const = 0;
    virtual int32_t CloseFile(uint32_t file) const = 0;
    virtual int32_t ConvertFile(const std::string& source, const std::string& target,
                                uint8_t version, uint32_t overwrite) const = 0;
    virtual int32_t PurgeFile(const std::string& source, const std::string& target,
                              uint32_t overwrite) const = 0;
    /// The library's text for a result code (buffer of 253), or "Unknown error DRF#-1".
    virtual std::string ErrorText(int32_t code) const = 0;
};

}  // namespace brindo
