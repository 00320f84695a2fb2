// Report jobs: what covers what, their descriptions and the passes with scripted answers.
#include <gtest/gtest.h>

#include "fakes.h"
#include "quirram/model/core/recording_report.h"
#include "quirram/wizard/report_job.h"

namespace wizardtest {
namespace {

// Checks the rules by which a report job covers another, the text a job gives for itself, and the
// load, resolve and report passes over a job list. The coverage tests build bare jobs with Job()
// and compare them directly. The pass tests use PassFixture, whose fake sets return scripted
// results and log their calls, while a scripted window answers the failure prompts. A test
// therefore prepares results and answers first, runs a pass, then reads the calls, prompts and
// recorded lines.
const char* const kSetA = "alpha 80:00:01:00:00:00:00:00-3";
const char* const kSetB = "beta 80:00:02:00:00:00:00:00-3";

// A null set gives the default identity, which the catalog jobs use. No set object is attached
// here, so such jobs can be compared, described and queued, but a job for a kind fails to resolve,
// as AJobWithoutASetDoesNotResolve shows.
CReportJob Job(const char* set, int32_t type, const char* item = "*") {
    return CReportJob(set != nullptr ? CId(set) : CId(), type, item);
}

// Coverage has a direction: the queued job is asked whether it makes the offered one needless. A
// wider job covers a narrower one and never the reverse, which is why several pairs appear both
// ways round.
TEST(ReportJob, Covers) {
    struct Case {
        const char* name;
        CReportJob queued;
        CReportJob offered;
        bool covers;
    };
    // The widths run from catalog to set to all of a kind to one item. For example, all nvts of
    // alpha cover nvt x of alpha, but not cpt x, whose kind differs, and not the alpha set job,
    // which is wider.
    const Case cases[] = {
        {"catalog covers any", Job(nullptr, drf::kReportCatalog), Job(kSetB, drf::kReportNvt, "x"),
         true},
        {"set covers its items", Job(kSetA, drf::kReportSet), Job(kSetA, drf::kReportNvt, "x"),
         true},
        {"set does not cover another set", Job(kSetA, drf::kReportSet),
         Job(kSetB, drf::kReportNvts), false},
        {"same type, same item", Job(kSetA, drf::kReportNvts), Job(kSetA, drf::kReportNvts), true},
        {"item names compare with case", Job(kSetA, drf::kReportNvt, "x"),
         Job(kSetA, drf::kReportNvt, "X"), false},
        {"all nvts cover one", Job(kSetA, drf::kReportNvts), Job(kSetA, drf::kReportNvt, "x"),
         true},
        {"all cpts cover one", Job(kSetA, drf::kReportCpts), Job(kSetA, drf::kReportCpt, "x"),
         true},
        {"all fpts cover one", Job(kSetA, drf::kReportFpts), Job(kSetA, drf::kReportFpt, "x"),
         true},
        {"all enums cover one", Job(kSetA, drf::kReportEnums), Job(kSetA, drf::kReportEnum, "x"),
         true},
        {"one does not cover all", Job(kSetA, drf::kReportNvt, "x"), Job(kSetA, drf::kReportNvts),
         false},
        {"a kind does not cover the set", Job(kSetA, drf::kReportNvts), Job(kSetA, drf::kReportSet),
         false},
        {"nvts do not cover a cpt", Job(kSetA, drf::kReportNvts), Job(kSetA, drf::kReportCpt, "x"),
         false},
        {"a set does not cover the catalog", Job(kSetA, drf::kReportSet),
         Job(nullptr, drf::kReportCatalog), false},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the EXPECT line is the same for each row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.queued.Covers(c.offered), c.covers);
    }
}

// Each row passes both a set and the item "n", so the expected text shows which of the two a type
// uses.
TEST(ReportJob, DescribesEveryType) {
    struct Case {
        int32_t type;
        const char* expected;
    };
    const std::string set = kSetA;
    // The catalog and device texts use the item and drop the set, the set and plural texts drop
    // the item, and the single item texts use both. An unknown type such as 77 gives an empty
    // string instead of failing.
    const Case cases[] = {
        {drf::kReportCatalog, "entire VESK catalog of n"},
        {drf::kReportSet, "resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {drf::kReportNvts,
         "all network variable types of resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {drf::kReportCpts,
         "all configuration property types of resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {drf::kReportFpts,
         "all functional profiles of resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {drf::kReportEnums,
         "all enumeration types of resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {drf::kReportNvt,
         "network variable type n of resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {drf::kReportCpt,
         "configuration property type n of resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {drf::kReportFpt,
         "functional profile n of resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {drf::kReportDevice, "device n"},
        {drf::kReportEnum,
         "enumeration type n of resource file set alpha 80:00:01:00:00:00:00:00-3"},
        {77, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Job(kSetA, c.type, "n").Describe(), c.expected);
    }
}

// The test compares numbers with each other and not with fixed values, because jobs made by
// earlier tests in the same process have already moved the counter on.
TEST(ReportJob, NumbersKeepCountingAndCopiesKeepTheirs) {
    CReportJob first = Job(kSetA, drf::kReportSet);
    CReportJob second = Job(kSetA, drf::kReportSet);
    CReportJob copy = first;
    // Holds only while no other job is constructed between these two, so keep the two declarations
    // next to each other.
    EXPECT_EQ(second.GetNumber(), first.GetNumber() + 1);
    EXPECT_EQ(copy.GetNumber(), first.GetNumber());
}

// Add asks whether a job already queued covers the new one and returns false when it does, leaving
// the list as it was.
TEST(ReportJobs, AddKeepsOnlyWhatIsNotCovered) {
    CReportJobs jobs;
    EXPECT_TRUE(jobs.Add(Job(kSetA, drf::kReportSet)));
    // Each of the four kinds is narrower than the queued set job of alpha, so none is added.
    for (int32_t type : {drf::kReportNvts, drf::kReportCpts, drf::kReportFpts, drf::kReportEnums}) {
        EXPECT_FALSE(jobs.Add(Job(kSetA, type)));
    }
    EXPECT_TRUE(jobs.Add(Job(kSetB, drf::kReportNvt, "x")));
    // The catalog job is wider than both queued jobs. It is accepted, and the narrower jobs queued
    // before it stay in the list.
    EXPECT_TRUE(jobs.Add(Job(nullptr, drf::kReportCatalog)));
    EXPECT_FALSE(jobs.Add(Job(kSetB, drf::kReportCpt, "y")));
    // The three are the alpha set, nvt x of beta and the catalog; the five refused jobs left no
    // trace.
    EXPECT_EQ(jobs.GetJobs().size(), 3u);
}

// Jobs of several sets queued in turn: a new job is checked against every queued job of its own
// set, wherever they stand in the queue, and against none of the others.
TEST(ReportJobs, AddChecksEveryQueuedJobOfTheSameSet) {
    const char* const kSetC = "gamma 80:00:03:00:00:00:00:00-3";
    CReportJobs jobs;
    // The jobs of alpha stand first and third with beta between them, so a check that looked only
    // at the newest job, or stopped at the first one of the set, would miss a match.
    ASSERT_TRUE(jobs.Add(Job(kSetA, drf::kReportNvts)));
    ASSERT_TRUE(jobs.Add(Job(kSetB, drf::kReportSet)));
    ASSERT_TRUE(jobs.Add(Job(kSetA, drf::kReportCpt, "c")));
    ASSERT_TRUE(jobs.Add(Job(kSetC, drf::kReportNvt, "n")));
    struct Case {
        const char* name;
        CReportJob offered;
        bool added;
    };
    // Rows marked true really enter the queue and stay there for the rows after them, so a new row
    // has to be judged against the grown list and also changes the final count.
    const Case cases[] = {
        {"item of a kind queued first", Job(kSetA, drf::kReportNvt, "x"), false},
        {"the same item queued later", Job(kSetA, drf::kReportCpt, "c"), false},
        {"another item of that kind", Job(kSetA, drf::kReportCpt, "d"), true},
        {"anything of a queued set", Job(kSetB, drf::kReportEnum, "e"), false},
        {"an item queued for another set", Job(kSetC, drf::kReportCpt, "c"), true},
        {"a kind whose item is queued", Job(kSetC, drf::kReportNvts), true},
        {"a set not queued", Job("delta 80:00:04:00:00:00:00:00-3", drf::kReportNvt, "n"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jobs.Add(c.offered), c.added) << c.name;
    }
    // Once the catalog is queued it covers whatever is offered later, including a second catalog
    // job.
    ASSERT_TRUE(jobs.Add(Job(nullptr, drf::kReportCatalog)));
    EXPECT_FALSE(jobs.Add(Job(kSetA, drf::kReportCpt, "z")));
    EXPECT_FALSE(jobs.Add(Job(nullptr, drf::kReportCatalog)));
    // Four jobs from the setup, four rows that were accepted and the catalog job make nine.
    EXPECT_EQ(jobs.GetJobs().size(), 4u + 4u + 1u);
}

// The fake catalog and the test share one state, so sets added through state are the ones the
// passes work on. The state must stay declared before the catalog, which is initialised from it.
// The report object is passed to no call, yet the lines logged by the passes arrive in it while it
// lives.
struct PassFixture : ::testing::Test {
    std::shared_ptr<CatalogState> state = std::make_shared<CatalogState>();
    FakeCatalog catalog{state};
    ScriptedUi ui;
    CRecordingReport report;
    CPersist prefs;
    CReportJobs jobs;

    // Takes the identity from the set and attaches the set itself by address, so the set has to
    // outlive the job. Attaching also selects the job's kind in the set, which
    // SetSetSelectsTheKind checks.
    CReportJob SetJob(FakeSet& set, int32_t type, const char* item = "*") {
        CReportJob job(set.GetIdentity(), type, item);
        job.SetSet(&set);
        return job;
    }
    // Keeps just the text of the recorded lines, in the order they were logged.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& l : report.lines) {
            out.push_back(l.text);
        }
        return out;
    }
};

// With no jobs there is nothing to fail, so the passes return true and ask nothing. The null error
// pointer is accepted as well.
TEST_F(PassFixture, EmptyListPassesSucceed) {
    uint32_t count = 0;
    EXPECT_TRUE(jobs.Load(ui, catalog, prefs, nullptr));
    EXPECT_TRUE(jobs.Resolve(ui, catalog, prefs, count, nullptr));
    EXPECT_TRUE(jobs.Report(ui, catalog, prefs, nullptr));
    EXPECT_TRUE(ui.prompts.empty());
}

TEST_F(PassFixture, RetryRepeatsAndIgnoreGoesOn) {
    FakeSet& set = state->Add(kSetA, "a/alpha");
    // One result is used up per attempt: the first run and both retries fail, and the third
    // answer, Ignore, lets the pass go on and return true.
    set.resolveResults = {false, false, false};
    ui.answers = {Answer::Retry, Answer::Retry, Answer::Ignore};
    ASSERT_TRUE(jobs.Add(SetJob(set, drf::kReportSet)));
    uint32_t count = 0;
    EXPECT_TRUE(jobs.Resolve(ui, catalog, prefs, count, nullptr));
    EXPECT_EQ(std::count(set.calls.begin(), set.calls.end(), "resolve"), 3);
    ASSERT_EQ(ui.prompts.size(), 3u);
    // The prompt carries the job's own description and the reason handed back by the set, here the
    // fake's "it broke".
    EXPECT_EQ(ui.prompts[0],
              "Resolving dependencies and references for resource file set " + std::string(kSetA) +
                  " failed.\r\nReason given: it broke\r\rYou may abort altogether, ignore the "
                  "failure and continue with the remaining parts, or fix the problem and retry.");
    std::string description = "resource file set " + std::string(kSetA);
    // Each attempt logs its own start and each answer logs what it led to, so three attempts and
    // three answers give six lines in turn.
    EXPECT_EQ(
        Lines(),
        (std::vector<std::string>{
            "Resolve reference " + description,
            "Re-run dependency resolver for job " + description + " upon user request",
            "Resolve reference " + description,
            "Re-run dependency resolver for job " + description + " upon user request",
            "Resolve reference " + description,
            "Continue resolving after failed component (" + description + ") upon user request",
        }));
}

TEST_F(PassFixture, AbortEndsThePass) {
    FakeSet& a = state->Add(kSetA, "a/alpha");
    FakeSet& b = state->Add(kSetB, "b/beta");
    // Only the job of alpha is scripted to fail; beta is there to show whether the pass goes on
    // after the answer.
    a.reportResults = {false};
    ui.answers = {Answer::Abort};
    jobs.Add(SetJob(a, drf::kReportNvts));
    jobs.Add(SetJob(b, drf::kReportNvts));
    EXPECT_FALSE(jobs.Report(ui, catalog, prefs, nullptr));
    // Abort ends the whole pass and not just the failed job, so beta is never reached and the pass
    // returns false.
    EXPECT_TRUE(b.calls.empty());
    EXPECT_EQ(Lines().back(), "Report aborted upon user request");
    // The failure is logged at index 1, before the prompt is answered, so the reason is recorded
    // whatever the user chooses.
    EXPECT_EQ(Lines()[1], "Completed reporting all network variable types of resource file set " +
                              std::string(kSetA) + " with error: it broke");
}

// When a set returns false from its load, the load pass still succeeds. No prompt appears, the set
// is loaded once without a retry, and only the starting line is logged.
TEST_F(PassFixture, ASetsLoadAnswerIsNotAFailure) {
    FakeSet& set = state->Add(kSetA, "a/alpha");
    set.loadResults = {false};
    jobs.Add(SetJob(set, drf::kReportSet));
    EXPECT_TRUE(jobs.Load(ui, catalog, prefs, nullptr));
    EXPECT_TRUE(ui.prompts.empty());
    EXPECT_EQ(set.calls, (std::vector<std::string>{"load 1 *"}));
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Loading resource file set " + std::string(kSetA)}));
}

TEST_F(PassFixture, JobsAppendedDuringAPassAreVisited) {
    FakeSet& a = state->Add(kSetA, "a/alpha");
    FakeSet& b = state->Add(kSetB, "b/beta");
    jobs.Add(SetJob(a, drf::kReportNvts));
    // The first job's resolution queues a dependency, as a set's resolver does through AddJob.
    a.newJobs = {1};
    // This runs inside Resolve and appends to the list being walked. The pass must therefore cope
    // with the list growing under it; an iterator or reference kept across the call could be left
    // dangling if the storage moves.
    a.onResolve = [&] { EXPECT_TRUE(jobs.Add(SetJob(b, drf::kReportNvt, "x"))); };
    uint32_t count = 0;
    EXPECT_TRUE(jobs.Resolve(ui, catalog, prefs, count, nullptr));
    // The count is what the sets say they added: one from alpha and none from beta, which has no
    // scripted number.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(b.calls, (std::vector<std::string>{"resolve"}));
}

// The target name is matched without regard to case and picks the mode: 1 for xml, 2 for talvo.
// The job type picks the kinds to report, and a single item goes to the same kind as its plural.
TEST_F(PassFixture, ReportModesAndTargets) {
    struct Case {
        const char* target;
        int32_t type;
        bool ok;
        std::vector<std::string> calls;
    };
    // A set job reports kinds 1 to 4 in that order, while an fpts job makes the single call for
    // kind 4. The last two rows fail before the set is called at all.
    const Case cases[] = {
        {"XML",
         drf::kReportSet,
         true,
         {"report 1 mode 1", "report 2 mode 1", "report 3 mode 1", "report 4 mode 1"}},
        {"talvo", drf::kReportNvts, true, {"report 1 mode 2"}},
        {"xml", drf::kReportCpt, true, {"report 2 mode 1"}},
        {"xml", drf::kReportFpts, true, {"report 4 mode 1"}},
        {"xml", drf::kReportEnum, true, {"report 3 mode 1"}},
        {"html", drf::kReportSet, false, {}},
        {"xml", drf::kReportDevice, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.type));
        // A new set for each row keeps the calls of earlier rows out of the comparison; prefs is
        // shared, so the target is set anew as well.
        FakeSet set(kSetA, "a/alpha");
        prefs.SetTargetPlatform(c.target);
        CReportJob job = SetJob(set, c.type, "x");
        std::string err;
        EXPECT_EQ(job.Report(catalog, prefs, &err), c.ok);
        EXPECT_EQ(set.calls, c.calls);
        if (std::string(c.target) == "html") {
            EXPECT_EQ(err, "'html': no such target platform (should be 'xml' or 'talvo')");
        }
        if (c.type == drf::kReportDevice) {
            // The job's number is part of the message and depends on how many jobs were made
            // before, so the expected text is formatted at run time.
            EXPECT_EQ(err, platform::base::format("[%3d] Cannot report unsupported or unknown "
                                                  "report type ID 9 (0x9)",
                                                  job.GetNumber()));
        }
    }
}

