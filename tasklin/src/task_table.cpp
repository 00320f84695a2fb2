// Tasks on POSIX threads: the task table, spawn and delete, delays, and the signal-based pause
// that stands in for suspending a thread.
#include "task_table.h"

#include <cxxabi.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <mutex>

#include "hooks.h"
#include "posix.h"
#include "report.h"

namespace tasklin {
namespace {

constexpr int32_t kTableFull = 989;
constexpr int32_t kNoThread = 990;
constexpr int32_t kNotReady = 994;
constexpr int32_t kTerminateFailed = 995;
constexpr int32_t kNotSuspended = 996;
constexpr int32_t kCannotSuspend = 997;
constexpr int32_t kSuspendFailed = 998;
constexpr int32_t kResumeFailed = 999;
// Small stacks overflow in the C library and under the sanitizers; the space is only reserved.
constexpr size_t kMinStack = 256 * 1024;

// Constant-initialized: it lies in zero pages the process touches only where tasks are.
constinit TaskRecord table[kMaxTasks]{};
pthread_mutex_t tableLock;
std::once_flag tableOnce;
int32_t lockDepth = 0;  // under tableLock
int baseNice = 0;

struct TableHold {
    TableHold() {
        std::call_once(tableOnce, [] {
            initRecursiveMutex(tableLock);
            errno = 0;
            int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
            baseNice = errno == 0 ? nice : 0;
            debugTrace("LockTaskList - create task lock 0x%08" PRIxPTR "\n",
                       reinterpret_cast<uintptr_t>(&tableLock));
        });
        pthread_mutex_lock(&tableLock);
    }
    ~TableHold() { pthread_mutex_unlock(&tableLock); }
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;
};

bool validId(int32_t tid) {
    return tid >= 1 && tid < kMaxTasks;
}

/// Clears a record; its incarnation stays so the id's next owner is told apart.
void clearRecord(TaskRecord& rec) {
    std::memset(rec.name, 0, sizeof rec.name);
    rec.inUse = 0;
    rec.suspended = 0;
    rec.threadHandle = pthread_t{};
    rec.hasHandle = 0;
    rec.threadId = 0;
    rec.stackSize = 0;
    rec.entry = nullptr;
    std::memset(rec.arguments, 0, sizeof rec.arguments);
    rec.priority = 0;
    rec.service = 0;
    rec.lockPaused = 0;
}

// The pause: a real-time signal whose handler waits in sigsuspend while the record's pause
// count is positive; a second signal ends that wait. Counts nest, so a task paused by
// taskSuspend and by taskLock runs again only after both are undone.
int pauseSignal() {
    return SIGRTMIN + 4;
}
int resumeSignal() {
    return SIGRTMIN + 5;
}
sigset_t pausedMask;
std::once_flag signalsOnce;

// The signal can land anywhere, also inside a destructor that closes a cancellation window;
// sigsuspend is a cancellation point, so a deletion must not take effect in here: cancellation
// stays off for the whole handler, and the deletion takes effect at the task's next wait.
void onPause(int, siginfo_t* info, void*) {
    const int saved = errno;
    int cancelState;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    auto* rec = static_cast<TaskRecord*>(info->si_value.sival_ptr);
    rec->paused.store(1, std::memory_order_release);
    while (rec->pauseCount.load(std::memory_order_acquire) > 0) {
        sigsuspend(&pausedMask);
    }
    rec->paused.store(0, std::memory_order_release);
    pthread_setcancelstate(cancelState, &cancelState);
    errno = saved;
}

void onResume(int, siginfo_t*, void*) {}

void installSignals() {
    std::call_once(signalsOnce, [] {
        sigfillset(&pausedMask);
        sigdelset(&pausedMask, resumeSignal());
        struct sigaction sa {};
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaddset(&sa.sa_mask, resumeSignal());
        sa.sa_sigaction = onPause;
        sigaction(pauseSignal(), &sa, nullptr);
        struct sigaction sr {};
        sr.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sr.sa_mask);
        sr.sa_sigaction = onResume;
        sigaction(resumeSignal(), &sr, nullptr);
    });
}

/// Pauses a task's thread; another thread's pause is awaited (up to two seconds, after which
/// it takes effect whenever the signal arrives). Answers 0 or the system error.
int pauseThread(TaskRecord& rec, bool self) {
    installSignals();
    if (rec.pauseCount.fetch_add(1, std::memory_order_acq_rel) != 0) {
        return 0;
    }
    sigval value{};
    value.sival_ptr = &rec;
    int rc = pthread_sigqueue(rec.threadHandle, pauseSignal(), value);
    if (rc != 0) {
        rec.pauseCount.fetch_sub(1, std::memory_order_acq_rel);
        return rc;
    }
    if (!self) {
        for (int i = 0; i < 20000 && rec.paused.load(std::memory_order_acquire) == 0; ++i) {
            timespec step{0, 100000};
            nanosleep(&step, nullptr);
        }
    }
    return 0;
}

/// Undoes one pause; the thread runs again when none is left. Answers 0 or the system error.
int resumeThread(TaskRecord& rec) {
    int32_t count = rec.pauseCount.load(std::memory_order_acquire);
    while (count > 0) {
        if (rec.pauseCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
            if (count == 1) {
                sigval value{};
                value.sival_ptr = &rec;
                return pthread_sigqueue(rec.threadHandle, resumeSignal(), value);
            }
            return 0;
        }
    }
    return 0;
}

void finishTask(int32_t id, uint32_t incarnation) {
    TableHold hold;
    TaskRecord& rec = table[id];
    if (rec.inUse && rec.incarnation == incarnation) {
        rec.hasHandle = 0;
        rec.threadHandle = pthread_t{};
        rec.inUse = 0;
    }
}

void* startRoutine(void* parameter) {
    const auto packed = reinterpret_cast<uintptr_t>(parameter);
    const auto id = static_cast<int32_t>(packed & 0xFFFFu);
    const auto incarnation = static_cast<uint32_t>(packed >> 16);
    int ignored;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &ignored);
    TASK_ENTRY entry;
    intptr_t a[10];
    int32_t priority;
    {
        TableHold hold;
        TaskRecord& rec = table[id];
        if (!rec.inUse || (rec.incarnation & 0xFFFFFFFFu) != incarnation) {
            return nullptr;  // deleted before it ran
        }
        rec.threadId = currentThreadId();
        entry = rec.entry;
        std::memcpy(a, rec.arguments, sizeof a);
        priority = rec.priority;
    }
    // Above normal is one step of niceness below the process's; lowering it needs the right to
    // do so, and without it the task runs at normal priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()),
                priority <= 100 ? baseNice - 1 : baseNice);
    setCurrentTaskId(id);
    setErrorWord(0);
    try {
        if (entry != nullptr) {
            entry(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
        }
    } catch (abi::__forced_unwind&) {
        finishTask(id, incarnation);
        throw;
    } catch (...) {
        // No exception leaves a task's thread; the task simply ends.
    }
    finishTask(id, incarnation);
    return reinterpret_cast<void*>(1);
}

}  // namespace

