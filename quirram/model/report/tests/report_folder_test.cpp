// Tests of sets of one program ID and scope, which share a report folder: the first keeps it,
// a later one gets no report and no section of the index page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../../sets/tests/sets_fixture.h"
#include "quirram/model/report/index_page.h"
#include "quirram/model/report/report_folder.h"
#include "quirram/model/report/report_run.h"
#include "report_support.h"

namespace {

using setstest::FixtureSet;

const std::string kAlpha = "alpha 80:01:23:00:00:00:00:00-3";
const std::string kBeta = "beta 80:01:23:00:00:00:00:00-3";
const std::string kGamma = "gamma 80:01:29:00:00:00:00:00-3";

// Two sets of one program ID and scope in folders of their own (a copy given another name),
// each with an item of its own, and a set of another program ID.
std::vector<FixtureSet> SharedSets() {
    FixtureSet alpha{"one", "alpha", "80:01:23:00:00:00:00:00", 3};
    alpha.nvts = {1};
    FixtureSet beta{"two", "beta", "80:01:23:00:00:00:00:00", 3};
    beta.nvts = {7};
    return {alpha, beta, {"three", "gamma", "80:01:29:00:00:00:00:00", 3}};
}

class ReportFolder : public ::testing::Test {
protected:
    void SetUp() override {
        setstest::writeCatalog(catalogDir.path(), SharedSets());
        ASSERT_TRUE(catalog.Open(catalogDir.path(), 1));
        reporttest::UseOutput(prefs, output.path());
    }

    std::string Folder() const { return output.path() + "/8001230000000000-3"; }

    reporttest::FixedXmlClock clock;
    setstest::FakeFactory factory;
    testsupport::TempDir catalogDir;
    testsupport::TempDir output;
    drf::CCatalog catalog;
    CPersist prefs;
};

TEST_F(ReportFolder, TheFirstSetKeepsTheFolderAndTheLaterOneFailsNamingBoth) {
    std::string err;
    std::vector<quirram::CReportRun::Line> lines;
    EXPECT_FALSE(reporttest::RunCatalogReport(catalog, prefs, &err, lines));
    const std::string text = "resource file set " + kBeta + " gets no report: its report folder " +
                             Folder() + " is the one of resource file set " + kAlpha + ".";
    EXPECT_EQ(err, text);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&](const auto& l) { return l.level == 1 && l.text == "Error: " + text; }),
        1);
    // The folder holds the first set's report only, and the other set of the catalog is
    // reported as ever.
    std::string nvs = testsupport::readFile(Folder() + "/nvs.xml");
    EXPECT_NE(nvs.find("nvt1"), std::string::npos) << nvs;
    EXPECT_EQ(nvs.find("nvt7"), std::string::npos) << nvs;
    EXPECT_TRUE(std::filesystem::exists(output.path() + "/8001290000000000-3/nvs.xml"));

    // The index page leaves out the set that has no report.
    std::string page = quirram::BuildRootIndex(catalog, prefs, 0, "t", reporttest::FixedClock());
    EXPECT_NE(page.find("<h2>Alpha 80:01:23:00:00:00:00:00-3</h2>"), std::string::npos);
    EXPECT_NE(page.find("<h2>Gamma 80:01:29:00:00:00:00:00-3</h2>"), std::string::npos);
    EXPECT_EQ(page.find("Beta"), std::string::npos) << page;
}

