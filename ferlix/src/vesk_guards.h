// Scope guards for what the access library hands out: type trees and property byte arrays.
#pragma once

#include <cstdint>

#include "dorvan/dorvan.h"

namespace ferlix {

// The byte arrays of a configuration property read, freed on every path.
struct PropertyArrays {
    VeskByteArray minimum = nullptr;
    VeskByteArray maximum = nullptr;
    VeskByteArray defaultValue = nullptr;
    uint16_t length = 0;
    ~PropertyArrays() {
        VeskFreeByteArray(minimum);
        VeskFreeByteArray(maximum);
        VeskFreeByteArray(defaultValue);
    }
};

// Frees a type tree of the access library when it goes out of scope.
struct TreeGuard {
    VeskTypeTree tree = 0;
    ~TreeGuard() {
        if (tree != 0) {
            VeskFreeTypeTree(tree);
        }
    }
};

}  // namespace ferlix
