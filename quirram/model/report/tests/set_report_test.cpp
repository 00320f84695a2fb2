// Tests of a set's report files, usage hints, index section and the root index page, over a
// fixture catalog with stand-in items.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "../../sets/tests/sets_fixture.h"
#include "platform/base/fault_file_system.h"
#include "quirram/model/core/recording_report.h"
#include "quirram/model/core/utilities.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/report/html_text.h"
#include "quirram/model/report/index_page.h"
#include "quirram/model/report/report_run.h"
#include "quirram/model/sets/file_url.h"
#include "quirram/model/sets/report_file.h"
#include "report_support.h"

namespace {

using setstest::FixtureSet;

// Names that need escaping everywhere, two sets of one base name, a profile-only set, a set
// without items of some kinds and one with a description that holds markup.
std::vector<FixtureSet> FixtureSets() {
    // The order of the sets matters: WholeSetReportReplacesAnOlderFullerFile changes sets[0] and
    // then expects the "a&b" report to differ, so that set must stay first. The last three fields
    // form the label the tests look sets up by: "a&b", the colon-separated ID and 3 give "a&b
    // 80:01:23:00:00:00:00:00-3".
    std::vector<FixtureSet> sets;
    FixtureSet amp{"amp", "a&b", "80:01:23:00:00:00:00:00", 3};
    amp.nvts = {1, 2};
    // The lone byte E9 is a Latin-1 "é" and is not valid UTF-8, unlike the set name further down
    // that spells the same letter as C3 A9. Both encodings thus pass through the reports.
    amp.description = "Valves & <pumps> \"quoted\" caf\xe9";
    sets.push_back(amp);
    sets.push_back({"quote", "it's \"q\"", "80:01:24:00:00:00:00:00", 4});
    FixtureSet blank{"two words", "two words", "80:01:25:00:00:00:00:00", 3};
    // With both counts at zero, cps.xml of this set must come out without an items element and the
    // index section must show these kinds in gray, without links.
    blank.cpts = 0;
    blank.fpts = 0;
    sets.push_back(blank);
    sets.push_back({"utf", "caf\xc3\xa9", "80:01:26:00:00:00:00:00", 3});
    // These two share a base name and differ in folder and ID, so a lookup or a report folder
    // built from the name alone would mix them up.
    sets.push_back({"dup1", "dup", "80:01:27:00:00:00:00:00", 3});
    sets.push_back({"dup2", "dup", "80:07:77:00:00:00:00:00", 3});
    FixtureSet profileOnly{"prof", "profonly", "80:01:28:00:00:00:00:00", 3};
    // Without a type file the set has no types of its own, yet its two functional profiles still
    // give it something to report.
    profileOnly.typ = false;
    profileOnly.fpts = 2;
    sets.push_back(profileOnly);
    return sets;
}

// Gives each test its own temporary catalog and output folder, with the catalog already open and
// the preferences pointing at the output. Tests either run a whole catalog report through
// RunCatalog or drive a single set by hand, in the order ApplyReportOptions, Load, then the report
// call.
class SetReport : public ::testing::Test {
protected:
    // The catalog files must be written before Open reads them. A failed assertion here keeps the
    // test body from running, so tests may take the catalog as open.
    void SetUp() override {
        setstest::writeCatalog(catalogDir.path(), FixtureSets());
        ASSERT_TRUE(catalog.Open(catalogDir.path(), 1));
        // The folder name holds blanks, an ampersand and quotes on purpose: paths end up in XML,
        // HTML and script strings, and a missed escape in one of them shows up in the tests that
        // use this folder.
        reporttest::UseOutput(prefs, output.path() + "/out & \"more\"");
        output_ = prefs.GetOutputFolder();
    }

    // After the call, lines holds the log of this run alone.
    // NextRunMakesAgainWhatWasRemovedSinceTheLast counts on that, since the hints notes of its
    // first run would otherwise be found again after the second.
    bool RunCatalog(std::string* err) {
        return reporttest::RunCatalogReport(catalog, prefs, err, lines);
    }

    // Members are destroyed in reverse order of declaration, so the catalog goes before the
    // temporary folders it was opened from, and before the factory and the clock. Keep these ahead
    // of it.
    reporttest::FixedXmlClock clock;
    setstest::FakeFactory factory;
    testsupport::TempDir catalogDir;
    testsupport::TempDir output;
    drf::CCatalog catalog;
    CPersist prefs;
    // A copy taken in SetUp. It does not follow a later SetOutputFolder, so a test that changes
    // the folder has to ask prefs again.
    std::string output_;
    std::vector<quirram::CReportRun::Line> lines;
};

TEST_F(SetReport, CatalogReportMatchesTheGoldenFolder) {
    std::string err;
    ASSERT_TRUE(RunCatalog(&err)) << err;
    reporttest::ExpectWellFormed(output_);
    // The output path stands escaped for XML, as an address, and as an address in a script.
    std::string url = drf::EncodeUrlPath(output_);
    // Temporary paths differ from run to run, so each spelling of them is paired with a fixed mark
    // for the comparison. The second pair escapes for a script string first and for HTML second,
    // because the script string sits inside an HTML attribute.
    reporttest::ExpectGolden(output_, "fixture",
                             {{xml::EscapeText(output_), "@OUT@"},
                              {quirram::EscapeHtml(quirram::EscapeJsString(url)), "@OUT@"},
                              {url, "@OUT@"},
                              {catalogDir.path(), "@CATALOG@"},
                              {drf::EncodeUrlPath(reporttest::kTemplates), "@TEMPLATES@"}});
    // Level 0 is plain progress; warnings and errors carry level 1. The fixture catalog must
    // report without either.
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, 0) << line.text;
    }
}

TEST_F(SetReport, EveryStringOnceAndEmptyKindsHoldOnlyTheirHead) {
    std::string err;
    ASSERT_TRUE(RunCatalog(&err)) << err;
    // "two words" has no configuration property types: its cps.xml holds the control element
    // and the strings the header points at.
    drf::CSet* blank = catalog.FindSet("two words 80:01:25:00:00:00:00:00-3");
    ASSERT_NE(blank, nullptr);
    std::string cps = testsupport::readFile(blank->GetReportFolder() + "/cps.xml");
    // The tag is searched without its closing bracket, so an items element with attributes or in
    // the self-closed form would be found as well.
    EXPECT_EQ(cps.find("<items"), std::string::npos);
    // The header refers to its text by the id "3-1", so the string itself has to stand in the same
    // file even though no item uses it.
    EXPECT_NE(cps.find("<description id=\"3-1\"/>"), std::string::npos) << cps;
    EXPECT_NE(cps.find("<string id=\"3-1\">Fixture set.</string>"), std::string::npos) << cps;
    for (const char* file : {"nvs.xml", "cps.xml", "enums.xml", "fps.xml"}) {
        std::string text = testsupport::readFile(blank->GetReportFolder() + "/" + file);
        // The second search starts one character past the first hit, so anything it finds is a
        // repeated string. The first hit is asserted, as npos + 1 would wrap to 0 and search the
        // whole text again.
        size_t first = text.find("<string id=\"3-1\">");
        ASSERT_NE(first, std::string::npos) << file;
        EXPECT_EQ(text.find("<string id=\"3-1\">", first + 1), std::string::npos) << file;
    }
}