TEST_F(ReportFolder, AnotherSetOfTheIdentityTakesTheFolderOnlyWhereNoEarlierOneReportsInto) {
    // Of the sets that report locally and hold items, the first in catalog order has the
    // folder.
    struct Case {
        const char* name;
        bool alphaExcluded;
        bool alphaRemote;
        int32_t type;  // 0 the catalog, 1 the set beta alone
        const std::string& holder;
    };
    const Case cases[] = {
        {"whole catalog", false, false, 0, kAlpha},
        {"first set excluded", true, false, 0, kBeta},
        {"first set remote", false, true, 0, kBeta},
        {"later set alone", false, false, 1, kBeta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir out;
        drf::CCatalog fresh;
        ASSERT_TRUE(fresh.Open(catalogDir.path(), 1));
        CPersist p;
        reporttest::UseOutput(p, out.path());
        p.SetExclude(kAlpha, c.alphaExcluded);
        p.SetLocal(kAlpha, !c.alphaRemote);
        p.SetHref(kAlpha, "http://example.invalid/alpha");
        quirram::CReportRun run(fresh, p);
        run.SetClock(&reporttest::FixedClock);
        std::string err;
        const bool ok =
            run.Run(c.type, c.type == 0 ? "" : catalogDir.path() + "/two/beta", "", &err);
        EXPECT_EQ(ok, c.holder == kBeta) << err;
        for (const char* label : {kAlpha.c_str(), kBeta.c_str()}) {
            const drf::CSet* set = fresh.FindSet(label);
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(quirram::ReportFolderHolder(fresh, *set).GetLabel(),
                      set->IsLocal() && !set->IsExcluded() ? c.holder : std::string(label));
        }
        std::string nvs = testsupport::readFile(out.path() + "/8001230000000000-3/nvs.xml");
        EXPECT_EQ(nvs.find("nvt7") != std::string::npos, c.holder == kBeta) << nvs;
        EXPECT_EQ(nvs.find("nvt1") != std::string::npos, c.holder == kAlpha) << nvs;
    }
}

TEST(ReportFolderCopies, CopiesInOtherFoldersAreReportedApart) {
    // A copy of a set in another folder keeps its file names and program ID, and so its label
    // and its report folder: each copy reports alone, and in a catalog report the first one
    // keeps the folder and the later one is named by its simple name.
    const std::string kLabel = "tessaro 80:04:56:21:00:00:00:00-4";
    testsupport::TempDir catalogDir;
    FixtureSet first{"one/tessaro", "tessaro", "80:04:56:21:00:00:00:00", 4};
    first.nvts = {1};
    FixtureSet second{"two/tessaro", "tessaro", "80:04:56:21:00:00:00:00", 4};
    second.nvts = {7};
    setstest::writeCatalog(catalogDir.path(), {first, second});
    const std::string one = catalogDir.path() + "/one/tessaro/tessaro";
    const std::string two = catalogDir.path() + "/two/tessaro/tessaro";
    struct Case {
        const char* name;
        int32_t type;  // 0 the catalog, 1 one set alone
        std::string setName;
        bool ok;
        const char* item;
    };
    const Case cases[] = {
        {"whole catalog", 0, "", false, "nvt1"},
        {"first alone", 1, one, true, "nvt1"},
        {"later alone", 1, two, true, "nvt7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setstest::FakeFactory factory;
        testsupport::TempDir out;
        drf::CCatalog catalog;
        ASSERT_TRUE(catalog.Open(catalogDir.path(), 1));
        CPersist p;
        reporttest::UseOutput(p, out.path());
        quirram::CReportRun run(catalog, p);
        run.SetClock(&reporttest::FixedClock);
        std::string err;
        EXPECT_EQ(run.Run(c.type, c.setName, "", &err), c.ok) << err;
        const std::string folder = out.path() + "/8004562100000000-4";
        std::string nvs = testsupport::readFile(folder + "/nvs.xml");
        EXPECT_NE(nvs.find(c.item), std::string::npos) << nvs;
        EXPECT_EQ(nvs.find(std::string(c.item) == "nvt1" ? "nvt7" : "nvt1"), std::string::npos)
            << nvs;
        const std::string text = "resource file set " + kLabel + " (" + two +
                                 ") gets no report: its report folder " + folder +
                                 " is the one of resource file set " + kLabel + " (" + one + ").";
        size_t errors = 0;
        for (const auto& line : run.GetLines()) {
            errors += line.level == 1 && line.text == "Error: " + text ? 1 : 0;
        }
        EXPECT_EQ(errors, c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_EQ(err, text);
        }
    }
}

TEST_F(ReportFolder, ScriptModulesAreNotAskedAboutTheFolder) {
    // The script target writes packages, whose modules are claimed one by one.
    prefs.SetTargetPlatform("talvo");
    std::string err;
    std::vector<quirram::CReportRun::Line> lines;
    reporttest::RunCatalogReport(catalog, prefs, &err, lines);
    for (const auto& line : lines) {
        EXPECT_EQ(line.text.find("gets no report"), std::string::npos) << line.text;
    }
}

}  // namespace
