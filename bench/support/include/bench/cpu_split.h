// The process's CPU time over a benchmark's timed work, split into user and kernel time: a
// report that loses to plain writes in the kernel has too many calls, one that loses in user
// space computes too much.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace bench {

class CpuSplit {
public:
    /// Counts the CPU time from its construction to its destruction.
    class Span {
    public:
        explicit Span(CpuSplit& split) : split_(split) { ::getrusage(RUSAGE_SELF, &start_); }
        ~Span() {
            struct rusage end {};
            ::getrusage(RUSAGE_SELF, &end);
            split_.userMs_ += Ms(end.ru_utime) - Ms(start_.ru_utime);
            split_.kernelMs_ += Ms(end.ru_stime) - Ms(start_.ru_stime);
        }
        Span(const Span&) = delete;
        Span& operator=(const Span&) = delete;

    private:
        CpuSplit& split_;
        struct rusage start_ {};
    };

    /// "user_ms" and "sys_ms": the counted time per iteration.
    void Report(benchmark::State& state) const {
        state.counters["user_ms"] = benchmark::Counter(userMs_, benchmark::Counter::kAvgIterations);
        state.counters["sys_ms"] =
            benchmark::Counter(kernelMs_, benchmark::Counter::kAvgIterations);
    }

private:
    static double Ms(const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    }

    double userMs_ = 0;
    double kernelMs_ = 0;
};

}  // namespace bench