void oskInitTls() {
    // The two slots are thread_local variables that exist in every thread from its start
    // (task id 0, error word 0); nothing is left to allocate.
}

int32_t taskSpawn(const char* name, int32_t priority, int32_t /*options*/, int32_t stackSize,
                  TASK_ENTRY entry, const intptr_t (&args)[10]) {
    oskInitTls();
    int rc = 0;
    int32_t id = 0;
    {
        TableHold hold;
        for (int32_t i = 1; i < kMaxTasks; ++i) {
            if (!table[i].inUse) {
                id = i;
                break;
            }
        }
        if (id == 0) {
            setErrorWord(kTableFull);
            return -1;
        }
        TaskRecord& rec = table[id];
        clearRecord(rec);
        rec.inUse = 1;
        rec.incarnation = (rec.incarnation + 1) & 0xFFFFFFFFu;
        if (name != nullptr) {
            std::strncpy(rec.name, name, sizeof rec.name);
            rec.name[sizeof rec.name - 1] = '\0';
        }
        rec.stackSize = stackSize;
        rec.entry = entry;
        std::memcpy(rec.arguments, args, sizeof rec.arguments);
        rec.priority = priority;
        rec.pauseCount.store(0, std::memory_order_relaxed);
        rec.paused.store(0, std::memory_order_relaxed);

        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        size_t stack = stackSize > 0 ? static_cast<size_t>(stackSize) : 0;
        if (stack != 0) {
            pthread_attr_setstacksize(&attr, stack < kMinStack ? kMinStack : stack);
        }
        const uintptr_t packed =
            (static_cast<uintptr_t>(rec.incarnation) << 16) | static_cast<uintptr_t>(id);
        pthread_t thread;
        // The table stays locked until the handle is stored, so the new thread (which looks at
        // its record first) never sees a record without it.
        rc = pthread_create(&thread, &attr, startRoutine, reinterpret_cast<void*>(packed));
        pthread_attr_destroy(&attr);
        if (rc == 0) {
            rec.threadHandle = thread;
            rec.hasHandle = 1;
        } else {
            clearRecord(rec);
        }
    }
    if (rc != 0) {
        reportSystem("taskSpawn - CreateThread", rc);
        setErrorWord(kNoThread);
        return -1;
    }
    return id;
}

