// The spec-handle tables of each file handle and the cache of format-name lists behind walks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_type.h"

namespace fennick {

/// The specs of one file handle, each owned under a handle of its own. Handles count up from
/// the first, wrap after the last and skip handles still in use; 0 is never one.
class SpecHandleTable {
public:
    static constexpr uint32_t kFirstHandle = 1;
    static constexpr uint32_t kLastHandle = 2147483647;

    /// last: the largest handle (smaller ones let tests reach the wrap).
    explicit SpecHandleTable(bool isDefault, uint32_t last = kLastHandle);

    /// A free handle for the format spec, or 0 (and the format spec dropped) when none is free.
    uint32_t Add(std::unique_ptr<fmtSpec> spec);
    fmtSpec* Find(uint32_t handle) const;
    /// Deletes the format spec of the handle; false for a handle not in use.
    bool Remove(uint32_t handle);
    bool IsDefault() const { return isDefault_; }
    std::size_t Size() const { return entries_.size(); }

private:
    uint32_t Allocate();

    using Entry = std::pair<uint32_t, std::unique_ptr<fmtSpec>>;
    /// The entry of the handle, or where it would go.
    std::vector<Entry>::const_iterator PlaceOf(uint32_t handle) const;

    // By handle. Handles count up, so a new one mostly goes at the end, and a spec handed out is
    // mostly deleted before the next: the room is reused, with no allocation a spec.
    std::vector<Entry> entries_;
    uint32_t next_ = kFirstHandle;
    uint32_t last_;
    bool isDefault_;
};

/// Makes a new list of the format names of a file; the code of the manager or the file.
using FormatListSource =
    std::function<iFmtCode(uint32_t file, std::unique_ptr<fmtStringVector>* out)>;

/// The last spec a lookup found, kept by the caller (one for each thread) so that asking for
/// the same handle again searches no table.
struct SpecLookup {
    const void* tables = nullptr;
    uint64_t changes = 0;
    uint32_t file = 0;
    int32_t handle = 0;
    fmtSpec* spec = nullptr;
};

/// Every spec table by file handle (0 the default table) and the cached name lists.
class FileTables {
public:
    static constexpr uint32_t kDefaultBit = 0x80000000u;

    /// last: the largest handle of every table made (tests give a small one).
    explicit FileTables(uint32_t last = SpecHandleTable::kLastHandle);
    ~FileTables();
    FileTables(const FileTables&) = delete;
    FileTables& operator=(const FileTables&) = delete;

    /// Stores the format spec under a new handle of the file's table (the default table's handles
    /// carry bit 31). 21 when no handle is free; *handle is written only on success.
    iFmtCode AddSpec(uint32_t file, int32_t* handle, std::unique_ptr<fmtSpec> spec);
    /// A negative handle is looked up in the default table whatever the file; null when the
    /// table or the handle is unknown.
    fmtSpec* FindSpec(uint32_t file, int32_t handle) const;
    /// FindSpec that answers from last while no spec has been deleted and no table made or
    /// dropped since last was filled, and fills it.
    fmtSpec* FindSpec(uint32_t file, int32_t handle, SpecLookup& last) const {
        if (last.tables == this && last.changes == changes_.load(std::memory_order_relaxed) &&
            last.file == file && last.handle == handle) {
            return last.spec;
        }
        return FindAndRemember(file, handle, last);
    }
    /// 0 when deleted, 1 for a handle that is not in use (also when the file has no table).
    iFmtCode DeleteSpec(uint32_t file, int32_t handle);
    /// Lets the table of a file that is closed for good go when it holds no spec: file handles
    /// are never given out again, so it could only take room.
    void DropIfEmpty(uint32_t file);
    /// True when the file has a table of its own (not the default one) that holds no spec.
    bool HasEmptyTable(uint32_t file) const;

    /// Walks the format names of a file from *position (-1 to start). 1 and the list dropped at
    /// the end or for a position outside the list; the source's code when the list cannot be
    /// made.
    iFmtCode NextFormatName(uint32_t file, int32_t* position, std::string* name, int32_t* standard,
                            const FormatListSource& source);

    bool HasCachedList(uint32_t file) const { return lists_.count(file) != 0; }
    std::size_t TableCount() const { return tables_.size(); }

private:
    const SpecHandleTable* TableOf(uint32_t file, int32_t handle, uint32_t* key) const;
    fmtSpec* FindAndRemember(uint32_t file, int32_t handle, SpecLookup& last) const;

    // Counts what can make a remembered lookup wrong: a deleted spec, a table set made or dropped
    // (a new one may take the address of an old one). One count for every instance, for that.
    static inline std::atomic<uint64_t> changes_{1};

    uint32_t last_;
    std::unordered_map<uint32_t, std::unique_ptr<SpecHandleTable>> tables_;
    std::map<uint32_t, std::unique_ptr<fmtStringVector>> lists_;
};

/// 1 for names of network variable types ("SNVT..." or "UNVT..."), else 0.
int32_t StandardFlag(const std::string& name);

}  // namespace fennick
