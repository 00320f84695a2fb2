// A recursive mutex on one futex word (the three-state lock: free, held, held and awaited).
#include "fast_mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "hooks.h"
#include "posix.h"

namespace tasklin {
namespace {

/// Sleeps while the word holds the value; false once the absolute monotonic deadline passed.
bool futexWait(std::atomic<int32_t>& word, int32_t value, const timespec* deadline) {
    const long rc = syscall(SYS_futex, reinterpret_cast<int32_t*>(&word),
                            FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, value, deadline, nullptr,
                            FUTEX_BITSET_MATCH_ANY);
    return !(rc == -1 && errno == ETIMEDOUT);
}

void futexWakeOne(std::atomic<int32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1,
            nullptr, nullptr, 0);
}

}  // namespace

bool FastMutex::lockSlow(int32_t c, int32_t timeout) {
    if (timeout == 0) {
        return false;
    }
    timespec deadline{};
    if (timeout > 0) {
        deadline = deadlineAfter(CLOCK_MONOTONIC, timeout);
    }
    if (c != 2) {
        c = state_.exchange(2, std::memory_order_acquire);
    }
    while (c != 0) {
        if (!futexWait(state_, 2, timeout > 0 ? &deadline : nullptr)) {
            return false;  // the state may stay 2: a later unlock then wakes nobody, harmlessly
        }
        c = state_.exchange(2, std::memory_order_acquire);
    }
    return true;
}

void FastMutex::wakeOne() {
    state_.store(0, std::memory_order_release);
    futexWakeOne(state_);
}

bool FastMutex::heldByOther() const {
    const int32_t owner = owner_.load(std::memory_order_relaxed);
    return state_.load(std::memory_order_acquire) != 0 && owner != currentThreadId();
}

int32_t FastMutex::holdsOfCaller() const {
    return owner_.load(std::memory_order_relaxed) == currentThreadId() ? holds_ : 0;
}

}  // namespace tasklin
