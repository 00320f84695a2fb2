// Tests of the event ring: filters, urgent lines, time stamps, ring limits, callback and stdout.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hooks.h"
#include "report.h"
#include "task_table.h"
#include "tasklin/tasklin.h"
#include "test_support.h"
#include "trace_ring.h"

using tasklin_test::TraceCapture;

namespace {

/// Restores the trace settings a test changes.
struct TraceSettings {
    // Reads the three settings at construction so the destructor can write them back. Where a test
    // also has a TraceCapture, this object is declared first, so it is destroyed last and restores
    // the settings after the capture has gone.
    TraceSettings()
        : level(oskGetReportEventLevel()),
          types(oskGetTraceTypes()),
          stamps(oskGetUseTimeStamps()) {}
    ~TraceSettings() {
        // Setting the level also drops lines that are not reported yet, so a test must read its
        // captured lines before this runs.
        oskSetReportEventLevel(level);
        oskSetTraceTypes(types);
        oskSetUseTimeStamps(stamps);
    }
    int32_t level;
    int32_t types;
    unsigned char stamps;
};

}  // namespace

TEST(Trace, FiltersByLevelAndType) {
    TraceSettings keep;
    enum class Call { Printf, Event, Urgent, Type4 };
    struct Case {
        int32_t level;
        int32_t mask;
        Call call;
        bool added;
    };
    // Plain printf lines pass even at level 0, urgent ones need level 1 and events level 2. Typed
    // lines depend on the mask, not the level: type 4 passes with mask 6 (4 + 2) or 4 and is
    // refused with mask 1. Level 0x8000 has neither low bit set, yet events pass.
    const Case cases[] = {
        {0, 0, Call::Printf, true}, {0, 0, Call::Event, false}, {0, 0, Call::Urgent, false},
        {1, 0, Call::Printf, true}, {1, 0, Call::Event, false}, {1, 0, Call::Urgent, true},
        {2, 0, Call::Event, true},  {2, 0, Call::Urgent, true}, {1, 6, Call::Type4, true},
        {1, 1, Call::Type4, false}, {0, 4, Call::Type4, true},  {0x8000, 0, Call::Event, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " mask " << c.mask << " call "
                                        << static_cast<int>(c.call));
        // A new capture for each case keeps lines of the case before out of the count. The level
        // must be set before the trace call, because setting it afterwards could drop the very
        // line under test.
        TraceCapture capture;
        oskSetReportEventLevel(c.level);
        oskSetTraceTypes(c.mask);
        switch (c.call) {
            case Call::Printf:
                oskPrintf("line %d\n", 1);
                break;
            case Call::Event:
                oskReportEvent("line %d\n", 1);
                break;
            case Call::Urgent:
                oskReportUrgent("line %d", 1);
                break;
            case Call::Type4:
                oskTraceType(4, "line %d\n", 1);
                break;
        }
        EXPECT_EQ(capture.linesWith("line 1").size(), c.added ? 1u : 0u);
    }
}

TEST(Trace, TracingTypeAnswersAgainstTheMask) {
    TraceSettings keep;
    oskSetTraceTypes(6);
    EXPECT_EQ(oskGetTraceTypes(), 6);
    // The answer is 1 and not the matching bit: 4 & 6 is 4, but callers get a plain yes or no.
    EXPECT_EQ(oskTracingType(4), 1);
    EXPECT_EQ(oskTracingType(1), 0);
    oskSetTraceTypes(1);
    EXPECT_EQ(oskTracingType(4), 0);
}

TEST(Trace, LevelBitForTimeStampEvents) {
    TraceSettings keep;
    oskSetReportEventLevel(2);
    EXPECT_EQ(oskTimeStampEvents(), 0);
    // 0x8001 joins the time stamp bit 0x8000 with level 1. The getter must return both parts,
    // while level 2 alone leaves the bit off.
    oskSetReportEventLevel(0x8001);
    EXPECT_EQ(oskGetReportEventLevel(), 0x8001);
    EXPECT_EQ(oskTimeStampEvents(), 1);
}

