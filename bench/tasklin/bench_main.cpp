// Runs the Tasklin benchmarks with a second thread alive (the C library takes shortcuts in a
// process with one thread, which would flatter the bare POSIX baselines), their repetitions in
// random order, then prints each benchmark's ratio against its peer.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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
    // Repetitions run in random order across benchmarks unless the command line says otherwise
    // (a later flag wins): the contended locks are compared under the same passing regimes.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    using bench::Measure;
    using bench::Statistic;
    return bench::RunWithRatios(
        static_cast<int>(args.size()), args.data(),
        {
            {"BM_SemTakeGiveMutex", "BM_PthreadRecursiveMutexLockUnlock", 0, 1, Measure::kRealTime},
            {"BM_SemTakeGiveBinary", "BM_PthreadMutexLockUnlock", 0, 1, Measure::kRealTime},
            {"BM_BinarySemContended", "BM_PthreadMutexContended", 1.5, 1, Measure::kRealTime,
             Statistic::kMean},
            {"BM_MutexSemContended", "BM_PthreadMutexContended", 1.5, 1, Measure::kRealTime,
             Statistic::kMean},
            {"BM_BinarySemPingPong", "BM_CondVarPingPong", 0, 1, Measure::kRealTime},
            {"BM_MsgQueueThroughput", "BM_PlainQueueThroughput", 0, 1, Measure::kRealTime},
        });
}
