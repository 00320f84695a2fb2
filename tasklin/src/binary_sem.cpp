// The binary semaphore under SEM_ID and the wake signal of the library's own tasks.
#include "binary_sem.h"

#include <time.h>

#include <climits>

#include "futex.h"
#include "posix.h"

namespace tasklin {

BinarySem::Wait BinarySem::takeSlow(int32_t seen, int32_t timeout) {
    if (seen == kClosed) {
        return Wait::Failed;
    }
    WaitCount inside(inside_);
    timespec deadline{};
    if (timeout > 0) {
        deadline = deadlineAfter(CLOCK_MONOTONIC, timeout);
    }
    int32_t c = state_.load(std::memory_order_relaxed);
    for (;;) {
        if (c == kClosed) {
            return Wait::Failed;
        }
        // Taken in the slow path it stays marked awaited: other threads may sleep on it.
        if (c == kAvailable) {
            if (state_.compare_exchange_weak(c, kAwaited, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                return Wait::Taken;
            }
            continue;
        }
        if (timeout == 0) {
            return Wait::TimedOut;
        }
        if (c == kEmpty && !state_.compare_exchange_weak(c, kAwaited, std::memory_order_relaxed,
                                                         std::memory_order_relaxed)) {
            continue;
        }
        if (futexWait(state_, kAwaited, timeout > 0 ? &deadline : nullptr) ==
            FutexSleep::TimedOut) {
            c = kAvailable;
            if (state_.compare_exchange_strong(c, kAwaited, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
                return Wait::Taken;
            }
            return c == kClosed ? Wait::Failed : Wait::TimedOut;
        }
        c = state_.load(std::memory_order_relaxed);
    }
}

bool BinarySem::giveSlow(int32_t seen) {
    int32_t c = seen;
    do {
        if (c == kAvailable || c == kClosed) {
            return false;
        }
    } while (!state_.compare_exchange_weak(c, kAvailable, std::memory_order_release,
                                           std::memory_order_relaxed));
    if (c == kAwaited) {
        futexWake(state_, 1);
    }
    return true;
}

void BinarySem::close() {
    state_.store(kClosed, std::memory_order_release);
    futexWake(state_, INT_MAX);
    // The woken leave at once; a paused one leaves when it is resumed or deleted.
    while (inside_.load(std::memory_order_acquire) != 0) {
        timespec step{0, 20000};
        nanosleep(&step, nullptr);
    }
}

}  // namespace tasklin
