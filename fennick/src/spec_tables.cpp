// The spec-handle tables and the name-list cache.
#include "spec_tables.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace fennick {

// Keeps specs in one sorted vector for each file handle and finds them by binary search, with
// table 0 as the shared default that negative handles lead to. AddSpec makes a file's table on
// first use, and FindSpec, DeleteSpec and AddSpec agree on bit 31 as the mark of the default
// table. A shared change count, raised before specs go away, tells callers when a remembered
// lookup is stale. Separately, name lists are cached from the start of a walk until it runs off
// the end.
SpecHandleTable::SpecHandleTable(bool isDefault, uint32_t last)
    : last_(last < kFirstHandle ? kFirstHandle : last), isDefault_(isDefault) {}

std::vector<SpecHandleTable::Entry>::const_iterator SpecHandleTable::PlaceOf(
    uint32_t handle) const {
    // A handle above the last entry needs no search; the empty test must come first because back()
    // needs an entry.
    if (entries_.empty() || entries_.back().first < handle) {
        return entries_.end();
    }
    // Gives the first entry not below the handle, so callers must still compare: with 1, 3 and 5
    // in use, asking for 4 gives the entry of 5.
    return std::lower_bound(entries_.begin(), entries_.end(), handle,
                            [](const Entry& e, uint32_t h) { return e.first < h; });
}

uint32_t SpecHandleTable::Allocate() {
    uint32_t chosen = 0;
    auto at = PlaceOf(next_);
    if (next_ >= kFirstHandle && next_ <= last_ && (at == entries_.end() || at->first != next_)) {
        chosen = next_;
    } else {
        // The lowest free handle: the first gap in the handles in use, which are in order.
        uint32_t h = kFirstHandle;
        // With 1, 2 and 4 in use, h stops at 3, where the entry no longer matches.
        for (auto it = PlaceOf(kFirstHandle); it != entries_.end() && it->first == h; ++it) {
            if (h == last_) {
                h = 0;  // every handle is in use
                break;
            }
            ++h;
        }
        chosen = h <= last_ ? h : 0;
    }
    if (chosen != 0) {
        // Moves on only after success; with a last handle of 3, giving out 3 makes 1 the next to
        // try.
        next_ = chosen >= last_ ? kFirstHandle : chosen + 1;
    }
    return chosen;
}

uint32_t SpecHandleTable::Add(std::unique_ptr<fmtSpec> spec) {
    uint32_t handle = Allocate();
    if (handle != 0) {
        if (entries_.capacity() == 0) {
            entries_.reserve(4);  // a caller mostly holds one or two specs at a time
        }
        // Inserting at the sorted place keeps the order that the binary search and the gap search
        // rely on.
        entries_.emplace(PlaceOf(handle), handle, std::move(spec));
    }
    return handle;
}

fmtSpec* SpecHandleTable::Find(uint32_t handle) const {
    auto it = PlaceOf(handle);
    return it == entries_.end() || it->first != handle ? nullptr : it->second.get();
}

bool SpecHandleTable::Remove(uint32_t handle) {
    auto it = PlaceOf(handle);
    if (it == entries_.end() || it->first != handle) {
        return false;
    }
    // The spec goes after its entry, so that its table is whole while it is deleted.
    std::unique_ptr<fmtSpec> gone = std::move(entries_[it - entries_.cbegin()].second);
    entries_.erase(it);
    return true;
}

FileTables::FileTables(uint32_t last) : last_(last) {
    tables_.emplace(0u, std::make_unique<SpecHandleTable>(true, last_));
    changes_.fetch_add(1, std::memory_order_relaxed);
}

FileTables::~FileTables() {
    changes_.fetch_add(1, std::memory_order_relaxed);
}

iFmtCode FileTables::AddSpec(uint32_t file, int32_t* handle, std::unique_ptr<fmtSpec> spec) {
    if (!spec) {
        return FMT_NO_RESOURCES;
    }
    auto it = tables_.find(file);
    if (it == tables_.end()) {
        // No change is counted here: only found specs are remembered, so a new table cannot make
        // one stale.
        it = tables_.emplace(file, std::make_unique<SpecHandleTable>(false, last_)).first;
    }
    SpecHandleTable& table = *it->second;
    uint32_t h = table.Add(std::move(spec));
    if (h == 0) {
        return FMT_NO_RESOURCES;
    }
    // Handle 5 becomes 0x80000005, negative as int32_t; the default limit of 2147483647 leaves
    // this bit free.
    if (table.IsDefault()) {
        h |= kDefaultBit;
    }
    if (handle != nullptr) {
        *handle = static_cast<int32_t>(h);
    }
    return FMT_OK;
}

