// Tests of watchdog timers on a replaced tick: ids and incarnations, order, long delays,
// cancelling, restarting from inside the routine, many timers, and the pool's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tasklin/tasklin.h"
#include "test_support.h"
#include "watchdog.h"

using tasklin_test::TraceCapture;
using tasklin_test::waitUntil;

namespace {

/// A frozen tick that the test moves; each move lets the timer task scan once at the new tick.
class TimerClock : public tasklin_test::FakeClock {
public:
    explicit TimerClock(uint32_t start = 1000000) {
        setTick(start);
        now_ = start;
        settle();
    }
    uint32_t now() const { return now_; }
    void moveTo(uint32_t tick) {
        now_ = tick;
        setTick(tick);
        settle();
    }
    void moveBy(uint32_t ms) { moveTo(now_ + ms); }
    /// Returns once a scan that began after this call has ended.
    static void settle() {
        tasklin::wdPoolCapacity();  // the timer task exists from the first call on
        const uint64_t begun = tasklin::wdScansStarted();
        tasklin::wdWakeTimerTask();
        ASSERT_TRUE(waitUntil([&] { return tasklin::wdScansFinished() > begun; }));
    }

private:
    uint32_t now_;
};

std::mutex logMutex;
std::string runLog;
std::atomic<int> runs{0};

void logRoutine(intptr_t parameter) {
    std::lock_guard<std::mutex> hold(logMutex);
    runLog += static_cast<char>(parameter);
    runs.fetch_add(1);
}

void resetLog() {
    std::lock_guard<std::mutex> hold(logMutex);
    runLog.clear();
    runs = 0;
}

std::string logged() {
    std::lock_guard<std::mutex> hold(logMutex);
    return runLog;
}

/// Timers made by a test, deleted when it ends so the pool can empty.
struct Timers {
    ~Timers() {
        for (WD_ID id : ids) {
            wdDelete(id);
        }
    }
    WD_ID make() {
        WD_ID id = wdCreate();
        ids.push_back(id);
        return id;
    }
    std::vector<WD_ID> ids;
};

}  // namespace

