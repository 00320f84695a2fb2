// The formatter engine's one global manager: open format files, defaults, specs of every origin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ferlix/export.h"
#include "ferlix/fmt_code.h"
#include "ferlix/fmt_enums.h"
#include "ferlix/fmt_locale_settings.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_trace.h"

class fmtFile;
struct stat;

namespace ferlix {
class BlockReserve;
class KeptCompiles;
class ManagerLock;
class StagingSpare;
class TypeFileCache;
}  // namespace ferlix

/// The table of open format files with their handles, the registry defaults, the type-file
/// cache and the access library's string service, under one recursive mutex. Every member may
/// be called from any thread; none throws. Specs that the creating members return belong to
/// the caller.
class FERLIX_API fmtManager {
public:
    /// No handle.
    static constexpr unsigned kNoHandle = 0xFFFFFFFFu;

    /// Creates the mutex and runs Init.
    fmtManager();
    /// Runs Shutdown and deletes the mutex.
    ~fmtManager();
    fmtManager(const fmtManager&) = delete;
    fmtManager& operator=(const fmtManager&) = delete;

    /// Back to the defaults, then the registry values under HKLM
    /// "SOFTWARE\Mirabus\Nuv\Data Server\Defaults" (and "Mirabus Path" for the catalog folder).
    void Init();
    /// Deletes every format file, stops the string service, lets the catalog and the type files
    /// go.
    void Shutdown();

    void Lock();
    void UnLock();

    /// Reuses the open file of exactly these two paths (one more opener of the same handle), or
    /// compiles the format file against the type file, writing its listing beside it. 14 when
    /// the format file was read and did not compile, 1 when it could not be opened. Handles
    /// count from 1 and are never reused.
    iFmtCode OpenFormatFile(const char* formatPath, const char* typePath, unsigned* handle);
    /// The same with the two files that the catalog lists for (program ID, scope); 29 when the
    /// catalog lists none.
    iFmtCode OpenFormatFile(const unsigned char* programId, int scope, unsigned* handle);
    /// One opener lets the file go; the file is deleted when the last opener has closed it,
    /// or kept with its bindings for the next opening of the same unchanged files, which takes
    /// it over under a new handle while everything its bindings read stands. 1 for a handle
    /// that is not open.
    iFmtCode CloseFormatFile(unsigned handle);
    /// The file of an open handle (borrowed; valid while it stays open), else 1.
    iFmtCode GetFormatFile(unsigned handle, fmtFile** file);
    /// The last opened file whose (program ID, selector) matches under the scope, else 1.
    iFmtCode GetFormatFile(const unsigned char* programId, int scope, fmtFile** file);
    /// The type and format file of the highest scope at which the catalog lists a type file
    /// for the program ID. Each path is written only whole, NUL included, into a buffer of the
    /// capacity given (a null buffer is skipped); a path that does not fit leaves the buffer
    /// empty and gives 12.
    iFmtCode GetFilesByProgramId(const unsigned char* programId, int* scope, char* typePath,
                                 std::size_t typeCapacity, char* formatPath,
                                 std::size_t formatCapacity);

    /// The separator of raw-byte formats, for every open file and for files opened later.
    iFmtCode SetDefaultSeparatorAll(char c);
    char GetDefaultSeparatorAll() const;
    void SetCatalogDirectory(const char* folder);
    std::string GetCatalogDirectory() const;
    void SetAutoFormatStd(bool on);
    bool GetAutoFormatStd() const;
    /// The handle of the last opened file whose selector is STANDARD, or kNoHandle.
    unsigned GetStandardFileHandle() const;
    fmtTrace& GetTracer();
    /// The manager's own fallback format: the registry's ("Fallback Format") until
    /// SetFallbackFormat takes another.
    iFmtType GetManagerFallbackFormat() const;

    /// A spec of a built-in kind: from the parent (or its field) when one is given, else by
    /// the size. 22 for a kind that is not built in, 34 for a field without parent.
    iFmtCode CreateBuiltinSpec(iFmtType type, std::unique_ptr<fmtSpec>* out, int size,
                               fmtSpec* parent = nullptr, const char* field = nullptr);
    /// A TEXT spec that shows every field of the type (kind 9 decimal, 10 hexadecimal). 27 for
    /// another kind, 21 when the type cannot be read or built.
    iFmtCode CreateStructuredSpecByName(const char* typePath, const char* typeName, iFmtType kind,
                                        std::unique_ptr<fmtSpec>* out);
    iFmtCode CreateStructuredSpecByIndex(const char* typePath, int16_t typeIndex, iFmtType kind,
                                         bool isNvt, std::unique_ptr<fmtSpec>* out);
    /// The chosen format of a type in the format file of (program ID, scope).
    iFmtCode CreateUserSpec(const unsigned char* programId, ProgramIdMode& scope, int typeIndex,
                            bool isNvt, std::unique_ptr<fmtSpec>* out);
    /// The same in the standard format file.
    iFmtCode CreateStandardSpec(int typeIndex, bool isNvt, std::unique_ptr<fmtSpec>* out);
    /// The standard format, else the fallback kind; 0 and no spec for the BINARY fallback.
    iFmtCode CreateDefaultSpec(int typeIndex, bool isNvt, int size, std::unique_ptr<fmtSpec>* out);
    /// A spec by name: the preferred-format form "#<16 hex digits>[<scope>].<format>", a
    /// built-in kind name, "" for the fallback, or a type name searched through the catalog.
    /// With out null the format spec is made and dropped.
    iFmtCode GetBestFormat(const char* name, const unsigned char* programId, ProgramIdMode& scope,
                           int size, fmtSpec* parent, std::unique_ptr<fmtSpec>* out);

