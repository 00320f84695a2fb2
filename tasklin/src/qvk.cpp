// The lock classes: each object owns one semaphore and counts its takes minus gives.
#include "tasklin/qvk.h"

// Wraps one semaphore per object, with QvkLock choosing a mutex and QvkSignal a binary semaphore.
// Copying makes a new semaphore with the same kind and options, and assignment changes nothing, so
// no two objects share a handle and each destructor deletes its own. If creation fails the handle
// stays null: take then answers -1 and give does nothing.
QvkSem::QvkSem(unsigned char mutex, int options)
    : sem_(nullptr), mutex_(0), options_(0), depth_(0) {
    Construct(mutex, options);
}

QvkSem::QvkSem(const QvkSem& other) : sem_(nullptr), mutex_(0), options_(0), depth_(0) {
    Construct(other.mutex_, other.options_);
}

QvkSem::~QvkSem() {
    if (sem_ != nullptr) {
        semDelete(sem_);
    }
}

QvkSem& QvkSem::operator=(const QvkSem&) {
    return *this;
}

void QvkSem::Construct(unsigned char mutex, int options) {
    mutex_ = mutex;
    options_ = options;
    depth_.store(0, std::memory_order_relaxed);
    // The binary semaphore is created with 0. Any earlier handle would be overwritten without
    // being deleted, so this runs once per object, from a constructor.
    sem_ = mutex != 0 ? semMCreatez(options) : semBCreatez(options, 0);
}

int QvkSem::take(int timeout) {
    if (sem_ == nullptr) {
        return -1;
    }
    const int rc = semTake(sem_, timeout);
    if (rc == 0) {
        depth_.fetch_add(1, std::memory_order_relaxed);
    }
    return rc;
}

void QvkSem::give() {
    if (sem_ == nullptr) {
        return;
    }
    if (semGive(sem_) != 0) {
        return;  // refused (a mutex the caller does not hold): nothing was released
    }
    int depth = depth_.load(std::memory_order_relaxed);
    // The depth stops at zero: a signal given before any wait leaves it at 0, and the wait that
    // follows raises it to 1. A failed exchange reloads depth, so the test is repeated on the
    // current value.
    while (depth > 0 &&
           !depth_.compare_exchange_weak(depth, depth - 1, std::memory_order_relaxed)) {
    }
}

unsigned char QvkSem::isLocked() {
    return depth_.load(std::memory_order_relaxed) > 0 ? 1 : 0;
}

QvkLock::QvkLock(int options) : QvkSem(1, options) {}
QvkLock::QvkLock(const QvkLock& other) : QvkSem(other) {}
QvkLock::~QvkLock() = default;
QvkLock& QvkLock::operator=(const QvkLock&) {
    return *this;
}
int QvkLock::lock(int timeout) {
    return take(timeout);
}
void QvkLock::unlock() {
    give();
}

QvkSignal::QvkSignal(int options) : QvkSem(0, options) {}
QvkSignal::QvkSignal(const QvkSignal& other) : QvkSem(other) {}
QvkSignal::~QvkSignal() = default;
QvkSignal& QvkSignal::operator=(const QvkSignal&) {
    return *this;
}
int QvkSignal::wait(int timeout) {
    return take(timeout);
}
void QvkSignal::signal() {
    give();
}
