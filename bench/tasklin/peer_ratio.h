// A console reporter that ends the run with each benchmark's time as a ratio of its peer's, so
// one run shows whether a speed goal holds.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tasklin_bench {

struct PeerPair {
    std::string benchmark;  // function names, as registered
    std::string peer;
    double goal;  // the largest ratio that meets the goal; 0: none set
};

class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit PeerRatioReporter(std::vector<PeerPair> pairs) : pairs_(std::move(pairs)) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Seen {
        double ns = 0;
        int rank = -1;  // iteration 0, mean 1, median 2: the best measure seen wins
    };
    std::vector<PeerPair> pairs_;
    std::map<std::string, Seen> seen_;
};

}  // namespace tasklin_bench
