// Tests of the paired lock comparison: a run counts both sides, and a take or give that fails on
// any thread ends every thread and names the call, whichever side it is on.
#include "paired_contention.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

/// A lock whose take or give answers -1 from its nth call on (the give still frees the lock:
/// what is tested is that the run stops, not a lock left held).
struct FailingLock {
    enum class Call { kNone, kTake, kGive };
    Call failing = Call::kNone;
    long failFrom = 0;
    std::mutex m;
    std::atomic<long> calls{0};

    int lock() {
        if (failing == Call::kTake && ++calls >= failFrom) {
            return -1;
        }
        m.lock();
        return 0;
    }
    int unlock() {
        m.unlock();
        return failing == Call::kGive && ++calls >= failFrom ? -1 : 0;
    }
};

constexpr int kThreads = 4;
constexpr std::chrono::milliseconds kBlock{1};

TEST(PairedContention, ARunCountsBothSidesOverEveryPair) {
    FailingLock subject;
    FailingLock peer;
    tasklin_bench::PairedContention<FailingLock, FailingLock> paired(subject, peer, kThreads, 6,
                                                                     kBlock);
    tasklin_bench::PairedResult result = paired.run();
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.pairs, 6);
    EXPECT_GT(result.ratio, 0);
    for (const tasklin_bench::SideTally* side : {&result.subject, &result.peer}) {
        EXPECT_GT(side->takes, 0u);
        EXPECT_GT(side->seconds, 6 * 0.001 * 0.99);  // every block lasts at least its length
        EXPECT_GE(side->handoffs, 6u);  // each block's first take finds the lock last held by none
        EXPECT_LE(side->handoffs, side->takes);
    }
}

TEST(PairedContention, AFailedCallEndsTheRunWithItsName) {
    using Call = FailingLock::Call;
    const struct {
        const char* name;
        bool onSubject;
        Call call;
        long failFrom;
        const char* expected;
    } cases[] = {
        {"first take of the subject", true, Call::kTake, 1, "taking the subject lock failed"},
        {"a later take of the subject", true, Call::kTake, 20000, "taking the subject lock failed"},
        {"a give of the subject", true, Call::kGive, 20000, "giving the subject lock failed"},
        {"a take of the peer", false, Call::kTake, 20000, "taking the peer lock failed"},
        {"first give of the peer", false, Call::kGive, 1, "giving the peer lock failed"},
    };
    // Each case again and again: a thread that leaves a block early must not leave the others
    // waiting at the next barrier, however the threads happen to wake.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int attempt = 0; attempt < 50; ++attempt) {
            FailingLock subject;
            FailingLock peer;
            FailingLock& failing = c.onSubject ? subject : peer;
            failing.failing = c.call;
            failing.failFrom = c.failFrom;
            tasklin_bench::PairedContention<FailingLock, FailingLock> paired(
                subject, peer, kThreads, 1000, kBlock);
            tasklin_bench::PairedResult result = paired.run();
            ASSERT_EQ(result.error, c.expected);
            ASSERT_EQ(result.pairs, 0);
        }
    }
}

}  // namespace
