// Ratios against peers after the usual console table.
#include "peer_ratio.h"

#include <cstdio>

namespace tasklin_bench {
namespace {

// Keeps one real time per benchmark function and, once the runs are over, prints each pair's
// quotient. ReportRuns fills seen_ call by call and Finalize reads it. Times are brought to
// nanoseconds first, since two sides may use different units: 2 microseconds become 2000.
double toNs(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond:
            return value;
        case benchmark::kMicrosecond:
            return value * 1e3;
        case benchmark::kMillisecond:
            return value * 1e6;
        case benchmark::kSecond:
            return value * 1e9;
    }
    return value;
}

}  // namespace

void PeerRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) {
            continue;
        }
        int rank = 0;
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") {
                rank = 2;
            } else if (run.aggregate_name == "mean") {
                rank = 1;
            } else {
                continue;
            }
        }
        Seen& seen = seen_[run.run_name.function_name];
        // Equal ranks replace, so the last plain repetition stands until a mean or median arrives;
        // a mean after a median is ignored.
        if (rank >= seen.rank) {
            seen.ns = toNs(run.GetAdjustedRealTime(), run.time_unit);
            seen.rank = rank;
        }
    }
}

void PeerRatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const PeerPair& pair : pairs_) {
        const auto own = seen_.find(pair.benchmark);
        const auto peer = seen_.find(pair.peer);
        // Failed runs never enter seen_, so their pairs are skipped here too; the last test
        // prevents division by zero.
        if (own == seen_.end() || peer == seen_.end() || peer->second.ns <= 0) {
            continue;  // filtered out of this run
        }
        if (!header) {
            std::printf("\nRatios of real time against the peer:\n");
            header = true;
        }
        const double ratio = own->second.ns / peer->second.ns;
        std::printf("  %-32s / %-36s = %5.2f", pair.benchmark.c_str(), pair.peer.c_str(), ratio);
        if (pair.goal > 0) {
            // The unrounded ratio is compared: 1.504 against 1.5 prints as 1.50 but is NOT MET.
            std::printf("  goal <= %.2f: %s", pair.goal, ratio <= pair.goal ? "met" : "NOT MET");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

}  // namespace tasklin_bench
