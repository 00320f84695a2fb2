// Functional profile files: the profile count and profile validation.
#include "quirram/model/files/fpt_file.h"

#include <dorvan/dorvan.h>

namespace drf {

CFptFile::CFptFile(const std::string& path) {
    OpenAs(kFileProfiles, path);
    LoadInfo(path);
}

// The base class copy opens the file again under the same name if the other had it open, so each
// object closes a handle of its own; the count is taken over without asking the library.
CFptFile::CFptFile(const CFptFile& other)
    : CRscFile(other), infoLoaded_(other.infoLoaded_), fptCount_(other.fptCount_) {}

CFptFile& CFptFile::operator=(const CFptFile& other) {
    CRscFile::operator=(other);
    infoLoaded_ = other.infoLoaded_;
    fptCount_ = other.fptCount_;
    return *this;
}

bool CFptFile::LoadInfo(const std::string& path) {
    // The path may carry another extension: "a/b.typ" opens "a/b.fpt". The call clears infoLoaded_
    // unless that very file is already open, so a flag still set below vouches for fptCount_.
    if (!OpenForInfo(kFileProfiles, path, infoLoaded_)) {
        return false;
    }
    if (infoLoaded_) {
        return true;
    }
    uint16_t profiles = 0;
    if (Check(VeskGetFPTFileInfo(GetHandle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &profiles))) {
        fptCount_ = profiles;
        infoLoaded_ = true;
    }
    return infoLoaded_;
}

bool CFptFile::ValidateFpt(uint32_t index) const {
    return infoLoaded_ && VeskValidateFPT(GetHandle(), static_cast<uint16_t>(index)) == VESK_OK;
}

}  // namespace drf