TEST(WatchdogStartDeathTest, FirstIdAndThePoolAfterTheLastDelete) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const WD_ID first = wdCreate();
            const WD_ID second = wdCreate();
            bool ok = first == (58u << 24 | 1u) && second == (59u << 24 | 2u);
            ok = ok && wdDelete(first) == 0 && wdDelete(second) == 0;
            ok = ok && tasklin::wdPoolCapacity() == 0;
            const WD_ID again = wdCreate();
            ok = ok && again == (60u << 24 | 1u) && tasklin::wdPoolCapacity() == 1024;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Watchdog, StaleIdsAreRefusedEvenWhenTheirSlotIsReused) {
    TraceCapture capture;
    const WD_ID old = wdCreate();
    ASSERT_NE(old, 0u);
    ASSERT_EQ(wdDelete(old), 0);
    Timers timers;
    const WD_ID reuse = timers.make();
    ASSERT_EQ(reuse & 0xFFFFFFu, old & 0xFFFFFFu);  // same slot, new incarnation
    struct Case {
        const char* name;
        std::function<STATUS()> call;
    };
    const Case cases[] = {
        {"wdStart", [&] { return wdStart(old, 10, logRoutine, 'x'); }},
        {"wdCancel", [&] { return wdCancel(old); }},
        {"wdDelete", [&] { return wdDelete(old); }},
        {"wdStart", [] { return wdStart(0, 10, logRoutine, 'x'); }},
        {"wdCancel", [] { return wdCancel(0x3A000000u | 0xFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"\n*Urgent* " + std::string(c.name) +
                                                            " - timer incarn mismatch\n"});
    }
    EXPECT_EQ(wdCancel(reuse), 0);  // the new owner is untouched
}

TEST(Watchdog, TimersDueTogetherRunInStartOrder) {
    resetLog();
    TimerClock clock;
    Timers timers;
    const WD_ID a = timers.make(), b = timers.make(), c = timers.make();
    ASSERT_EQ(wdStart(b, 100, logRoutine, 'B'), 0);
    ASSERT_EQ(wdStart(a, 100, logRoutine, 'A'), 0);
    ASSERT_EQ(wdStart(c, 40, logRoutine, 'C'), 0);
    clock.moveBy(99);
    EXPECT_EQ(logged(), "C");
    clock.moveBy(1);
    EXPECT_EQ(logged(), "CBA");
    clock.moveBy(500);
    EXPECT_EQ(logged(), "CBA");  // once per start
}

TEST(Watchdog, DelayBeyondOneTurnOfTheWheelRunsOnTime) {
    resetLog();
    TimerClock clock;
    Timers timers;
    const WD_ID t = timers.make();
    ASSERT_EQ(wdStart(t, 5000, logRoutine, 'L'), 0);
    for (uint32_t step : {1000u, 1000u, 1000u, 1000u, 999u}) {
        clock.moveBy(step);
        EXPECT_EQ(logged(), "") << "after one turn of the wheel";
    }
    clock.moveBy(1);
    EXPECT_EQ(logged(), "L");
}

TEST(Watchdog, TimerOfTheNextTurnInABucketPassedByALateScanStillRuns) {
    resetLog();
    TimerClock clock(1000000);  // bucket 0
    Timers timers;
    const WD_ID a = timers.make(), b = timers.make();
    ASSERT_EQ(wdStart(a, 1000, logRoutine, 'A'), 0);  // bucket 50
    ASSERT_EQ(wdStart(b, 3020, logRoutine, 'B'), 0);  // bucket 51, a turn later
    clock.moveBy(1100);  // the scan starts at bucket 50 and stops at 55
    EXPECT_EQ(logged(), "A");
    clock.moveTo(1000000 + 3019);
    EXPECT_EQ(logged(), "A");
    // Moved by nobody but the wait the scan computed: the task wakes by itself.
    clock.setTick(1000000 + 3020);
    ASSERT_TRUE(waitUntil([] { return logged() == "AB"; }, std::chrono::seconds(5)));
}

TEST(Watchdog, LateTimerTaskScansTheWholeWheel) {
    resetLog();
    TimerClock clock;
    Timers timers;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(wdStart(timers.make(), 150 * i, logRoutine, 'a' + i), 0);
    }
    clock.moveBy(5000);  // far later than every timer
    EXPECT_EQ(logged(), "abcdefghij");
}

