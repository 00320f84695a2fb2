// A recursive mutex on one futex word: the lock under a mutex SEM_ID.
#pragma once

#include <atomic>
#include <cstdint>

#include "hooks.h"

namespace tasklin {

class FastMutex {
public:
    enum class Result { Taken, Busy };

    /// Takes it, waiting up to timeout ms (negative: without limit, 0: only tests); the holder
    /// takes it again at once.
    Result lock(int32_t timeout) {
        const int32_t me = currentThreadId();
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++holds_;
            return Result::Taken;
        }
        int32_t c = 0;
        if (!state_.compare_exchange_strong(c, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed) &&
            !lockSlow(c, timeout)) {
            return Result::Busy;
        }
        owner_.store(me, std::memory_order_relaxed);
        holds_ = 1;
        return Result::Taken;
    }
    /// Gives up one hold; false when the caller does not hold it.
    bool unlock() {
        if (owner_.load(std::memory_order_relaxed) != currentThreadId()) {
            return false;
        }
        if (--holds_ > 0) {
            return true;
        }
        owner_.store(0, std::memory_order_relaxed);
        // One write of the contended word: free at once, and a sleeper woken only when marked.
        if (state_.exchange(0, std::memory_order_release) == 2) {
            wakeOne();
        }
        return true;
    }
    /// True when a thread other than the caller holds it.
    bool heldByOther() const;
    /// The caller's holds (0 when it does not hold it).
    int32_t holdsOfCaller() const;
    /// Threads asleep waiting for it (or about to sleep).
    int32_t waiters() const { return waiters_.load(std::memory_order_acquire); }

private:
    /// Waits for the lock after a failed first try that saw state c; false on time-out.
    bool lockSlow(int32_t c, int32_t timeout);
    void wakeOne();

    // 0 free, 1 held, 2 held and perhaps awaited.
    std::atomic<int32_t> state_{0};
    std::atomic<int32_t> owner_{0};
    int32_t holds_ = 0;  // written only by the holder
    std::atomic<int32_t> waiters_{0};
};

}  // namespace tasklin
