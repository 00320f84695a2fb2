// The one place where type-tree nodes are made.
#include "quirram/model/types/type_factory.h"

#include <memory>
#include <utility>

#include "quirram/model/types/aggregate.h"
#include "quirram/model/types/array_node.h"
#include "quirram/model/types/bitfield.h"
#include "quirram/model/types/enum_node.h"
#include "quirram/model/types/floats.h"
#include "quirram/model/types/reference.h"
#include "quirram/model/types/scalar.h"

namespace drf {

CTypeFactory& CTypeFactory::Instance() {
    static CTypeFactory factory;
    return factory;
}

namespace {

// Puts the node and its shared count in one block, and keeps the factory's count of live
// nodes: up when a node is made, down when the last holder lets it go.
template <typename T>
struct CountingAllocator {
    using value_type = T;

    explicit CountingAllocator(std::shared_ptr<std::atomic<size_t>> count)
        : live(std::move(count)) {}
    template <typename U>
    CountingAllocator(const CountingAllocator<U>& other) : live(other.live) {}

    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }

    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        live->fetch_add(1);
    }
    template <typename U>
    void destroy(U* p) {
        p->~U();
        live->fetch_sub(1);
    }

    template <typename U>
    bool operator==(const CountingAllocator<U>& other) const {
        return live == other.live;
    }

    // The count lives as long as the last node, whatever outlives the factory.
    std::shared_ptr<std::atomic<size_t>> live;
};

}  // namespace

template <typename T, typename... Args>
NodePtr CTypeFactory::make(Args&&... args) {
    return std::allocate_shared<T>(CountingAllocator<T>(live_), std::forward<Args>(args)...);
}

NodePtr CTypeFactory::Create(uint32_t kind, NodeLabels&& labels) {
    switch (kind) {
        case kSignedChar:
        case kUnsignedChar:
        case kSignedShort:
        case kUnsignedShort:
        case kSignedLong:
        case kUnsignedLong:
        case kS32:
        case kUnsignedQuad:
        case kSignedInt64:
            return make<CScalar>(kind, std::move(labels));
        case kEnumKind:
            return make<CEnum>(std::move(labels));
        case kArrayKind:
            return make<CArray>(std::move(labels));
        case kStructKind:
        case kUnionKind:
            return make<CAggregate>(kind, std::move(labels));
        case kBitfieldKind:
            return make<CBitfield>(std::move(labels));
        case kFloatKind:
            return make<CFloat>(std::move(labels));
        case kReferenceKind:
            return make<CReference>(std::move(labels));
        case kDoubleFloatKind:
            return make<CDoubleFloat>(std::move(labels));
        case kUnsignedInt64:
            return make<CUnsignedInt64>(std::move(labels));
        default:
            return nullptr;
    }
}

}  // namespace drf
