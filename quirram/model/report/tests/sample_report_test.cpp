// The sample catalog reported whole: golden report folder, well-formed XML, script modules that
// python3 compiles and imports, and pages that a browser shows.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>

#include "python_harness.h"
#include "quirram/model/report/html_text.h"
#include "quirram/model/report/report_run.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/sets/catalog.h"
#include "quirram/model/sets/file_url.h"
#include "quirram/model/sets/report_file.h"
#include "report_support.h"

namespace {

class SampleReport : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy, so that compiling the format files writes its listings there.
        std::filesystem::copy(std::string(MIRABUS_SAMPLES_DIR) + "/Types", types.path(),
                              std::filesystem::copy_options::recursive);
        ASSERT_TRUE(catalog.Open(types.path(), 1));
        reporttest::UseOutput(prefs, output.path());
    }

    bool Run(std::string* err) { return reporttest::RunCatalogReport(catalog, prefs, err, lines); }

    /// The DOM of a page in the browser, its log in `log`.
    std::string Dom(const std::string& page, bool allowFiles = true) {
        bool skipped = false;
        return reporttest::DumpDom(page, work.path(), skipped, log, allowFiles);
    }

    /// The DOM of the index page after its link to the report file `file` ran.
    std::string DomAfterLink(const std::string& file, bool allowFiles = true) {
        bool skipped = false;
        return reporttest::DomAfterLink(output.path() + "/index.html", file, work.path(), skipped,
                                        log, allowFiles);
    }

    testsupport::TempDir work;
    std::string log;

    reporttest::FixedXmlClock clock;
    testsupport::TempDir types;
    testsupport::TempDir output;
    drf::CCatalog catalog;
    CPersist prefs;
    std::vector<quirram::CReportRun::Line> lines;
};

TEST_F(SampleReport, MatchesTheGoldenFolder) {
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    reporttest::ExpectWellFormed(output.path());
    reporttest::ExpectGolden(
        output.path(), "sample",
        {{types.path(), "@CATALOG@"}, {drf::EncodeUrlPath(reporttest::kTemplates), "@TEMPLATES@"}});
    // The samples carry formats and values that draw warnings; nothing may fail.
    for (const auto& line : lines) {
        EXPECT_EQ(line.text.rfind("Error", 0), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("with error"), std::string::npos) << line.text;
    }
}

TEST_F(SampleReport, SetReportQueuesAndWritesItsDependencies) {
    // vx200 refers to items of hollen (scope 3) and of the standard set; reporting vx200 alone
    // with automatic dependencies queues one job per referenced item and reports those only.
    quirram::CReportRun run(catalog, prefs);
    run.SetClock(&reporttest::FixedClock);
    std::string err;
    ASSERT_TRUE(run.Run(drf::kReportSet, types.path() + "/hollen/vx200/vx200", "*", &err)) << err;
    drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    drf::CSet* standard = catalog.FindSet("stdtypes 80:00:00:00:00:00:00:00-0");
    size_t dependencies = 0;
    for (const auto& job : run.GetJobs()) {
        if (job.set == hollen || job.set == standard) {
            ++dependencies;
            EXPECT_TRUE(job.type == drf::kReportNvt || job.type == drf::kReportCpt ||
                        job.type == drf::kReportEnum || job.type == drf::kReportFpt)
                << job.type;
        }
    }
    EXPECT_GE(dependencies, 3u);
    std::string nvs = testsupport::readFile(hollen->GetReportFolder() + "/nvs.xml");
    EXPECT_NE(nvs.find("UNVT_valvePos"), std::string::npos);
    EXPECT_EQ(nvs.find("UNVT_oldValve"), std::string::npos);  // not referenced by vx200
    reporttest::ExpectWellFormed(output.path());
    std::string index = testsupport::readFile(output.path() + "/index.html");
    EXPECT_NE(index.find("The report might include documentation of several resources"),
              std::string::npos);
    EXPECT_NE(index.find("Vx200 80:01:23:4A:01:05:04:02-6"), std::string::npos);
    // tessaro has nothing in this report, so no section.
    EXPECT_EQ(index.find("Tessaro"), std::string::npos);
}

