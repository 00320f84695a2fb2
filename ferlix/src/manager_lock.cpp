// The format manager's one recursive lock: a Tasklin mutex with a count of its takes.
#include "manager_lock.h"

#include "tasklin/sem.h"

namespace ferlix {

ManagerLock::ManagerLock() : sem_(semMCreatez(9)) {}

ManagerLock::~ManagerLock() {
    if (sem_ != nullptr) {
        semDelete(sem_);
    }
}

void ManagerLock::Lock() {
    if (sem_ != nullptr && semTake(sem_, WAIT_FOREVER) == 0) {
        takes_.fetch_add(1, std::memory_order_relaxed);
    }
}

void ManagerLock::UnLock() {
    if (sem_ == nullptr) {
        return;
    }
    semGive(sem_);
    int32_t n = takes_.load(std::memory_order_relaxed);
    while (n > 0 && !takes_.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
}

}  // namespace ferlix