TEST_F(SetReport, FileSystemNamesAreWrittenAsTheCharactersTheyName) {
    // Folder and file names are UTF-8; the report files are Latin-1 text.
    prefs.SetOutputFolder(output.path() + "/r\xc3\xa9sum\xc3\xa9");
    std::string err;
    ASSERT_TRUE(RunCatalog(&err)) << err;
    // The set is looked up by its UTF-8 name as the catalog holds it, with a small "c"; the titles
    // expected below begin with a capital.
    drf::CSet* utf = catalog.FindSet("caf\xc3\xa9 80:01:26:00:00:00:00:00-3");
    ASSERT_NE(utf, nullptr);
    const std::string folder = utf->GetReportFolder();
    struct Case {
        const char* file;
        std::string shown;
    };
    // The bytes C3 A9 name the one character U+00E9 and must appear as "&#xE9;". Taken byte by
    // byte as Latin-1 they would give "&#xC3;&#xA9;", which is why the loop also looks for a stray
    // "&#xC3;". The temporary path is escaped on its own, because its name is not known
    // beforehand.
    const Case cases[] = {
        {"nvs.xml", "<base>" + xml::EscapeText(output.path()) + "/r&#xE9;sum&#xE9;</base>"},
        {"nvs.xml", "<set>Caf&#xE9; 80:01:26:00:00:00:00:00-3</set>"},
        {"fps.xml", "<set>Caf&#xE9; 80:01:26:00:00:00:00:00-3</set>"},
        {"usage.xml", "<title>Caf&#xE9; 80:01:26:00:00:00:00:00-3</title>"},
    };
    for (const Case& c : cases) {
        // Several cases read the same file, so the trace names both the file and the text looked
        // for.
        SCOPED_TRACE(std::string(c.file) + " " + c.shown);
        std::string text = testsupport::readFile(folder + "/" + c.file);
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(text.find("&#xC3;"), std::string::npos) << text;
    }
    // The index page shows the same names.
    std::string index = testsupport::readFile(prefs.GetOutputFolder() + "/index.html");
    EXPECT_NE(index.find("<h2>Caf&#xE9; 80:01:26:00:00:00:00:00-3</h2>"), std::string::npos);
}

TEST_F(SetReport, APageThatCannotBeRenderedIsAWarning) {
    testsupport::TempDir templates;  // no stylesheets in it
    prefs.SetTemplatesFolder(templates.path());
    std::string err;
    // A page that cannot be rendered does not fail the run: the XML report stands, and the trouble
    // shows up as a warning and in the page itself.
    ASSERT_TRUE(RunCatalog(&err)) << err;
    drf::CSet* blank = catalog.FindSet("two words 80:01:25:00:00:00:00:00-3");
    ASSERT_NE(blank, nullptr);
    const std::string report = blank->GetReportFolder() + "/nvs.xml";
    bool warned = false;
    for (const auto& line : lines) {
        // rfind with position 0 matches at the start of the line only, so this is a prefix test.
        // The reason after the colon is left open, since its wording comes from the rendering
        // step.
        warned =
            warned || (line.level == 1 &&
                       line.text.rfind("Warning: " + report + " could not be rendered: ", 0) == 0);
    }
    EXPECT_TRUE(warned);
    // A page is still written in place of the rendered one, so a link to it leads to an
    // explanation and not to a missing or outdated file.
    EXPECT_NE(
        testsupport::readFile(blank->GetReportFolder() + "/nvs.html").find("Report not rendered"),
        std::string::npos);
}

TEST_F(SetReport, RemoteTemplatesLeaveNoPageOfAnEarlierReport) {
    std::string err;
    ASSERT_TRUE(RunCatalog(&err)) << err;
    drf::CSet* set = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(set, nullptr);
    const std::string page = set->GetReportFolder() + "/nvs.html";
    // Without this check the later expectation that the page is gone would also hold if the first
    // run had never made one.
    ASSERT_TRUE(std::filesystem::exists(page));
    // The second run goes to the same folder but refers to stylesheets on a web server. It renders
    // no local page, and the one from the first run would show old content beside the new nvs.xml,
    // so it has to go.
    prefs.SetUseLocalTemplates(false);
    prefs.SetRemoteTemplatesHref("http://templates.example.invalid/zmp");
    ASSERT_TRUE(RunCatalog(&err)) << err;
    EXPECT_FALSE(std::filesystem::exists(page));
    EXPECT_NE(testsupport::readFile(set->GetReportFolder() + "/nvs.xml")
                  .find("href=\"http://templates.example.invalid/zmp/"),
              std::string::npos);
}

// A remote report into a set folder that the run made finds no page there to remove; what the
// run knew of the folder does not outlast it.
TEST_F(SetReport, RemoteTemplatesInAFolderMadeByTheRunLeaveNoPageBehind) {
    // Unlike the test before, the remote setting is in place from the first run, so the set
    // folders do not exist yet when that run starts.
    prefs.SetUseLocalTemplates(false);
    prefs.SetRemoteTemplatesHref("http://templates.example.invalid/zmp");
    std::string err;
    ASSERT_TRUE(RunCatalog(&err)) << err;
    drf::CSet* set = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(set, nullptr);
    const std::string folder = set->GetReportFolder();
    EXPECT_TRUE(std::filesystem::exists(folder + "/nvs.xml"));
    // Five files: four reports and the hints. With local templates the same folder holds nine, as
    // each of the four reports then has a page.
    EXPECT_EQ(
        reporttest::ListFiles(folder),
        (std::vector<std::string>{"cps.xml", "enums.xml", "fps.xml", "nvs.xml", "usage.xml"}));
    // An earlier report's page left there before the next run goes with it.
    std::ofstream(folder + "/nvs.html") << "old";
    // The folder now exists with a page in it. Had the first run's knowledge that the folder was
    // new and empty been kept, this run would not look for old pages and "old" would stay.
    ASSERT_TRUE(RunCatalog(&err)) << err;
    EXPECT_FALSE(std::filesystem::exists(folder + "/nvs.html"));
}

