// Benchmark: one write into a key of 500 to 8,000 values; the time per value stays flat when
// reading and writing a hive grows linearly with its values.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    for (auto _ : state) {
        // Each write reads the hive, changes one value and writes the hive again.
        key.setDword("Value " + std::to_string(n % values), n);
        ++n;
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
    ->Unit(benchmark::kMillisecond);

}  // namespace
