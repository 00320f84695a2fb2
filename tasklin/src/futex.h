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

}  // namespace tasklin