const SpecHandleTable* FileTables::TableOf(uint32_t file, int32_t handle, uint32_t* key) const {
    uint32_t h = static_cast<uint32_t>(handle);
    if ((h & kDefaultBit) != 0) {
        file = 0;
        h &= ~kDefaultBit;
    }
    *key = h;
    auto it = tables_.find(file);
    return it == tables_.end() ? nullptr : it->second.get();
}

fmtSpec* FileTables::FindSpec(uint32_t file, int32_t handle) const {
    uint32_t key = 0;
    const SpecHandleTable* table = TableOf(file, handle, &key);
    return table == nullptr ? nullptr : table->Find(key);
}

fmtSpec* FileTables::FindAndRemember(uint32_t file, int32_t handle, SpecLookup& last) const {
    // Read before the search, so a count raised meanwhile makes the remembered lookup miss instead
    // of match.
    const uint64_t changes = changes_.load(std::memory_order_relaxed);
    fmtSpec* spec = FindSpec(file, handle);
    if (spec != nullptr) {
        last = SpecLookup{this, changes, file, handle, spec};
    }
    return spec;
}

iFmtCode FileTables::DeleteSpec(uint32_t file, int32_t handle) {
    // Raised before the spec is destroyed, and also for an unknown handle, which merely costs a
    // new search.
    changes_.fetch_add(1, std::memory_order_relaxed);
    uint32_t key = 0;
    auto* table = const_cast<SpecHandleTable*>(TableOf(file, handle, &key));
    if (table == nullptr || !table->Remove(key)) {
        return FMT_FORMAT_NOT_FOUND;
    }
    return FMT_OK;
}

void FileTables::DropIfEmpty(uint32_t file) {
    auto it = tables_.find(file);
    if (file == 0 || it == tables_.end() || it->second->Size() != 0) {
        return;
    }
    changes_.fetch_add(1, std::memory_order_relaxed);
    tables_.erase(it);
}

bool FileTables::HasEmptyTable(uint32_t file) const {
    auto it = tables_.find(file);
    return file != 0 && it != tables_.end() && it->second->Size() == 0;
}

iFmtCode FileTables::NextFormatName(uint32_t file, int32_t* position, std::string* name,
                                    int32_t* standard, const FormatListSource& source) {
    auto it = lists_.find(file);
    if (it == lists_.end()) {
        std::unique_ptr<fmtStringVector> list;
        // On failure nothing is cached and *position is untouched, so the next call asks the
        // source again.
        iFmtCode rc = source(file, &list);
        if (rc != FMT_OK) {
            return rc;
        }
        if (!list) {
            list = std::make_unique<fmtStringVector>();
        }
        it = lists_.emplace(file, std::move(list)).first;
    }
    const fmtStringVector& names = *it->second;
    int32_t pos = *position;
    std::size_t index = 0;
    bool atEnd = true;
    // The position is the index of the next name, so -1 and 0 both give the first. With two names,
    // the walk returns positions 1 and 2, then 2 is outside the list and ends it.
    if (pos == -1) {
        atEnd = names.empty();
        index = 0;
    } else if (pos >= 0 && static_cast<std::size_t>(pos) < names.size()) {
        atEnd = false;
        index = static_cast<std::size_t>(pos);
    }
    if (atEnd) {
        // This also destroys the list that names refers to, so names must not be read after it.
        lists_.erase(it);
        name->clear();
        *position = 0;
        *standard = 0;
        return FMT_FORMAT_NOT_FOUND;
    }
    *name = names[index];
    *position = static_cast<int32_t>(index + 1);
    *standard = StandardFlag(*name);
    return FMT_OK;
}

int32_t StandardFlag(const std::string& name) {
    // compare clips to the name's length, so an empty or shorter name gives 0 without throwing.
    return name.compare(0, 4, "SNVT") == 0 || name.compare(0, 4, "UNVT") == 0 ? 1 : 0;
}

}  // namespace fennick
