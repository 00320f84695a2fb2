// Tests of tasks: spawn and delete, ids and names, error words, delays, pauses and priorities.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "hooks.h"
#include "task_table.h"
#include "tasklin/tasklin.h"
#include "test_support.h"

using tasklin_test::waitUntil;

namespace {

// Entry routines take their state through the first argument.
struct Shared {
    // Atomics, because the test thread reads these fields while task threads write them.
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> counter{0};
    std::atomic<int> unwound{0};
    std::atomic<bool> release{false};
    std::atomic<int32_t> seenId{-1};
    std::atomic<int32_t> seenError{-1};
    // 99 lies outside the niceness range of -20 to 19, so an entry that never ran cannot match an
    // expected value.
    std::atomic<int> seenNice{99};
    // Has to be set before the spawn, since the entry may take it at once.
    SEM_ID sem = nullptr;
};

// Turns the first task argument back into the state that spawnWith passed as an address. Nothing
// is copied, so the Shared has to outlive the task.
Shared& of(intptr_t a) {
    return *reinterpret_cast<Shared*>(a);
}

// Hands the address of s to the task as its first argument. The tests keep s on their own stack,
// so each waits for the task to end, by its id or by unwound, before s goes out of scope.
int32_t spawnWith(const char* name, TASK_ENTRY entry, Shared& s, int32_t priority = 150) {
    return taskSpawn(name, priority, 0, 0, entry, reinterpret_cast<intptr_t>(&s), 0, 0, 0, 0, 0, 0,
                     0, 0, 0);
}

/// Counts its end, also when a deletion unwinds the task.
struct UnwindMark {
    explicit UnwindMark(Shared& s) : s_(s) {}
    // Runs on a normal return and on a stack unwind alike. Tests read finished next to unwound to
    // tell the two apart: a task deleted in its wait leaves finished at 0 and unwound at 1.
    ~UnwindMark() { s_.unwound.fetch_add(1); }
    Shared& s_;
};

// Lives until the test sets release, polling once per tick, so a test can hold an id in use for as
// long as it needs.
int32_t waitForRelease(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       intptr_t, intptr_t, intptr_t) {
    Shared& s = of(a);
    // Stored before started is raised, so a test that has seen started at 1 may read seenId.
    s.seenId = taskIdSelf();
    s.started.fetch_add(1);
    while (!s.release.load()) {
        taskDelay(1);
    }
    s.finished.fetch_add(1);
    return 0;
}

int32_t blockOnSem(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                   intptr_t, intptr_t) {
    Shared& s = of(a);
    UnwindMark mark(s);
    // Raised before the take, so started at 1 tells only that the task runs, not that it already
    // waits on the semaphore.
    s.started.fetch_add(1);
    semTake(s.sem, WAIT_FOREVER);
    s.finished.fetch_add(1);
    return 0;
}

/// Takes the semaphore, then keeps it across a wait before giving it back.
int32_t holdSemAcrossAWait(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                           intptr_t, intptr_t, intptr_t) {
    Shared& s = of(a);
    UnwindMark mark(s);
    s.started.fetch_add(1);
    semTake(s.sem, WAIT_FOREVER);
    // Counts a successful pass through the wait. A deleted waiter must leave it at 0.
    s.finished.fetch_add(1);
    taskDelay(5);
    semGive(s.sem);
    return 0;
}

// Never returns by itself: only a deletion ends it, and the mark then counts the unwind. A moving
// counter shows that the task runs, a still one that it is paused.
int32_t countForever(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t, intptr_t, intptr_t) {
    Shared& s = of(a);
    UnwindMark mark(s);
    s.started.fetch_add(1);
    for (;;) {
        s.counter.fetch_add(1);
        taskDelay(1);
    }
    return 0;
}

// Called first where a test compares or counts ids, so that a library task starting midway cannot
// take one of them.
void ensureTracingRuns() {
    oskInit();
}

// taskIdInUse answers 0 for an id in use and nonzero for a free one, hence the test for != 0. A
// failed ASSERT here leaves only this helper; the calling test goes on.
void waitFree(int32_t id) {
    ASSERT_TRUE(waitUntil([&] { return tasklin::taskIdInUse(id) != 0; })) << "task " << id;
}

}  // namespace