TEST_F(SampleReport, OneItemReportRewritesItsFileWholeAndCurrent) {
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    drf::CSet* reported = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(reported, nullptr);
    const std::string nvs = reported->GetReportFolder() + "/nvs.xml";
    const std::string old = testsupport::readFile(nvs);
    ASSERT_NE(old.find("<max>60000</max>"), std::string::npos);

    // The type file changes: a new maximum for one type and one type more.
    const std::string typ = types.path() + "/hollen/hollen.typ";
    std::string text = testsupport::readFile(typ);
    text = reporttest::ReplaceAll(text, "max=\"60000\"", "max=\"65000\"");
    text = reporttest::ReplaceAll(
        text, "\n  <cpt idx=\"1\"",
        "\n  <nvt idx=\"7\" name=\"UNVT_added\"><uchar/></nvt>\n  <cpt idx=\"1\"");
    testsupport::writeFile(typ, text);

    struct Case {
        const char* name;
        int32_t type;
        const char* item;
    };
    const Case cases[] = {
        {"one item", drf::kReportNvt, "UNVT_flowRate"},
        {"one missing item", drf::kReportNvt, "UNVT_gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(nvs, old);
        drf::CCatalog again(types.path(), 1);
        quirram::CReportRun run(again, prefs);
        run.SetClock(&reporttest::FixedClock);
        ASSERT_TRUE(run.Run(c.type, types.path() + "/hollen/hollen", c.item, &err)) << err;
        std::string now = testsupport::readFile(nvs);
        EXPECT_NE(now.find("<max>65000</max>"), std::string::npos) << now;
        EXPECT_EQ(now.find("<max>60000</max>"), std::string::npos);
        for (const char* name :
             {"UNVT_valvePos", "UNVT_flowRate", "UNVT_pumpState", "UNVT_diagBlock", "UNVT_valveCmd",
              "UNVT_oldValve", "UNVT_added"}) {
            EXPECT_NE(now.find("id=\"" + std::string(name) + "\""), std::string::npos) << name;
        }
        EXPECT_EQ(testsupport::xmllint(nvs), 0);
        for (const auto& line : run.GetLines()) {
            EXPECT_EQ(line.text.find("Kept"), std::string::npos) << line.text;
        }
    }
}

TEST_F(SampleReport, DependenciesKeepTheFilesOfTheirSetsWhole) {
    // After a whole report, reporting vx200 alone reports the referenced items of hollen; its
    // files, which document more, still document every item. (Their "refs" name only the
    // referrers this run loaded.)
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    const std::string folder = hollen->GetReportFolder();
    const char* files[] = {"nvs.xml", "cps.xml", "enums.xml", "fps.xml"};
    std::vector<std::set<std::string>> before(4);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(drf::ReadReportedItems(folder + "/" + files[i], &before[i]),
                  drf::ReportedItems::kRead);
    }
    drf::CCatalog again(types.path(), 1);
    quirram::CReportRun run(again, prefs);
    run.SetClock(&reporttest::FixedClock);
    ASSERT_TRUE(run.Run(drf::kReportSet, types.path() + "/hollen/vx200/vx200", "*", &err)) << err;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(files[i]);
        std::set<std::string> after;
        ASSERT_EQ(drf::ReadReportedItems(folder + "/" + files[i], &after),
                  drf::ReportedItems::kRead);
        EXPECT_FALSE(before[i].empty());
        EXPECT_EQ(after, before[i]);
    }
}

