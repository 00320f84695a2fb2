// Tests of the ratio reporter: a failed benchmark fails the run and its ratio, a benchmark's own
// ratio is reported as it measured it, and the console output follows the colour flag.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"

namespace {

// Checks the reporter's printed text along two paths. RunWith registers real benchmarks, passes a
// built command line to bench::RunWithRatios and returns stdout with the exit code. RatiosOf skips
// the benchmark runner and hands made-up runs straight to a RatioReporter, so medians, means and
// own ratios come out as known numbers. Both paths use gtest's stdout capture, which allows one
// capture at a time, so a capture must be read back before the next begins. Tests share the
// process-wide benchmark registry and pick from it by filter.
void Works(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.iterations());
    }
}

void Fails(benchmark::State& state) {
    for (auto _ : state) {
        // Reporting the error does not end a ranged loop, which keeps its own count of the
        // iterations left; the break has to.
        state.SkipWithError("the work failed");
        break;
    }
}

// Work that takes a set time a run, however loaded the machine: its ratios are exact.
template <int Microseconds>
void Timed(benchmark::State& state) {
    for (auto _ : state) {
        // The value is in seconds, so Timed<2> reports 2e-6 an iteration. It counts only for a
        // benchmark registered with UseManualTime.
        state.SetIterationTime(Microseconds * 1e-6);
    }
}

// A benchmark that measured itself at 0.8 times its peer.
void MeasuresItself(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.iterations());
    }
    // A counter without flags is reported as set, not divided by time or iterations, so 0.8
    // reaches the reporter as 0.8.
    state.counters["ratio"] = 0.8;
}

// Runs the benchmarks the filter names with the ratios given; the output and the exit code.
struct Outcome {
    std::string output;
    int code = 0;
};

