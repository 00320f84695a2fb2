// Opening a format file through the format manager, at 1, 4 and 16 times the size, with every
// format in one type (the formats of a type are kept in name order) and with one type a format:
// the time per format stays flat when opening grows with the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "ferlix/fmt_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBaseFormats = 500;

/// A folder of the run's own for the generated files and the listings opening writes.
class Scratch {
public:
    Scratch() {
        dir_ = fs::temp_directory_path() / ("ferlix-open-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

// A format file of n formats: all variants of one type, or one type each. The names arrive in
// an order that is not theirs, as a file written by hand may give them.
std::string MakeFormatFile(int n, bool oneType) {
    fs::path path =
        TheScratch().dir() / ((oneType ? "one-" : "many-") + std::to_string(n) + ".fmt");
    if (!fs::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        out << "set program_id 90:00:00:00:00:00:00:00;\nset selector standard;\n";
        for (int i = 0; i < n; ++i) {
            int k = static_cast<int>((static_cast<unsigned>(i) * 7919u) % static_cast<unsigned>(n));
            // Numbers of one width at every size: names that grow with the file would time
            // their own length (and the string's move out of its inline room), not the open.
            char number[16];
            std::snprintf(number, sizeof number, "%05d", k);
            if (oneType) {
                out << "SNVT_count#v" << number << ": text(\"%d\");\n";
            } else {
                out << "UNVT_t" << number << ": text(\"%d\");\n";
            }
        }
    }
    return path.string();
}

void OpenFormatFile(benchmark::State& state, bool oneType) {
    const int n = kBaseFormats * static_cast<int>(state.range(0));
    const std::string fmt = MakeFormatFile(n, oneType);
    const std::string typ =
        (fs::path(MIRABUS_SAMPLES_DIR) / "Types/standard/stdtypes.typ").string();
    for (auto _ : state) {
        // The manager builds a file it has compiled before again from what the compile gave,
        // while the file stays as it was: each opening here is of a file touched since, so
        // that each compiles.
        state.PauseTiming();
        if (::utimensat(AT_FDCWD, fmt.c_str(), nullptr, 0) != 0) {
            state.SkipWithError("the generated format file could not be touched");
            break;
        }
        state.ResumeTiming();
        unsigned handle = 0;
        if (GlobalFormatManager.OpenFormatFile(fmt.c_str(), typ.c_str(), &handle) != FMT_OK) {
            state.SkipWithError("the generated format file did not open");
            break;
        }
        if (GlobalFormatManager.CloseFormatFile(handle) != FMT_OK) {
            state.SkipWithError("the format file did not close");
            break;
        }
    }
    state.counters["formats"] = n;
    state.counters["per_format"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OpenOneType(benchmark::State& state) {
    OpenFormatFile(state, true);
}
BENCHMARK(BM_OpenOneType)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_OpenManyTypes(benchmark::State& state) {
    OpenFormatFile(state, false);
}
BENCHMARK(BM_OpenManyTypes)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Time per format at 16x (and 4x) the size against 1x: flat is 1.0.
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"BM_OpenOneType/4", "BM_OpenOneType/1", 1.2, 4},
                                    {"BM_OpenOneType/16", "BM_OpenOneType/1", 1.2, 16},
                                    {"BM_OpenManyTypes/4", "BM_OpenManyTypes/1", 1.5, 4},
                                    {"BM_OpenManyTypes/16", "BM_OpenManyTypes/1", 1.5, 16},
                                });
}
