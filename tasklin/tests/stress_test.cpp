// Races that show only over many runs. These run under their own CTest label (stress), not with
// the unit tests and not under ThreadSanitizer, which holds signals back and so never meets them.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "posix.h"
#include "task_table.h"
#include "tasklin/tasklin.h"

namespace {

/// Polls in short sleeps (a yielding spin would keep a new task off its processor) until the
/// condition holds or five seconds pass.
template <typename F>
bool spinUntil(F condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return true;
}

struct Windows {
    std::atomic<int> started{0};
    std::atomic<int> unwound{0};
};

/// Opens and closes cancellation windows as fast as it can, as the library's waits do, so a
/// pause signal often lands while one is being closed.
int32_t openAndCloseWindows(intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                            intptr_t, intptr_t, intptr_t) {
    auto& w = *reinterpret_cast<Windows*>(a);
    struct Mark {
        std::atomic<int>& unwound;
        ~Mark() { unwound.fetch_add(1); }
    } mark{w.unwound};
    w.started.store(1);
    for (;;) {
        tasklin::CancelWindow window;
        pthread_testcancel();
    }
    return 0;
}

}  // namespace

TEST(Stress, DeletingASuspendedTaskNeverEndsTheProcess) {
    constexpr int kRuns = 20000;
    for (int run = 0; run < kRuns; ++run) {
        Windows w;
        const int32_t id = taskSpawn("windows", 150, 0, 0, openAndCloseWindows,
                                     reinterpret_cast<intptr_t>(&w), 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ASSERT_GT(id, 0) << "run " << run;
        ASSERT_TRUE(spinUntil([&] { return w.started.load() == 1; })) << "run " << run;
        ASSERT_EQ(tasklin::taskSuspend(id), 0) << "run " << run;
        ASSERT_EQ(taskDelete(id), 0) << "run " << run;
        ASSERT_TRUE(spinUntil([&] { return w.unwound.load() == 1; })) << "run " << run;
        // The thread may still be leaving; the id is free for the next run either way.
    }
}
