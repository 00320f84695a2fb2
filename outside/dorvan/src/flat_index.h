// An open-addressing index from a key to a position in a dense table: no node for each entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dorvan {

/// Maps distinct keys to 32-bit positions with linear probing in a table kept at most half
/// full. `Hash` spreads a key over size_t; the low bits pick the bucket.
template <typename Key, typename Hash>
class FlatIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    /// The position recorded for `key`, or kNone.
    uint32_t find(Key key) const {
        if (buckets_.empty())
            return kNone;
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            const Bucket& b = buckets_[i];
            if (b.pos == kNone)
                return kNone;
            if (b.key == key)
                return b.pos;
        }
    }

    /// Records a key that is not yet present.
    void insert(Key key, uint32_t pos) {
        if ((size_ + 1) * 2 > buckets_.size())
            grow();
        place(key, pos);
        ++size_;
    }

    /// Changes the position of a present key.
    void move(Key key, uint32_t pos) { buckets_[bucketOf(key)].pos = pos; }

    /// Forgets a present key.
    void erase(Key key) {
        size_t hole = bucketOf(key);
        // Later entries of the probe run move up into the hole when it lies between their home
        // and where they are, so that no run has a gap and no deleted marker is needed.
        for (size_t j = (hole + 1) & mask_; buckets_[j].pos != kNone; j = (j + 1) & mask_) {
            const size_t from = home(buckets_[j].key);
            if (((j - from) & mask_) >= ((j - hole) & mask_)) {
                buckets_[hole] = buckets_[j];
                hole = j;
            }
        }
        buckets_[hole].pos = kNone;
        --size_;
    }

    size_t size() const { return size_; }

private:
    struct Bucket {
        Key key{};
        uint32_t pos = kNone;
    };

    size_t home(Key key) const { return Hash{}(key)&mask_; }

    size_t bucketOf(Key key) const {
        size_t i = home(key);
        while (!(buckets_[i].pos != kNone && buckets_[i].key == key))
            i = (i + 1) & mask_;
        return i;
    }

    void place(Key key, uint32_t pos) {
        size_t i = home(key);
        while (buckets_[i].pos != kNone)
            i = (i + 1) & mask_;
        buckets_[i] = Bucket{key, pos};
    }

    void grow() {
        std::vector<Bucket> old;
        old.swap(buckets_);
        buckets_.resize(old.empty() ? 16 : old.size() * 2);
        mask_ = buckets_.size() - 1;
        for (const Bucket& b : old)
            if (b.pos != kNone)
                place(b.key, b.pos);
    }

    std::vector<Bucket> buckets_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

}  // namespace dorvan
