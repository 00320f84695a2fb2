// The open catalog and type files of the format manager, shared by reference-counted holders.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferlix/fmt_code.h"
#include "manager_lock.h"
#include "vesk_calls.h"

namespace ferlix {

class BindingReads;
class TypeFileCache;

/// One open file of the cache.
struct CacheEntry {
    std::string path;  // as passed to the access library; "VESK.CAT" for the catalog
    uint8_t programId[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int32_t scope = 255;  // unknown until recorded
    uint32_t handle = 0;
    int32_t references = 0;
    bool isCatalog = false;
    TypeFileCache* owner = nullptr;  // null once the cache has let the entry go
    // Kept by a format file between its bindings: unlisted rather than closed when the last
    // holder goes.
    bool kept = false;
    bool byPath = false;      // opened by its path, not found for a program ID
    uint64_t catalogEra = 0;  // of the catalog search that last found it for its program ID
    int64_t openedNs = 0;     // by the cache's clock, just before the access library read it
    // Its place among the owner's unlisted entries while it is one of them.
    bool unlisted = false;
    std::list<std::shared_ptr<CacheEntry>>::iterator unlistedAt;
};

/// A reference to an open file, or none with the status that explains why. Copying adds a
/// reference; the last holder of an entry closes its file.
class FileHolder {
public:
    FileHolder() = default;
    static FileHolder Failed(int32_t status);
    FileHolder(const FileHolder& other);
    FileHolder& operator=(const FileHolder& other);
    FileHolder(FileHolder&& other) noexcept;
    FileHolder& operator=(FileHolder&& other) noexcept;
    ~FileHolder();

    bool valid() const { return entry_ != nullptr; }
    /// 0, or the access-library status or code that explains the missing entry.
    int32_t status() const { return status_; }
    uint32_t handle() const { return entry_ ? entry_->handle : 0; }
    CacheEntry* entry() const { return entry_.get(); }
    void Release();

private:
    friend class TypeFileCache;
    explicit FileHolder(std::shared_ptr<CacheEntry> entry);

    std::shared_ptr<CacheEntry> entry_;
    int32_t status_ = 0;
};

/// What one opening of a format file keeps open between its bindings: the type files and the
/// catalog they opened, or the failure of the catalog's opening. Between bindings the cache lists
/// none of them, so every other lookup finds it as if they were closed; a later binding with the
/// same object takes them back instead of opening them again. The catalog and its failure go
/// with a new catalog folder or a refresh. The object must not outlive its cache.
class KeptFiles {
public:
    explicit KeptFiles(TypeFileCache& cache) : cache_(cache) {}
    ~KeptFiles();
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

    /// Lets everything go: the next binding opens what it needs anew.
    void Release();
    /// Where the bindings note what they read (null: nowhere); it must outlive this object.
    void SetReads(BindingReads* reads) { reads_ = reads; }

private:
    friend class TypeFileCache;

    TypeFileCache& cache_;
    BindingReads* reads_ = nullptr;
    std::vector<std::shared_ptr<CacheEntry>> files_;
    std::shared_ptr<CacheEntry> catalog_;
    int32_t catalogStatus_ = 0;  // the catalog's failure, 0 when it opened or was not tried
    uint64_t catalogEra_ = 0;    // the cache's catalog era of catalog_ and catalogStatus_
};

/// A type file that a lookup found but could not open: its path and the access library's status.
/// Empty while no such file was met.
struct UnreadTypeFile {
    UnreadTypeFile() = default;
    UnreadTypeFile(std::string file, int32_t failure) : path(std::move(file)), status(failure) {}

