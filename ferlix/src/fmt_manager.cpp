// The formatter engine's one global manager: open format files, defaults, specs of every origin.
#include "ferlix/fmt_manager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <new>
#include <optional>

#include "binding_reads.h"
#include "block_reserve.h"
#include "dorvan/dorvan.h"
#include "engine_locale.h"
#include "ferlix/fmt_file.h"
#include "ferlix/fmt_text.h"
#include "format_file_builder.h"
#include "format_store.h"
#include "kept_compiles.h"
#include "manager_lock.h"
#include "message_texts.h"
#include "platform/mirabus_path.h"
#include "platform/registry.h"
#include "staged_specs.h"
#include "structured_spec.h"
#include "type_file_cache.h"
#include "vesk_guards.h"

namespace {

namespace reg = platform::registry;
using ferlix::ScopedManagerLock;

// ReadRegistryDefaults opens this key once, under the local machine hive, and takes every default
// it looks for from there.
constexpr const char* kDefaultsKey = "SOFTWARE\\Mirabus\\Nuv\\Data Server\\Defaults";
// Registry texts are read into a buffer of this size; a longer value counts as absent.
constexpr uint32_t kRegistryTextBuffer = 100;
// Room for a type name read from a tree.
constexpr uint32_t kTypeNameBuffer = 512;
constexpr uint32_t kCatalogPathBuffer = ferlix::TypeFileCache::kMaxPath;

// Runs a member body; memory that runs out is a code, never an exception.
template <typename Body>
iFmtCode Guarded(Body body) {
    // The body's own code passes through unchanged. Guards declared inside the body are unwound
    // before a handler runs, so the manager's lock is already given back when a failure turns into
    // a code.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return FMT_NO_RESOURCES;
    } catch (...) {
        return FMT_UNKNOWN_ERROR;
    }
}

// The comparison is cut to the length of the text, so a text shorter than the prefix compares
// unequal instead of throwing: "SC" against "SCPT" is no match.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The case of the letters counts, and only the first four are looked at, so a name made of just
// the prefix passes too.
bool IsCptTypeName(const std::string& name) {
    return StartsWith(name, "SCPT") || StartsWith(name, "UCPT");
}

// The path of the file of one kind that the catalog lists for (program ID, scope).
int32_t SearchCatalog(uint32_t catalog, const unsigned char* programId, int scope, uint32_t kind,
                      std::string* path, bool* hasFormat) {
    // The buffer starts zeroed and the length starts as its full capacity, which tells the search
    // how much room it has.
    std::string buffer(kCatalogPathBuffer, '\0');
    uint32_t length = kCatalogPathBuffer;
    uint16_t position = 0;
    uint32_t format = 0;
    int32_t status = VeskSearchCatalog(catalog, programId, static_cast<uint8_t>(scope), kind, 0,
                                       buffer.data(), &length, &position, &format);
    if (status != 0) {
        return status;
    }
    // The text ends at its first null byte, so the path's length comes from the text itself and
    // not from the length the search gives back.
    buffer.resize(std::strlen(buffer.c_str()));
    // A search that succeeds without a path counts as not found, so callers can rely on a
    // non-empty path whenever the status is 0.
    if (buffer.empty()) {
        return VESK_ERR_NOT_FOUND;
    }
    *path = std::move(buffer);
    // Both outputs are written on success alone, so a caller that reads them after a failure sees
    // what it put there itself. Null means the caller has no use for the flag.
    if (hasFormat != nullptr) {
        *hasFormat = format != 0;
    }
    return 0;
}

