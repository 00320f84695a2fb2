// A recursive mutex on one futex word holding its owner's thread id and a sleepers mark.
#include "fast_mutex.h"

#include <time.h>

#include "futex.h"
#include "hooks.h"
#include "posix.h"

namespace tasklin {

bool FastMutex::lockSlow(int32_t me, int32_t timeout) {
    if (timeout == 0) {
        return false;
    }
    WaitCount waiting(waiters_);
    timespec deadline{};
    if (timeout > 0) {
        deadline = deadlineAfter(CLOCK_MONOTONIC, timeout);
    }
    int32_t seen = word_.load(std::memory_order_relaxed);
    for (;;) {
        if (seen == 0) {
            // Taken after a wait it stays marked: other threads may still sleep on it.
            if (word_.compare_exchange_weak(seen, me | kSleepers, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
                return true;
            }
            continue;
        }
        if ((seen & kSleepers) == 0 &&
            !word_.compare_exchange_weak(seen, seen | kSleepers, std::memory_order_relaxed,
                                         std::memory_order_relaxed)) {
            continue;
        }
        if (futexWait(word_, seen | kSleepers, timeout > 0 ? &deadline : nullptr) ==
            FutexSleep::TimedOut) {
            return false;  // the mark may stay: a later give then wakes nobody, harmlessly
        }
        seen = word_.load(std::memory_order_relaxed);
    }
}

void FastMutex::wakeOne() {
    futexWake(word_, 1);
}

bool FastMutex::heldByOther() const {
    const int32_t seen = word_.load(std::memory_order_acquire);
    return seen != 0 && (seen & kOwnerMask) != currentThreadId();
}

int32_t FastMutex::holdsOfCaller() const {
    return (word_.load(std::memory_order_relaxed) & kOwnerMask) == currentThreadId()
               ? extraHolds_.load(std::memory_order_relaxed) + 1
               : 0;
}

}  // namespace tasklin