TEST(Trace, UrgentLinesStartWithALineFeedAndTheMarker) {
    TraceSettings keep;
    TraceCapture capture;
    oskSetReportEventLevel(1);
    oskReportUrgent("disk %s", "full");
    oskPrintf("ends already\n");
    oskPrintf("gets one");
    const std::vector<std::string> expected = {"\n*Urgent* disk full\n", "ends already\n",
                                               "gets one\n"};
    EXPECT_EQ(capture.lines(), expected);
}

TEST(Trace, ReportTextIsNeverUsedAsAFormat) {
    TraceCapture capture;
    // Read as a format, this text would fetch arguments that were never passed, and %n would write
    // through one of them. The conversions must come out as typed.
    tasklin::reportPlain("100% %s %n done");
    // The 2 is an error code, not an argument for %s. It is appended after a carriage return, in
    // decimal and as eight hex digits.
    tasklin::reportSystem("open %s failed", 2);
    const std::vector<std::string> expected = {
        "\n*Urgent* 100% %s %n done\n", "\n*Urgent* open %s failed\rError code = 2, 0x00000002\n"};
    EXPECT_EQ(capture.lines(), expected);
}

TEST(Trace, TimeStampsCarryMillisecondsAndTheDelta) {
    TraceSettings keep;
    tasklin_test::FakeClock clock;
    TraceCapture capture;
    oskSetUseTimeStamps(1);
    EXPECT_EQ(oskGetUseTimeStamps(), 1);
    clock.setTick(1000);
    oskPrintf("first\n");
    clock.setTick(2500);
    oskPrintf("second\n");
    // Past 71 minutes of uptime the stamp must not overflow.
    clock.setTick(4300000u);
    // In microseconds this tick would be 4,300,000 x 1000 = 4,300,000,000, more than the
    // 4,294,967,295 that 32 bits hold.
    oskPrintf("late\n");
    clock.setTick(4300000u + 7);
    oskReportUrgent("urgent");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    // Only the 12 characters up to the plus sign are compared, since the first delta depends on
    // what was traced before this test.
    EXPECT_EQ(lines[0].substr(0, 12), "@00001000 (+");
    // The delta is counted from the line before: 2500 - 1000 = 1500, padded to five digits.
    EXPECT_EQ(lines[1], "@00002500 (+01500):  second\n");
    EXPECT_EQ(lines[2].substr(0, 12), "@04300000 (+");
    // The stamp goes before the line feed that opens an urgent line, so the marker starts on a
    // line of its own.
    EXPECT_EQ(lines[3], "@04300007 (+00007):  \n*Urgent* urgent\n");
}

TEST(Trace, SettingTheLevelDropsLinesNotReportedYet) {
    TraceSettings keep;
    TraceCapture capture;
    capture.closeGate();
    oskPrintf("held\n");
    // Waits until the callback holds the first line, which has then left the ring. Without this
    // wait the level change below could drop "held" too, and the expected list would not be
    // certain.
    ASSERT_TRUE(tasklin_test::waitUntil([&] { return capture.received() == 1; }));
    oskPrintf("dropped 1\n");
    oskPrintf("dropped 2\n");
    oskSetReportEventLevel(1);
    capture.openGate();
    oskPrintf("after\n");
    const std::vector<std::string> expected = {"held\n", "after\n"};
    EXPECT_EQ(capture.lines(), expected);
}

TEST(Trace, ClearAndSynchronousFlagDropPendingLines) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        TraceCapture capture;
        capture.closeGate();
        oskPrintf("held\n");
        ASSERT_TRUE(tasklin_test::waitUntil([&] { return capture.received() == 1; }));
        oskPrintf("dropped\n");
        if (variant == 0) {
            oskClearEventRing();
        } else {
            // A nonzero argument discards pending lines. Zero, as used in other tests, waits for
            // them to be reported, which could not finish here while the gate is closed.
            oskReportSynchronous(1);
        }
        // Checked while the gate is still closed, so the lines can only have been dropped, not
        // reported. The line held in the callback does not count as pending.
        EXPECT_EQ(tasklin::pendingLines(), 0);
        capture.openGate();
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"held\n"});
    }
}