Outcome RunWith(const std::string& filter, std::vector<bench::Peer> peers,
                const char* color = "--benchmark_color=false") {
    // The library's registry lasts as long as the process, and RunWith is called many times. The
    // static initialiser registers once; registering again would make a filter match several
    // benchmarks of one name.
    static const bool registered = [] {
        benchmark::RegisterBenchmark("BM_Works", Works);
        benchmark::RegisterBenchmark("BM_Peer", Works);
        benchmark::RegisterBenchmark("BM_Fails", Fails);
        benchmark::RegisterBenchmark("BM_MeasuresItself", MeasuresItself);
        benchmark::RegisterBenchmark("BM_TakesOne", Timed<1>)->UseManualTime();
        benchmark::RegisterBenchmark("BM_TakesTwo", Timed<2>)->UseManualTime();
        return true;
    }();
    (void)registered;
    // The filter is a regular expression, so callers join names with | to run several benchmarks.
    std::string filterFlag = "--benchmark_filter=" + filter;
    std::vector<std::string> args = {"bench", filterFlag, "--benchmark_min_time=0.001", color};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete before this loop and outlive
    // the call below: adding to it later could move the strings.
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
    // Set times, not measured ones: a loaded machine cannot make the goal miss.
    Outcome run = RunWith("BM_TakesOne|BM_TakesTwo",
                          {{"BM_TakesOne", "BM_TakesTwo", 0.6, 1, bench::Measure::kRealTime}});
    EXPECT_EQ(run.code, 0);
    // 1 microsecond against 2 gives 0.50, under the goal of 0.60.
    EXPECT_NE(run.output.find("0.50x"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("goal <= 0.60x: holds"), std::string::npos) << run.output;
}

TEST(RatioReporter, AFailedBenchmarkFailsItsRatioAndTheRun) {
    // Either side of the pair fails in turn. The goal of 1000 is far above what two such trivial
    // loops could give, so a missing "holds" comes from the failure and not from a slow run.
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

using Result = benchmark::BenchmarkReporter::Run;

// A repetition of one iteration that took the time given.
Result Repetition(const char* name, double ns) {
    Result run;
    run.run_name.function_name = name;
    run.run_type = Result::RT_Iteration;
    // With one iteration, the accumulated time is also the time per iteration.
    run.iterations = 1;
    run.time_unit = benchmark::kNanosecond;
    // Accumulated times are in seconds whatever the time unit: 10 ns is stored as 1e-8, and the
    // library's adjusted time turns it back into 10.
    run.real_accumulated_time = ns * 1e-9;
    run.cpu_accumulated_time = ns * 1e-9;
    return run;
}

// The ratio lines of a reporter given the runs.
std::string RatiosOf(std::vector<bench::Peer> peers, const std::vector<Result>& runs) {
    bench::RatioReporter reporter(std::move(peers));
    std::ostringstream console;
    // The library's own table goes to a string that is dropped, which leaves the captured stdout
    // to the ratio lines.
    reporter.SetOutputStream(&console);
    reporter.SetErrorStream(&console);
    testing::internal::CaptureStdout();
    reporter.ReportRuns(runs);
    reporter.Finalize();
    return testing::internal::GetCapturedStdout();
}

TEST(RatioReporter, ComparesTheMedianOrTheMeanOfTheRepetitions) {
    // Repetitions in two regimes: the median of the subject's is its fast one, the mean lies
    // between them; the peer's are all alike.
    auto repetition = Repetition;
    // Both cases get the same runs. The subject's 1, 1 and 10 have median 1 and mean 4; the peer's
    // are all 2. So the median gives 0.50x, within 1.50x, and the mean gives 2.00x, which misses
    // it.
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
        std::string output = RatiosOf(
            {{"BM_Subject", "BM_Peer", 1.5, 1, bench::Measure::kRealTime, c.statistic}},
            {repetition("BM_Subject", 1), repetition("BM_Subject", 1), repetition("BM_Subject", 10),
             repetition("BM_Peer", 2), repetition("BM_Peer", 2), repetition("BM_Peer", 2)});
        EXPECT_TRUE(std::regex_search(output, std::regex(c.expected))) << output;
    }
}

// A repetition of a benchmark that measured itself, whose times say nothing of the ratio.
Result OwnRatio(double ratio) {
    // The 1000 ns matches no ratio used in the cases, so a ratio taken from the times would show
    // up as a wrong number. The second counter lets a case ask for a counter other than "ratio".
    Result run = Repetition("BM_Paired", 1000);
    run.counters["ratio"] = benchmark::Counter(ratio);
    run.counters["handoffs"] = benchmark::Counter(0.25);
    return run;
}

// The aggregate of such repetitions, as --benchmark_report_aggregates_only reports it.
Result OwnRatioAggregate(const char* aggregate, double ratio) {
    Result run = OwnRatio(ratio);
    run.run_type = Result::RT_Aggregate;
    run.aggregate_name = aggregate;
    return run;
}

TEST(RatioReporter, TakesTheRatioABenchmarkMeasuredItself) {
    Result failed = Repetition("BM_Paired", 1000);
    failed.error_occurred = true;
    failed.error_message = "semTake failed";
    // The peer here is a label to print, and it needs no run of that name. The first case supplies
    // one at 1 ns all the same: by times the ratio would be 1000, yet 1.20x is expected.
    const bench::Peer paired = bench::OwnRatio("BM_Paired", "pthread mutex", "ratio", 1.5);
    // The repeated cases separate the median from the mean: 1.1, 3 and 1.3 have median 1.3, which
    // holds, but mean 1.8, which would miss 1.5. Likewise the median aggregate 1.4 must win over
    // the mean 1.6. A goal of 0 prints no verdict, and a missing counter reads the same as a
    // missing subject.
    const struct {
        const char* name;
        bench::Peer peer;
        std::vector<Result> runs;
        const char* expected;
    } cases[] = {
        {"one run",
         paired,
         {OwnRatio(1.2), Repetition("pthread mutex", 1)},
         "\n  BM_Paired +1\\.20x real pthread mutex +\\(its own ratio\\) goal <= 1\\.50x: holds\n"},
        {"over the goal",
         paired,
         {OwnRatio(1.7)},
         "\n  BM_Paired +1\\.70x real pthread mutex +\\(its own ratio\\) goal <= 1\\.50x: "
         "MISSED\n"},
        {"median of the repetitions",
         paired,
         {OwnRatio(1.1), OwnRatio(3), OwnRatio(1.3)},
         "\n  BM_Paired +1\\.30x real .* goal <= 1\\.50x: holds\n"},
        {"median aggregate",
         paired,
         {OwnRatioAggregate("mean", 1.6), OwnRatioAggregate("median", 1.4)},
         "\n  BM_Paired +1\\.40x real .* goal <= 1\\.50x: holds\n"},
        {"no goal",
         bench::OwnRatio("BM_Paired", "pthread mutex", "ratio", 0),
         {OwnRatio(9)},
         "\n  BM_Paired +9\\.00x real pthread mutex +\\(its own ratio\\)\n"},
        {"another counter",
         bench::OwnRatio("BM_Paired", "pthread mutex", "handoffs", 1.5),
         {OwnRatio(9)},
         "\n  BM_Paired +0\\.25x real pthread mutex +\\(its own handoffs\\) goal"},
        {"counter missing",
         bench::OwnRatio("BM_Paired", "pthread mutex", "pairs", 1.5),
         {OwnRatio(1.2)},
         "\n  BM_Paired +not run\n"},
        {"subject not run", paired, {Repetition("pthread mutex", 1)}, "\n  BM_Paired +not run\n"},
        {"subject failed", paired, {failed}, "\n  BM_Paired +FAILED: semTake failed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = RatiosOf({c.peer}, c.runs);
        // The patterns start and end with a newline, so most cases pin a whole line, while " +"
        // leaves the column widths free. A dot does not match a newline, so ".*" stays within the
        // line.
        EXPECT_TRUE(std::regex_search(output, std::regex(c.expected))) << output;
    }
}

TEST(RatioReporter, ReadsTheOwnRatioOfARealRun) {
    Outcome run = RunWith("BM_MeasuresItself",
                          {bench::OwnRatio("BM_MeasuresItself", "itself", "ratio", 1.5)});
    // Here the counter passes through the library's real run instead of a made-up one; 0.8 is
    // within 1.5, so the run succeeds.
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(std::regex_search(
        run.output, std::regex("\n  BM_MeasuresItself +0\\.80x real itself +\\(its own ratio\\) "
                               "goal <= 1\\.50x: holds\n")))
        << run.output;
}

TEST(RatioReporter, NoColourWhenAskedForNone) {
    // Terminal colour sequences begin with the escape character. The second run shows that it does
    // appear when colour is on, so the first check cannot pass merely because colour is never
    // printed.
    EXPECT_EQ(RunWith("BM_Works", {}).output.find('\x1b'), std::string::npos);
    EXPECT_NE(RunWith("BM_Works", {}, "--benchmark_color=true").output.find('\x1b'),
              std::string::npos);
}

}  // namespace
