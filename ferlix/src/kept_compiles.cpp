// Compiles of format files kept for later openings of the same unchanged file.
#include "kept_compiles.h"

#include <time.h>

namespace ferlix {
namespace {

int64_t WallClockNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The heap a string takes beyond its object: none while it fits the object itself.
std::size_t HeapOf(const std::string& text) {
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

std::size_t BytesOfElements(const std::vector<compiler::TextElement>& elements) {
    std::size_t bytes = elements.capacity() * sizeof(compiler::TextElement);
    for (const compiler::TextElement& e : elements) {
        bytes += HeapOf(e.text) + HeapOf(e.field) + HeapOf(e.conditionField);
        bytes += e.fields.capacity() * sizeof(std::string);
        for (const std::string& field : e.fields) {
            bytes += HeapOf(field);
        }
        bytes += BytesOfElements(e.whenTrue) + BytesOfElements(e.whenFalse);
    }
    return bytes;
}

}  // namespace

KeptCompiles::KeptCompiles(std::size_t capBytes) : capBytes_(capBytes), clock_(WallClockNs) {}

std::string KeptCompiles::KeyOf(std::string_view formatPath, std::string_view typePath,
                                int separator, uint64_t messages) {
    // Paths hold no null byte; the numbers come last, at fixed sizes.
    std::string key;
    key.reserve(formatPath.size() + typePath.size() + 2 + sizeof separator + sizeof messages);
    key.append(formatPath).push_back('\0');
    key.append(typePath).push_back('\0');
    key.append(reinterpret_cast<const char*>(&separator), sizeof separator);
    key.append(reinterpret_cast<const char*>(&messages), sizeof messages);
    return key;
}

std::size_t KeptCompiles::BytesOf(const std::string& key, const KeptCompile& compile) {
    std::size_t bytes = sizeof(Entry) + HeapOf(key) + HeapOf(compile.listing);
    // The list node and the index entry.
    bytes += 4 * sizeof(void*) + sizeof(std::pair<std::string_view, List::iterator>);
    bytes += compile.formats.capacity() * sizeof(compiler::FormatDraft);
    for (const compiler::FormatDraft& format : compile.formats) {
        bytes += HeapOf(format.name) + HeapOf(format.field) + BytesOfElements(format.elements);
    }
    return bytes;
}

KeptCompile* KeptCompiles::Find(const std::string& key) {
    auto found = byKey_.find(key);
    if (found == byKey_.end()) {
        return nullptr;
    }
    entries_.splice(entries_.begin(), entries_, found->second);
    return &found->second->compile;
}

void KeptCompiles::Keep(std::string key, KeptCompile compile, int64_t openedNs) {
    Drop(key);
    // A change within the file system's tick before the compile read the file could be
    // followed by another in the same tick that leaves size and times as they were: only a
    // stamp older than that can vouch that the bytes on disk are still the ones compiled.
    if (!platform::base::settledBefore(compile.stamp.ctimeNs, openedNs)) {
        return;
    }
    // The same for the listing, which the compile looked at or wrote after openedNs.
    compile.listingStamped = compile.listingStamped &&
                             platform::base::settledBefore(compile.listingStamp.ctimeNs, openedNs);
    const std::size_t bytes = BytesOf(key, compile);
    if (bytes > capBytes_) {
        return;
    }
    entries_.push_front(Entry{std::move(key), std::move(compile), bytes, nullptr, 0});
    try {
        byKey_.emplace(entries_.front().key, entries_.begin());
    } catch (...) {
        entries_.pop_front();
        throw;
    }
    bytes_ += bytes;
    Trim();
}

void KeptCompiles::Drop(const std::string& key) {
    if (auto found = byKey_.find(key); found != byKey_.end()) {
        Erase(found->second);
    }
}

void KeptCompiles::Clear() {
    byKey_.clear();
    entries_.clear();
    bytes_ = 0;
    boundBytes_ = 0;
    boundCount_ = 0;
}

bool KeptCompiles::KeepBound(const std::string& key, std::unique_ptr<fmtFile> file,
                             std::size_t bytes) {
    auto found = byKey_.find(key);
    if (found == byKey_.end()) {
        return false;
    }
    Entry& entry = *found->second;
    DropBound(entry);
    if (bytes > boundCapBytes_) {
        return false;
    }
    entry.bound = std::move(file);
    entry.boundBytes = bytes;
    boundBytes_ += bytes;
    ++boundCount_;
    entries_.splice(entries_.begin(), entries_, found->second);
    Trim();
    return true;
}

std::unique_ptr<fmtFile> KeptCompiles::TakeBound(const std::string& key) {
    auto found = byKey_.find(key);
    if (found == byKey_.end() || !found->second->bound) {
        return nullptr;
    }
    Entry& entry = *found->second;
    boundBytes_ -= entry.boundBytes;
    --boundCount_;
    entry.boundBytes = 0;
    return std::move(entry.bound);
}

void KeptCompiles::DropBound(Entry& entry) {
    if (entry.bound) {
        boundBytes_ -= entry.boundBytes;
        --boundCount_;
        entry.boundBytes = 0;
        entry.bound.reset();
    }
}

void KeptCompiles::SetCapBytes(std::size_t capBytes) {
    capBytes_ = capBytes;
    Trim();
}

void KeptCompiles::SetBoundCapBytes(std::size_t capBytes) {
    boundCapBytes_ = capBytes;
    Trim();
}

void KeptCompiles::SetClock(Clock clock) {
    clock_ = clock != nullptr ? clock : WallClockNs;
}

void KeptCompiles::Erase(List::iterator it) {
    DropBound(*it);
    bytes_ -= it->bytes;
    byKey_.erase(it->key);
    entries_.erase(it);
}

void KeptCompiles::Trim() {
    while (bytes_ > capBytes_ && !entries_.empty()) {
        Erase(std::prev(entries_.end()));
    }
    for (auto it = entries_.end(); boundBytes_ > boundCapBytes_ && it != entries_.begin();) {
        DropBound(*--it);
    }
}

}  // namespace ferlix
