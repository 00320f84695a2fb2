// Brindo on a catalog of realistic size: the sample catalog with its manufacturer sets copied N
// times under new program IDs, in one folder a set or all in one folder. A scan and the
// conversion of one set into an output folder are timed per set of the catalog and per file:
// both stay flat when nothing walks the whole catalog for each set or file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/run_files.h"
#include "brindo/resource_converter.h"
#include "platform/base/format.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

using bench::Fail;

// Arguments of BM_Scan: each set in a folder of its own, or all of them in one folder.
enum Layout { kFolderASet = 0, kOneFolder = 1 };

// A platform folder whose Types catalog holds the standard set and `copies` copies of the
// manufacturer sets. The catalog lists its folders only: the scan's refresh lists their files.
const std::string& Platform(int copies, Layout layout) {
    static std::map<std::pair<int, Layout>, std::string> made;
    auto it = made.find({copies, layout});
    if (it != made.end()) {
        return it->second;
    }
    const std::string root = bench::MakeKeptFolder("bench-brindo-platform");
    bench::WriteScaledCatalog(
        fs::path(MIRABUS_SAMPLES_DIR) / "Types", fs::path(root) / "Types", copies,
        layout == kOneFolder ? bench::Layout::kOneFolder : bench::Layout::kFolderASet,
        bench::Listing::kFolders);
    return made.emplace(std::make_pair(copies, layout), root).first->second;
}

// A registry of the run's own whose "Mirabus Path" names a platform folder.
void UsePlatform(const std::string& platformFolder) {
    static const std::string registry = [] {
        const std::string folder = bench::MakeKeptFolder("bench-brindo-registry");
        ::setenv("MIRABUS_REGISTRY", (folder + "/registry").c_str(), 1);
        ::setenv("MIRABUS_REGISTRY_VOLATILE", (folder + "/volatile").c_str(), 1);
        return folder;
    }();
    namespace reg = platform::registry;
    reg::Key key;
    if (reg::Key::root(reg::Hive::LocalMachine).create("SOFTWARE\\Mirabus", reg::kAllAccess, key) !=
            reg::kSuccess ||
        key.setText("Mirabus Path", platformFolder) != reg::kSuccess) {
        Fail("cannot write \"Mirabus Path\" into " + registry);
    }
}

// The scan a start and each conversion make: the catalog refreshed, each file's set found and
// its version read.
void BM_Scan(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    UsePlatform(Platform(copies, static_cast<Layout>(state.range(1))));
    brindo::CResourceConverter converter;
    size_t sets = 0;
    for (auto _ : state) {
        converter.Clear();
        try {
            converter.Scan();
        } catch (const brindo::CBdoException& e) {
            state.SkipWithError(e.GetText().c_str());
            break;
        }
        sets = converter.Sets().size();
    }
    if (sets != size_t(3 * copies + 1)) {
        state.SkipWithError(platform::base::format("%zu sets found", sets).c_str());
        return;
    }
    state.counters["sets"] = double(sets);
    state.counters["per_set"] = benchmark::Counter(
        double(sets), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Scan)
    ->ArgsProduct({{16, 64, 256, 1024}, {kFolderASet, kOneFolder}})
    ->Unit(benchmark::kMillisecond);

// One set's type, profile and language files converted into an output folder that already
// holds them (the overwrite question answered Yes), per file.
void BM_ConvertSetToFolder(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    const std::string& platformFolder = Platform(copies, kFolderASet);
    UsePlatform(platformFolder);
    brindo::CResourceConverter converter;
    converter.SetConfirm([](const std::string&, const std::string&) { return true; });
    try {
        converter.Scan();
    } catch (const brindo::CBdoException& e) {
        state.SkipWithError(e.GetText().c_str());
        return;
    }
    const brindo::CResourceFileSet& set = converter.Sets().back();
    const std::string output = platformFolder + "/converted";
    size_t files = 0;
    for (auto _ : state) {
        converter.BeginRun();
        files = 0;
        for (uint32_t kind : {brindo::kKindProfiles, brindo::kKindType, brindo::kKindLanguage}) {
            std::string error;
            if (!converter.ConvertKind(kind, false, false, output, set, 1, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        files = 2 + set.LanguageFileCount();
    }
    state.counters["per_file"] = benchmark::Counter(
        double(files), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConvertSetToFolder)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("bench_brindo");
    // Per set of the catalog (per file converted), 256 and 1024 copies against 16: a ratio near
    // 1 or below when the work grows with the catalog no faster than the catalog itself. The
    // access library keeps the documents of 16 MiB of file texts: the 61 MB of 1024 copies are
    // mostly parsed again by each scan's refresh, about twice the time per set of a catalog that
    // fits, where a walk of the catalog for each set would be some 60 times.
    auto sets = [](int copies) { return double(3 * copies + 1); };
    std::vector<bench::Peer> peers;
    for (int layout : {0, 1}) {
        const std::string base = platform::base::format("BM_Scan/16/%d", layout);
        for (int copies : {256, 1024}) {
            peers.push_back({platform::base::format("BM_Scan/%d/%d", copies, layout), base,
                             copies == 1024 ? 3.0 : 2.0, sets(copies) / sets(16)});
        }
    }
    for (int copies : {256, 1024}) {
        peers.push_back({platform::base::format("BM_ConvertSetToFolder/%d", copies),
                         "BM_ConvertSetToFolder/16", 2});
    }
    const int rc = bench::RunWithRatios(argc, argv, peers);
    bench::RemoveKeptFolders();
    return rc;
}
