// The library's lock: mutual exclusion under contention, and waiters that wake.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "../src/lock.h"

namespace {

TEST(Lock, KeepsOneHolderAtATimeUnderContention) {
    dorvan::Lock lock;
    // Plain counters: a second holder would lose increments, and the sanitizer would see a race.
    long counter = 0;
    int inside = 0;
    int overlaps = 0;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<dorvan::Lock> guard(lock);
                if (++inside != 1)
                    ++overlaps;
                ++counter;
                --inside;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
    EXPECT_EQ(overlaps, 0);
}

TEST(Lock, AWaiterRunsOnceTheHolderReleases) {
    dorvan::Lock lock;
    std::atomic<bool> entered{false};
    lock.lock();
    std::thread waiter([&] {
        std::lock_guard<dorvan::Lock> guard(lock);
        entered = true;
    });
    // The waiter cannot get in while the lock is held, however long it tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(entered);
    // Released by the waiter: free again for anyone.
    lock.lock();
    lock.unlock();
}

}  // namespace
