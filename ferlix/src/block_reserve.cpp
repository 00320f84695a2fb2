// Blocks of storage that the format files of one manager take and give back.
#include "block_reserve.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace ferlix {

BlockReserve::~BlockReserve() {
    Release();
}

void BlockReserve::Free(const Block& block) noexcept {
    ::operator delete(block.data);
}

BlockReserve::Block BlockReserve::Take(std::size_t size) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        std::size_t best = kept_.size();
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            if (kept_[i].size >= size &&
                (best == kept_.size() || kept_[i].size < kept_[best].size)) {
                best = i;
            }
        }
        if (best != kept_.size()) {
            const Block block = kept_[best];
            // The rest stay in the order they were given back in.
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
            keptBytes_ -= block.size;
            return block;
        }
    }
    return {static_cast<std::byte*>(::operator new(size)), size};
}

void BlockReserve::Give(const std::vector<Block>& blocks) noexcept {
    const std::size_t total =
        std::accumulate(blocks.begin(), blocks.end(), std::size_t{0},
                        [](std::size_t sum, const Block& block) { return sum + block.size; });
    std::lock_guard<std::mutex> guard(mutex_);
    bool noted = false;
    if (!released_) {
        try {
            kept_.insert(kept_.end(), blocks.begin(), blocks.end());
            noted = true;
        } catch (const std::bad_alloc&) {
            // No room to note them: the blocks go back to the heap.
        }
    }
    if (!noted) {
        for (const Block& block : blocks) {
            Free(block);
        }
        return;
    }
    bound_ = std::max(bound_, total);
    keptBytes_ += total;
    // The storage given back last is the likeliest to be asked for again: the oldest blocks
    // go first.
    auto keep = kept_.begin();
    while (keptBytes_ > bound_) {
        keptBytes_ -= keep->size;
        Free(*keep);
        ++keep;
    }
    kept_.erase(kept_.begin(), keep);
}

void BlockReserve::Release() noexcept {
    std::vector<Block> kept;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        released_ = true;
        kept.swap(kept_);
        keptBytes_ = 0;
        bound_ = 0;
    }
    for (const Block& block : kept) {
        Free(block);
    }
}

std::size_t BlockReserve::KeptBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return keptBytes_;
}

std::size_t BlockReserve::Bound() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return bound_;
}

}  // namespace ferlix
