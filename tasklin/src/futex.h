// Sleeping on a 32-bit word until another thread wakes it: the waits of the mutex and the
// binary semaphore.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>

namespace tasklin {

enum class FutexSleep { Woken, TimedOut };

/// Sleeps while the word holds the value, until woken or until the absolute CLOCK_MONOTONIC
/// deadline (null: none) passes; may also return early (signals), so callers look again.
/// Inside a task this is a point where a deletion of the task takes effect: the sleeper then
/// passes on any wake it may have been sent, so no other sleeper is left waiting for it.
FutexSleep futexWait(std::atomic<int32_t>& word, int32_t value, const timespec* deadline);
/// Wakes up to count sleepers of the word.
void futexWake(std::atomic<int32_t>& word, int32_t count);

/// Counts a thread in and out of a wait, also when a task deletion unwinds through it. The
/// owner of the count may be freed as soon as it drops: nothing is touched after that.
class WaitCount {
public:
    explicit WaitCount(std::atomic<int32_t>& count) : count_(count) {
        count_.fetch_add(1, std::memory_order_acq_rel);
    }
    ~WaitCount() { count_.fetch_sub(1, std::memory_order_acq_rel); }
    WaitCount(const WaitCount&) = delete;
    WaitCount& operator=(const WaitCount&) = delete;

private:
    std::atomic<int32_t>& count_;
};

}  // namespace tasklin
