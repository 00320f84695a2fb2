// Small RAII helpers over POSIX threads: locks, monotonic deadlines and cancellation windows.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

namespace tasklin {

/// Holds a pthread mutex for a scope.
class MutexHold {
public:
    explicit MutexHold(pthread_mutex_t& m) : m_(m) { pthread_mutex_lock(&m_); }
    ~MutexHold() { pthread_mutex_unlock(&m_); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    pthread_mutex_t& m_;
};

/// Lets a deleted task end here: tasks run with cancellation off and open it only around the
/// library's own waits, where no lock of the library is left half-changed. Other threads keep
/// their cancellation state.
class CancelWindow {
public:
    CancelWindow();
    ~CancelWindow();
    CancelWindow(const CancelWindow&) = delete;
    CancelWindow& operator=(const CancelWindow&) = delete;
    /// True in a task: cancellation is on until the window closes.
    bool opened() const { return changed_; }

private:
    int old_;
    bool changed_;
};

/// Now plus the given milliseconds on the given clock.
timespec deadlineAfter(clockid_t clock, int64_t ms);
/// Initialises a condition variable that waits on CLOCK_MONOTONIC.
void initMonotonicCond(pthread_cond_t& cond);
/// Initialises a recursive mutex.
void initRecursiveMutex(pthread_mutex_t& m);

}  // namespace tasklin
