// The symbol table of one compile.
#include "ferlix/compiler/symbol_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ferlix/compiler/diagnostics.h"
#include "platform/base/short_bytes.h"

namespace ferlix::compiler {

using platform::base::copyShort;
using platform::base::equalShort;

void SymbolTable::start() {
    end();
    diagnostics_.resetSeverity();
}

void SymbolTable::end() {
    chunks_.clear();
    current_ = nullptr;
    chunkUsed_ = kChunkSize;
    texts_.clear();
    slots_.reset();
    slotCount_ = 0;
    singles_.fill(-1);
}

namespace {

template <typename T>
uint64_t load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

inline uint32_t SymbolTable::hashOf(std::string_view text) {
    // Eight bytes at a time with a multiply to mix; the texts are short names. The last
    // bytes are read as two loads that may overlap, never past the text.
    const char* p = text.data();
    size_t n = text.size();
    uint64_t h = 0x9E3779B97F4A7C15u ^ n;
    for (; n > 8; n -= 8, p += 8) {
        h = (h ^ load<uint64_t>(p)) * 0xFF51AFD7ED558CCDu;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    if (n >= 4) {
        tail = load<uint32_t>(p) | uint64_t{load<uint32_t>(p + n - 4)} << 32;
    } else if (n >= 2) {
        tail = load<uint16_t>(p) | load<uint16_t>(p + n - 2) << 16;
    } else if (n == 1) {
        tail = static_cast<unsigned char>(p[0]);
    }
    // A full finalizer: the table takes the low bits, and texts that differ only in their
    // last bytes must spread over all of them.
    h ^= tail;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

inline std::string_view SymbolTable::copyText(std::string_view text) {
    // The usual text is short and fits the current chunk (an empty one goes the long way).
    const size_t room = std::min(kChunkSize - chunkUsed_, kChunkSize / 4);
    if (text.size() - 1 < room) {
        char* at = current_ + chunkUsed_;
        copyShort(at, text.data(), text.size());
        chunkUsed_ += text.size();
        return {at, text.size()};
    }
    return copyTextSlowly(text);
}

std::string_view SymbolTable::copyTextSlowly(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (text.size() > kChunkSize / 4) {
        // A long text gets a chunk of its own; the current chunk stays current.
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        std::memcpy(chunks_.back().get(), text.data(), text.size());
        return {chunks_.back().get(), text.size()};
    }
    if (text.size() > kChunkSize - chunkUsed_) {
        // Only the copied bytes are ever read: the chunk is not cleared first.
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
        current_ = chunks_.back().get();
        chunkUsed_ = 0;
    }
    char* at = current_ + chunkUsed_;
    copyShort(at, text.data(), text.size());
    chunkUsed_ += text.size();
    return {at, text.size()};
}

void SymbolTable::grow() {
    const size_t size = slotCount_ == 0 ? 256 : slotCount_ * 2;
    // All zero bytes make empty slots: one clearing, not a constructor per slot.
    auto slots = std::make_unique_for_overwrite<Slot[]>(size);
    std::memset(slots.get(), 0, size * sizeof(Slot));
    const size_t mask = size - 1;
    for (size_t i = 0; i < slotCount_; ++i) {
        const Slot& slot = slots_[i];
        if (slot.index != 0) {
            size_t at = slot.hash & mask;
            while (slots[at].index != 0) {
                at = (at + 1) & mask;
            }
            slots[at] = slot;
        }
    }
    slots_ = std::move(slots);
    slotCount_ = size;
}

int32_t SymbolTable::lookUp(std::string_view text) {
    const uint32_t hash = hashOf(text);
    if (slotCount_ == 0) {
        return insert(text, hash, 0);
    }
    if (text.size() == 1) {
        // Absent from singles_ means absent from the table, which keeps both in step.
        return insert(text, hash, findSlot(text, hash));
    }
    // findSlot's probe, here again so that the usual lookup makes no call.
    const size_t mask = slotCount_ - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot slot = slots_[at];
        if (slot.index == 0) {
            return insert(text, hash, at);
        }
        if (slot.hash == hash) {
            const std::string_view stored = texts_[static_cast<size_t>(slot.index - 1)];
            if (stored.size() == text.size() &&
                equalShort(stored.data(), text.data(), text.size())) {
                return slot.index - 1;
            }
        }
    }
}

size_t SymbolTable::findSlot(std::string_view text, uint32_t hash) const {
    const size_t mask = slotCount_ - 1;
    size_t at = hash & mask;
    while (slots_[at].index != 0) {
        if (slots_[at].hash == hash) {
            const std::string_view stored = texts_[static_cast<size_t>(slots_[at].index - 1)];
            if (stored.size() == text.size() &&
                equalShort(stored.data(), text.data(), text.size())) {
                break;
            }
        }
        at = (at + 1) & mask;
    }
    return at;
}

int32_t SymbolTable::insert(std::string_view text, uint32_t hash, size_t at) {
    if (texts_.size() >= capacity_) {
        diagnostics_.report(kSeverityFatal, "Symbol table is full");
        return -1;
    }
    try {
        // Everything that may fail comes before the table changes.
        // Room grows by doubling: a reserve of one more each time would copy the list anew
        // at every symbol.
        if (texts_.size() == texts_.capacity()) {
            texts_.reserve(std::max<size_t>(64, 2 * texts_.capacity()));
        }
        if ((texts_.size() + 1) * 2 > slotCount_) {
            grow();
            at = findSlot(text, hash);
        }
        const std::string_view stored = copyText(text);
        texts_.push_back(stored);
        const auto index = static_cast<int32_t>(texts_.size() - 1);
        slots_[at] = {index + 1, hash};
        if (text.size() == 1) {
            singles_[static_cast<unsigned char>(text[0])] = index;
        }
        return index;
    } catch (const std::bad_alloc&) {
        diagnostics_.report(kSeverityFatal, "Unable to allocate memory for new symbol");
        return -1;
    }
}

std::string_view SymbolTable::text(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= texts_.size()) {
        return {};
    }
    return texts_[static_cast<size_t>(index)];
}

}  // namespace ferlix::compiler
