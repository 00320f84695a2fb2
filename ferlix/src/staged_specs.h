// The specs of a compile waiting to be placed in their file, their sort, and the one spare set
// of buffers a manager keeps for the next compile.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class fmtSpec;
class fmtTypeGroup;

namespace ferlix {

/// Eight bytes as a number, the first the most significant, whatever this machine's byte order.
inline uint64_t BigEndianAt(const unsigned char* bytes) {
    uint64_t v = 0;
    std::memcpy(&v, bytes, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap64(v);
    }
    return v;
}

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

/// The rest of what placing a format needs, taken while it is at hand; kept small, as placing
/// reads them in name order, not in the order they lie in.
struct StagedSpec {
    fmtSpec* spec = nullptr;  // owned by the batch until placed, then null
    const char* name = nullptr;
    uint32_t nameSize = 0;
    uint32_t typeStart = 0;  // the type is the name's bytes from here
    uint32_t typeSize = 0;
    bool marked = false;       // a default or measurement default
    uint64_t nameKey[3] = {};  // the numbers of the name's key in its group

    std::string_view Name() const { return {name, nameSize}; }
    std::string_view Type() const { return {name + typeStart, typeSize}; }
    /// The type, copied from the name's key into room where the key holds it whole: the text
    /// itself lies with the format's object, elsewhere in memory.
    std::string_view TypeFromKey(char (&room)[24]) const;
};

/// A marked spec and the group it went to, applied in arrival order once all are placed.
struct StagedMark {
    uint32_t index;
    fmtTypeGroup* group;
};

/// The staged specs in arrival order, their sort entries, and the sort's work space.
struct StagedSpecs {
    /// Set on a sorted entry whose type differs from the one before it (and on the first).
    static constexpr uint32_t kTypeStarts = 0x80000000u;

    StagedSpecs() = default;
    StagedSpecs(const StagedSpecs&) = delete;
    StagedSpecs& operator=(const StagedSpecs&) = delete;
    /// Deletes the specs not placed.
    ~StagedSpecs() { Clear(); }

    std::vector<StagedOrder> order;
    std::vector<StagedSpec> specs;
    std::size_t markedCount = 0;
    /// The bits in which an entry's sort numbers differ from the first entry's, in any entry
    /// (type high, type low, rest high, rest low): gathered as they come, for the sort.
    uint64_t differ[4] = {};
    /// Every spec staged was placed: the batch owns none.
    bool settled = true;

    /// SortStaged's outcome: indexes into specs in placing order, with kTypeStarts.
    std::vector<uint32_t> sorted;
    std::vector<StagedMark> marks;
    /// Work space of the sort.
    struct Packed {
        uint64_t key;
        uint32_t index;
        uint32_t flags;
    };
    std::vector<Packed> packed;
    std::vector<Packed> packedSpare;

    /// Takes a spec over (the caller releases it only once this returns). Throws bad_alloc.
    void Add(fmtSpec* spec, std::string_view name, std::string_view type, bool marked,
             const uint64_t (&nameKey)[3]);
    /// Empty, keeping the room; deletes the specs not placed.
    void Clear() noexcept;
};

/// Fills staged.sorted: by type, then by name (byte-wise), equal names in arrival order. The
/// texts are read only where the numbers of their first bytes tie. Throws bad_alloc.
void SortStaged(StagedSpecs& staged);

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
