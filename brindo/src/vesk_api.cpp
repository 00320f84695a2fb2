// The converter's access-library calls, forwarded to the library itself.
#include "brindo/vesk_api.h"

#include <vector>

#include "dorvan/dorvan.h"

namespace brindo {
namespace {

/// Reads a text output of the library into a string, with the capacity the caller names.
template <typename Call>
int32_t readText(uint32_t capacity, std::string* out, Call call) {
    // One char more than the capacity, all zero, so a text that fills the capacity still has its
    // end: capacity 260 gives 261 chars.
    std::vector<char> buffer(capacity + 1, '\0');
    uint32_t length = capacity;
    const int32_t rc = call(buffer.data(), &length);
    // The caller's string changes only on success. The text ends at its first zero, so the length
    // that comes back is not needed.
    if (rc == 0 && out != nullptr) {
        *out = std::string(buffer.data());
    }
    return rc;
}

// Turns strings into C strings on the way in, gets paths back through readText, and hands the
// library's return codes on unchanged. It has no fields, so one const object can serve every
// caller.
class RealVeskApi final : public VeskApi {
public:
    int32_t OpenCatalog(const std::string& folder, uint8_t mode, uint32_t* catalog) const override {
        return VeskOpenCatalog(folder.c_str(), mode, catalog);
    }
    int32_t CatalogRefresh(uint32_t catalog) const override { return VeskCatalogRefresh(catalog); }
    int32_t CloseCatalog(uint32_t catalog) const override { return VeskCloseCatalog(catalog); }
    int32_t GetCatalogInfo(uint32_t catalog, uint16_t* folders, uint16_t* languageFiles,
                           uint16_t* typeFiles, uint16_t* profileFiles) const override {
        return VeskGetCatalogInfo(catalog, nullptr, folders, languageFiles, typeFiles, profileFiles,
                                  nullptr);
    }
    int32_t SupportedFormats(uint32_t kind, uint8_t* lowest, uint8_t* highest) const override {
        return VeskSupportedFormats(kind, lowest, highest);
    }
    int32_t CatalogGetDir(uint32_t catalog, uint16_t index, uint32_t capacity,
                          std::string* path) const override {
        return readText(capacity, path, [&](char* text, uint32_t* length) {
            return VeskCatalogGetDir(catalog, index, text, length);
        });
    }
    int32_t CatalogGetFile(uint32_t catalog, uint32_t kind, uint16_t index, uint8_t* scope,
                           uint8_t programId[8], uint16_t* folderNumber, uint16_t* dataMajor,
                           uint8_t* dataMinor, uint32_t* modified, uint32_t capacity,
                           std::string* path) const override {
        // Starts as null so that the pointer tells after the call whether the library handed out
        // an array.
        VeskByteArray id = nullptr;
        const int32_t rc = readText(capacity, path, [&](char* text, uint32_t* length) {
            return VeskCatalogGetFile(catalog, kind, index, scope, &id, folderNumber, dataMajor,
                                      dataMinor, modified, text, length);
        });
        // The array is freed whenever there is one, also after a failed call. Its bytes are copied
        // first and only on success, so programId, which needs room for 8 bytes, is otherwise left
        // alone.
        if (id != nullptr) {
            if (rc == 0) {
                std::copy(id, id + 8, programId);
            }
            VeskFreeByteArray(id);
        }
        return rc;
    }
    int32_t OpenFile(const std::string& path, uint32_t kind, uint32_t mode,
                     uint32_t* file) const override {
        return VeskOpenFile(path.c_str(), kind, 0, mode, file);
    }
    int32_t GetFileVersion(uint32_t file, uint8_t* formatMajor, uint8_t* formatMinor,
                           uint16_t* dataMajor, uint8_t* dataMinor) const override {
        // Only the format and data versions are asked for; the eight further arguments are null.
        return VeskGetFileVersion(file, formatMajor, formatMinor, dataMajor, dataMinor, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    int32_t CloseFile(uint32_t file) const override { return VeskCloseFile(file); }
    int32_t ConvertFile(const std::string& source, const std::string& target, uint8_t version,
                        uint32_t overwrite) const override {
        return VeskConvertFile(source.c_str(), target.c_str(), version, overwrite);
    }
    int32_t PurgeFile(const std::string& source, const std::string& target,
                      uint32_t overwrite) const override {
        return VeskPurgeFile(source.c_str(), target.c_str(), overwrite);
    }
    std::string ErrorText(int32_t code) const override {
        char text[254] = {};
        // The capacity goes in as 253 of the 254 zeroed chars, so the last one is left to end the
        // text.
        uint32_t length = 253;
        // A code without a text of its own gets this fixed one, so callers have something to show
        // and no second failure to handle.
        if (VeskGetDRFAPIErrorString(code, text, &length) != 0) {
            return "Unknown error DRF#-1";
        }
        return text;
    }
};

}  // namespace

const VeskApi& VeskApi::Real() {
    // Made at the first call and kept until the program ends; C++ runs the initialisation once
    // even when threads arrive together. Callers borrow the reference and must not delete it.
    static const RealVeskApi api;
    return api;
}

}  // namespace brindo