TEST_F(SampleReport, LongCatalogFolderKeepsEveryReference) {
    // The same catalog under a folder of 250 characters: paths beyond 255 bytes find their
    // sets as the short ones do.
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    testsupport::TempDir work;
    const std::string longTypes = work / std::string(250, 'l') + "/Types";
    std::filesystem::create_directories(longTypes);
    std::filesystem::copy(types.path(), longTypes, std::filesystem::copy_options::recursive);
    drf::CCatalog longCatalog(longTypes, 1);
    ASSERT_TRUE(longCatalog.IsOpen());
    testsupport::TempDir longOutput;
    CPersist longPrefs;
    reporttest::UseOutput(longPrefs, longOutput.path());
    std::vector<quirram::CReportRun::Line> longLines;
    ASSERT_TRUE(reporttest::RunCatalogReport(longCatalog, longPrefs, &err, longLines)) << err;
    for (const auto& line : longLines) {
        EXPECT_EQ(line.text.find("No match"), std::string::npos) << line.text;
    }
    auto refs = [](const std::string& file) {
        std::string text = testsupport::readFile(file);
        size_t n = 0;
        for (size_t at = text.find("<ref "); at != std::string::npos;
             at = text.find("<ref ", at + 1)) {
            ++n;
        }
        return n;
    };
    for (const char* file : {"nvs.xml", "cps.xml", "enums.xml", "fps.xml"}) {
        SCOPED_TRACE(file);
        const std::string hollen = std::string("/8001230000000000-3/") + file;
        EXPECT_EQ(refs(longOutput.path() + hollen), refs(output.path() + hollen));
    }
    EXPECT_GT(refs(output.path() + "/8001230000000000-3/nvs.xml"), 0u);
}

TEST_F(SampleReport, ScriptModulesCompileAndImport) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    prefs.SetTargetPlatform("talvo");
    drf::CSet::SetScriptEnvironment(
        {[] { return std::chrono::system_clock::from_time_t(reporttest::FixedClock()); }, nullptr});
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    reporttest::ExpectGolden(output.path(), "sample-talvo", {{types.path(), "@CATALOG@"}});
    testsupport::PythonHarness python(output.path());
    python.writeStubBase();
    EXPECT_EQ(python.compileAll(), std::vector<std::string>{});
    std::vector<testsupport::PythonHarness::Module> modules;
    for (const auto& entry : catalog.GetSets()) {
        const drf::CSet& set = entry.second;
        for (drf::ItemKind kind : drf::kReportOrder) {
            for (const auto& item : set.GetItems(kind)) {
                std::string name = item.second->GetItemName();
                std::string cls = serpa::classNameForm(name);
                std::string word = serpa::subPackageWord(name);
                std::string path =
                    output.path() + "/" + set.GetPackagePath() + "/" + word + "/" + cls + ".py";
                if (!std::filesystem::exists(path)) {
                    continue;  // an item without a class of its own writes no module
                }
                modules.push_back({set.GetPackageName() + "." + word + "." + cls, cls});
            }
        }
    }
    EXPECT_GT(modules.size(), 40u);
    EXPECT_EQ(python.checkModules(modules), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(output.path() + "/index.html"));
    drf::CSet::SetScriptEnvironment({});
}

