// The conversion engine: catalog scan, in-place conversion with backups, output-folder conversion.
#include "brindo/resource_converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "brindo/util.h"
#include "brindo/vesk_api.h"
#include "platform/base/atomic_file.h"
#include "platform/base/bounded_file.h"
#include "platform/base/case.h"
#include "platform/base/file_system.h"
#include "platform/mirabus_path.h"
#include "platform/registry.h"
#include "platform_value.h"

namespace brindo {
namespace {

constexpr const char* kBackupFolder = "Backup.Brindo";

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

/// True when both paths name one existing file or folder (through links, "." and "..").
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

/// Permission bits of a file, or -1 when it cannot be read.
int fileMode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

/// Why this process may not write `path` (an errno value), 0 when it may. The mode counts for
/// every user, the administrator too: a file or folder that grants writing to no one was made
/// read-only, and the original platform does not replace a read-only file either.
int writeRefusal(const std::string& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
        return EACCES;
    }
    return 0;
}

/// The whole content of a file; false with errno in `error` when it cannot be read.
bool readWhole(const std::string& path, std::string* content, int* error) {
    const platform::base::BoundedRead read = platform::base::readBoundedFile(
        platform::base::realFileSystem(), path, UINT64_MAX, content);
    if (!read) {
        *error = read.error;
    }
    return read.ok;
}

/// True when both files can be read and hold the same bytes.
bool sameContent(const std::string& a, const std::string& b) {
    std::string first, second;
    int ignored = 0;
    return readWhole(a, &first, &ignored) && readWhole(b, &second, &ignored) && first == second;
}

/// The name of the format file beside the type file `<base>.typ` in `folder`: `<base>.fmt`, or
/// the entry whose name equals it ignoring case, as the catalog pairs them (a set made where case
/// does not count). `<base>.fmt` when there is none.
std::string formatFileName(const std::string& folder, const std::string& base) {
    const std::string wanted = base + ".fmt";
    if (fileExists(folder + "/" + wanted)) {
        return wanted;
    }
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (platform::base::equalsNoCase(name, wanted)) {
            return name;
        }
    }
    return wanted;
}

/// Where the backup of `content` goes: `stem`, else the first of `stem.1`, `stem.2`... that
/// holds these bytes already or is free. A backup of other bytes is never replaced: converting a
/// file back and forth would otherwise overwrite the user's original with a converted copy.
std::string backupName(const std::string& stem, const std::string& content) {
    for (unsigned k = 0;; ++k) {
        const std::string candidate = k == 0 ? stem : stem + "." + std::to_string(k);
        std::string held;
        int ignored = 0;
        if (!fileExists(candidate) || (readWhole(candidate, &held, &ignored) && held == content)) {
            return candidate;
        }
    }
}

/// Normal form of a folder for comparison: lexically normal, no trailing separators.
std::string folderKey(const std::string& folder) {
    std::string text = std::filesystem::path(folder).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

/// Removes a temporary file whatever happens.
class TempFileGuard {
public:
    TempFileGuard() = default;
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard() { Remove(); }
    void Set(std::string path) { path_ = std::move(path); }
    void Remove() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
            path_.clear();
        }
    }

private:
    std::string path_;
};

}  // namespace

CResourceConverter::CResourceConverter(const VeskApi& api) : api_(api) {}
CResourceConverter::CResourceConverter() : api_(VeskApi::Real()) {}

void CResourceConverter::Clear() {
    sets_.clear();
    setIndex_.clear();
    folders_.clear();
    folderKeys_ = FolderKeys();
}

std::string CResourceConverter::GetTypesFolder() const {
    return platform::registry::typesFolder();
}

