// The members of one resource file set as the converter groups the catalog's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brindo/resource_file.h"

namespace brindo {

class CResourceFileSet {
public:
    CResourceFileSet() = default;
    virtual ~CResourceFileSet() = default;
    /// Copies the type, profile and language files only where their presence flag is set.
    CResourceFileSet(const CResourceFileSet& other);
    CResourceFileSet& operator=(const CResourceFileSet& other);

    /// Takes folder, base name, program ID and scope from `file`, then adds it.
    void InitFromFile(const CResourceFile& file);
    /// True when `file` belongs to the set (same base name and folder ignoring case, same program
    /// ID and scope), or always when `forced`; a belonging file is stored by its kind. A language
    /// file of a path the set holds already is held once.
    bool AddFile(const CResourceFile& file, bool forced);

    /// "<base name> <program ID colon text> / <scope>".
    std::string DisplayText() const;
    /// One line for each file of the set that cannot be read: which file, of which set, and the
    /// library's reason; in the order profiles, types, languages.
    std::vector<std::string> ReadProblems() const;
    /// True when both describe the same set: folder, base name, program ID and scope.
    bool SameIdentity(const CResourceFileSet& other) const;

    std::string Folder() const { return folder_; }
    const std::string& BaseName() const { return baseName_; }
    const CProgramId& ProgramId() const { return programId_; }
    uint8_t Scope() const { return scope_; }
    CResourceFile TypeFile() const { return typeFile_; }
    CResourceFile ProfileFile() const { return profileFile_; }
    bool HasTypeFile() const { return hasTypeFile_; }
    bool HasProfileFile() const { return hasProfileFile_; }
    bool HasLanguageFiles() const { return hasLanguageFiles_; }
    size_t LanguageFileCount() const { return languageFiles_.size(); }
    CResourceFile LanguageFile(size_t position) const { return languageFiles_.at(position); }

private:
    std::string folder_;
    std::string baseName_;
    CProgramId programId_;
    uint8_t scope_ = 0;
    CResourceFile typeFile_;
    CResourceFile profileFile_;
    std::vector<CResourceFile> languageFiles_;
    bool hasTypeFile_ = false;
    bool hasProfileFile_ = false;
    bool hasLanguageFiles_ = false;
};

}  // namespace brindo
