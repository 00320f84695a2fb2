// A counting semaphore with maximum count 1 on one futex word: available or empty, with timed
// takes.
#pragma once

#include <atomic>
#include <cstdint>

namespace tasklin {

class BinarySem {
public:
    enum class Wait { Taken, TimedOut, Failed };

    explicit BinarySem(bool available) : state_(available ? kAvailable : kEmpty) {}
    /// Call close() first when other threads may still wait.
    ~BinarySem() = default;
    BinarySem(const BinarySem&) = delete;
    BinarySem& operator=(const BinarySem&) = delete;

    /// Takes it, waiting up to timeout ms (negative: without limit, 0: only tests). Inside a
    /// task this is a point where a deletion of the task takes effect.
    Wait take(int32_t timeout) {
        int32_t seen = kAvailable;
        if (state_.compare_exchange_strong(seen, kEmpty, std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
            return Wait::Taken;
        }
        return takeSlow(seen, timeout);
    }
    /// Makes it available and wakes one waiter; false when it already was available.
    bool give() {
        int32_t seen = kEmpty;
        if (state_.compare_exchange_strong(seen, kAvailable, std::memory_order_release,
                                           std::memory_order_relaxed)) {
            return true;  // nobody waits
        }
        return giveSlow(seen);
    }
    /// Wakes every waiter with Failed and returns once none is left inside take().
    void close();

private:
    Wait takeSlow(int32_t seen, int32_t timeout);
    bool giveSlow(int32_t seen);

    static constexpr int32_t kAvailable = 0;
    static constexpr int32_t kEmpty = 1;
    static constexpr int32_t kAwaited = 2;  // empty, and perhaps a thread sleeps on it
    static constexpr int32_t kClosed = 3;

    std::atomic<int32_t> state_;
    std::atomic<int32_t> inside_{0};  // threads in takeSlow, which close() waits out
};

}  // namespace tasklin