TEST(Task, IdSelfIsZeroOutsideTasksAndTheIdInside) {
    EXPECT_EQ(taskIdSelf(), 0);
    // A plain std::thread is no task either, so it gets 0 as well.
    std::thread other([] { EXPECT_EQ(taskIdSelf(), 0); });
    other.join();

    Shared s;
    const int32_t id = spawnWith("self", waitForRelease, s);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return s.started.load() == 1; }));
    EXPECT_EQ(s.seenId.load(), id);
    s.release = true;
    waitFree(id);
}

TEST(Task, ArgumentsArePointerSizedAndPassedInOrder) {
    // Static, because the lambda has to convert to a plain function pointer and so cannot capture
    // anything.
    static std::atomic<intptr_t> seen[10];
    auto entry = [](intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
                    intptr_t a7, intptr_t a8, intptr_t a9, intptr_t a10) -> int32_t {
        const intptr_t all[10] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
        for (int i = 0; i < 10; ++i) {
            seen[i] = all[i];
        }
        return 0;
    };
    int marker = 0;
    // A real address as the last argument shows that the full pointer width survives; a cut to 32
    // bits could change it on a 64-bit system.
    const intptr_t pointer = reinterpret_cast<intptr_t>(&marker);
    const int32_t id = taskSpawn("args", 100, 0, 0, entry, 1, 2, 3, 4, 5, 6, 7, 8, 9, pointer);
    ASSERT_GT(id, 0);
    waitFree(id);
    // Argument n lands at index n - 1, so seen[0] is 1 and seen[8] is 9.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(seen[i].load(), i + 1);
    }
    EXPECT_EQ(seen[9].load(), pointer);
}

TEST(Task, NameKeepsThirtyOneCharacters) {
    Shared s;
    // Nine characters over the limit: the record keeps the first 31, and the lookup has to find
    // the task by that shortened name.
    const std::string name40(40, 'n');
    const int32_t id = spawnWith(name40.c_str(), waitForRelease, s);
    ASSERT_GT(id, 0);
    EXPECT_EQ(std::string(tasklin::taskRecordOf(id)->name), std::string(31, 'n'));
    EXPECT_EQ(tasklin::taskIdByName(std::string(31, 'n').c_str()), id);
    EXPECT_EQ(tasklin::taskIdByName("no such task"), -1);
    s.release = true;
    waitFree(id);
}

TEST(Task, EndedTaskFreesItsIdForTheNextSpawn) {
    ensureTracingRuns();
    Shared a, b, c;
    const int32_t idA = spawnWith("a", waitForRelease, a);
    const int32_t idB = spawnWith("b", waitForRelease, b);
    ASSERT_GT(idA, 0);
    // With b above a, the id freed by a lies below one still in use. The next spawn must fill that
    // gap and not go on above b.
    ASSERT_GT(idB, idA);
    a.release = true;
    waitFree(idA);
    // The handle disappears together with the id, while the neighbour keeps its own.
    EXPECT_EQ(oskGetThreadHandle(idA), nullptr);
    EXPECT_NE(oskGetThreadHandle(idB), nullptr);
    const int32_t idC = spawnWith("c", waitForRelease, c);
    EXPECT_EQ(idC, idA);
    b.release = true;
    c.release = true;
    waitFree(idB);
    waitFree(idC);
}

