// The written report read as its user reads it: headless Chromium with its defaults opens the
// index page from disk and follows its links and references with mouse clicks.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "quirram/model/report/report_page.h"
#include "quirram/model/sets/file_url.h"
#include "report_support.h"

namespace {

namespace fs = std::filesystem;

// What the driver found after one click on a link of the index page.
struct Visit {
    // Stays empty for the index page itself, since a LINK line is what fills it and also starts a
    // new visit.
    std::string link;
    std::string url;
    // Row ids in the order the log gives them, which the comparison with the report file relies
    // on; rows of members are still among them.
    std::vector<std::string> items;
    std::vector<std::string> hints;
    bool notReadable = false;
    bool banner = false;
    struct Ref {
        std::string href;
        std::string landed;
        bool anchor = false;
    };
    std::vector<Ref> refs;
};

// What Read makes of one driver run. The status stays -1 until the driver has run, and the log
// keeps the whole output so that a failed check can print it.
struct Reading {
    int status = -1;
    std::string log;
    Visit index;  // the index page as it loaded
    std::vector<Visit> visits;
};

// Runs argv with its standard output and error into `out`; its exit status.
int RunTo(std::vector<std::string> argv, const std::string& out) {
    // The shell takes the word after the script as $0 and the output path as $1. After the shift,
    // "$@" is the caller's command with its arguments unsplit, so spaces in them do no harm. The
    // exec puts the command in the shell's place, and its exit status is the one returned.
    argv.insert(argv.begin(), {"sh", "-c", "out=$1; shift; exec \"$@\" >\"$out\" 2>&1", "sh", out});
    return testsupport::run(argv);
}

// Runs the click script on the page and reads its output as one record a line: a word, a space,
// the rest. A LINK line opens a new visit, and the lines after it fill that visit until the next
// LINK. Lines with another first word, such as error output, are passed over and remain in the
// log.
Reading Read(const std::string& indexUrl, const std::string& work) {
    Reading reading;
    const std::string out = work + "/driver.out";
    reading.status = RunTo({"node", "--experimental-websocket", CLICK_THROUGH_SCRIPT,
                            "chromium-headless-shell", indexUrl, work + "/driver"},
                           out);
    reading.log = testsupport::readFile(out);
    std::istringstream lines(reading.log);
    std::string line;
    // Records ahead of the first LINK describe the index page. Growing the vector may move its
    // elements, so this pointer is set anew right after each emplace_back.
    Visit* visit = &reading.index;
    while (std::getline(lines, line)) {
        std::string word = line.substr(0, line.find(' '));
        // A line without a space is all word, as NOTREADABLE may be; the size check then gives an
        // empty rest instead of a substr past the end.
        std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
        if (word == "LINK") {
            reading.visits.emplace_back();
            visit = &reading.visits.back();
            // Drops the first word of the rest: "3 Some link" gives "Some link". With no space,
            // npos + 1 wraps to 0 and the whole rest is kept.
            visit->link = rest.substr(rest.find(' ') + 1);
        } else if (word == "URL") {
            visit->url = rest;
        } else if (word == "ITEM") {
            visit->items.push_back(rest);
        } else if (word == "HINT") {
            visit->hints.push_back(rest);
        } else if (word == "NOTREADABLE") {
            visit->notReadable = true;
        } else if (word == "BANNER") {
            visit->banner = true;
        } else if (word == "REF") {
            std::istringstream parts(rest);
            Visit::Ref ref;
            // Stays 0 when the line ends early, so an incomplete REF line counts as a reference
            // that found no anchor.
            int anchor = 0;
            // The fields are split at white space, so both addresses must come with their spaces
            // encoded.
            parts >> ref.href >> ref.landed >> anchor;
            ref.anchor = anchor == 1;
            visit->refs.push_back(ref);
        }
    }
    return reading;
}

// The ids of the items that a report file documents.
std::vector<std::string> ItemsOf(const std::string& reportPath) {
    pugi::xml_document doc;
    std::vector<std::string> ids;
    // A file that is missing or not well-formed gives an empty list, which ExpectReadable reports
    // as a failure.
    if (!doc.load_file(reportPath.c_str())) {
        return ids;
    }
    for (pugi::xml_node item : doc.child("vesk").child("items").children()) {
        ids.push_back(item.attribute("id").value());
    }
    return ids;
}

// The path of a "file://" address, decoded.
std::string PathOf(std::string url) {
    url = url.substr(0, url.find('#'));
    if (url.rfind("file://", 0) == 0) {
        url = url.substr(7);
    }
    std::string out;
    for (size_t i = 0; i < url.size(); ++i) {
        // Two hex digits must follow the "%"; stoi throws when they do not start a number. A "%"
        // with fewer than two characters after it is copied as it stands.
        if (url[i] == '%' && i + 2 < url.size()) {
            out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size is compared first because the subtraction below would wrap around for a text
    // shorter than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A web server of our own over a folder, on a free port of the loopback address.
class WebServer {
public:
    // Port 0 lets the system choose a free port, so the number has to be read back from the
    // server's log. Python's -u writes that line out at once instead of holding it in a buffer.
    // The exec makes pid_ the server's own process, which the destructor can then stop directly.
    WebServer(const std::string& root, const std::string& log) {
        const std::string script =
            "exec python3 -u -m http.server 0 --bind 127.0.0.1 --directory \"$1\" >\"$2\" 2>&1";
        std::vector<std::string> argv = {"sh", "-c", script, "sh", root, log};
        // The pointers lead into the strings of argv, which must stay unchanged until the spawn
        // call is done; the null pointer ends the list.
        std::vector<char*> args;
        for (std::string& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, "sh", nullptr, nullptr, args.data(), environ) != 0) {
            // Zero tells the destructor that there is no process to stop, and the empty port makes
            // Address() empty.
            pid_ = 0;
            return;
        }
        // It says its port once it listens.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             std::chrono::steady_clock::now() < end && port_.empty();
             std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            std::string text = testsupport::readFile(log);
            size_t at = text.find(" port ");
            if (at != std::string::npos) {
                size_t end = text.find(' ', at + 6);
                // The space after the number shows that it was written in full; until then the
                // loop reads the log again.
                if (end != std::string::npos) {
                    port_ = text.substr(at + 6, end - at - 6);
                }
            }
        }
    }
    // The wait after the signal collects the ended process, so no zombie is left and the server is
    // gone before the next local is destroyed.
    ~WebServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same process a second time.
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;
    /// "http://127.0.0.1:PORT", or empty when it did not start.
    std::string Address() const { return port_.empty() ? "" : "http://127.0.0.1:" + port_; }

private:
    pid_t pid_ = 0;
    std::string port_;
};

// Each test writes a report with Report and then reads it in the browser. Report must come first,
// because ReadIndex and ExpectReadable build their paths from the folder it stores.
class ReadFromDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!reporttest::HaveBrowser() ||
            testsupport::run({"sh", "-c", "command -v node >/dev/null"}) != 0) {
            // A skip in SetUp also keeps the test body from running, so the tests need no check of
            // their own.
            GTEST_SKIP()
                << "chromium-headless-shell or node is missing (scripts/setup installs them)";
        }
        std::filesystem::copy(std::string(MIRABUS_SAMPLES_DIR) + "/Types", types.path(),
                              std::filesystem::copy_options::recursive);
        ASSERT_TRUE(catalog.Open(types.path(), 1));
        reporttest::UseOutput(prefs, output.path());
    }

    void Report(const std::string& folder) {
        outputFolder = folder;
        prefs.SetOutputFolder(folder);
        std::string err;
        ASSERT_TRUE(reporttest::RunCatalogReport(catalog, prefs, &err, lines)) << err;
    }

    Reading ReadIndex() { return Read(drf::FileUrl(outputFolder + "/index.html"), work.path()); }

    // Every link of the index page leads to the rendered page of its report file, which shows
    // the file's items and no message; every reference lands on its referee's row.
    void ExpectReadable(const Reading& reading) {
        ASSERT_EQ(reading.status, 0) << reading.log;
        // The index page should have one link for each pair of set and kind that has items: a set
        // with three filled kinds and one with two make five visits.
        size_t cells = 0;
        for (const auto& entry : catalog.GetSets()) {
            for (drf::ItemKind kind : drf::kReportOrder) {
                cells += entry.second.GetItems(kind).empty() ? 0 : 1;
            }
        }
        ASSERT_EQ(reading.visits.size(), cells) << reading.log;
        EXPECT_FALSE(reading.index.banner);
        size_t refs = 0;
        for (const Visit& visit : reading.visits) {
            SCOPED_TRACE(visit.link + " " + visit.url);
            ASSERT_TRUE(EndsWith(visit.url, ".html")) << reading.log;
            std::string page = PathOf(visit.url);
            // Five characters are ".html": "/out/s/nvs.html" is checked against "/out/s/nvs.xml",
            // the report file beside it.
            std::string report = page.substr(0, page.size() - 5) + ".xml";
            ASSERT_EQ(page.rfind(outputFolder + "/", 0), 0u) << page;
            std::vector<std::string> items = ItemsOf(report);
            EXPECT_FALSE(items.empty());
            // Rows of members ("Item::member") stand among their items' rows.
            std::vector<std::string> shown;
            for (const std::string& id : visit.items) {
                if (id.find("::") == std::string::npos) {
                    shown.push_back(id);
                }
            }
            // Compares order as well as content, so a missing, doubled or misplaced row fails.
            EXPECT_EQ(shown, items);
            EXPECT_FALSE(visit.notReadable);
            EXPECT_FALSE(visit.banner);
            for (const Visit::Ref& ref : visit.refs) {
                ++refs;
                SCOPED_TRACE(ref.href);
                EXPECT_TRUE(ref.anchor) << ref.landed;
                EXPECT_NE(ref.landed.find(".html#"), std::string::npos) << ref.landed;
                EXPECT_TRUE(std::filesystem::exists(PathOf(ref.landed))) << ref.landed;
            }
        }
        // The checks on references sit in a loop that would pass with none at all; this count
        // makes sure that some were followed.
        EXPECT_GT(refs, 3u);
    }

    testsupport::TempDir work;
    reporttest::FixedXmlClock clock;
    testsupport::TempDir types;
    testsupport::TempDir output;
    std::string outputFolder;
    drf::CCatalog catalog;
    CPersist prefs;
    std::vector<quirram::CReportRun::Line> lines;
};

