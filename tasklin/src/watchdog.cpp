// Watchdog timers: a pool of slots with incarnation ids, a wheel of 100 buckets of 20 ms, and
// the timer task that runs due routines.
#include "watchdog.h"

#include <cxxabi.h>

#include <atomic>
#include <cinttypes>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "binary_sem.h"
#include "hooks.h"
#include "posix.h"
#include "report.h"
#include "task_table.h"

namespace tasklin {
namespace {

struct WatchdogRecord {
    int32_t inUse;
    int32_t active;
    int32_t next;
    int32_t previous;
    WD_ID id;
    uint32_t expiry;
    WD_ROUTINE routine;
    intptr_t parameter;
    uint64_t startScan;  // the scan during which it was started (0: none)
};

constexpr int32_t kPageSlots = 1024;
constexpr int32_t kBuckets = 100;
constexpr uint32_t kBucketMs = 20;
constexpr uint32_t kForever = 0x7FFFFFFF;
constexpr int32_t kMaxCapacity = 0xFFFFFF;

pthread_mutex_t timerLock;  // recursive: routines run under it and may call wd* themselves
std::once_flag timerOnce;
std::vector<std::unique_ptr<WatchdogRecord[]>> pages;
int32_t capacity = 0;
int32_t freeHead = 0;
int32_t used = 0;
int32_t wheel[kBuckets];
uint32_t nextWake = kForever;
int32_t activeCount = 0;
bool scanning = false;
// Timers started by routines during a scan may stand in buckets the scan has passed: the
// earliest of them bounds the next wake.
bool startedInScan = false;
uint32_t earliestStartedInScan = 0;
uint64_t scanNumber = 0;
BinarySem* wakeSem = nullptr;
int32_t timerTaskId = -1;
uint8_t incarnation = 57;
std::atomic<uint64_t> scansStarted{0};
std::atomic<uint64_t> scansFinished{0};

WatchdogRecord& slot(int32_t index) {
    return pages[index / kPageSlots][index % kPageSlots];
}

int32_t bucketOf(uint32_t ms) {
    return static_cast<int32_t>((ms / kBucketMs) % kBuckets);
}

int32_t signedDiff(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b);
}

void growPool() {
    if (pages.size() == pages.capacity()) {
        try {
            pages.reserve(pages.size() + 1024);
        } catch (const std::bad_alloc&) {
            return;  // the pool stays full
        }
    }
    std::unique_ptr<WatchdogRecord[]> page(new (std::nothrow) WatchdogRecord[kPageSlots]());
    if (!page) {
        return;
    }
    const int32_t base = capacity;
    for (int32_t i = 0; i < kPageSlots - 1; ++i) {
        page[i].next = base + i + 1;
    }
    page[kPageSlots - 1].next = freeHead;
    pages.push_back(std::move(page));
    freeHead = base;
    capacity += kPageSlots;
    if (used == 0) {
        slot(0).inUse = 1;  // index 0 means "none"
        used = 1;
        freeHead = 1;
    }
}

void wake() {
    if (wakeSem != nullptr) {
        wakeSem->give();
    }
}

void removeFromChain(int32_t index) {
    if (index == 0) {
        reportPlain("oskTimerRemoveChain - attempt with idx = 0");
        return;
    }
    WatchdogRecord& rec = slot(index);
    const int32_t bucket = bucketOf(rec.expiry);
    if (rec.previous != 0) {
        slot(rec.previous).next = rec.next;
    } else if (wheel[bucket] == index) {
        wheel[bucket] = rec.next;
    }
    if (rec.next != 0) {
        slot(rec.next).previous = rec.previous;
    }
    rec.next = 0;
    rec.previous = 0;
    rec.active = 0;
    --activeCount;
}

void insertIntoChain(int32_t index) {
    if (index == 0) {
        reportPlain("oskTimerInsertChain - attempt with idx = 0");
        return;
    }
    WatchdogRecord& rec = slot(index);
    const int32_t bucket = bucketOf(rec.expiry);
    int32_t before = 0;  // the timer it goes behind
    for (int32_t at = wheel[bucket]; at != 0; at = slot(at).next) {
        if (signedDiff(slot(at).expiry, rec.expiry) > 0) {
            break;
        }
        before = at;
    }
    rec.previous = before;
    rec.next = before != 0 ? slot(before).next : wheel[bucket];
    if (rec.next != 0) {
        slot(rec.next).previous = index;
    }
    if (before != 0) {
        slot(before).next = index;
    } else {
        wheel[bucket] = index;
    }
    rec.active = 1;
    ++activeCount;
    rec.startScan = scanning ? scanNumber : 0;
    if (scanning && (!startedInScan || signedDiff(rec.expiry, earliestStartedInScan) < 0)) {
        startedInScan = true;
        earliestStartedInScan = rec.expiry;
    }
    if (!scanning && (signedDiff(rec.expiry, nextWake) < 0 || activeCount == 1)) {
        nextWake = rec.expiry;
        wake();
    }
}

/// Runs the due timers of a bucket; answers 0 for an emptied chain, else the ms until its
/// first timer that is not run yet.
bool deferredInScan = false;  // a due timer was left for the next scan

uint32_t runBucket(int32_t bucket, uint32_t now) {
    bool deferred = false;
    int32_t index = wheel[bucket];
    while (index != 0) {
        WatchdogRecord& rec = slot(index);
        if (!rec.inUse || !rec.active) {
            reportPlain("oskTimerThread - inactive timer in list");
            const int32_t next = rec.next;
            if (rec.previous != 0) {
                slot(rec.previous).next = next;
            } else {
                wheel[bucket] = next;
            }
            if (next != 0) {
                slot(next).previous = rec.previous;
            }
            rec.next = rec.previous = 0;
            index = next;
            continue;
        }
        if (signedDiff(now, rec.expiry) < 0) {
            return deferred ? 1 : rec.expiry - now;
        }
        if (rec.startScan == scanNumber) {
            // Started by a routine of this very scan (a restart with delay 0): it runs in the
            // next scan, so the task lets go of the lock in between instead of spinning.
            deferred = true;
            deferredInScan = true;
            index = rec.next;
            continue;
        }
        const WD_ROUTINE routine = rec.routine;
        const intptr_t parameter = rec.parameter;
        removeFromChain(index);
        if (routine != nullptr) {
            try {
                routine(parameter);
            } catch (abi::__forced_unwind&) {
                throw;
            } catch (...) {
                // A throwing routine does not end the timer task.
            }
        }
        index = wheel[bucket];  // the routine may have changed the chain
    }
    return deferred ? 1 : 0;
}

/// One scan: runs what is due and answers how long the task may sleep.
uint32_t scan() {
    const uint32_t now = tickNow();
    if (activeCount == 0) {
        return kForever;
    }
    if (signedDiff(nextWake, now) >= 1) {
        return nextWake - now;
    }
    const int32_t start = bucketOf(nextWake);
    // Late: the buckets from the planned wake to now make a whole turn of the wheel, so any
    // bucket may hold a due timer. Counted in buckets, not in ms: 1981 ms can already reach
    // from a bucket to the same bucket of the next turn.
    const uint32_t span = now / kBucketMs - nextWake / kBucketMs;
    const bool late = signedDiff(now, nextWake) >= 2001 || span >= kBuckets - 1;
    const int32_t stop = late ? (start + kBuckets - 1) % kBuckets : bucketOf(now);
    uint32_t wait = kForever;
    bool passedStop = false;
    deferredInScan = false;
    startedInScan = false;
    int32_t bucket = start;
    for (int32_t i = 0; i < kBuckets && activeCount > 0; ++i, bucket = (bucket + 1) % kBuckets) {
        const uint32_t r = runBucket(bucket, now);
        if (bucket == stop) {
            passedStop = true;
        }
        // Every bucket counts for the wait: a bucket passed before now's one can hold a timer
        // of the next turn of the wheel, due before any later bucket's.
        if (r != 0) {
            if (r < wait) {
                wait = r;
            }
            if (passedStop && wait < 1980) {
                break;
            }
        }
    }
    if (deferredInScan) {
        nextWake = now;  // due already: the next scan, a tick later, runs it
        return 1;
    }
    if (startedInScan && signedDiff(earliestStartedInScan, now + wait) < 0) {
        nextWake = earliestStartedInScan;
        const int32_t ahead = signedDiff(earliestStartedInScan, now);
        return ahead > 1 ? static_cast<uint32_t>(ahead) : 1;
    }
    nextWake = now + wait;
    return wait;
}

int32_t timerRoutine(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t, intptr_t) {
    for (;;) {
        uint32_t wait;
        {
            MutexHold hold(timerLock);
            scanning = true;
            ++scanNumber;
            scansStarted.fetch_add(1, std::memory_order_release);
            wait = scan();
            scanning = false;
        }
        scansFinished.fetch_add(1, std::memory_order_release);
        wakeSem->take(static_cast<int32_t>(wait > kForever ? kForever : wait));
    }
    return 0;
}

/// Takes the timer lock, making the timer state and the timer task on first use.
struct TimerHold {
    TimerHold() {
        std::call_once(timerOnce, [] {
            initRecursiveMutex(timerLock);
            debugTrace("LockTimerList - create timer lock 0x%08" PRIxPTR "\n",
                       reinterpret_cast<uintptr_t>(&timerLock));
            for (int32_t& head : wheel) {
                head = 0;
            }
            growPool();
            wakeSem = new (std::nothrow) BinarySem(true);
            if (wakeSem == nullptr) {
                reportPlain("LockTimerList - Unable to create semaphore");
                return;
            }
            ErrorWordKeeper keep;
            const intptr_t none[10] = {};
            timerTaskId = taskSpawn("OskTimerThread", 250, 0, 65536, timerRoutine, none);
            if (timerTaskId == -1) {
                reportPlain("LockTimerList - Unable to start timer thread");
            } else {
                markServiceTask(timerTaskId);
            }
        });
        pthread_mutex_lock(&timerLock);
    }
    ~TimerHold() { pthread_mutex_unlock(&timerLock); }
    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;
};

bool validTimer(WD_ID id, const char* operation) {
    const auto index = static_cast<int32_t>(id & 0xFFFFFFu);
    // Index 0 is the reserved slot, never a timer: refused like any other bad id.
    if (index != 0 && index < capacity && slot(index).inUse &&
        (slot(index).id >> 24) == (id >> 24)) {
        return true;
    }
    reportFormatted("%s - timer incarn mismatch", operation);
    return false;
}

}  // namespace

