// A counting semaphore with maximum count 1: available or empty, with timed takes.
#pragma once

#include <pthread.h>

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
    pthread_mutex_t m_;
    pthread_cond_t changed_;
    pthread_cond_t left_;
    bool available_;
    bool closed_ = false;
    int waiters_ = 0;
};

}  // namespace tasklin