TEST(Task, ErrorWordsOfRefusedCalls) {
    Shared running;
    const int32_t id = spawnWith("running", waitForRelease, running);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return running.started.load() == 1; }));
    // The highest id the table has. It is in range but free, which separates the refusal of an
    // unused id from that of an id out of range such as 8192.
    const int32_t unused = 8191;
    ASSERT_NE(tasklin::taskIdInUse(unused), 0);

    struct Case {
        const char* name;
        std::function<STATUS()> call;
        int32_t errorWord;  // -1: the word must stay as it was
    };
    // Id 0 and ids above 8191 leave the error word alone. A free id in range sets 997 on suspend
    // and 994 on the ready check, yet a delete of it leaves the word as it was. For taskSuspend, 0
    // means the caller, which is refused here because the test thread is no task.
    const Case cases[] = {
        {"delete id 0", [] { return taskDelete(0); }, -1},
        {"delete id 8192", [] { return taskDelete(8192); }, -1},
        {"delete unused id", [&] { return taskDelete(unused); }, -1},
        {"resume a task not marked", [&] { return tasklin::taskResume(id); }, 996},
        {"resume id 0", [] { return tasklin::taskResume(0); }, -1},
        {"suspend unused id", [&] { return tasklin::taskSuspend(unused); }, 997},
        {"suspend id 8192", [] { return tasklin::taskSuspend(8192); }, -1},
        {"suspend self outside a task", [] { return tasklin::taskSuspend(0); }, -1},
        {"ready check of unused id", [&] { return tasklin::taskReadyCheck(unused); }, 994},
        {"ready check of id 9000", [] { return tasklin::taskReadyCheck(9000); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so that a word left by the case before cannot pass for this
        // one's result.
        tasklin::setErrorWord(4242);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(tasklin::errorWordGet(), c.errorWord == -1 ? 4242 : c.errorWord);
    }
    EXPECT_EQ(tasklin::taskReadyCheck(id), 0);
    running.release = true;
    waitFree(id);
}

TEST(Task, ErrorWordBelongsToEachThread) {
    // The 7 has to stay in this thread: the task starts with 0, and the 793 from its failed take
    // must not show up here.
    tasklin::setErrorWord(7);
    static std::atomic<int32_t> before{-1}, after{-1};
    auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t, intptr_t) -> int32_t {
        before = tasklin::errorWordGet();
        SEM_ID sem = semBCreatez(0, 0);
        // The semaphore is created empty, so a take that may not wait fails and sets the task's
        // error word.
        semTake(sem, NO_WAIT);
        after = tasklin::errorWordGet();
        semDelete(sem);
        return 0;
    };
    const int32_t id = taskSpawn("errors", 150, 0, 0, entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(id, 0);
    waitFree(id);
    EXPECT_EQ(before.load(), 0);
    EXPECT_EQ(after.load(), 793);
    EXPECT_EQ(tasklin::errorWordGet(), 7);
}

TEST(Task, DelayOfZeroReturnsAtOnceAndPositiveDelaysWait) {
    EXPECT_EQ(taskDelay(0), 0);
    EXPECT_EQ(taskDelay(-5), 0);
    const int64_t start = tasklin_test::nowMs();
    EXPECT_EQ(taskDelay(30), 0);
    // One tick is a millisecond, so 30 are asked for; 29 allows for the rounding of both clock
    // readings.
    EXPECT_GE(tasklin_test::nowMs() - start, 29);
}

TEST(Task, ClockRateAndTick) {
    EXPECT_EQ(sysClkRateGet(), 1000);
    const uint32_t a = tickGet();
    taskDelay(20);
    const uint32_t b = tickGet();
    // The unsigned difference stays right when the tick wraps: from 0xFFFFFFFA to 14 it gives 20.
    // One tick of slack covers rounding.
    EXPECT_GE(b - a, 19u);
    // Replaces the tick source until the end of the scope, so it has to come after the measurement
    // against the real clock.
    tasklin_test::FakeClock clock;
    // Above the largest signed 32-bit value, which shows that the tick comes through as unsigned.
    clock.setTick(0xFFFFFFF0u);
    EXPECT_EQ(tickGet(), 0xFFFFFFF0u);
}

TEST(Task, DeleteEndsATaskBlockedOnASemaphore) {
    Shared s;
    s.sem = semBCreatez(0, 0);
    const int32_t id = spawnWith("blocked", blockOnSem, s);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return s.started.load() == 1; }));
    // The call frees the id itself, while the thread unwinds in its own time. The id checks can
    // therefore follow directly, but unwound has to be waited for.
    EXPECT_EQ(taskDelete(id), 0);
    EXPECT_NE(tasklin::taskIdInUse(id), 0);  // free at once
    EXPECT_EQ(oskGetThreadHandle(id), nullptr);
    // The task uses s and its semaphore until here, so the semaphore may be deleted only after
    // this wait.
    ASSERT_TRUE(waitUntil([&] { return s.unwound.load() == 1; }));
    EXPECT_EQ(s.finished.load(), 0);
    EXPECT_EQ(taskDelete(id), -1);
    EXPECT_EQ(semDelete(s.sem), 0);
}

