// Semaphore costs: an uncontended take and give against a bare mutex, four threads contending
// for one lock, and a ping-pong between two tasks on binary semaphores against the same
// ping-pong on a condition variable.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tasklin/tasklin.h"

namespace {

// Every timed call is checked: a benchmark whose calls fail stops with an error.
#define CHECKED(call, what)                  \
    if ((call) != 0) {                       \
        state.SkipWithError(what " failed"); \
        break;                               \
    }

void BM_PthreadMutexLockUnlock(benchmark::State& state) {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    for (auto _ : state) {
        CHECKED(pthread_mutex_lock(&m), "pthread_mutex_lock");
        CHECKED(pthread_mutex_unlock(&m), "pthread_mutex_unlock");
    }
    pthread_mutex_destroy(&m);
}
BENCHMARK(BM_PthreadMutexLockUnlock);

void BM_PthreadRecursiveMutexLockUnlock(benchmark::State& state) {
    pthread_mutex_t m;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m, &attr);
    for (auto _ : state) {
        CHECKED(pthread_mutex_lock(&m), "pthread_mutex_lock");
        CHECKED(pthread_mutex_unlock(&m), "pthread_mutex_unlock");
    }
    pthread_mutex_destroy(&m);
    pthread_mutexattr_destroy(&attr);
}
BENCHMARK(BM_PthreadRecursiveMutexLockUnlock);

void BM_SemTakeGiveMutex(benchmark::State& state) {
    SEM_ID m = semMCreatez(9);
    if (m == nullptr) {
        state.SkipWithError("semMCreatez failed");
        return;
    }
    for (auto _ : state) {
        CHECKED(semTake(m, WAIT_FOREVER), "semTake");
        CHECKED(semGive(m), "semGive");
    }
    semDelete(m);
}
BENCHMARK(BM_SemTakeGiveMutex);

void BM_SemTakeGiveBinary(benchmark::State& state) {
    SEM_ID b = semBCreatez(0, 1);
    if (b == nullptr) {
        state.SkipWithError("semBCreatez failed");
        return;
    }
    for (auto _ : state) {
        CHECKED(semTake(b, WAIT_FOREVER), "semTake");
        CHECKED(semGive(b), "semGive");
    }
    semDelete(b);
}
BENCHMARK(BM_SemTakeGiveBinary);

// Four threads take turns at one lock around a one-line critical section, two on each of two
// processors.
constexpr int kContenders = 4;

// Each lock answers 0 on success, as the calls under it do.
struct PthreadLock {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    int lock() { return pthread_mutex_lock(&m); }
    int unlock() { return pthread_mutex_unlock(&m); }
};

struct BinarySemLock {
    SEM_ID sem = semBCreatez(0, 1);
    int lock() { return sem == nullptr ? -1 : semTake(sem, WAIT_FOREVER); }
    int unlock() { return semGive(sem); }
};

struct MutexSemLock {
    SEM_ID sem = semMCreatez(9);
    int lock() { return sem == nullptr ? -1 : semTake(sem, WAIT_FOREVER); }
    int unlock() { return semGive(sem); }
};