    std::string path;
    int32_t status = 0;
    /// Why the last lookup by program ID found no file, when it failed before any file was
    /// named (no catalog, or none listed there); empty otherwise.
    std::string lookupFailure;
    /// What a binding could not resolve and why, where no unreadable file is the cause; the
    /// first such failure of the binding, empty while there was none.
    std::string unresolved;
    bool known() const { return !path.empty(); }
    /// Keeps text as what could not be resolved, unless something is kept already.
    void NoteUnresolved(std::string text) {
        if (!known() && unresolved.empty()) {
            unresolved = std::move(text);
        }
    }
};

/// The root of a type tree as a walk from the root reads it: its kind and the whole type's size.
struct TreeRoot {
    bool known = false;
    uint32_t kind = 0;
    uint16_t size = 0;
};

/// True when both pairs have the same scope (0..6) and agree on the bytes of that scope. The
/// high nibble of byte 0 and byte 6 never take part.
bool ProgramIdsMatch(const uint8_t* a, int32_t scopeA, const uint8_t* b, int32_t scopeB);

/// The catalog entry, the type files in opening order and the keep-alive list. Every operation
/// takes the manager's lock.
class TypeFileCache {
public:
    /// Path buffers of catalog searches; a longer path is a failed search.
    static constexpr uint32_t kMaxPath = 4096;
    /// Nanoseconds since the epoch.
    using Clock = int64_t (*)();
    /// Grafts one resolution may make: a type that refers to itself ends here.
    static constexpr int kMaxGrafts = 256;

    TypeFileCache(ManagerLock& lock, const VeskCalls& calls = LibraryVeskCalls());
    ~TypeFileCache();
    TypeFileCache(const TypeFileCache&) = delete;
    TypeFileCache& operator=(const TypeFileCache&) = delete;

    /// The catalog folder; empty means no catalog. Affects later openings only.
    void SetCatalogDirectory(const std::string& folder);
    std::string GetCatalogDirectory() const;

    /// A holder on the catalog, opening it (read-only, else read-write) on first use; status 4
    /// without a catalog folder.
    FileHolder GetCatalog();
    /// A holder on the type file with exactly this path, opening it on first use.
    FileHolder GetTypeFileByPath(const std::string& path);
    /// A holder on an open type file of (program ID, scope), else on the one the catalog names.
    /// When the catalog names a file that cannot be opened, `unread` (may be null) gets it;
    /// when there is no catalog or it names no file, `unread` gets why as its lookup failure.
    FileHolder GetTypeFileByProgramId(const uint8_t* programId, int32_t scope,
                                      UnreadTypeFile* unread = nullptr);
    /// What the access library said when the type file `path` last failed to open with
    /// `status`, taken at once (the library keeps it only until its next call); else the
    /// library's text of the status now, or its number.
    std::string FailureText(const std::string& path, int32_t status);
    /// Sets the program ID and scope of an entry whose scope is still unknown.
    void RecordIdentity(const FileHolder& holder, const uint8_t* programId, int32_t scope);
    /// The path of the type file that the catalog lists for (program ID, scope), the catalog
    /// taken as GetTypeFileByProgramId takes it; 0, else the status of the failure.
    int32_t CatalogPathFor(const uint8_t* programId, int32_t scope, std::string* path);

    /// Grafts every reference node of a type tree with the referenced type, looked up under the
    /// given program ID and the reference's scope. 0 on success; a reference that cannot be
    /// resolved or a type that refers to itself is a failure. `root` (may be null) gets the root
    /// of the tree as the walk last read it, known only when the tree has not changed since.
    /// `unread` (may be null) gets the type file of a reference that the catalog names but that
    /// cannot be opened.
    iFmtCode ResolveReferences(const uint8_t* programId, uint32_t tree, TreeRoot* root = nullptr,
                               UnreadTypeFile* unread = nullptr);

    /// Between these two (they nest), the catalog is opened at most once: a catalog taken stays
    /// open and one that failed is not tried again, until the outermost EndCatalogUse or a new
    /// catalog folder.
    void BeginCatalogUse();
    void EndCatalogUse();

    /// Between these two (they nest), what is opened is kept by `kept`, and what it kept is taken
    /// back before anything is opened.
    void BeginKeeping(KeptFiles& kept);
    void EndKeeping();

    /// Keeps the catalog open until UnLockCatalog: 30 when it cannot be opened.
    iFmtCode LockCatalogOpen();
    void UnLockCatalog();
    /// Between these two, every file opened stays open when its last ordinary holder goes.
    void LockVeskFileCache();
    void UnLockVeskFileCache();
    int32_t GetCacheLockCount() const;

    /// Rereads the catalog's folders and rewrites the catalog file.
    iFmtCode RefreshCatalog();
    /// The type and format file of the highest scope (6 down to 0) at which the catalog lists a
    /// type file for the program ID: 0 and that scope, else 29 and -1 (6 when there is no
    /// catalog).
    iFmtCode GetFilesByProgramId(const uint8_t* programId, int32_t* scope, std::string* typePath,
                                 std::string* formatPath);

