// Opening a report folder with a 10 MB usage.xml and 5,000 items; colouring hint text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "null_ui.h"
#include "pemlin/colourer.h"
#include "pemlin/pml_doc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItems = 5000;

/// A hint of about 2 KB: markup over several lines, as the Insert commands write it.
std::string hintText(int i) {
    std::string text;
    for (int line = 0; line < 24; ++line) {
        text += "\r\n\t\t\t<p>Item " + std::to_string(i) + " line " + std::to_string(line) +
                ": use <b>care</b> with <a href='x.html'>the range</a>, 'quoted'.</p>";
    }
    return text;
}

/// A report folder: nvs.xml with structured items and a usage.xml of about 10 MB.
const std::string& largeFolder() {
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "pemlin-bench-XXXXXX").string();
        std::string dir = ::mkdtemp(pattern.data());
        std::ofstream nvs(dir + "/nvs.xml", std::ios::binary);
        nvs << "<?xml version=\"1.0\" "
               "encoding=\"iso-8859-1\"?>\r\n<vesk>\r\n<control/>\r\n<items>\r\n";
        for (int i = 0; i < kItems; ++i) {
            nvs << "<nvt id=\"UNVT_item" << i << "\"><size>4</size><aggregate cat=\"struct\">"
                << "<members><member><scalar/><p-name>a</p-name></member>"
                << "<member><scalar/><p-name>b</p-name></member></members></aggregate>"
                << "<p-name>UNVT_item" << i << "</p-name></nvt>\r\n";
        }
        nvs << "</items>\r\n</vesk>\r\n";
        std::ofstream usage(dir + "/usage.xml", std::ios::binary);
        usage << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<usage>\r\n<control><title>"
                 "Big</title></control>\r\n<hints>\r\n";
        for (int i = 0; i < kItems; ++i) {
            usage << "<hint id=\"UNVT_item" << i << (i % 2 ? "::b" : "")
                  << "\" user=\"kim\" modified=\"Thu Dec 17 01:25:12 2026\">" << hintText(i)
                  << "\r\n\t\t</hint>\r\n";
        }
        usage << "</hints>\r\n</usage>\r\n";
        return dir;
    }();
    return folder;
}

void BM_OpenLargeReportFolder(benchmark::State& state) {
    const std::string folder = largeFolder();
    state.counters["usage_bytes"] = static_cast<double>(fs::file_size(folder + "/usage.xml"));
    for (auto _ : state) {
        pemlin::testing::NullUi ui;
        pemlin::CPmlDoc doc(ui, pemlin::CPmlTree::Options{});
        if (!doc.OpenReportFolder(folder + "/usage.xml")) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(doc.Tree().FirstRow());
    }
}
BENCHMARK(BM_OpenLargeReportFolder)->Unit(benchmark::kMillisecond);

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

void BM_ColourHintText(benchmark::State& state) {
    const auto lines = hintLines(static_cast<int>(state.range(0)));
    std::vector<pemlin::ColourBlock> blocks;
    for (auto _ : state) {
        pemlin::LineState line;
        for (const auto& text : lines) {
            blocks.clear();
            line = pemlin::colourLine(line, text, &blocks);
        }
        benchmark::DoNotOptimize(line);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ColourHintText)->Arg(10000)->Unit(benchmark::kMillisecond);

// One keystroke in a 10,000-line hint: the view restyles from the edited line over the lines
// it shows (about 60), each from its stored state.
void BM_ColourPerKeystroke(benchmark::State& state) {
    auto lines = hintLines(10000);
    std::vector<pemlin::LineState> states(lines.size() + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        states[i + 1] = pemlin::colourLine(states[i], lines[i], nullptr);
    }
    std::vector<pemlin::ColourBlock> blocks;
    size_t edited = 5000;
    for (auto _ : state) {
        lines[edited].insert(lines[edited].begin() + 10, 'x');
        for (size_t i = edited; i < edited + 60; ++i) {
            blocks.clear();
            states[i + 1] = pemlin::colourLine(states[i], lines[i], &blocks);
        }
        benchmark::DoNotOptimize(blocks.data());
        edited = 5000 + (edited + 1) % 100;
    }
}
BENCHMARK(BM_ColourPerKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
