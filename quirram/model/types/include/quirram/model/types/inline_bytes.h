// A short run of bytes held in the object itself, and a longer one on the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace drf {

/// The bytes of a value: up to kInline of them stand in the object, which most values of the
/// library fit, so they cost no allocation; longer ones get one block of their size. Copies
/// are deep; a moved-from object is empty.
class CInlineBytes {
public:
    static constexpr size_t kInline = 16;

    CInlineBytes() = default;
    CInlineBytes(const CInlineBytes& other) { assign(other.begin(), other.end()); }
    CInlineBytes& operator=(const CInlineBytes& other) {
        if (this != &other) {
            assign(other.begin(), other.end());
        }
        return *this;
    }
    CInlineBytes(CInlineBytes&& other) noexcept { take(other); }
    CInlineBytes& operator=(CInlineBytes&& other) noexcept {
        if (this != &other) {
            take(other);
        }
        return *this;
    }
    ~CInlineBytes() = default;

    /// Copies [first, last), which may not lie in this object.
    void assign(const uint8_t* first, const uint8_t* last) {
        const auto count = static_cast<size_t>(last - first);
        if (count <= kInline) {
            heap_.reset();
        } else if (!heap_ || capacity_ < count) {
            heap_ = std::make_unique_for_overwrite<uint8_t[]>(count);
            capacity_ = count;
        }
        size_ = count;
        if (count != 0) {
            std::memcpy(data(), first, count);
        }
    }
    void clear() { size_ = 0; }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* data() const { return heap_ ? heap_.get() : inline_; }
    uint8_t* data() { return heap_ ? heap_.get() : inline_; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size_; }
    uint8_t operator[](size_t i) const { return data()[i]; }

private:
    void take(CInlineBytes& other) {
        heap_ = std::move(other.heap_);
        capacity_ = other.capacity_;
        size_ = other.size_;
        if (!heap_) {
            std::memcpy(inline_, other.inline_, size_);
        }
        other.size_ = 0;
        other.capacity_ = 0;
    }

    std::unique_ptr<uint8_t[]> heap_;
    size_t capacity_ = 0;
    size_t size_ = 0;
    uint8_t inline_[kInline] = {};
};

}  // namespace drf
