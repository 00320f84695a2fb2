// What the report writers do for every type they report: build the set's format file from its
// path (served by the cache after the first time), read it afresh, and format a test value.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "quirram/model/files/fmt_file.h"
#include "quirram/model/files/formatter.h"

namespace {

// A private copy of the standard set, so that compiles may write their listings.
const std::string& standardSet() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench-files-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::filesystem::copy(std::string(MIRABUS_SAMPLES_DIR) + "/Types/standard", pattern);
        return pattern;
    }();
    return folder;
}

void FormatFileFromCache(benchmark::State& state) {
    const std::string path = standardSet() + "/stdtypes.fmt";
    for (auto _ : state) {
        drf::CFmtFile file(path);
        drf::CFmtFile::Records records;
        file.CollectForType("SNVT_temp", records);
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(FormatFileFromCache);

void FormatFileLoad(benchmark::State& state) {
    const std::string path = standardSet() + "/stdtypes.fmt";
    for (auto _ : state) {
        drf::CFmtFile file;
        benchmark::DoNotOptimize(file.Load(path));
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
        benchmark::DoNotOptimize(formatter.Format(names[i++ % 3], 0, 8, zeros.data(), text));
    }
}
BENCHMARK(FormatZeroTestValue);

}  // namespace

BENCHMARK_MAIN();
