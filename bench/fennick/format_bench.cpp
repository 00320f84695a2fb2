// FmtFormat and FmtUnFormat of a scaled-integer spec and of a float spec of the standard sample
// format file, against snprintf making the same text and strtod reading it in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fennick/fennick.h"

namespace {

namespace fs = std::filesystem;

/// The sample types folder copied to a folder of the run's own (opening writes listings).
class Samples {
public:
    // Gives the run a private, writable copy; a failing remove or copy throws out of the
    // constructor, so a benchmark never starts on a partial tree.
    Samples() {
        dir_ = fs::temp_directory_path() / ("fennick-bench-" + std::to_string(::getpid()));
        // A process that ended without running the destructor may have left a folder under the
        // same process ID, and the copy below throws on a file that already exists.
        fs::remove_all(dir_);
        fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", dir_, fs::copy_options::recursive);
    }
    ~Samples() {
        // The error_code overload keeps a failed removal from throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const char* relative) const { return (dir_ / relative).string(); }

private:
    fs::path dir_;
};

// The copy is made on first use, shared by all benchmarks of the process and removed when statics
// are destroyed after main returns.
Samples& TheSamples() {
    static Samples samples;
    return samples;
}

// Folds a failed open into file number 0, so callers have one value to test.
uint32_t OpenStandard() {
    uint32_t file = 0;
    std::string fmt = TheSamples().Path("standard/stdtypes.fmt");
    std::string typ = TheSamples().Path("standard/stdtypes.typ");
    return FmtOpenFormatFile(fmt.c_str(), typ.c_str(), &file) == 0 ? file : 0;
}

/// With others > 0: the other sample format files open too, and that many more specs in the
/// tables, so the run shows whether their number matters. False when one of them fails.
bool AddOthers(uint32_t file, int64_t others) {
    if (others == 0) {
        return true;
    }
    // Each pair is a format file and its type file, relative to the copied folder.
    const char* sets[][2] = {{"hollen/hollen.fmt", "hollen/hollen.typ"},
                             {"hollen/vx200/vx200.fmt", "hollen/vx200/vx200.typ"},
                             {"tessaro/tessaro.fmt", "tessaro/tessaro.typ"}};
    for (const auto& set : sets) {
        uint32_t h = 0;
        if (FmtOpenFormatFile(TheSamples().Path(set[0]).c_str(), TheSamples().Path(set[1]).c_str(),
                              &h) != 0) {
            return false;
        }
    }
    // Only the number of specs matters here, so the same name serves each time and the spec
    // numbers are dropped.
    for (int64_t i = 0; i < others; ++i) {
        int32_t spec = 0;
        if (FmtGetFormatSpecByName(file, "SNVT_count", &spec) != 0) {
            return false;
        }
    }
    return true;
}

/// The set-up of a benchmark of one spec of the standard file: false, with the benchmark
/// stopped, when it fails.
bool OpenSpec(benchmark::State& state, const char* name, int64_t others, uint32_t* file,
              int32_t* spec) {
    *file = OpenStandard();
    // The order of the test matters: the name is looked up only once the file is known to be open.
    if (*file == 0 || FmtGetFormatSpecByName(*file, name, spec) != 0) {
        state.SkipWithError("the sample format file did not open");
        return false;
    }
    if (!AddOthers(*file, others)) {
        state.SkipWithError("the other sample format files did not open");
        return false;
    }
    return true;
}

// Writes the value most significant byte first, whatever the byte order of the host: 12345 is
// 0x3039 and becomes 00 00 30 39.
void Raw32(uint32_t v, unsigned char* raw) {
    raw[0] = static_cast<unsigned char>(v >> 24);
    raw[1] = static_cast<unsigned char>(v >> 16);
    raw[2] = static_cast<unsigned char>(v >> 8);
    raw[3] = static_cast<unsigned char>(v);
}

// "SNVT_power_s32": a 32-bit integer scaled by 10^-1, "%f W".
std::string PowerBySnprintf(int32_t raw) {
    // 12345 gives "1234.5 W". The longest text, "-214748364.8 W", is 14 characters, well within
    // the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f W", raw * 0.1);
    return buffer;
}

// "SNVT_temp_f" (its SI format): a float, "%f C".
std::string TempBySnprintf(float f) {
    // Six significant digits are enough for the values used here: they are multiples of 0.125
    // below 1000, so 21.375 stays "21.375 C".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g C", static_cast<double>(f));
    return buffer;
}

void BM_FmtFormat_ScaledInteger(benchmark::State& state) {
    uint32_t file = 0;
    int32_t spec = 0;
    if (!OpenSpec(state, "SNVT_power_s32", state.range(0), &file, &spec)) {
        return;
    }
    unsigned char raw[4];
    char buffer[256];
    uint32_t i = 0;  // wraps, as the values may
    // One value is compared with snprintf before timing starts, so that the ratio sets two ways of
    // making the same text against each other.
    Raw32(12345, raw);
    char* check = buffer;
    if (FmtFormat(file, spec, raw, &check, nullptr) != 0 || PowerBySnprintf(12345) != buffer) {
        state.SkipWithError("the texts differ");
        return;
    }
    for (auto _ : state) {
        // The unsigned product wraps without undefined behaviour. Read as signed, the values run
        // 0, 7919, 15838 and so on, and first turn negative at i = 271182, so longer texts and
        // minus signs are timed too.
        Raw32(i++ * 7919u, raw);
        // The slot is set again for each call because the call receives its address; pointing it
        // at the buffer asks for the text there, where a null slot asks for an allocated one.
        char* slot = buffer;
        if (FmtFormat(file, spec, raw, &slot, nullptr) != 0) {
            state.SkipWithError("a value does not format");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtFormat_ScaledInteger)->Arg(0)->Arg(10000);

// Times the same values with a null slot, so the cost of allocating each text and giving it back
// with FmtFree is included.
void BM_FmtFormat_ScaledInteger_Allocated(benchmark::State& state) {
    uint32_t file = 0;
    int32_t spec = 0;
    if (!OpenSpec(state, "SNVT_power_s32", 0, &file, &spec)) {
        return;
    }
    unsigned char raw[4];
    uint32_t i = 0;
    for (auto _ : state) {
        Raw32(i++ * 7919u, raw);
        char* slot = nullptr;
        if (FmtFormat(file, spec, raw, &slot, nullptr) != 0 || slot == nullptr) {
            state.SkipWithError("a value does not format");
            break;
        }
        benchmark::DoNotOptimize(slot);
        FmtFree(slot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtFormat_ScaledInteger_Allocated);

// Starts at 0 and steps by 7919 like the FmtFormat loops, so both sides of the ratio meet the same
// values in the same order.
void BM_Snprintf_ScaledInteger(benchmark::State& state) {
    char buffer[256];
    uint32_t i = 0;
    for (auto _ : state) {
        auto v = static_cast<int32_t>(i++ * 7919u);
        if (std::snprintf(buffer, sizeof buffer, "%.1f W", v * 0.1) <= 0) {
            state.SkipWithError("snprintf failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Snprintf_ScaledInteger);

void BM_FmtFormat_Float(benchmark::State& state) {
    uint32_t file = 0;
    int32_t spec = 0;
    if (!OpenSpec(state, "SNVT_temp_f#SI", state.range(0), &file, &spec)) {
        return;
    }
    unsigned char raw[4];
    char buffer[256];
    float f = 21.375f;
    uint32_t bits = 0;
    // Copies the bit pattern, which a pointer cast could not do without breaking the aliasing
    // rules. 21.375 is 0x41AB0000, so raw becomes 41 AB 00 00.
    std::memcpy(&bits, &f, 4);
    Raw32(bits, raw);
    char* check = buffer;
    if (FmtFormat(file, spec, raw, &check, nullptr) != 0 || TempBySnprintf(f) != buffer) {
        state.SkipWithError("the texts differ");
        return;
    }
    f = 0.5f;
    for (auto _ : state) {
        // Runs 1.75, 3.0 and on to 900.5, then starts over at 0.5. The steps are multiples of a
        // quarter, exact in a float, so no rounding error builds up.
        f = f > 900.0f ? 0.5f : f + 1.25f;
        std::memcpy(&bits, &f, 4);
        Raw32(bits, raw);
        char* slot = buffer;
        if (FmtFormat(file, spec, raw, &slot, nullptr) != 0) {
            state.SkipWithError("a value does not format");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtFormat_Float)->Arg(0)->Arg(10000);

void BM_Snprintf_Float(benchmark::State& state) {
    char buffer[256];
    float f = 0.5f;
    for (auto _ : state) {
        // Must stay the same walk as in BM_FmtFormat_Float, or the two would time texts of
        // different lengths.
        f = f > 900.0f ? 0.5f : f + 1.25f;
        if (std::snprintf(buffer, sizeof buffer, "%.6g C", static_cast<double>(f)) <= 0) {
            state.SkipWithError("snprintf failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Snprintf_Float);

// The texts the two specs make of the values the format benchmarks walk through, read back.
const std::vector<std::string>& PowerTexts() {
    // Built once, on the first call; the benchmarks make that call before their timed loop.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (uint32_t i = 0; i < 1024; ++i) {
            // The extra factor spreads 1024 values over the whole 32-bit range: i = 1 gives
            // 518987503, "51898750.3 W", and i = 5 wraps to -1700029781, "-170002978.1 W". With
            // 7919 alone none would be negative or pass 8101137.
            t.push_back(PowerBySnprintf(static_cast<int32_t>(i * 7919u * 65537u)));
        }
        return t;
    }();
    return texts;
}

const std::vector<std::string>& TempTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        // Makes 720 texts, from "0.5 C" to "899.25 C".
        for (float f = 0.5f; f <= 900.0f; f += 1.25f) {
            t.push_back(TempBySnprintf(f));
        }
        return t;
    }();
    return texts;
}

using Texts = const std::vector<std::string>& (*)();

/// Walks through the texts without a division, which would weigh on both sides of a ratio.
class Cycle {
public:
    // Keeps a reference only: the vector must outlive the object and must not be empty, since
    // next() reads an element before it checks the index. The static text lists meet both.
    explicit Cycle(const std::vector<std::string>& texts) : texts_(texts) {}
    const char* next() {
        const char* text = texts_[i_].c_str();
        if (++i_ == texts_.size()) {
            i_ = 0;
        }
        return text;
    }

private:
    const std::vector<std::string>& texts_;
    std::size_t i_ = 0;
};

void BM_FmtUnFormat(benchmark::State& state, const char* specName, Texts textsOf) {
    const std::vector<std::string>& texts = textsOf();
    uint32_t file = 0;
    int32_t spec = 0;
    if (!OpenSpec(state, specName, state.range(0), &file, &spec)) {
        return;
    }
    unsigned char raw[4];
    // Each text is read once untimed, so a failure is reported with the text that caused it and
    // the timed loop can keep to a fixed message.
    for (const std::string& text : texts) {
        const char* slot = text.c_str();
        if (FmtUnFormat(file, spec, &slot, raw, sizeof raw, nullptr) != 0) {
            state.SkipWithError(("a text does not read back: " + text).c_str());
            return;
        }
    }
    Cycle cycle(texts);
    for (auto _ : state) {
        const char* slot = cycle.next();
        if (FmtUnFormat(file, spec, &slot, raw, sizeof raw, nullptr) != 0) {
            state.SkipWithError("a text does not read back");
            break;
        }
        benchmark::DoNotOptimize(raw);
    }
    state.SetItemsProcessed(state.iterations());
}
// The capture name and the argument become part of the benchmark's name, as in
// "BM_FmtUnFormat/ScaledInteger/10000"; the list in main must spell it the same way.
BENCHMARK_CAPTURE(BM_FmtUnFormat, ScaledInteger, "SNVT_power_s32", &PowerTexts)->Arg(0)->Arg(10000);
BENCHMARK_CAPTURE(BM_FmtUnFormat, Float, "SNVT_temp_f#SI", &TempTexts)->Arg(0)->Arg(10000);

// strtod stops at the space before the unit, so only the number is read; an end still at the start
// of the text means there was none.
void BM_Strtod(benchmark::State& state, Texts textsOf) {
    Cycle cycle(textsOf());
    for (auto _ : state) {
        const char* text = cycle.next();
        char* end = nullptr;
        double v = std::strtod(text, &end);
        if (end == text) {
            state.SkipWithError("strtod read no number");
            break;
        }
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Strtod, ScaledInteger, &PowerTexts);
BENCHMARK_CAPTURE(BM_Strtod, Float, &TempTexts);

}  // namespace

// Pairs each benchmark with its base by registered name. The /0 and /10000 runs share one base, so
// their ratios can be compared directly to see what the additional files and specs cost.
int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {
            {"BM_FmtFormat_ScaledInteger/0", "BM_Snprintf_ScaledInteger", 0.5},
            {"BM_FmtFormat_ScaledInteger/10000", "BM_Snprintf_ScaledInteger", 0.5},
            {"BM_FmtFormat_ScaledInteger_Allocated", "BM_Snprintf_ScaledInteger", 0},
            {"BM_FmtFormat_Float/0", "BM_Snprintf_Float", 0.5},
            {"BM_FmtFormat_Float/10000", "BM_Snprintf_Float", 0.5},
            {"BM_FmtUnFormat/ScaledInteger/0", "BM_Strtod/ScaledInteger", 0.8},
            {"BM_FmtUnFormat/ScaledInteger/10000", "BM_Strtod/ScaledInteger", 0.8},
            {"BM_FmtUnFormat/Float/0", "BM_Strtod/Float", 0.8},
            {"BM_FmtUnFormat/Float/10000", "BM_Strtod/Float", 0.8},
        });
}