    /// Lets the catalog holder and the keep-alive list go and forgets every entry.
    void Shutdown();

    std::size_t TypeFileCount() const;
    bool HasCatalog() const;

    /// The clock of the entries' opening times: the wall clock unless a test sets another.
    void SetClock(Clock clock);

private:
    friend class FileHolder;
    friend class KeptFiles;
    void ReleaseEntry(const std::shared_ptr<CacheEntry>& entry);
    void Close(const std::shared_ptr<CacheEntry>& entry);
    /// Puts a kept entry back on its list, off the unlisted ones.
    void Relist(const std::shared_ptr<CacheEntry>& entry);
    /// Marks the last unlisted entry as placed there.
    void MarkLastUnlisted();
    /// The unlisted type file of `kept` opened by that path, or for exactly that program ID and
    /// scope (programId null: by path); null when there is none.
    std::shared_ptr<CacheEntry> KeptTypeFile(const KeptFiles& kept, const std::string& path,
                                             const uint8_t* programId, int32_t scope) const;
    /// The unlisted type file of `kept` that a catalog search of this era found for exactly that
    /// program ID and scope: the same search would find it again. Null when there is none.
    std::shared_ptr<CacheEntry> KeptFoundFor(const KeptFiles& kept, const uint8_t* programId,
                                             int32_t scope) const;
    void Keep(KeptFiles& kept, const std::shared_ptr<CacheEntry>& entry);
    /// Marks one kept entry no longer kept; an unheld one of this cache closes.
    void LetEntryGo(const std::shared_ptr<CacheEntry>& entry);
    void LetKeptCatalogGo(KeptFiles& kept);
    void LetKeptGo(KeptFiles& kept);
    FileHolder Hold(const std::shared_ptr<CacheEntry>& entry);
    /// Where the innermost keeping notes what the bindings read, else null.
    BindingReads* Reads() const;
    int32_t Search(uint32_t catalog, const uint8_t* programId, int32_t scope, uint32_t kind,
                   std::string* path, bool* hasFormat);
    void DeclareExtendedTypes(uint32_t handle);
    /// Notes what the library said of the failed opening of `path`.
    void NoteFailedOpen(const std::string& path, int32_t status);
    std::string StatusText(int32_t status) const;

    ManagerLock& lock_;
    const VeskCalls& calls_;
    std::string folder_;
    std::shared_ptr<CacheEntry> catalog_;
    std::list<std::shared_ptr<CacheEntry>> typeFiles_;
    // Of each type file whose last opening failed: the status and what the library said.
    std::unordered_map<std::string, std::pair<int32_t, std::string>> failedOpens_;
    std::vector<FileHolder> keepAlive_;
    bool keepAliveOn_ = false;
    int32_t cacheLocks_ = 0;
    FileHolder catalogHolder_;
    int32_t catalogUses_ = 0;
    FileHolder usedCatalog_;
    int32_t usedCatalogStatus_ = 0;    // the failure of the catalog's opening while in use
    std::vector<KeptFiles*> keepers_;  // of the nested BeginKeeping calls, the innermost last
    // Kept entries that no holder has: open, but found by no lookup.
    std::list<std::shared_ptr<CacheEntry>> unlisted_;
    // Moves on with every new catalog folder or refresh: a kept catalog of another era goes.
    uint64_t catalogEra_ = 1;
    Clock clock_;
};

/// One BeginKeeping / EndKeeping bracket.
class KeepingUse {
public:
    KeepingUse(TypeFileCache& cache, KeptFiles& kept) : cache_(cache) { cache_.BeginKeeping(kept); }
    ~KeepingUse() { cache_.EndKeeping(); }
    KeepingUse(const KeepingUse&) = delete;
    KeepingUse& operator=(const KeepingUse&) = delete;

private:
    TypeFileCache& cache_;
};

/// One BeginCatalogUse / EndCatalogUse bracket.
class CatalogUse {
public:
    explicit CatalogUse(TypeFileCache& cache) : cache_(cache) { cache_.BeginCatalogUse(); }
    ~CatalogUse() { cache_.EndCatalogUse(); }
    CatalogUse(const CatalogUse&) = delete;
    CatalogUse& operator=(const CatalogUse&) = delete;

private:
    TypeFileCache& cache_;
};

}  // namespace ferlix
