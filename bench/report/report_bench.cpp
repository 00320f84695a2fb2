// A whole catalog reported to a temporary folder: the sample catalog with its manufacturer sets
// copied N times under new program IDs, timed per reported item, beside plain buffered writes of
// the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include "bench/cpu_split.h"
#include "bench/ratio_reporter.h"
#include "bench/run_files.h"
#include "platform/base/atomic_file.h"
#include "platform/base/format.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/report/report_page.h"
#include "quirram/model/report/report_run.h"
#include "quirram/model/sets/catalog.h"

namespace fs = std::filesystem;

namespace {

using bench::Fail;
using bench::MakeTemp;
using bench::ReadFile;

// The sample catalog with the manufacturer sets copied `copies` times, kept for the run.
const std::string& ScaledCatalog(int copies) {
    static std::map<int, std::string> made;
    auto it = made.find(copies);
    if (it != made.end()) {
        return it->second;
    }
    std::string root = bench::MakeKeptFolder("bench-report-catalog");
    bench::WriteScaledCatalog(fs::path(MIRABUS_SAMPLES_DIR) / "Types", root, copies,
                              bench::Layout::kFolderASet, bench::Listing::kFiles);
    return made.emplace(copies, root).first->second;
}

// A scaled catalog that is also the one the formatter finds its types and referred sets in,
// as where the reported catalog is the installed one: the isolated data folder's catalog
// folder is made a link to it. Without it every format of a type that refers to another set
// fails to bind, and the report's format work is not a user's.
const std::string& InstalledCatalog(int copies) {
    const std::string& folder = ScaledCatalog(copies);
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data == nullptr || data[0] != '/') {
        Fail("no data folder of the benchmark's own");
    }
    const fs::path link = fs::path(data) / "mirabus" / "Types";
    fs::path next = link;
    next += ".next";
    std::error_code ec;
    fs::create_directories(link.parent_path(), ec);
    fs::remove(next, ec);
    fs::create_directory_symlink(folder, next, ec);
    if (!ec) {
        fs::rename(next, link, ec);
    }
    if (ec) {
        Fail("cannot make " + link.string() + " lead to " + folder + ": " + ec.message());
    }
    return folder;
}

long PeakRssKb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

size_t ReportedItems(const drf::CCatalog& catalog) {
    size_t items = 0;
    for (const auto& entry : catalog.GetSets()) {
        for (drf::ItemKind kind : drf::kReportOrder) {
            items += entry.second.GetItems(kind).size();
        }
    }
    return items;
}

// One report of the catalog into `output`: false with the reason when it failed.
bool ReportInto(const std::string& catalogFolder, const std::string& output, std::string* err,
                size_t* items) {
    drf::CCatalog catalog(catalogFolder, 1);
    CPersist prefs;
    prefs.SetOutputFolder(output);
    quirram::CReportRun run(catalog, prefs);
    const bool ok = catalog.IsOpen() && run.Run(0, "", "", err);
    *items = ReportedItems(catalog);
    return ok;
}

