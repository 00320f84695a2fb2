// Files grouped by what they match: the bytes of their program ID that take part in a match at
// their scope, and that scope. The files one program ID and scope match are found by lookup
// instead of by a walk of every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "flat_index.h"
#include "model.h"

namespace dorvan {

class MatchGroups {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    /// What (pid, scope) matches, as one number: equal for two pairs when programIdMatches
    /// holds between them; none for a scope above 6, which matches nothing.
    static std::optional<uint64_t> keyOf(const uint8_t* pid, uint8_t scope);

    /// Adds the next file (positions count from 0 in the order added); one whose scope matches
    /// nothing joins no group.
    void add(const ProgramId& pid, uint8_t scope);
    /// The group whose files (pid, scope) matches, or kNone.
    uint32_t find(const uint8_t* pid, uint8_t scope) const;
    /// The positions of a group's files, in the order added.
    const std::vector<uint32_t>& members(uint32_t group) const { return groups_[group]; }
    size_t size() const { return groups_.size(); }

private:
    // Keys differ in any of their bytes: mixed so that the low bits pick the bucket.
    struct KeyHash {
        size_t operator()(uint64_t k) const {
            k ^= k >> 33;
            k *= 0xff51afd7ed558ccdULL;
            k ^= k >> 33;
            return static_cast<size_t>(k);
        }
    };
    FlatIndex<uint64_t, KeyHash> groupOf_;
    std::vector<std::vector<uint32_t>> groups_;
    uint32_t added_ = 0;
};

}  // namespace dorvan
