// The storage of one compiled format file: carved from the manager's reserve, given back whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <new>
#include <utility>
#include <vector>

#include "block_reserve.h"
#include "ferlix/fmt_type.h"

namespace ferlix {

/// Holds a file's specs, elements and index nodes in a few blocks, freed together when the
/// file and every copy that still shares its elements are gone: a file is built format by
/// format and never loses one, so nothing is freed piecemeal. Counted references (atomic:
/// copies of specs die on any thread); allocating is for the one thread that builds the file.
class FormatStore final : public std::pmr::memory_resource {
public:
    /// A store with one reference, which the caller must Release. The reserve is shared: the
    /// store may outlive the manager that made it.
    static FormatStore* Create(std::shared_ptr<BlockReserve> reserve);

    FormatStore(const FormatStore&) = delete;
    FormatStore& operator=(const FormatStore&) = delete;

    void AddRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    /// The last reference gives the blocks back to the reserve and deletes the store.
    void Release() noexcept;

    /// A T built in the store; deleting it runs its destructor only, the storage staying with
    /// the store. Throws std::bad_alloc.
    template <typename T, typename... Args>
    std::unique_ptr<T> Make(Args&&... args) {
        static_assert(std::is_base_of_v<fmtType, T>);
        T* object = ::new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
        static_cast<fmtType*>(object)->placed_ = true;
        return std::unique_ptr<T>(object);
    }

    /// For inspection: the bytes of the blocks taken.
    std::size_t BlockBytes() const { return blockBytes_; }

private:
    explicit FormatStore(std::shared_ptr<BlockReserve> reserve);
    ~FormatStore() override = default;

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
    void* AllocateSlowly(std::size_t bytes, std::size_t alignment);

    std::atomic<long> refs_{1};
    std::shared_ptr<BlockReserve> reserve_;
    std::vector<BlockReserve::Block> blocks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t nextBlockSize_;
    std::size_t blockBytes_ = 0;
};

/// One counted reference to a store; null holds none.
class StoreRef {
public:
    StoreRef() = default;
    /// Adopts a reference the caller holds.
    static StoreRef Adopt(FormatStore* store) {
        StoreRef ref;
        ref.store_ = store;
        return ref;
    }
    StoreRef(const StoreRef& other) noexcept : store_(other.store_) {
        if (store_ != nullptr) {
            store_->AddRef();
        }
    }
    StoreRef(StoreRef&& other) noexcept : store_(std::exchange(other.store_, nullptr)) {}
    StoreRef& operator=(StoreRef other) noexcept {
        std::swap(store_, other.store_);
        return *this;
    }
    ~StoreRef() {
        if (store_ != nullptr) {
            store_->Release();
        }
    }
    FormatStore* get() const { return store_; }
    FormatStore* operator->() const { return store_; }

private:
    FormatStore* store_ = nullptr;
};

/// An allocator into a store that holds a reference to it: what a shared element list's
/// control block keeps, so that copies of a spec sharing the list keep the store alive.
template <typename T>
class StoreAllocator {
public:
    using value_type = T;

    explicit StoreAllocator(StoreRef store) : store_(std::move(store)) {}
    template <typename U>
    StoreAllocator(const StoreAllocator<U>& other) noexcept : store_(other.store()) {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(store_->allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T*, std::size_t) noexcept {}

    const StoreRef& store() const { return store_; }
    template <typename U>
    bool operator==(const StoreAllocator<U>& other) const noexcept {
        return store_.get() == other.store().get();
    }

private:
    StoreRef store_;
};

}  // namespace ferlix