WD_ID wdCreate() {
    WD_ID id = 0;
    {
        TimerHold hold;
        if (used >= capacity) {
            growPool();
        }
        if (capacity <= kMaxCapacity && freeHead != 0 && freeHead < capacity &&
            !slot(freeHead).inUse) {
            const int32_t index = freeHead;
            WatchdogRecord& rec = slot(index);
            freeHead = rec.next;
            rec = WatchdogRecord{};
            rec.inUse = 1;
            ++incarnation;  // a byte: wraps from 255 to 0
            id = (static_cast<WD_ID>(incarnation) << 24) | static_cast<WD_ID>(index);
            rec.id = id;
            ++used;
        }
    }
    if (id == 0) {
        reportPlain("wdCreate - timer couldn't be created.");
    }
    return id;
}

STATUS wdStart(WD_ID timer, int32_t delay, WD_ROUTINE routine, intptr_t parameter) {
    TimerHold hold;
    if (!validTimer(timer, "wdStart")) {
        return -1;
    }
    const auto index = static_cast<int32_t>(timer & 0xFFFFFFu);
    WatchdogRecord& rec = slot(index);
    if (rec.active) {
        removeFromChain(index);
    }
    rec.expiry = tickNow() + static_cast<uint32_t>(delay);
    rec.routine = routine;
    rec.parameter = parameter;
    insertIntoChain(index);
    return 0;
}