TEST_F(ReadFromDisk, EveryLinkShowsItsItemsAndEveryReferenceItsRow) {
    Report(output.path());
    ExpectReadable(ReadIndex());
}

TEST_F(ReadFromDisk, WhateverTheFolderIsCalled) {
    // Linux folder names are UTF-8; "#" and "%" mean something in an address.
    std::string folder = output.path() + "/r\xc3\xabport #1 50%";
    // ExpectReadable decodes each address and looks for this very name at its start, so the name
    // has to survive the way into an address and back.
    Report(folder);
    ExpectReadable(ReadIndex());
}

TEST_F(ReadFromDisk, AReportPreparedForHosting) {
    // Its addresses name the host; read from disk before it goes there, it reads the same.
    prefs.SetPrepareForHosting(true);
    // The .invalid domain is reserved and never resolves, so a page that needed its host could not
    // be read here.
    prefs.SetHost("http://reports.example.invalid/device");
    Report(output.path());
    ExpectReadable(ReadIndex());
}

// The hint is put into usage.xml after the report has rendered its pages. The first reading
// therefore shows none, and the second does once RenderSetPages has run on the set's folder.
TEST_F(ReadFromDisk, AHintShowsOnceThePagesAreRenderedAgain) {
    Report(output.path());
    drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(hollen, nullptr);
    const std::string folder = hollen->GetReportFolder();
    std::string usage = testsupport::readFile(folder + "/usage.xml");
    usage = reporttest::ReplaceAll(
        usage, "</hints>",
        "<hint id=\"UNVT_flowRate\" user=\"kim\">Flow in <b>litres</b> a minute</hint></hints>");
    testsupport::writeFile(folder + "/usage.xml", usage);

    auto hintsOf = [&](const Reading& reading) {
        std::vector<std::string> hints;
        for (const Visit& visit : reading.visits) {
            // The hint belongs to a network variable type of this set, so this one page is looked
            // at. The list is also empty when no link led there, but the second reading expects a
            // hint and so needs the visit.
            if (EndsWith(visit.url, "/8001230000000000-3/nvs.html")) {
                hints = visit.hints;
            }
        }
        return hints;
    };
    Reading before = ReadIndex();
    ASSERT_EQ(before.status, 0) << before.log;
    EXPECT_EQ(hintsOf(before), std::vector<std::string>{});

    std::string err;
    ASSERT_TRUE(quirram::RenderSetPages(folder, &err)) << err;
    Reading after = ReadIndex();
    ExpectReadable(after);
    // The markup inside the hint takes effect as markup: its words are shown and the tags are not.
    EXPECT_EQ(hintsOf(after), std::vector<std::string>{"Flow in litres a minute"});
}