// What a run learned of its set folders does not outlast it: a hints file or a whole set folder
// removed since the last run is made again by the next, and a hints file the user edited stays.
TEST_F(SetReport, NextRunMakesAgainWhatWasRemovedSinceTheLast) {
    std::string err;
    ASSERT_TRUE(RunCatalog(&err)) << err;
    drf::CSet* amp = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    // The name holds an apostrophe and quotes and the label ends in "-4", unlike the other sets,
    // so this also looks up a set of another number.
    drf::CSet* quote = catalog.FindSet("it's \"q\" 80:01:24:00:00:00:00:00-4");
    drf::CSet* blank = catalog.FindSet("two words 80:01:25:00:00:00:00:00-3");
    ASSERT_NE(amp, nullptr);
    ASSERT_NE(quote, nullptr);
    ASSERT_NE(blank, nullptr);
    const std::string hints = amp->GetReportFolder() + "/usage.xml";
    // The text is kept so that the file made by the next run can be compared with it byte for
    // byte.
    const std::string hintsText = testsupport::readFile(hints);
    const std::string removed = quote->GetReportFolder();
    const std::vector<std::string> files = reporttest::ListFiles(removed);
    ASSERT_EQ(files.size(), 9u);  // four report files, their pages and the hints
    const std::string nvs = testsupport::readFile(removed + "/nvs.xml");
    const std::string edited = blank->GetReportFolder() + "/usage.xml";
    // Three different changes between the runs: one set loses just its hints, one its whole
    // folder, and one has its hints edited. The first two must be made good and the third left
    // alone.
    std::filesystem::remove(hints);
    std::filesystem::remove_all(removed);
    testsupport::writeFile(edited, "edited by the user");

    ASSERT_TRUE(RunCatalog(&err)) << err;
    EXPECT_EQ(testsupport::readFile(hints), hintsText);
    EXPECT_EQ(reporttest::ListFiles(removed), files);
    EXPECT_EQ(testsupport::readFile(removed + "/nvs.xml"), nvs);
    EXPECT_EQ(testsupport::readFile(edited), "edited by the user");
    // Collects the paths that the second run reports as newly made hints. Sets whose hints were
    // still there must not be named, so the list holds exactly the two removed files, in the order
    // the sets are reported.
    std::vector<std::string> noted;
    for (const auto& line : lines) {
        const std::string mark = "additional notes in ";
        if (line.text.find("Note an empty file") != std::string::npos) {
            // The path is what follows the mark: for a line ending in "additional notes in
            // /x/usage.xml" this yields "/x/usage.xml".
            noted.push_back(line.text.substr(line.text.find(mark) + mark.size()));
        }
    }
    EXPECT_EQ(noted, (std::vector<std::string>{hints, removed + "/usage.xml"}));

    // While no report runs, every call looks again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(hints);
        EXPECT_TRUE(amp->CreateUsageHints(&err)) << err;
        EXPECT_EQ(testsupport::readFile(hints), hintsText);
    }
}

