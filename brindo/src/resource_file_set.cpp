// Grouping catalog files into resource file sets.
#include "brindo/resource_file_set.h"

#include <algorithm>

#include "brindo/util.h"
#include "platform/base/case.h"

namespace brindo {

// Gathers the files of one resource file set under a shared identity: folder, base name, program
// ID and scope. InitFromFile takes that identity from a first file, AddFile then admits further
// files that match it and sorts them by kind, and a flag beside each kind tells whether its member
// holds anything. Copying follows those flags, and ReadProblems turns the failures recorded in the
// held files into messages.
CResourceFileSet::CResourceFileSet(const CResourceFileSet& other) {
    *this = other;
}

CResourceFileSet& CResourceFileSet::operator=(const CResourceFileSet& other) {
    if (this == &other) {
        return *this;
    }
    folder_ = other.folder_;
    baseName_ = other.baseName_;
    programId_ = other.programId_;
    scope_ = other.scope_;
    hasTypeFile_ = other.hasTypeFile_;
    hasProfileFile_ = other.hasProfileFile_;
    hasLanguageFiles_ = other.hasLanguageFiles_;
    // The flags copied above decide here, so they must be assigned first; a kind the other set
    // lacks is reset, which drops what this set held before.
    typeFile_ = hasTypeFile_ ? other.typeFile_ : CResourceFile();
    profileFile_ = hasProfileFile_ ? other.profileFile_ : CResourceFile();
    languageFiles_ = hasLanguageFiles_ ? other.languageFiles_ : std::vector<CResourceFile>();
    return *this;
}

void CResourceFileSet::InitFromFile(const CResourceFile& file) {
    folder_ = file.Folder();
    baseName_ = file.BaseName();
    programId_ = file.ProgramId();
    scope_ = file.Scope();
    // Forced, because the identity was just taken from this file. Files already held are not
    // cleared.
    AddFile(file, true);
}

// Returns false only for an unforced file of another identity; a file of an unlisted kind gives
// true though nothing is stored.
bool CResourceFileSet::AddFile(const CResourceFile& file, bool forced) {
    if (!forced) {
        const bool belongs = platform::base::equalsNoCase(baseName_, file.BaseName()) &&
                             platform::base::equalsNoCase(folder_, file.Folder()) &&
                             programId_ == file.ProgramId() && scope_ == file.Scope();
        if (!belongs) {
            return false;
        }
    }
    switch (file.Kind()) {
        case kKindLanguage:
            // A catalog that names one folder twice (again with a trailing '/', through a link)
            // lists its files twice: the file is one language of the set, converted once.
            if (std::none_of(
                    languageFiles_.begin(), languageFiles_.end(),
                    [&](const CResourceFile& held) { return held.Path() == file.Path(); })) {
                languageFiles_.push_back(file);
            }
            hasLanguageFiles_ = true;
            break;
        case kKindType:
            // A later type file replaces the earlier one, while language files accumulate.
            typeFile_ = file;
            hasTypeFile_ = true;
            break;
        case kKindProfiles:
            profileFile_ = file;
            hasProfileFile_ = true;
            break;
        default:
            break;
    }
    return true;
}

std::string CResourceFileSet::DisplayText() const {
    return baseName_ + " " + programId_.ColonText() + " / " + std::to_string(scope_);
}

std::vector<std::string> CResourceFileSet::ReadProblems() const {
    std::vector<std::string> lines;
    auto add = [&](const CResourceFile& file, const char* noun) {
        if (file.ReadFailure() != 0) {
            // The arguments fill the four %s of text 176 in this order.
            lines.push_back(CUtil::FormatId(176, noun, file.Path().c_str(), DisplayText().c_str(),
                                            file.ReadFailureText().c_str()));
        }
    };
    if (hasProfileFile_) {
        add(profileFile_, "functional profiles");
    }
    if (hasTypeFile_) {
        add(typeFile_, "type");
    }
    for (size_t i = 0; hasLanguageFiles_ && i < languageFiles_.size(); ++i) {
        add(languageFiles_[i], "language resource");
    }
    return lines;
}

// Compares case too, so folders "Lib" and "lib" differ here though AddFile treats them as one.
bool CResourceFileSet::SameIdentity(const CResourceFileSet& other) const {
    return folder_ == other.folder_ && baseName_ == other.baseName_ &&
           programId_ == other.programId_ && scope_ == other.scope_;
}

}  // namespace brindo
