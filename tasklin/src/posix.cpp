// RAII helpers over POSIX threads.
#include "posix.h"

#include "hooks.h"

namespace tasklin {

// Wraps thread cancellation, deadlines and the setup of conditions and mutexes. The window's
// destructor puts back the state found here, so an inner window leaves an outer one open.
CancelWindow::CancelWindow() : old_(PTHREAD_CANCEL_DISABLE), changed_(currentTaskId() != 0) {
    if (changed_) {
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old_);
    }
}

CancelWindow::~CancelWindow() {
    if (changed_) {
        int ignored;
        pthread_setcancelstate(old_, &ignored);
    }
}

timespec deadlineAfter(clockid_t clock, int64_t ms) {
    timespec ts{};
    clock_gettime(clock, &ts);
    ts.tv_sec += static_cast<time_t>(ms / 1000);
    ts.tv_nsec += static_cast<long>((ms % 1000) * 1000000);
    // One carry is enough for a non-negative ms: 1500 ms added at 700000000 ns gives 1200000000
    // ns, which becomes one more second and 200000000 ns.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

void initMonotonicCond(pthread_cond_t& cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Deadlines for this condition must come from the same clock, as in msgQReceive.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond, &attr);
    pthread_condattr_destroy(&attr);
}

void initRecursiveMutex(pthread_mutex_t& m) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m, &attr);
    pthread_mutexattr_destroy(&attr);
}

}  // namespace tasklin
