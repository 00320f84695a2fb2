// The access-library calls through which type trees are read.
#include "quirram/model/types/tree_calls.h"

namespace drf {

namespace {
const TypeTreeCalls kLibraryCalls;
const TypeTreeCalls* current = &kLibraryCalls;
}  // namespace

const TypeTreeCalls& GetTypeTreeCalls() {
    return *current;
}

void SetTypeTreeCalls(const TypeTreeCalls* calls) {
    current = calls != nullptr ? calls : &kLibraryCalls;
}

}  // namespace drf
