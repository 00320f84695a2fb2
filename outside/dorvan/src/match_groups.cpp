/*
 * Packs a program ID's matched bytes and scope into one 64-bit key, through which both adding and
 * finding reach a group.
 */
#include "match_groups.h"

#include <cstring>

#include "util.h"

namespace dorvan {

std::optional<uint64_t> MatchGroups::keyOf(const uint8_t* pid, uint8_t scope) {
    if (scope > 6)
        return std::nullopt;
    // Byte 6 never takes part in a match: it holds the scope.
    ProgramId bytes = matchedBytes(pid, scope);
    bytes[6] = scope;
    uint64_t key;
    std::memcpy(&key, bytes.data(), sizeof key);
    return key;
}

void MatchGroups::add(const ProgramId& pid, uint8_t scope) {
    // Counted before the scope check, so a refused file still uses a position: one ID added with
    // scopes 3, 9, 3 gives a group of 0 and 2.
    const uint32_t position = added_++;
    const std::optional<uint64_t> key = keyOf(pid.data(), scope);
    if (!key)
        return;
    uint32_t group = groupOf_.find(*key);
    if (group == groupOf_.kNone) {
        group = static_cast<uint32_t>(groups_.size());
        groups_.emplace_back();
        groupOf_.insert(*key, group);
    }
    groups_[group].push_back(position);
}

uint32_t MatchGroups::find(const uint8_t* pid, uint8_t scope) const {
    const std::optional<uint64_t> key = keyOf(pid, scope);
    // A miss returns the index's own kNone, which must equal this class's.
    return key ? groupOf_.find(*key) : kNone;
}

}  // namespace dorvan
