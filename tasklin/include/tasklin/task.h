// Tasks, per-thread state and the tick clock of the kernel interface.
#pragma once

#include <stdint.h>

#include "tasklin/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/// Status result of the library: 0 for success, -1 for failure with the reason in the
/// calling thread's error word.
typedef int32_t STATUS;

/// Entry routine of a task; the ten arguments are pointer-sized so they can carry pointers.
/// Its result is ignored.
typedef int32_t (*TASK_ENTRY)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                              intptr_t, intptr_t, intptr_t);

/// Starts a task on a new thread. The name keeps at most 31 characters (null is an empty
/// name); priority 100 or less runs above normal, larger at normal priority; stack size 0 is
/// the system default; options are accepted and unused. Returns the task id 1..8191, or -1
/// with error word 989 (table full) or 990 (thread not created).
TASKLIN_API int32_t taskSpawn(const char* name, int32_t priority, int32_t options,
                              int32_t stackSize, TASK_ENTRY entry, intptr_t arg1, intptr_t arg2,
                              intptr_t arg3, intptr_t arg4, intptr_t arg5, intptr_t arg6,
                              intptr_t arg7, intptr_t arg8, intptr_t arg9, intptr_t arg10);

/// Deletes a task: its id is free at once and its thread ends at its next wait inside the
/// library (delay, semaphore, queue, socket) or when its entry returns. A task deleting itself
/// ends at once. -1 for an id outside 1..8191, not in use, or one of the library's own tasks
/// ("Tracing", "OskTimerThread"), with the error word untouched.
TASKLIN_API STATUS taskDelete(int32_t tid);

/// Sleeps for the given number of ticks (milliseconds); 0 (or less) only yields.
TASKLIN_API STATUS taskDelay(int32_t ticks);

/// The calling task's id; 0 in a thread that taskSpawn did not start.
TASKLIN_API int32_t taskIdSelf(void);

/// Milliseconds since system start; wraps after 2^32.
TASKLIN_API uint32_t tickGet(void);

/// Ticks per second: always 1000.
TASKLIN_API int32_t sysClkRateGet(void);

/// Allocates the two per-thread slots (task id, error word) when they do not exist yet.
TASKLIN_API void oskInitTls(void);

/// The thread handle of a running task (its pthread_t), or null when the id is outside
/// 1..8191 or the task does not run.
TASKLIN_API void* oskGetThreadHandle(int32_t tid);

#ifdef __cplusplus
}
#endif