void CResourceConverter::Scan() {
    const std::string types = GetTypesFolder();
    // A registry that refuses its hive would send the scan to the default folder: say why
    // instead. A value that is only missing leaves no message.
    const std::string refused = platform::registry::lastMessage();
    if (!refused.empty()) {
        throw CBdoException(0, CUtil::FormatId(175, refused.c_str()));
    }
    const std::string& t = types;
    uint32_t catalog = 0;
    ThrowOnError(api_.OpenCatalog(types, 0, &catalog), 132, t);
    ThrowOnError(api_.CatalogRefresh(catalog), 133, t);
    uint16_t folderCount = 0, languageCount = 0, typeCount = 0, profileCount = 0;
    ThrowOnError(
        api_.GetCatalogInfo(catalog, &folderCount, &languageCount, &typeCount, &profileCount), 135,
        t);
    for (uint32_t kind : {kKindType, kKindLanguage, kKindProfiles}) {
        VersionRange& range = ranges_[kind - kKindLanguage];
        ThrowOnError(api_.SupportedFormats(kind, &range.lowest, &range.highest), 150, int(kind), t);
    }
    folders_.clear();
    folderKeys_ = FolderKeys();
    for (unsigned i = 1; i <= folderCount; ++i) {
        std::string path;
        ThrowOnError(api_.CatalogGetDir(catalog, static_cast<uint16_t>(i), kPathCapacity, &path),
                     135, t);
        folders_.push_back(path);
    }
    sets_.clear();
    setIndex_.clear();
    for (unsigned i = 0; i < typeCount; ++i) {
        AddFile(catalog, i, kKindType);
    }
    for (unsigned i = 0; i < profileCount; ++i) {
        AddFile(catalog, i, kKindProfiles);
    }
    for (unsigned i = 0; i < languageCount; ++i) {
        AddFile(catalog, i, kKindLanguage);
    }
    ThrowOnError(api_.CloseCatalog(catalog), 134, t);
}

void CResourceConverter::AddFile(uint32_t catalog, unsigned index, uint32_t kind) {
    CResourceFile file;
    ThrowOnError(file.LoadFromCatalog(api_, catalog, kind, index), 136, index, int(kind));
    // Lower-cased names are equal exactly when CResourceFileSet::AddFile finds them equal
    // ignoring case, so the key finds the one set the file belongs to.
    const auto [at, added] = setIndex_.try_emplace(KeyOf(file), sets_.size());
    if (!added) {
        sets_[at->second].AddFile(file, true);
        return;
    }
    CResourceFileSet set;
    set.InitFromFile(file);
    sets_.push_back(std::move(set));
}

CResourceConverter::SetKey CResourceConverter::KeyOf(const CResourceFile& file) {
    return {platform::base::toLower(file.BaseName()), platform::base::toLower(file.Folder()),
            file.ProgramId().Bytes(), file.Scope()};
}

const CResourceConverter::VersionRange* CResourceConverter::RangeOf(uint32_t kind) const {
    return kind >= kKindLanguage && kind <= kKindProfiles ? &ranges_[kind - kKindLanguage]
                                                          : nullptr;
}

uint8_t CResourceConverter::GetHighestVersion(uint32_t kind) const {
    const VersionRange* range = RangeOf(kind);
    return range != nullptr ? range->highest : 0;
}

uint8_t CResourceConverter::GetLowestVersion(uint32_t kind) const {
    const VersionRange* range = RangeOf(kind);
    return range != nullptr ? range->lowest : 0;
}

void CResourceConverter::BeginRun() {
    run_.clear();
    runLocks_.clear();
    aborted_ = false;
}

void CResourceConverter::EndRun() {
    runLocks_.clear();
}

bool CResourceConverter::HoldFolder(const std::string& folder) {
    for (const FolderLock& lock : runLocks_) {
        if (lock.Folder() == folder) {
            return true;
        }
    }
    FolderLock lock;
    switch (lock.Take(folder)) {
        case FolderLock::Result::kTaken:
            runLocks_.push_back(std::move(lock));
            return true;
        case FolderLock::Result::kBusy:
            return false;
        case FolderLock::Result::kNone:
            // A folder that is gone fails the conversion with its own reason; a file system
            // without locks converts as before.
            return true;
    }
    return true;
}

