// Binary and mutex semaphores, and the debug list of semaphores made with their source place.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <new>

#include "hooks.h"
#include "posix.h"
#include "report.h"
#include "sem_record.h"

namespace tasklin {
namespace {

// Creates and deletes semaphore records, counts the live ones by kind, and keeps a debug list of
// those made through semBCreateX and semMCreateX. The list is guarded by a mutex semaphore of the
// same library, made on first use by currentListLock and dropped by semCleanLock. That lock is
// counted as a live mutex but is never put on the list. Deleting a record takes it off the list
// before it is freed.
std::atomic<int32_t> liveBinary{0};
std::atomic<int32_t> liveMutex{0};

// Debug list, newest first; changed only under the list lock.
SemRecord* listHead = nullptr;
std::atomic<SemRecord*> listLock{nullptr};
std::mutex listLockCreation;
std::atomic<bool> listCleaning{false};

constexpr int32_t kNoMemoryMutex = 796;
constexpr int32_t kNoMemoryBinary = 798;

SemRecord* newRecord() {
    auto* rec = new (std::nothrow) SemRecord{};
    return rec;
}

SemRecord* currentListLock() {
    SemRecord* lock = listLock.load(std::memory_order_acquire);
    if (lock != nullptr) {
        return lock;
    }
    std::lock_guard<std::mutex> guard(listLockCreation);
    // Looked up again because another thread may have made the lock while this one waited for the
    // guard.
    lock = listLock.load(std::memory_order_acquire);
    if (lock == nullptr) {
        ErrorWordKeeper keep;
        // semMCreateX would not do here: it adds its record to the list, which needs this very
        // lock and would come back to the guard already held. The keeper restores the error word
        // that semMCreatez clears. If creation fails, null is stored and the next call tries
        // again.
        lock = semMCreatez(0);
        listLock.store(lock, std::memory_order_release);
    }
    return lock;
}

}  // namespace

SEM_ID semBCreatez(int32_t /*options*/, int32_t initial) {
    setErrorWord(0);
    SemRecord* rec = newRecord();
    debugTrace("semBCreate - SEMSTUFF 0x%08" PRIxPTR "\n", reinterpret_cast<uintptr_t>(rec));
    if (rec == nullptr) {
        reportPlain("semBCreate - unable to allocate semaphore");
        // Set after the report, so nothing done while reporting can replace it. The caller can
        // tell a missing record (798) from a missing semaphore object (799).
        setErrorWord(kNoMemoryBinary);
        return nullptr;
    }
    rec->type = kSemBinary;
    // Only an initial value of exactly 1 passes true; 0 and 2 both pass false.
    rec->handle = new (std::nothrow) BinarySem(initial == 1);
    if (rec->handle == nullptr) {
        reportSystem("semBCreate - CreateSemaphore", ENOMEM);
        setErrorWord(799);
        delete rec;
        return nullptr;
    }
    // Counted once both allocations have succeeded, so the failure paths have no count to undo.
    liveBinary.fetch_add(1, std::memory_order_relaxed);
    return rec;
}

SEM_ID semMCreatez(int32_t /*options*/) {
    setErrorWord(0);
    SemRecord* rec = newRecord();
    if (rec == nullptr) {
        reportPlain("semMCreate - unable to allocate mutex");
        setErrorWord(kNoMemoryMutex);
        return nullptr;
    }
    rec->type = kSemMutex;
    liveMutex.fetch_add(1, std::memory_order_relaxed);
    return rec;
}

SEM_ID semBCreateX(const char* file, int32_t line, int32_t options, int32_t initial) {
    SEM_ID rec = semBCreatez(options, initial);
    if (rec != nullptr) {
        rec->sourceFile = file;
        rec->sourceLine = line;
        tasklin::addSem(rec);
    }
    return rec;
}

SEM_ID semMCreateX(const char* file, int32_t line, int32_t options) {
    SEM_ID rec = semMCreatez(options);
    if (rec != nullptr) {
        rec->sourceFile = file;
        rec->sourceLine = line;
        tasklin::addSem(rec);
    }
    return rec;
}

STATUS semDelete(SEM_ID sem) {
    if (sem == nullptr) {
        reportPlain("semDelete - NULL SEM_ID");
        return -1;
    }
    if (sem->type == kSemMutex &&
        (sem->criticalSection.heldByOther() || sem->criticalSection.waiters() > 0)) {
        // Freeing a lock another thread holds would leave it to unlock freed memory, and one
        // that another thread waits for would leave it asleep on freed memory.
        reportPlain("semDelete - mutex in use");
        return -1;
    }
    debugTrace("semDelete - SEM 0x%08" PRIxPTR "\n", reinterpret_cast<uintptr_t>(sem));
    if (sem->type == kSemMutex) {
        liveMutex.fetch_sub(1, std::memory_order_relaxed);
    } else {
        liveBinary.fetch_sub(1, std::memory_order_relaxed);
        if (sem->type == kSemBinary && sem->handle != nullptr) {
            sem->handle->close();
            delete sem->handle;
            sem->handle = nullptr;
        }
    }
    // While semCleanLock deletes the list lock, remSem is skipped: its lockSem call would create a
    // new list lock just to look for a record that was never listed.
    if (!listCleaning.load(std::memory_order_acquire)) {
        tasklin::remSem(sem);
    }
    delete sem;
    return 0;
}

void addSem(SEM_ID sem) {
    if (sem == nullptr) {
        return;
    }
    // Taking the list lock can change the error word, and the caller should still see the one left
    // by the creation.
    ErrorWordKeeper keep;
    lockSem();
    sem->previous = nullptr;
    sem->next = listHead;
    if (listHead != nullptr) {
        listHead->previous = sem;
    }
    listHead = sem;
    unlockSem();
}

void remSem(SEM_ID sem) {
    if (sem == nullptr) {
        return;
    }
    ErrorWordKeeper keep;
    lockSem();
    // A record that was never listed has no previous and is not the head, so it is left alone. The
    // head has no previous either, hence the first test. Clearing both links below makes a second
    // removal harmless.
    if (listHead == sem || sem->previous != nullptr) {
        if (sem->previous != nullptr) {
            sem->previous->next = sem->next;
        } else {
            listHead = sem->next;
        }
        if (sem->next != nullptr) {
            sem->next->previous = sem->previous;
        }
        sem->next = nullptr;
        sem->previous = nullptr;
    }
    unlockSem();
}

STATUS lockSem() {
    return tasklin::semTake(currentListLock(), WAIT_FOREVER);
}

STATUS unlockSem() {
    // Reads the pointer directly, since a release should never create a lock.
    return tasklin::semGive(listLock.load(std::memory_order_acquire));
}

STATUS semCleanLock() {
    SemRecord* old;
    {
        std::lock_guard<std::mutex> guard(listLockCreation);
        // Swapped out under the creation guard, so it cannot cross with currentListLock making
        // one; the next lockSem then makes a fresh lock.
        old = listLock.exchange(nullptr, std::memory_order_acq_rel);
    }
    listCleaning.store(true, std::memory_order_release);
    // If no list lock was ever made, semDelete gets null, reports it and answers -1.
    STATUS rc = tasklin::semDelete(old);
    listCleaning.store(false, std::memory_order_release);
    return rc;
}

void semShow() {
    // Taken before the counts are read, so the list lock is among them: with one binary semaphore
    // alive, the line reads Total 2 Binary 1 Mutexes 1.
    lockSem();
    // debugTrace writes nothing while the switch is off, so it is forced on for the listing and
    // put back afterwards.
    const bool was = setDebugSwitch(true);
    const int32_t binary = liveBinary.load(std::memory_order_relaxed);
    const int32_t mutexes = liveMutex.load(std::memory_order_relaxed);
    debugTrace("semShow - allocated semaphores - Total %d Binary %d Mutexes %d\n", binary + mutexes,
               binary, mutexes);
    for (SemRecord* rec = listHead; rec != nullptr; rec = rec->next) {
        debugTrace("%s(%d) : sem 0x%08" PRIxPTR " %s\n",
                   rec->sourceFile != nullptr ? rec->sourceFile : "no file", rec->sourceLine,
                   reinterpret_cast<uintptr_t>(rec), rec->type == kSemMutex ? "Mutex " : "Binary");
    }
    setDebugSwitch(was);
    unlockSem();
}

int32_t binaryCount() {
    return liveBinary.load(std::memory_order_relaxed);
}
int32_t mutexCount() {
    return liveMutex.load(std::memory_order_relaxed);
}

}  // namespace tasklin