// An excluded set writes no report, and nothing of the report leads into it: a reference to one
// of its items names the item without an address, and its own references are not followed, so
// the sets it refers to list none of its items among their users.
TEST_F(SampleReport, XmlReportWithASetExcludedLinksNothingOfIt) {
    struct Case {
        const char* excluded;
        const char* folder;
        const char* file;      // a report file of another set
        const char* unlinked;  // what it names of the excluded set, without an address
        const char* notNamed;  // an item of the excluded set that it does not name
    };
    const Case cases[] = {
        {"hollen 80:01:23:00:00:00:00:00-3", "8001230000000000-3", "8001234a01050402-6/nvs.xml",
         "<ref>UNVT_valvePos</ref>", nullptr},
        {"vx200 80:01:23:4A:01:05:04:02-6", "8001234a01050402-6", "8000000000000000-0/nvs.xml",
         nullptr, "UNVT_vxTemp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.excluded);
        drf::CCatalog reported;
        ASSERT_TRUE(reported.Open(types.path(), 1));
        testsupport::TempDir out;
        CPersist options;
        reporttest::UseOutput(options, out.path());
        options.SetExclude(c.excluded, true);
        std::string err;
        ASSERT_TRUE(reporttest::RunCatalogReport(reported, options, &err, lines)) << err;
        EXPECT_FALSE(std::filesystem::exists(out.path() + "/" + c.folder));
        for (const std::string& file : reporttest::ListFiles(out.path())) {
            EXPECT_EQ(testsupport::readFile(out.path() + "/" + file).find(c.folder),
                      std::string::npos)
                << file;
        }
        const std::string text = testsupport::readFile(out.path() + "/" + c.file);
        if (c.unlinked != nullptr) {
            EXPECT_NE(text.find(c.unlinked), std::string::npos) << text;
        }
        if (c.notNamed != nullptr) {
            EXPECT_EQ(text.find(c.notNamed), std::string::npos) << text;
        }
    }
}

// An excluded set writes no modules: what refers into it must neither import from it nor from
// a package without a name.
TEST_F(SampleReport, ScriptModulesImportWithAReferencedSetExcluded) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    drf::CSet::SetScriptEnvironment(
        {[] { return std::chrono::system_clock::from_time_t(reporttest::FixedClock()); }, nullptr});
    std::vector<std::string> labels;
    for (const auto& entry : catalog.GetSets()) {
        labels.push_back(entry.second.GetLabel());
    }
    ASSERT_EQ(labels.size(), 4u);
    for (const std::string& excluded : labels) {
        SCOPED_TRACE(excluded);
        drf::CCatalog reported;
        ASSERT_TRUE(reported.Open(types.path(), 1));
        testsupport::TempDir out;
        CPersist options;
        reporttest::UseOutput(options, out.path());
        options.SetTargetPlatform("talvo");
        options.SetExclude(excluded, true);
        std::string err;
        ASSERT_TRUE(reporttest::RunCatalogReport(reported, options, &err, lines)) << err;

        testsupport::PythonHarness python(out.path());
        python.writeStubBase();
        EXPECT_EQ(python.compileAll(), std::vector<std::string>{});
        std::vector<testsupport::PythonHarness::Module> modules;
        size_t written = 0;
        for (const auto& entry : reported.GetSets()) {
            const drf::CSet& set = entry.second;
            for (drf::ItemKind kind : drf::kReportOrder) {
                for (const auto& item : set.GetItems(kind)) {
                    std::string name = item.second->GetItemName();
                    std::string cls = serpa::classNameForm(name);
                    std::string word = serpa::subPackageWord(name);
                    std::string path =
                        out.path() + "/" + set.GetPackagePath() + "/" + word + "/" + cls + ".py";
                    if (set.GetLabel() == excluded) {
                        EXPECT_FALSE(std::filesystem::exists(path)) << path;
                    } else if (std::filesystem::exists(path)) {
                        modules.push_back({set.GetPackageName() + "." + word + "." + cls, cls});
                        std::string text = testsupport::readFile(path);
                        EXPECT_EQ(text.find("import P."), std::string::npos) << path;
                        ++written;
                    }
                }
            }
        }
        EXPECT_GT(written, 10u);
        EXPECT_EQ(python.checkModules(modules), std::vector<std::string>{});
    }
    drf::CSet::SetScriptEnvironment({});
}

