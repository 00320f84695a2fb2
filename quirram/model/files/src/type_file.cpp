// Type files: header counts and item validation.
#include "quirram/model/files/type_file.h"

#include <dorvan/dorvan.h>

namespace drf {

CTypeFile::CTypeFile(const std::string& path) {
    // No separate open is needed: LoadInfo opens the file itself, and a failure leaves infoLoaded_
    // false, which makes the validations answer false.
    LoadInfo(path);
}

CTypeFile::CTypeFile(const CTypeFile& other)
    : CRscFile(other),
      infoLoaded_(other.infoLoaded_),
      nvtCount_(other.nvtCount_),
      cptCount_(other.cptCount_),
      enumCount_(other.enumCount_) {}

CTypeFile& CTypeFile::operator=(const CTypeFile& other) {
    // The base goes first: it closes this object's old handle and opens the other's file anew if
    // that was open. Assigning an object to itself changes nothing.
    CRscFile::operator=(other);
    infoLoaded_ = other.infoLoaded_;
    nvtCount_ = other.nvtCount_;
    cptCount_ = other.cptCount_;
    enumCount_ = other.enumCount_;
    return *this;
}

bool CTypeFile::LoadInfo(const std::string& path) {
    // infoLoaded_ goes in by reference and comes back false when the path leads to another file or
    // the file was not open, so old counts are not taken for the new file's.
    if (!OpenForInfo(kFileType, path, infoLoaded_)) {
        return false;
    }
    if (infoLoaded_) {
        return true;
    }
    uint16_t nvts = 0, cpts = 0, enums = 0;
    // The other header values repeat what the open has read already.
    if (Check(VeskGetTypeFileInfo(GetHandle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, &nvts, &cpts, &enums))) {
        // The three counts are set together with the flag, only on success; after a failure the
        // next call asks the library again.
        nvtCount_ = nvts;
        cptCount_ = cpts;
        enumCount_ = enums;
        infoLoaded_ = true;
    }
    return infoLoaded_;
}

bool CTypeFile::ValidateNvt(uint32_t index) const {
    // The flag is tested first, so the library is not asked before LoadInfo has succeeded.
    return infoLoaded_ && VeskValidateNVT(GetHandle(), static_cast<uint16_t>(index)) == VESK_OK;
}

bool CTypeFile::ValidateCpt(uint32_t index) const {
    return infoLoaded_ && VeskValidateCPT(GetHandle(), static_cast<uint16_t>(index)) == VESK_OK;
}

bool CTypeFile::ValidateEnum(uint32_t index) const {
    return infoLoaded_ && VeskValidateEnumSet(GetHandle(), static_cast<uint16_t>(index)) == VESK_OK;
}

}  // namespace drf
