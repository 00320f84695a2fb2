// The editor control's catalog tree read from the sample catalog with its manufacturer sets
// copied N times under new program IDs: the sets alone, as a catalog opens, and every set's
// items, as a search through the whole catalog reads them. Time per set stays flat as N grows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/run_files.h"
#include "catalog_tree.h"

namespace {

namespace fs = std::filesystem;

/// The sample catalog with the three manufacturer sets copied `copies` times, kept for the run.
const std::string& ScaledCatalog(int copies) {
    static std::map<int, std::string> made;
    auto it = made.find(copies);
    if (it != made.end()) {
        return it->second;
    }
    const std::string root = bench::MakeKeptFolder("plentor-tree-bench");
    bench::WriteScaledCatalog(fs::path(MIRABUS_SAMPLES_DIR) / "Types", root, copies,
                              bench::Layout::kFolderASet, bench::Listing::kFiles);
    return made.emplace(copies, root).first->second;
}

size_t SetsOf(const plentor::TreeNode& node) {
    size_t sets = node.itemType == 2;
    for (const plentor::TreeNode& child : node.children) {
        sets += SetsOf(child);
    }
    return sets;
}

template <bool (*Read)(const std::string&, plentor::TreeNode*, std::string*)>
void Open(benchmark::State& state) {
    const std::string& folder = ScaledCatalog(static_cast<int>(state.range(0)));
    size_t sets = 0;
    for (auto _ : state) {
        plentor::TreeNode root;
        std::string err;
        if (!Read(folder, &root, &err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        sets = SetsOf(root);
        benchmark::DoNotOptimize(root);
    }
    state.counters["sets"] = static_cast<double>(sets);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sets));
}

// What the window reads when a catalog opens or is refreshed.
void OpenSets(benchmark::State& state) {
    Open<plentor::readCatalogSets>(state);
}
BENCHMARK(OpenSets)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// Every set read whole: what an opening read before, and what a search through the whole
// catalog reads now.
void OpenWhole(benchmark::State& state) {
    Open<plentor::readCatalogTree>(state);
}
BENCHMARK(OpenWhole)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("plentor_tree_bench");
    const int rc = bench::RunWithRatios(argc, argv, {});
    bench::RemoveKeptFolders();
    return rc;
}