// Two tasks wait on one semaphore and one of them is deleted. The next give has to reach the
// survivor and not get lost on the deleted waiter.
TEST(Task, DeletedWaiterEndsWithoutTakingTheSemaphore) {
    struct Case {
        const char* name;
        std::function<SEM_ID()> makeHeld;  // a semaphore the test thread holds
        bool suspendFirst;                 // the waiter is paused when it is deleted
    };
    // The test thread takes the mutex, and the same thread gives it back later.
    auto heldMutex = [] {
        SEM_ID m = semMCreatez(9);
        EXPECT_EQ(semTake(m, WAIT_FOREVER), 0);
        return m;
    };
    // A binary semaphore created empty blocks takers just as a held one does, and the test thread
    // can give it without a take.
    auto emptyBinary = [] { return semBCreatez(0, 0); };
    const Case cases[] = {
        {"mutex", heldMutex, false},
        {"binary", emptyBinary, false},
        {"mutex, waiter suspended first", heldMutex, true},
        {"binary, waiter suspended first", emptyBinary, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SEM_ID sem = c.makeHeld();
        ASSERT_NE(sem, nullptr);
        Shared deleted, kept;
        deleted.sem = kept.sem = sem;
        const int32_t deletedId = spawnWith("waiter", holdSemAcrossAWait, deleted);
        const int32_t keptId = spawnWith("waiter", holdSemAcrossAWait, kept);
        ASSERT_GT(deletedId, 0);
        ASSERT_GT(keptId, 0);
        ASSERT_TRUE(
            waitUntil([&] { return deleted.started.load() == 1 && kept.started.load() == 1; }));
        taskDelay(20);  // both reach the wait
        // A paused waiter cannot react by itself, so the deletion also has to get it out of its
        // pause.
        if (c.suspendFirst) {
            ASSERT_EQ(tasklin::taskSuspend(deletedId), 0);
        }
        EXPECT_EQ(taskDelete(deletedId), 0);
        // Has to come before the give: while the semaphore is unavailable, only the deletion can
        // end this task.
        EXPECT_TRUE(waitUntil([&] { return deleted.unwound.load() == 1; }, std::chrono::seconds(2)))
            << "the deleted waiter still waits";
        ASSERT_EQ(semGive(sem), 0);
        // The mark is destroyed after the entry's semGive, so once unwound is 1 the semaphore is
        // free for the take below.
        ASSERT_TRUE(waitUntil([&] { return kept.unwound.load() == 1; }));
        EXPECT_EQ(deleted.finished.load(), 0);
        EXPECT_EQ(kept.finished.load(), 1);
        // Nobody holds it any more: it can be taken and deleted.
        EXPECT_EQ(semTake(sem, NO_WAIT), 0);
        EXPECT_EQ(semGive(sem), 0);
        waitFree(keptId);
        EXPECT_EQ(semDelete(sem), 0);
    }
}

TEST(Task, DeleteEndsADelayingTask) {
    Shared s;
    const int32_t id = spawnWith("counting", countForever, s);
    ASSERT_GT(id, 0);
    // A count of 3 means that two delays have already completed, so the task is well into its
    // loop.
    ASSERT_TRUE(waitUntil([&] { return s.counter.load() > 2; }));
    EXPECT_EQ(taskDelete(id), 0);
    ASSERT_TRUE(waitUntil([&] { return s.unwound.load() == 1; }));
}

TEST(Task, DeletedTaskThatEndsLaterLeavesTheIdsNextOwnerAlone) {
    ensureTracingRuns();
    static std::atomic<bool> go{false};
    static std::atomic<int> ended{0};
    static std::atomic<int> running{0};
    // Statics keep their values between runs in one process, so a repeated test has to reset them.
    go = false;
    ended = 0;
    running = 0;
    // Busy without a library wait: the deletion takes effect only when it reaches one.
    auto busy = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                   intptr_t, intptr_t) -> int32_t {
        struct End {
            ~End() { ended.fetch_add(1); }
        } end;
        running = 1;
        // A yield is no library wait, so the deleted thread stays alive until go is set.
        while (!go.load()) {
            std::this_thread::yield();
        }
        // The first library wait after the deletion, and so the point where the thread unwinds and
        // End counts it.
        taskDelay(1);
        return 0;
    };
    const int32_t id = taskSpawn("busy", 150, 0, 0, busy, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return running.load() == 1; }));
    // Succeeds and frees the id although the thread still runs.
    EXPECT_EQ(taskDelete(id), 0);
    Shared next;
    const int32_t nextId = spawnWith("next", waitForRelease, next);
    // The new task now owns the id while the old thread is still alive, which is the overlap under
    // test.
    EXPECT_EQ(nextId, id);
    go = true;
    ASSERT_TRUE(waitUntil([&] { return ended.load() == 1; }));
    // 0 means in use: the end of the old thread must not free an id that belongs to another task
    // by now.
    EXPECT_EQ(tasklin::taskIdInUse(nextId), 0);
    EXPECT_NE(oskGetThreadHandle(nextId), nullptr);
    next.release = true;
    waitFree(nextId);
}