TEST(Watchdog, EveryTimerDueAtALateScanRunsInIt) {
    // A scan that starts late covers every bucket from its planned time to now, also when that
    // span is (almost) one whole turn of the wheel but under the 2001 ms of a fully late scan.
    struct Case {
        uint32_t firstDue;  // after the start; the scan was planned for then
        uint32_t late;      // how much later it starts
    };
    const Case cases[] = {
        {1000, 2000}, {1019, 1985}, {1010, 1995}, {1000, 1999},
        {1000, 2001}, {1000, 1500}, {1013, 1981}, {1000, 3999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first due +" << c.firstDue << ", late " << c.late);
        resetLog();
        const uint32_t base = 1000000;  // bucket 0
        TimerClock clock(base);
        Timers timers;
        const uint32_t scanAt = c.firstDue + c.late;
        ASSERT_EQ(wdStart(timers.make(), static_cast<int32_t>(c.firstDue), logRoutine, 'A'), 0);
        ASSERT_EQ(wdStart(timers.make(), static_cast<int32_t>(c.firstDue + 700), logRoutine, 'B'),
                  0);
        // Due soon after the scan, in a bucket that the scan meets before B's.
        ASSERT_EQ(wdStart(timers.make(), static_cast<int32_t>(scanAt + 210), logRoutine, 'C'), 0);
        clock.moveTo(base + scanAt);
        EXPECT_EQ(logged(), "AB");
        clock.moveTo(base + scanAt + 209);
        EXPECT_EQ(logged(), "AB");
        clock.moveTo(base + scanAt + 210);
        EXPECT_EQ(logged(), "ABC");
    }
}

namespace {
WD_ID startedByRoutine;
void startAnotherRoutine(intptr_t parameter) {
    logRoutine(parameter);
    wdStart(startedByRoutine, 100, logRoutine, 'X');
}
}  // namespace

TEST(Watchdog, TimerStartedByARoutineInABucketTheScanHasPassedRunsOnTime) {
    resetLog();
    const uint32_t base = 1000000;  // bucket 0
    TimerClock clock(base);
    Timers timers;
    startedByRoutine = timers.make();
    ASSERT_EQ(wdStart(timers.make(), 1000, logRoutine, 'N'), 0);  // bucket 50: the scan's start
    // Bucket 49, the last one a whole-wheel scan meets; its routine starts X for +3600, in
    // bucket 80, which that scan has passed already.
    ASSERT_EQ(wdStart(timers.make(), 2990, startAnotherRoutine, 'A'), 0);
    ASSERT_EQ(wdStart(timers.make(), 4500, logRoutine, 'Y'), 0);
    clock.moveTo(base + 3500);  // 2500 ms late: the whole wheel
    EXPECT_EQ(logged(), "NA");
    clock.moveTo(base + 3599);
    EXPECT_EQ(logged(), "NA");
    clock.moveTo(base + 3600);
    EXPECT_EQ(logged(), "NAX");
    clock.moveTo(base + 4500);
    EXPECT_EQ(logged(), "NAXY");
}

TEST(Watchdog, DelayZeroRunsPromptly) {
    resetLog();
    Timers timers;
    const WD_ID t = timers.make();
    ASSERT_EQ(wdStart(t, 0, logRoutine, 'Z'), 0);
    EXPECT_TRUE(waitUntil([] { return logged() == "Z"; }));
}

TEST(Watchdog, CancelStopsAStartedTimerAndIgnoresAnIdleOne) {
    resetLog();
    TimerClock clock;
    Timers timers;
    const WD_ID idle = timers.make(), started = timers.make();
    EXPECT_EQ(wdCancel(idle), 0);
    ASSERT_EQ(wdStart(started, 50, logRoutine, 'S'), 0);
    EXPECT_EQ(wdCancel(started), 0);
    clock.moveBy(100);
    EXPECT_EQ(logged(), "");
    ASSERT_EQ(wdStart(started, 50, logRoutine, 'S'), 0);  // it can start again
    ASSERT_EQ(wdStart(started, 80, logRoutine, 'R'), 0);  // a restart replaces the start
    clock.moveBy(60);
    EXPECT_EQ(logged(), "");
    clock.moveBy(20);
    EXPECT_EQ(logged(), "R");
}

namespace {
WD_ID periodic;
std::atomic<int> periodicRuns{0};
std::atomic<int32_t> periodicDelay{20};
void restartRoutine(intptr_t) {
    periodicRuns.fetch_add(1);
    wdStart(periodic, periodicDelay.load(), restartRoutine, 0);
}
}  // namespace

TEST(Watchdog, RoutineThatRestartsItsTimerRunsPeriodically) {
    TimerClock clock;
    Timers timers;
    periodic = timers.make();
    periodicRuns = 0;
    periodicDelay = 20;
    ASSERT_EQ(wdStart(periodic, 20, restartRoutine, 0), 0);
    for (int i = 1; i <= 10; ++i) {
        clock.moveBy(20);
        EXPECT_EQ(periodicRuns.load(), i);
    }
    ASSERT_EQ(wdCancel(periodic), 0);
    clock.moveBy(100);
    EXPECT_EQ(periodicRuns.load(), 10);
}

TEST(Watchdog, RestartWithDelayZeroFromTheRoutineDoesNotHoldTheLock) {
    TimerClock clock;  // the tick stands still: the timer stays due
    Timers timers;
    periodic = timers.make();
    periodicRuns = 0;
    periodicDelay = 0;
    const uint64_t scansBefore = tasklin::wdScansStarted();
    ASSERT_EQ(wdStart(periodic, 0, restartRoutine, 0), 0);
    clock.settle();
    ASSERT_TRUE(waitUntil([] { return periodicRuns.load() > 5; }));
    // Other callers get the lock between the runs.
    const WD_ID other = wdCreate();
    EXPECT_NE(other, 0u);
    EXPECT_EQ(wdDelete(other), 0);
    EXPECT_EQ(wdCancel(periodic), 0);
    const int runsAtCancel = periodicRuns.load();
    EXPECT_LE(static_cast<uint64_t>(runsAtCancel), tasklin::wdScansStarted() - scansBefore);
    clock.moveBy(10);
    EXPECT_LE(periodicRuns.load(), runsAtCancel + 1);
    periodicDelay = 20;
}

TEST(Watchdog, ManyTimersEachRunOnceNearTheirTime) {
    TimerClock clock;
    Timers timers;
    constexpr int kTimers = 300;
    static std::atomic<uint32_t> ranAt[kTimers];
    static std::atomic<int> ranCount[kTimers];
    std::vector<uint32_t> expiry(kTimers);
    for (int i = 0; i < kTimers; ++i) {
        ranAt[i] = 0;
        ranCount[i] = 0;
        const int32_t delay = (i * 37) % 3000;
        expiry[static_cast<size_t>(i)] = clock.now() + static_cast<uint32_t>(delay);
        ASSERT_EQ(wdStart(
                      timers.make(), delay,
                      [](intptr_t p) {
                          ranAt[p] = tickGet();
                          ranCount[p].fetch_add(1);
                      },
                      i),
                  0);
    }
    for (int step = 0; step < 320; ++step) {
        clock.moveBy(10);
    }
    for (int i = 0; i < kTimers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ranCount[i].load(), 1);
        EXPECT_GE(ranAt[i].load(), expiry[static_cast<size_t>(i)]);
        EXPECT_LT(ranAt[i].load(), expiry[static_cast<size_t>(i)] + 40);
    }
}

