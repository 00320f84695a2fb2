// The library's lock: the slow path of a thread that found it held.
#include "lock.h"

namespace dorvan {

void Lock::contend(uint32_t seen) noexcept {
    // Whoever takes the lock from here on marks it contended, so that its release wakes the
    // next waiter; a spurious mark costs one wake-up call.
    if (seen != kContended)
        seen = state_.exchange(kContended, std::memory_order_acquire);
    while (seen != kFree) {
        state_.wait(kContended, std::memory_order_relaxed);
        seen = state_.exchange(kContended, std::memory_order_acquire);
    }
}

}  // namespace dorvan
