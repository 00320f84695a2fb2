// The editor control's catalog tree read from the sample catalog with its manufacturer sets
// copied N times under new program IDs: the sets alone, as a catalog opens, and every set's
// items, as a search through the whole catalog reads them. Time per set stays flat as N grows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalog_tree.h"

namespace {

namespace fs = std::filesystem;

/// The run's own folder for the scaled catalogs, removed at the end.
class Scratch {
public:
    Scratch() {
        dir_ = fs::temp_directory_path() / ("plentor-tree-bench-" + std::to_string(::getpid()));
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

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

std::string Hex2(int k) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", k & 0xFF);
    return text;
}

/// The sample catalog with the three manufacturer sets copied `copies` times (at most 256):
/// copy k gets the manufacturer IDs A0:kk and B0:kk instead of 01:23 and 04:56.
const std::string& ScaledCatalog(int copies) {
    static std::map<int, std::string> made;
    auto it = made.find(copies);
    if (it != made.end()) {
        return it->second;
    }
    const fs::path root = TheScratch().dir() / std::to_string(copies);
    const fs::path samples = fs::path(MIRABUS_SAMPLES_DIR) / "Types";
    fs::create_directories(root);
    fs::copy(samples / "standard", root / "standard", fs::copy_options::recursive);
    std::vector<std::string> lines;
    std::istringstream catalog(Read(samples / "vesk.cat"));
    for (std::string line; std::getline(catalog, line);) {
        if (line.find("<file ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    std::string folders = "  <folder path=\"standard\" />\n";
    std::string files;
    for (const std::string& line : lines) {
        if (line.find("folder=\"1\"") != std::string::npos) {
            files += line + "\n";
        }
    }
    int folder = 1;
    const char* sub[] = {"hollen", "hollen/vx200", "tessaro"};
    for (int k = 0; k < copies; ++k) {
        auto rename = [k](std::string text) {
            text = ReplaceAll(text, "80:01:23:", "80:A0:" + Hex2(k) + ":");
            text = ReplaceAll(text, "80:04:56:", "80:B0:" + Hex2(k) + ":");
            text = ReplaceAll(text, "800123", "80A0" + Hex2(k));
            return ReplaceAll(text, "800456", "80B0" + Hex2(k));
        };
        for (int s = 0; s < 3; ++s) {
            const std::string target = "copy" + std::to_string(k) + "/" + sub[s];
            fs::create_directories(root / target);
            for (const auto& entry : fs::directory_iterator(samples / sub[s])) {
                if (entry.is_regular_file()) {
                    std::ofstream(root / target / entry.path().filename(), std::ios::binary)
                        << rename(Read(entry.path()));
                }
            }
            folders += "  <folder path=\"" + target + "\" />\n";
            ++folder;
            const std::string original = "folder=\"" + std::to_string(s + 2) + "\"";
            for (const std::string& line : lines) {
                if (line.find(original) != std::string::npos) {
                    files += rename(ReplaceAll(line, original,
                                               "folder=\"" + std::to_string(folder) + "\"")) +
                             "\n";
                }
            }
        }
    }
    std::ofstream(root / "vesk.cat") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<catalog version=\"1.0\">\n"
                                     << folders << files << "</catalog>\n";
    return made.emplace(copies, root.string()).first->second;
}

size_t SetsOf(const plentor::TreeNode& node) {
    size_t sets = node.itemType == 2;
    for (const plentor::TreeNode& child : node.children) {
        sets += SetsOf(child);
    }
    return sets;
}

template <bool (*Read)(const std::string&, plentor::TreeNode*, std::string*)>
void Open(benchmark::State& state) {
    const std::string& folder = ScaledCatalog(static_cast<int>(state.range(0)));
    size_t sets = 0;
    for (auto _ : state) {
        plentor::TreeNode root;
        std::string err;
        if (!Read(folder, &root, &err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        sets = SetsOf(root);
        benchmark::DoNotOptimize(root);
    }
    state.counters["sets"] = static_cast<double>(sets);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sets));
}

// What the window reads when a catalog opens or is refreshed.
void OpenSets(benchmark::State& state) {
    Open<plentor::readCatalogSets>(state);
}
BENCHMARK(OpenSets)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// Every set read whole: what an opening read before, and what a search through the whole
// catalog reads now.
void OpenWhole(benchmark::State& state) {
    Open<plentor::readCatalogTree>(state);
}
BENCHMARK(OpenWhole)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
