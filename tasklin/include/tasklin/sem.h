// Binary and mutual-exclusion semaphores of the kernel interface.
#pragma once

#include <stdint.h>

#include "tasklin/export.h"
#include "tasklin/task.h"

#ifdef __cplusplus
extern "C" {
#endif

/// A semaphore; null is no semaphore.
typedef struct SemRecord* SEM_ID;

/// Time-out that waits without limit.
#define WAIT_FOREVER (-1)
/// Time-out that only tests.
#define NO_WAIT 0

/// A binary semaphore, available when initial is 1 and empty otherwise; null with error word
/// 798 (no memory) or 799 (not created). Options are unused.
TASKLIN_API SEM_ID semBCreatez(int32_t options, int32_t initial);
/// As semBCreatez, and the semaphore enters the debug list that semShow prints with the given
/// source place (the text is kept by pointer, not copied).
TASKLIN_API SEM_ID semBCreateX(const char* file, int32_t line, int32_t options, int32_t initial);
/// A recursive mutex; null with error word 796 (no memory).
TASKLIN_API SEM_ID semMCreatez(int32_t options);
/// As semMCreatez, and the mutex enters the debug list.
TASKLIN_API SEM_ID semMCreateX(const char* file, int32_t line, int32_t options);

/// Takes a semaphore, waiting up to the time-out in ticks (-1 without limit, 0 only tests).
/// A mutex already held by the caller is taken again at once. -1 with error word 793 when the
/// time-out passed, 794 when the wait failed (the semaphore was deleted meanwhile). A null id
/// returns 0.
TASKLIN_API STATUS semTake(SEM_ID sem, int32_t timeout);
/// Gives a semaphore: a binary one becomes available (-1 with error word 779 when it already
/// was); a mutex loses one hold of the caller (-1 when the caller does not hold it).
TASKLIN_API STATUS semGive(SEM_ID sem);
/// Exactly semGive.
TASKLIN_API STATUS semFlush(SEM_ID sem);
/// Frees a semaphore. Waiters of a binary semaphore wake with -1 (error word 794). A mutex held
/// or waited for by another thread is not freed (-1).
TASKLIN_API STATUS semDelete(SEM_ID sem);
/// Lists the debug list to the debugger output, newest first.
TASKLIN_API void semShow(void);

/// Puts a semaphore at the head of the debug list.
TASKLIN_API void addSem(SEM_ID sem);
/// Takes a semaphore out of the debug list when it is in it.
TASKLIN_API void remSem(SEM_ID sem);
/// Takes the debug-list lock, creating it when there is none.
TASKLIN_API STATUS lockSem(void);
/// Gives the debug-list lock.
TASKLIN_API STATUS unlockSem(void);
/// Deletes the debug-list lock; a later lockSem creates a new one.
TASKLIN_API STATUS semCleanLock(void);

#ifdef __cplusplus
}
#endif
