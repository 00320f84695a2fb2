// The record behind a SEM_ID and the library-internal semaphore operations.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "binary_sem.h"
#include "fast_mutex.h"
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
STATUS semTake(SEM_ID sem, int32_t timeout);
STATUS semGive(SEM_ID sem);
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