STATUS wdCancel(WD_ID timer) {
    TimerHold hold;
    if (!validTimer(timer, "wdCancel")) {
        return -1;
    }
    const auto index = static_cast<int32_t>(timer & 0xFFFFFFu);
    if (slot(index).active) {
        removeFromChain(index);
    }
    return 0;
}

STATUS wdDelete(WD_ID timer) {
    TimerHold hold;
    if (!validTimer(timer, "wdDelete")) {
        return -1;
    }
    const auto index = static_cast<int32_t>(timer & 0xFFFFFFu);
    WatchdogRecord& rec = slot(index);
    if (rec.active) {
        removeFromChain(index);
    }
    rec.inUse = 0;
    rec.next = freeHead;
    rec.previous = 0;
    freeHead = index;
    --used;
    if (used == 1) {
        // Only the reserved slot is left: the pool goes and the next wdCreate builds it again.
        pages.clear();
        pages.shrink_to_fit();
        capacity = 0;
        freeHead = 0;
        used = 0;
    }
    return 0;
}

void wdWakeTimerTask() {
    TimerHold hold;
    wake();
}

uint64_t wdScansStarted() {
    return scansStarted.load(std::memory_order_acquire);
}
uint64_t wdScansFinished() {
    return scansFinished.load(std::memory_order_acquire);
}

int32_t wdPoolCapacity() {
    TimerHold hold;
    return capacity;
}

}  // namespace tasklin
