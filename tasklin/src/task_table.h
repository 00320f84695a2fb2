// The task table and the task operations, exported and library-internal.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "tasklin/task.h"

namespace tasklin {

constexpr int32_t kMaxTasks = 8192;  // ids 1..8191; 0 is never given out

struct TaskRecord {
    char name[32];
    int32_t inUse;
    int32_t suspended;
    pthread_t threadHandle;
    int32_t hasHandle;
    int32_t threadId;
    int32_t stackSize;
    TASK_ENTRY entry;
    intptr_t arguments[10];
    // Linux side: the requested priority, the incarnation of the id (so a thread that ends
    // after its id was given out again leaves the new record alone), whether it is one of the
    // library's own service tasks, and the pause state of the signal-based suspension.
    int32_t priority;
    uint32_t incarnation;
    int32_t service;
    std::atomic<int32_t> pauseCount;
    std::atomic<int32_t> paused;
    int32_t lockPaused;  // paused by taskLock, resumed by taskUnlock
};

int32_t taskSpawn(const char* name, int32_t priority, int32_t options, int32_t stackSize,
                  TASK_ENTRY entry, const intptr_t (&args)[10]);
STATUS taskDelete(int32_t tid);
STATUS taskDelay(int32_t ticks);
int32_t taskIdSelf();
void oskInitTls();
void* oskGetThreadHandle(int32_t tid);

/// Marks a task as one of the library's own (tracing, timers): taskLock leaves it running,
/// since it may hold the library's locks.
void markServiceTask(int32_t tid);

STATUS taskLock();
STATUS taskUnlock();
int32_t taskLockDepth();
STATUS taskPriorityQuery(int32_t tid, int32_t* priority);
STATUS taskPriorityChange(int32_t tid, int32_t priority);
STATUS taskSuspend(int32_t tid);
STATUS taskResume(int32_t tid);
void taskEnd();
STATUS taskIdInUse(int32_t tid);
STATUS taskSuspendedCheck(int32_t tid);
STATUS taskReadyCheck(int32_t tid);
STATUS taskKill(int32_t tid);
int32_t taskIdByName(const char* name);
TaskRecord* taskRecordOf(int32_t tid);
int32_t errorWordGet();

}  // namespace tasklin