bool CResourceConverter::ConvertKind(uint32_t kind, bool replace, bool purge,
                                     const std::string& outputFolder, const CResourceFileSet& set,
                                     unsigned targetVersion, std::string* error) {
    std::vector<CResourceFile> files;
    const char* noun = nullptr;
    switch (kind) {
        case kKindLanguage:
            noun = "language resource";
            for (size_t i = 0; set.HasLanguageFiles() && i < set.LanguageFileCount(); ++i) {
                files.push_back(set.LanguageFile(i));
            }
            break;
        case kKindType:
            noun = "type";
            if (set.HasTypeFile()) {
                files.push_back(set.TypeFile());
            }
            break;
        case kKindProfiles:
            noun = "functional profiles";
            if (set.HasProfileFile()) {
                files.push_back(set.ProfileFile());
            }
            break;
        default:
            break;
    }
    std::string text;
    bool ok = !files.empty();
    if (noun == nullptr) {
        text = CUtil::Format("Internal error: file type %d not supported", int(kind));
    } else if (files.empty()) {
        text = CUtil::FormatId(152, noun);
    }
    // Two runs at once on one folder would interleave their backups, conversions and restores:
    // one would report a conversion that the other undid or overwrote.
    if (ok && !HoldFolder(set.Folder())) {
        text = CUtil::FormatId(178, set.Folder().c_str(), set.DisplayText().c_str());
        ok = false;
    }
    // A file that could not be read at the scan, and still cannot, cannot convert: refused
    // before any file of the kind changes.
    for (CResourceFile& file : files) {
        if (file.ReadFailure() != 0 && file.ReadVersion(api_) != 0) {
            text = CUtil::FormatId(176, noun, file.Path().c_str(), set.DisplayText().c_str(),
                                   file.ReadFailureText().c_str());
            ok = false;
            break;
        }
    }
    for (size_t i = 0; ok && i < files.size(); ++i) {
        ok = ConvertFile(files[i], replace, purge, outputFolder, targetVersion, &text);
    }
    if (!ok) {
        RollBackRun(&text);
        if (error != nullptr) {
            *error = text;
        }
    }
    return ok;
}

bool CResourceConverter::ConvertFile(const CResourceFile& file, bool replace, bool purge,
                                     const std::string& outputFolder, unsigned targetVersion,
                                     std::string* error) {
    std::string text;
    const bool ok = replace ? ConvertInPlace(file, purge, targetVersion, &text)
                            : ConvertToFolder(file, purge, outputFolder, targetVersion, &text);
    if (!ok && error != nullptr) {
        *error = text;
    }
    return ok;
}

bool CResourceConverter::ConvertInPlace(const CResourceFile& file, bool purge,
                                        unsigned targetVersion, std::string* error) {
    const std::string path = file.Path();
    const std::string folder = file.Folder();
    const std::string name = file.FileName();
    const std::string backupFolder = folder + "/" + kBackupFolder;
    int code = 0;
    // Beside the set only: a set folder that is gone is not made again for it. Nothing is
    // made in a set folder closed to writing.
    if (!fileExists(backupFolder) && (code = writeRefusal(folder)) != 0) {
        *error = CUtil::FormatId(153, backupFolder.c_str(), CUtil::SystemErrorText(code).c_str());
        return false;
    }
    if (!CUtil::CreateFolder(backupFolder, &code)) {
        *error = CUtil::FormatId(153, backupFolder.c_str(), CUtil::SystemErrorText(code).c_str());
        return false;
    }
    // A backup whose writer was killed left its temporary here.
    platform::base::removeStaleTemporaries(backupFolder);
    // Named by the version the file has now: a file converted since the scan (in another
    // window) must not overwrite the backup of what it was before that.
    CResourceFile current = file;
    const unsigned version =
        current.ReadVersion(api_) == 0 ? current.FormatVersion() : file.FormatVersion();
    const std::string stem =
        CUtil::Format("%s/%s.v%u", backupFolder.c_str(), name.c_str(), version);
    // The bytes read once are those backed up and compared, whatever changes the file meanwhile.
    std::string content;
    if (!readWhole(path, &content, &code)) {
        *error =
            CUtil::FormatId(154, path.c_str(), stem.c_str(), CUtil::SystemErrorText(code).c_str());
        return false;
    }
    const int mode = fileMode(path);
    const std::string backup = backupName(stem, content);
    if (!fileExists(backup)) {
        errno = 0;
        if (!platform::base::writeFileAtomic(backup, content)) {
            code = errno != 0 ? errno : EIO;
            *error = CUtil::FormatId(154, path.c_str(), backup.c_str(),
                                     CUtil::SystemErrorText(code).c_str());
            return false;
        }
        if (mode >= 0) {
            ::chmod(backup.c_str(), mode_t(mode));
        }
    }
    if (file.Kind() == kKindType) {
        const std::string formatName = formatFileName(folder, file.BaseName());
        const std::string format = folder + "/" + formatName;
        const std::string formatBackup = backupFolder + "/" + formatName;
        std::string why;
        if (!CUtil::CopyFile(format, formatBackup, &code, &why)) {
            *error = CUtil::FormatId(154, format.c_str(), formatBackup.c_str(), why.c_str());
            return false;
        }
    }
    // The converted file replaces this one: not a read-only file, nor one in a folder closed to
    // writing, which could not be removed either.
    if ((code = writeRefusal(path)) != 0 || (code = writeRefusal(folder)) != 0) {
        *error = CUtil::FormatId(155, path.c_str(), CUtil::SystemErrorText(code).c_str());
        return false;
    }
    // The library writes the converted file beside and renames it over, with the file's
    // permissions, so the set is never without the file while it converts.
    // The key opens standard scopes for writing only while this one file converts.
    const bool standard = file.Scope() < 3;
    const bool keyBefore = standard ? SetSuperUserKey(true) : true;
    bool ok = true;
    try {
        TempFileGuard temp;
        std::string source = backup;
        if (purge) {
            source = PurgeToTemporaryFile(
                CResourceFile::Make(file.Kind(), file.Scope(), file.ProgramId(),
                                    file.FormatVersion(), backup),
                backupFolder);
            temp.Set(source);
        }
        ThrowOnError(api_.ConvertFile(source, path, static_cast<uint8_t>(targetVersion), 1), 156,
                     name.c_str(), targetVersion);
        if (mode >= 0) {
            ::chmod(path.c_str(), mode_t(mode));
        }
    } catch (const CBdoException& e) {
        *error = e.GetText() + superUserKeyFailure_;
        // A file the failed write left whole needs no restore (which a folder closed to writing
        // would refuse, as if the file were lost).
        std::string why;
        if (!sameContent(path, backup) && !CUtil::CopyFile(backup, path, &code, &why)) {
            *error += "\n" + CUtil::FormatId(157, path.c_str(), backup.c_str(), why.c_str());
        }
        ok = false;
    }
    if (!keyBefore) {
        SetSuperUserKey(false);
    }
    if (ok) {
        run_.push_back({path, backup, name});
    }
    return ok;
}