TEST(Task, LibraryTasksAreNotDeletedByAStaleId) {
    // A client that deletes an id it once had may hit one of the library's own tasks: that
    // delete is refused as for an id not in use, and tracing and timers go on.
    tasklin_test::TraceCapture capture;
    oskInit();
    // Creating a timer before the lookup makes sure that the timer task exists when its name is
    // searched for.
    const WD_ID timer = wdCreate();
    ASSERT_NE(timer, 0u);
    for (const char* name : {"Tracing", "OskTimerThread"}) {
        SCOPED_TRACE(name);
        const int32_t id = tasklin::taskIdByName(name);
        ASSERT_GT(id, 0);
        // The word must stay at this value, as it does when an id not in use is deleted.
        tasklin::setErrorWord(4711);
        EXPECT_EQ(taskDelete(id), -1);
        EXPECT_EQ(tasklin::errorWord(), 4711);
        EXPECT_EQ(tasklin::taskIdInUse(id), 0);
    }
    static std::atomic<int> fired{0};
    fired = 0;
    // A timer that fires and a line that gets traced show that both library tasks still do their
    // work, not just that their ids are still taken.
    ASSERT_EQ(wdStart(
                  timer, 1, [](intptr_t) { fired.fetch_add(1); }, 0),
              0);
    EXPECT_TRUE(waitUntil([] { return fired.load() == 1; }));
    EXPECT_EQ(wdDelete(timer), 0);
    oskPrintf("after the delete\n");
    EXPECT_EQ(capture.linesWith("after the delete").size(), 1u);
}

TEST(Task, TaskDeletingItselfEndsAtOnce) {
    static std::atomic<int> after{0};
    static std::atomic<int> unwound{0};
    auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t, intptr_t) -> int32_t {
        struct End {
            ~End() { unwound.fetch_add(1); }
        } end;
        // Must not return. The store after it would show if it did.
        taskDelete(taskIdSelf());
        after = 1;
        return 0;
    };
    const int32_t id = taskSpawn("suicide", 150, 0, 0, entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return unwound.load() == 1; }));
    // No race here: a returning call would have set after before End is destroyed, and unwound has
    // already been seen at 1.
    EXPECT_EQ(after.load(), 0);
    waitFree(id);
}

TEST(Task, TaskEndEndsTheCallingTask) {
    static std::atomic<int> after{0};
    static std::atomic<int> unwound{0};
    auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t, intptr_t) -> int32_t {
        struct End {
            ~End() { unwound.fetch_add(1); }
        } end;
        // Ends the task by unwinding as well, so End is destroyed although the return is never
        // reached.
        tasklin::taskEnd();
        after = 1;
        return 0;
    };
    const int32_t id = taskSpawn("ender", 150, 0, 0, entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return unwound.load() == 1; }));
    EXPECT_EQ(after.load(), 0);
    waitFree(id);
    tasklin::taskEnd();  // not a task: returns at once
}