// The texts that log lines and the index page give each kind of job; a name stands as "%s"
// puts it, up to a null byte.
TEST(ReportRunDescribe, EveryJobTypeByName) {
    // The ID comes before the name here, while the text form puts the name first and joins the
    // number with a dash.
    const CId set("80:01:23:00:00:00:00:00", "a&b", 3);
    const std::string id = "a&b 80:01:23:00:00:00:00:00-3";
    // Types 0 to 9 and 100 have a text, and 42 stands for an unknown type, which gives an empty
    // one. Type 9 names a device and leaves out the set. The item with a null byte is built with
    // its length of 7, as the constructor would otherwise stop at the null and the case would test
    // plain "cut".
    const struct {
        int32_t type;
        std::string item;
        std::string text;
    } cases[] = {
        {0, "/cat/vesk.cat", "entire VESK catalog of /cat/vesk.cat"},
        {1, "*", "resource file set " + id},
        {2, "*", "all network variable types of resource file set " + id},
        {3, "*", "all configuration property types of resource file set " + id},
        {4, "*", "all functional profiles of resource file set " + id},
        {5, "*", "all enumeration types of resource file set " + id},
        {6, "SNVT_temp", "network variable type SNVT_temp of resource file set " + id},
        {7, "SCPT_max", "configuration property type SCPT_max of resource file set " + id},
        {8, "SFPTnode", "functional profile SFPTnode of resource file set " + id},
        {9, "vx200", "device vx200"},
        {100, "hvac_t", "enumeration type hvac_t of resource file set " + id},
        {6, std::string("cut\0off", 7), "network variable type cut of resource file set " + id},
        {42, "x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The last member, the pointer to the set, is null: the description is made from the ID
        // alone and must not need a loaded set.
        const quirram::CReportRun::Job job{7, set, c.type, c.item, nullptr};
        EXPECT_EQ(quirram::CReportRun::Describe(job), c.text);
        // A log line is made with its description behind what it holds.
        std::string line = "Start reporting ";
        // AppendDescription adds to the line and keeps what is there. For the unknown type it adds
        // nothing, so the line stays "Start reporting ".
        quirram::CReportRun::AppendDescription(line, job);
        EXPECT_EQ(line, "Start reporting " + c.text);
    }
}

// A whole catalog queues one job a set and the catalog's own; the kinds of a set are covered by
// its job, yet each asked-for job takes its number. Every pass logs each job.
TEST_F(SetReport, CatalogRunQueuesOneJobASetAndLogsEachPass) {
    // The run is set up by hand and not through RunCatalog, because the test reads its queue of
    // jobs afterwards.
    quirram::CReportRun run(catalog, prefs);
    run.SetClock(&reporttest::FixedClock);
    std::string err;
    ASSERT_TRUE(run.Run(0, "", "", &err)) << err;
    const auto& jobs = run.GetJobs();
    ASSERT_EQ(jobs.size(), catalog.GetSets().size() + 1);
    // The last job is left out, as it belongs to the catalog and is checked on its own. Writing i
    // + 1 < size() avoids the unsigned wrap that size() - 1 would have on an empty queue.
    for (size_t i = 0; i + 1 < jobs.size(); ++i) {
        EXPECT_EQ(jobs[i].type, drf::kReportSet);
        EXPECT_EQ(jobs[i].set, catalog.FindSet(jobs[i].id.GetText())) << i;
        if (i > 0) {
            // Five numbers a set: one for the set's own job and one for each of its four kinds,
            // which are asked for and then dropped as covered. If one set's job has number n, the
            // next set's has n + 5.
            EXPECT_EQ(jobs[i].number, jobs[i - 1].number + 5);
        }
    }
    EXPECT_EQ(jobs.back().type, drf::kReportCatalog);
    // The catalog's job belongs to no single set, so code that walks the queue has to expect a
    // null set pointer here.
    EXPECT_EQ(jobs.back().set, nullptr);
    drf::CSet* amp = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(amp, nullptr);
    // A kind already covered by its set's job is refused with false and the queue does not grow.
    EXPECT_FALSE(run.AddJob(*amp, drf::kReportNvts, "*"));
    EXPECT_EQ(run.GetJobs().size(), catalog.GetSets().size() + 1);
    const std::string set = "resource file set " + amp->GetText();
    // The catalog's job names no file; the index page takes the catalog's path instead.
    const std::string whole = "entire VESK catalog of *";
    // Keeps the lines of one set and of the catalog's job, which is enough to see how the passes
    // interleave.
    std::vector<std::string> seen;
    for (const auto& line : run.GetLines()) {
        if (line.text.find(set) != std::string::npos ||
            line.text.find(whole) != std::string::npos) {
            seen.push_back(line.text);
        }
    }
    // The order shows that loading goes through the whole queue before resolving starts, and
    // resolving before the first report. Reporting then starts and completes one job at a time,
    // with the catalog last, after its sets.
    const std::vector<std::string> expected = {
        "Loading " + set,           "Loading " + whole,
        "Resolve reference " + set, "Resolve reference " + whole,
        "Start reporting " + set,   "Completed reporting " + set,
        "Start reporting " + whole, "Completed reporting " + whole,
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(SetReport, ScriptModeSkipsItemsTheActionsLeaveOut) {
    drf::CSet* set = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(set, nullptr);
    // The platform has to be chosen before ApplyReportOptions, which hands the preferences to the
    // set, and the items loaded before anything can be reported.
    prefs.SetTargetPlatform("talvo");
    set->ApplyReportOptions(catalog, prefs, nullptr);
    ASSERT_TRUE(set->Load(catalog, drf::kReportNvts, "*", nullptr));
    // An item whose name holds "~" gets no module.
    set->GetItems(drf::kNvtItem).at("nvt2")->RenameItem("UNVT_old~1");
    std::string err;
    // Mode 2 writes script modules; mode 1, used further down, writes the XML report.
    EXPECT_TRUE(set->ReportNvts(2, &err)) << err;
    // The stand-in items' names hold no kind, so their modules go with the enumerations.
    std::string package = output_ + "/" + set->GetPackagePath() + "/enumerations";
    ASSERT_TRUE(std::filesystem::exists(package + "/nvt1.py"));
    // The folder listing proves the absence of a module for the renamed item: only the package
    // file and nvt1 are there. A skipped item is no failure, as the call above returned true.
    EXPECT_EQ(reporttest::ListFiles(package), (std::vector<std::string>{"__init__.py", "nvt1.py"}));
    EXPECT_NE(
        testsupport::readFile(package + "/nvt1.py")
            .find(
                "if __name__ == '__main__':\n    # unit test code.\n    item = nvt1()\n    pass\n"),
        std::string::npos);
    // Modes other than 1 and 2 write nothing.
    EXPECT_TRUE(set->ReportCpts(0, &err));
    EXPECT_FALSE(std::filesystem::exists(output_ + "/" + set->GetPackagePath() + "/properties"));
}

TEST_F(SetReport, UsageHintsAreWrittenOnceAndFailuresReported) {
    drf::CSet* set = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(set, nullptr);
    set->ApplyReportOptions(catalog, prefs, nullptr);
    // The recorder is handed to nothing, so it has to exist before the calls whose lines are
    // checked.
    quirram::CRecordingReport report;
    std::string err;
    // No report has run in this test, so the set's folder is made here before the hints are
    // written into it.
    ASSERT_TRUE(CreateFolderPath(set->GetReportFolder()));
    ASSERT_TRUE(set->CreateUsageHints(&err)) << err;
    std::string path = set->GetReportFolder() + "/usage.xml";
    // The note is the third and last line of writing a new hints file.
    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_EQ(report.lines[2].text,
              "Note an empty file with supplementary usage hints has been created for you, "
              "consider providing useful additional notes in " +
                  path);
    testsupport::writeFile(path, "edited by the user");
    // With a file already there the call succeeds and leaves the content alone, whatever it is. A
    // user's notes thus survive later reports.
    EXPECT_TRUE(set->CreateUsageHints(&err));
    EXPECT_EQ(testsupport::readFile(path), "edited by the user");

    // A report folder that cannot be made: a file stands where it should be.
    prefs.SetOutputFolder(output.path() + "/file");
    testsupport::writeFile(output.path() + "/file", "x");
    // The options are applied again so that the set takes its report folder from the changed
    // output folder.
    set->ApplyReportOptions(catalog, prefs, nullptr);
    // The note from the first, successful call is dropped; otherwise the loop below would find it
    // and fail.
    report.lines.clear();
    EXPECT_FALSE(set->CreateUsageHints(&err));
    EXPECT_NE(err.find("Failure writing to file"), std::string::npos) << err;
    // A failed write must not be followed by the note that a file has been created.
    for (const auto& line : report.lines) {
        EXPECT_EQ(line.text.find("Note an empty file"), std::string::npos);
    }
}

// Hints of the user's that no page can show are kept as they are, and the log says why.
TEST_F(SetReport, UnreadableHintsAreKeptAndNamed) {
    struct Case {
        const char* name;
        const char* content;           // nullptr: a folder stands there
        const char* reason;            // nullptr: no warning
        const char* linkTo = nullptr;  // a link to this stands there instead
    };
    const Case cases[] = {
        {"hints", "<usage><hints><hint id=\"set\">x</hint></hints></usage>", nullptr},
        {"cut short", "<usage><hints><hint id=\"set\">x</hi", "it is not well-formed XML"},
        {"empty", "", "it is not well-formed XML"},
        {"other document", "<vesk/>", "it holds no \"usage\" document"},
        {"folder", nullptr, "it is not a regular file"},
        {"link to nothing", nullptr, "it is a link to nothing", "elsewhere/hints.xml"},
    };
    drf::CSet* set = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(set, nullptr);
    set->ApplyReportOptions(catalog, prefs, nullptr);
    ASSERT_TRUE(CreateFolderPath(set->GetReportFolder()));
    const std::string path = set->GetReportFolder() + "/usage.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all and not remove, as the case before may have left a folder. On a link it
        // removes the link itself and does not follow it.
        std::filesystem::remove_all(path);
        // The link is tested first because its case has a null content too and would otherwise be
        // taken for the folder case.
        if (c.linkTo != nullptr) {
            // The target is relative and does not exist, so the path is taken by a link while an
            // existence check that follows links would say there is nothing there.
            std::filesystem::create_symlink(c.linkTo, path);
        } else if (c.content != nullptr) {
            testsupport::writeFile(path, c.content);
        } else {
            std::filesystem::create_directory(path);
        }
        // A recorder for each case, so that the warnings below belong to this case alone.
        quirram::CRecordingReport report;
        std::string err;
        // Unreadable hints are no failure: the call returns true and the report goes on without
        // them.
        EXPECT_TRUE(set->CreateUsageHints(&err)) << err;
        std::vector<std::string> warnings;
        for (const auto& line : report.lines) {
            if (line.level != 0) {
                warnings.push_back(line.text);
            }
        }
        if (c.reason == nullptr) {
            // The message after the expectation is evaluated only on failure, that is when there
            // is at least one warning, so front() is not called on an empty list.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            // Comparing the whole list also makes sure that the trouble is told once.
            EXPECT_EQ(warnings, (std::vector<std::string>{"Warning: The usage hints in " + path +
                                                          " cannot be read (" + c.reason +
                                                          "); the report shows none of them."}));
        }
        // The link is read as a link, since reading through it would fail here. An unchanged
        // target shows it was not replaced by a file. The folder case has no content to compare.
        if (c.linkTo != nullptr) {
            EXPECT_EQ(std::filesystem::read_symlink(path), c.linkTo);
        } else if (c.content != nullptr) {
            EXPECT_EQ(testsupport::readFile(path), c.content);
        }
    }
}

// An existing report file with these items.
std::string ReportFileOf(std::initializer_list<const char*> names) {
    // The names {"nvt1", "nvt2"} give two item elements that hold an id and nothing else, enough
    // for a reader of reported items yet different from a real report. Names go in unescaped, so
    // pass plain ones.
    std::string text = "<?xml version=\"1.0\"?>\n<vesk><control/><items>";
    for (const char* name : names) {
        text += std::string("<item id=\"") + name + "\"/>";
    }
    return text + "</items></vesk>\n";
}

TEST_F(SetReport, OneItemReportKeepsItsFileWhole) {
    struct Case {
        const char* name;
        bool present;
        std::string before;
        // In alphabetical order, as the names found are collected in a std::set before the
        // comparison.
        std::vector<std::string> after;
    };
    // A report of nvt1 alone is written as such when there is no file or when the file names just
    // that item. In the other cases the whole kind is reported, so nothing the file documented is
    // lost: a file with nvt1 and the vanished nvt9 ends up with nvt1 and nvt2, and so does a file
    // whose items cannot be read.
    const Case cases[] = {
        {"no file", false, "", {"nvt1"}},
        {"a fuller file", true, ReportFileOf({"nvt1", "nvt2"}), {"nvt1", "nvt2"}},
        {"a file of that item", true, ReportFileOf({"nvt1"}), {"nvt1"}},
        {"a file naming a gone item", true, ReportFileOf({"nvt1", "nvt9"}), {"nvt1", "nvt2"}},
        {"an unreadable file", true, "not a report", {"nvt1", "nvt2"}},
        {"a file of another root", true, "<usage/>", {"nvt1", "nvt2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A catalog opened anew for each case has nothing loaded from the case before, so an nvt2
        // in the result was loaded by this run.
        drf::CCatalog again(catalogDir.path(), 1);
        const std::string folder = again.FindSet("a&b 80:01:23:00:00:00:00:00-3")->GetKey();
        const std::string nvs = output_ + "/" + folder + "/nvs.xml";
        std::filesystem::create_directories(output_ + "/" + folder);
        // Clears the file of the previous case; removing a file that is not there is no error.
        std::filesystem::remove(nvs);
        if (c.present) {
            testsupport::writeFile(nvs, c.before);
        }
        quirram::CReportRun run(again, prefs);
        std::string err;
        // The set is named by the path of its files without an extension: the folder "amp" and the
        // base name "a&b".
        ASSERT_TRUE(run.Run(drf::kReportNvt, catalogDir.path() + "/amp/a&b", "nvt1", &err)) << err;
        std::set<std::string> names;
        // The result code tells a file that was read from one that is missing or is no report, so
        // an empty set of names cannot pass for a good read.
        ASSERT_EQ(drf::ReadReportedItems(nvs, &names), drf::ReportedItems::kRead);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), c.after);
        EXPECT_EQ(testsupport::xmllint(nvs), 0);
    }
}

TEST_F(SetReport, PartReportWithoutResolvingNeverDropsItems) {
    // A set reported without the resolve pass cannot load the rest of its kind: the job fails
    // and the fuller file stays.
    drf::CSet* set = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    prefs.SetTargetPlatform("xml");
    // These steps do by hand what a run does for a one-item job, but leave out the resolve pass:
    // just nvt1 is loaded while the file on disk names nvt2 as well.
    set->ApplyReportOptions(catalog, prefs, nullptr);
    std::string err;
    ASSERT_TRUE(set->Load(catalog, drf::kReportNvt, "nvt1", &err));
    set->SelectKind(drf::kReportNvt, true);
    ASSERT_TRUE(CreateFolderPath(set->GetReportFolder()));
    const std::string nvs = set->GetReportFolder() + "/nvs.xml";
    const std::string full = ReportFileOf({"nvt1", "nvt2"});
    testsupport::writeFile(nvs, full);
    // Writing now would drop nvt2 from the file, so the call fails before it touches it.
    EXPECT_FALSE(set->ReportNvts(1, &err));
    EXPECT_EQ(err, nvs +
                       " documents items of the set that this report has not loaded; it is left "
                       "as it was");
    EXPECT_EQ(testsupport::readFile(nvs), full);
    // Resolving loads the rest (one more item), and the report then replaces the file.
    uint32_t counter = 0;
    EXPECT_TRUE(set->ResolveReferences(catalog, counter, &err));
    // The counter starts at 0 and tells how many items resolving added: nvt2 is the one that was
    // missing.
    EXPECT_EQ(counter, 1u);
    EXPECT_TRUE(set->ReportNvts(1, &err)) << err;
    // The new report has real content, whereas the prepared file holds bare item elements, so a
    // difference means that the file was written.
    EXPECT_NE(testsupport::readFile(nvs), full);
}

TEST_F(SetReport, WholeSetReportReplacesAnOlderFullerFile) {
    std::string err;
    ASSERT_TRUE(RunCatalog(&err)) << err;
    drf::CSet* reported = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    std::string nvs = reported->GetReportFolder() + "/nvs.xml";
    // Makes sure that the first report had the item; without it the later absence would prove
    // nothing.
    ASSERT_NE(testsupport::readFile(nvs).find("nvt2"), std::string::npos);

    // The set has lost its type file since: its types are gone, and so from its report.
    std::vector<FixtureSet> sets = FixtureSets();
    // The first set is the one with the types nvt1 and nvt2. Its ID and name stay as they are, so
    // its report goes to the same folder as before.
    sets[0].typ = false;
    testsupport::TempDir changed;
    setstest::writeCatalog(changed.path(), sets);
    // A second catalog with the same preferences writes over the first one's output. A whole-set
    // report is complete by itself, so unlike a one-item report it does not keep what the older
    // file named.
    drf::CCatalog again(changed.path(), 1);
    std::vector<quirram::CReportRun::Line> more;
    ASSERT_TRUE(reporttest::RunCatalogReport(again, prefs, &err, more)) << err;
    std::string text = testsupport::readFile(nvs);
    EXPECT_EQ(text.find("nvt1"), std::string::npos) << text;
    EXPECT_EQ(text.find("<items"), std::string::npos) << text;
}

TEST_F(SetReport, IndexSectionByHostingAndContent) {
    struct Case {
        const char* name;
        bool hosting;
        bool exclude;
        bool load;
        // A null pointer means that the section built at the end of the loop is expected; an empty
        // string means that nothing at all is written.
        const char* expected;
        bool remote = false;
    };
    // The folder of a set is its ID without the colons, a dash and its number:
    // 80:01:25:00:00:00:00:00 and 3 give 8001250000000000-3.
    const std::string folder = "file://" + drf::EncodeUrlPath(output_) + "/8001250000000000-3";
    const Case cases[] = {
        {"excluded", false, true, true, ""},
        {"nothing loaded", false, false, false, ""},
        {"local", false, false, true, nullptr},
        {"hosting", true, false, true, nullptr},
        // A set reported to a web location: its address is that location, not a file.
        {"remote", false, false, true, nullptr, true},
        {"remote while hosting", true, false, true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drf::CCatalog fresh(catalogDir.path(), 1);
        drf::CSet* set = fresh.FindSet("two words 80:01:25:00:00:00:00:00-3");
        ASSERT_NE(set, nullptr);
        // The preferences are shared by all cases, so each option is set again in each round.
        // Otherwise the exclusion of the first case would still hold in the second.
        prefs.SetPrepareForHosting(c.hosting);
        prefs.SetHost("http://host/r");
        prefs.SetExclude(set->GetLabel(), c.exclude);
        prefs.SetLocal(set->GetLabel(), !c.remote);
        // The capitals in this address are deliberate: the link expected below has them in lower
        // case, in the host as well as in the path.
        prefs.SetHref(set->GetLabel(), c.remote ? "http://Example.com/Reports" : "");
        set->ApplyReportOptions(fresh, prefs, nullptr);
        // The excluded set is loaded too, so its empty section comes from the exclusion and not
        // from a lack of items.
        if (c.load) {
            set->Load(fresh, drf::kReportSet, "*", nullptr);
        }
        std::ostringstream out;
        EXPECT_TRUE(set->WriteIndexSection(out, "  ", prefs));
        if (c.expected != nullptr) {
            EXPECT_EQ(out.str(), c.expected);
            continue;
        }
        // The set's own web location wins over the host: with both given, the link goes to
        // example.com. The host is used for a local set that is prepared for hosting, and the file
        // address when neither applies.
        std::string address = c.remote    ? "http://example.com/reports/8001250000000000-3/nvs.xml"
                              : c.hosting ? "http://host/r/8001250000000000-3/nvs.xml"
                                          : folder + "/nvs.xml";
        // The stylesheet's address does not change with the case: it stays in the local templates
        // folder even when the report is linked on a web server.
        std::string transform = drf::FileUrl(reporttest::kTemplates) + "/index.xsl";
        // The section is compared whole, blanks and line ends included. A kind with a report gets
        // a link and the others a gray label, so the table keeps four columns.
        std::string expected =
            "\n  <!-- Two words 80:01:25:00:00:00:00:00-3 -->\n"
            "  <tr>\n"
            "     <td width=\"100%\" colspan=\"4\">\n"
            "        <h2>Two words 80:01:25:00:00:00:00:00-3</h2>\n"
            "     </td>\n"
            "  </tr>\n"
            "  <tr>\n"
            "     <td width=\"100%\" colspan=\"4\">\n"
            "        <p>Fixture set.Fixture maker.</p>\n"
            "     </td>\n"
            "  </tr>\n"
            "  <tr>\n"
            "     <td width=\"25%\">\n"
            "        <a href=\"JavaScript:Transform('" +
            quirram::EscapeHtml(quirram::EscapeJsString(address)) + "','" +
            quirram::EscapeHtml(quirram::EscapeJsString(transform)) +
            "','')\">Network Variables</a>\n"
            "     </td>\n"
            "     <td width=\"25%\">\n"
            "        <font color=\"gray\"><i>Configuration Properties</i></font>\n"
            "     </td>\n"
            "     <td width=\"25%\">\n"
            "        <font color=\"gray\"><i>Functional Profiles</i></font>\n"
            "     </td>\n"
            "     <td width=\"25%\">\n"
            "        <font color=\"gray\"><i>Enumerations</i></font>\n"
            "     </td>\n"
            "  </tr>\n"
            "  <!-- spacer: -->\n"
            "  <tr><td width=\"100%\" colspan=\"4\">&nbsp;</td></tr>\n\n";
        EXPECT_EQ(out.str(), expected);
    }
}

TEST_F(SetReport, AReportFolderThatCannotBeMadeIsNamed) {
    // A regular file stands where the output folder should be, so no set folder can be made below
    // it.
    testsupport::writeFile(output.path() + "/file", "x");
    prefs.SetOutputFolder(output.path() + "/file");
    std::string err;
    EXPECT_FALSE(RunCatalog(&err));
    // Each set's failure names the folder it was about.
    for (const auto& [key, set] : catalog.GetSets()) {
        const std::string line =
            "Cannot create the folder " + set.GetReportFolder() + ": Not a directory";
        // Exactly one line for each set: the failure of one set does not stop the others, and none
        // is told twice.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [&](const auto& l) { return l.text.find(line) != std::string::npos; }),
            1)
            << line;
    }
    // The error handed back names a folder below the file as well; which set it belongs to is left
    // open.
    EXPECT_EQ(err.rfind("Cannot create the folder " + output.path() + "/file/", 0), 0u) << err;
    // Nothing else was made beside the file, such as an index page or a temporary folder.
    EXPECT_EQ(reporttest::ListFiles(output.path()), std::vector<std::string>{"file"});
}

// A report file that cannot be written stops its set's job at that file, as the run writes the
// files: the set's files before it stand and its log tells each in its place, the files after
// it are not made, the other sets are reported whole and the run fails with the reason.
TEST_F(SetReport, AFileThatCannotBeWrittenStopsItsSetThere) {
    drf::CSet* quote = catalog.FindSet("it's \"q\" 80:01:24:00:00:00:00:00-4");
    drf::CSet* amp = catalog.FindSet("a&b 80:01:23:00:00:00:00:00-3");
    ASSERT_NE(quote, nullptr);
    ASSERT_NE(amp, nullptr);
    // Built from the key, as no report has yet given the set its report folder.
    const std::string folder = output_ + "/" + quote->GetKey();
    const std::string failing = folder + "/cps.xml";
    // A file system that refuses to open one path and passes the other opens on, so the failure
    // hits a single file in the middle of a run.
    class Refusing : public platform::base::FaultFileSystem {
    public:
        explicit Refusing(std::string path) : path_(std::move(path)) {}
        int open(const std::string& path, int flags, uint32_t mode) override {
            if (path == path_) {
                // The reason in the log comes from errno, so it has to be set before returning -1;
                // EIO reads "Input/output error".
                errno = EIO;
                return -1;
            }
            return FaultFileSystem::open(path, flags, mode);
        }

    private:
        std::string path_;
    } refusing(failing);
    // The refusing file system is a local object, so it is taken out again right after the run and
    // before the first check. The result is kept in ok for that reason: a fatal check in between
    // would leave a pointer to a dead object behind.
    xml::SetFileSystem(&refusing);
    std::string err;
    const bool ok = RunCatalog(&err);
    xml::SetFileSystem(nullptr);
    EXPECT_FALSE(ok);
    const std::string reason = "Failure writing to file " + failing + ": Input/output error";
    EXPECT_EQ(err, reason);

    // The set's lines, and any line about its folder, each with its level.
    const std::string job = "resource file set " + quote->GetText();
    // Gathers the lines between the start and the end of this set's job, and also lines elsewhere
    // that mention its folder. A line about its files logged in the wrong place would thus appear
    // in the list and upset the order checked below.
    std::vector<std::string> seen;
    bool inJob = false;
    for (const auto& line : lines) {
        if (line.text == "Start reporting " + job) {
            inJob = true;
        }
        if (inJob || line.text.find(folder + "/") != std::string::npos) {
            seen.push_back(std::to_string(line.level) + " " + line.text);
        }
        // A prefix test, because the reason follows on the same line. The flag falls after the
        // line was added, so the completion line itself is part of the list.
        if (line.text.rfind("Completed reporting " + job, 0) == 0) {
            inJob = false;
        }
    }
    // The hints note and the page lines of nvs.xml lie between its lines and those of cps.xml.
    ASSERT_GE(seen.size(), 6u) << testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "0 Start reporting " + job);
    EXPECT_EQ(seen[1], "0 Start generating " + folder + "/nvs.xml");
    EXPECT_EQ(seen[2], "0 Completed generating " + folder + "/nvs.xml without error");
    // The failing file gets an error line and no "Completed generating" line, and the job's
    // closing line repeats the reason.
    const std::vector<std::string> end(seen.end() - 3, seen.end());
    const std::vector<std::string> expected = {
        "0 Start generating " + failing,
        "1 Error: " + reason,
        "0 Completed reporting " + job + " with error: " + reason,
    };
    EXPECT_EQ(end, expected);
    // nvs.xml was finished with its page and the hints before the failure; of cps.xml and the
    // files after it there is no trace, not even a partial one.
    EXPECT_EQ(reporttest::ListFiles(folder),
              (std::vector<std::string>{"nvs.html", "nvs.xml", "usage.xml"}));
    // The other set has its full nine files, so the failure stayed within the one set.
    EXPECT_EQ(reporttest::ListFiles(amp->GetReportFolder()).size(), 9u);
    // The index page is not made once a set has failed.
    EXPECT_FALSE(std::filesystem::exists(output_ + "/index.html"));
}

// An item that throws while its report file is made.
class ThrowingItem : public setstest::FakeItem {
public:
    using FakeItem::FakeItem;
    // Throws where a real item would fill in its XML, so the exception comes from the middle of
    // making a report file, after loading and resolving have gone well.
    bool WriteItemXml(drf::CSet&, xml::CElement&, xml::CElement&, std::string*) override {
        throw std::runtime_error("item broke");
    }
};

// Makes the items of one kind of one set throwing ones.
class ThrowingFactory : public setstest::FakeFactory {
public:
    ThrowingFactory(std::string label, uint32_t kind) : label_(std::move(label)), kind_(kind) {}
    // The usual item is loaded first and then replaced by a throwing one with the same name, index
    // and key, so up to the throw the run behaves and logs as it does with the plain factory.
    std::unique_ptr<drf::CSetItem> LoadItem(uint32_t kind, drf::CCatalog& catalog, drf::CSet& set,
                                            const drf::CRscFile& file,
                                            const drf::ItemRequest& request) override {
        std::unique_ptr<drf::CSetItem> item =
            FakeFactory::LoadItem(kind, catalog, set, file, request);
        // The null test comes first, as an item that could not be loaded has nothing to copy.
        // Other kinds and other sets keep their normal items.
        if (item == nullptr || kind != kind_ || set.GetLabel() != label_) {
            return item;
        }
        return std::make_unique<ThrowingItem>(item->GetItemName(), item->GetItemIndex(),
                                              item->GetItemKey());
    }

private:
    std::string label_;
    uint32_t kind_;
};

// A run that an exception ends still writes the files it held back, with their log lines in
// their places, as a run that wrote each file at once left them: those of the jobs before and
// of the throwing job's files before the one it threw in.
TEST_F(SetReport, ARunEndedByAnExceptionWritesTheFilesItHeldBack) {
    // A complete run into one folder serves as the model for the run that throws into another, so
    // the expected lines and files need not be spelled out.
    const std::string plain = output.path() + "/plain";
    const std::string thrown = output.path() + "/thrown";
    CPersist plainPrefs;
    reporttest::UseOutput(plainPrefs, plain);
    std::string err;
    ASSERT_TRUE(reporttest::RunCatalogReport(catalog, plainPrefs, &err, lines)) << err;

    const std::string label = "it's \"q\" 80:01:24:00:00:00:00:00-4";
    drf::CSet* quote = catalog.FindSet(label);
    ASSERT_NE(quote, nullptr);
    const std::string quoteFolder = quote->GetKey();
    // The factory is made before the second catalog is opened, so that this catalog's items come
    // from it. With the configuration property kind throwing, the run breaks in cps.xml, after
    // nvs.xml of the same set.
    ThrowingFactory throwing(label, drf::kCptItem);
    drf::CCatalog again;
    ASSERT_TRUE(again.Open(catalogDir.path(), 1));
    reporttest::UseOutput(prefs, thrown);
    quirram::CReportRun run(again, prefs);
    run.SetClock(&reporttest::FixedClock);
    // The run passes the exception on to its caller; what it had held back must be on disk and in
    // the log by then.
    EXPECT_THROW(run.Run(0, "", "", &err), std::runtime_error);

    // The plain run's lines up to the file the item threw in.
    std::vector<std::string> expected;
    // Takes the model's lines up to, but without, the start of the file that breaks: the file
    // being made when the item threw leaves no line of its own. Paths are moved to the other
    // folder so that the texts can be compared.
    for (const auto& line : lines) {
        std::string text = reporttest::ReplaceAll(line.text, plain, thrown);
        if (text == "Start generating " + thrown + "/" + quoteFolder + "/cps.xml") {
            break;
        }
        expected.push_back(std::to_string(line.level) + " " + text);
    }
    // If the loop never met the breaking line it would have copied the whole log, and the
    // comparison would no longer test an interrupted run.
    ASSERT_LT(expected.size(), lines.size());
    std::vector<std::string> seen;
    for (const auto& line : run.GetLines()) {
        seen.push_back(std::to_string(line.level) + " " + line.text);
    }
    EXPECT_EQ(seen, expected);

    // The files are those the plain run had written by then, each report file with its page.
    const auto written = [&](const std::string& file) {
        const std::string done = "0 Completed generating " + thrown + "/" + file + " without error";
        return std::find(seen.begin(), seen.end(), done) != seen.end();
    };
    std::vector<std::string> files;
    for (const std::string& file : reporttest::ListFiles(plain)) {
        const std::string page = ".html";
        const bool isPage = file.size() > page.size() &&
                            file.compare(file.size() - page.size(), page.size(), page) == 0;
        // A page has no completion line of this kind to go by, so it is judged by its report:
        // "x/nvs.html" is looked up as "x/nvs.xml". Both are expected or neither is.
        if (written(isPage ? file.substr(0, file.size() - page.size()) + ".xml" : file)) {
            files.push_back(file);
        }
    }
    ASSERT_TRUE(std::filesystem::exists(thrown));
    EXPECT_EQ(reporttest::ListFiles(thrown), files);
    // Pins the breaking point itself, so that the comparison cannot pass with both lists cut off
    // at some other place.
    EXPECT_NE(std::find(files.begin(), files.end(), quoteFolder + "/nvs.xml"), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), quoteFolder + "/cps.xml"), files.end());
}

