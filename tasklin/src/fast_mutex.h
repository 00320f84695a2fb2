// A recursive mutex on one futex word that holds its owner: the lock under a mutex SEM_ID.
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
        // One compare-and-swap takes a free lock, and a failed one shows who holds it.
        int32_t seen = 0;
        if (word_.compare_exchange_strong(seen, me, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
            return Result::Taken;
        }
        if ((seen & kOwnerMask) == me) {
            extraHolds_.store(extraHolds_.load(std::memory_order_relaxed) + 1,
                              std::memory_order_relaxed);
            return Result::Taken;
        }
        return lockSlow(me, timeout) ? Result::Taken : Result::Busy;
    }
    /// Gives up one hold; false when the caller does not hold it.
    bool unlock() {
        const int32_t me = currentThreadId();
        const int32_t extra = extraHolds_.load(std::memory_order_relaxed);
        if (extra > 0) {
            // Only the caller itself can have put its own id in the word.
            if ((word_.load(std::memory_order_relaxed) & kOwnerMask) != me) {
                return false;
            }
            extraHolds_.store(extra - 1, std::memory_order_relaxed);
            return true;
        }
        // The last hold: one write of the contended word checks the owner and frees it, and a
        // sleeper is woken only when marked.
        int32_t seen = me;
        if (word_.compare_exchange_strong(seen, 0, std::memory_order_release,
                                          std::memory_order_relaxed)) {
            return true;
        }
        if ((seen & kOwnerMask) != me) {
            return false;
        }
        word_.store(0, std::memory_order_release);
        wakeOne();
        return true;
    }
    /// True when a thread other than the caller holds it.
    bool heldByOther() const;
    /// The caller's holds (0 when it does not hold it).
    int32_t holdsOfCaller() const;
    /// Threads asleep waiting for it (or about to sleep).
    int32_t waiters() const { return waiters_.load(std::memory_order_acquire); }

private:
    /// Waits for the lock after a failed first try; false on time-out.
    bool lockSlow(int32_t me, int32_t timeout);
    void wakeOne();

    // Thread ids stay below this bit (the kernel's limit is 2^22).
    static constexpr int32_t kSleepers = 0x40000000;
    static constexpr int32_t kOwnerMask = kSleepers - 1;

    // The holder's thread id (0: free), with kSleepers set while a thread may sleep on it. On a
    // cache line of its own, which only takes and gives write: the record's read-mostly fields,
    // the holder's recursion count and the waiter count each stay off it.
    alignas(64) std::atomic<int32_t> word_{0};
    // Holds beyond the first; written only by the holder, read by a give before the word.
    alignas(64) std::atomic<int32_t> extraHolds_{0};
    alignas(64) std::atomic<int32_t> waiters_{0};
};

}  // namespace tasklin
