// Lock classes that own one semaphore each: QvkSem, the mutex QvkLock and the signal QvkSignal.
#pragma once

#include <atomic>

#include "tasklin/export.h"
#include "tasklin/sem.h"

/// Owns one semaphore (a mutex or a binary semaphore, initially empty) and counts the
/// successful takes minus gives. A copy gets a new semaphore of the same kind; assignment
/// changes nothing. When the semaphore could not be created, take answers -1 and give does
/// nothing.
class TASKLIN_API QvkSem {
public:
    QvkSem(unsigned char mutex, int options);
    QvkSem(const QvkSem& other);
    ~QvkSem();
    QvkSem& operator=(const QvkSem& other);

    /// semTake with the time-out; on success the depth goes up by one.
    int take(int timeout);
    /// semGive; when that succeeds, the depth goes down by one when it is positive.
    void give();
    /// 1 while the depth is positive, else 0.
    unsigned char isLocked();

protected:
    void Construct(unsigned char mutex, int options);

    SEM_ID sem_;
    unsigned char mutex_;
    int options_;
    std::atomic<int> depth_;
};

/// A recursive mutex.
class TASKLIN_API QvkLock : public QvkSem {
public:
    QvkLock(int options = 9);
    QvkLock(const QvkLock& other);
    ~QvkLock();
    QvkLock& operator=(const QvkLock& other);

    int lock(int timeout);
    void unlock();
};

/// A binary semaphore, initially empty.
class TASKLIN_API QvkSignal : public QvkSem {
public:
    QvkSignal(int options = 0);
    QvkSignal(const QvkSignal& other);
    ~QvkSignal();
    QvkSignal& operator=(const QvkSignal& other);

    int wait(int timeout);
    void signal();
};
