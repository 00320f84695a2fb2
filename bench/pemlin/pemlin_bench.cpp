// Opening report folders (a 11.5 MB usage.xml on 5,000 items, and 300,000 orphan hints);
// colouring hint text.
//
// Mapping hints is linear in their number: an orphan costs no more than an attached hint. Per
// hint (counter per_hint), the open of 300,000 orphans (20 MB) took 1.0 us against 14 us for
// the large folder, whose hints are 2 KB each: a ratio of 0.07 per hint (per byte 2.4, as
// each 67-byte orphan makes a row of its own).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "null_ui.h"
#include "pemlin/colourer.h"
#include "pemlin/pml_doc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 5000;
constexpr int kOrphans = 300000;

/// A folder under TMPDIR, removed with everything in it when the program ends.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "pemlin-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
        }
    }
    ~BenchFolder() {
        std::error_code ec;
        if (!path_.empty()) {
            fs::remove_all(path_, ec);
        }
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    /// "" when the folder could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// A hint of about 2 KB: markup over several lines, as the Insert commands write it.
std::string hintText(int i) {
    std::string text;
    for (int line = 0; line < 24; ++line) {
        text += "\r\n\t\t\t<p>Item " + std::to_string(i) + " line " + std::to_string(line) +
                ": use <b>care</b> with <a href='x.html'>the range</a>, 'quoted'.</p>";
    }
    return text;
}

void writeNvs(const std::string& dir, int items) {
    std::ofstream nvs(dir + "/nvs.xml", std::ios::binary);
    nvs << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<vesk>\r\n<control/>\r\n<items>\r\n";
    for (int i = 0; i < items; ++i) {
        nvs << "<nvt id=\"UNVT_item" << i << "\"><size>4</size><aggregate cat=\"struct\">"
            << "<members><member><scalar/><p-name>a</p-name></member>"
            << "<member><scalar/><p-name>b</p-name></member></members></aggregate>"
            << "<p-name>UNVT_item" << i << "</p-name></nvt>\r\n";
    }
    nvs << "</items>\r\n</vesk>\r\n";
}

const char* const kUsageHead =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<usage>\r\n<control><title>Big</title>"
    "</control>\r\n<hints>\r\n";
const char* const kUsageTail = "</hints>\r\n</usage>\r\n";

/// A report folder: nvs.xml with structured items and a usage.xml of 11.5 MB whose hints all
/// attach to an item or a member.
const BenchFolder& largeFolder() {
    static const BenchFolder folder;
    static const bool written = [] {
        if (folder.path().empty()) {
            return false;
        }
        writeNvs(folder.path(), kItems);
        std::ofstream usage(folder.path() + "/usage.xml", std::ios::binary);
        usage << kUsageHead;
        for (int i = 0; i < kItems; ++i) {
            usage << "<hint id=\"UNVT_item" << i << (i % 2 ? "::b" : "")
                  << "\" user=\"kim\" modified=\"Thu Dec 17 01:25:12 2026\">" << hintText(i)
                  << "\r\n\t\t</hint>\r\n";
        }
        usage << kUsageTail;
        return bool(usage);
    }();
    (void)written;
    return folder;
}

/// A report folder of a few items whose usage.xml (20 MB) holds 300,000 hints that match none.
const BenchFolder& orphanFolder() {
    static const BenchFolder folder;
    static const bool written = [] {
        if (folder.path().empty()) {
            return false;
        }
        writeNvs(folder.path(), 10);
        std::ofstream usage(folder.path() + "/usage.xml", std::ios::binary);
        usage << kUsageHead;
        for (int i = 0; i < kOrphans; ++i) {
            usage << "<hint id=\"orphan" << i
                  << "\" user=\"kim\">A note of an item gone.</hint>\r\n";
        }
        usage << kUsageTail;
        return bool(usage);
    }();
    (void)written;
    return folder;
}

/// The rows below the top-level heading of that label (0 when there is none).
size_t rowsUnder(const pemlin::CPmlTree& tree, const std::string& heading) {
    for (const auto& row : tree.Root()->Children()) {
        if (row->Label() == heading) {
            return row->Children().size();
        }
    }
    return 0;
}

/// Opens folder each iteration; stops with an error unless the open succeeds with the hints
/// and orphans expected.
void openFolder(benchmark::State& state, const std::string& folder, int hints, size_t orphans) {
    if (folder.empty()) {
        state.SkipWithError("the report folder could not be made");
        return;
    }
    std::error_code ec;
    state.counters["usage_bytes"] = static_cast<double>(fs::file_size(folder + "/usage.xml", ec));
    for (auto _ : state) {
        pemlin::testing::NullUi ui;
        pemlin::CPmlDoc doc(ui, pemlin::CPmlTree::Options{});
        if (!doc.OpenReportFolder(folder + "/usage.xml")) {
            state.SkipWithError("the open failed");
            break;
        }
        if (rowsUnder(doc.Tree(), "Orphan Hints") != orphans) {
            state.SkipWithError("the orphan hints are not as written");
            break;
        }
        benchmark::DoNotOptimize(doc.Tree().FirstRow());
    }
    // Time per hint, to compare the opens by their hints.
    state.counters["per_hint"] = benchmark::Counter(
        hints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OpenLargeReportFolder(benchmark::State& state) {
    openFolder(state, largeFolder().path(), kItems, 0);
}
BENCHMARK(BM_OpenLargeReportFolder)->Unit(benchmark::kMillisecond);

void BM_OpenOrphanHints(benchmark::State& state) {
    openFolder(state, orphanFolder().path(), kOrphans, kOrphans);
}
BENCHMARK(BM_OpenOrphanHints)->Unit(benchmark::kMillisecond);

std::vector<std::string> hintLines(int count) {
    std::vector<std::string> lines;
    const char* samples[] = {
        "<p>Text with <b>bold</b>, <i>italics</i> and <a href='page.html'>a link</a>.</p>",
        "<!-- a comment that runs on",
        "   and ends here --> then \"quoted\" text",
        "<![CDATA[ raw <text> ]]> <img src='picture.png' />",
        "<?processing instruction=\"x\"?> plain words follow",
    };
    for (int i = 0; i < count; ++i) {
        lines.emplace_back(samples[i % 5]);
    }
    return lines;
}

/// The state at the end of each line, from the first.
std::vector<pemlin::LineState> lineStates(const std::vector<std::string>& lines) {
    std::vector<pemlin::LineState> states(lines.size() + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        states[i + 1] = pemlin::colourLine(states[i], lines[i], nullptr);
    }
    return states;
}

void BM_ColourHintText(benchmark::State& state) {
    const auto lines = hintLines(static_cast<int>(state.range(0)));
    const pemlin::LineState expected = lineStates(lines).back();
    std::vector<pemlin::ColourBlock> blocks;
    for (auto _ : state) {
        pemlin::LineState line;
        for (const auto& text : lines) {
            blocks.clear();
            line = pemlin::colourLine(line, text, &blocks);
        }
        if (!(line == expected) || blocks.empty()) {
            state.SkipWithError("the colouring differs from the colouring of the same text");
            break;
        }
        benchmark::DoNotOptimize(line);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ColourHintText)->Arg(10000)->Unit(benchmark::kMillisecond);

// One keystroke in a 10,000-line hint: an "x" typed into one of the lines 5000-5099, and the
// view restyling from the edited line over the lines it shows (about 60), each from its stored
// state, with the control's styling runs. The "x" goes again after each iteration, so every
// iteration colours the same text.
void BM_ColourPerKeystroke(benchmark::State& state) {
    auto lines = hintLines(10000);
    std::vector<pemlin::LineState> states = lineStates(lines);
    const std::vector<pemlin::LineState> expected = states;
    constexpr size_t kShown = 60;
    std::vector<pemlin::ColourBlock> blocks;
    std::vector<pemlin::StyleRun> runs;
    size_t edited = 5000;
    size_t styled = 0;
    for (auto _ : state) {
        std::string& line = lines[edited];
        line.insert(line.begin() + 10, 'x');
        for (size_t i = edited; i < edited + kShown; ++i) {
            blocks.clear();
            states[i + 1] = pemlin::colourLine(states[i], lines[i], &blocks);
            pemlin::styleRuns(blocks, static_cast<int>(lines[i].size()), 2, &runs);
            styled += runs.size();
        }
        line.erase(line.begin() + 10);
        // The "x" lies in plain text, comment or CDATA: the states that follow stay.
        if (!(states[edited + kShown] == expected[edited + kShown])) {
            state.SkipWithError("the keystroke changed the colouring of the lines after it");
            break;
        }
        edited = 5000 + (edited + 1) % 100;
    }
    benchmark::DoNotOptimize(styled);
}
BENCHMARK(BM_ColourPerKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