STATUS taskDelete(int32_t tid) {
    if (!validId(tid)) {
        return -1;
    }
    int rc = 0;
    bool self = false;
    {
        TableHold hold;
        TaskRecord& rec = table[tid];
        // The library's own tasks are not the caller's to end: a delete of a stale id that
        // hit one would end tracing or every timer for the rest of the process.
        if (!rec.inUse || rec.service) {
            return -1;
        }
        const bool hadHandle = rec.hasHandle != 0;
        const pthread_t thread = rec.threadHandle;
        self = hadHandle && pthread_equal(thread, pthread_self());
        if (rec.pauseCount.load(std::memory_order_acquire) > 0) {
            // A paused thread could never reach the point where it ends.
            rec.pauseCount.store(1, std::memory_order_release);
            resumeThread(rec);
        }
        clearRecord(rec);
        if (hadHandle && !self) {
            rc = pthread_cancel(thread);
        }
    }
    if (self) {
        pthread_exit(nullptr);  // the record is cleared and the table free again
    }
    if (rc != 0) {
        reportSystem("taskDelete - TerminateThread", rc);
        setErrorWord(kTerminateFailed);
        return -1;
    }
    return 0;
}

STATUS taskDelay(int32_t ticks) {
    if (ticks <= 0) {
        sched_yield();
        return 0;
    }
    timespec deadline = deadlineAfter(CLOCK_MONOTONIC, ticks);
    CancelWindow window;
    // A pause or another signal only interrupts the sleep; it goes on to the same deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    return 0;
}

int32_t taskIdSelf() {
    return currentTaskId();
}

void* oskGetThreadHandle(int32_t tid) {
    if (!validId(tid)) {
        return nullptr;
    }
    TableHold hold;
    const TaskRecord& rec = table[tid];
    if (!rec.inUse || !rec.hasHandle) {
        return nullptr;
    }
    return reinterpret_cast<void*>(rec.threadHandle);
}

void markServiceTask(int32_t tid) {
    if (!validId(tid)) {
        return;
    }
    TableHold hold;
    if (table[tid].inUse) {
        table[tid].service = 1;
    }
}

STATUS taskLock() {
    TableHold hold;
    if (++lockDepth != 1) {
        return 0;
    }
    STATUS result = 0;
    const int32_t self = currentTaskId();
    for (int32_t i = 1; i < kMaxTasks; ++i) {
        TaskRecord& rec = table[i];
        if (!rec.inUse || !rec.hasHandle || i == self || rec.service) {
            continue;
        }
        if (int rc = pauseThread(rec, false); rc != 0) {
            reportSystem("taskLock - SuspendThread", rc);
            setErrorWord(kResumeFailed);
            result = -1;
        } else {
            rec.lockPaused = 1;
        }
    }
    return result;
}