TEST_F(ReadFromDisk, EveryRenderedPageIsValidHtml) {
    Report(output.path());
    size_t pages = 0;
    for (const std::string& file : reporttest::ListFiles(output.path())) {
        if (!EndsWith(file, ".html") || file == "index.html") {
            continue;
        }
        SCOPED_TRACE(file);
        ++pages;
        std::string out = work / "xmllint.out";
        // Xmllint writes its complaints to standard error, which RunTo puts into the same file. An
        // empty file thus means no complaint, even one that leaves the exit status at 0.
        EXPECT_EQ(RunTo({"xmllint", "--html", "--noout", output.path() + "/" + file}, out), 0);
        EXPECT_EQ(testsupport::readFile(out), "");
    }
    EXPECT_GT(pages, 10u);
}

TEST_F(ReadFromDisk, AReportWithRemoteTemplatesReadsFromAWebServer) {
    // The output folder and the templates on one web server: the index page shows each report
    // file in itself, and its references lead to the referees' rows.
    testsupport::TempDir root;
    fs::copy(reporttest::kTemplates, root / "templates", fs::copy_options::recursive);
    // Declared after root, so it is destroyed first and stops serving before the folder object
    // goes. It also has to run before the report, whose templates address contains its port.
    WebServer server(root.path(), work / "server.log");
    ASSERT_NE(server.Address(), "") << testsupport::readFile(work / "server.log");
    prefs.SetUseLocalTemplates(false);
    prefs.SetRemoteTemplatesHref(server.Address());
    prefs.SetTemplatesFolder("templates");
    Report(root / "out");
    EXPECT_FALSE(fs::exists(root / "out/8001230000000000-3/nvs.html"));
    const std::string index = server.Address() + "/out/index.html";
    Reading reading = Read(index, work.path());
    ASSERT_EQ(reading.status, 0) << reading.log;
    ASSERT_GT(reading.visits.size(), 10u) << reading.log;
    size_t refs = 0;
    for (const Visit& visit : reading.visits) {
        SCOPED_TRACE(visit.link + " " + visit.url);
        // The report is shown inside the index page, so a click leaves the address as it was,
        // unlike with local templates, where it leads to a rendered page.
        EXPECT_EQ(visit.url, index);
        EXPECT_FALSE(visit.notReadable) << reading.log;
        EXPECT_FALSE(visit.items.empty()) << reading.log;
        for (const Visit::Ref& ref : visit.refs) {
            ++refs;
            EXPECT_TRUE(ref.anchor) << ref.landed << "\n" << reading.log;
            EXPECT_EQ(ref.landed.rfind(server.Address() + "/out/", 0), 0u) << ref.landed;
        }
    }
    EXPECT_GT(refs, 3u);
}

