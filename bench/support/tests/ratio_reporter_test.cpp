// Tests of the ratio reporter: a failed benchmark fails the run and its ratio, and the console
// output follows the colour flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"

namespace {

void Works(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.iterations());
    }
}

void Fails(benchmark::State& state) {
    for (auto _ : state) {
        state.SkipWithError("the work failed");
        break;
    }
}

// Runs the benchmarks the filter names with the ratios given; the output and the exit code.
struct Outcome {
    std::string output;
    int code = 0;
};

Outcome RunWith(const std::string& filter, std::vector<bench::Peer> peers,
                const char* color = "--benchmark_color=false") {
    static const bool registered = [] {
        benchmark::RegisterBenchmark("BM_Works", Works);
        benchmark::RegisterBenchmark("BM_Peer", Works);
        benchmark::RegisterBenchmark("BM_Fails", Fails);
        return true;
    }();
    (void)registered;
    std::string filterFlag = "--benchmark_filter=" + filter;
    std::vector<std::string> args = {"bench", filterFlag, "--benchmark_min_time=0.001", color};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    testing::internal::CaptureStdout();
    Outcome run;
    run.code = bench::RunWithRatios(static_cast<int>(argv.size()), argv.data(), std::move(peers));
    run.output = testing::internal::GetCapturedStdout();
    return run;
}

TEST(RatioReporter, ARunWhoseBenchmarksWorkSucceeds) {
    Outcome run = RunWith("BM_Works|BM_Peer", {{"BM_Works", "BM_Peer", 1000}});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.output.find("goal <= 1000.00x: holds"), std::string::npos) << run.output;
}

TEST(RatioReporter, AFailedBenchmarkFailsItsRatioAndTheRun) {
    const struct {
        const char* name;
        bench::Peer peer;
    } cases[] = {
        {"failed subject", {"BM_Fails", "BM_Peer", 1000}},
        {"failed peer", {"BM_Works", "BM_Fails", 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = RunWith("BM_Works|BM_Peer|BM_Fails", {c.peer});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.output.find(c.peer.subject + "  "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("FAILED: the work failed"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("holds"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Failed benchmarks"), std::string::npos) << run.output;
    }
}

TEST(RatioReporter, NoColourWhenAskedForNone) {
    EXPECT_EQ(RunWith("BM_Works", {}).output.find('\x1b'), std::string::npos);
    EXPECT_NE(RunWith("BM_Works", {}, "--benchmark_color=true").output.find('\x1b'),
              std::string::npos);
}

}  // namespace
