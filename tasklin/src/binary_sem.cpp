// The binary semaphore under SEM_ID and the trace ring's signal.
#include "binary_sem.h"

#include <cerrno>

#include "posix.h"

namespace tasklin {
namespace {

/// Counts a sleeper in and out, also when a task deletion unwinds through the wait.
class SleeperCount {
public:
    SleeperCount(std::atomic<int32_t>& sleepers, const bool& closed, pthread_cond_t& left)
        : sleepers_(sleepers), closed_(closed), left_(left) {
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
    }
    ~SleeperCount() {
        if (sleepers_.fetch_sub(1, std::memory_order_seq_cst) == 1 && closed_) {
            pthread_cond_broadcast(&left_);
        }
    }
    SleeperCount(const SleeperCount&) = delete;
    SleeperCount& operator=(const SleeperCount&) = delete;

private:
    std::atomic<int32_t>& sleepers_;
    const bool& closed_;
    pthread_cond_t& left_;
};

}  // namespace

BinarySem::BinarySem(bool available) : count_(available ? 1 : 0) {
    pthread_mutex_init(&m_, nullptr);
    initMonotonicCond(changed_);
    initMonotonicCond(left_);
}

BinarySem::~BinarySem() {
    pthread_cond_destroy(&left_);
    pthread_cond_destroy(&changed_);
    pthread_mutex_destroy(&m_);
}

bool BinarySem::tryTake() {
    int32_t one = 1;
    return count_.compare_exchange_strong(one, 0, std::memory_order_seq_cst);
}

BinarySem::Wait BinarySem::take(int32_t timeout) {
    if (tryTake()) {
        return Wait::Taken;
    }
    MutexHold hold(m_);
    if (closed_) {
        return Wait::Failed;
    }
    if (timeout == 0) {
        return tryTake() ? Wait::Taken : Wait::TimedOut;
    }
    timespec deadline{};
    if (timeout > 0) {
        deadline = deadlineAfter(CLOCK_MONOTONIC, timeout);
    }
    // Counted before the last look at the count: a give either is seen here or sees us.
    SleeperCount sleeper(sleepers_, closed_, left_);
    CancelWindow window;
    for (;;) {
        if (tryTake()) {
            return Wait::Taken;
        }
        if (closed_) {
            return Wait::Failed;
        }
        const int rc = timeout > 0 ? pthread_cond_timedwait(&changed_, &m_, &deadline)
                                   : pthread_cond_wait(&changed_, &m_);
        if (rc == ETIMEDOUT) {
            if (tryTake()) {
                return Wait::Taken;
            }
            return closed_ ? Wait::Failed : Wait::TimedOut;
        }
    }
}

bool BinarySem::give() {
    int32_t zero = 0;
    if (!count_.compare_exchange_strong(zero, 1, std::memory_order_seq_cst)) {
        return false;  // already available
    }
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
        MutexHold hold(m_);
        pthread_cond_signal(&changed_);
    }
    return true;
}

void BinarySem::close() {
    MutexHold hold(m_);
    closed_ = true;
    pthread_cond_broadcast(&changed_);
    while (sleepers_.load(std::memory_order_seq_cst) > 0) {
        pthread_cond_wait(&left_, &m_);
    }
}

}  // namespace tasklin
