// Tests of the ratio reporter: a failed benchmark fails the run and its ratio, and the console
// output follows the colour flag.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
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

TEST(RatioReporter, ComparesTheMedianOrTheMeanOfTheRepetitions) {
    // Repetitions in two regimes: the median of the subject's is its fast one, the mean lies
    // between them; the peer's are all alike.
    using Run = benchmark::BenchmarkReporter::Run;
    auto repetition = [](const char* name, double ns) {
        Run run;
        run.run_name.function_name = name;
        run.run_type = Run::RT_Iteration;
        run.iterations = 1;
        run.time_unit = benchmark::kNanosecond;
        run.real_accumulated_time = ns * 1e-9;
        run.cpu_accumulated_time = ns * 1e-9;
        return run;
    };
    const struct {
        const char* name;
        bench::Statistic statistic;
        const char* expected;
    } cases[] = {
        {"median", bench::Statistic::kMedian,
         "\n  BM_Subject +0\\.50x real BM_Peer +goal <= 1\\.50x: holds\n"},
        {"mean", bench::Statistic::kMean,
         "\n  BM_Subject +2\\.00x real BM_Peer +\\(means\\) goal <= 1\\.50x: MISSED\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench::RatioReporter reporter(
            {{"BM_Subject", "BM_Peer", 1.5, 1, bench::Measure::kRealTime, c.statistic}});
        std::ostringstream console;
        reporter.SetOutputStream(&console);
        reporter.SetErrorStream(&console);
        testing::internal::CaptureStdout();
        reporter.ReportRuns({repetition("BM_Subject", 1), repetition("BM_Subject", 1),
                             repetition("BM_Subject", 10), repetition("BM_Peer", 2),
                             repetition("BM_Peer", 2), repetition("BM_Peer", 2)});
        reporter.Finalize();
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(std::regex_search(output, std::regex(c.expected))) << output;
    }
}

TEST(RatioReporter, NoColourWhenAskedForNone) {
    EXPECT_EQ(RunWith("BM_Works", {}).output.find('\x1b'), std::string::npos);
    EXPECT_NE(RunWith("BM_Works", {}, "--benchmark_color=true").output.find('\x1b'),
              std::string::npos);
}

}  // namespace
