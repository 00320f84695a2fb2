// A paired comparison of two locks under contention: the same pinned threads take turns at one
// lock, then at the other, in short blocks, so that both meet the same scheduling regime.
#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pin_to_pair.h"

namespace tasklin_bench {

/// What one side of the comparison measured over all its blocks.
struct SideTally {
    double seconds = 0;
    uint64_t takes = 0;
    uint64_t handoffs = 0;  // takes that found the lock last held by another thread

    double nanosecondsPerTake() const { return takes > 0 ? seconds * 1e9 / takes : 0; }
    double handoffShare() const { return takes > 0 ? static_cast<double>(handoffs) / takes : 0; }
};

/// The outcome of a paired run: the median over the pairs of the subject's time per take
/// against the peer's, and each side's totals. When error is not empty a call failed and
/// nothing else counts.
struct PairedResult {
    double ratio = 0;
    int pairs = 0;
    SideTally subject;
    SideTally peer;
    std::string error;
};

/// Runs threads that take turns at a lock around a one-line critical section, placed by
/// PinToPair, in blocks of a fixed length: all of them at the subject, then all at the peer, with
/// a barrier between blocks. The blocks go subject-peer, peer-subject, subject-peer... (ABBA), so
/// a drift over the run favours neither side, and each neighbouring pair gives one ratio; the
/// median of those ignores the pairs that a change of regime cut across. Each lock answers 0 on
/// success from lock() and unlock(); the locks are borrowed and must outlive run().
template <typename Subject, typename Peer>
class PairedContention {
public:
    using Clock = std::chrono::steady_clock;

    PairedContention(Subject& subject, Peer& peer, int threads, int pairs, Clock::duration block)
        : subject_(subject),
          peer_(peer),
          threads_(threads),
          blockLength_(block),
          blocks_(kWarmUpBlocks + 2 * static_cast<std::size_t>(pairs)),
          barrier_(threads, StartBlock{this}) {}

    PairedContention(const PairedContention&) = delete;
    PairedContention& operator=(const PairedContention&) = delete;

    /// Runs every block on threads of its own and returns when they have ended. Call once.
    PairedResult run() {
        std::vector<std::string> errors(threads_);
        {
            std::vector<std::jthread> contenders;
            for (int i = 0; i < threads_; ++i) {
                try {
                    contenders.emplace_back([this, i, &errors] { contend(i, errors[i]); });
                } catch (const std::system_error&) {
                    // The threads that did start leave at the first barrier, which no longer
                    // waits for those that did not.
                    errors[i] = "a contending thread did not start";
                    failed_.store(true);
                    for (int missing = i; missing < threads_; ++missing) {
                        barrier_.arrive_and_drop();
                    }
                    break;
                }
            }
        }
        PairedResult result;
        for (const std::string& error : errors) {
            if (!error.empty()) {
                result.error = error;
                return result;
            }
        }
        std::vector<double> ratios;
        for (std::size_t i = kWarmUpBlocks; i < blocks_.size(); i += 2) {
            const Block& first = blocks_[i];
            const Block& second = blocks_[i + 1];
            const Block& s = isSubject(i) ? first : second;
            const Block& p = isSubject(i) ? second : first;
            ratios.push_back((s.seconds / s.takes) / (p.seconds / p.takes));
            for (const Block* b : {&s, &p}) {
                SideTally& side = b == &s ? result.subject : result.peer;
                side.seconds += b->seconds;
                side.takes += b->takes;
                side.handoffs += b->handoffs;
            }
        }
        std::sort(ratios.begin(), ratios.end());
        std::size_t n = ratios.size();
        result.pairs = static_cast<int>(n);
        if (n > 0) {
            result.ratio = n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
        }
        return result;
    }

private:
    // One pair of blocks first, not counted: the threads and both locks have run once.
    static constexpr std::size_t kWarmUpBlocks = 2;
    // The clock is read once in this many takes, by whichever thread holds the lock.
    static constexpr uint64_t kTakesPerClockRead = 1024;

    struct Block {
        double seconds = 0;
        uint64_t takes = 0;
        uint64_t handoffs = 0;
    };

    /// Starts the next block as the last thread reaches the barrier, before any goes on.
    struct StartBlock {
        PairedContention* self;
        void operator()() noexcept {
            Current& c = self->current_;
            c.index = self->next_++;
            c.abandon = self->failed_.load();
            c.takes = 0;
            c.handoffs = 0;
            c.lastHolder = -1;
            c.stop = false;
            c.start = Clock::now();
            c.deadline = c.start + self->blockLength_;
        }
    };

    /// Whether block i is the subject's: after the warm-up pair, pairs alternate in order.
    static bool isSubject(std::size_t i) {
        if (i < kWarmUpBlocks) {
            return i == 0;
        }
        std::size_t pair = (i - kWarmUpBlocks) / 2;
        bool first = (i - kWarmUpBlocks) % 2 == 0;
        return first == (pair % 2 == 0);
    }

    void contend(int me, std::string& error) {
        PinToPair pin(me);
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            barrier_.arrive_and_wait();
            // The barrier's copy of the flag, not the flag, which a thread already past the
            // barrier may set: all threads leave at the same block, and none waits for the rest.
            if (current_.abandon) {
                return;
            }
            bool ok = isSubject(i) ? takeTurns(subject_, me, "subject", error)
                                   : takeTurns(peer_, me, "peer", error);
            if (!ok) {
                failed_.store(true);
            }
        }
    }

    /// Takes and gives the lock until the block's time is up; false with the error when a call
    /// failed.
    template <typename Lock>
    bool takeTurns(Lock& lock, int me, const char* side, std::string& error) {
        Current& c = current_;
        for (;;) {
            if (lock.lock() != 0) {
                error = std::string("taking the ") + side + " lock failed";
                return false;
            }
            bool done = c.stop;
            if (!done) {
                ++c.takes;
                if (c.lastHolder != me) {
                    c.lastHolder = me;
                    ++c.handoffs;
                }
                if (c.takes % kTakesPerClockRead == 0) {
                    Clock::time_point now = Clock::now();
                    if (now >= c.deadline) {
                        c.stop = true;
                        blocks_[c.index] = {std::chrono::duration<double>(now - c.start).count(),
                                            c.takes, c.handoffs};
                    }
                }
            }
            if (lock.unlock() != 0) {
                error = std::string("giving the ") + side + " lock failed";
                return false;
            }
            if (done) {
                return true;
            }
        }
    }

    Subject& subject_;
    Peer& peer_;
    const int threads_;
    const Clock::duration blockLength_;
    std::vector<Block> blocks_;  // each written by the thread that ends it
    std::size_t next_ = 0;       // the block the barrier starts next

    /// The running block: changed only under its lock, or by the barrier between blocks. On a
    /// line of its own, as the counter of a critical section would be.
    struct alignas(64) Current {
        std::size_t index = 0;
        uint64_t takes = 0;
        uint64_t handoffs = 0;
        int lastHolder = -1;
        bool stop = false;
        bool abandon = false;  // a call failed before this block: every thread leaves
        Clock::time_point start;
        Clock::time_point deadline;
    } current_;

    std::atomic<bool> failed_{false};
    std::barrier<StartBlock> barrier_;
};

}  // namespace tasklin_bench