// Copies a path into a caller's buffer only whole.
bool CopyPath(const std::string& path, char* buffer, std::size_t capacity) {
    // A null buffer means that the caller does not want this path, which counts as success.
    if (buffer == nullptr) {
        return true;
    }
    // The terminating null needs room as well: a path of 10 characters fits a capacity of 11 but
    // not of 10. One that does not fit leaves an empty text, and with a capacity of 0 nothing is
    // written at all.
    if (path.size() + 1 > capacity) {
        if (capacity > 0) {
            buffer[0] = '\0';
        }
        return false;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

using ferlix::PropertyArrays;
using ferlix::TreeGuard;

// Runs one call on the engine's locale settings under the manager's lock; the result is
// copied out before the lock is given back.
template <typename Call>
auto OnLocaleSettings(ferlix::ManagerLock& lock, Call&& call) {
    // The plain auto return type drops references, so a caller gets a value of its own. Exceptions
    // pass through here, which is why AddLocaleSettings and SetFallbackFormat go through Guarded
    // instead.
    ScopedManagerLock guard(lock);
    return call(ferlix::EngineLocaleSettings());
}

// The built-in kinds by the names GetBestFormat takes.
struct KindName {
    // Compared exactly, case included.
    const char* name;
    iFmtType kind;
};
// REAL and FLOAT lead to the same kind. The structured kinds are not listed, so GetBestFormat
// treats their names like any other format name.
constexpr KindName kKindNames[] = {
    {"RAW", FMT_RAW},
    {"RAW_HEX", FMT_RAW_HEX},
    {"RAW_HEX_PACKED", FMT_RAW_HEX_PACKED},
    {"INT", FMT_INT},
    {"REAL", FMT_REAL},
    {"FLOAT", FMT_REAL},
    {"DISCRETE", FMT_DISCRETE},
    {"STRING", FMT_STRING},
    {"BINARY", FMT_BINARY},
    {"UINT_TEXT", FMT_UINT_TEXT},
    {"FLOAT_TEXT", FMT_FLOAT_TEXT},
};

// The registry's display names of the fallback formats.
constexpr KindName kFallbackNames[] = {
    {"Binary", FMT_BINARY},
    {"Raw String", FMT_RAW},
    {"Raw Hex String", FMT_RAW_HEX},
    {"Raw Hex Packed String", FMT_RAW_HEX_PACKED},
    {"Structured String", FMT_STRUCTURED_STRING},
    {"Structured Hex String", FMT_STRUCTURED_HEX_STRING},
};

// SetUnitTextLookup is given a plain function, which cannot carry a manager with it, so this one
// goes to the global manager. That is why the constructor and the destructor touch the hook for
// that manager alone.
std::string LookupUnitText(const unsigned char* pid, ProgramIdMode scope, int32_t index) {
    return GlobalFormatManager.GetUnitText(pid, scope, index);
}

// One text for a format file's two paths; neither holds a null byte.
std::string PathsKey(std::string_view formatPath, std::string_view typePath) {
    // The null byte between the paths keeps different pairs apart: without it "ab" with "c" and
    // "a" with "bc" would both give "abc".
    std::string key;
    key.reserve(formatPath.size() + 1 + typePath.size());
    key.append(formatPath).push_back('\0');
    key.append(typePath);
    return key;
}

}  // namespace

// One slot of files_. Its position plus one is the handle, and a closed slot stays in place as
// null so that the other handles keep their meaning.
struct fmtManager::OpenFile {
    // Owned here while the file is open; at closing KeepBindings may move it out into the kept
    // compiles.
    std::unique_ptr<fmtFile> file;
    // Openings not yet matched by a CloseFormatFile. It can be 0 while the file is open, because
    // the manager takes its own openings back at once.
    int openers = 0;
    // The key of the kept compile the file was built as, empty when none, and that compile's
    // stamp: while both stand at its closing, the file may lie beside the compile.
    std::string keptKey;
    platform::base::FileStamp stamp;
    // The program ID and selector as they were when the file was built. KeepBindings compares them
    // with the file's present ones to see whether a caller has changed them; they are filled only
    // when keptKey is.
    unsigned char programId[8] = {};
    ProgramIdMode selector = PIDM_STANDARD;
};

fmtManager::fmtManager()
    : lock_(std::make_unique<ferlix::ManagerLock>()),
      cache_(std::make_unique<ferlix::TypeFileCache>(*lock_)),
      reserve_(std::make_shared<ferlix::BlockReserve>()),
      staging_(std::make_unique<ferlix::StagingSpare>()),
      kept_(std::make_unique<ferlix::KeptCompiles>()) {
    // The cache refers to the manager's lock, so the lock has to exist before it. Init uses the
    // lock and the cache, and so runs once all the members are built.
    Init();
    // Other managers leave the hook alone, so that making or destroying one does not disturb the
    // lookups of the global manager.
    if (this == &GlobalFormatManager) {
        SetUnitTextLookup(&LookupUnitText);
    }
}

// The order counts: the hook goes first, so that no unit text lookup arrives at a manager being
// taken down, then the files and services, then the engine's locale settings, and the cache after
// everything that uses it.
fmtManager::~fmtManager() {
    if (this == &GlobalFormatManager) {
        SetUnitTextLookup(nullptr);
    }
    Shutdown();
    if (this == &GlobalFormatManager) {
        ferlix::EngineLocaleSettings().Shutdown();
    }
    // Destroyed here by hand, while the lock it was given by reference is still alive.
    cache_.reset();
    // Storage that copies of specs still share is freed when they go.
    reserve_->Release();
}

// Each call needs its UnLock. Members called in between take the same lock again, as
// CreateDefaultSpec does through CreateStandardSpec and CreateUserSpec, so the lock must let the
// thread that owns it enter more than once.
void fmtManager::Lock() {
    lock_->Lock();
}

void fmtManager::UnLock() {
    lock_->UnLock();
}

// Puts the settings back to their defaults and then lets the registry override them. It leaves the
// open files alone; closing them is the part of Shutdown.
void fmtManager::Init() {
    try {
        ScopedManagerLock guard(*lock_);
        // The defaults are set before the registry is read, so a value that is absent there, or a
        // read that throws, leaves a usable setting behind.
        separator_ = '\t';
        standardHandle_ = kNoHandle;
        stringService_ = 0;
        autoStandard_ = true;
        fallback_ = FMT_NONE;
        fallbackFromRegistry_ = false;
        std::memset(standardProgramId_, 0, sizeof standardProgramId_);
        // No cache lock and no catalog holder outlive a restart.
        while (cache_->GetCacheLockCount() > 0) {
            // The cache locks are counted, so they are given back one at a time until the count is
            // 0.
            cache_->UnLockVeskFileCache();
        }
        cache_->UnLockCatalog();
        // The list is set up before ReadRegistryDefaults because that writes the float precision
        // into it.
        ferlix::EngineLocaleSettings().Init(*MakeSystemRegionalSettings());
        // One language is in place from the start, since StartStringService needs a first key to
        // start with.
        languageKeys_.assign(1, PackLanguageKey("ENU"));
        ReadRegistryDefaults();
        // FMT_NONE was set above, so any other value here can only have come from the registry.
        // FallbackKind uses this flag to choose between the registry's value and the current
        // locale set's.
        fallbackFromRegistry_ = fallback_ != FMT_NONE;
        ferlix::EngineLocaleSettings().SetManagerFallbackFormat(fallback_);
    } catch (...) {
        // The defaults stand where the registry could not be read.
    }
}

// The caller holds the lock. Each value is read on its own, so one that is missing or too long
// does not stop the others.
void fmtManager::ReadRegistryDefaults() {
    reg::Key key;
    const bool open =
        reg::Key::root(reg::Hive::LocalMachine).open(kDefaultsKey, reg::kQueryValue, key) ==
        reg::kSuccess;
    std::string text;
    uint32_t number = 0;
    // Testing open first in each condition keeps a key that failed to open from being read.
    if (open &&
        key.readText("Auto Format Selection", &text, kRegistryTextBuffer) == reg::kSuccess) {
        // Only the exact text "false" turns the setting off; "False" or "0" leaves it on.
        autoStandard_ = text != "false";
    }
    if (open && key.readText("Fallback Format", &text, kRegistryTextBuffer) == reg::kSuccess) {
        for (const KindName& k : kFallbackNames) {
            // A text that matches no name leaves FMT_NONE in place, and Init then treats the
            // registry as having given no fallback.
            if (text == k.name) {
                fallback_ = k.kind;
            }
        }
    }
    if (open && key.readDword("Float Format Precision", &number) == reg::kSuccess) {
        ferlix::EngineLocaleSettings().SetFloatPrecision(static_cast<int32_t>(number));
    }
    if (open && key.readDword("Raw Format Separator", &number) == reg::kSuccess) {
        // Only the low byte counts: 300 is 0x12C, which leaves 0x2C, a comma. Going through the
        // setter also reaches files that are already open.
        SetDefaultSeparatorAll(static_cast<char>(number & 0xFF));
    }
    std::string folder;
    if (open && key.readText("Format Catalog Path", &text, kRegistryTextBuffer) == reg::kSuccess) {
        folder = text;
    } else {
        // Without a configured folder the types folder is derived from the platform's own folder,
        // the registered one first and the built-in default when none is registered.
        std::string platformFolder = reg::registeredMirabusPath(kRegistryTextBuffer);
        if (platformFolder.empty()) {
            platformFolder = reg::defaultMirabusPath();
        }
        folder = reg::typesFolder(platformFolder);
    }
    // Set on both paths, so a second Init also replaces a folder that SetCatalogDirectory had
    // chosen.
    cache_->SetCatalogDirectory(folder);
}

// The caller holds the lock. Opener counts are ignored and nothing is handed to the kept compiles.
// The containers and the standard handle describe the same files and must be cleared together;
// handles then start from 1 again, and pointers given out by GetFormatFile are dead.
void fmtManager::CloseAllFiles() {
    files_.clear();
    openHandles_.clear();
    byPaths_.clear();
    standardHandle_ = kNoHandle;
}

void fmtManager::Shutdown() {
    try {
        ScopedManagerLock guard(*lock_);
        CloseAllFiles();
        // Kept compiles can own whole files with their bindings, so they are dropped while the
        // cache is still running.
        kept_->Clear();
        StopStringService();
        // The cache's shutdown takes the one cache-unlock step itself.
        cache_->Shutdown();
    } catch (...) {
        // Nothing is left to report at unload.
    }
}

// Takes no lock itself: the members here that call it hold the lock already, and do so once a spec
// has been made.
void fmtManager::MarkCacheUsed() {
    ferlix::EngineLocaleSettings().SetCacheUsed(true);
}

std::size_t fmtManager::GetOpenFileCount() const {
    ScopedManagerLock guard(*lock_);
    // The size of files_ would be too large, since closed files leave null slots there.
    return openHandles_.size();
}

// Handles start at 1, so handle 3 is files_[2]. Zero, a number past the end and a closed handle
// all give null. The result stays valid while other files are opened, because the vector holds
// pointers and not the slots themselves. The caller holds the lock.
fmtManager::OpenFile* fmtManager::Find(unsigned handle) const {
    if (handle == 0 || handle > files_.size()) {
        return nullptr;
    }
    return files_[handle - 1].get();
}

// The caller holds the lock, has set the handle to 0 and counts the opener itself on success. A
// pair of paths already open gives back its present handle; otherwise the file comes from a kept
// compile or a new compile and gets a new slot.
iFmtCode fmtManager::OpenByPaths(const std::string& formatPath, const std::string& typePath,
                                 unsigned* handle) {
    // The paths are compared as text, so two spellings of the same path are opened as two files.
    std::string key = PathsKey(formatPath, typePath);
    if (auto found = byPaths_.find(key); found != byPaths_.end()) {
        // Another opening of the same file: what it binds from now on sees the type files as
        // they are now.
        Find(found->second)->file->ReleaseKeptFiles();
        *handle = found->second;
        return FMT_OK;
    }
    std::unique_ptr<fmtFile> file;
    // The separator and the generation of the message texts are part of the key, so changing
    // either one makes earlier compiles of the same paths stop matching.
    std::string keptKey = ferlix::KeptCompiles::KeyOf(formatPath, typePath, separator_,
                                                      ferlix::MessageTextsGeneration());
    // One look at the file tells whether a kept compile still stands for it and whether this
    // compile could be kept: a file whose stamp has not settled could not, and what its compile
    // gives is then not held on to (in a compile of thousands of formats a third of its time).
    const int64_t openedNs = kept_->Now();
    // The clock was read before this look at the file, so a change made in between cannot pass for
    // one that had already settled.
    struct stat status {};
    // A file that cannot be read here does not end the opening: the compile below still runs and
    // settles which failure is reported.
    const bool found = ::stat(formatPath.c_str(), &status) == 0;
    // A tracer that wants the compile's lines gets them from a compile.
    const bool traced = fmtEngineTracer().Passes(kFmtTraceInfo | kFmtTraceWarning | kFmtTraceError);
    bool fromKept = !traced && found && BuildFromKept(keptKey, formatPath, status, openedNs, file);
    if (!fromKept) {
        // A change time too close to the opening could be followed by another write with the same
        // stamp, and a compile kept under it would then not be recognised as outdated.
        const bool keepable = found && platform::base::settledBefore(
                                           platform::base::stampOf(status).ctimeNs, openedNs);
        ferlix::KeptCompile record;
        // BuildFromKept leaves the pointer untouched when it returns false, so the compile starts
        // with a new, empty file.
        kept_->CountCompile();
        file = std::make_unique<fmtFile>(separator_, *this);
        ferlix::compiler::CompileResult result =
            ferlix::CompileFormatFile(formatPath, *file, keepable ? &record : nullptr);
        if (result.ok && keepable && result.inputStamped) {
            kept_->Keep(keptKey, std::move(record), openedNs);
            // Keep may not have stored the record, so the store is asked again. Everything that
            // later relies on the kept compile depends on this answer.
            fromKept = kept_->Find(keptKey) != nullptr;
        } else {
            // An older compile under the same key no longer describes the file, so it goes as
            // well.
            kept_->Drop(keptKey);
        }
        if (!result.ok) {
            // The listing says which: the file's errors, or why it could not be opened.
            return result.inputStamped ? FMT_COMPILE_FAILED : FMT_FORMAT_NOT_FOUND;
        }
    }
    // Set for a rebuilt file as for a compiled one. CloseFormatFile and KeepBindings build their
    // keys from these two names, so the texts must be the ones the file was opened with.
    file->SetFormatFileName(formatPath.c_str());
    file->SetTypeFileName(typePath.c_str());
    // Read now, because the file is moved into its slot before the answer is needed.
    const bool standard = file->GetProgramSelector() == PIDM_STANDARD;
    auto open = std::make_unique<OpenFile>();
    if (fromKept) {
        // The stamp has to be fetched before the next line moves the key away, since the lookup
        // needs that key.
        open->stamp = kept_->Find(keptKey)->stamp;
        open->keptKey = std::move(keptKey);
        std::memcpy(open->programId, file->GetProgramId(), sizeof open->programId);
        open->selector = file->GetProgramSelector();
    }
    open->file = std::move(file);
    // The handle is the size after the push: the first file gets 1. A closed slot is not filled
    // again, so an old handle does not come to mean another file until all files are closed.
    files_.push_back(std::move(open));
    *handle = static_cast<unsigned>(files_.size());
    // A new handle is the largest there is.
    openHandles_.push_back(*handle);
    // From here on an opening of the same two paths finds this handle instead of compiling again.
    byPaths_.emplace(std::move(key), *handle);
    // The standard file opened last takes the place of an earlier one.
    if (standard) {
        standardHandle_ = *handle;
    }
    return FMT_OK;
}

// Returns true with a file ready for use, or false with the caller's pointer unchanged, in which
// case a compile is needed. The caller holds the lock and passes the stamp it has already read.
bool fmtManager::BuildFromKept(const std::string& key, const std::string& formatPath,
                               const struct stat& status, int64_t nowNs,
                               std::unique_ptr<fmtFile>& file) {
    ferlix::KeptCompile* kept = kept_->Find(key);
    // Any difference in the stamp means that the format file may have changed since the compile.
    if (kept == nullptr || !(platform::base::stampOf(status) == kept->stamp)) {
        return false;
    }
    // The file last built from the compile, with its bindings, while what they read stands.
    std::unique_ptr<fmtFile> bound = kept_->TakeBound(key);
    // The bound file has been taken out of the store, so no second opening can get the same
    // object. CloseFormatFile may put it back.
    if (bound && BindingsStand(*bound)) {
        file = std::move(bound);
        kept_->CountBoundReuse();
    } else {
        // The outdated file is freed before the new one is made, so its storage is available for
        // the rebuild.
        bound.reset();
        file = std::make_unique<fmtFile>(separator_, *this);
        ferlix::BuildFromRecord(*kept, *file);
    }
    // The listing is checked and written as the compile would: it may have gone or changed.
    // While it stands as it was left, with a stamp that had settled, it holds the same bytes.
    const std::string listingPath = ferlix::compiler::listingPathFor(formatPath);
    // The listing's own name is examined with lstat, so a symbolic link put in its place is judged
    // by the link's stamp and not by its target's.
    struct stat listing {};
    if (kept->listingStamped && ::lstat(listingPath.c_str(), &listing) == 0 &&
        platform::base::stampOf(listing) == kept->listingStamp) {
        return true;
    }
    std::optional<platform::base::FileStamp> stamp;
    // Cleared before the write, so that a write that fails or throws leaves no old stamp that the
    // next opening would accept.
    kept->listingStamped = false;
    // The new stamp is remembered only once it has settled. Otherwise this opening still succeeds,
    // and the next one writes the listing again.
    if (ferlix::compiler::writeListing(formatPath, status, kept->listing, nullptr, &stamp) &&
        stamp && platform::base::settledBefore(stamp->ctimeNs, nowNs)) {
        kept->listingStamped = true;
        kept->listingStamp = *stamp;
    }
    return true;
}

// Tells whether a file taken from the kept compiles can be used with the bindings it has. A false
// answer costs only a rebuild from the record.
bool fmtManager::BindingsStand(fmtFile& file) {
    const ferlix::BindingReads* reads = file.Reads();
    // Without recorded reads there is nothing to check the bindings against, so the file is not
    // reused.
    if (reads == nullptr) {
        return false;
    }
    // A type file listed now would answer a binding's lookup before the catalog does.
    if (cache_->TypeFileCount() > 0) {
        return false;
    }
    // The catalog is taken as the file's next binding would take it, and kept for it.
    ferlix::KeepingUse keeping(*cache_, file.Kept());
    ferlix::CatalogUse catalogUse(*cache_);
    // The check runs while both uses above are still in scope, so the catalog is held for its
    // whole length.
    return reads->StillStands(*cache_, file.GetProgramId(), file.GetProgramSelector(),
                              file.GetTypeFileName());
}

// Moves a closing file into the kept compiles when it can serve a later opening, which leaves
// open.file null; otherwise the file stays where it is and the caller destroys it. The opening's
// kept key must not be empty.
void fmtManager::KeepBindings(OpenFile& open) {
    fmtFile& file = *open.file;
    ferlix::BindingReads* reads = file.Reads();
    ferlix::KeptCompile* kept = kept_->Find(open.keptKey);
    // Only a file with bindings, as it was built: the compile it came from still kept, under
    // the key of what the file holds now, and nothing added or changed through it since. One
    // without gives its storage back for the next opening.
    if (reads == nullptr || kept == nullptr || !(kept->stamp == open.stamp) ||
        ferlix::KeptCompiles::KeyOf(file.GetFormatFileName(), file.GetTypeFileName(),
                                    file.GetDefaultSeparator(),
                                    ferlix::MessageTextsGeneration()) != open.keptKey ||
        std::memcmp(file.GetProgramId(), open.programId, sizeof open.programId) != 0 ||
        file.GetProgramSelector() != open.selector || file.GetSpecCount() != kept->formats.size()) {
        return;
    }
    // A file that lies in the store unused should not go on holding the type files and the catalog
    // it had kept for its bindings.
    file.ReleaseKeptFiles();
    if (!reads->Settle()) {
        return;
    }
    // The size is worked out before the move, while the file and its reads can still be reached
    // through the slot.
    const std::size_t bytes = sizeof(fmtFile) + file.Store().BlockBytes() + reads->Bytes();
    kept_->KeepBound(open.keptKey, std::move(open.file), bytes);
}

iFmtCode fmtManager::OpenFormatFile(const char* formatPath, const char* typePath,
                                    unsigned* handle) {
    return Guarded([&] {
        // The handle is checked before it is written, and from then on it is 0 on every failure.
        if (handle == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        *handle = 0;
        if (formatPath == nullptr || typePath == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        ScopedManagerLock guard(*lock_);
        iFmtCode code = OpenByPaths(formatPath, typePath, handle);
        if (code == FMT_OK) {
            // Counted for a file that was already open as well, so each successful opening needs
            // its own closing.
            Find(*handle)->openers += 1;
        }
        return code;
    });
}

iFmtCode fmtManager::OpenFormatFile(const unsigned char* programId, int scope, unsigned* handle) {
    return Guarded([&] {
        if (handle == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        *handle = 0;
        // Scopes run from 0 to 6. A missing ID or another scope is answered as an entry the
        // catalog does not have.
        if (programId == nullptr || scope < 0 || scope > 6) {
            return FMT_NOT_IN_CATALOG;
        }
        ScopedManagerLock guard(*lock_);
        // The holder stays in scope for both searches, so the format path and the type path come
        // from the same opened catalog.
        ferlix::FileHolder catalog = cache_->GetCatalog();
        std::string formatPath;
        std::string typePath;
        // Both files must be listed for the same program ID and scope; a format file without its
        // type file is not opened.
        if (!catalog.valid() ||
            SearchCatalog(catalog.handle(), programId, scope, VESK_FILE_FORMAT, &formatPath,
                          nullptr) != 0 ||
            SearchCatalog(catalog.handle(), programId, scope, VESK_FILE_TYPE, &typePath, nullptr) !=
                0) {
            return FMT_NOT_IN_CATALOG;
        }
        // Goes on as an opening by paths does, so the same file reached both ways shares one
        // handle and one count.
        iFmtCode code = OpenByPaths(formatPath, typePath, handle);
        if (code == FMT_OK) {
            Find(*handle)->openers += 1;
        }
        return code;
    });
}

iFmtCode fmtManager::CloseFormatFile(unsigned handle) {
    return Guarded([&] {
        ScopedManagerLock guard(*lock_);
        OpenFile* open = Find(handle);
        if (open == nullptr) {
            return FMT_FORMAT_NOT_FOUND;
        }
        // Another opener of the same handle keeps the file.
        if (--open->openers > 0) {
            return FMT_OK;
        }
        // Done before KeepBindings, which may move the file away and with it the two names that
        // make up the key.
        byPaths_.erase(PathsKey(open->file->GetFormatFileName(), open->file->GetTypeFileName()));
        // The handles are kept in rising order, so a binary search finds this one. It is certain
        // to be there, since its slot was not empty.
        openHandles_.erase(std::lower_bound(openHandles_.begin(), openHandles_.end(), handle));
        if (!open->keptKey.empty()) {
            try {
                KeepBindings(*open);
            } catch (const std::bad_alloc&) {
                // Not kept: it closes as any other.
            }
        }
        // The slot is emptied but not removed: removing it would shift the handles of all later
        // files.
        files_[handle - 1].reset();
        // The standard handle is not passed on to another standard file that may still be open;
        // the next new opening of one sets it again.
        if (standardHandle_ == handle) {
            standardHandle_ = kNoHandle;
        }
        return FMT_OK;
    });
}

// The pointer is borrowed: it adds no opener and is good only until the file is closed.
iFmtCode fmtManager::GetFormatFile(unsigned handle, fmtFile** file) {
    if (file == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    ScopedManagerLock guard(*lock_);
    OpenFile* open = Find(handle);
    if (open == nullptr) {
        return FMT_FORMAT_NOT_FOUND;
    }
    *file = open->file.get();
    return FMT_OK;
}

// Looks among the files already open and opens none.
iFmtCode fmtManager::GetFormatFile(const unsigned char* programId, int scope, fmtFile** file) {
    if (file == nullptr || programId == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    ScopedManagerLock guard(*lock_);
    // From the newest handle to the oldest, so the file opened last wins where several match.
    for (auto it = openHandles_.rbegin(); it != openHandles_.rend(); ++it) {
        // openHandles_ lists open files alone, so the lookup cannot give null here.
        fmtFile* open = Find(*it)->file.get();
        if (ferlix::ProgramIdsMatch(open->GetProgramId(), open->GetProgramSelector(), programId,
                                    scope)) {
            *file = open;
            return FMT_OK;
        }
    }
    return FMT_FORMAT_NOT_FOUND;
}

iFmtCode fmtManager::GetFilesByProgramId(const unsigned char* programId, int* scope, char* typePath,
                                         std::size_t typeCapacity, char* formatPath,
                                         std::size_t formatCapacity) {
    return Guarded([&] {
        // Both buffers are emptied before anything is checked, so every failure leaves them as
        // empty texts.
        CopyPath("", typePath, typeCapacity);
        CopyPath("", formatPath, formatCapacity);
        if (programId == nullptr || scope == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        std::string type;
        std::string format;
        int32_t found = 0;
        iFmtCode code = cache_->GetFilesByProgramId(programId, &found, &type, &format);
        *scope = found;
        if (code != FMT_OK) {
            return code;
        }
        // The paths are delivered together or not at all: if the type path fits and the format
        // path does not, both buffers end up empty. The scope has been set by then and stays set.
        if (!CopyPath(type, typePath, typeCapacity) ||
            !CopyPath(format, formatPath, formatCapacity)) {
            CopyPath("", typePath, typeCapacity);
            CopyPath("", formatPath, formatCapacity);
            return FMT_STRING_EXCEEDS;
        }
        return FMT_OK;
    });
}

// Reaches the files that are open as well as those opened later, which take separator_ when they
// are built.
iFmtCode fmtManager::SetDefaultSeparatorAll(char c) {
    ScopedManagerLock guard(*lock_);
    for (unsigned handle : openHandles_) {
        // Whether a plain char is signed depends on the platform. The cast settles it, so a byte
        // such as 0xFF is passed as -1 everywhere.
        Find(handle)->file->SetDefaultSeparator(static_cast<signed char>(c));
    }
    separator_ = c;
    return FMT_OK;
}

char fmtManager::GetDefaultSeparatorAll() const {
    ScopedManagerLock guard(*lock_);
    return separator_;
}

void fmtManager::SetCatalogDirectory(const char* folder) {
    ScopedManagerLock guard(*lock_);
    // Null is passed on as an empty text, since a string cannot be built from a null pointer.
    cache_->SetCatalogDirectory(folder != nullptr ? folder : "");
}

std::string fmtManager::GetCatalogDirectory() const {
    return cache_->GetCatalogDirectory();
}

// Matters for NVT types in CreateDefaultSpec; the other types try the standard file whatever this
// says.
void fmtManager::SetAutoFormatStd(bool on) {
    ScopedManagerLock guard(*lock_);
    autoStandard_ = on;
}

bool fmtManager::GetAutoFormatStd() const {
    ScopedManagerLock guard(*lock_);
    return autoStandard_;
}

unsigned fmtManager::GetStandardFileHandle() const {
    ScopedManagerLock guard(*lock_);
    return standardHandle_;
}

fmtTrace& fmtManager::GetTracer() {
    return fmtEngineTracer();
}

// The manager's own value, FMT_NONE until the registry or SetFallbackFormat supplies one.
// GetFallbackFormat gives the kind that is really in force.
iFmtType fmtManager::GetManagerFallbackFormat() const {
    ScopedManagerLock guard(*lock_);
    return fallback_;
}

// CreateBuiltinSpec refuses the structured kinds, so a caller that is going to make a built-in
// spec from a fallback maps it here first.
iFmtType fmtManager::FallbackBuiltinKind(iFmtType fallback) {
    // The structured kinds have no tree where a raw kind stands in for them.
    if (fallback == FMT_STRUCTURED_STRING) {
        return FMT_RAW;
    }
    if (fallback == FMT_STRUCTURED_HEX_STRING) {
        return FMT_RAW_HEX;
    }
    return fallback;
}

// The answer does not depend on forNvt, and the code is FMT_OK each time, so callers need not
// check it. The pointer must not be null.
iFmtCode fmtManager::FallbackKind(bool forNvt, iFmtType* kind) {
    (void)forNvt;
    // The registry's value is where the fallback starts; once one is set, the current set's
    // rules (a set holds only the raw kinds, so BINARY and the structured kinds can only
    // come from the registry).
    *kind = fallbackFromRegistry_ ? fallback_ : ferlix::EngineLocaleSettings().GetFallbackFormat();
    return FMT_OK;
}

// Builds the spec in three steps: limits, scale and base come from the parent or its field, or
// else from the byte size; then the object of the wanted kind is made; then the values are written
// into it. The output is untouched on failure.
iFmtCode fmtManager::CreateBuiltinSpec(iFmtType type, std::unique_ptr<fmtSpec>* out, int size,
                                       fmtSpec* parent, const char* field) {
    return Guarded([&] {
        if (out == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        ScopedManagerLock guard(*lock_);
        int16_t scale[3] = {1, 0, 0};
        eNVTType base = NVT_NONE;
        int32_t offset = 0;
        int32_t minimum = INT32_MIN;
        int32_t maximum = INT32_MAX;
        double flMin = -FLT_MAX;
        double flMax = FLT_MAX;
        bool fromTemplate = false;
        const bool hasField = field != nullptr && *field != '\0';
        // A field has a meaning only within a parent, so naming one without the other is refused.
        if (parent != nullptr || hasField) {
            if (parent == nullptr) {
                return FMT_INVALID_PARAMETER;
            }
            std::unique_ptr<fmtSpec> fieldSpec;
            const fmtSpec* source = parent;
            if (hasField) {
                // Only text specs can give a field's spec. A parent of another class ends as a
                // field not found, like an unknown name.
                auto* text = dynamic_cast<fmtSpecText*>(parent);
                fieldSpec = text != nullptr ? text->CreateFieldSpec(field) : nullptr;
                if (!fieldSpec) {
                    return FMT_FIELD_NOT_FOUND;
                }
                // The source points into fieldSpec, which therefore lives until all its values
                // have been copied. The caller's size gives way to the field's here; a parent
                // without a field name leaves it as passed.
                source = fieldSpec.get();
                size = source->GetBaseTypeSize();
            }
            source->GetScale(scale);
            base = source->GetBaseType();
            offset = source->GetOffset();
            minimum = source->GetMin();
            maximum = source->GetMax();
            flMin = source->GetFlMin();
            flMax = source->GetFlMax();
            // These checks apply with a parent alone. Without one, the base is picked below to
            // suit the kind and the size.
            switch (type) {
                case FMT_DISCRETE:
                    if (base != NVT_ENUM && base != NVT_CHAR && base != NVT_UCHAR &&
                        base != NVT_SHORT && base != NVT_USHORT) {
                        return FMT_INVALID_BASE_TYPE;
                    }
                    // A discrete value has two states, so its range replaces the one taken from
                    // the parent.
                    minimum = 0;
                    maximum = 1;
                    break;
                case FMT_FLOAT_TEXT:
                    if (base != NVT_FLOAT) {
                        return FMT_INCOMPATIBLE_SPEC;
                    }
                    break;
                case FMT_REAL:
                    if (base == NVT_QUAD || base == NVT_UQUAD || base == NVT_DOUBLE) {
                        return FMT_INCOMPATIBLE_SPEC;
                    }
                    break;
                case FMT_UINT_TEXT:
                    if (base != NVT_UCHAR && base != NVT_USHORT && base != NVT_ULONG &&
                        base != NVT_UQUAD) {
                        return FMT_INCOMPATIBLE_SPEC;
                    }
                    break;
                default:
                    break;
            }
            // A parent with no base type gives no usable template, and the values then follow from
            // the size as if there were no parent.
            fromTemplate = base != NVT_NONE;
        }
        if (!fromTemplate) {
            // Everything is set again, so nothing read from such a parent remains.
            minimum = INT32_MIN;
            maximum = INT32_MAX;
            scale[0] = 1;
            scale[1] = 0;
            scale[2] = 0;
            offset = 0;
            flMin = -FLT_MAX;
            flMax = FLT_MAX;
            const bool unsignedText = type == FMT_UINT_TEXT;
            if (type == FMT_RAW || type == FMT_RAW_HEX || type == FMT_RAW_HEX_PACKED) {
                base = NVT_NONE;
            } else if (size == 1) {
                // One byte gives -128 to 127, or 0 to 255 for unsigned text.
                base = unsignedText ? NVT_UCHAR : NVT_CHAR;
                minimum = unsignedText ? 0 : -128;
                maximum = unsignedText ? 255 : 127;
            } else if (size == 2) {
                // Two bytes unsigned are the 16-bit ULONG: USHORT is one byte wide.
                base = unsignedText ? NVT_ULONG : NVT_LONG;
                minimum = unsignedText ? 0 : -32768;
                maximum = unsignedText ? 65535 : 32767;
            } else if (size == 3) {
                base = NVT_LONG;
                minimum = -32768;
                maximum = 32767;
            } else if (size == 4) {
                // Four bytes are a float for float text, have no base for unsigned text and are a
                // QUAD for the other kinds. The whole 32-bit limits set above stay.
                base = type == FMT_FLOAT_TEXT ? NVT_FLOAT : unsignedText ? NVT_NONE : NVT_QUAD;
            } else if (size == 8) {
                base = NVT_NONE;
                // Eight bytes can hold a double, so the floating limits widen from a float's to a
                // double's.
                flMin = -DBL_MAX;
                flMax = DBL_MAX;
            } else {
                base = NVT_NONE;
            }
        }
        std::unique_ptr<fmtSpec> spec;
        switch (type) {
            case FMT_INT:
                spec = std::make_unique<fmtSpecInt>();
                break;
            case FMT_REAL:
                spec = std::make_unique<fmtSpecReal>();
                break;
            case FMT_DISCRETE:
                spec = std::make_unique<fmtSpecDiscrete>();
                break;
            case FMT_STRING:
                spec = std::make_unique<fmtSpecString>();
                break;
            case FMT_RAW:
            case FMT_RAW_HEX:
            case FMT_RAW_HEX_PACKED:
                // Both hex kinds turn on the first flag and only the packed one the second. The
                // separator is the one in force now; changing the default later does not go
                // through this spec.
                spec = std::make_unique<fmtSpecRaw>(type != FMT_RAW, type == FMT_RAW_HEX_PACKED,
                                                    separator_, size);
                break;
            case FMT_BINARY:
                spec = std::make_unique<fmtSpecBinary>(size);
                break;
            case FMT_UINT_TEXT:
                spec = std::make_unique<fmtSpecUIntText>();
                break;
            case FMT_FLOAT_TEXT:
                spec = std::make_unique<fmtSpecFloatText>(size);
                break;
            default:
                // The structured kinds end here, since they need a type tree, and so does
                // FMT_NONE.
                return FMT_INVALID_BUILTIN_TYPE;
        }
        // The same values are written whatever the kind; nothing was put into the spec before this
        // point that they depend on.
        spec->SetScale(scale);
        spec->SetBaseType(base);
        spec->SetOffset(offset);
        spec->SetMin(minimum);
        spec->SetMax(maximum);
        spec->SetFlMin(flMin);
        spec->SetFlMax(flMax);
        spec->SetTypeSize(size);
        MarkCacheUsed();
        *out = std::move(spec);
        return FMT_OK;
    });
}

// Reads the named type's tree from the type file, fills in the types it refers to and builds the
// spec from the result.
iFmtCode fmtManager::CreateStructuredSpecByName(const char* typePath, const char* typeName,
                                                iFmtType kind, std::unique_ptr<fmtSpec>* out) {
    return Guarded([&] {
        if (kind != FMT_STRUCTURED_STRING && kind != FMT_STRUCTURED_HEX_STRING) {
            return FMT_INVALID_DEFAULT_TYPE;
        }
        if (out == nullptr || typePath == nullptr || typeName == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        ScopedManagerLock guard(*lock_);
        // Both holders stay in scope to the end, because resolving the references may read from
        // the catalog and the tree comes from the type file.
        ferlix::FileHolder catalog = cache_->GetCatalog();
        ferlix::FileHolder typeFile = cache_->GetTypeFileByPath(typePath);
        if (!catalog.valid() || !typeFile.valid()) {
            return FMT_NO_RESOURCES;
        }
        const std::string name = typeName;
        // Declared after the holders, so it goes out of scope before them on every return.
        TreeGuard tree;
        uint16_t index = 0;
        // A name that is neither an NVT nor a CPT name calls no lookup, and this status then makes
        // it fail below.
        int32_t status = VESK_ERR_NOT_FOUND;
        // References are looked up under the set of the type file when a format file has
        // told it, else under scope masks that need no program ID.
        unsigned char owner[8] = {};
        if (typeFile.entry() != nullptr && typeFile.entry()->scope != 255) {
            std::memcpy(owner, typeFile.entry()->programId, sizeof owner);
        }
        if (fmtIsNvtTypeName(name)) {
            status = VeskGetNVTByName(typeFile.handle(), typeName, &index, &tree.tree);
            // Status 22 goes on just as 0 does, here and in the later checks on this path.
            if (status == 0 || status == 22) {
                cache_->ResolveReferences(owner, tree.tree);
            }
        } else if (IsCptTypeName(name)) {
            PropertyArrays arrays;
            status = VeskGetCPTByName(typeFile.handle(), typeName, &index, &tree.tree, nullptr,
                                      &arrays.minimum, &arrays.maximum, &arrays.defaultValue,
                                      &arrays.length);
            if (status == 0 || status == 22) {
                // The references are resolved first, so that the property's own minimum and
                // maximum are applied to a tree that is filled in.
                cache_->ResolveReferences(owner, tree.tree);
                VeskApplyValOverride(tree.tree, arrays.minimum, arrays.maximum);
            }
        }
        if (status != 0 && status != 22) {
            return FMT_NO_RESOURCES;
        }
        std::unique_ptr<fmtSpec> spec;
        int32_t built =
            ferlix::BuildStructuredSpec(index, tree.tree, &spec, kind == FMT_STRUCTURED_STRING);
        // A build that reports success but leaves no spec counts as a failure too.
        if (built != 0 || !spec) {
            return FMT_NO_RESOURCES;
        }
        *out = std::move(spec);
        return FMT_OK;
    });
}

// Uses the index only to find the type's name and leaves the rest to CreateStructuredSpecByName,
// which opens the type file and reads the tree again.
iFmtCode fmtManager::CreateStructuredSpecByIndex(const char* typePath, int16_t typeIndex,
                                                 iFmtType kind, bool isNvt,
                                                 std::unique_ptr<fmtSpec>* out) {
    return Guarded([&] {
        if (kind != FMT_STRUCTURED_STRING && kind != FMT_STRUCTURED_HEX_STRING) {
            return FMT_INVALID_DEFAULT_TYPE;
        }
        if (out == nullptr || typePath == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        ScopedManagerLock guard(*lock_);
        ferlix::FileHolder typeFile = cache_->GetTypeFileByPath(typePath);
        if (!typeFile.valid()) {
            return FMT_NO_RESOURCES;
        }
        TreeGuard tree;
        // The bits are taken over unchanged, so an index above 32767 that reached here as a
        // negative number is restored: -1 becomes 65535.
        const uint16_t index = static_cast<uint16_t>(typeIndex);
        int32_t status = isNvt ? VeskGetNVT(typeFile.handle(), index, &tree.tree)
                               : VeskGetCPT(typeFile.handle(), index, &tree.tree, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
        char name[kTypeNameBuffer] = {};
        uint32_t length = sizeof name;
        uint32_t nodeKind = 0;
        if (status == 0 || status == 22) {
            status = VeskScanTypeTree(tree.tree, nullptr, nullptr);
        }
        if (status == 0 || status == 22) {
            // Only the node's kind and name are asked for; the name is what the call below needs.
            status = VeskReadTypeTreeNode(tree.tree, &nodeKind, nullptr, nullptr, name, &length,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        if (status != 0 && status != 22) {
            return FMT_NO_RESOURCES;
        }
        return CreateStructuredSpecByName(typePath, name, kind, out);
    });
}

// The caller holds the lock. Opens the format file if it is not open yet and makes the spec by its
// name.
iFmtCode fmtManager::SpecOfFile(const unsigned char* programId, int scope, const std::string& name,
                                std::unique_ptr<fmtSpec>* out) {
    unsigned handle = 0;
    iFmtCode code = OpenFormatFile(programId, scope, &handle);
    if (code != FMT_OK) {
        return code;
    }
    // The manager's own use is no opener: the file stays open as any opened file does.
    Find(handle)->openers -= 1;
    fmtFile* file = nullptr;
    code = GetFormatFile(handle, &file);
    if (code != FMT_OK) {
        return code;
    }
    // The file stays open with a count that may be 0. A caller who then opens it brings the count
    // to 1, and that caller's closing really closes it.
    return file->CreateFormatSpec(name.c_str(), out);
}

// Finds the format by type index where SpecOfFile goes by name. The scope is passed by reference
// but is not changed here.
iFmtCode fmtManager::CreateUserSpec(const unsigned char* programId, ProgramIdMode& scope,
                                    int typeIndex, bool isNvt, std::unique_ptr<fmtSpec>* out) {
    return Guarded([&] {
        if (out == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        ScopedManagerLock guard(*lock_);
        unsigned handle = 0;
        iFmtCode code = OpenFormatFile(programId, scope, &handle);
        if (code != FMT_OK) {
            return code;
        }
        // Taken back for the same reason as in SpecOfFile: no caller holds this handle or would
        // close it.
        Find(handle)->openers -= 1;
        fmtFile* file = nullptr;
        code = GetFormatFile(handle, &file);
        if (code == FMT_OK) {
            code = file->CreateFormatSpec(typeIndex, isNvt, out);
        }
        if (code == FMT_OK) {
            MarkCacheUsed();
        }
        return code;
    });
}

iFmtCode fmtManager::CreateStandardSpec(int typeIndex, bool isNvt, std::unique_ptr<fmtSpec>* out) {
    // A local variable is needed because CreateUserSpec takes the scope by reference.
    ProgramIdMode scope = PIDM_STANDARD;
    return CreateUserSpec(standardProgramId_, scope, typeIndex, isNvt, out);
}

iFmtCode fmtManager::CreateDefaultSpec(int typeIndex, bool isNvt, int size,
                                       std::unique_ptr<fmtSpec>* out) {
    return Guarded([&] {
        if (out == nullptr) {
            return FMT_INVALID_PARAMETER;
        }
        ScopedManagerLock guard(*lock_);
        // The standard file is tried first, except for index 0 and for NVT types while automatic
        // selection is off. Its failure is not reported: the code is dropped and the fallback
        // below takes over.
        if ((autoStandard_ || !isNvt) && typeIndex != 0 &&
            CreateStandardSpec(typeIndex, isNvt, out) == FMT_OK) {
            return FMT_OK;
        }
        // Types that are not NVTs stay with packed hex whatever fallback is set.
        iFmtType kind = FMT_RAW_HEX_PACKED;
        if (isNvt) {
            FallbackKind(true, &kind);
            kind = FallbackBuiltinKind(kind);
            // A BINARY fallback succeeds with an empty pointer, so a caller has to test the spec
            // as well as the code.
            if (kind == FMT_BINARY) {
                out->reset();
                return FMT_OK;
            }
        }
        return CreateBuiltinSpec(kind, out, size);
    });
}

// The name decides the way: a '#' form carries its own program ID and scope, an empty name takes
// the fallback, a built-in name takes that kind, and any other name is looked up in format files.
// The scope is both input and output.
iFmtCode fmtManager::GetBestFormat(const char* name, const unsigned char* programId,
                                   ProgramIdMode& scope, int size, fmtSpec* parent,
                                   std::unique_ptr<fmtSpec>* out) {
    return Guarded([&] {
        ScopedManagerLock guard(*lock_);
        const std::string text = name != nullptr ? name : "";
        std::unique_ptr<fmtSpec> spec;
        iFmtCode code = FMT_OK;
        if (!text.empty() && text[0] == '#') {
            // The form is '#', 16 hex digits at 1 to 16, a scope digit in brackets at 17 to 19, a
            // dot at 20 and the name from 21 on. A length above 21 means the name has at least one
            // character.
            bool good = text.size() > 21 && text[17] == '[' && text[18] >= '0' && text[18] <= '6' &&
                        text[19] == ']' && text[20] == '.';
            unsigned char pid[8] = {};
            // The flag is tested before each character is read, so a text that is too short is not
            // indexed.
            for (int i = 0; good && i < 16; ++i) {
                const char c = text[static_cast<std::size_t>(1 + i)];
                if (!std::isxdigit(static_cast<unsigned char>(c))) {
                    good = false;
                    break;
                }
                const int v = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
                // Two digits make one byte, the high one first: "9F" gives 9, then 9 * 16 + 15 =
                // 159.
                pid[i / 2] = static_cast<unsigned char>(pid[i / 2] * 16 + v);
            }
            if (!good) {
                return FMT_INVALID_PARAMETER;
            }
            // The scope in the text replaces the caller's even if opening the file then fails.
            scope = static_cast<ProgramIdMode>(text[18] - '0');
            code = SpecOfFile(pid, scope, text.substr(21), &spec);
        } else if (text.find('.') != std::string::npos) {
            // Outside the '#' form a dot has no meaning, so no file is opened for such a name.
            return FMT_TYPE_NOT_FOUND;
        } else if (text.empty()) {
            iFmtType kind = FMT_RAW;
            FallbackKind(true, &kind);
            code = CreateBuiltinSpec(FallbackBuiltinKind(kind), &spec, size, parent);
            if (code == FMT_OK && parent == nullptr) {
                spec->SetTypeSize(size);
            }
        } else {
            const KindName* builtin = nullptr;
            for (const KindName& k : kKindNames) {
                if (text == k.name) {
                    builtin = &k;
                }
            }
            if (builtin != nullptr) {
                // Built-in names come before the files, so a format in a file with the same name
                // is not reached this way.
                code = CreateBuiltinSpec(builtin->kind, &spec, size, parent);
            } else if (programId == nullptr) {
                // Every way from here on looks in files, which takes a program ID.
                return FMT_INVALID_PARAMETER;
            } else if (scope >= 0 && scope <= 6) {
                // A scope within range is followed exactly; no other scope is tried when it fails.
                code = SpecOfFile(programId, scope, text, &spec);
            } else {
                code = FMT_TYPE_NOT_FOUND;
                ferlix::FileHolder catalog = cache_->GetCatalog();
                const bool nvt = fmtIsNvtTypeName(text);
                const bool cpt = IsCptTypeName(text);
                // A scope out of range asks for a search, from 6 down to 0. It ends at the first
                // scope whose type file knows the name, so a higher number wins over a lower one.
                // For names that are neither NVTs nor CPTs the loop does not run and the code
                // stays FMT_TYPE_NOT_FOUND.
                for (int s = 6; catalog.valid() && (nvt || cpt) && s >= 0; --s) {
                    std::string typePath;
                    bool hasFormat = false;
                    if (SearchCatalog(catalog.handle(), programId, s, VESK_FILE_TYPE, &typePath,
                                      &hasFormat) != 0) {
                        continue;
                    }
                    ferlix::FileHolder typeFile = cache_->GetTypeFileByPath(typePath);
                    if (!typeFile.valid()) {
                        continue;
                    }
                    uint16_t index = 0;
                    int32_t status =
                        nvt ? VeskGetNVTByName(typeFile.handle(), text.c_str(), &index, nullptr)
                            : VeskGetCPTByName(typeFile.handle(), text.c_str(), &index, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr);
                    if (status != 0 && status != 22) {
                        continue;
                    }
                    iFmtType fallback = FMT_RAW;
                    FallbackKind(nvt, &fallback);
                    if (hasFormat) {
                        // The format file's own code becomes the result, and the caller learns the
                        // scope only when the spec was made.
                        code = SpecOfFile(programId, s, text, &spec);
                        if (code == FMT_OK) {
                            scope = static_cast<ProgramIdMode>(s);
                        }
                    } else if (fallback == FMT_STRUCTURED_STRING ||
                               fallback == FMT_STRUCTURED_HEX_STRING) {
                        // With no format file listed, a structured fallback can still build the
                        // spec from the type tree. With any other fallback the code stays
                        // FMT_TYPE_NOT_FOUND.
                        code = CreateStructuredSpecByName(typePath.c_str(), text.c_str(), fallback,
                                                          &spec);
                    }
                    // Leaves the loop even when no spec came out; lower scopes are not tried once
                    // the type has been found.
                    break;
                }
            }
        }
        if (code != FMT_OK) {
            return code;
        }
        MarkCacheUsed();
        // With a null output the call only tests whether a format can be had, and the spec is
        // discarded.
        if (out != nullptr) {
            *out = std::move(spec);
        }
        return FMT_OK;
    });
}

// Calling it while the service runs changes nothing. The first language starts the service and the
// others are added in list order.
iFmtCode fmtManager::StartStringService() {
    ScopedManagerLock guard(*lock_);
    if (stringService_ != 0) {
        return FMT_OK;
    }
    const std::string folder = cache_->GetCatalogDirectory();
    uint32_t service = 0;
    if (languageKeys_.empty() ||
        VeskStartStringService(languageKeys_[0], folder.c_str(), &service) != 0) {
        return FMT_BAD_LOCALE_DATA;
    }
    // Stored before the other languages are added, so StopStringService can still end the service
    // if adding one fails, as GetUnitText does.
    stringService_ = service;
    for (std::size_t i = 1; i < languageKeys_.size(); ++i) {
        if (VeskAddStringServiceLocale(stringService_, languageKeys_[i]) != 0) {
            return FMT_BAD_LOCALE_DATA;
        }
    }
    return FMT_OK;
}

iFmtCode fmtManager::StopStringService() {
    ScopedManagerLock guard(*lock_);
    if (stringService_ == 0) {
        return FMT_OK;
    }
    // The call is given the address of a copy, and the member is cleared whatever the status, so
    // the next start begins anew.
    uint32_t service = stringService_;
    int32_t status = VeskStopStringService(&service);
    stringService_ = 0;
    return status != 0 ? FMT_UNKNOWN_ERROR : FMT_OK;
}

std::string fmtManager::GetUnitText(const unsigned char* programId, ProgramIdMode scope,
                                    int32_t index) {
    try {
        ScopedManagerLock guard(*lock_);
        // Remembers whether this call has to start the service, so that one started by a caller is
        // left running for further lookups.
        const bool started = stringService_ == 0;
        if (started && StartStringService() != FMT_OK) {
            StopStringService();
            return {};
        }
        char text[256] = {};
        uint32_t length = sizeof text;
        int32_t status =
            VeskStringServiceRequest(stringService_, programId, static_cast<uint8_t>(scope),
                                     static_cast<uint32_t>(index), text, &length);
        // Stopped before the status is looked at, so that a failed request does not leave the
        // service running.
        if (started) {
            StopStringService();
        }
        return status == 0 ? std::string(text) : std::string();
    } catch (...) {
        // There is no code to return here, so an exception gives the same empty text as a string
        // that was not found.
        return {};
    }
}

// The result has the form that SetVeskLocale takes, such as "ENU" or "ENU,DEU".
std::string fmtManager::GetVeskLocale() const {
    ScopedManagerLock guard(*lock_);
    std::string text;
    for (uint32_t key : languageKeys_) {
        // Room for the three letters of a code and the null that ends them.
        char code[4] = {};
        UnpackLanguageKey(key, code);
        if (!text.empty()) {
            text += ',';
        }
        text += code;
    }
    return text;
}

iFmtCode fmtManager::CheckVeskLocale(const std::string& text) const {
    // n codes of three letters with a separator between them take 4n - 1 characters: "ENU,DEU" has
    // 7, and 7 + 1 divides by 4. An empty text is refused because at least one language is needed.
    if (text.empty() || (text.size() + 1) % 4 != 0) {
        return FMT_INVALID_PARAMETER;
    }
    // Steps of 4 land on the first letter of each code and pass over the separator.
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const std::string code = text.substr(at, 3);
        uint32_t key = 0;
        if (VeskGetLanguageKeyFromLocale(0, code.c_str(), &key) != 0) {
            return FMT_INVALID_PARAMETER;
        }
    }
    return FMT_OK;
}

iFmtCode fmtManager::SetVeskLocale(const std::string& text) {
    return Guarded([&] {
        // The whole text is checked before anything changes, so one bad code leaves the languages
        // and a running service as they were.
        iFmtCode code = CheckVeskLocale(text);
        if (code != FMT_OK) {
            return code;
        }
        ScopedManagerLock guard(*lock_);
        // A running service was started with the old languages. It is not started again here; the
        // next StartStringService uses the new list.
        StopStringService();
        languageKeys_.clear();
        for (std::size_t at = 0; at < text.size(); at += 4) {
            const std::string letters = text.substr(at, 3);
            uint32_t key = 0;
            // CheckVeskLocale has already had this same code accepted, so the status is not looked
            // at again.
            VeskGetLanguageKeyFromLocale(0, letters.c_str(), &key);
            languageKeys_.push_back(key);
        }
        return FMT_OK;
    });
}

// This call and the ones below go straight to the cache, which was built with the manager's lock.
iFmtCode fmtManager::RefreshCatalog() {
    return cache_->RefreshCatalog();
}
// A successful call is meant to be matched by UnLockCatalog.
iFmtCode fmtManager::LockCatalogOpen() {
    return cache_->LockCatalogOpen();
}
void fmtManager::UnLockCatalog() {
    cache_->UnLockCatalog();
}
// Counted, so each call needs its own UnLockVeskFileCache; Init gives back any that are left.
void fmtManager::LockVeskFileCache() {
    cache_->LockVeskFileCache();
}
void fmtManager::UnLockVeskFileCache() {
    cache_->UnLockVeskFileCache();
}

// Locale settings: the engine's one list, under the manager's lock.

fmtLocaleSettingsList& fmtManager::GetLocaleSettings() {
    // The reference is handed out without the lock. A caller that uses it beside other threads has
    // to hold Lock and UnLock around that use.
    return ferlix::EngineLocaleSettings();
}

fmtLocaleSettingsCol& fmtManager::GetLocaleSettingsCol() {
    // The lock covers fetching the reference and not what the caller does with it afterwards.
    ScopedManagerLock guard(*lock_);
    return ferlix::EngineLocaleSettings().GetLocaleSettingsCol();
}

fmtLocaleSettingsIt fmtManager::GetCurrentLocaleSettings() {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.GetCurrentLocaleSettings(); });
}

iFmtCode fmtManager::SetCurrentLocaleSettings(fmtLocaleSettingsIt it) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.SetCurrentLocaleSettings(it); });
}

iFmtCode fmtManager::AddLocaleSettings(const std::string& name, fmtLocaleSettingsIt& it) {
    return Guarded([&] {
        ScopedManagerLock guard(*lock_);
        return ferlix::EngineLocaleSettings().AddLocaleSettings(name, it);
    });
}

iFmtCode fmtManager::RemoveLocaleSettings(const std::string& name) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.RemoveLocaleSettings(name); });
}

iFmtCode fmtManager::GetLocaleSettings(const std::string& name, fmtLocaleSettingsIt& it) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.GetLocaleSettings(name, it); });
}

iFmtCode fmtManager::RemoveLocaleSettings(int index) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.RemoveLocaleSettings(index); });
}