TEST_F(SampleReport, PagesShowInABrowser) {
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    bool skipped = false;
    std::string dom = reporttest::DumpDom(output.path() + "/index.html", work.path(), skipped, log);
    if (skipped) {
        GTEST_SKIP() << "chromium-headless-shell is not installed (scripts/setup installs it)";
    }
    for (const auto& entry : catalog.GetSets()) {
        SCOPED_TRACE(entry.first);
        EXPECT_NE(dom.find("<h2>" + entry.second.GetTitle() + "</h2>"), std::string::npos);
    }
    EXPECT_NE(dom.find("data-zmp=\"ready\""), std::string::npos);
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;

    // The index page's link runs Transform, which shows the report file in the page.
    std::string shown = reporttest::DomAfterLink(
        output.path() + "/index.html", "8001230000000000-3/nvs.xml", work.path(), skipped, log);
    EXPECT_NE(shown.find("UNVT_flowRate"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Report not readable"), std::string::npos) << shown;
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;

    // A report file opened itself goes through its stylesheet.
    drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(hollen, nullptr);
    std::string report =
        reporttest::DumpDom(hollen->GetReportFolder() + "/nvs.xml", work.path(), skipped, log);
    EXPECT_NE(report.find("UNVT_flowRate"), std::string::npos) << report;
    // Its references lead to the rows of the referees in their report files, beside its own
    // folder.
    EXPECT_NE(report.find("href=\"../8001230000000000-3/fps.xml#UFPT_pump\""), std::string::npos)
        << report;
    EXPECT_TRUE(
        std::filesystem::exists(hollen->GetReportFolder() + "/../8001230000000000-3/fps.xml"));
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;
}

// The tests that look at the pages in a browser.
class SampleReportInBrowser : public SampleReport {
protected:
    void SetUp() override {
        if (!reporttest::HaveBrowser()) {
            GTEST_SKIP() << "chromium-headless-shell is not installed (scripts/setup installs it)";
        }
        SampleReport::SetUp();
    }
};

// The hints a user keeps in a set's usage.xml, as the usage-hint editor writes them.
constexpr const char kHollenHints[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
    "<usage>\r\n"
    "\t<control><title>Hollen valves</title><version>1.0</version></control>\r\n"
    "\t<hints>\r\n"
    "\t\t<hint id=\"set\"/>\r\n"
    // The editor names the set's hint by the title of the hints file.
    "\t\t<hint id=\"Hollen valves\" user=\"kim\">\r\n"
    "\t\t\tHint of the whole set.\r\n\t\t</hint>\r\n"
    "\t\t<hint id=\"UNVT_flowRate\" user=\"kim\"><p>Flow in <b>litres</b>, see "
    "<a href=\"http://example.invalid/flow\">flow</a>.</p><p>Never "
    "<a href=\"javascript:alert(1)\" onclick=\"alert(2)\">this</a><script>alert(3)</script>"
    "<img src=\"javascript:alert(4)\"/>.</p></hint>\r\n"
    "\t\t<hint id=\"UNVT_pumpState::speed\" user=\"kim\">Hint of a structure member</hint>\r\n"
    "\t\t<hint id=\"UCPT_flowLimit\" user=\"kim\">Hint of a property type</hint>\r\n"
    "\t\t<hint id=\"UFPT_pump\" user=\"kim\">Hint of a profile</hint>\r\n"
    "\t\t<hint id=\"UFPT_pump::cpMode\" user=\"kim\">Hint of a profile member</hint>\r\n"
    "\t\t<hint id=\"valve_mode_t::VM_OPEN\" user=\"kim\">Hint of an enumeration member</hint>\r\n"
    "\t\t<hint id=\"UNVT_gone\" user=\"kim\">Hint of no item</hint>\r\n"
    "\t</hints>\r\n"
    "</usage>\r\n";

TEST_F(SampleReportInBrowser, UsageHintsShowBesideWhatTheyDescribe) {
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    drf::CSet* hollen = catalog.FindSet("hollen 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(hollen, nullptr);
    const std::string folder = hollen->GetReportFolder();
    testsupport::writeFile(folder + "/usage.xml", kHollenHints);
    struct Case {
        const char* file;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"nvs.xml",
         {"<div class=\"hint\">\r\n\t\t\tHint of the whole set.\r\n\t\t</div>",
          "<p>Flow in <b>litres</b>, see <a href=\"http://example.invalid/flow\">flow</a>.</p>",
          "<p>Never this.</p>\n</div>", "<div class=\"hint\">Hint of a structure member</div>"}},
        {"cps.xml", {"<div class=\"hint\">Hint of a property type</div>"}},
        {"fps.xml",
         {"<div class=\"hint\">Hint of a profile</div>",
          "<div class=\"hint\">Hint of a profile member</div>"}},
        {"enums.xml", {"<div class=\"hint\">Hint of an enumeration member</div>"}},
    };
    for (const Case& c : cases) {
        for (bool fromIndex : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (fromIndex ? " from the index page" : " opened"));
            // A report file opened itself, and shown in the index page by its link.
            std::string dom = fromIndex ? DomAfterLink("8001230000000000-3/" + std::string(c.file))
                                        : Dom(folder + "/" + c.file);
            dom = reporttest::ReplaceAll(dom, "\r", "");
            for (std::string shown : c.shown) {
                shown = reporttest::ReplaceAll(shown, "\r", "");
                EXPECT_NE(dom.find(shown), std::string::npos) << shown << "\n" << dom;
            }
            EXPECT_EQ(dom.find("Hint of no item"), std::string::npos);
            EXPECT_EQ(dom.find("alert("), std::string::npos) << dom;
            EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;
        }
    }
    // A set whose hints file is still the first, empty one shows no hints.
    std::string standard = Dom(output.path() + "/8000000000000000-0/nvs.xml");
    EXPECT_NE(standard.find("SNVT_amp"), std::string::npos);
    EXPECT_EQ(standard.find("class=\"hint\""), std::string::npos);
    EXPECT_EQ(standard.find("Usage hints"), std::string::npos);
}

TEST_F(SampleReportInBrowser, ScaledLimitsShowTheValuesTheUnitSpeaksOf) {
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    std::string dom = Dom(output.path() + "/8000000000000000-0/nvs.xml");
    const char* const shown[] = {
        // SNVT_grade: raw 0..200 of 0.5 % steps.
        "<div class=\"size\">1 byte</div>\n<span class=\"kind\">unsigned short</span> "
        "0..100<span class=\"raw\"> (raw 0..200, scaled by 0.5)</span>",
        // Decimals as many as the scale has, whatever the floating product says.
        "-214748364.8..214748364.7<span class=\"raw\"> (raw -2147483648..2147483647, scaled by "
        "0.1)</span>",
        "-163.84..163.835<span class=\"raw\">",
        // SNVT_temp: the offset goes in before the scale.
        "-274..6279.4<span class=\"raw\"> (raw 0..65534, offset -2740, scaled by 0.1)</span> "
        "(invalid raw 65535)",
        // Unscaled limits stand as they are.
        "<span class=\"kind\">unsigned long</span> 0..65535</td>",
        "<span class=\"kind\">bitfield</span> width 3, offset 5, signed, values -4..3",
    };
    for (const char* text : shown) {
        EXPECT_NE(dom.find(text), std::string::npos) << text << "\n" << dom;
    }
    EXPECT_EQ(dom.find(" 1 bytes"), std::string::npos);
}

TEST_F(SampleReportInBrowser, ARefusedLoadSaysHowToReadTheReport) {
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    std::string dom = DomAfterLink("8001230000000000-3/nvs.xml", /*allowFiles=*/false);
    EXPECT_NE(dom.find("Report not readable"), std::string::npos) << dom;
    // It says what it could not do, and what works instead.
    EXPECT_NE(dom.find("8001230000000000-3/nvs.html is missing"), std::string::npos) << dom;
    EXPECT_NE(dom.find("report again with local templates"), std::string::npos) << dom;
    // Served from a web server, its script (a local file) would not load.
    EXPECT_EQ(dom.find("web server"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("--allow-file-access-from-files"), std::string::npos) << dom;
    // Opening the report file itself shows nothing in such a browser: no advice to do so.
    EXPECT_EQ(dom.find("Open the report file itself"), std::string::npos) << dom;
    std::string opened = Dom(output.path() + "/8001230000000000-3/nvs.xml", false);
    EXPECT_EQ(opened.find("UNVT_flowRate"), std::string::npos) << opened;
    // Its rendered page beside it shows its items.
    std::string rendered = Dom(output.path() + "/8001230000000000-3/nvs.html", false);
    EXPECT_NE(rendered.find("UNVT_flowRate"), std::string::npos) << rendered;
}

// Percent-decodes the path of a "file://" address.
std::string FilePathOf(const std::string& url) {
    std::string path = url.substr(url.rfind("file://", 0) == 0 ? 7 : 0);
    path = path.substr(0, path.find('#'));
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() &&
            std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            out += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += path[i];
        }
    }
    return out;
}

TEST_F(SampleReportInBrowser, ReferencesLeadToTheirFilesWhateverTheFolderIsCalled) {
    // Linux folder names are UTF-8; "#" and "%" mean something in an address.
    const std::string folder = output.path() + "/r\xc3\xabport #1 50%";
    prefs.SetOutputFolder(folder);
    std::string err;
    ASSERT_TRUE(Run(&err)) << err;
    const std::string key = "8001230000000000-3";

    // The report file opened itself: its "Used by" links.
    std::string dom = Dom(drf::EncodeUrlPath(folder + "/" + key + "/nvs.xml"));
    const std::string ref = "<a class=\"ref\" href=\"";
    size_t at = dom.find(ref + "../" + key + "/fps.xml#UFPT_pump\">UFPT_pump</a>");
    EXPECT_NE(at, std::string::npos) << dom;

    // The same file shown in the index page: the browser's own reading of the first link.
    std::string page = folder + "/index.html";
    std::string click = reporttest::ReplaceAll(
        testsupport::readFile(page), "onload=\"Init()\"",
        "onload=\"Init(); " + reporttest::kInPageTransform +
            "eval(decodeURIComponent(document.querySelector('a[href*=&quot;" + key +
            "/nvs.xml&quot;]').getAttribute('href').substring(11))); "
            "document.body.setAttribute('data-ref', document.querySelector('a.ref').href)\"");
    testsupport::writeFile(work.path() + "/click.html", click);
    std::string shown = Dom(work.path() + "/click.html");
    size_t attr = shown.find("data-ref=\"");
    ASSERT_NE(attr, std::string::npos) << shown;
    std::string url = shown.substr(attr + 10, shown.find('"', attr + 10) - attr - 10);
    EXPECT_EQ(FilePathOf(url), folder + "/" + key + "/fps.xml") << url;
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;
}

TEST_F(SampleReportInBrowser, AResourceFileAddressIsALinkOnlyWhenItIsAWebOrFileAddress) {
    struct Case {
        const char* url;
        bool link;
    };
    const Case cases[] = {
        {"http://hollen.example.invalid/types", true},
        {"HTTPS://hollen.example.invalid/", true},
        {"javascript:alert(document.title)", false},
        {" JavaScript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
    };
    const std::string typ = types.path() + "/hollen/hollen.typ";
    const std::string original = testsupport::readFile(typ);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        testsupport::writeFile(
            typ, reporttest::ReplaceAll(original, "url=\"http://hollen.example.invalid/types\"",
                                        "url=\"" + xml::EscapeText(c.url) + "\""));
        drf::CCatalog changed(types.path(), 1);
        std::string err;
        ASSERT_TRUE(reporttest::RunCatalogReport(changed, prefs, &err, lines)) << err;
        std::string dom = Dom(output.path() + "/8001230000000000-3/nvs.xml");
        size_t row = dom.find("<th>More</th>");
        ASSERT_NE(row, std::string::npos) << dom;
        std::string cell = dom.substr(row, dom.find("</tr>", row) - row);
        EXPECT_EQ(cell.find("<a href=") != std::string::npos, c.link) << cell;
        EXPECT_EQ(cell.find("<a href=\"javascript"), std::string::npos) << cell;
    }
}

}  // namespace
