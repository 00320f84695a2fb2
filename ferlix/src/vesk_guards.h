// Scope guards for what the access library hands out: type trees and property byte arrays.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "dorvan/dorvan.h"

namespace ferlix {

// The byte arrays of a configuration property read, freed on every path.
struct PropertyArrays {
    VeskByteArray minimum = nullptr;
    VeskByteArray maximum = nullptr;
    VeskByteArray defaultValue = nullptr;
    uint16_t length = 0;
    ~PropertyArrays() {
        // An array never asked for is no call: each one takes the library's lock.
        for (VeskByteArray array : {minimum, maximum, defaultValue}) {
            if (array != nullptr) {
                VeskFreeByteArray(array);
            }
        }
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