bool CResourceConverter::ConvertToFolder(const CResourceFile& file, bool purge,
                                         const std::string& outputFolder, unsigned targetVersion,
                                         std::string* error) {
    if (outputFolder.empty()) {
        *error = CUtil::LoadString(158);
        return false;
    }
    if (IsFolderRegistered(outputFolder)) {
        *error = CUtil::FormatId(159, outputFolder.c_str());
        return false;
    }
    int code = 0;
    if (!CUtil::CreateFolderPath(outputFolder, &code)) {
        *error = CUtil::FormatId(153, outputFolder.c_str(), CUtil::SystemErrorText(code).c_str());
        return false;
    }
    const std::string name = file.FileName();
    const std::string target = outputFolder + "/" + name;
    // Reached through a link, the target may be the original itself: never convert it so.
    if (sameFile(target, file.Path())) {
        *error = CUtil::FormatId(159, outputFolder.c_str());
        return false;
    }
    // The format file that goes with a type file.
    const bool withFormat = file.Kind() == kKindType;
    const std::string formatName =
        withFormat ? formatFileName(file.Folder(), file.BaseName()) : std::string();
    const std::string format = file.Folder() + "/" + formatName;
    const std::string formatTarget = outputFolder + "/" + formatName;
    const bool existed = fileExists(target);
    const bool formatExisted = withFormat && fileExists(formatTarget);
    // A read-only file there is not replaced, as one in a set is not: no question that Yes
    // could only answer with a failure.
    const std::pair<bool, const std::string*> replaced[] = {{existed, &target},
                                                            {formatExisted, &formatTarget}};
    for (const auto& [there, path] : replaced) {
        if (there && (code = writeRefusal(*path)) != 0) {
            *error = CUtil::FormatId(155, path->c_str(), CUtil::SystemErrorText(code).c_str());
            return false;
        }
    }
    // Asked before anything is written, so that No leaves the output folder as it was; a format
    // file of the user's is not replaced unasked either.
    if (existed || formatExisted) {
        const std::string& asked = existed ? target : formatTarget;
        const bool yes =
            confirm_ && confirm_(CUtil::FormatId(160, asked.c_str()), "Please confirm");
        if (!yes) {
            aborted_ = true;
            *error = "Conversion aborted.";
            return false;
        }
    }
    // A format file that was there is put back when the conversion fails, one that was not is
    // removed again.
    std::string oldFormat;
    const int oldFormatMode = formatExisted ? fileMode(formatTarget) : -1;
    if (formatExisted && !readWhole(formatTarget, &oldFormat, &code)) {
        *error = CUtil::FormatId(154, format.c_str(), formatTarget.c_str(),
                                 CUtil::SystemErrorText(code).c_str());
        return false;
    }
    std::string why;
    if (withFormat && !CUtil::CopyFile(format, formatTarget, &code, &why)) {
        *error = CUtil::FormatId(154, format.c_str(), formatTarget.c_str(), why.c_str());
        return false;
    }
    const bool standard = file.Scope() < 3;
    const bool keyBefore = standard ? SetSuperUserKey(true) : true;
    bool ok = true;
    try {
        TempFileGuard temp;
        std::string source = file.Path();
        if (purge) {
            source = PurgeToTemporaryFile(file, outputFolder);
            temp.Set(source);
        }
        ThrowOnError(api_.ConvertFile(source, target, static_cast<uint8_t>(targetVersion), 1), 156,
                     name.c_str(), targetVersion);
    } catch (const CBdoException& e) {
        *error = e.GetText() + superUserKeyFailure_;
        // A file the user agreed to overwrite stays as it was when the conversion failed.
        if (!existed) {
            ::unlink(target.c_str());
        }
        if (formatExisted) {
            if (platform::base::writeFileAtomic(formatTarget, oldFormat) && oldFormatMode >= 0) {
                ::chmod(formatTarget.c_str(), mode_t(oldFormatMode));
            }
        } else if (withFormat) {
            ::unlink(formatTarget.c_str());
        }
        ok = false;
    }
    if (!keyBefore) {
        SetSuperUserKey(false);
    }
    return ok;
}