// An exception that leaves a thread's start function ends the whole process through
// std::terminate. The library therefore has to catch it, and that the test gets past waitFree is
// the proof.
TEST(Task, ExceptionFromAnEntryEndsOnlyThatTask) {
    auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t, intptr_t) -> int32_t { throw std::runtime_error("escaped"); };
    const int32_t id = taskSpawn("thrower", 150, 0, 0, entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(id, 0);
    waitFree(id);
}

// A lower niceness means a larger share of the processor. Priorities up to 100 get one step below
// the process's own value, higher numbers get that value unchanged.
TEST(Task, PriorityAtOrBelowHundredRunsAboveNormal) {
    // Lowering a thread's niceness needs the right to; without it every task runs at normal.
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    bool canRaise = false;
    // Linux keeps niceness per thread, so the attempt is made in a thread that ends right away.
    // The test thread, from which the tasks are spawned, keeps its own value.
    std::thread probe([&] {
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        canRaise = setpriority(PRIO_PROCESS, tid, base - 1) == 0;
    });
    probe.join();

    auto entry = [](intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t, intptr_t, intptr_t) -> int32_t {
        of(a).seenNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        return 0;
    };
    struct Case {
        int32_t priority;
        int expectedNice;
    };
    // With base 0 and the right to raise, the expected values are -1, 0, 0 and -1; without the
    // right all four are 0. The pair 100 and 101 marks the border.
    const Case cases[] = {{100, canRaise ? base - 1 : base},
                          {101, base},
                          {250, base},
                          {0, canRaise ? base - 1 : base}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        Shared s;
        const int32_t id = spawnWith("prio", entry, s, c.priority);
        ASSERT_GT(id, 0);
        // The entry stores seenNice before it ends, so the value is complete once the id is free.
        waitFree(id);
        EXPECT_EQ(s.seenNice.load(), c.expectedNice);
    }
    int32_t priority = 0;
    EXPECT_EQ(tasklin::taskPriorityQuery(1, &priority), 0);
    EXPECT_EQ(priority, 100);
    EXPECT_EQ(tasklin::taskPriorityChange(1, 5), 0);
}

TEST(Task, ThreadHandleOnlyForRunningTasks) {
    // Ids outside 1 to 8191, negative ones included, give null, so callers need no range check of
    // their own.
    EXPECT_EQ(oskGetThreadHandle(0), nullptr);
    EXPECT_EQ(oskGetThreadHandle(8192), nullptr);
    EXPECT_EQ(oskGetThreadHandle(-3), nullptr);
    EXPECT_EQ(tasklin::taskRecordOf(8192), nullptr);
    EXPECT_EQ(tasklin::taskRecordOf(-1), nullptr);
    Shared s;
    const int32_t id = spawnWith("handle", waitForRelease, s);
    ASSERT_GT(id, 0);
    void* handle = oskGetThreadHandle(id);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(tasklin::taskRecordOf(id)->threadHandle, reinterpret_cast<pthread_t>(handle));
    s.release = true;
    waitFree(id);
    EXPECT_EQ(oskGetThreadHandle(id), nullptr);
}

TEST(Task, SuspendAndResumeAnotherTask) {
    Shared s;
    const int32_t id = spawnWith("pausable", countForever, s);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return s.counter.load() > 2; }));
    // The pause has taken hold when this returns, so the counter can be read as frozen further
    // down.
    ASSERT_EQ(tasklin::taskSuspend(id), 0);
    EXPECT_EQ(tasklin::taskSuspendedCheck(id), 0);
    tasklin::setErrorWord(0);
    // A suspended task is reported like an id not in use, with the same error word 994.
    EXPECT_EQ(tasklin::taskReadyCheck(id), -1);
    EXPECT_EQ(tasklin::errorWordGet(), 994);
    // Suspensions do not add up: the second is refused with 997, and a single resume is enough
    // afterwards.
    EXPECT_EQ(tasklin::taskSuspend(id), -1);  // already marked
    EXPECT_EQ(tasklin::errorWordGet(), 997);
    const int frozen = s.counter.load();
    // A running task would count about once per millisecond, so 50 ms would clearly show one that
    // is not paused.
    taskDelay(50);
    EXPECT_EQ(s.counter.load(), frozen);
    ASSERT_EQ(tasklin::taskResume(id), 0);
    EXPECT_NE(tasklin::taskSuspendedCheck(id), 0);
    EXPECT_TRUE(waitUntil([&] { return s.counter.load() > frozen; }));
    // Ends the task by unwinding it, as taskDelete does.
    EXPECT_EQ(tasklin::taskKill(id), 0);
    ASSERT_TRUE(waitUntil([&] { return s.unwound.load() == 1; }));
}

