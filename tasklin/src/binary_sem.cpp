// The binary semaphore under SEM_ID and the trace ring's signal.
#include "binary_sem.h"

#include <cerrno>

#include "posix.h"

namespace tasklin {
namespace {

/// Counts a waiter in and out, also when a task deletion unwinds through the wait.
class WaiterCount {
public:
    WaiterCount(int& waiters, const bool& closed, pthread_cond_t& left)
        : waiters_(waiters), closed_(closed), left_(left) {
        ++waiters_;
    }
    ~WaiterCount() {
        if (--waiters_ == 0 && closed_) {
            pthread_cond_broadcast(&left_);
        }
    }
    WaiterCount(const WaiterCount&) = delete;
    WaiterCount& operator=(const WaiterCount&) = delete;

private:
    int& waiters_;
    const bool& closed_;
    pthread_cond_t& left_;
};

}  // namespace

BinarySem::BinarySem(bool available) : available_(available) {
    pthread_mutex_init(&m_, nullptr);
    initMonotonicCond(changed_);
    initMonotonicCond(left_);
}

BinarySem::~BinarySem() {
    pthread_cond_destroy(&left_);
    pthread_cond_destroy(&changed_);
    pthread_mutex_destroy(&m_);
}

BinarySem::Wait BinarySem::take(int32_t timeout) {
    MutexHold hold(m_);
    if (available_) {
        available_ = false;
        return Wait::Taken;
    }
    if (closed_) {
        return Wait::Failed;
    }
    if (timeout == 0) {
        return Wait::TimedOut;
    }
    WaiterCount count(waiters_, closed_, left_);
    timespec deadline{};
    if (timeout > 0) {
        deadline = deadlineAfter(CLOCK_MONOTONIC, timeout);
    }
    CancelWindow window;
    while (!available_ && !closed_) {
        int rc = timeout > 0 ? pthread_cond_timedwait(&changed_, &m_, &deadline)
                             : pthread_cond_wait(&changed_, &m_);
        if (rc == ETIMEDOUT && !available_ && !closed_) {
            return Wait::TimedOut;
        }
    }
    if (closed_) {
        return Wait::Failed;
    }
    available_ = false;
    return Wait::Taken;
}

bool BinarySem::give() {
    MutexHold hold(m_);
    if (available_) {
        return false;
    }
    available_ = true;
    if (waiters_ > 0) {
        pthread_cond_signal(&changed_);
    }
    return true;
}

void BinarySem::close() {
    MutexHold hold(m_);
    closed_ = true;
    pthread_cond_broadcast(&changed_);
    while (waiters_ > 0) {
        pthread_cond_wait(&left_, &m_);
    }
}

}  // namespace tasklin
