// The access-library calls through which type trees are read.
#pragma once

#include "dorvan/dorvan.h"

namespace drf {

/// Every call the type-tree reader makes, by pointer, so that a test can wrap one of them (a
/// structure that claims one member more, a detail call that fails). The defaults are the
/// library's own functions.
struct TypeTreeCalls {
    decltype(&VeskScanTypeTree) scan = &VeskScanTypeTree;
    decltype(&VeskReadTypeTreeNode) readNode = &VeskReadTypeTreeNode;
    decltype(&VeskGetScalarInvalidValue) scalarInvalid = &VeskGetScalarInvalidValue;
    decltype(&VeskGetScalarDetails) scalarDetails = &VeskGetScalarDetails;
    decltype(&VeskGetScalar64InvalidValue) scalar64Invalid = &VeskGetScalar64InvalidValue;
    decltype(&VeskGetScalar64Details) scalar64Details = &VeskGetScalar64Details;
    decltype(&VeskGetEnumDetails) enumDetails = &VeskGetEnumDetails;
    decltype(&VeskGetArrayDetails) arrayDetails = &VeskGetArrayDetails;
    decltype(&VeskGetStructUnionDetails) structUnionDetails = &VeskGetStructUnionDetails;
    decltype(&VeskGetBitfieldDetails) bitfieldDetails = &VeskGetBitfieldDetails;
    decltype(&VeskGetFloatDetails) floatDetails = &VeskGetFloatDetails;
    decltype(&VeskGetDoubleFloatDetails) doubleFloatDetails = &VeskGetDoubleFloatDetails;
    decltype(&VeskGetReferenceDetails) referenceDetails = &VeskGetReferenceDetails;
    decltype(&VeskFreeTypeTree) freeTree = &VeskFreeTypeTree;
};

/// The calls in use.
const TypeTreeCalls& GetTypeTreeCalls();

/// Replaces the calls (the object must outlive its use); null restores the library's own. Only
/// for tests: the reader runs on one thread.
void SetTypeTreeCalls(const TypeTreeCalls* calls);

}  // namespace drf