TEST(Trace, OverfilledRingLosesLinesButNeverTearsThem) {
    TraceCapture capture;
    capture.closeGate();
    oskPrintf("first\n");
    ASSERT_TRUE(tasklin_test::waitUntil([&] { return capture.received() == 1; }));
    for (int i = 0; i < 2500; ++i) {
        oskPrintf("line %04d\n", i);
    }
    capture.openGate();
    const auto lines = capture.lines();
    // 2501 lines were written. The limit allows the one held in the callback plus 2000 from the
    // ring, so at least 500 must be lost; which ones is left open.
    EXPECT_LE(lines.size(), 2001u);
    const std::regex shape("first\n|line \\d{4}\n");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
    }
}

TEST(Trace, LinesFromManyThreadsAllArriveWhole) {
    TraceCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                oskPrintf("thread %d line %03d\n", t, i);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    const auto lines = capture.linesWith("thread ");
    // 8 threads x 200 lines = 1600, and none may be missing. The order between threads is not
    // checked.
    EXPECT_EQ(lines.size(), 1600u);
    const std::regex shape("thread \\d line \\d{3}\n");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
    }
}

TEST(Trace, LongTextIsCutToTheSlot) {
    // The line feed that the report adds and the terminator still fit in the slot's 500 bytes.
    TraceSettings keep;
    struct Case {
        bool stamps;
        bool urgent;
        std::string text;
        std::string start;  // the reported line begins so (after any stamp)
        size_t length;      // characters of the reported line, its line feed included
    };
    // A line has at most 499 characters, the 500th byte being the terminator. So 499 z's are cut
    // to 498 plus the added line feed, 498 w's with their own line feed fit exactly, and 497 v's
    // grow to 498. In the first case the stamp and marker use up part of the same 499.
    const Case cases[] = {
        {true, true, std::string(800, 'x'), "\n*Urgent* xxx", 499},
        {false, false, std::string(800, 'y'), "yyy", 499},
        {false, false, std::string(499, 'z'), "zzz", 499},
        {false, false, std::string(498, 'w') + "\n", "www", 499},
        {false, false, std::string(497, 'v'), "vvv", 498},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stamps " << c.stamps << " urgent " << c.urgent
                                        << " text of " << c.text.size());
        TraceCapture capture;
        oskSetUseTimeStamps(c.stamps ? 1 : 0);
        if (c.urgent) {
            oskReportUrgent("%s", c.text.c_str());
        } else {
            oskPrintf("%s", c.text.c_str());
        }
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].size(), c.length);
        EXPECT_EQ(lines[0].back(), '\n');
        EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\n'), c.urgent ? 2 : 1);
        // Searches instead of comparing the beginning, because a stamp may come first.
        EXPECT_NE(lines[0].find(c.start), std::string::npos);
    }
}

TEST(Trace, AddingALineKeepsTheCallersErrorWord) {
    TraceCapture capture;
    capture.closeGate();
    oskPrintf("held\n");
    ASSERT_TRUE(tasklin_test::waitUntil([&] { return capture.received() == 1; }));
    tasklin::setErrorWord(4242);
    // The ring signal is already given: a second give must not leave 779 behind.
    oskPrintf("one\n");
    oskPrintf("two\n");
    oskReportUrgent("three");
    // Read before the gate opens and before lines() waits, so only the trace calls can have
    // changed the word.
    EXPECT_EQ(tasklin::errorWord(), 4242);
    capture.openGate();
    EXPECT_EQ(capture.lines().size(), 4u);
}