    iFmtCode StartStringService();
    iFmtCode StopStringService();
    /// The unit text of (program ID, scope, string index); empty when there is none.
    std::string GetUnitText(const unsigned char* programId, ProgramIdMode scope, int32_t index);
    /// The languages of the string service as "enu,deu".
    std::string GetVeskLocale() const;
    /// 34 unless the text is three-letter codes, each separated by one character, that the
    /// access library knows.
    iFmtCode CheckVeskLocale(const std::string& text) const;
    iFmtCode SetVeskLocale(const std::string& text);

    iFmtCode RefreshCatalog();
    iFmtCode LockCatalogOpen();
    void UnLockCatalog();
    void LockVeskFileCache();
    void UnLockVeskFileCache();

    /// The locale settings (the engine's one list), under the lock.
    fmtLocaleSettingsList& GetLocaleSettings();
    fmtLocaleSettingsCol& GetLocaleSettingsCol();
    fmtLocaleSettingsIt GetCurrentLocaleSettings();
    iFmtCode SetCurrentLocaleSettings(fmtLocaleSettingsIt it);
    iFmtCode AddLocaleSettings(const std::string& name, fmtLocaleSettingsIt& it);
    iFmtCode RemoveLocaleSettings(const std::string& name);
    iFmtCode RemoveLocaleSettings(int index);
    iFmtCode GetLocaleSettings(const std::string& name, fmtLocaleSettingsIt& it);
    iFmtCode GetLocaleSettings(int index, fmtLocaleSettingsIt& it);
    fmtLocales GetFormatLocale();
    iFmtCode SetFormatLocale(fmtLocales source);
    int GetLocaleInfoA(int32_t lctype, char* buffer, int size);
    iFmtCode SetFloatPrecision(int32_t precision);
    int32_t GetFloatPrecision();
    iFmtCode SetDoubleFloatPrecision(int32_t precision);
    int32_t GetDoubleFloatPrecision();
    iFmtCode SetFallbackFormat(iFmtType type);
    iFmtType GetFallbackFormat();
    /// The built-in kind a default spec of a fallback has: the structured kinds (which need a
    /// type tree) stand as RAW and RAW_HEX.
    static iFmtType FallbackBuiltinKind(iFmtType fallback);
    iFmtCode SetPreferenceString(const char* list);
    std::string GetPreferenceString();
    bool GetCacheUsed();
    void RegionalToClocaleFloat(std::string& text);
    void ClocaleToRegionalFloat(char* text);

    /// The manager's lock and type-file cache, for the engine's own classes.
    ferlix::ManagerLock& GetManagerLock() { return *lock_; }
    ferlix::TypeFileCache& GetTypeFileCache() { return *cache_; }
    /// The blocks the manager keeps for the storage of the files it opens.
    const std::shared_ptr<ferlix::BlockReserve>& GetBlockReserve() const { return reserve_; }
    /// The buffers the manager keeps for placing the next compile's specs.
    ferlix::StagingSpare& GetStagingSpare() { return *staging_; }
    /// The number of open format files.
    std::size_t GetOpenFileCount() const;
    /// The compiles kept for later openings of unchanged format files.
    ferlix::KeptCompiles& GetKeptCompiles() { return *kept_; }

private:
    struct OpenFile;

    iFmtCode OpenByPaths(const std::string& formatPath, const std::string& typePath,
                         unsigned* handle);
    OpenFile* Find(unsigned handle) const;
    /// Gives the file of the compile kept under the key when the format file's status has the
    /// stamp it was compiled with, writing its listing: the one last closed with its bindings
    /// while they stand, else one built anew; false when it must be compiled. nowNs: a time
    /// before the status was taken.
    bool BuildFromKept(const std::string& key, const std::string& formatPath,
                       const struct stat& status, int64_t nowNs, std::unique_ptr<fmtFile>& file);
    /// Whether binding the closed file again now would give what it has bound.
    bool BindingsStand(fmtFile& file);
    /// Lays a file closed by its last opener beside the compile it was built as, with its
    /// bindings, when it is still as built and what its bindings read can vouch for them.
    void KeepBindings(OpenFile& open);
    iFmtCode SpecOfFile(const unsigned char* programId, int scope, const std::string& name,
                        std::unique_ptr<fmtSpec>* out);
    iFmtCode FallbackKind(bool forNvt, iFmtType* kind);
    void MarkCacheUsed();
    void ReadRegistryDefaults();
    void CloseAllFiles();

    std::unique_ptr<ferlix::ManagerLock> lock_;
    std::unique_ptr<ferlix::TypeFileCache> cache_;
    std::shared_ptr<ferlix::BlockReserve> reserve_;
    std::unique_ptr<ferlix::StagingSpare> staging_;
    std::unique_ptr<ferlix::KeptCompiles> kept_;
    bool autoStandard_ = true;
    iFmtType fallback_ = FMT_NONE;
    bool fallbackFromRegistry_ = false;  // the registry's fallback holds until one is set
    char separator_ = '\t';
    unsigned standardHandle_ = kNoHandle;
    // Handle h is element h-1; a closed handle's element is null and never used again.
    std::vector<std::unique_ptr<OpenFile>> files_;
    // The open handles in ascending order, and each open file's handle by its two paths: the
    // table keeps a slot for every file ever opened, so nothing walks it.
    std::vector<unsigned> openHandles_;
    std::unordered_map<std::string, unsigned> byPaths_;
    uint32_t stringService_ = 0;
    std::vector<uint32_t> languageKeys_;
    unsigned char standardProgramId_[8] = {};
};

/// The engine's manager, built when the library loads and torn down when it unloads.
extern FERLIX_API fmtManager GlobalFormatManager;
