// The format manager's one recursive lock: a Tasklin mutex with a count of its takes.
#pragma once

#include <atomic>
#include <cstdint>

struct SemRecord;

namespace ferlix {

class ManagerLock {
public:
    /// Creates the mutex (options 9). When it cannot be created, Lock and UnLock do nothing.
    ManagerLock();
    /// Deletes the mutex.
    ~ManagerLock();
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

    /// Waits without limit; a thread that holds the lock takes it again at once.
    void Lock();
    void UnLock();
    int32_t GetTakeCount() const { return takes_.load(std::memory_order_relaxed); }

private:
    SemRecord* sem_ = nullptr;
    std::atomic<int32_t> takes_{0};
};

/// Holds the lock for a scope.
class ScopedManagerLock {
public:
    explicit ScopedManagerLock(ManagerLock& lock) : lock_(lock) { lock_.Lock(); }
    ~ScopedManagerLock() { lock_.UnLock(); }
    ScopedManagerLock(const ScopedManagerLock&) = delete;
    ScopedManagerLock& operator=(const ScopedManagerLock&) = delete;

private:
    ManagerLock& lock_;
};

}  // namespace ferlix