TEST_F(PassFixture, ASetReportStopsAtTheFirstFailure) {
    FakeSet set(kSetA, "a/alpha");
    // Kind 1 succeeds and kind 2 fails, so kinds 3 and 4 are not tried. No target is set here, and
    // mode 1 in the calls shows that xml is the default.
    set.reportResults = {true, false};
    CReportJob job = SetJob(set, drf::kReportSet);
    EXPECT_FALSE(job.Report(catalog, prefs, nullptr));
    EXPECT_EQ(set.calls, (std::vector<std::string>{"report 1 mode 1", "report 2 mode 1"}));
}

TEST_F(PassFixture, ASetWhoseXmlFolderIsAnotherSetsWritesNothingAndFails) {
    // Script modules are claimed one by one instead: the folder is not asked about.
    struct Case {
        const char* target;
        int32_t type;
        bool ok;
        int folderAsks;
        std::vector<std::string> calls;
    };
    // The folder is asked about once per xml job and before any kind is reported: the set job
    // would report four kinds, yet it asks once and makes no report call.
    const Case cases[] = {
        {"xml", drf::kReportSet, false, 1, {}},
        {"xml", drf::kReportNvt, false, 1, {}},
        {"talvo", drf::kReportNvts, true, 0, {"report 1 mode 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.type));
        FakeSet set(kSetB, "b/beta");
        // A text here means the folder belongs to another set, and the same text comes back as the
        // job's error.
        set.othersFolder = "its report folder is the one of " + std::string(kSetA);
        prefs.SetTargetPlatform(c.target);
        std::string err;
        EXPECT_EQ(SetJob(set, c.type, "x").Report(catalog, prefs, &err), c.ok);
        EXPECT_EQ(set.folderAsks, c.folderAsks);
        EXPECT_EQ(set.calls, c.calls);
        EXPECT_EQ(err, c.ok ? "" : set.othersFolder);
    }
}

// Skipping counts as success: Report returns true without calling the set or logging a line, so a
// pass over such sets raises no prompt.
TEST_F(PassFixture, ExcludedOrRemoteSetsAreSkippedSilently) {
    FakeSet excluded(kSetA, "a/alpha");
    FakeSet remote(kSetB, "b/beta");
    // Preferences find a set by its identity text, so the key must be the same text the fake set
    // was built with.
    prefs.SetExclude(kSetA, true);
    prefs.SetLocal(kSetB, false);
    EXPECT_TRUE(SetJob(excluded, drf::kReportSet).Report(catalog, prefs, nullptr));
    EXPECT_TRUE(SetJob(remote, drf::kReportSet).Report(catalog, prefs, nullptr));
    EXPECT_TRUE(excluded.calls.empty());
    EXPECT_TRUE(remote.calls.empty());
    EXPECT_TRUE(report.lines.empty());
}

// The catalog job has no set identity. Looking up preferences for it with a call that creates
// missing entries would leave a nameless set behind, so the list is checked after all three steps.
TEST_F(PassFixture, TheCatalogJobLeavesNoPhantomSetInThePreferences) {
    CReportJob job = Job(nullptr, drf::kReportCatalog);
    uint32_t count = 0;
    EXPECT_TRUE(job.Load(catalog, prefs, nullptr));
    // Unlike a job for a kind, the catalog job resolves without a set attached.
    EXPECT_TRUE(job.Resolve(catalog, prefs, count, nullptr));
    EXPECT_TRUE(job.Report(catalog, prefs, nullptr));
    EXPECT_TRUE(prefs.GetSets().empty());
}

// The job knows the identity of alpha but has no set object, because SetSet was never called.
// Resolve then returns false and names the job by its number.
TEST_F(PassFixture, AJobWithoutASetDoesNotResolve) {
    CReportJob job = Job(kSetA, drf::kReportNvts);
    uint32_t count = 0;
    std::string err;
    EXPECT_FALSE(job.Resolve(catalog, prefs, count, &err));
    EXPECT_EQ(err, "No set associated with job " + std::to_string(job.GetNumber()));
}

TEST_F(PassFixture, SetSetSelectsTheKind) {
    FakeSet set(kSetA, "a/alpha");
    // The job is dropped at once, but the selection stays in the set, because SetSet makes it when
    // the set is attached and not when the job runs.
    SetJob(set, drf::kReportCpts);
    EXPECT_EQ(set.selected, (std::vector<int32_t>{drf::kReportCpts}));
}

}  // namespace
}  // namespace wizardtest