TEST(Trace, SynchronousWaitFromTheCallbackDoesNotHang) {
    static std::atomic<int> calls{0};
    calls = 0;
    oskInit();
    oskSetReportCallback([](const char*) {
        // This runs on the task that empties the ring, so a real wait here would be waiting for
        // itself.
        oskReportSynchronous(0);
        calls.fetch_add(1);
    });
    oskPrintf("from callback\n");
    // The count rises only after the inner call returns, so this wait must last until the callback
    // has finished, not just until the line has left the ring.
    oskReportSynchronous(0);
    EXPECT_EQ(calls.load(), 1);
    oskSetReportCallback(nullptr);
}

TEST(Trace, WithoutACallbackLinesGoToStandardOutput) {
    oskInit();
    oskSetReportCallback(nullptr);
    // Flushes lines left from earlier, which would otherwise end up in the captured output.
    oskReportSynchronous(0);
    testing::internal::CaptureStdout();
    oskPrintf("to stdout %d", 7);
    // The line is written by another task, so it must be out before the capture ends.
    oskReportSynchronous(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "to stdout 7\n");
}

TEST(Trace, MemoryFailureIsReportedAtMostOnceAMinute) {
    tasklin_test::FakeClock clock;
    TraceCapture capture;
    struct Step {
        int64_t seconds;
        bool reported;
    };
    // Far from any earlier failure, then 30 s later (quiet), then 70 s after that.
    const Step steps[] = {{5000000, true}, {5000030, false}, {5000100, true}, {5000101, false}};
    // A running total, since the capture is not cleared between steps: 1, 1, 2, 2.
    size_t expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seconds);
        clock.setSeconds(step.seconds);
        oskMemoryFailure();
        expected += step.reported ? 1 : 0;
        EXPECT_EQ(capture.linesWith("Memory allocation failure occurred").size(), expected);
    }
    int value = 0;
    EXPECT_EQ(oskMemoryCheck(&value), &value);
    // Far more than a minute after the last report, so the null check below is not silenced. The
    // valid pointer above must add no report.
    clock.setSeconds(6000000);
    EXPECT_EQ(oskMemoryCheck(nullptr), nullptr);
    EXPECT_EQ(capture.linesWith("Memory allocation failure occurred").size(), expected + 1);
    EXPECT_EQ(capture.lines().back(), "\n*Urgent* Memory allocation failure occurred\n");
}

TEST(Trace, DummyPrintfAddsNothing) {
    TraceCapture capture;
    oskDummyPrintf("nothing %d", 1);
    oskReportGo();
    // lines() waits for the ring first, so an empty result means nothing was added, not that a
    // line is still on its way.
    EXPECT_TRUE(capture.lines().empty());
}

TEST(Trace, TracingTaskRunsUnderItsName) {
    oskInit();
    const int32_t id = tasklin::tracingTaskId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(tasklin::taskIdByName("Tracing"), id);
}

// The first trace of a process starts the tracing task: run in a fresh process.
TEST(TraceStartDeathTest, FirstTracesFromManyThreadsStartOneTaskAndKeepErrorWords) {
    // This style runs the test binary again for the child, so no earlier test has started the
    // tracing task there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<int> got{0};
            oskSetReportCallback([](const char*) { got.fetch_add(1); });
            std::atomic<int> badWords{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t) {
                threads.emplace_back([&] {
                    // Each thread sets the word before its first trace, so starting the task is
                    // covered by the check as well as adding lines.
                    tasklin::setErrorWord(793);
                    oskPrintf("start\n");
                    oskReportUrgent("urgent");
                    if (tasklin::errorWord() != 793) {
                        badWords.fetch_add(1);
                    }
                });
            }
            for (auto& th : threads) {
                // All 8 x 2 = 16 lines must have been added before the synchronous wait, or the
                // count could be read too early.
                th.join();
            }
            oskReportSynchronous(0);
            const bool oneTask = tasklin::taskIdByName("Tracing") == tasklin::tracingTaskId();
            std::exit(got.load() == 16 && badWords.load() == 0 && oneTask ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
