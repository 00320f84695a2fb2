// Benchmark: compiling a format file, and scanning it alone, at 1x and 16x the largest sample,
// and parsing it with the table-driven parser against the recursive-descent one it replaced;
// the run ends with the compile's time against the scan's and the parsers' against each other.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "ferlix/compiler/compile.h"
#include "ferlix/compiler/compile_host.h"
#include "ferlix/compiler/diagnostics.h"
#include "ferlix/compiler/format_builder.h"
#include "ferlix/compiler/input_source.h"
#include "ferlix/compiler/parser.h"
#include "ferlix/compiler/scanner.h"
#include "ferlix/compiler/symbol_table.h"
#include "recursive_parser.h"

namespace {

namespace fs = std::filesystem;
using namespace ferlix::compiler;

// A stand-in when no sample format file exists: one of each statement form, varied names.
std::string generatedBody() {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        text += "*SNVT_t" + n + ": text (\"%f|%d \\\"deg\\\"\", value*1.8+32(3:" + n +
                "), part.low);\n";
        text += "+SNVT_t" + n + "#SI: real value;\n";
        text += "SNVT_s" + n + ": text (state == 1 ? (\"on %d%%\", v) : (\"off\"));\n";
        text += "UCPT_d" + n + ": text (date(y, m, d), (\" \"), time(h, mi, s));\n";
        text += "! comment " + n + "\n";
    }
    return text;
}

// The largest sample format file, split into its set statements and the rest.
struct Sample {
    std::string header;
    std::string body;
};

Sample largestSample() {
    fs::path largest;
    uintmax_t size = 0;
    if (fs::is_directory(MIRABUS_SAMPLES_DIR)) {
        for (const auto& entry : fs::recursive_directory_iterator(MIRABUS_SAMPLES_DIR)) {
            if (entry.is_regular_file() && entry.path().extension() == ".fmt" &&
                entry.file_size() > size) {
                size = entry.file_size();
                largest = entry.path();
            }
        }
    }
    if (largest.empty()) {
        return {"set program_id 90:00:00:00:00:00:00:00;\nset selector standard;\n",
                generatedBody()};
    }
    std::ifstream in(largest, std::ios::binary);
    std::stringstream stream;
    stream << in.rdbuf();
    const std::string text = stream.str();
    // The set statements may only open the file: keep the opening lines (comments, blank
    // lines and set statements) once and repeat what follows.
    size_t cut = 0;
    while (cut < text.size()) {
        size_t end = text.find('\n', cut);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line = std::string_view(text).substr(cut, end - cut);
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first != std::string_view::npos && line[first] != '!' &&
            line.substr(first, 4) != "set ") {
            break;
        }
        cut = end;
    }
    return {text.substr(0, cut), text.substr(cut)};
}

const std::string& formatText(int times) {
    static const Sample sample = largestSample();
    static std::string texts[17];
    std::string& text = texts[times];
    if (text.empty()) {
        text = sample.header;
        for (int i = 0; i < times; ++i) {
            text += sample.body;
        }
    }
    return text;
}

// One compile of the text: whether it compiled.
bool compileOnce(const std::string& text, CompileHost& host) {
    DiscardingBuilder builder;
    const CompileResult result = compileText(text, "bench.fmt", builder, host);
    benchmark::DoNotOptimize(result.worstSeverity);
    return result.ok;
}

// The scanner over the same text, with what a compile adds around it (symbol table), and set
// mode left at the end of each set statement as the parser would: whether it scanned.
bool scanOnce(const std::string& text, CompileHost& host) {
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    MemoryInput input(text);
    Scanner scanner(input, symbols, diagnostics);
    scanner.reset();
    TokenRecord token;
    size_t count = 0;
    do {
        scanner.next(token);
        if (token.code == Token::Semicolon && scanner.mode() == ScanMode::Set) {
            scanner.leaveSetMode();
        }
        ++count;
    } while (token.code != Token::End && token.code != Token::Malformed);
    benchmark::DoNotOptimize(count);
    return token.code == Token::End && diagnostics.worstSeverity() < kSeverityError;
}

