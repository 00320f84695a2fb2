// The library's lock: one word, taken and released without a call while nobody else wants it.
#pragma once

#include <atomic>
#include <cstdint>

namespace dorvan {

/// A mutex (usable with std::lock_guard) whose uncontended lock and unlock are one atomic
/// operation each; a thread that finds it held sleeps until it is released. Not recursive.
class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() noexcept {
        uint32_t seen = kFree;
        if (!state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            contend(seen);
    }
    void unlock() noexcept {
        // Only a lock that someone waited for needs a wake-up.
        if (state_.exchange(kFree, std::memory_order_release) == kContended)
            state_.notify_one();
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kHeld = 1;
    static constexpr uint32_t kContended = 2;  // held, and someone may be waiting

    void contend(uint32_t seen) noexcept;

    std::atomic<uint32_t> state_{kFree};
};

}  // namespace dorvan
