// FmtFormat of a scaled-integer spec and of a float spec, against snprintf making the same text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fennick/fennick.h"
#include "library.h"

namespace {

/// A 32-bit integer scaled by 10^-2, shown as "%g" text.
std::unique_ptr<fmtSpec> ScaledIntegerSpec() {
    auto spec = std::make_unique<fmtSpecFloatText>();
    spec->SetBaseType(NVT_QUAD);
    spec->SetTypeSize(4);
    spec->SetScaleFactorExponent(-2);
    return spec;
}

/// Fills the tables with other specs first, so the run shows whether their number matters.
int32_t Prepare(std::unique_ptr<fmtSpec> spec, int64_t others) {
    fennick::ResetLibrary();
    fennick::FileTables& tables = fennick::TheLibrary().tables;
    int32_t handle = 0;
    for (int64_t i = 0; i < others; ++i) {
        tables.AddSpec(static_cast<uint32_t>(1 + i % 64), &handle,
                       std::make_unique<fmtSpecInt>("other"));
    }
    tables.AddSpec(7, &handle, std::move(spec));
    return handle;
}

void Raw32(uint32_t v, unsigned char* raw) {
    raw[0] = static_cast<unsigned char>(v >> 24);
    raw[1] = static_cast<unsigned char>(v >> 16);
    raw[2] = static_cast<unsigned char>(v >> 8);
    raw[3] = static_cast<unsigned char>(v);
}

void BM_FmtFormat_ScaledInteger(benchmark::State& state) {
    int32_t h = Prepare(ScaledIntegerSpec(), state.range(0));
    unsigned char raw[4];
    char buffer[256];
    int32_t i = 0;
    for (auto _ : state) {
        Raw32(static_cast<uint32_t>(i++ * 7919), raw);
        char* slot = buffer;
        if (FmtFormat(7, h, raw, &slot, nullptr) != 0) {
            state.SkipWithError("format failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtFormat_ScaledInteger)->Arg(0)->Arg(1000)->Arg(100000);

void BM_FmtFormat_ScaledInteger_Allocated(benchmark::State& state) {
    int32_t h = Prepare(ScaledIntegerSpec(), 0);
    unsigned char raw[4];
    int32_t i = 0;
    for (auto _ : state) {
        Raw32(static_cast<uint32_t>(i++ * 7919), raw);
        char* slot = nullptr;
        if (FmtFormat(7, h, raw, &slot, nullptr) != 0) {
            state.SkipWithError("format failed");
            break;
        }
        benchmark::DoNotOptimize(slot);
        FmtFree(slot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtFormat_ScaledInteger_Allocated);

void BM_Snprintf_ScaledInteger(benchmark::State& state) {
    char buffer[256];
    int32_t i = 0;
    for (auto _ : state) {
        int32_t v = i++ * 7919;
        std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(v) * std::pow(10.0, -2));
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Snprintf_ScaledInteger);

void BM_FmtFormat_Float(benchmark::State& state) {
    int32_t h = Prepare(std::make_unique<fmtSpecFloatText>(), state.range(0));
    unsigned char raw[4];
    char buffer[256];
    float f = 0.5f;
    for (auto _ : state) {
        f += 1.25f;
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        Raw32(bits, raw);
        char* slot = buffer;
        if (FmtFormat(7, h, raw, &slot, nullptr) != 0) {
            state.SkipWithError("format failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtFormat_Float)->Arg(0)->Arg(1000)->Arg(100000);

void BM_Snprintf_Float(benchmark::State& state) {
    char buffer[256];
    float f = 0.5f;
    for (auto _ : state) {
        f += 1.25f;
        std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(f));
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Snprintf_Float);

}  // namespace

BENCHMARK_MAIN();
