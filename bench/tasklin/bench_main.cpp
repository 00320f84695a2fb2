// Runs the Tasklin benchmarks with a second thread alive (the C library takes shortcuts in a
// process with one thread, which would flatter the bare POSIX baselines), then prints each
// benchmark's ratio against its peer.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench/ratio_reporter.h"

namespace {

/// A thread that only waits, for as long as the object lives.
class IdleThread {
public:
    IdleThread()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(m_);
              cv_.wait(lock, [this] { return stop_; });
          }) {}
    ~IdleThread() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    IdleThread(const IdleThread&) = delete;
    IdleThread& operator=(const IdleThread&) = delete;

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    IdleThread second;
    using bench::Measure;
    // The contended semaphores run a pthread mutex themselves, in blocks paired with their own,
    // and give the ratio of the two.
    return bench::RunWithRatios(
        argc, argv,
        {
            {"BM_SemTakeGiveMutex", "BM_PthreadRecursiveMutexLockUnlock", 0, 1, Measure::kRealTime},
            {"BM_SemTakeGiveBinary", "BM_PthreadMutexLockUnlock", 0, 1, Measure::kRealTime},
            bench::OwnRatio("BM_BinarySemContended", "pthread mutex, paired blocks", "ratio", 1.5),
            bench::OwnRatio("BM_MutexSemContended", "pthread mutex, paired blocks", "ratio", 1.5),
            {"BM_BinarySemPingPong", "BM_CondVarPingPong", 0, 1, Measure::kRealTime},
            {"BM_MsgQueueThroughput", "BM_PlainQueueThroughput", 0, 1, Measure::kRealTime},
        });
}
