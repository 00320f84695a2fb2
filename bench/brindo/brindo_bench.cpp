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
#include "brindo/resource_converter.h"
#include "platform/base/format.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& KeptFolders() {
    static std::vector<std::string> folders;
    return folders;
}

void RemoveKeptFolders() {
    for (const std::string& folder : KeptFolders()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    KeptFolders().clear();
}

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "bench_brindo: %s\n", text.c_str());
    RemoveKeptFolders();
    std::exit(1);
}

std::string MakeKeptTemp(const char* name) {
    std::string pattern = (fs::temp_directory_path() / name).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot make a folder like " + pattern);
    }
    KeptFolders().push_back(pattern);
    return pattern;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (out.fail()) {
        Fail("cannot write " + path.string());
    }
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

enum Layout { kFolderASet = 0, kOneFolder = 1 };

// A platform folder whose Types catalog holds the standard set and `copies` copies of the
// manufacturer sets: copy k under the manufacturer IDs A0+k and B0+k in two bytes, each set in a
// folder of its own or all of them in one folder "sets" (named "<set><k>"). The catalog lists
// its folders only: the scan's refresh lists their files.
const std::string& Platform(int copies, Layout layout) {
    static std::map<std::pair<int, Layout>, std::string> made;
    auto it = made.find({copies, layout});
    if (it != made.end()) {
        return it->second;
    }
    const std::string root = MakeKeptTemp("bench-brindo-platform");
    const fs::path types = fs::path(root) / "Types";
    const fs::path samples = fs::path(MIRABUS_SAMPLES_DIR) / "Types";
    fs::create_directories(types);
    fs::copy(samples / "standard", types / "standard", fs::copy_options::recursive);
    std::string folders = "  <folder path=\"standard\" />\n";
    if (layout == kOneFolder) {
        folders += "  <folder path=\"sets\" />\n";
    }
    const char* subfolders[] = {"hollen", "hollen/vx200", "tessaro"};
    for (int k = 0; k < copies; ++k) {
        auto rename = [&](std::string text) {
            const unsigned hi = unsigned(k) >> 8, lo = unsigned(k) & 0xFF;
            text = ReplaceAll(text,
                              "80:01:23:", platform::base::format("80:%02X:%02X:", 0xA0 + hi, lo));
            text = ReplaceAll(text,
                              "80:04:56:", platform::base::format("80:%02X:%02X:", 0xB0 + hi, lo));
            text = ReplaceAll(text, "800123", platform::base::format("80%02X%02X", 0xA0 + hi, lo));
            return ReplaceAll(text, "800456", platform::base::format("80%02X%02X", 0xB0 + hi, lo));
        };
        for (const char* sub : subfolders) {
            const std::string target = platform::base::format("copy%d/%s", k, sub);
            for (const auto& entry : fs::directory_iterator(samples / sub)) {
                if (!entry.is_regular_file()) {
                    continue;
                }
                const std::string name = entry.path().filename().string();
                const fs::path to = layout == kOneFolder
                                        ? types / "sets" /
                                              (entry.path().stem().string() + std::to_string(k) +
                                               entry.path().extension().string())
                                        : types / target / name;
                Write(to, rename(Read(entry.path())));
            }
            if (layout == kFolderASet) {
                folders += "  <folder path=\"" + target + "\" />\n";
            }
        }
    }
    Write(types / "vesk.cat",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog version=\"1.0\">\n" + folders +
              "</catalog>\n");
    return made.emplace(std::make_pair(copies, layout), root).first->second;
}

// A registry of the run's own whose "Mirabus Path" names a platform folder.
void UsePlatform(const std::string& platformFolder) {
    static const std::string registry = [] {
        const std::string folder = MakeKeptTemp("bench-brindo-registry");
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
    RemoveKeptFolders();
    return rc;
}
