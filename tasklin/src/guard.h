// Runs the body of an exported function so that no exception leaves the library.
#pragma once

#include <cxxabi.h>

#include <new>

#include "trace_ring.h"

namespace tasklin {

/// Calls body(); a thread ending (task deletion, pthread_exit) passes on, a memory failure is
/// reported, and any other exception gives the failure value.
inline void memoryFailureQuietly() {
    try {
        oskMemoryFailure();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
    }
}

template <typename R, typename F>
R guarded(R failure, F&& body) {
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::bad_alloc&) {
        memoryFailureQuietly();
        return failure;
    } catch (...) {
        return failure;
    }
}

template <typename F>
void guardedVoid(F&& body) {
    try {
        body();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::bad_alloc&) {
        memoryFailureQuietly();
    } catch (...) {
    }
}

}  // namespace tasklin
