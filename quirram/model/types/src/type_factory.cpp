// The one place where type-tree nodes are made.
#include "quirram/model/types/type_factory.h"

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

template <typename T, typename... Args>
NodePtr CTypeFactory::make(Args&&... args) {
    T* node = new T(std::forward<Args>(args)...);
    live_->fetch_add(1);
    // The count lives as long as the last node, whatever outlives the factory.
    return NodePtr(node, [live = live_](CTypeNode* n) {
        delete n;
        live->fetch_sub(1);
    });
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