STATUS taskUnlock() {
    TableHold hold;
    if (lockDepth <= 0) {
        return 0;
    }
    if (--lockDepth != 0) {
        return 0;
    }
    STATUS result = 0;
    for (int32_t i = 1; i < kMaxTasks; ++i) {
        TaskRecord& rec = table[i];
        if (!rec.inUse || !rec.lockPaused) {
            continue;
        }
        rec.lockPaused = 0;
        if (int rc = resumeThread(rec); rc != 0) {
            reportSystem("taskUnlock - ResumeThread", rc);
            setErrorWord(kResumeFailed);
            result = -1;
        }
    }
    return result;
}

int32_t taskLockDepth() {
    TableHold hold;
    return lockDepth;
}

STATUS taskPriorityQuery(int32_t /*tid*/, int32_t* priority) {
    if (priority != nullptr) {
        *priority = 100;
    }
    return 0;
}

STATUS taskPriorityChange(int32_t /*tid*/, int32_t /*priority*/) {
    return 0;
}

STATUS taskSuspend(int32_t tid) {
    const int32_t self = currentTaskId();
    if (tid == 0 || (tid == self && self != 0)) {
        if (self == 0) {
            return -1;  // a thread that is not a task could never be resumed
        }
        TaskRecord* rec;
        {
            TableHold hold;
            rec = &table[self];
            rec->suspended = 1;
        }
        if (int rc = pauseThread(*rec, true); rc != 0) {
            {
                TableHold hold;
                rec->suspended = 0;
            }
            reportSystem("taskSuspend - SuspendThread self", rc);
            setErrorWord(kSuspendFailed);
            return -1;
        }
        return 0;
    }
    if (!validId(tid)) {
        return -1;
    }
    int rc;
    {
        TableHold hold;
        TaskRecord& rec = table[tid];
        if (!rec.inUse || rec.suspended || !rec.hasHandle) {
            setErrorWord(kCannotSuspend);
            return -1;
        }
        rc = pauseThread(rec, false);
        if (rc == 0) {
            rec.suspended = 1;
        }
    }
    if (rc != 0) {
        reportSystem("taskSuspend - SuspendThread", rc);
        setErrorWord(kSuspendFailed);
        return -1;
    }
    return 0;
}

STATUS taskResume(int32_t tid) {
    if (!validId(tid)) {
        return -1;
    }
    int rc;
    {
        TableHold hold;
        TaskRecord& rec = table[tid];
        if (!rec.inUse || !rec.suspended) {
            setErrorWord(kNotSuspended);
            return -1;
        }
        rec.suspended = 0;
        rc = resumeThread(rec);
    }
    if (rc != 0) {
        reportSystem("taskResume - ResumeThread", rc);
        setErrorWord(kResumeFailed);
        return -1;
    }
    return 0;
}

void taskEnd() {
    const int32_t self = currentTaskId();
    if (self == 0) {
        return;
    }
    {
        TableHold hold;
        clearRecord(table[self]);
    }
    pthread_exit(reinterpret_cast<void*>(1));
}

STATUS taskIdInUse(int32_t tid) {
    if (!validId(tid)) {
        return -1;
    }
    TableHold hold;
    return table[tid].inUse ? 0 : -1;
}

STATUS taskSuspendedCheck(int32_t tid) {
    if (!validId(tid)) {
        return -1;
    }
    TableHold hold;
    return table[tid].inUse && table[tid].suspended ? 0 : -1;
}

STATUS taskReadyCheck(int32_t tid) {
    if (!validId(tid)) {
        return -1;
    }
    TableHold hold;
    if (table[tid].inUse && !table[tid].suspended) {
        return 0;
    }
    setErrorWord(kNotReady);
    return -1;
}

STATUS taskKill(int32_t tid) {
    return taskDelete(tid);
}

int32_t taskIdByName(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    TableHold hold;
    for (int32_t i = 1; i < kMaxTasks; ++i) {
        if (table[i].inUse && std::strncmp(table[i].name, name, sizeof table[i].name) == 0) {
            return i;
        }
    }
    return -1;
}

TaskRecord* taskRecordOf(int32_t tid) {
    if (tid < 0 || tid >= kMaxTasks) {
        return nullptr;
    }
    return &table[tid];
}

int32_t errorWordGet() {
    return errorWord();
}

}  // namespace tasklin
