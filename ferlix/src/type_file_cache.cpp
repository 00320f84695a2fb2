// The open catalog and type files of the format manager, shared by reference-counted holders.
#include "type_file_cache.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "binding_reads.h"
#include "platform/base/program_id_text.h"

namespace ferlix {
namespace {

// Hands out counted holders on the open catalog and on open type files, and closes each file once
// its last holder goes, unless a KeptFiles object keeps it for a later binding. A lookup tries the
// listed entries first, then what the innermost keeper holds unlisted, and then asks the access
// library, so a new entry is made only when both miss. Entries move between the listed and
// unlisted state through ReleaseEntry and Relist, and the catalog era tells whether a kept catalog
// answer still counts. Public operations call each other with the manager's lock already held, so
// that lock must admit re-entry by the same thread.
constexpr const char* kCatalogPath = "VESK.CAT";
constexpr uint32_t kKindType = 3;
constexpr uint32_t kKindFormat = 5;
constexpr int32_t kStatusNotFound = 4;
constexpr int32_t kStatusWalkIncomplete = 22;
constexpr int32_t kStatusWalkComplete = 25;
constexpr uint32_t kNodeReference = 14;

// Status 22 counts as success because it only says that more nodes of the walk remain. Status 25,
// the end of the walk, is not accepted here and needs its own test.
bool Succeeded(int32_t status) {
    return status == 0 || status == kStatusWalkIncomplete;
}

int64_t WallClockNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The seconds are widened before the multiplication, so the product is formed in 64 bits: 2 s
    // and 5 ns give 2000000005.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A failure status as a code; a status the mapping counts as success still fails here.
iFmtCode FailureCode(int32_t status) {
    // Callers come here only after deciding that the status is a failure, so a mapped code of 0
    // must not escape as FMT_OK; it becomes FMT_UNKNOWN_ERROR.
    int32_t code = MapVeskStatus(0, status);
    return static_cast<iFmtCode>(code != 0 ? code : FMT_UNKNOWN_ERROR);
}

// The program ID as the catalog's files show it.
std::string ProgramIdText(const uint8_t* programId) {
    // Copies as many bytes as ProgramIdBytes holds, so programId must be non-null and at least
    // that long.
    platform::base::ProgramIdBytes bytes{};
    std::memcpy(bytes.data(), programId, bytes.size());
    return platform::base::programIdColonText(bytes);
}

}  // namespace

// FileHolder

FileHolder FileHolder::Failed(int32_t status) {
    FileHolder h;
    h.status_ = status;
    return h;
}

// Counts the new reference without taking the lock, so the caller must already hold it, and the
// entry must not be null.
FileHolder::FileHolder(std::shared_ptr<CacheEntry> entry) : entry_(std::move(entry)) {
    ++entry_->references;
}

FileHolder::FileHolder(const FileHolder& other) : entry_(other.entry_), status_(other.status_) {
    if (entry_) {
        if (entry_->owner != nullptr) {
            // The count is a plain integer shared by all holders of the entry, so while a cache
            // owns the entry it changes under that cache's lock.
            ScopedManagerLock guard(entry_->owner->lock_);
            ++entry_->references;
        } else {
            ++entry_->references;
        }
    }
}

FileHolder& FileHolder::operator=(const FileHolder& other) {
    if (this != &other) {
        // The copy takes its reference before the old one is released. If both holders share an
        // entry, its count goes from 2 to 3 and back to 2, so the file is never closed in between.
        FileHolder copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The reference changes hands, so the count stays as it is and no lock is needed. The source
// becomes invalid but keeps its status.
FileHolder::FileHolder(FileHolder&& other) noexcept
    : entry_(std::move(other.entry_)), status_(other.status_) {
    other.entry_.reset();
}

FileHolder& FileHolder::operator=(FileHolder&& other) noexcept {
    if (this != &other) {
        // The reference held so far is given up first; overwriting entry_ alone would leave its
        // count too high and the file would never close.
        Release();
        entry_ = std::move(other.entry_);
        other.entry_.reset();
        status_ = other.status_;
    }
    return *this;
}

FileHolder::~FileHolder() {
    Release();
}

void FileHolder::Release() {
    if (!entry_) {
        return;
    }
    // The local pointer keeps the entry alive while ReleaseEntry takes it off its list, and
    // emptying the member first makes a second Release do nothing.
    std::shared_ptr<CacheEntry> entry = std::move(entry_);
    entry_.reset();
    if (entry->owner != nullptr) {
        entry->owner->ReleaseEntry(entry);
    } else {
        // Without an owner the file has been closed already, so only the count is left to keep.
        --entry->references;
    }
}

// KeptFiles

KeptFiles::~KeptFiles() {
    Release();
}

void KeptFiles::Release() {
    cache_.LetKeptGo(*this);
}

// Matching

bool ProgramIdsMatch(const uint8_t* a, int32_t scopeA, const uint8_t* b, int32_t scopeB) {
    // An entry whose scope is still 255 fails the range test, so a file opened by path matches no
    // program ID until RecordIdentity has run.
    if (a == nullptr || b == nullptr || scopeA != scopeB || scopeA < 0 || scopeA > 6) {
        return false;
    }
    auto same = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    };
    // Only the low nibble of byte 0 is compared: 0x9F and 0x8F agree here, 0x9F and 0x9E do not.
    bool manufacturer = (a[0] & 0x0F) == (b[0] & 0x0F) && same(1, 2);
    switch (scopeA) {
        case 0:
            // Scope 0 compares no bytes, so any two program IDs match.
            return true;
        case 1:
            return same(3, 4);
        case 2:
            return same(3, 5);
        case 3:
            return manufacturer;
        case 4:
            return manufacturer && same(3, 4);
        case 5:
            return manufacturer && same(3, 5);
        default:
            // Scope 6 is the narrowest: bytes 1 to 5, byte 7 and the low nibble of byte 0 must all
            // agree.
            return manufacturer && same(3, 5) && a[7] == b[7];
    }
}

// TypeFileCache

TypeFileCache::TypeFileCache(ManagerLock& lock, const VeskCalls& calls)
    : lock_(lock), calls_(calls), clock_(WallClockNs) {}

void TypeFileCache::SetClock(Clock clock) {
    ScopedManagerLock guard(lock_);
    // A null clock restores the wall clock, so clock_ can be called without a test.
    clock_ = clock != nullptr ? clock : WallClockNs;
}

BindingReads* TypeFileCache::Reads() const {
    return keepers_.empty() ? nullptr : keepers_.back()->reads_;
}

TypeFileCache::~TypeFileCache() {
    Shutdown();
}

void TypeFileCache::SetCatalogDirectory(const std::string& folder) {
    ScopedManagerLock guard(lock_);
    folder_ = folder;
    // A failure remembered for the old folder must not answer for the new one. An already open
    // catalog stays listed and goes on serving lookups until its last holder lets go; the new era
    // only makes kept catalogs and kept search results stale.
    usedCatalogStatus_ = 0;
    ++catalogEra_;
}

std::string TypeFileCache::GetCatalogDirectory() const {
    ScopedManagerLock guard(lock_);
    return folder_;
}

FileHolder TypeFileCache::Hold(const std::shared_ptr<CacheEntry>& entry) {
    FileHolder h(entry);
    if (keepAliveOn_) {
        // The second holder keeps the count above zero after the caller's holder goes. Entries
        // that a lookup finds already listed do not pass through here, so one file is not added
        // again at each lookup.
        keepAlive_.push_back(FileHolder(entry));
    }
    return h;
}

void TypeFileCache::ReleaseEntry(const std::shared_ptr<CacheEntry>& entry) {
    ScopedManagerLock guard(lock_);
    // Takes over when the count falls to zero: a kept entry moves to the unlisted ones with its
    // file open, any other leaves its list and is closed.
    if (--entry->references > 0) {
        return;
    }
    if (entry->isCatalog) {
        if (catalog_ == entry) {
            catalog_.reset();
        }
        if (entry->kept) {
            unlisted_.push_back(entry);
            MarkLastUnlisted();
            return;
        }
    } else if (auto it = std::find(typeFiles_.begin(), typeFiles_.end(), entry);
               it != typeFiles_.end()) {
        if (entry->kept) {
            // The splice moves the list node itself, so the entry's iterator can then be recorded
            // for removal without a search.
            unlisted_.splice(unlisted_.end(), typeFiles_, it);
            MarkLastUnlisted();
            return;
        }
        typeFiles_.erase(it);
    }
    Close(entry);
}

void TypeFileCache::Close(const std::shared_ptr<CacheEntry>& entry) {
    // From here on the holders and KeptFiles objects that still point to the entry see that it no
    // longer belongs to the cache. Zeroing the handle below keeps the file from being closed
    // twice.
    entry->owner = nullptr;
    if (entry->handle != 0) {
        calls_.CloseFile(entry->handle);
        entry->handle = 0;
    }
}

void TypeFileCache::MarkLastUnlisted() {
    // Must directly follow an insertion at the end of unlisted_. The stored iterator stays valid
    // while other entries come and go, because list iterators survive changes to other nodes.
    CacheEntry& last = *unlisted_.back();
    last.unlisted = true;
    last.unlistedAt = std::prev(unlisted_.end());
}

void TypeFileCache::Relist(const std::shared_ptr<CacheEntry>& entry) {
    // Its own place, found without a search of every unlisted entry.
    auto it = entry->unlisted ? entry->unlistedAt : unlisted_.end();
    // Cleared before the node moves, since unlistedAt no longer names a place in unlisted_
    // afterwards.
    entry->unlisted = false;
    if (entry->isCatalog) {
        catalog_ = entry;
        if (it != unlisted_.end()) {
            unlisted_.erase(it);
        }
    } else if (it != unlisted_.end()) {
        typeFiles_.splice(typeFiles_.end(), unlisted_, it);
    } else {
        typeFiles_.push_back(entry);
    }
}

std::shared_ptr<CacheEntry> TypeFileCache::KeptTypeFile(const KeptFiles& kept,
                                                        const std::string& path,
                                                        const uint8_t* programId,
                                                        int32_t scope) const {
    for (const auto& entry : kept.files_) {
        // Only an unlisted one: a listed one is found as any other.
        if (entry->owner != this || entry->references > 0 || entry->path != path ||
            entry->byPath != (programId == nullptr)) {
            continue;
        }
        // Stricter than ProgramIdsMatch: all eight bytes must be equal. Two IDs that differ only
        // in byte 7 match there at scope 1, but not here.
        if (programId == nullptr ||
            (entry->scope == scope && std::memcmp(entry->programId, programId, 8) == 0)) {
            return entry;
        }
    }
    return nullptr;
}

std::shared_ptr<CacheEntry> TypeFileCache::KeptFoundFor(const KeptFiles& kept,
                                                        const uint8_t* programId,
                                                        int32_t scope) const {
    for (const auto& entry : kept.files_) {
        // The era test limits this to answers of the present catalog; after a refresh or a new
        // folder the catalog has to be searched again, and KeptTypeFile may then still supply the
        // open file.
        if (entry->owner == this && entry->references == 0 && !entry->byPath &&
            entry->catalogEra == catalogEra_ && entry->scope == scope &&
            std::memcmp(entry->programId, programId, 8) == 0) {
            return entry;
        }
    }
    return nullptr;
}

void TypeFileCache::Keep(KeptFiles& kept, const std::shared_ptr<CacheEntry>& entry) {
    // This flag is what makes ReleaseEntry unlist the entry instead of closing it; the pointer
    // stored in kept is how it is found again.
    entry->kept = true;
    if (entry->isCatalog) {
        kept.catalog_ = entry;
    } else {
        if (kept.files_.capacity() == 0) {
            kept.files_.reserve(4);  // an opening's type file and the few its references reach
        }
        kept.files_.push_back(entry);
    }
}

void TypeFileCache::LetEntryGo(const std::shared_ptr<CacheEntry>& entry) {
    // Clearing the flag first lets an entry that still has holders close in the usual way with its
    // last one. An entry the cache has forgotten fails the owner test and is left alone.
    entry->kept = false;
    // A listed one closes with its last holder, as any other.
    if (entry->owner == this && entry->references == 0) {
        if (entry->unlisted) {
            entry->unlisted = false;
            // Taken off the unlisted entries before it closes, so the list holds open files only.
            unlisted_.erase(entry->unlistedAt);
        }
        Close(entry);
    }
}

void TypeFileCache::LetKeptCatalogGo(KeptFiles& kept) {
    // With the failure forgotten, the next lookup under this keeper tries the catalog again.
    kept.catalogStatus_ = 0;
    std::shared_ptr<CacheEntry> catalog = std::move(kept.catalog_);
    kept.catalog_.reset();
    if (catalog) {
        LetEntryGo(catalog);
    }
}

void TypeFileCache::LetKeptGo(KeptFiles& kept) {
    ScopedManagerLock guard(lock_);
    LetKeptCatalogGo(kept);
    // The list is moved out first, so kept is already empty while its entries close, and the local
    // pointers keep them alive meanwhile.
    std::vector<std::shared_ptr<CacheEntry>> files = std::move(kept.files_);
    kept.files_.clear();
    for (const auto& entry : files) {
        LetEntryGo(entry);
    }
}

void TypeFileCache::BeginKeeping(KeptFiles& kept) {
    ScopedManagerLock guard(lock_);
    // Only the address is stored, so kept must live until the matching EndKeeping. Brackets must
    // close in reverse order, because EndKeeping drops whichever keeper is last.
    keepers_.push_back(&kept);
}

void TypeFileCache::EndKeeping() {
    ScopedManagerLock guard(lock_);
    if (!keepers_.empty()) {
        keepers_.pop_back();
    }
}

FileHolder TypeFileCache::GetCatalog() {
    ScopedManagerLock guard(lock_);
    if (catalog_) {
        // A catalog that was already open when the use began gets a holder of the use's own;
        // otherwise it could close with its other holders before the outermost EndCatalogUse.
        if (catalogUses_ > 0 && !usedCatalog_.valid()) {
            usedCatalog_ = FileHolder(catalog_);
        }
        return FileHolder(catalog_);
    }
    if (folder_.empty()) {
        return FileHolder::Failed(kStatusNotFound);
    }
    // Within one use a failed opening is answered from memory, so several lookups in a binding do
    // not each try the folder again.
    if (catalogUses_ > 0 && usedCatalogStatus_ != 0) {
        return FileHolder::Failed(usedCatalogStatus_);
    }
    KeptFiles* kept = keepers_.empty() ? nullptr : keepers_.back();
    if (kept != nullptr && kept->catalogEra_ != catalogEra_) {
        // A catalog or failure kept from an earlier era is dropped here, so neither is taken for
        // the present folder's answer below.
        LetKeptCatalogGo(*kept);
    }
    std::shared_ptr<CacheEntry> entry;
    // The owner test skips a kept catalog that Shutdown has already closed.
    if (kept != nullptr && kept->catalog_ && kept->catalog_->owner == this) {
        entry = kept->catalog_;
        Relist(entry);
    } else {
        // A failure remembered by the keeper skips the opening altogether and is returned as it
        // was.
        int32_t status = kept != nullptr ? kept->catalogStatus_ : 0;
        uint32_t handle = 0;
        if (status == 0) {
            status = calls_.OpenCatalogPreferReadOnly(folder_.c_str(), &handle);
            // Success with a zero handle is turned into status 4, so an entry is never made
            // without an open file.
            status = status != 0 || handle != 0 ? status : kStatusNotFound;
            // What the library said is gone by its next call, and a failure it answers again
            // from memory comes with no text of its own: the first is kept for later lookups.
            const auto said = failedOpens_.find(folder_);
            if (status == 0 && said != failedOpens_.end()) {
                failedOpens_.erase(said);
            } else if (status != 0 &&
                       (said == failedOpens_.end() || said->second.first != status)) {
                NoteFailedOpen(folder_, status);
            }
        }
        if (status != 0) {
            if (catalogUses_ > 0) {
                usedCatalogStatus_ = status;
            }
            if (kept != nullptr) {
                kept->catalogStatus_ = status;
                kept->catalogEra_ = catalogEra_;
            }
            return FileHolder::Failed(status);
        }
        entry = std::make_shared<CacheEntry>();
        entry->path = kCatalogPath;
        entry->handle = handle;
        entry->isCatalog = true;
        entry->owner = this;
        catalog_ = entry;
        if (kept != nullptr) {
            // The old catalog must go before Keep overwrites the pointer to it, or it would stay
            // marked as kept with nothing left to let it go. This also resets the remembered
            // failure.
            LetKeptCatalogGo(*kept);
            Keep(*kept, entry);
            kept->catalogEra_ = catalogEra_;
        }
    }
    if (catalogUses_ > 0) {
        // The use takes its own reference besides the one returned, so the catalog stays open
        // after the caller drops its holder.
        usedCatalog_ = FileHolder(entry);
    }
    return Hold(entry);
}

void TypeFileCache::BeginCatalogUse() {
    ScopedManagerLock guard(lock_);
    ++catalogUses_;
}

void TypeFileCache::EndCatalogUse() {
    ScopedManagerLock guard(lock_);
    // Only the outermost end, where the count reaches 0, forgets the failure and lets the catalog
    // go; an end without a begin changes nothing.
    if (catalogUses_ > 0 && --catalogUses_ == 0) {
        usedCatalogStatus_ = 0;
        usedCatalog_.Release();
    }
}

std::string TypeFileCache::StatusText(int32_t status) const {
    char text[256] = {};
    uint32_t length = sizeof text;
    // When the library has no text, the number itself is returned, so status 4 reads as "4" and a
    // message built from it is never blank.
    if (calls_.ErrorString(status, text, &length) != 0 || text[0] == '\0') {
        return std::to_string(status);
    }
    return text;
}

void TypeFileCache::NoteFailedOpen(const std::string& path, int32_t status) {
    // Must run before any other library call, since the text belongs to the call that has just
    // failed.
    failedOpens_[path] = {status, StatusText(status)};
}

std::string TypeFileCache::FailureText(const std::string& path, int32_t status) {
    ScopedManagerLock guard(lock_);
    // The noted text is used only if it belongs to the same status; a text from another kind of
    // failure would mislead.
    if (auto it = failedOpens_.find(path); it != failedOpens_.end() && it->second.first == status) {
        return it->second.second;
    }
    return StatusText(status);
}

void TypeFileCache::DeclareExtendedTypes(uint32_t handle) {
    // The results are ignored: a refused declaration does not make the opening fail.
    calls_.ExtendedDataTypeAware(handle, 16);
    calls_.ExtendedDataTypeAware(handle, 15);
}

FileHolder TypeFileCache::GetTypeFileByPath(const std::string& path) {
    ScopedManagerLock guard(lock_);
    BindingReads* reads = Reads();
    // Any listed entry with the same path serves, also one that was found by program ID. The paths
    // are compared as text, so two spellings of one file give two entries.
    for (const auto& entry : typeFiles_) {
        if (entry->path == path) {
            if (reads != nullptr) {
                reads->NoteFile(entry->path, entry->openedNs);
            }
            return FileHolder(entry);
        }
    }
    KeptFiles* kept = keepers_.empty() ? nullptr : keepers_.back();
    if (kept != nullptr) {
        if (std::shared_ptr<CacheEntry> entry = KeptTypeFile(*kept, path, nullptr, 0)) {
            if (reads != nullptr) {
                reads->NoteFile(entry->path, entry->openedNs);
            }
            Relist(entry);
            return Hold(entry);
        }
    }
    // Read before the opening, so a change made to the file while it is being opened is not older
    // than the recorded time.
    const int64_t openedNs = clock_();
    uint32_t handle = 0;
    int32_t status = calls_.OpenFile(path.c_str(), kKindType, 0, 1, &handle);
    if (status != 0 || handle == 0) {
        if (reads != nullptr) {
            // A failed opening leaves no file to note, so the reads are marked unsure instead.
            reads->NoteUnsure();
        }
        status = status != 0 ? status : kStatusNotFound;
        NoteFailedOpen(path, status);
        return FileHolder::Failed(status);
    }
    failedOpens_.erase(path);
    DeclareExtendedTypes(handle);
    auto entry = std::make_shared<CacheEntry>();
    entry->path = path;
    entry->handle = handle;
    entry->owner = this;
    // This entry carries no program ID yet; the mark keeps KeptTypeFile from offering it to a
    // lookup that names one.
    entry->byPath = true;
    entry->openedNs = openedNs;
    if (kept != nullptr) {
        Keep(*kept, entry);
    }
    typeFiles_.push_back(entry);
    if (reads != nullptr) {
        reads->NoteFile(entry->path, openedNs);
    }
    return Hold(entry);
}

void TypeFileCache::RecordIdentity(const FileHolder& holder, const uint8_t* programId,
                                   int32_t scope) {
    ScopedManagerLock guard(lock_);
    CacheEntry* e = holder.entry();
    // The first identity stays: once the scope is no longer 255, later calls change nothing. From
    // then on lookups by program ID can match a file that was opened by its path.
    if (e == nullptr || e->scope != 255 || programId == nullptr) {
        return;
    }
    std::memcpy(e->programId, programId, 8);
    e->scope = scope;
}

int32_t TypeFileCache::Search(uint32_t catalog, const uint8_t* programId, int32_t scope,
                              uint32_t kind, std::string* path, bool* hasFormat) {
    // On the stack and cleared only where a search that writes nothing would be read: a path
    // is far shorter than the room it may take.
    char buffer[kMaxPath + 1];
    buffer[0] = '\0';
    buffer[kMaxPath] = '\0';
    // The library is told of 4096 bytes while the buffer has 4097, so the zero set in the last
    // byte ends the text even if all the room is filled.
    uint32_t length = kMaxPath;
    uint16_t position = 0;
    uint32_t format = 0;
    int32_t status = calls_.SearchCatalog(catalog, programId, static_cast<uint8_t>(scope), kind, 0,
                                          buffer, &length, &position, &format);
    if (status != 0) {
        return status;
    }
    const std::size_t found = std::strlen(buffer);
    // A search that succeeds without naming a path counts as not found. On each failure the
    // caller's path is left as it was.
    if (found == 0) {
        return kStatusNotFound;
    }
    if (path != nullptr) {
        path->assign(buffer, found);
    }
    if (hasFormat != nullptr) {
        *hasFormat = format != 0;
    }
    return 0;
}

FileHolder TypeFileCache::GetTypeFileByProgramId(const uint8_t* programId, int32_t scope,
                                                 UnreadTypeFile* unread) {
    ScopedManagerLock guard(lock_);
    BindingReads* reads = Reads();
    // What a binding is given is noted with the question it answers.
    auto noted =
        [&](const std::shared_ptr<CacheEntry>& entry) -> const std::shared_ptr<CacheEntry>& {
        if (reads != nullptr) {
            // Noted under the program ID that was asked for, which may differ from the entry's own
            // in bytes that the scope does not compare.
            reads->NoteLookup(programId, scope, entry->path);
            reads->NoteFile(entry->path, entry->openedNs);
        }
        return entry;
    };
    auto failed = [&](int32_t status) {
        if (reads != nullptr) {
            reads->NoteUnsure();
        }
        return FileHolder::Failed(status);
    };
    if (unread != nullptr) {
        // Clears the reason of an earlier lookup, so that it is not reported for this one.
        unread->lookupFailure.clear();
    }
    if (programId == nullptr || scope < 0 || scope > 6) {
        if (unread != nullptr) {
            unread->lookupFailure = "Scope " + std::to_string(scope) + " is no scope of a set.";
        }
        return failed(kStatusNotFound);
    }
    // The first match in list order wins, and the comparison covers only the bytes of the scope,
    // so one open file can serve several program IDs.
    for (const auto& entry : typeFiles_) {
        if (ProgramIdsMatch(entry->programId, entry->scope, programId, scope)) {
            return FileHolder(noted(entry));
        }
    }
    KeptFiles* kept = keepers_.empty() ? nullptr : keepers_.back();
    // A later binding of the same opening asks the catalog nothing it has answered already.
    if (kept != nullptr) {
        if (std::shared_ptr<CacheEntry> entry = KeptFoundFor(*kept, programId, scope)) {
            Relist(entry);
            return Hold(noted(entry));
        }
    }
    // This holder lasts until the method returns. Unless a use, a lock or a keeper also has the
    // catalog, it closes again at the end of the lookup.
    FileHolder catalog = GetCatalog();
    if (!catalog.valid()) {
        if (unread != nullptr) {
            unread->lookupFailure = folder_.empty()
                                        ? std::string("No catalog folder is set.")
                                        : "Cannot open the catalog in " + folder_ + ": " +
                                              FailureText(folder_, catalog.status());
        }
        return failed(catalog.status());
    }
    std::string path;
    int32_t status = Search(catalog.handle(), programId, scope, kKindType, &path, nullptr);
    if (status != 0) {
        if (unread != nullptr) {
            unread->lookupFailure =
                "The catalog in " + folder_ + " lists no type file of program ID " +
                ProgramIdText(programId) + " for scope " + std::to_string(scope) + ".";
        }
        return failed(status);
    }
    if (kept != nullptr) {
        if (std::shared_ptr<CacheEntry> entry = KeptTypeFile(*kept, path, programId, scope)) {
            // The file was found in an earlier era and the present catalog names it again. With
            // the new era recorded, the next lookup succeeds in KeptFoundFor and needs no search.
            entry->catalogEra = catalogEra_;
            Relist(entry);
            return Hold(noted(entry));
        }
    }
    const int64_t openedNs = clock_();
    uint32_t handle = 0;
    status = calls_.OpenFile(path.c_str(), kKindType, 0, 1, &handle);
    if (status != 0 || handle == 0) {
        status = status != 0 ? status : kStatusNotFound;
        // Comes before path is moved into unread below, because it needs the path as its key.
        NoteFailedOpen(path, status);
        if (unread != nullptr) {
            unread->path = std::move(path);
            unread->status = status;
        }
        return failed(status);
    }
    // Declared here too, so a file reads the same whichever way it was opened first.
    DeclareExtendedTypes(handle);
    auto entry = std::make_shared<CacheEntry>();
    entry->path = std::move(path);
    std::memcpy(entry->programId, programId, 8);
    entry->scope = scope;
    entry->handle = handle;
    entry->owner = this;
    entry->catalogEra = catalogEra_;
    entry->openedNs = openedNs;
    if (kept != nullptr) {
        Keep(*kept, entry);
    }
    typeFiles_.push_back(entry);
    return Hold(noted(entry));
}

int32_t TypeFileCache::CatalogPathFor(const uint8_t* programId, int32_t scope, std::string* path) {
    ScopedManagerLock guard(lock_);
    // Checked before the catalog is opened, so a bad argument costs no library call; path is left
    // untouched on failure.
    if (programId == nullptr || scope < 0 || scope > 6) {
        return kStatusNotFound;
    }
    FileHolder catalog = GetCatalog();
    if (!catalog.valid()) {
        return catalog.status();
    }
    return Search(catalog.handle(), programId, scope, kKindType, path, nullptr);
}

iFmtCode TypeFileCache::ResolveReferences(const uint8_t* programId, uint32_t tree, TreeRoot* root,
                                          UnreadTypeFile* unread) {
    ScopedManagerLock guard(lock_);
    TreeRoot unused;
    TreeRoot& read = root != nullptr ? *root : unused;
    // Reset at once, so a caller whose resolution fails early does not see the root of a previous
    // tree.
    read = TreeRoot{};
    uint16_t size = 0;
    uint32_t remaining = 0;
    int32_t status = calls_.ScanTypeTree(tree, &size, &remaining);
    if (!Succeeded(status)) {
        return FailureCode(status);
    }
    // The first node read after a scan is the root.
    bool atRoot = true;
    int grafts = 0;
    // Reads node by node, and after each graft scans again and starts from the root, because the
    // grafted type may bring references of its own. The walk ends once a full pass meets no
    // reference.
    while (remaining > 0) {
        uint32_t kind = 0;
        status = calls_.ReadTypeTreeNode(tree, &kind, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
        if (status == kStatusWalkComplete) {
            break;
        }
        if (status != kStatusWalkIncomplete && status != 0) {
            return FailureCode(status);
        }
        if (atRoot) {
            read = TreeRoot{true, kind, size};
            atRoot = false;
        }
        --remaining;
        if (kind != kNodeReference) {
            continue;
        }
        uint8_t scope = 0;
        uint16_t index = 0;
        status = calls_.GetReferenceDetails(tree, &scope, &index);
        if (!Succeeded(status)) {
            return FailureCode(status);
        }
        const std::string what = "Cannot resolve its reference to scope " + std::to_string(scope) +
                                 ", type " + std::to_string(index) + ": ";
        // The reference names only a scope and an index; the program ID is that of the referring
        // type. A scope above 6 is refused by the lookup.
        FileHolder file = GetTypeFileByProgramId(programId, scope, unread);
        if (!file.valid()) {
            if (unread != nullptr && !unread->lookupFailure.empty()) {
                unread->NoteUnresolved(what + unread->lookupFailure);
            }
            return FMT_TYPE_FILE_NOT_OPENED;
        }
        // Counted over the whole resolution, not per depth: 256 grafts are allowed and the next
        // reference fails, which also ends a type that keeps bringing itself back in.
        if (++grafts > kMaxGrafts) {
            if (unread != nullptr) {
                unread->NoteUnresolved(what + "The type refers to itself.");
            }
            return FMT_INVALID_TYPE_FILE;
        }
        uint32_t referenced = 0;
        status = calls_.GetNVT(file.handle(), index, &referenced);
        if (status != 0 || referenced == 0) {
            if (unread != nullptr) {
                unread->NoteUnresolved(what + "The type file " + file.entry()->path +
                                       " has no type of that index" +
                                       (status != 0 ? ": " + StatusText(status) : "."));
            }
            return status != 0 ? FailureCode(status) : FMT_TYPE_NOT_FOUND;
        }
        // The graft may replace the root, as when the root itself is the reference, so what was
        // read of it no longer counts until the next pass reads it again.
        read.known = false;
        status = calls_.GraftReference(tree, referenced);
        if (!Succeeded(status)) {
            // The referenced tree is freed here only when the graft fails; after a successful
            // graft it must not be freed on its own.
            calls_.FreeTypeTree(referenced);
            return FailureCode(status);
        }
        status = calls_.ScanTypeTree(tree, &size, &remaining);
        if (!Succeeded(status)) {
            return FailureCode(status);
        }
        // The new scan has set size and remaining afresh, so the next node read supplies the root
        // again.
        atRoot = true;
    }
    return FMT_OK;
}

iFmtCode TypeFileCache::LockCatalogOpen() {
    ScopedManagerLock guard(lock_);
    // Unlike the file cache lock this does not nest: a second call adds no holder, and one
    // UnLockCatalog undoes them all.
    if (catalogHolder_.valid()) {
        return FMT_OK;
    }
    FileHolder catalog = GetCatalog();
    if (!catalog.valid()) {
        return FMT_CATALOG_NOT_OPENED;
    }
    catalogHolder_ = std::move(catalog);
    return FMT_OK;
}

void TypeFileCache::UnLockCatalog() {
    ScopedManagerLock guard(lock_);
    catalogHolder_.Release();
}

void TypeFileCache::LockVeskFileCache() {
    ScopedManagerLock guard(lock_);
    ++cacheLocks_;
    keepAliveOn_ = true;
}

void TypeFileCache::UnLockVeskFileCache() {
    ScopedManagerLock guard(lock_);
    if (cacheLocks_ > 0) {
        --cacheLocks_;
    }
    if (cacheLocks_ == 0) {
        std::vector<FileHolder> held;
        // Emptied by swapping, so the holders are released from a local list. Files with no other
        // holder then close, or become unlisted if they are kept.
        held.swap(keepAlive_);
        keepAliveOn_ = false;
        held.clear();
        // The room stays for the next lookup, which keeps about as many.
        if (keepAlive_.empty()) {
            keepAlive_.swap(held);
        }
    }
}

int32_t TypeFileCache::GetCacheLockCount() const {
    ScopedManagerLock guard(lock_);
    return cacheLocks_;
}

iFmtCode TypeFileCache::RefreshCatalog() {
    ScopedManagerLock guard(lock_);
    if (folder_.empty()) {
        return static_cast<iFmtCode>(MapVeskStatus(0, kStatusNotFound));
    }
    uint32_t handle = 0;
    // Works on a handle of its own, apart from the shared catalog entry, and closes it whether or
    // not the refresh succeeds. The result is the status of the opening or of the refresh.
    int32_t status = calls_.OpenCatalog(folder_.c_str(), 0, &handle);
    if (status == 0) {
        status = calls_.CatalogRefresh(handle);
        calls_.CloseCatalog(handle);
    }
    // What the catalog listed before is no answer for later bindings.
    ++catalogEra_;
    return static_cast<iFmtCode>(MapVeskStatus(0, status));
}

iFmtCode TypeFileCache::GetFilesByProgramId(const uint8_t* programId, int32_t* scope,
                                            std::string* typePath, std::string* formatPath) {
    ScopedManagerLock guard(lock_);
    int32_t s = 6;
    if (typePath != nullptr) {
        typePath->clear();
    }
    if (formatPath != nullptr) {
        formatPath->clear();
    }
    FileHolder catalog = GetCatalog();
    if (!catalog.valid() || programId == nullptr) {
        if (scope != nullptr) {
            *scope = s;
        }
        return FMT_NOT_IN_CATALOG;
    }
    std::string path;
    // Goes from the narrowest scope to the widest and stops at the first hit. With files listed at
    // scopes 3 and 1 only, it searches 6, 5, 4 and 3 and reports 3; with none listed it ends at
    // -1.
    while (s >= 0 && Search(catalog.handle(), programId, s, kKindType, &path, nullptr) != 0) {
        --s;
    }
    if (scope != nullptr) {
        *scope = s;
    }
    if (s < 0) {
        return FMT_NOT_IN_CATALOG;
    }
    if (typePath != nullptr) {
        *typePath = path;
    }
    std::string format;
    // A missing format file is no failure: formatPath stays empty and the result is still FMT_OK.
    // It is searched for only at the scope where the type file was found.
    if (Search(catalog.handle(), programId, s, kKindFormat, &format, nullptr) == 0 &&
        formatPath != nullptr) {
        *formatPath = format;
    }
    return FMT_OK;
}

void TypeFileCache::Shutdown() {
    ScopedManagerLock guard(lock_);
    // The cache's own holders go first, while the entries still have an owner, so they leave
    // through ReleaseEntry as usual.
    catalogHolder_.Release();
    usedCatalog_.Release();
    usedCatalogStatus_ = 0;
    if (cacheLocks_ > 0) {
        --cacheLocks_;
    }
    if (cacheLocks_ == 0) {
        std::vector<FileHolder> held = std::move(keepAlive_);
        keepAlive_.clear();
        keepAliveOn_ = false;
        held.clear();
    }
    // Entries still held elsewhere are closed now; their holders only count down.
    auto forget = [this](const std::shared_ptr<CacheEntry>& e) {
        // With no owner left, holders elsewhere no longer call into the cache, which may be gone
        // by the time they are released.
        e->owner = nullptr;
        if (e->handle != 0) {
            calls_.CloseFile(e->handle);
            e->handle = 0;
        }
    };
    if (catalog_) {
        forget(catalog_);
        catalog_.reset();
    }
    for (const auto& e : typeFiles_) {
        forget(e);
    }
    typeFiles_.clear();
    for (const auto& e : unlisted_) {
        // The stored iterator dies with the clear below, so the entry must not claim a place in
        // the list any longer.
        e->unlisted = false;
        forget(e);
    }
    unlisted_.clear();
    ++catalogEra_;
}

std::size_t TypeFileCache::TypeFileCount() const {
    ScopedManagerLock guard(lock_);
    // Counts listed files only; those kept open between bindings are left out, as they are from
    // ordinary lookups.
    return typeFiles_.size();
}

bool TypeFileCache::HasCatalog() const {
    ScopedManagerLock guard(lock_);
    return catalog_ != nullptr;
}

}  // namespace ferlix