TEST(Watchdog, TimersFromManyThreadsAtOnce) {
    static std::atomic<int> ran{0};
    ran = 0;
    std::mutex idsMutex;
    std::vector<WD_ID> ids;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const WD_ID id = wdCreate();
                EXPECT_NE(id, 0u);
                EXPECT_EQ(wdStart(
                              id, (t * 7 + i) % 30, [](intptr_t) { ran.fetch_add(1); }, 0),
                          0);
                std::lock_guard<std::mutex> hold(idsMutex);
                ids.push_back(id);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_TRUE(waitUntil([] { return ran.load() == 300; }));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    for (WD_ID id : ids) {
        EXPECT_EQ(wdDelete(id), 0);
    }
    taskDelay(50);
    EXPECT_EQ(ran.load(), 300);
}

TEST(Watchdog, RoutineMayDeleteItsOwnTimer) {
    static WD_ID self;
    static std::atomic<int> result{1};
    result = 1;
    self = wdCreate();
    ASSERT_EQ(wdStart(
                  self, 0, [](intptr_t) { result = wdDelete(self); }, 0),
              0);
    ASSERT_TRUE(waitUntil([] { return result.load() != 1; }));
    EXPECT_EQ(result.load(), 0);
    TraceCapture capture;
    EXPECT_EQ(wdCancel(self), -1);
    EXPECT_EQ(capture.linesWith("wdCancel - timer incarn mismatch").size(), 1u);
}

TEST(Watchdog, ThrowingRoutineDoesNotStopTheTimerTask) {
    resetLog();
    TimerClock clock;
    Timers timers;
    ASSERT_EQ(
        wdStart(
            timers.make(), 10, [](intptr_t) { throw std::runtime_error("from a routine"); }, 0),
        0);
    ASSERT_EQ(wdStart(timers.make(), 20, logRoutine, 'T'), 0);
    clock.moveBy(10);
    clock.moveBy(10);
    EXPECT_EQ(logged(), "T");
}