void ReportCatalog(benchmark::State& state) {
    const std::string& catalogFolder = InstalledCatalog(static_cast<int>(state.range(0)));
    size_t items = 0;
    bench::CpuSplit cpu;
    for (auto _ : state) {
        state.PauseTiming();
        std::string output = MakeTemp("bench-report-out");
        state.ResumeTiming();
        bool ok = false;
        std::string err;
        {
            bench::CpuSplit::Span span(cpu);
            ok = ReportInto(catalogFolder, output, &err, &items);
        }
        state.PauseTiming();
        fs::remove_all(output);
        if (!ok) {
            state.SkipWithError(("the report failed: " + err).c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["time_per_item"] = benchmark::Counter(
        static_cast<double>(items),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    cpu.Report(state);
}
BENCHMARK(ReportCatalog)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The input side of that report alone: the catalog opened, every set loaded whole and its
// references resolved, then everything closed again; nothing is written.
void LoadCatalog(benchmark::State& state) {
    const std::string& catalogFolder = ScaledCatalog(static_cast<int>(state.range(0)));
    size_t items = 0;
    for (auto _ : state) {
        drf::CCatalog catalog(catalogFolder, 1);
        CPersist prefs;
        std::string err;
        bool ok = catalog.IsOpen() && !catalog.GetSets().empty();
        for (auto& entry : catalog.GetSets()) {
            ok = entry.second.ApplyReportOptions(catalog, prefs, &err) &&
                 entry.second.Load(catalog, drf::kReportSet, "", &err) &&
                 entry.second.Prepare(catalog) && ok;
        }
        for (uint32_t count = 1; count != 0;) {
            count = 0;
            for (auto& entry : catalog.GetSets()) {
                ok = entry.second.ResolveReferences(catalog, count, &err) && ok;
            }
        }
        items = ReportedItems(catalog);
        if (!ok) {
            state.SkipWithError(("loading the catalog failed: " + err).c_str());
            break;
        }
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(LoadCatalog)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The files one report of the scaled catalog writes: relative path and bytes.
const std::vector<std::pair<std::string, std::string>>& ReportBytes(int copies) {
    static std::map<int, std::vector<std::pair<std::string, std::string>>> made;
    auto it = made.find(copies);
    if (it != made.end()) {
        return it->second;
    }
    const std::string& catalogFolder = InstalledCatalog(copies);
    std::string output = MakeTemp("bench-report-bytes");
    std::vector<std::pair<std::string, std::string>> files;
    {
        drf::CCatalog catalog(catalogFolder, 1);
        CPersist prefs;
        prefs.SetOutputFolder(output);
        quirram::CReportRun run(catalog, prefs);
        std::string err;
        if (!catalog.IsOpen() || !run.Run(0, "", "", &err)) {
            fs::remove_all(output);
            Fail(platform::base::format("the report of %d copies failed: %s", copies, err));
        }
        for (const auto& entry : fs::recursive_directory_iterator(output)) {
            if (entry.is_regular_file()) {
                files.emplace_back(fs::relative(entry.path(), output).string(),
                                   ReadFile(entry.path()));
            }
        }
        fs::remove_all(output);
    }
    return made.emplace(copies, std::move(files)).first->second;
}

// Writes every file below `target`, each with `write`: false when one failed.
template <class Write>
bool WriteAll(const std::vector<std::pair<std::string, std::string>>& files,
              const std::string& target, Write write) {
    bool ok = true;
    for (const auto& [name, bytes] : files) {
        fs::path path = fs::path(target) / name;
        fs::create_directories(path.parent_path());
        ok = write(path, bytes) && ok;
    }
    return ok;
}

// A buffered stream's write of one file.
bool PlainWrite(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    return !out.fail();
}

// Writes the bytes of one report of the scaled catalog again into a fresh folder, each file
// with `write`.
template <class Write>
void WriteReportBytes(benchmark::State& state, Write write) {
    const auto& files = ReportBytes(static_cast<int>(state.range(0)));
    bench::CpuSplit cpu;
    for (auto _ : state) {
        state.PauseTiming();
        std::string target = MakeTemp("bench-report-write");
        state.ResumeTiming();
        bool ok = true;
        {
            bench::CpuSplit::Span span(cpu);
            ok = WriteAll(files, target, write);
        }
        state.PauseTiming();
        fs::remove_all(target);
        if (!ok) {
            state.SkipWithError("writing the report's bytes failed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(files.size());
    cpu.Report(state);
}

// The same bytes written with buffered streams.
void PlainWrites(benchmark::State& state) {
    WriteReportBytes(state, PlainWrite);
}
BENCHMARK(PlainWrites)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

double ProcessCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The report and the plain writes of its bytes in turn, each iteration one of both: counter
// "ratio" is the report's CPU time over the writes', so that both meet the same moments of a
// busy machine, where the two benchmarks above run minutes apart. The two take turns at going
// first: the first to write after the last iteration's folders are removed finds the system's
// file paths cold and pays for warming them (the same writes cost 5-10% more first), which
// would otherwise always fall to the report.
void ReportAgainstPlain(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    const std::string& catalogFolder = InstalledCatalog(copies);
    const auto& files = ReportBytes(copies);
    double reportMs = 0;
    double plainMs = 0;
    bool reportFirst = true;
    for (auto _ : state) {
        const std::string output = MakeTemp("bench-report-out");
        const std::string target = MakeTemp("bench-report-write");
        std::string err;
        size_t items = 0;
        bool reported = false;
        bool written = false;
        const auto report = [&] {
            const double start = ProcessCpuMs();
            reported = ReportInto(catalogFolder, output, &err, &items);
            reportMs += ProcessCpuMs() - start;
        };
        const auto write = [&] {
            const double start = ProcessCpuMs();
            written = WriteAll(files, target, PlainWrite);
            plainMs += ProcessCpuMs() - start;
        };
        if (reportFirst) {
            report();
            write();
        } else {
            write();
            report();
        }
        reportFirst = !reportFirst;
        fs::remove_all(output);
        fs::remove_all(target);
        if (!reported || !written) {
            state.SkipWithError(reported ? "writing the report's bytes failed"
                                         : ("the report failed: " + err).c_str());
            break;
        }
    }
    state.counters["ratio"] = plainMs > 0 ? reportMs / plainMs : 0;
    state.counters["report_ms"] = benchmark::Counter(reportMs, benchmark::Counter::kAvgIterations);
    state.counters["plain_ms"] = benchmark::Counter(plainMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ReportAgainstPlain)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The same bytes written the way report files replace old ones: a temporary file flushed to
// disk, then renamed. This is the floor of any report that keeps old files whole.
void AtomicWrites(benchmark::State& state) {
    WriteReportBytes(state, [](const fs::path& path, const std::string& bytes) {
        return platform::base::writeFileAtomic(path.string(), bytes);
    });
}
BENCHMARK(AtomicWrites)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The pages that a report with local templates renders beside its report files: every report
// file of the scaled catalog, reported once, rendered again through the sample templates.
void RenderPages(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    static std::map<int, std::vector<std::string>> reports;
    std::vector<std::string>& files = reports[copies];
    if (files.empty()) {
        // The reported folder goes when the program ends.
        std::string output = bench::MakeKeptFolder("bench-report-pages");
        drf::CCatalog catalog(InstalledCatalog(copies), 1);
        CPersist prefs;
        prefs.SetOutputFolder(output);
        prefs.SetUseLocalTemplates(true);
        prefs.SetTemplatesFolder(std::string(MIRABUS_SAMPLES_DIR) + "/templates");
        quirram::CReportRun run(catalog, prefs);
        std::string err;
        if (!catalog.IsOpen() || !run.Run(0, "", "", &err)) {
            state.SkipWithError(("the report failed: " + err).c_str());
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(output)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name != "usage.xml" &&
                entry.path().extension() == ".xml") {
                files.push_back(entry.path().string());
            }
        }
    }
    std::string failure;
    for (auto _ : state) {
        for (const std::string& file : files) {
            std::string err;
            if (quirram::RenderReportPage(file, &err) != quirram::PageResult::Rendered) {
                failure = "cannot render " + file + ": " + err;
                break;
            }
        }
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    state.counters["pages"] = static_cast<double>(files.size());
}
BENCHMARK(RenderPages)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The items a report of the scaled catalog documents.
size_t ItemsOf(int copies) {
    drf::CCatalog catalog(ScaledCatalog(copies), 1);
    if (!catalog.IsOpen()) {
        Fail("cannot open the catalog of " + ScaledCatalog(copies));
    }
    CPersist prefs;
    std::string err;
    for (auto& entry : catalog.GetSets()) {
        entry.second.Load(catalog, drf::kReportSet, "", &err);
    }
    return ReportedItems(catalog);
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("bench_report");
    // Preferences come from a registry of the benchmark's own, and the formatter's default
    // catalog folder from a data folder of its own: never the user's, whose files other
    // programs change while the benchmark runs. The libraries read both when they load, so the
    // program starts itself again with them set.
    constexpr const char* kIsolated = "BENCH_REPORT_FOLDERS";
    if (const char* folders = std::getenv(kIsolated)) {
        std::istringstream list(folders);
        for (std::string folder; std::getline(list, folder, ':');) {
            bench::KeepFolder(folder);
        }
    } else {
        const std::string registry = bench::MakeKeptFolder("bench-report-registry");
        const std::string data = bench::MakeKeptFolder("bench-report-data");
        ::setenv("MIRABUS_REGISTRY", registry.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        ::setenv(kIsolated, (registry + ":" + data).c_str(), 1);
        ::execv("/proc/self/exe", argv);
        Fail(std::string("cannot start again: ") + std::strerror(errno));
    }
    // The goals: a report within 2.5x of writing its bytes plainly, at every scale, and its time
    // per item flat from 16 to 64 copies (within 1.1x). The input side alone is shown against the
    // same writes, without a goal, for what is left to the rest.
    std::vector<bench::Peer> peers;
    for (const char* n : {"1", "16", "64"}) {
        peers.push_back(
            {std::string("ReportCatalog/") + n, std::string("PlainWrites/") + n, 2.5, 1});
    }
    // The same goal, both measured in turn in one benchmark.
    for (const char* n : {"1", "16", "64"}) {
        peers.push_back(bench::OwnRatio(std::string("ReportAgainstPlain/") + n,
                                        "plain writes, in turn", "ratio", 2.5,
                                        bench::Measure::kCpuTime));
    }
    // Every copy adds the same items, so two small catalogs tell the items of the large ones
    // without loading them before the benchmarks run.
    const double first = static_cast<double>(ItemsOf(1));
    const double perCopy = static_cast<double>(ItemsOf(2)) - first;
    peers.push_back({"ReportCatalog/64", "ReportCatalog/16", 1.1,
                     (first + 63 * perCopy) / (first + 15 * perCopy)});
    for (const char* n : {"1", "16", "64"}) {
        peers.push_back({std::string("LoadCatalog/") + n, std::string("PlainWrites/") + n, 0, 1});
    }
    // The rendered pages, without a goal: against the plain writes and the report itself.
    for (const char* n : {"1", "16", "64"}) {
        peers.push_back({std::string("RenderPages/") + n, std::string("PlainWrites/") + n, 0, 1});
        peers.push_back({std::string("RenderPages/") + n, std::string("ReportCatalog/") + n, 0, 1});
    }
    int rc = bench::RunWithRatios(argc, argv, std::move(peers));
    bench::RemoveKeptFolders();
    return rc;
}