TEST_F(SetReport, RootIndexPageFailsWholeWhenItCannotBeWritten) {
    quirram::CRecordingReport report;
    // The folder does not exist and WriteRootIndex does not make it, so opening the file fails.
    prefs.SetOutputFolder(output.path() + "/missing");
    std::string err;
    EXPECT_FALSE(quirram::WriteRootIndex(catalog, prefs, 0, "t", &err, &reporttest::FixedClock));
    std::string path = output.path() + "/missing/index.html";
    EXPECT_EQ(err, "Failure writing to file " + path + ": No such file or directory");
    ASSERT_EQ(report.lines.size(), 2u);
    // The failure is both logged, at level 1, and handed back, with the same text but for the
    // "Error: " in front.
    EXPECT_EQ(report.lines[1], (quirram::CRecordingReport::Line{1, "Error: " + err}));
    EXPECT_TRUE(reporttest::ListFiles(output.path()).empty());
}

TEST_F(SetReport, RootIndexHeadByHostingAndDependencies) {
    struct Case {
        const char* name;
        bool hosting;
        int32_t type;
        bool autoDeps;
        const char* base;
        bool paragraph;
    };
    // The paragraph about further documentation needs a set report with automatic dependencies:
    // the whole catalog goes without it although the option is on, and so does a set with the
    // option off. A null base stands for the file address of the index page.
    const Case cases[] = {
        {"local catalog", false, 0, true, nullptr, false},
        {"hosting set", true, 1, true, "http://host/r/index.html", true},
        {"set without dependencies", false, 1, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs.SetPrepareForHosting(c.hosting);
        prefs.SetHost("http://host\\r");
        prefs.SetAutoDependencies(c.autoDeps);
        // The page is built as text and nothing is written, so the output folder need not exist.
        // The time is passed in, which makes the date below predictable.
        std::string page = quirram::BuildRootIndex(catalog, prefs, c.type, "the <title>",
                                                   reporttest::FixedClock());
        std::string base = c.base != nullptr ? c.base : drf::FileUrl(output_ + "/index.html");
        EXPECT_NE(page.find("      <base href=\"" + quirram::EscapeHtml(base) + "\" />\n"),
                  std::string::npos);
        EXPECT_NE(page.find("      <script language=\"JavaScript\" src=\"" +
                            drf::FileUrl(reporttest::kTemplates) + "/zmp.js\"> </script>\n"),
                  std::string::npos);
        EXPECT_NE(page.find("This report was generated Thu Dec 18 08:31:00 2025\n"
                            "                to document the &lt;title&gt;.\n"),
                  std::string::npos);
        // Compares presence with the flag, so the check fails both when the paragraph is missing
        // and when it is there without need.
        EXPECT_EQ(page.find("The report might include documentation") != std::string::npos,
                  c.paragraph);
    }
}

TEST_F(SetReport, IndexPageLoadsInABrowser) {
    std::string err;
    ASSERT_TRUE(RunCatalog(&err)) << err;
    testsupport::TempDir work;
    bool skipped = false;
    std::string log;
    // Runs the page in a real browser and returns the document after its scripts have worked on
    // it. A missing browser sets skipped, which has to be looked at before the empty result is
    // taken for a failure.
    std::string dom = reporttest::DumpDom(output_ + "/index.html", work.path(), skipped, log);
    if (skipped) {
        GTEST_SKIP() << "chromium-headless-shell is not installed (scripts/setup installs it)";
    }
    ASSERT_FALSE(dom.empty()) << log;
    for (const auto& entry : catalog.GetSets()) {
        const drf::CSet& set = entry.second;
        // A set without items has no section in the index page, so there is no heading to look
        // for.
        if (!set.HasItems()) {
            continue;
        }
        SCOPED_TRACE(set.GetLabel());
        // The DOM writes text with only "&", "<" and ">" escaped.
        std::string text = reporttest::ReplaceAll(set.GetTitle(), "&", "&amp;");
        EXPECT_NE(dom.find("<h2>" + text + "</h2>"), std::string::npos);
    }
    // Script errors do not fail the page load; they appear in the browser's log as "Uncaught".
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;
    // The page's script leaves this mark, so its presence shows that the script was found and ran
    // through.
    EXPECT_NE(dom.find("data-zmp=\"ready\""), std::string::npos) << dom;

    // The link of a set runs Transform with the escaped address of an output folder that holds
    // a blank, "&" and quotes; the page then shows that report file.
    std::string shown = reporttest::DomAfterLink(
        output_ + "/index.html", "8001230000000000-3/nvs.xml", work.path(), skipped, log);
    EXPECT_EQ(shown.find("Report not readable"), std::string::npos) << shown;
    // The title of the "a&b" set in the resulting page proves that the right report was opened,
    // not just that some page was shown.
    EXPECT_NE(shown.find("A&amp;b 80:01:23:00:00:00:00:00-3"), std::string::npos) << shown;
    EXPECT_EQ(log.find("Uncaught"), std::string::npos) << log;
}

}  // namespace
