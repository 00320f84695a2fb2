// What the report writers do for every type they report: build the set's format file from its
// path (served by the cache after the first time), read it afresh, and format a test value.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "quirram/model/files/fmt_file.h"
#include "quirram/model/files/formatter.h"

namespace {

// A private copy of the standard set, so that compiles may write their listings; removed when
// the program ends.
std::string gFolder;

const std::string& standardSet() {
    if (gFolder.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("bench_model_files: mkdtemp");
            std::exit(1);
        }
        gFolder = pattern;
        std::filesystem::copy(std::string(MIRABUS_SAMPLES_DIR) + "/Types/standard", gFolder);
    }
    return gFolder;
}

void FormatFileFromCache(benchmark::State& state) {
    const std::string path = standardSet() + "/stdtypes.fmt";
    for (auto _ : state) {
        drf::CFmtFile file(path);
        drf::CFmtFile::Records records;
        file.CollectForType("SNVT_temp", records);
        if (records.empty()) {
            state.SkipWithError("no SNVT_temp record in the cached format file");
            break;
        }
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(FormatFileFromCache);

void FormatFileLoad(benchmark::State& state) {
    const std::string path = standardSet() + "/stdtypes.fmt";
    for (auto _ : state) {
        drf::CFmtFile file;
        std::string err;
        if (!file.Load(path, &err)) {
            state.SkipWithError(("loading the format file failed: " + err).c_str());
            break;
        }
    }
}
BENCHMARK(FormatFileLoad);

void FormatZeroTestValue(benchmark::State& state) {
    CFormatter formatter(standardSet() + "/stdtypes.fmt", standardSet() + "/stdtypes.typ");
    const std::vector<uint8_t> zeros(8, 0);
    const char* names[] = {"SNVT_amp#", "SNVT_count#", "SNVT_switch_state#level"};
    std::string text;
    size_t i = 0;
    for (auto _ : state) {
        std::string err;
        if (!formatter.Format(names[i], 0, 8, zeros.data(), text, &err)) {
            state.SkipWithError(("formatting failed: " + err).c_str());
            break;
        }
        i = i == 2 ? 0 : i + 1;
    }
}
BENCHMARK(FormatZeroTestValue);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(gFolder, ec);
    }
    return 0;
}
