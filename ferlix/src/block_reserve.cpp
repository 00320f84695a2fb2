// Blocks of storage that the format files of one manager take and give back.
#include "block_reserve.h"

#include <new>
#include <numeric>

namespace ferlix {

BlockReserve::~BlockReserve() {
    Release();
}

void BlockReserve::Free(const Block& block) noexcept {
    ::operator delete(block.data, block.size);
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
            kept_[best] = kept_.back();
            kept_.pop_back();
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
    if (!released_ && total > bound_) {
        bound_ = total;
    }
    for (const Block& block : blocks) {
        bool keep = false;
        if (!released_ && keptBytes_ + block.size <= bound_) {
            try {
                kept_.push_back(block);
                keep = true;
            } catch (...) {
                // No room to note it: the block goes back to the heap.
            }
        }
        if (keep) {
            keptBytes_ += block.size;
        } else {
            Free(block);
        }
    }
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