TEST(Task, TaskSuspendingItselfRunsOnWhenResumed) {
    static std::atomic<int> stage{0};
    stage = 0;
    auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t, intptr_t) -> int32_t {
        stage = 1;
        // 0 names the calling task. The call comes back only after another thread resumes it, and
        // then with 0.
        const STATUS rc = tasklin::taskSuspend(0);
        stage = rc == 0 ? 2 : 3;
        return 0;
    };
    const int32_t id = taskSpawn("selfpause", 150, 0, 0, entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(id, 0);
    // Waits for the suspended mark and not for stage 1, which is set before the pause begins. A
    // resume that came too early would be refused with 996.
    ASSERT_TRUE(waitUntil([&] { return tasklin::taskSuspendedCheck(id) == 0; }));
    taskDelay(20);
    EXPECT_EQ(stage.load(), 1);
    ASSERT_EQ(tasklin::taskResume(id), 0);
    ASSERT_TRUE(waitUntil([&] { return stage.load() >= 2; }));
    EXPECT_EQ(stage.load(), 2);
    waitFree(id);
}

TEST(Task, DeletingASuspendedTaskEndsIt) {
    Shared s;
    const int32_t id = spawnWith("pausedthendeleted", countForever, s);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return s.started.load() == 1; }));
    ASSERT_EQ(tasklin::taskSuspend(id), 0);
    // No resume comes first: the delete alone has to bring the paused thread to its end.
    EXPECT_EQ(taskDelete(id), 0);
    ASSERT_TRUE(waitUntil([&] { return s.unwound.load() == 1; }));
}

TEST(Task, NestedTaskLockKeepsOtherTasksPausedUntilTheLastUnlock) {
    ensureTracingRuns();
    Shared s;
    const int32_t id = spawnWith("locked", countForever, s);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return s.counter.load() > 2; }));
    ASSERT_EQ(tasklin::taskLock(), 0);
    ASSERT_EQ(tasklin::taskLock(), 0);
    // Read after both locks, when the task is already paused.
    const int frozen = s.counter.load();
    // The depth goes from 2 to 1, so the other tasks stay paused.
    ASSERT_EQ(tasklin::taskUnlock(), 0);
    taskDelay(50);
    EXPECT_EQ(s.counter.load(), frozen);
    // The library's own tracing task keeps running meanwhile.
    {
        // If the lock paused the tracing task too, the line would not arrive.
        tasklin_test::TraceCapture capture;
        oskPrintf("while locked\n");
        EXPECT_EQ(capture.linesWith("while locked").size(), 1u);
    }
    ASSERT_EQ(tasklin::taskUnlock(), 0);
    EXPECT_TRUE(waitUntil([&] { return s.counter.load() > frozen; }));
    EXPECT_EQ(tasklin::taskUnlock(), 0);  // count already 0
    EXPECT_EQ(tasklin::taskLockDepth(), 0);
    EXPECT_EQ(taskDelete(id), 0);
    ASSERT_TRUE(waitUntil([&] { return s.unwound.load() == 1; }));
}

