// Benchmark: one write into a key of 500 to 8,000 values; the CPU time per value stays flat when
// reading and writing a hive grows linearly with its values. Timed in wall-clock time: a write
// also waits for its file to reach the disk, which CPU time leaves out.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/registry.h"

namespace {

namespace reg = platform::registry;

// A registry of its own in a temporary folder, removed at the end.
class TempRegistry {
public:
    TempRegistry() {
        std::string t = (std::filesystem::temp_directory_path() / "mirabus-bench-XXXXXX").string();
        if (!::mkdtemp(t.data()))
            std::abort();
        root_ = t;
        std::filesystem::create_directories(root_ + "/registry");
        ::setenv("MIRABUS_REGISTRY", (root_ + "/registry").c_str(), 1);
        ::setenv("MIRABUS_REGISTRY_VOLATILE", (root_ + "/volatile").c_str(), 1);
    }
    ~TempRegistry() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    /// Writes the machine hive as text, as a program that kept many values over time left it.
    void writeHive(const std::string& text) const {
        const std::string path = root_ + "/registry/HKLM.reg";
        std::ofstream(path, std::ios::binary) << text;
        std::filesystem::permissions(path, std::filesystem::perms(0600));
    }

private:
    std::string root_;
};

void BM_WriteIntoKeyWithManyValues(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    TempRegistry temp;
    std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Many]\r\n";
    for (int i = 0; i < values; ++i) {
        const std::string n = std::to_string(i);
        text += "\"Value " + n + "\"=\"text of value " + n + "\"\r\n";
    }
    temp.writeHive(text + "\r\n");
    reg::Key key;
    if (reg::Key::root(reg::Hive::LocalMachine).open("SOFTWARE\\Many", reg::kAllAccess, key)) {
        state.SkipWithError("cannot open the key");
        return;
    }
    uint32_t n = 0;
    int next = 0;
    for (auto _ : state) {
        // Each write reads the hive, changes one value and writes the hive again.
        if (reg::Result rc = key.setDword("Value " + std::to_string(next), n);
            rc != reg::kSuccess) {
            state.SkipWithError(("the write failed with " + std::to_string(rc)).c_str());
            break;
        }
        ++n;
        if (++next == values) {
            next = 0;
        }
    }
    state.counters["values"] = values;
    state.counters["per_value"] = benchmark::Counter(
        values, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteIntoKeyWithManyValues)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The wall-clock time of one write at 2x to 16x the values against 500: the two waits for
    // the disk are the same for every size, the reading and writing of the hive grow with it
    // (the CPU column shows that part alone).
    using bench::Measure;
    const char* base = "BM_WriteIntoKeyWithManyValues/500/real_time";
    return bench::RunWithRatios(
        argc, argv,
        {
            {"BM_WriteIntoKeyWithManyValues/1000/real_time", base, 0, 1, Measure::kRealTime},
            {"BM_WriteIntoKeyWithManyValues/2000/real_time", base, 0, 1, Measure::kRealTime},
            {"BM_WriteIntoKeyWithManyValues/4000/real_time", base, 0, 1, Measure::kRealTime},
            {"BM_WriteIntoKeyWithManyValues/8000/real_time", base, 0, 1, Measure::kRealTime},
        });
}
