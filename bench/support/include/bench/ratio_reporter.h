// A console reporter that ends a run with each benchmark's time against its peer's, so that one
// run shows whether a speed goal holds, and a run in which any benchmark failed ends as failed.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchmark::internal {
// The console options that --benchmark_color and --benchmark_counters_tabular ask for: the
// library's own reading of its flags, which it applies only to the reporter it makes itself.
ConsoleReporter::OutputOptions GetOutputOptions(bool force_no_color);
}  // namespace benchmark::internal

namespace bench {

/// Which time a ratio compares: CPU time, or wall-clock time for benchmarks whose threads wait
/// on each other.
enum class Measure { kCpuTime, kRealTime };

/// Which statistic of the repetitions a ratio compares: the median, or the mean for benchmarks
/// whose repetitions fall into distinct regimes (there the median is one regime or the other,
/// as chance has it, and only the mean of interleaved repetitions compares like with like).
enum class Statistic { kMedian, kMean };

/// A benchmark, the benchmark it is measured against, the ratio it must stay within (0 for
/// none), how many times the peer's work the subject does (the ratio is per unit of work), and
/// the time and statistic compared. Names are run names as the console shows them ("BM_Format/0")
/// or, for a benchmark with one run, its function name ("BM_Contended" for
/// "BM_Contended/threads:4").
///
/// With a counter named, the subject measured itself against its peer: the ratio is the median
/// (or mean) of that counter over the subject's repetitions, no time is compared, and the peer
/// only names what the subject was measured against (see OwnRatio).
struct Peer {
    std::string subject;
    std::string peer;
    double goal = 0;
    double work = 1;
    Measure measure = Measure::kCpuTime;
    Statistic statistic = Statistic::kMedian;
    std::string counter = {};
};

/// An entry for a benchmark that runs its peer itself, in blocks paired with its own, and leaves
/// the ratio of the two in its counter: one run then compares both under the same conditions.
inline Peer OwnRatio(std::string subject, std::string peer, std::string counter, double goal,
                     Measure measure = Measure::kRealTime) {
    return {std::move(subject), std::move(peer),   goal, 1, measure,
            Statistic::kMedian, std::move(counter)};
}

/// Prints as the console reporter does, then the median (or mean) time of each subject against
/// its peer's, or the ratio the subject measured itself, over the repetitions of the run (or
/// their aggregate when only aggregates are reported).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Peer> peers)
        : benchmark::ConsoleReporter(benchmark::internal::GetOutputOptions(false)),
          peers_(std::move(peers)) {}

    /// True when a benchmark stopped with an error: its work failed, and no time of it counts.
    bool failed() const { return !failed_.empty(); }

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                if (failures_.emplace(run.run_name.str(), run.error_message).second) {
                    failed_.push_back(run.run_name.str());
                }
                failures_.emplace(run.run_name.function_name, run.error_message);
                continue;
            }
            for (const std::string& name : {run.run_name.str(), run.run_name.function_name}) {
                for (const auto& [counter, value] : run.counters) {
                    Add(run, {name, counter}, value.value, counters_, counterAggregates_);
                }
                for (Measure m : {Measure::kCpuTime, Measure::kRealTime}) {
                    double t = m == Measure::kCpuTime ? run.GetAdjustedCPUTime()
                                                      : run.GetAdjustedRealTime();
                    Add(run, {name, m}, t, times_, aggregates_);
                }
            }
        }
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        std::FILE* out = stdout;
        std::fprintf(out,
                     "\nRatios (median time per unit of work against the peer's, or mean where "
                     "marked; CPU time unless marked real):\n");
        for (const Peer& p : peers_) {
            const std::string* failure = Failure(p.subject);
            if (failure == nullptr) {
                failure = Failure(p.peer);
            }
            if (failure != nullptr) {
                std::fprintf(out, "  %-40s FAILED: %s\n", p.subject.c_str(), failure->c_str());
                continue;
            }
            double ratio = 0;
            if (!p.counter.empty()) {
                ratio = Typical(counters_, counterAggregates_, {p.subject, p.counter}, p.statistic);
            } else {
                double subject = Typical(times_, aggregates_, {p.subject, p.measure}, p.statistic);
                double peer = Typical(times_, aggregates_, {p.peer, p.measure}, p.statistic);
                ratio = subject > 0 && peer > 0 ? subject / peer : 0;
            }
            if (ratio <= 0) {
                std::fprintf(out, "  %-40s not run\n", p.subject.c_str());
                continue;
            }
            ratio /= p.work;
            std::fprintf(out, "  %-40s %6.2fx %-4s %-28s", p.subject.c_str(), ratio,
                         p.measure == Measure::kRealTime ? "real" : "", p.peer.c_str());
            if (!p.counter.empty()) {
                std::fprintf(out, " (its own %s)", p.counter.c_str());
            } else if (p.statistic == Statistic::kMean) {
                std::fprintf(out, " (means)");
            }
            if (p.goal > 0) {
                std::fprintf(out, " goal <= %.2fx: %s", p.goal,
                             ratio <= p.goal ? "holds" : "MISSED");
            }
            std::fprintf(out, "\n");
        }
        if (failed()) {
            std::fprintf(out, "\nFailed benchmarks (their times do not count):\n");
            for (const std::string& name : failed_) {
                std::fprintf(out, "  %s: %s\n", name.c_str(), failures_.at(name).c_str());
            }
        }
    }

private:
    using Key = std::pair<std::string, Measure>;
    using CounterKey = std::pair<std::string, std::string>;  // run or function name, counter

    const std::string* Failure(const std::string& name) const {
        auto it = failures_.find(name);
        return it != failures_.end() ? &it->second : nullptr;
    }

    /// Keeps a repetition's value, or an aggregate's when only aggregates are reported.
    template <typename K>
    static void Add(const Run& run, const K& key, double value,
                    std::map<K, std::vector<double>>& values,
                    std::map<std::pair<K, Statistic>, double>& aggregates) {
        if (run.run_type == Run::RT_Iteration) {
            values[key].push_back(value);
        } else if (run.aggregate_name == "median") {
            aggregates[{key, Statistic::kMedian}] = value;
        } else if (run.aggregate_name == "mean") {
            aggregates[{key, Statistic::kMean}] = value;
        }
    }

    /// The median or mean of the repetitions' values, else the aggregate; 0 when there is none.
    template <typename K>
    static double Typical(const std::map<K, std::vector<double>>& values,
                          const std::map<std::pair<K, Statistic>, double>& aggregates, const K& key,
                          Statistic statistic) {
        auto it = values.find(key);
        if (it == values.end() || it->second.empty()) {
            auto aggregate = aggregates.find({key, statistic});
            return aggregate != aggregates.end() ? aggregate->second : 0;
        }
        std::vector<double> v = it->second;
        if (statistic == Statistic::kMean) {
            double sum = 0;
            for (double t : v) {
                sum += t;
            }
            return sum / static_cast<double>(v.size());
        }
        std::sort(v.begin(), v.end());
        std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::vector<Peer> peers_;
    std::map<Key, std::vector<double>> times_;
    std::map<std::pair<Key, Statistic>, double> aggregates_;
    std::map<CounterKey, std::vector<double>> counters_;
    std::map<std::pair<CounterKey, Statistic>, double> counterAggregates_;
    std::map<std::string, std::string> failures_;  // run or function name to its message
    std::vector<std::string> failed_;              // failed runs in the order they ran
};

/// The main of a benchmark program: 1 when a benchmark failed or an argument is unknown.
inline int RunWithRatios(int argc, char** argv, std::vector<Peer> peers) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(peers));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

}  // namespace bench
