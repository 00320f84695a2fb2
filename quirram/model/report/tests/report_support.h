// Helpers of the report tests: fixed clocks, golden folders, preferences for a temporary output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "quirram/model/core/xml.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/report/report_run.h"
#include "quirram/model/sets/catalog.h"
#include "test_support.h"

namespace reporttest {

inline const std::string kTemplates = std::string(MIRABUS_SAMPLES_DIR) + "/templates";
inline const std::string kGoldenDir = std::string(MIRABUS_TEST_DIR) + "/golden";

/// Thu Dec 18 08:31:00 2025 UTC.
inline std::time_t FixedClock() {
    return 1766046660;
}

/// Fixes the clock of the XML writer while it lives.
struct FixedXmlClock {
    FixedXmlClock() { xml::SetClock(&FixedClock); }
    ~FixedXmlClock() { xml::SetClock(nullptr); }
};

/// Reports the whole catalog with the fixed clock; keeps the run's log lines.
inline bool RunCatalogReport(drf::CCatalog& catalog, CPersist& prefs, std::string* err,
                             std::vector<quirram::CReportRun::Line>& lines) {
    quirram::CReportRun run(catalog, prefs);
    run.SetClock(&FixedClock);
    bool ok = run.Run(0, "", "", err);
    lines = run.GetLines();
    return ok;
}

/// Preferences that report into `output` with the sample templates as local templates.
inline void UseOutput(CPersist& prefs, const std::string& output) {
    prefs.SetOutputFolder(output);
    prefs.SetUseLocalTemplates(true);
    prefs.SetTemplatesFolder(kTemplates);
    prefs.SetAutoDependencies(true);
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return text;
    }
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

/// Every regular file under `root`, relative, sorted.
inline std::vector<std::string> ListFiles(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(std::filesystem::relative(entry.path(), root).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// Compares the output folder with the golden folder `name`, byte for byte, after the output
/// and templates paths have been replaced by "@OUT@" and "@TEMPLATES@". With
/// QUIRRAM_UPDATE_GOLDEN set, rewrites the golden folder instead.
inline void ExpectGolden(const std::string& output, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& more = {}) {
    std::string golden = kGoldenDir + "/" + name;
    auto masked = [&](std::string bytes) {
        bytes = ReplaceAll(bytes, kTemplates, "@TEMPLATES@");
        bytes = ReplaceAll(bytes, output, "@OUT@");
        for (const auto& [from, to] : more) {
            bytes = ReplaceAll(bytes, from, to);
        }
        return bytes;
    };
    if (std::getenv("QUIRRAM_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::remove_all(golden);
        for (const std::string& file : ListFiles(output)) {
            std::filesystem::create_directories(
                std::filesystem::path(golden + "/" + file).parent_path());
            testsupport::writeFile(golden + "/" + file,
                                   masked(testsupport::readFile(output + "/" + file)));
        }
        return;
    }
    ASSERT_EQ(ListFiles(output), ListFiles(golden));
    for (const std::string& file : ListFiles(output)) {
        SCOPED_TRACE(file);
        EXPECT_EQ(masked(testsupport::readFile(output + "/" + file)),
                  testsupport::readFile(golden + "/" + file));
    }
}

/// Every ".xml" file under `root` passes xmllint, and every ".html" file its HTML parser.
inline void ExpectWellFormed(const std::string& root) {
    for (const std::string& file : ListFiles(root)) {
        if (file.size() > 4 && file.substr(file.size() - 4) == ".xml") {
            SCOPED_TRACE(file);
            EXPECT_EQ(testsupport::xmllint(root + "/" + file), 0);
        } else if (file.size() > 5 && file.substr(file.size() - 5) == ".html") {
            SCOPED_TRACE(file);
            EXPECT_EQ(testsupport::htmllint(root + "/" + file), 0);
        }
    }
}

/// Whether headless Chromium is installed (scripts/setup installs it).
inline bool HaveBrowser() {
    return testsupport::run({"sh", "-c", "command -v chromium-headless-shell"}) == 0;
}

/// The page's DOM after its scripts ran in headless Chromium, or empty (and `skipped` set)
/// when no such browser is installed. `allowFiles` lets the page read other local files.
inline std::string DumpDom(const std::string& page, const std::string& work, bool& skipped,
                           std::string& log, bool allowFiles = true) {
    skipped = !HaveBrowser();
    if (skipped) {
        return "";
    }
    std::string out = work + "/page.dom";
    std::string command = std::string("chromium-headless-shell --no-sandbox --disable-gpu ") +
                          (allowFiles ? "--allow-file-access-from-files " : "") +
                          "--virtual-time-budget=2000 "
                          "--enable-logging=stderr --v=0 --dump-dom 'file://" +
                          page + "' >'" + out + "' 2>'" + work + "/page.log'";
    testsupport::run({"sh", "-c", command});
    log = testsupport::readFile(work + "/page.log");
    return testsupport::readFile(out);
}

/// Script that makes the index page's links show report files in the page itself, as for
/// report files that have no rendered page beside them.
inline const std::string kInPageTransform = "zmpPageExists = function () { return false; }; ";

/// The DOM of the index page at `page` after its link to the report file whose address ends in
/// `file` ran (the browser decodes a "JavaScript:" address before it runs it), shown in the
/// page by its in-page transform.
inline std::string DomAfterLink(const std::string& page, const std::string& file,
                                const std::string& work, bool& skipped, std::string& log,
                                bool allowFiles = true) {
    std::string click =
        ReplaceAll(testsupport::readFile(page), "onload=\"Init()\"",
                   "onload=\"Init(); " + kInPageTransform +
                       "eval(decodeURIComponent(document.querySelector('a[href*=&quot;" + file +
                       "&quot;]').getAttribute('href').substring(11)))\"");
    testsupport::writeFile(work + "/click.html", click);
    return DumpDom(work + "/click.html", work, skipped, log, allowFiles);
}

}  // namespace reporttest