TEST(Task, TaskLockLeavesATaskSuspendedByTaskSuspendSuspended) {
    Shared s;
    const int32_t id = spawnWith("both", countForever, s);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return s.counter.load() > 2; }));
    ASSERT_EQ(tasklin::taskLock(), 0);
    // The task is now paused for two reasons, and the unlock takes away only one. It runs again
    // only after its own taskResume.
    ASSERT_EQ(tasklin::taskSuspend(id), 0);
    ASSERT_EQ(tasklin::taskUnlock(), 0);
    const int frozen = s.counter.load();
    taskDelay(30);
    EXPECT_EQ(s.counter.load(), frozen);
    ASSERT_EQ(tasklin::taskResume(id), 0);
    EXPECT_TRUE(waitUntil([&] { return s.counter.load() > frozen; }));
    EXPECT_EQ(taskDelete(id), 0);
    ASSERT_TRUE(waitUntil([&] { return s.unwound.load() == 1; }));
}

#if defined(__SANITIZE_THREAD__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. That check sits in a
// nested #if because a compiler without __has_feature could not parse the call.
#define TASKLIN_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TASKLIN_UNDER_TSAN 1
#endif
#endif

// Fills every id from 1 to 8191 with a live task, checks that one more is refused, then lets all
// of them run out and waits until the table is back to its earlier use.
TEST(Task, TableHoldsEightThousandOneHundredNinetyOneTasks) {
#ifdef TASKLIN_UNDER_TSAN
    GTEST_SKIP() << "ThreadSanitizer allows fewer live threads than the table holds";
#else
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    // The limit counts threads of the user, not only of this process, so 8400 leaves some room
    // above the 8191 needed here.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 8400) {
        GTEST_SKIP() << "the process may not start enough threads";
    }
    ensureTracingRuns();
    Shared s;
    s.sem = semMCreatez(0);
    ASSERT_EQ(semTake(s.sem, WAIT_FOREVER), 0);  // every task waits for it
    auto entry = [](intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t, intptr_t, intptr_t) -> int32_t {
        Shared& sh = of(a);
        sh.started.fetch_add(1);
        // Each task passes the mutex on at once, so one give by the test thread releases them all,
        // one after the other.
        semTake(sh.sem, WAIT_FOREVER);
        semGive(sh.sem);
        sh.finished.fetch_add(1);
        return 0;
    };
    // Library tasks hold ids too. If 2 are in use, 8189 spawns fill the table.
    int alreadyUsed = 0;
    for (int32_t i = 1; i < 8192; ++i) {
        alreadyUsed += tasklin::taskIdInUse(i) == 0 ? 1 : 0;
    }
    int spawned = 0;
    int32_t last = 0;
    for (int i = alreadyUsed; i < 8191; ++i) {
        // The small stack of 16384 bytes asked for keeps the total for 8191 threads near 128 MiB.
        last = taskSpawn("many", 150, 0, 16384, entry, reinterpret_cast<intptr_t>(&s), 0, 0, 0, 0,
                         0, 0, 0, 0, 0);
        // Leaves the loop without ending the test: the tasks already started still use s and have
        // to be released below.
        if (last <= 0) {
            break;
        }
        ++spawned;
    }
    EXPECT_EQ(spawned, 8191 - alreadyUsed);
    // Cleared first, so that 989 can only come from the refused spawn.
    tasklin::setErrorWord(0);
    EXPECT_EQ(taskSpawn("one too many", 150, 0, 16384, entry, reinterpret_cast<intptr_t>(&s), 0, 0,
                        0, 0, 0, 0, 0, 0, 0),
              -1);
    EXPECT_EQ(tasklin::errorWordGet(), 989);
    EXPECT_EQ(s.finished.load(), 0);
    ASSERT_EQ(semGive(s.sem), 0);
    ASSERT_TRUE(waitUntil([&] { return s.finished.load() == spawned; }, std::chrono::seconds(60)));
    // A task counts finished before its entry returns, so its id may still be in use for a moment.
    // The semaphore is deleted only after the ids are free.
    ASSERT_TRUE(waitUntil([&] {
        int used = 0;
        for (int32_t i = 1; i < 8192; ++i) {
            used += tasklin::taskIdInUse(i) == 0 ? 1 : 0;
        }
        return used == alreadyUsed;
    }));
    EXPECT_EQ(semDelete(s.sem), 0);
#endif
}
