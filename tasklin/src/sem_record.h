// The record behind a SEM_ID and the library-internal semaphore operations.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "binary_sem.h"
#include "fast_mutex.h"
#include "hooks.h"
#include "report.h"
#include "tasklin/sem.h"

struct SemRecord {
    int32_t type;                        // kSemBinary, kSemMutex; anything else is a corrupt record
    tasklin::BinarySem* handle;          // binary: the semaphore; mutex: null
    tasklin::FastMutex criticalSection;  // mutex: the lock itself (recursive)
    const char* sourceFile;
    int32_t sourceLine;
    SemRecord* next;
    SemRecord* previous;
};

namespace tasklin {

constexpr int32_t kSemBinary = 1;
constexpr int32_t kSemMutex = 2;

SEM_ID semBCreatez(int32_t options, int32_t initial);
SEM_ID semBCreateX(const char* file, int32_t line, int32_t options, int32_t initial);
SEM_ID semMCreatez(int32_t options);
SEM_ID semMCreateX(const char* file, int32_t line, int32_t options);

constexpr int32_t kSemTimedOut = 793;
constexpr int32_t kSemWaitFailed = 794;
constexpr int32_t kSemGiveFailed = 779;

// Take and give are inline: the formatter engine takes its mutex on every operation, and an
// uncontended pair should cost little more than the bare lock.

inline STATUS semTake(SEM_ID sem, int32_t timeout) {
    setErrorWord(0);
    if (sem == nullptr) {
        return 0;
    }
    if (sem->type == kSemMutex) {
        if (sem->criticalSection.lock(timeout) == FastMutex::Result::Taken) {
            return 0;
        }
        setErrorWord(kSemTimedOut);
        return -1;
    }
    if (sem->type == kSemBinary) {
        if (sem->handle == nullptr) {
            return 0;
        }
        switch (sem->handle->take(timeout)) {
            case BinarySem::Wait::Taken:
                return 0;
            case BinarySem::Wait::TimedOut:
                setErrorWord(kSemTimedOut);
                return -1;
            case BinarySem::Wait::Failed:
                setErrorWord(kSemWaitFailed);
                return -1;
        }
        return -1;
    }
    reportPlain("semTake - corrupt sem type");
    return -1;
}

inline STATUS semGive(SEM_ID sem) {
    if (sem == nullptr) {
        reportPlain("semGive - corrupt semaphore");
        return -1;
    }
    if (sem->type == kSemMutex) {
        // A give by a thread that does not hold it would corrupt the holder's lock: refused.
        return sem->criticalSection.unlock() ? 0 : -1;
    }
    if (sem->type == kSemBinary) {
        if (sem->handle == nullptr || !sem->handle->give()) {
            setErrorWord(kSemGiveFailed);
            return -1;
        }
        return 0;
    }
    reportPlain("semGive - corrupt sem type");
    return -1;
}
STATUS semDelete(SEM_ID sem);
void semShow();
void addSem(SEM_ID sem);
void remSem(SEM_ID sem);
STATUS lockSem();
STATUS unlockSem();
STATUS semCleanLock();

/// Live semaphores of each kind, as semShow counts them.
int32_t binaryCount();
int32_t mutexCount();

}  // namespace tasklin
