// A counting semaphore with maximum count 1: available or empty, with timed takes.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace tasklin {

class BinarySem {
public:
    enum class Wait { Taken, TimedOut, Failed };

    explicit BinarySem(bool available);
    /// Call close() first when other threads may still wait.
    ~BinarySem();
    BinarySem(const BinarySem&) = delete;
    BinarySem& operator=(const BinarySem&) = delete;

    /// Takes it, waiting up to timeout ms (negative: without limit, 0: only tests). Inside a
    /// task this is a point where a deletion of the task takes effect.
    Wait take(int32_t timeout);
    /// Makes it available and wakes one waiter; false when it already was available.
    bool give();
    /// Wakes every waiter with Failed and returns once none is left inside take().
    void close();

private:
    bool tryTake();

    // The count and the number of sleepers are atomics so an uncontended take or give needs
    // no lock; sleepers wait under m_, and a give that sees a sleeper signals under m_.
    std::atomic<int32_t> count_;
    std::atomic<int32_t> sleepers_{0};
    pthread_mutex_t m_;
    pthread_cond_t changed_;
    pthread_cond_t left_;
    bool closed_ = false;  // under m_
};

}  // namespace tasklin
