// Copies and comparisons of short texts (names, tokens, values) without a library call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::base {

namespace short_bytes {

template <typename T>
T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace short_bytes

/// Copies n bytes; the ranges must not overlap. Up to 16 bytes take two loads and two stores
/// that may overlap each other, never past either end.
inline void copyShort(char* to, const char* from, size_t n) {
    using namespace short_bytes;
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        const auto head = load<uint64_t>(from);
        const auto tail = load<uint64_t>(from + n - 8);
        store(to, head);
        store(to + n - 8, tail);
    } else if (n >= 4) {
        const auto head = load<uint32_t>(from);
        const auto tail = load<uint32_t>(from + n - 4);
        store(to, head);
        store(to + n - 4, tail);
    } else if (n > 0) {
        // One to three bytes: the first, the middle and the last, some of them the same.
        const char first = from[0];
        const char middle = from[n / 2];
        const char last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

/// True when the n bytes at a and b are equal; reads as copyShort does.
inline bool equalShort(const char* a, const char* b, size_t n) {
    using namespace short_bytes;
    if (n > 16) {
        return std::memcmp(a, b, n) == 0;
    }
    if (n >= 8) {
        return ((load<uint64_t>(a) ^ load<uint64_t>(b)) |
                (load<uint64_t>(a + n - 8) ^ load<uint64_t>(b + n - 8))) == 0;
    }
    if (n >= 4) {
        return ((load<uint32_t>(a) ^ load<uint32_t>(b)) |
                (load<uint32_t>(a + n - 4) ^ load<uint32_t>(b + n - 4))) == 0;
    }
    if (n > 0) {
        return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
    }
    return true;
}

}  // namespace platform::base
