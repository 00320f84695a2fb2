// Tests of binary and mutex semaphores, the debug list and the lock classes.
#include <gtest/gtest.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "hooks.h"
#include "sem_record.h"
#include "task_table.h"
#include "tasklin/tasklin.h"
#include "test_support.h"

using tasklin::errorWord;
using tasklin::setErrorWord;
using tasklin_test::nowMs;
using tasklin_test::waitUntil;

namespace {

/// Runs a function on another thread and answers its result.
template <typename F>
auto onOtherThread(F f) {
    // The result is created first and filled by the thread, so the function's type must be
    // default-constructible and not void. The join comes before the read, so there is no race on
    // it. A mutex belongs to a thread, which makes this the way for a test to act as someone who
    // does not hold it.
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

// A call's result with the error word read right after it on the same thread, before another call
// can change the word.
struct Outcome {
    STATUS result;
    int32_t error;
};

}  // namespace

TEST(BinarySem, TakeAndGiveSequences) {
    struct Step {
        enum { Take, Give, Flush } op;
        // Used by Take; Give and Flush ignore it.
        int32_t timeout;
        STATUS result;
        int32_t error;  // the error word afterwards
    };
    struct Case {
        const char* name;
        int32_t initial;
        std::vector<Step> steps;
    };
    // The expected words tell the failures apart: 793 when nothing could be taken in time, 779 for
    // a give to a semaphore that is already available. In "flush is give" the semaphore starts
    // available, so the first flush fails with 779, the take empties it, and the second flush
    // succeeds.
    const Case cases[] = {
        {"available: one take, then empty",
         1,
         {{Step::Take, NO_WAIT, 0, 0}, {Step::Take, NO_WAIT, -1, 793}}},
        {"empty: give then take", 0, {{Step::Give, 0, 0, 0}, {Step::Take, NO_WAIT, 0, 0}}},
        {"give when available fails", 1, {{Step::Give, 0, -1, 779}}},
        {"flush is give",
         1,
         {{Step::Flush, 0, -1, 779}, {Step::Take, 0, 0, 0}, {Step::Flush, 0, 0, 0}}},
        {"any initial other than 1 is empty", 5, {{Step::Take, NO_WAIT, -1, 793}}},
        {"take clears the word", 1, {{Step::Give, 0, -1, 779}, {Step::Take, WAIT_FOREVER, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SEM_ID sem = semBCreatez(0, c.initial);
        ASSERT_NE(sem, nullptr);
        for (const Step& step : c.steps) {
            // Each step starts from 0, so a nonzero word afterwards was set by that step and not
            // left by the one before.
            setErrorWord(0);
            STATUS rc = step.op == Step::Take   ? semTake(sem, step.timeout)
                        : step.op == Step::Give ? semGive(sem)
                                                : semFlush(sem);
            EXPECT_EQ(rc, step.result);
            EXPECT_EQ(errorWord(), step.error);
        }
        EXPECT_EQ(semDelete(sem), 0);
    }
}

TEST(BinarySem, TimeOutWaitsAboutThatLong) {
    SEM_ID sem = semBCreatez(0, 0);
    const int64_t start = nowMs();
    EXPECT_EQ(semTake(sem, 50), -1);
    const int64_t elapsed = nowMs() - start;
    EXPECT_EQ(errorWord(), 793);
    EXPECT_GE(elapsed, 49);
    // A loose limit that catches a wait of quite the wrong length without failing on a loaded
    // machine.
    EXPECT_LT(elapsed, 5000);
    EXPECT_EQ(semDelete(sem), 0);
}

TEST(BinarySem, GiveFromAnotherThreadWakesAWaiter) {
    SEM_ID sem = semBCreatez(0, 0);
    std::thread giver([&] {
        taskDelay(20);
        EXPECT_EQ(semGive(sem), 0);
    });
    // If the give comes first, the semaphore stays available and this returns at once. The limit
    // turns a lost wake into a failure instead of a test that hangs.
    EXPECT_EQ(semTake(sem, 10000), 0);
    giver.join();
    EXPECT_EQ(semDelete(sem), 0);
}

TEST(BinarySem, DeleteWakesWaitersWithAFailedWait) {
    SEM_ID sem = semBCreatez(0, 0);
    std::atomic<int> waiting{0};
    std::vector<Outcome> outcomes(3);
    std::vector<std::thread> waiters;
    for (auto& o : outcomes) {
        // Each thread writes to its own element. The vector keeps its size while they run and is
        // read after the joins, so no lock is needed.
        waiters.emplace_back([&] {
            waiting.fetch_add(1);
            o.result = semTake(sem, WAIT_FOREVER);
            o.error = errorWord();
        });
    }
    // The counter rises just before semTake, so it cannot show that a thread is already waiting;
    // the delay after it bridges that gap.
    ASSERT_TRUE(waitUntil([&] { return waiting.load() == 3; }));
    taskDelay(20);  // let them reach the wait
    EXPECT_EQ(semDelete(sem), 0);
    for (auto& t : waiters) {
        t.join();
    }
    for (const Outcome& o : outcomes) {
        EXPECT_EQ(o.result, -1);
        // 794 marks a wait ended by deletion, distinct from the 793 of a time-out.
        EXPECT_EQ(o.error, 794);
    }
}

TEST(BinarySem, PingPongBetweenTwoTasks) {
    struct Pair {
        // Both start empty, so the two sides have to alternate: the peer cannot run before a ping,
        // nor this thread go on before the pong. A second give in a row would fail, as the
        // semaphore would still be available.
        SEM_ID ping = semBCreatez(0, 0);
        SEM_ID pong = semBCreatez(0, 0);
        std::atomic<int> rounds{0};
    } pair;
    // Without captures the lambda converts to a task entry point, so the address of the pair
    // travels as the first integer argument.
    auto peer = [](intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                   intptr_t, intptr_t) -> int32_t {
        auto& p = *reinterpret_cast<Pair*>(a);
        for (int i = 0; i < 2000; ++i) {
            semTake(p.ping, WAIT_FOREVER);
            p.rounds.fetch_add(1);
            semGive(p.pong);
        }
        return 0;
    };
    const int32_t id = taskSpawn("pong", 100, 0, 0, peer, reinterpret_cast<intptr_t>(&pair), 0, 0,
                                 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(id, 0);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(semGive(pair.ping), 0);
        ASSERT_EQ(semTake(pair.pong, 10000), 0);
    }
    EXPECT_EQ(pair.rounds.load(), 2000);
    // The pair lives on this stack and the peer still touches it after its last round's take. The
    // task must be gone before its semaphores are deleted and the pair goes out of scope.
    ASSERT_TRUE(waitUntil([&] { return oskGetThreadHandle(id) == nullptr; }));
    semDelete(pair.ping);
    semDelete(pair.pong);
}

namespace {

/// A counter guarded by a binary semaphore used as a lock.
struct GuardedCounter {
    // Created with 1, so the first take succeeds and the guard starts unlocked.
    SEM_ID sem = semBCreatez(0, 1);
    // A plain int on purpose: the semaphore is its sole protection, so two threads inside at once
    // can show up as lost increments.
    int counter = 0;
};
constexpr int kContendedRounds = 20000;

void countUnderTheSem(GuardedCounter& g, int32_t timeout) {
    for (int i = 0; i < kContendedRounds; ++i) {
        // With a short time-out a failed take is normal and is tried again, provided its word is
        // 793. Any other reason fails the test.
        while (semTake(g.sem, timeout) != 0) {
            EXPECT_EQ(errorWord(), 793);
        }
        ++g.counter;
        EXPECT_EQ(semGive(g.sem), 0);
    }
}

// Fits the counting loop to the ten-argument entry of a task: the first argument carries the
// address of the counter, the second the time-out.
int32_t countingTask(intptr_t a, intptr_t timeout, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t, intptr_t, intptr_t) {
    countUnderTheSem(*reinterpret_cast<GuardedCounter*>(a), static_cast<int32_t>(timeout));
    return 0;
}

}  // namespace

TEST(BinarySem, GuardsACounterUnderContention) {
    // Tasks and plain threads, waiting without limit or in short time-outs.
    GuardedCounter g;
    const auto arg = reinterpret_cast<intptr_t>(&g);
    const int32_t tasks[] = {
        taskSpawn("contender", 150, 0, 0, countingTask, arg, WAIT_FOREVER, 0, 0, 0, 0, 0, 0, 0, 0),
        taskSpawn("contender", 150, 0, 0, countingTask, arg, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    };
    std::thread waitsForever([&] { countUnderTheSem(g, WAIT_FOREVER); });
    std::thread timesOut([&] { countUnderTheSem(g, 1); });
    waitsForever.join();
    timesOut.join();
    for (int32_t id : tasks) {
        ASSERT_GT(id, 0);
        // A nonzero answer is awaited as the sign that the task is over. Both tasks use g, which
        // is local to this test, so its counter must not be read nor its semaphore deleted before
        // that.
        ASSERT_TRUE(waitUntil([&] { return tasklin::taskIdInUse(id) != 0; }));
    }
    // Every take above was followed by a give, so the semaphore must be available again without
    // waiting.
    EXPECT_EQ(semTake(g.sem, NO_WAIT), 0);
    // Two tasks and two threads with 20000 rounds each make 80000.
    EXPECT_EQ(g.counter, 4 * kContendedRounds);
    EXPECT_EQ(semDelete(g.sem), 0);
}

TEST(MutexSem, RecursiveHoldNeedsAGiveForEachTake) {
    SEM_ID m = semMCreatez(9);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(semTake(m, WAIT_FOREVER), 0);
    EXPECT_EQ(semTake(m, WAIT_FOREVER), 0);
    auto tryOther = [&] {
        return onOtherThread([&] {
            // Elements of a braced list are evaluated from left to right, so the word is read
            // after the take it belongs to.
            Outcome o{semTake(m, NO_WAIT), errorWord()};
            if (o.result == 0) {
                // A successful try is given back on the thread that made it, since no other thread
                // could do so; otherwise the final deletion would be refused.
                semGive(m);
            }
            return o;
        });
    };
    Outcome o = tryOther();
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.error, 793);
    EXPECT_EQ(semGive(m), 0);
    // One of the two holds is left, so the other thread is still turned away; the second give
    // frees the mutex.
    o = tryOther();
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(semGive(m), 0);
    o = tryOther();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(semDelete(m), 0);
}

TEST(MutexSem, TimeOutIsHonouredWhileAnotherThreadHoldsIt) {
    SEM_ID m = semMCreatez(0);
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        semTake(m, WAIT_FOREVER);
        held = true;
        // The holder keeps the mutex until it is told to let go, so the failed takes and the
        // refused deletion all meet a mutex that is certainly held.
        while (!release.load()) {
            taskDelay(1);
        }
        semGive(m);
    });
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    const int64_t start = nowMs();
    EXPECT_EQ(semTake(m, NO_WAIT), -1);
    EXPECT_EQ(errorWord(), 793);
    EXPECT_EQ(semTake(m, 50), -1);
    EXPECT_EQ(errorWord(), 793);
    EXPECT_GE(nowMs() - start, 49);
    // A give by a thread that does not hold it changes nothing.
    EXPECT_EQ(semGive(m), -1);
    // Deleting it while another thread holds it is refused.
    {
        tasklin_test::TraceCapture capture;
        EXPECT_EQ(semDelete(m), -1);
        // The capture lives in its own block, so it covers this one deletion and has ended before
        // the test goes on.
        EXPECT_EQ(capture.linesWith("semDelete - mutex in use").size(), 1u);
    }
    release = true;
    // The time-out is long enough for the holder to notice the flag and give. Taking before the
    // join shows that the wait itself ends with the mutex.
    EXPECT_EQ(semTake(m, 10000), 0);
    holder.join();
    EXPECT_EQ(semGive(m), 0);
    EXPECT_EQ(semDelete(m), 0);
}

TEST(MutexSem, DeleteIsRefusedWhileAnotherThreadWaitsForIt) {
    // The holder deletes while another thread sleeps on the mutex, with and without a limit.
    for (int32_t timeout : {WAIT_FOREVER, 10000}) {
        SCOPED_TRACE(timeout);
        SEM_ID m = semMCreatez(0);
        ASSERT_EQ(semTake(m, WAIT_FOREVER), 0);
        // 1 is neither success nor failure, so it stands for a take that has not returned.
        std::atomic<STATUS> taken{1};
        std::thread waiter([&] {
            taken = semTake(m, timeout);
            semGive(m);
        });
        // This has to come before the deletion. Until the other thread sleeps, the holder is alone
        // and its deletion would succeed, and the thread would then take a deleted mutex.
        ASSERT_TRUE(waitUntil([&] { return m->criticalSection.waiters() == 1; }));
        {
            tasklin_test::TraceCapture capture;
            EXPECT_EQ(semDelete(m), -1);
            EXPECT_EQ(capture.linesWith("semDelete - mutex in use").size(), 1u);
        }
        // The refused deletion has changed nothing: the give still passes the mutex to the waiter,
        // and it can be deleted once nobody holds or awaits it.
        EXPECT_EQ(semGive(m), 0);
        waiter.join();
        EXPECT_EQ(taken.load(), 0);
        EXPECT_EQ(m->criticalSection.waiters(), 0);
        EXPECT_EQ(semDelete(m), 0);
    }
}

TEST(MutexSem, HolderMayDeleteIt) {
    SEM_ID m = semMCreatez(0);
    EXPECT_EQ(semTake(m, WAIT_FOREVER), 0);
    EXPECT_EQ(semTake(m, WAIT_FOREVER), 0);
    // Two holds are still open, but they belong to the caller and no other thread waits, so the
    // deletion is accepted without the matching gives.
    EXPECT_EQ(semDelete(m), 0);
}

TEST(MutexSem, GuardsACounterAcrossTasks) {
    struct Shared {
        SEM_ID m = semMCreatez(9);
        int counter = 0;
        std::atomic<int> done{0};
    } shared;
    auto worker = [](intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t, intptr_t, intptr_t) -> int32_t {
        auto& s = *reinterpret_cast<Shared*>(a);
        for (int i = 0; i < 1000; ++i) {
            semTake(s.m, WAIT_FOREVER);
            // The nested take keeps the mutex held after the first give of each round; a give that
            // released it completely would make the second one fail.
            semTake(s.m, WAIT_FOREVER);
            ++s.counter;
            semGive(s.m);
            semGive(s.m);
        }
        // Raised after the last give, so at a count of 4 no task uses the mutex or the counter any
        // more.
        s.done.fetch_add(1);
        return 0;
    };
    for (int i = 0; i < 4; ++i) {
        ASSERT_GT(taskSpawn("counter", 150, 0, 0, worker, reinterpret_cast<intptr_t>(&shared), 0, 0,
                            0, 0, 0, 0, 0, 0, 0),
                  0);
    }
    ASSERT_TRUE(waitUntil([&] { return shared.done.load() == 4; }));
    semTake(shared.m, WAIT_FOREVER);
    // Four tasks with 1000 rounds each; the nested take does not add to the count.
    EXPECT_EQ(shared.counter, 4000);
    semGive(shared.m);
    EXPECT_EQ(semDelete(shared.m), 0);
}

TEST(MutexSem, RecursionCountsOnlyTheOwnersHolds) {
    // Takes and gives by the owner and by another thread, with the holds the owner has after.
    struct Step {
        enum { OwnerTake, OwnerGive, OtherGive, OtherTryTake } op;
        STATUS result;
        int32_t holds;  // the owner's holds afterwards
    };
    // Three takes bring the owner to 3 holds. A give from outside fails and leaves 3; the owner's
    // gives go down to 2, 1 and 0, and one more fails and stays at 0. A try from outside fails at
    // 2 holds and succeeds at 0.
    const Step steps[] = {
        {Step::OwnerTake, 0, 1},  {Step::OwnerTake, 0, 2},    {Step::OwnerTake, 0, 3},
        {Step::OtherGive, -1, 3}, {Step::OwnerGive, 0, 2},    {Step::OtherTryTake, -1, 2},
        {Step::OtherGive, -1, 2}, {Step::OwnerGive, 0, 1},    {Step::OwnerGive, 0, 0},
        {Step::OwnerGive, -1, 0}, {Step::OtherTryTake, 0, 0},
    };
    SEM_ID m = semMCreatez(0);
    ASSERT_NE(m, nullptr);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        // -2 matches no expected result, so a step that ran no call would fail.
        STATUS rc = -2;
        switch (step.op) {
            case Step::OwnerTake:
                rc = semTake(m, NO_WAIT);
                break;
            case Step::OwnerGive:
                rc = semGive(m);
                break;
            case Step::OtherGive:
                rc = onOtherThread([&] { return semGive(m); });
                break;
            case Step::OtherTryTake:
                rc = onOtherThread([&] {
                    STATUS r = semTake(m, NO_WAIT);
                    if (r == 0) {
                        // The helper thread gives back what it took before it ends, since the
                        // mutex would otherwise stay held by a thread that no longer exists.
                        EXPECT_EQ(semGive(m), 0);
                    }
                    return r;
                });
                break;
        }
        EXPECT_EQ(rc, step.result);
        // Asked on this thread, the owner's, so it counts the owner's holds even after a step made
        // by the other thread.
        EXPECT_EQ(m->criticalSection.holdsOfCaller(), step.holds);
        EXPECT_EQ(m->criticalSection.heldByOther(), false);
    }
    EXPECT_EQ(semDelete(m), 0);
}

TEST(MutexSem, GiveToASleeperHandsItOverAndTheSleeperMayRecurse) {
    // The holder gives while another thread sleeps on the mutex: the sleeper gets it, can take it
    // again on the fast path, and gives it back through the marked word.
    SEM_ID m = semMCreatez(0);
    ASSERT_EQ(semTake(m, WAIT_FOREVER), 0);
    // Set to 1 by the sleeper once it has both holds, and to 2 by the release thread to let it
    // give them back.
    std::atomic<int> stage{0};
    std::atomic<bool> otherHeldWhileTaken{false};
    std::thread sleeper([&] {
        EXPECT_EQ(semTake(m, WAIT_FOREVER), 0);
        EXPECT_EQ(semTake(m, NO_WAIT), 0);  // recursion while others may be marked asleep
        EXPECT_EQ(m->criticalSection.holdsOfCaller(), 2);
        stage = 1;
        while (stage.load() != 2) {
            taskDelay(1);
        }
        EXPECT_EQ(semGive(m), 0);
        EXPECT_EQ(m->criticalSection.holdsOfCaller(), 1);
        EXPECT_EQ(semGive(m), 0);
        // The sleeper has no hold left, so this fails whether or not the main thread has taken the
        // mutex by now.
        EXPECT_EQ(semGive(m), -1);
    });
    // Without this check the give could come before the other thread sleeps, and the handover to a
    // sleeper would not be tested.
    ASSERT_TRUE(waitUntil([&] { return m->criticalSection.waiters() == 1; }));
    EXPECT_EQ(semGive(m), 0);
    ASSERT_TRUE(waitUntil([&] { return stage.load() == 1; }));
    // The sleeper stays at stage 1 with its two holds until stage 2 is set below, so these checks
    // cannot race with its gives.
    otherHeldWhileTaken = m->criticalSection.heldByOther();
    EXPECT_TRUE(otherHeldWhileTaken.load());
    EXPECT_EQ(semTake(m, NO_WAIT), -1);
    EXPECT_EQ(errorWord(), 793);
    EXPECT_EQ(semGive(m), -1);  // the former holder holds nothing now
    // A timed wait behind the sleeper ends with the mutex once the sleeper gives it.
    std::thread release([&] {
        taskDelay(20);
        stage = 2;
    });
    // Started while the sleeper holds the mutex twice, so it may succeed only after both gives.
    // The delay in the release thread normally lets this wait begin first.
    EXPECT_EQ(semTake(m, 10000), 0);
    release.join();
    sleeper.join();
    EXPECT_EQ(semGive(m), 0);
    EXPECT_EQ(m->criticalSection.waiters(), 0);
    EXPECT_EQ(semDelete(m), 0);
}

TEST(MutexSem, TimedOutWaiterLeavesNoSleeperBehind) {
    // One waiter times out while a second sleeps without limit: the mark the first left keeps
    // the holder's give waking the second.
    SEM_ID m = semMCreatez(0);
    ASSERT_EQ(semTake(m, WAIT_FOREVER), 0);
    std::atomic<STATUS> forever{1};
    Outcome timed{1, 0};
    std::thread timesOut([&] { timed = Outcome{semTake(m, 30), errorWord()}; });
    std::thread waits([&] {
        forever = semTake(m, WAIT_FOREVER);
        semGive(m);
    });
    // Once the timed waiter is gone, a waiter count of 1 can mean only the thread without a limit.
    timesOut.join();
    EXPECT_EQ(timed.result, -1);
    EXPECT_EQ(timed.error, 793);
    ASSERT_TRUE(waitUntil([&] { return m->criticalSection.waiters() == 1; }));
    // This is the give that has to wake the remaining sleeper; if the wake were lost, the join
    // below would not return.
    EXPECT_EQ(semGive(m), 0);
    waits.join();
    EXPECT_EQ(forever.load(), 0);
    // Free and unmarked in effect: an uncontended take and give work.
    EXPECT_EQ(semTake(m, NO_WAIT), 0);
    EXPECT_EQ(semGive(m), 0);
    EXPECT_EQ(semDelete(m), 0);
}

TEST(MutexSem, HandsOffUnderContentionWithoutLosingAWaiter) {
    // Threads that take it recursively, in short time-outs and without limit, hand it between
    // them many times; every increment is kept and no waiter is left asleep.
    struct Shared {
        SEM_ID m = semMCreatez(0);
        int counter = 0;
    } shared;
    constexpr int kRounds = 5000;
    auto work = [&](int32_t timeout) {
        for (int i = 0; i < kRounds; ++i) {
            while (semTake(shared.m, timeout) != 0) {
                EXPECT_EQ(errorWord(), 793);
            }
            // The thread owns the mutex here, so a take without waiting must succeed however many
            // others are waiting.
            ASSERT_EQ(semTake(shared.m, NO_WAIT), 0);
            ++shared.counter;
            ASSERT_EQ(semGive(shared.m), 0);
            ASSERT_EQ(semGive(shared.m), 0);
        }
    };
    // Two threads wait without limit and two in time-outs of 1, so waiters that give up mix with
    // waiters that must be woken.
    std::thread a([&] { work(WAIT_FOREVER); });
    std::thread b([&] { work(WAIT_FOREVER); });
    std::thread c([&] { work(1); });
    std::thread d([&] { work(1); });
    a.join();
    b.join();
    c.join();
    d.join();
    // Four threads with 5000 rounds each make 20000; a smaller number means that two of them were
    // inside at once.
    EXPECT_EQ(shared.counter, 4 * kRounds);
    EXPECT_EQ(shared.m->criticalSection.waiters(), 0);
    EXPECT_FALSE(shared.m->criticalSection.heldByOther());
    EXPECT_EQ(semDelete(shared.m), 0);
}

TEST(Semaphores, NullAndCorruptIds) {
    tasklin_test::TraceCapture capture;
    setErrorWord(55);
    // Taking a null id counts as success and clears the word from 55 to 0, even without a time
    // limit. Give and delete refuse the same id with -1.
    EXPECT_EQ(semTake(nullptr, WAIT_FOREVER), 0);
    EXPECT_EQ(errorWord(), 0);
    setErrorWord(55);
    EXPECT_EQ(semGive(nullptr), -1);
    EXPECT_EQ(semDelete(nullptr), -1);
    EXPECT_EQ(errorWord(), 55);  // give and delete leave the word alone

    SemRecord corrupt{};
    // 3 is a type that semTake and semGive both refuse. The record lives on the stack and is never
    // handed to semDelete.
    corrupt.type = 3;
    EXPECT_EQ(semTake(&corrupt, NO_WAIT), -1);
    EXPECT_EQ(semGive(&corrupt), -1);

    const auto lines = capture.lines();
    // The take of a null id leaves no line. A null id given is reported as "corrupt semaphore", a
    // record of unknown type as "corrupt sem type".
    const std::vector<std::string> expected = {
        "\n*Urgent* semGive - corrupt semaphore\n",
        "\n*Urgent* semDelete - NULL SEM_ID\n",
        "\n*Urgent* semTake - corrupt sem type\n",
        "\n*Urgent* semGive - corrupt sem type\n",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Semaphores, CreationAndDeletionTracesOnlyWhileTheDebugSwitchIsOn) {
    tasklin_test::DebugCapture debug;
    SEM_ID quiet = semBCreatez(0, 0);
    semDelete(quiet);
    EXPECT_EQ(debug.text(), "");
    const bool was = tasklin::setDebugSwitch(true);
    SEM_ID loud = semBCreatez(0, 0);
    semDelete(loud);
    tasklin::setDebugSwitch(was);
    // The whole text must match, so it also proves that the quiet pair above left nothing and that
    // each call of the loud pair gives one line.
    EXPECT_TRUE(std::regex_match(debug.text(), std::regex("semBCreate - SEMSTUFF 0x[0-9a-f]{8,16}\n"
                                                          "semDelete - SEM 0x[0-9a-f]{8,16}\n")))
        << debug.text();
}

TEST(Semaphores, ShowListsTheDebugListNewestFirst) {
    tasklin_test::DebugCapture debug;
    SEM_ID b = semBCreateX("alpha.cpp", 10, 0, 1);
    SEM_ID m = semMCreateX("beta.cpp", 20, 0);
    // Made without a file and line, so it is not in the debug list and the expected listing below
    // has no entry for it.
    SEM_ID plain = semBCreatez(0, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(m, nullptr);
    semShow();
    const std::string shown = debug.text();
    std::smatch header;
    ASSERT_TRUE(std::regex_search(shown, header,
                                  std::regex("^semShow - allocated semaphores - Total (\\d+) "
                                             "Binary (\\d+) Mutexes (\\d+)\n")))
        << shown;
    // The totals are compared with each other and with binaryCount() rather than with fixed
    // numbers, so semaphores that exist besides these do not disturb the test.
    EXPECT_EQ(std::stoi(header[1]), std::stoi(header[2]) + std::stoi(header[3]));
    EXPECT_EQ(std::stoi(header[2]), tasklin::binaryCount());
    char expected[200];
    // The mutex was created last and comes first. The text must match to the character, including
    // the space after "Mutex"; %08 pads the address to at least 8 digits.
    std::snprintf(expected, sizeof expected,
                  "beta.cpp(20) : sem 0x%08" PRIxPTR " Mutex \nalpha.cpp(10) : sem 0x%08" PRIxPTR
                  " Binary\n",
                  reinterpret_cast<uintptr_t>(m), reinterpret_cast<uintptr_t>(b));
    // What follows the header has to be these two lines and no more.
    EXPECT_EQ(shown.substr(header.length()), expected);
    EXPECT_FALSE(tasklin::debugSwitch());  // restored

    EXPECT_EQ(semDelete(m), 0);
    semShow();
    // The capture keeps growing, so the first listing is cut off to leave the second alone.
    const std::string after = debug.text().substr(shown.size());
    EXPECT_EQ(after.find("beta.cpp"), std::string::npos);
    EXPECT_NE(after.find("alpha.cpp(10)"), std::string::npos);
    EXPECT_EQ(semDelete(b), 0);
    EXPECT_EQ(semDelete(plain), 0);
}

TEST(Semaphores, ListLockCanBeCleanedAndMadeAgain) {
    EXPECT_EQ(lockSem(), 0);
    EXPECT_EQ(unlockSem(), 0);
    // The list lock is removed while nobody holds it; the semBCreateX that follows brings a new
    // one, which the next lockSem proves usable.
    EXPECT_EQ(semCleanLock(), 0);
    SEM_ID b = semBCreateX("again.cpp", 1, 0, 0);  // a new list lock comes with it
    EXPECT_EQ(lockSem(), 0);
    EXPECT_EQ(unlockSem(), 0);
    EXPECT_EQ(semDelete(b), 0);
    // remSem of a record that is not listed changes nothing.
    SEM_ID plain = semMCreatez(0);
    remSem(plain);
    EXPECT_EQ(semDelete(plain), 0);
}

TEST(QvkClasses, LockIsRecursiveAndCountsItsDepth) {
    QvkLock lock;
    EXPECT_EQ(lock.isLocked(), 0);
    EXPECT_EQ(lock.lock(WAIT_FOREVER), 0);
    EXPECT_EQ(lock.isLocked(), 1);
    EXPECT_EQ(lock.lock(WAIT_FOREVER), 0);
    lock.unlock();
    // One of two holds is left, so the lock still reads as locked; it reads 0 after the second
    // unlock.
    EXPECT_EQ(lock.isLocked(), 1);
    lock.unlock();
    EXPECT_EQ(lock.isLocked(), 0);
    lock.unlock();  // depth never goes below 0
    EXPECT_EQ(lock.isLocked(), 0);
}

TEST(QvkClasses, RefusedUnlockLeavesTheDepth) {
    // An unlock by a thread that does not hold the lock releases nothing, so the holder's
    // lock still reads as locked.
    QvkLock lock;
    ASSERT_EQ(lock.lock(WAIT_FOREVER), 0);
    std::thread other([&] { lock.unlock(); });
    // The refused unlock must be over before the depth is read, or the check could pass too early.
    other.join();
    EXPECT_EQ(lock.isLocked(), 1);
    lock.unlock();
    EXPECT_EQ(lock.isLocked(), 0);
}

TEST(QvkClasses, CopyOwnsANewSemaphoreAndAssignmentChangesNothing) {
    // A view of the protected fields.
    struct View : QvkLock {
        using QvkLock::QvkLock;
        SEM_ID sem() const { return sem_; }
        unsigned char mutex() const { return mutex_; }
        int options() const { return options_; }
    };
    View a(9);
    ASSERT_EQ(a.lock(WAIT_FOREVER), 0);
    View b(a);
    // The copy takes over the kind and the options, 9, but has a semaphore of its own and a depth
    // of 0, although the source is locked.
    EXPECT_NE(b.sem(), a.sem());
    EXPECT_EQ(b.mutex(), 1);
    EXPECT_EQ(b.options(), 9);
    EXPECT_EQ(b.isLocked(), 0);
    // The copy's mutex is free for another thread although the source is held.
    EXPECT_EQ(onOtherThread([&] {
                  // Tried from another thread, because this one holds a: with a shared semaphore
                  // its own lock would succeed by recursion and hide the sharing.
                  int rc = b.lock(NO_WAIT);
                  if (rc == 0) {
                      b.unlock();
                  }
                  return rc;
              }),
              0);
    View c(3);
    SEM_ID before = c.sem();
    c = a;
    // After the assignment c still has its own semaphore and its options of 3, not the 9 of a. The
    // two objects therefore never share a SEM_ID.
    EXPECT_EQ(c.sem(), before);
    EXPECT_EQ(c.options(), 3);
    a.unlock();
}

TEST(QvkClasses, SignalIsInitiallyEmptyAndWakesAWaiter) {
    QvkSignal signal;
    EXPECT_EQ(signal.wait(NO_WAIT), -1);
    std::thread t([&] {
        taskDelay(10);
        signal.signal();
    });
    // A signal sent before this wait starts is kept by the semaphore, so the order of the two
    // threads does not matter.
    EXPECT_EQ(signal.wait(10000), 0);
    t.join();
    QvkSem sem(0, 0);
    EXPECT_EQ(sem.take(NO_WAIT), -1);
    sem.give();
    EXPECT_EQ(sem.take(NO_WAIT), 0);
    // For this binary semaphore, locked means taken: 1 after the take, 0 again after the give.
    EXPECT_EQ(sem.isLocked(), 1);
    sem.give();
    EXPECT_EQ(sem.isLocked(), 0);
}

TEST(QvkClasses, WithoutASemaphoreTakeFailsAndGiveDoesNothing) {
    struct Empty : QvkSem {
        Empty() : QvkSem(0, 0) {
            // The semaphore is deleted and its field cleared, to reach the state of an object
            // without one.
            semDelete(sem_);
            sem_ = nullptr;
        }
    } empty;
    // semTake itself answers 0 for a null id, so this -1 has to come from a check in the class.
    EXPECT_EQ(empty.take(NO_WAIT), -1);
    empty.give();
    EXPECT_EQ(empty.isLocked(), 0);
}