iFmtCode fmtManager::GetLocaleSettings(int index, fmtLocaleSettingsIt& it) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.GetLocaleSettings(index, it); });
}

fmtLocales fmtManager::GetFormatLocale() {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.GetFormatLocale(); });
}

iFmtCode fmtManager::SetFormatLocale(fmtLocales source) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.SetFormatLocale(source); });
}

int fmtManager::GetLocaleInfoA(int32_t lctype, char* buffer, int size) {
    return OnLocaleSettings(*lock_,
                            [&](auto& s) { return s.GetLocaleInfoA(lctype, buffer, size); });
}

iFmtCode fmtManager::SetFloatPrecision(int32_t precision) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.SetFloatPrecision(precision); });
}

int32_t fmtManager::GetFloatPrecision() {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.GetFloatPrecision(); });
}

iFmtCode fmtManager::SetDoubleFloatPrecision(int32_t precision) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.SetDoubleFloatPrecision(precision); });
}

int32_t fmtManager::GetDoubleFloatPrecision() {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.GetDoubleFloatPrecision(); });
}

iFmtCode fmtManager::SetFallbackFormat(iFmtType type) {
    return Guarded([&] {
        ScopedManagerLock guard(*lock_);
        fmtLocaleSettingsList& list = ferlix::EngineLocaleSettings();
        // The list decides whether the kind is allowed. A kind it refuses changes nothing here, so
        // a fallback from the registry stays in force.
        const iFmtCode code = list.SetFallbackFormat(type);
        if (code == FMT_OK) {
            // Sets made later start from the fallback now in force, not the registry's.
            fallback_ = type;
            // From now on FallbackKind answers from the current locale set, so switching to
            // another set can change the fallback.
            fallbackFromRegistry_ = false;
            list.SetManagerFallbackFormat(type);
        }
        return code;
    });
}

// Gives the fallback as it is set, structured kinds included, without the mapping of
// FallbackBuiltinKind.
iFmtType fmtManager::GetFallbackFormat() {
    ScopedManagerLock guard(*lock_);
    iFmtType kind = FMT_RAW;
    FallbackKind(true, &kind);
    return kind;
}

iFmtCode fmtManager::SetPreferenceString(const char* list) {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.SetPreferenceString(list); });
}

std::string fmtManager::GetPreferenceString() {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.GetPreferenceString(); });
}

bool fmtManager::GetCacheUsed() {
    return OnLocaleSettings(*lock_, [&](auto& s) { return s.GetCacheUsed(); });
}

// The text is rewritten in place, so the caller's string holds the converted number afterwards.
void fmtManager::RegionalToClocaleFloat(std::string& text) {
    ScopedManagerLock guard(*lock_);
    ferlix::EngineLocaleSettings().RegionalToClocaleFloat(text);
}

void fmtManager::ClocaleToRegionalFloat(char* text) {
    ScopedManagerLock guard(*lock_);
    ferlix::EngineLocaleSettings().ClocaleToRegionalFloat(text);
}
