// The specs of a compile waiting to be placed in their file, and the one spare set of buffers a
// manager keeps for the next compile.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "ferlix/fmt_file.h"

namespace ferlix {

/// A text's first 16 bytes as two numbers in byte order. Names hold no NUL byte, so texts of
/// at most 16 bytes with equal numbers are equal.
struct NamePrefix {
    NamePrefix() = default;
    explicit NamePrefix(std::string_view text);
    /// -1, 0 or 1 as this orders before, with or after other.
    int Compare(const NamePrefix& other) const {
        if (high != other.high) {
            return high < other.high ? -1 : 1;
        }
        if (low != other.low) {
            return low < other.low ? -1 : 1;
        }
        return 0;
    }
    uint64_t high = 0;  // bytes 0..7, the first the most significant
    uint64_t low = 0;   // bytes 8..15
};

/// One staged spec as the sort sees it: its type, then its name past the type (where the name
/// starts with it, as every compiled name does), then its arrival.
struct StagedOrder {
    NamePrefix type;
    NamePrefix rest;
    uint32_t index;  // into StagedSpecs::specs
    bool typeWhole;  // the type is at most 16 bytes
    bool restWhole;  // the name past its type is at most 16 bytes
    bool typeLeads;  // the name starts with its type
};

/// The rest of what placing a format needs, taken while it is at hand, and where it went.
struct StagedSpec {
    std::unique_ptr<fmtSpec> spec;
    std::string_view type;
    std::string_view name;
    uint64_t nameKey[3] = {};  // the numbers of the name's key in its group
    bool marked = false;       // a default or measurement default
    fmtTypeGroup* group = nullptr;
    fmtTypeGroup::Node* node = nullptr;
};

/// The staged specs in arrival order and their sort entries.
struct StagedSpecs {
    std::vector<StagedOrder> order;
    std::vector<StagedSpec> specs;

    /// Empty, keeping the room.
    void Clear() {
        order.clear();
        specs.clear();
    }
};

/// The buffers of the last compile, kept so that the next one of a like size needs no new
/// memory; holds at most one set, as large as the largest compile made it. Thread-safe.
class StagingSpare {
public:
    /// The kept buffers (empty), else new ones. Throws std::bad_alloc.
    std::unique_ptr<StagedSpecs> Take();
    /// Keeps the buffers (emptied) when none are kept, else frees them.
    void Give(std::unique_ptr<StagedSpecs> buffers) noexcept;

private:
    std::mutex mutex_;
    std::unique_ptr<StagedSpecs> spare_;
};

}  // namespace ferlix
