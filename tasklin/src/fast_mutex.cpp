// A recursive mutex on one futex word (the three-state lock: free, held, held and awaited).
#include "fast_mutex.h"

#include <time.h>

#include "futex.h"
#include "hooks.h"
#include "posix.h"

namespace tasklin {

bool FastMutex::lockSlow(int32_t c, int32_t timeout) {
    if (timeout == 0) {
        return false;
    }
    WaitCount waiting(waiters_);
    timespec deadline{};
    if (timeout > 0) {
        deadline = deadlineAfter(CLOCK_MONOTONIC, timeout);
    }
    if (c != 2) {
        c = state_.exchange(2, std::memory_order_acquire);
    }
    while (c != 0) {
        if (futexWait(state_, 2, timeout > 0 ? &deadline : nullptr) == FutexSleep::TimedOut) {
            return false;  // the state may stay 2: a later unlock then wakes nobody, harmlessly
        }
        c = state_.exchange(2, std::memory_order_acquire);
    }
    return true;
}

void FastMutex::wakeOne() {
    futexWake(state_, 1);
}

bool FastMutex::heldByOther() const {
    const int32_t owner = owner_.load(std::memory_order_relaxed);
    return state_.load(std::memory_order_acquire) != 0 && owner != currentThreadId();
}

int32_t FastMutex::holdsOfCaller() const {
    return owner_.load(std::memory_order_relaxed) == currentThreadId() ? holds_ : 0;
}

}  // namespace tasklin