void CResourceConverter::RollBackRun(std::string* error) {
    std::vector<std::string> putBack;
    for (auto it = run_.rbegin(); it != run_.rend(); ++it) {
        int code = 0;
        std::string why;
        if (CUtil::CopyFile(it->backup, it->path, &code, &why)) {
            putBack.insert(putBack.begin(), it->name);
        } else {
            *error +=
                "\n" + CUtil::FormatId(157, it->path.c_str(), it->backup.c_str(), why.c_str());
        }
    }
    // Without this line the user would take the files before the failing one for converted.
    if (!putBack.empty()) {
        std::string names;
        for (const std::string& name : putBack) {
            names += (names.empty() ? "" : ", ") + name;
        }
        *error +=
            "\nThe files converted before in this run were put back from their backups: " + names;
    }
    run_.clear();
}

bool CResourceConverter::IsFolderRegistered(const std::string& folder) const {
    if (!folderKeys_.made) {
        for (std::string registered : folders_) {
            CUtil::TrimTrailing(registered, '/');
            CUtil::TrimTrailing(registered, '\\');
            folderKeys_.names.insert(platform::base::toLower(folderKey(registered)));
            struct stat st {};
            if (::stat(registered.c_str(), &st) == 0) {
                folderKeys_.ids.emplace(uint64_t(st.st_dev), uint64_t(st.st_ino));
            }
        }
        folderKeys_.made = true;
    }
    // By name ignoring case, or as the same folder reached another way (a link, "..").
    if (folderKeys_.names.count(platform::base::toLower(folderKey(folder))) != 0) {
        return true;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 &&
           folderKeys_.ids.count({uint64_t(st.st_dev), uint64_t(st.st_ino)}) != 0;
}

bool CResourceConverter::IsSuperUserKeyPresent() const {
    return superUserKeyPresent();
}

bool CResourceConverter::SetSuperUserKey(bool create) {
    const bool present = superUserKeyPresent();
    if (create) {
        superUserKeyFailure_.clear();
    }
    std::string why;
    if (create && !present) {
        // Converting goes on without the key; a refusal of the library then gets the reason.
        if (!createSuperUserKey(&why)) {
            superUserKeyFailure_ = "\n" + CUtil::FormatId(174, why.c_str());
        }
    } else if (!create && present) {
        deleteSuperUserKey();
    }
    return present;
}

std::string CResourceConverter::PurgeToTemporaryFile(const CResourceFile& file,
                                                     const std::string& folder) {
    std::string temp = (folder.empty() ? std::string(".") : folder) + "/BrindoXXXXXX.tmp";
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) {
        const int code = errno;
        throw CBdoException(0, CUtil::FormatId(173, file.Path().c_str(), temp.c_str()) + ": " +
                                   CUtil::SystemErrorText(code));
    }
    ::close(fd);
    const int32_t rc = api_.PurgeFile(file.Path(), temp, 1);
    if (rc != 0) {
        ::unlink(temp.c_str());
        ThrowOnError(rc, 173, file.Path().c_str(), temp.c_str());
    }
    return temp;
}

}  // namespace brindo
