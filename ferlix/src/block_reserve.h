// Blocks of storage that the format files of one manager take and give back, kept for the
// next opening.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace ferlix {

/// Keeps the blocks that closed files gave back, up to the storage of the largest file seen,
/// so that opening a file again reuses pages the process already has instead of fresh ones.
/// Thread-safe: a file's storage may be given back on whatever thread drops it last.
class BlockReserve {
public:
    struct Block {
        std::byte* data = nullptr;
        std::size_t size = 0;
    };

    BlockReserve() = default;
    /// Frees every kept block.
    ~BlockReserve();
    BlockReserve(const BlockReserve&) = delete;
    BlockReserve& operator=(const BlockReserve&) = delete;

    /// The smallest kept block of at least size bytes, else a new one of exactly size bytes.
    /// Throws std::bad_alloc.
    Block Take(std::size_t size);
    /// Takes back every block of one file's storage. The reserve keeps no more than the
    /// largest such storage given back so far: past that the blocks kept longest are freed.
    /// Never throws.
    void Give(const std::vector<Block>& blocks) noexcept;
    /// Frees the kept blocks and keeps nothing given back later: the manager is going away.
    void Release() noexcept;

    /// For inspection: the kept bytes and the bound on them.
    std::size_t KeptBytes() const;
    std::size_t Bound() const;

private:
    static void Free(const Block& block) noexcept;

    mutable std::mutex mutex_;
    std::vector<Block> kept_;
    std::size_t keptBytes_ = 0;
    std::size_t bound_ = 0;
    bool released_ = false;
};

}  // namespace ferlix
