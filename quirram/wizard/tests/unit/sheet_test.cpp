// The sheet's report run: the job builder, the passes in order, the index page and the launches.
#include <gtest/gtest.h>

#include <algorithm>

#include "sheet_fixture.h"
#include "test_support.h"

namespace wizardtest {
namespace {

// Runs the sheet's report from the request to the last log line. A request opens the catalog;
// RunReport then builds the job list, loads, resolves and reports the sets, writes the index page
// and starts the editor and browser if the preferences ask for it. The tests script failures in
// the fake sets, catalog and opener, then check which later steps still happened. The last line
// logged, "Done." or "Done with error(s)", tells how the run ended.
const char* const kSetA = "alpha 80:00:01:00:00:00:00:00-3";
const char* const kSetB = "beta 80:00:02:00:00:00:00:00-3";

// The sheet registers itself as the running report when built and withdraws when destroyed. In
// between, the free function LogText reaches the window through it without being given the sheet.
TEST_F(SheetFixture, IsTheRunningReportWhileItLives) {
    Make();
    EXPECT_EQ(quirram::GetRunningReport(), sheet.get());
    quirram::LogText(1, "from the model");
    EXPECT_EQ(LinesOfLevel(1), (std::vector<std::string>{"from the model"}));
    sheet.reset();
    EXPECT_EQ(quirram::GetRunningReport(), nullptr);
}

// Report passes the request on and remembers it, but runs nothing yet. Options 1 and 2 give back
// the set and item; option 3 does not exist, so GetOption returns false.
TEST_F(SheetFixture, ReportHandsTheRequestToTheCatalog) {
    Make().Report(drf::kReportNvt, "/types", "a/alpha", "nviA", 0x1234, "deu;fra", "T", nullptr,
                  nullptr);
    EXPECT_EQ(state->openedFolder, "/types");
    EXPECT_EQ(state->requestType, drf::kReportNvt);
    EXPECT_EQ(state->requestSet, "a/alpha");
    EXPECT_EQ(state->requestItem, "nviA");
    EXPECT_EQ(state->parameter, 0x1234u);
    EXPECT_EQ(state->languages, "deu;fra");
    std::string option;
    EXPECT_TRUE(sheet->GetOption(1, option));
    EXPECT_EQ(option, "a/alpha");
    EXPECT_TRUE(sheet->GetOption(2, option));
    EXPECT_EQ(option, "nviA");
    EXPECT_FALSE(sheet->GetOption(3, option));
    EXPECT_EQ(sheet->GetTitle(), "T");
    EXPECT_EQ(ui.waits, 0);
}

TEST_F(SheetFixture, ACatalogRequestQueuesEachSetThenTheCatalog) {
    state->Add(kSetA, "a/alpha");
    state->Add(kSetB, "b/beta");
    CSheet& s = Request(drf::kReportCatalog);
    s.GetPreferences().SetOutputFolder("/out");
    // CreateJobs looks the sets up in the catalog, so the request that opens it has to come first.
    ASSERT_TRUE(s.CreateJobs(drf::kReportCatalog, "", "", nullptr));
    const auto& jobs = s.GetJobs().GetJobs();
    // The catalog job has to be queued last: it covers every set job, so if it came first the list
    // would refuse alpha and beta and they would never be reported.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].GetReportType(), drf::kReportSet);
    EXPECT_EQ(jobs[0].GetIdentity().GetText(), kSetA);
    EXPECT_EQ(jobs[1].GetReportType(), drf::kReportSet);
    EXPECT_EQ(jobs[1].GetIdentity().GetText(), kSetB);
    EXPECT_EQ(jobs[2].GetReportType(), drf::kReportCatalog);
    EXPECT_EQ(jobs[2].GetItem(), "*");
    // With two sets queued, the hints path lies in the folder of the first one, alpha.
    EXPECT_EQ(s.GetUsageHintsPath(), "/out/" + std::string(kSetA) + "/usage.xml");
    // Every kind was selected in the set, though only the set job stayed.
    EXPECT_EQ(state->sets[0]->selected, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // A dependency found later is refused.
    EXPECT_FALSE(s.AddJob(*state->sets[1], drf::kReportNvt, "x"));
}

// The set name is matched without regard to case, so "A/ALPHA" finds a/alpha, and only the one
// item is queued, not the set or the whole kind.
TEST_F(SheetFixture, AnItemRequestQueuesOneJob) {
    state->Add(kSetA, "a/alpha");
    CSheet& s = Request(drf::kReportCpt, "A/ALPHA", "cpA");
    ASSERT_TRUE(s.CreateJobs(drf::kReportCpt, "A/ALPHA", "cpA", nullptr));
    ASSERT_EQ(s.GetJobs().GetJobs().size(), 1u);
    EXPECT_EQ(s.GetJobs().GetJobs()[0].GetItem(), "cpA");
}

// Errors go to the log at level 1. A request that yields no jobs logs its reason, skips the index
// page and still ends with a closing line.
TEST_F(SheetFixture, RunReportLines) {
    struct Case {
        const char* name;
        int32_t type;
        const char* set;
        std::vector<std::string> errors;
        const char* last;
    };
    const Case cases[] = {
        {"device",
         drf::kReportDevice,
         "a/alpha",
         {"reporting devices is not yet supported"},
         "Done with error(s)"},
        {"unknown set",
         drf::kReportSet,
         "x/none",
         {"Cannot find a set with simple name x/none"},
         "Done with error(s)"},
        {"set", drf::kReportSet, "a/alpha", {}, "Done."},
        {"catalog", drf::kReportCatalog, "", {}, "Done."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is replaced before Request, because the catalog built there keeps the state it
        // is given. The window is shared by the rows, so its log is cleared by hand.
        state = std::make_shared<CatalogState>();
        state->Add(kSetA, "a/alpha");
        ui.logs.clear();
        Request(c.type, c.set).RunReport();
        EXPECT_EQ(LinesOfLevel(1), c.errors);
        EXPECT_EQ(Lines().back(), c.last);
        EXPECT_EQ(state->indexWrites, c.errors.empty() ? 1 : 0);
        EXPECT_EQ(ui.waits, 0);
        // Make builds the new sheet before the assignment destroys the old one. Resetting here
        // keeps two sheets from living at once and competing to be the running report.
        sheet.reset();
    }
}

TEST_F(SheetFixture, ACatalogThatCannotBeOpenedIsNoSilentSuccess) {
    // Must be set before Request, since that is when the catalog is opened.
    state->openError = "File not found.";
    Request(drf::kReportCatalog).RunReport();
    EXPECT_EQ(LinesOfLevel(1),
              (std::vector<std::string>{"Cannot open the catalog /cat: File not found."}));
    EXPECT_EQ(Lines().back(), "Done with error(s)");
    // What there is to report (the index page) is still written.
    EXPECT_EQ(state->indexWrites, 1);
}

TEST_F(SheetFixture, PassesRunInOrder) {
    FakeSet& set = state->Add(kSetA, "a/alpha");
    // Resolving is repeated until a round adds no jobs: the first round reports 2 new ones, the
    // second 0, hence two "resolve" calls below.
    set.newJobs = {2, 0};
    CSheet& s = Request(drf::kReportSet, "a/alpha");
    s.RunReport();
    // The order matters as a whole: the set is applied, loaded and prepared before it is resolved,
    // and no kind is reported until resolving has settled.
    EXPECT_EQ(set.calls, (std::vector<std::string>{"apply", "load 1 *", "prepare", "resolve",
                                                   "resolve", "report 1 mode 1", "report 2 mode 1",
                                                   "report 3 mode 1", "report 4 mode 1"}));
    EXPECT_EQ(state->indexTitle, "the title");
}

// Abort in the report pass ends the run, so no index page is written that would link to reports
// left unfinished.
TEST_F(SheetFixture, AnAbortedPassEndsWithErrors) {
    FakeSet& set = state->Add(kSetA, "a/alpha");
    set.reportResults = {false};
    ui.answers = {Answer::Abort};
    Request(drf::kReportSet, "a/alpha").RunReport();
    EXPECT_EQ(Lines().back(), "Done with error(s)");
    EXPECT_EQ(state->indexWrites, 0);
}

TEST_F(SheetFixture, TalvoWritesNoIndexAndLaunchesNothing) {
    state->Add(kSetA, "a/alpha");
    CSheet& s = Request(drf::kReportSet, "a/alpha");
    s.GetPreferences().SetTargetPlatform("Talvo");
    // The launches are switched on and the editor path is filled in, so their absence is due to
    // the target and not to the preferences.
    s.GetPreferences().SetAutoLaunch(true);
    s.GetPreferences().SetLaunchPml(true);
    s.GetPreferences().SetPmlPath("/usr/bin/pemlin");
    s.RunReport();
    // The script output is opened and closed once for the run, not once per set or kind.
    EXPECT_EQ(state->scriptInits, 1);
    EXPECT_EQ(state->scriptEnds, 1);
    EXPECT_EQ(state->indexWrites, 0);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(opener.programs.empty());
    EXPECT_EQ(Lines().back(), "Done.");
    EXPECT_EQ(state->sets[0]->calls.back(), "report 4 mode 2");
}

TEST_F(SheetFixture, AnItemLeftWithoutItsModuleFailsItsJob) {
    state->Add(kSetA, "a/alpha");
    // This failure does not come from a kind's own result, so all four kinds still run before the
    // job is declared failed.
    state->sets[0]->scriptFailure = "UNVT_b gets no script module";
    CSheet& s = Request(drf::kReportSet, "a/alpha");
    s.GetPreferences().SetTargetPlatform("talvo");
    ui.answers = {Answer::Abort};
    s.RunReport();
    // Every kind was written; the job asks what to do with the reason, and Abort ends the run
    // with errors.
    EXPECT_EQ(state->sets[0]->calls.back(), "report 4 mode 2");
    ASSERT_EQ(ui.prompts.size(), 1u);
    // Searches for the reason, because the prompt wraps it in the general text about aborting,
    // ignoring or retrying.
    EXPECT_NE(ui.prompts[0].find("UNVT_b gets no script module"), std::string::npos)
        << ui.prompts[0];
    EXPECT_EQ(Lines().back(), "Done with error(s)");
}

TEST_F(SheetFixture, AFailedIndexPageEndsWithErrorsAndLaunchesNothing) {
    state->Add(kSetA, "a/alpha");
    // The reports themselves succeed here; only the index page fails. That alone is enough to hold
    // back the browser, which would have no page to show.
    state->indexResult = false;
    CSheet& s = Request(drf::kReportSet, "a/alpha");
    s.GetPreferences().SetAutoLaunch(true);
    s.RunReport();
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(Lines().back(), "Done with error(s)");
}

TEST_F(SheetFixture, LaunchesTheEditorThenTheBrowser) {
    state->Add(kSetA, "a/alpha");
    CSheet& s = Request(drf::kReportSet, "a/alpha");
    CPersist& prefs = s.GetPreferences();
    // The space, semicolon and quotes would be split or interpreted by a shell. They must reach
    // the editor and the browser unchanged.
    prefs.SetOutputFolder("/out put;'\"");
    prefs.SetAutoLaunch(true);
    prefs.SetLaunchPml(true);
    prefs.SetPmlPath("/opt/pemlin");
    s.RunReport();
    ASSERT_EQ(opener.programs, (std::vector<std::string>{"/opt/pemlin"}));
    // The path goes as one argument, unquoted.
    EXPECT_EQ(opener.programArguments[0],
              (std::vector<std::string>{"/out put;'\"/" + std::string(kSetA) + "/usage.xml"}));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"/out put;'\"/index.html"}));
    EXPECT_EQ(Lines().back(), "Done.");
}

// Launching the editor is wanted but no path is set. The editor is passed over without an error
// and the browser still opens.
TEST_F(SheetFixture, AnEmptyEditorPathStillOpensTheBrowser) {
    state->Add(kSetA, "a/alpha");
    CSheet& s = Request(drf::kReportSet, "a/alpha");
    s.GetPreferences().SetAutoLaunch(true);
    s.GetPreferences().SetLaunchPml(true);
    s.RunReport();
    EXPECT_TRUE(opener.programs.empty());
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(Lines().back(), "Done.");
}

TEST_F(SheetFixture, LaunchFailuresGiveTheirReasons) {
    struct Case {
        int32_t result;
        const char* reason;
    };
    // Several codes share a reason, for example 5 and 26 both give "Access denied". Codes 0 and 1
    // have none, so the message ends right after its lead-in.
    const Case cases[] = {
        {2, "File not found"},
        {3, "File not found"},
        {5, "Access denied"},
        {26, "Access denied"},
        {8, "Lack of resources"},
        {11, "Bad file type association"},
        {27, "Bad file type association"},
        {31, "Bad file type association"},
        {32, "Bad file type association"},
        {28, "DDE transaction failure"},
        {29, "DDE transaction failure"},
        {30, "DDE transaction failure"},
        {0, ""},
        {1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        ui.logs.clear();
        ui.boxes.clear();
        opener.documentResult = c.result;
        opener.programResult = c.result;
        // No request is made: both launches work from the preferences alone, so each can be called
        // on its own.
        CSheet& s = Make();
        s.GetPreferences().SetOutputFolder("/out");
        EXPECT_FALSE(s.LaunchBrowser());
        std::string browser = std::string(
                                  "Cannot launch the default browser for the root index "
                                  "file (/out/index.html)\r\nReason given: ") +
                              c.reason;
        EXPECT_FALSE(s.LaunchHintEditor("/opt/pemlin"));
        std::string editor = std::string("Cannot launch /opt/pemlin: ") + c.reason;
        // Each failure is shown in a box and logged at level 0 with the same text, the browser's
        // first because it was launched first.
        EXPECT_EQ(ui.boxes, (std::vector<std::string>{browser, editor}));
        EXPECT_EQ(LinesOfLevel(0), (std::vector<std::string>{browser, editor}));
        sheet.reset();
    }
}

TEST_F(SheetFixture, TheBrowserOpensOnlyAPageOfTheOutputFolder) {
    // The names fail for a path separator, for a missing or wrong ending, or for being empty.
    // "index.html.txt" shows that .html has to be the end of the name and not just part of it.
    for (const char* name :
         {"../index.html", "sub/index.html", "run.sh", "x.desktop", "", "..", "index.html.txt"}) {
        SCOPED_TRACE(name);
        opener.opened.clear();
        ui.boxes.clear();
        CSheet& s = Make();
        s.GetPreferences().SetOutputFolder("/out");
        s.GetPreferences().SetRootIndex(name);
        // The name is checked before the opener is called, so nothing is opened even though the
        // fake opener would accept it.
        EXPECT_FALSE(s.LaunchBrowser());
        EXPECT_TRUE(opener.opened.empty());
        // The reason says what is wrong with the name, not that an association is missing.
        EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                                "Cannot launch the default browser for the root index file (/out/" +
                                std::string(name) +
                                ")\r\nReason given: The start page name is not a file name "
                                "ending in .htm or .html"}));
        sheet.reset();
    }
    CSheet& s = Make();
    s.GetPreferences().SetOutputFolder("/out");
    // The ending is compared without regard to case, and the name need not be index.
    s.GetPreferences().SetRootIndex("Default.HTM");
    EXPECT_TRUE(s.LaunchBrowser());
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"/out/Default.HTM"}));
}