TEST_F(ReadFromDisk, ARemoteTemplatesReportSaysWhatWorks) {
    // Such a report has no rendered pages; the index page's script shows it in the page, which
    // a browser refuses for a page from disk. The message says so and what works.
    std::string page = work / "remote.html";
    std::string report = output.path() + "/nvs.xml";
    // An empty report is enough, as the message is expected before any of its content would be
    // shown.
    testsupport::writeFile(report, "<?xml version=\"1.0\"?><vesk/>");
    testsupport::writeFile(
        page, "<html><head><script src=\"" + drf::FileUrl(reporttest::kTemplates + "/zmp.js") +
                  "\"></script></head><body onload=\"Init(); Transform('" + drf::FileUrl(report) +
                  "', 'http://templates.example.invalid/index.xsl', '')\"></body></html>");
    bool skipped = false;
    std::string log;
    std::string dom = reporttest::DumpDom(page, work.path(), skipped, log, false);
    EXPECT_NE(dom.find("Report not readable"), std::string::npos) << dom;
    EXPECT_NE(dom.find("names remote templates (http://templates.example.invalid/index.xsl)"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("report again with local templates"), std::string::npos) << dom;
    EXPECT_NE(dom.find("put the output folder on a web server"), std::string::npos) << dom;
    // The advice must not send the user to a browser switch, since the browser is to work with its
    // defaults.
    EXPECT_EQ(dom.find("allow-file-access-from-files"), std::string::npos) << dom;
}

}  // namespace
