// The storage of one compiled format file.
#include "format_store.h"

#include <algorithm>
#include <cstdint>

namespace ferlix {

namespace {

// Blocks double from the first size up to the last, so that a small file takes little and a
// large one few blocks; the sizes repeat from file to file, so kept blocks fit the next one.
constexpr std::size_t kFirstBlock = 8 * 1024;
constexpr std::size_t kLargestBlock = 512 * 1024;

}  // namespace

FormatStore* FormatStore::Create(std::shared_ptr<BlockReserve> reserve) {
    return new FormatStore(std::move(reserve));
}

FormatStore::FormatStore(std::shared_ptr<BlockReserve> reserve)
    : reserve_(std::move(reserve)), nextBlockSize_(kFirstBlock) {}

void FormatStore::Release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    reserve_->Give(blocks_);
    delete this;
}

void* FormatStore::do_allocate(std::size_t bytes, std::size_t alignment) {
    const auto at = reinterpret_cast<std::uintptr_t>(next_);
    const std::uintptr_t aligned = (at + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (next_ != nullptr && aligned + bytes <= reinterpret_cast<std::uintptr_t>(end_)) {
        next_ = reinterpret_cast<std::byte*>(aligned + bytes);
        return reinterpret_cast<void*>(aligned);
    }
    return AllocateSlowly(bytes, alignment);
}

void* FormatStore::AllocateSlowly(std::size_t bytes, std::size_t alignment) {
    const std::size_t needed = bytes + alignment;
    blocks_.reserve(blocks_.size() + 1);
    if (needed > kLargestBlock / 2) {
        // A large piece gets a block of its own; the current block stays current.
        const BlockReserve::Block block = reserve_->Take(needed);
        blocks_.push_back(block);
        blockBytes_ += block.size;
        const auto at = reinterpret_cast<std::uintptr_t>(block.data);
        return reinterpret_cast<void*>((at + alignment - 1) & ~(std::uintptr_t{alignment} - 1));
    }
    const BlockReserve::Block block = reserve_->Take(std::max(nextBlockSize_, needed));
    blocks_.push_back(block);
    blockBytes_ += block.size;
    nextBlockSize_ = std::min(nextBlockSize_ * 2, kLargestBlock);
    next_ = block.data;
    end_ = block.data + block.size;
    return do_allocate(bytes, alignment);
}

}  // namespace ferlix