// A set whose report throws, as a broken model might.
class ThrowingSet : public FakeSet {
public:
    using FakeSet::FakeSet;
    // Throws where a failing set would return false, so the error skips the retry, ignore or abort
    // prompt and has to be caught further up.
    bool ReportKind(uint32_t, int, std::string*) override { throw std::runtime_error("boom"); }
};

TEST_F(SheetFixture, AnExceptionOnTheWorkerIsReportedAndFinishStillComes) {
    // Put into the state directly, because state->Add would create a plain FakeSet.
    state->sets.push_back(std::make_unique<ThrowingSet>(kSetA, "a/alpha"));
    CSheet& s = Request(drf::kReportSet, "a/alpha");
    ASSERT_TRUE(s.StartWorker());
    // A second start is refused until the first worker is joined. The worker may already have
    // ended by now, so having finished is not enough to allow another.
    EXPECT_FALSE(s.StartWorker());
    // Joining comes before the checks: the finish count is read without a lock, and the worker
    // must have stopped writing it.
    s.JoinWorker();
    EXPECT_EQ(ui.finishes, 1);
    EXPECT_TRUE(s.GetProgressPage().IsFinished());
    EXPECT_EQ(LinesOfLevel(1), (std::vector<std::string>{"Error: the report stopped: boom"}));
    EXPECT_EQ(Lines().back(), "Done with error(s)");
}

}  // namespace
}  // namespace wizardtest