void BM_Compile(benchmark::State& state) {
    const std::string& text = formatText(static_cast<int>(state.range(0)));
    CompileHost host;
    for (auto _ : state) {
        if (!compileOnce(text, host)) {
            state.SkipWithError("the generated format file does not compile");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["KiB"] = static_cast<double>(text.size()) / 1024.0;
}

void BM_ScanOnly(benchmark::State& state) {
    const std::string& text = formatText(static_cast<int>(state.range(0)));
    CompileHost host;
    for (auto _ : state) {
        if (!scanOnce(text, host)) {
            state.SkipWithError("the format file does not scan");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["KiB"] = static_cast<double>(text.size()) / 1024.0;
}

double threadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The compile and the scan in turn, each iteration a block of each of about a millisecond:
// counter "ratio" is the median over the iterations of the compile's CPU time against the
// scan's. The two benchmarks above run seconds apart and, on a busy machine, meet other loads;
// here both meet the same moments, and a block that another process disturbed counts once.
// The two take turns at going first.
void CompileAgainstScan(benchmark::State& state) {
    const std::string& text = formatText(static_cast<int>(state.range(0)));
    const int block = std::max(1, 32 / static_cast<int>(state.range(0)));
    CompileHost host;
    std::vector<double> ratios;
    double compileNs = 0;
    double scanNs = 0;
    bool compileFirst = true;
    for (auto _ : state) {
        bool ok = true;
        double compiled = 0;
        double scanned = 0;
        const auto compile = [&] {
            const double start = threadCpuNs();
            for (int i = 0; i < block && ok; ++i) {
                ok = compileOnce(text, host);
            }
            compiled = threadCpuNs() - start;
        };
        const auto scan = [&] {
            const double start = threadCpuNs();
            for (int i = 0; i < block && ok; ++i) {
                ok = scanOnce(text, host);
            }
            scanned = threadCpuNs() - start;
        };
        if (compileFirst) {
            compile();
            scan();
        } else {
            scan();
            compile();
        }
        compileFirst = !compileFirst;
        if (!ok) {
            state.SkipWithError("the format file does not compile or does not scan");
            return;
        }
        if (scanned > 0) {
            ratios.push_back(compiled / scanned);
        }
        compileNs += compiled;
        scanNs += scanned;
    }
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
    }
    const double runs = static_cast<double>(state.iterations()) * block;
    state.counters["compile_us"] = compileNs / runs / 1e3;
    state.counters["scan_us"] = scanNs / runs / 1e3;
}

/// Counts what arrives, so that two parses of one text can be compared.
class CountingBuilder final : public FormatBuilder {
public:
    void setProgramId(const ProgramId&) override { ++calls; }
    void setSelector(int32_t) override { ++calls; }
    void addFormat(FormatDraft&& format) override {
        ++calls;
        elements += format.elements.size();
    }
    size_t calls = 0;
    size_t elements = 0;
};

using ParseFunction = void (*)(Scanner&, SymbolTable&, Diagnostics&, FormatBuilder&);

// What a compile does around its parser, with the parser given: both parsers run in the same
// frame over the same text.
bool parseWith(ParseFunction parse, const std::string& text, CompileHost& host,
               CountingBuilder& builder) {
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    MemoryInput input(text);
    Scanner scanner(input, symbols, diagnostics);
    parse(scanner, symbols, diagnostics, builder);
    symbols.end();
    return diagnostics.worstSeverity() < 2;
}

void parse(benchmark::State& state, ParseFunction parser) {
    const std::string& text = formatText(static_cast<int>(state.range(0)));
    CompileHost host;
    // Both parsers must make the same formats of the text, or the times compare nothing.
    CountingBuilder table;
    CountingBuilder recursive;
    if (!parseWith(&parseFormatFile, text, host, table) ||
        !parseWith(&bench::recursive::parseFormatFile, text, host, recursive) ||
        table.calls != recursive.calls || table.elements != recursive.elements) {
        state.SkipWithError("the parsers do not read the text alike");
        return;
    }
    for (auto _ : state) {
        CountingBuilder builder;
        if (!parseWith(parser, text, host, builder) || builder.calls != table.calls) {
            state.SkipWithError("the format file does not parse");
            break;
        }
        benchmark::DoNotOptimize(builder.elements);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseTable(benchmark::State& state) {
    parse(state, &parseFormatFile);
}

void BM_ParseRecursive(benchmark::State& state) {
    parse(state, &bench::recursive::parseFormatFile);
}

BENCHMARK(BM_Compile)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanOnly)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseTable)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseRecursive)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(CompileAgainstScan)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A compile is the scan and the parse with its actions: at most 1.8 times the scan alone;
    // and the table-driven parser no slower than the recursive one it replaced. Run with
    // --benchmark_enable_random_interleaving=true to pair the runs on a busy machine.
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"BM_Compile/1", "BM_ScanOnly/1", 1.8},
                                    {"BM_Compile/16", "BM_ScanOnly/16", 1.8},
                                    bench::OwnRatio("CompileAgainstScan/1", "the scan, in turn",
                                                    "ratio", 1.8, bench::Measure::kCpuTime),
                                    bench::OwnRatio("CompileAgainstScan/16", "the scan, in turn",
                                                    "ratio", 1.8, bench::Measure::kCpuTime),
                                    {"BM_ParseTable/1", "BM_ParseRecursive/1", 1.0},
                                    {"BM_ParseTable/16", "BM_ParseRecursive/16", 1.0},
                                });
}