/// Pins the calling benchmark thread to one of the first two processors the process may run
/// on, even threads to the first and odd ones to the second, and restores the thread's own set
/// when it goes: every lock then meets four threads on two processors placed alike, however many
/// processors the process was given, instead of whatever placement the scheduler drifts to.
class PinToPair {
public:
    explicit PinToPair(int threadIndex) {
        if (pthread_getaffinity_np(pthread_self(), sizeof own_, &own_) != 0) {
            return;
        }
        int found = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
            if (CPU_ISSET(cpu, &own_)) {
                pair_[found++] = cpu;
            }
        }
        if (found < 2) {
            return;  // one processor: nothing to place
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(pair_[threadIndex % 2], &one);
        pinned_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~PinToPair() {
        if (pinned_) {
            pthread_setaffinity_np(pthread_self(), sizeof own_, &own_);
        }
    }
    PinToPair(const PinToPair&) = delete;
    PinToPair& operator=(const PinToPair&) = delete;

private:
    cpu_set_t own_{};
    int pair_[2] = {0, 0};
    bool pinned_ = false;
};

template <typename Lock>
void contend(benchmark::State& state) {
    static Lock lock;  // one for all the threads of the benchmark, for the whole run
    static uint64_t counter = 0;
    static int lastHolder = -1;
    PinToPair pin(state.thread_index());
    const int me = state.thread_index();
    int64_t handoffs = 0;
    for (auto _ : state) {
        CHECKED(lock.lock(), "taking the lock");
        ++counter;
        if (lastHolder != me) {
            lastHolder = me;
            ++handoffs;
        }
        benchmark::DoNotOptimize(counter);
        CHECKED(lock.unlock(), "giving the lock");
    }
    // The share of takes that found the lock last held by another thread: near 0 where one
    // thread keeps it for whole time slices while the others sleep, tenths where it really
    // passes between the processors.
    state.counters["handoffs"] =
        benchmark::Counter(static_cast<double>(handoffs), benchmark::Counter::kAvgIterations);
}

// The time per take swings fourfold between regimes that last about a second each, whatever
// the lock (one thread holding it for whole time slices while the other processor idles, or
// the lock passing between processors on nearly every take): many short repetitions, taken
// in random order with those of the peer (bench_main turns that on), and their mean, compare
// the locks under the same mix of regimes.
constexpr int kContendedRepetitions = 30;
constexpr double kContendedSeconds = 0.05;

void BM_PthreadMutexContended(benchmark::State& state) {
    contend<PthreadLock>(state);
}
BENCHMARK(BM_PthreadMutexContended)
    ->Threads(kContenders)
    ->UseRealTime()
    ->Repetitions(kContendedRepetitions)
    ->MinTime(kContendedSeconds);

void BM_BinarySemContended(benchmark::State& state) {
    contend<BinarySemLock>(state);
}
BENCHMARK(BM_BinarySemContended)
    ->Threads(kContenders)
    ->UseRealTime()
    ->Repetitions(kContendedRepetitions)
    ->MinTime(kContendedSeconds);

void BM_MutexSemContended(benchmark::State& state) {
    contend<MutexSemLock>(state);
}
BENCHMARK(BM_MutexSemContended)
    ->Threads(kContenders)
    ->UseRealTime()
    ->Repetitions(kContendedRepetitions)
    ->MinTime(kContendedSeconds);

// Both ping-pongs run their peer as a task of the same priority, so only the primitive differs.
constexpr int32_t kPeerPriority = 150;

struct SemPair {
    SEM_ID ping = semBCreatez(0, 0);
    SEM_ID pong = semBCreatez(0, 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

int32_t semPeer(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                intptr_t, intptr_t) {
    auto& p = *reinterpret_cast<SemPair*>(a);
    for (;;) {
        semTake(p.ping, WAIT_FOREVER);
        if (p.stop.load(std::memory_order_acquire)) {
            break;
        }
        semGive(p.pong);
    }
    p.done.store(true, std::memory_order_release);
    return 0;
}

void BM_BinarySemPingPong(benchmark::State& state) {
    SemPair pair;
    if (pair.ping == nullptr || pair.pong == nullptr ||
        taskSpawn("pong", kPeerPriority, 0, 0, semPeer, reinterpret_cast<intptr_t>(&pair), 0, 0, 0,
                  0, 0, 0, 0, 0, 0) == -1) {
        state.SkipWithError("the peer task did not start");
        semDelete(pair.ping);
        semDelete(pair.pong);
        return;
    }
    for (auto _ : state) {
        CHECKED(semGive(pair.ping), "semGive");
        CHECKED(semTake(pair.pong, WAIT_FOREVER), "semTake");
    }
    pair.stop.store(true, std::memory_order_release);
    semGive(pair.ping);
    while (!pair.done.load(std::memory_order_acquire)) {
        taskDelay(1);
    }
    taskDelay(5);  // let the task leave before its semaphores go
    semDelete(pair.ping);
    semDelete(pair.pong);
}
BENCHMARK(BM_BinarySemPingPong)->UseRealTime();

/// The same ping-pong on one mutex, one condition variable and a flag per direction.
struct CondPair {
    std::mutex m;
    std::condition_variable cv;
    bool ping = false;
    bool pong = false;
    bool stop = false;
    std::atomic<bool> done{false};
};

int32_t condPeer(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                 intptr_t, intptr_t) {
    auto& p = *reinterpret_cast<CondPair*>(a);
    {
        std::unique_lock<std::mutex> lock(p.m);
        for (;;) {
            p.cv.wait(lock, [&] { return p.ping || p.stop; });
            if (p.stop) {
                break;
            }
            p.ping = false;
            p.pong = true;
            p.cv.notify_all();
        }
    }
    p.done.store(true, std::memory_order_release);
    return 0;
}

void BM_CondVarPingPong(benchmark::State& state) {
    CondPair p;
    if (taskSpawn("pong", kPeerPriority, 0, 0, condPeer, reinterpret_cast<intptr_t>(&p), 0, 0, 0, 0,
                  0, 0, 0, 0, 0) == -1) {
        state.SkipWithError("the peer task did not start");
        return;
    }
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(p.m);
        p.ping = true;
        p.cv.notify_all();
        p.cv.wait(lock, [&] { return p.pong; });
        p.pong = false;
    }
    {
        std::lock_guard<std::mutex> lock(p.m);
        p.stop = true;
    }
    p.cv.notify_all();
    while (!p.done.load(std::memory_order_acquire)) {
        taskDelay(1);
    }
    taskDelay(5);
}
BENCHMARK(BM_CondVarPingPong)->UseRealTime();

}  // namespace
