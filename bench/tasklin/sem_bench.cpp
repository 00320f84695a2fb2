// Semaphore costs: an uncontended take and give against a bare mutex, four threads contending
// for one lock against the same threads at a bare mutex, and a ping-pong between two tasks on
// binary semaphores against the same ping-pong on a condition variable.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "paired_contention.h"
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
    PthreadLock() = default;
    PthreadLock(const PthreadLock&) = delete;
    PthreadLock& operator=(const PthreadLock&) = delete;
    ~PthreadLock() { pthread_mutex_destroy(&m); }
    int lock() { return pthread_mutex_lock(&m); }
    int unlock() { return pthread_mutex_unlock(&m); }
};

/// A Tasklin semaphore as a lock, deleted with the object.
struct SemLock {
    SEM_ID sem;
    explicit SemLock(SEM_ID s) : sem(s) {}
    SemLock(const SemLock&) = delete;
    SemLock& operator=(const SemLock&) = delete;
    ~SemLock() {
        if (sem != nullptr) {
            semDelete(sem);
        }
    }
    int lock() { return semTake(sem, WAIT_FOREVER); }
    int unlock() { return semGive(sem); }
};

// The time per take swings fourfold between regimes that last from half a second to seconds,
// and the regime belongs to the threads, whatever lock they take (one thread holding it for
// whole time slices while the other processor idles, or the lock passing between processors
// about every third take). So the same threads alternate between the semaphore and a pthread
// mutex in blocks far shorter than a regime, and the ratio is the median over the pairs of
// blocks: it compares both locks under the same regime, whichever that is.
constexpr int kContendedPairs = 40;
constexpr std::chrono::milliseconds kContendedBlock{20};

/// The semaphore against a pthread mutex; the counters are the ratio, each side's time per take
/// and each side's share of takes that found the lock last held by another thread (near 0 where
/// one thread keeps it for whole time slices, tenths where it passes between the processors).
void contendPaired(benchmark::State& state, SEM_ID sem, const char* creator) {
    SemLock subject(sem);
    if (subject.sem == nullptr) {
        state.SkipWithError((std::string(creator) + " failed").c_str());
        return;
    }
    PthreadLock peer;
    tasklin_bench::PairedResult result;
    for (auto _ : state) {
        tasklin_bench::PairedContention<SemLock, PthreadLock> paired(
            subject, peer, kContenders, kContendedPairs, kContendedBlock);
        result = paired.run();
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
    if (!result.error.empty()) {
        return;
    }
    state.counters["ratio"] = result.ratio;
    state.counters["pairs"] = result.pairs;
    state.counters["sem_ns"] = result.subject.nanosecondsPerTake();
    state.counters["pthread_ns"] = result.peer.nanosecondsPerTake();
    state.counters["sem_handoffs"] = result.subject.handoffShare();
    state.counters["pthread_handoffs"] = result.peer.handoffShare();
}

void BM_BinarySemContended(benchmark::State& state) {
    contendPaired(state, semBCreatez(0, 1), "semBCreatez");
}
BENCHMARK(BM_BinarySemContended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MutexSemContended(benchmark::State& state) {
    contendPaired(state, semMCreatez(9), "semMCreatez");
}
BENCHMARK(BM_MutexSemContended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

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
