// Tests of the running-report services: the process-wide pointer, logging, jobs, web location.
#include "quirram/model/core/running_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quirram/model/core/recording_report.h"

using quirram::CRecordingReport;
using Line = CRecordingReport::Line;

TEST(RunningReport, NamedWhileTheReportLives) {
    EXPECT_EQ(quirram::GetRunningReport(), nullptr);
    {
        CRecordingReport report;
        EXPECT_EQ(quirram::GetRunningReport(), &report);
    }
    EXPECT_EQ(quirram::GetRunningReport(), nullptr);
}

TEST(RunningReport, ClearingOnlyRemovesItself) {
    CRecordingReport first;
    CRecordingReport second;  // a newer sheet names itself
    EXPECT_EQ(quirram::GetRunningReport(), &second);
    quirram::ClearRunningReport(&first);  // a stale sheet going away leaves the newer one
    EXPECT_EQ(quirram::GetRunningReport(), &second);
    quirram::ClearRunningReport(&second);
    EXPECT_EQ(quirram::GetRunningReport(), nullptr);
}

TEST(RunningReport, LogFormatsAndKeepsTheLevel) {
    CRecordingReport report;
    quirram::Log(0, "Start generating %s", "/out/nvs.xml");
    quirram::Log(1, "Warning: %u of %d", 3u, 4);
    quirram::LogText(1, "100% complete %s");  // a finished text is not a format
    quirram::LogId(1, 130, 29);
    const std::vector<Line> expected = {
        {0, "Start generating /out/nvs.xml"},
        {1, "Warning: 3 of 4"},
        {1, "100% complete %s"},
        {1, "Unknown error, code 29."},
    };
    EXPECT_EQ(report.lines, expected);
}

TEST(RunningReport, WithoutAReportNothingHappens) {
    quirram::Log(0, "dropped %s", "x");
    quirram::LogText(1, "dropped");
    quirram::LogId(1, 101);
    alignas(16) char storage[16];
    EXPECT_FALSE(quirram::AddJob(*reinterpret_cast<drf::CSet*>(storage), 6, "SNVT_temp"));
}

TEST(RunningReport, JobsReachTheReport) {
    CRecordingReport report;
    alignas(16) char storage[16];
    auto& set = *reinterpret_cast<drf::CSet*>(storage);  // only its address is kept
    EXPECT_TRUE(quirram::AddJob(set, 6, "SNVT_temp"));
    report.acceptJobs = false;
    EXPECT_FALSE(quirram::AddJob(set, 100, "switch_state_t"));
    ASSERT_EQ(report.jobs.size(), 2u);
    EXPECT_EQ(report.jobs[0].set, &set);
    EXPECT_EQ(report.jobs[0].reportType, 6);
    EXPECT_EQ(report.jobs[1].itemName, "switch_state_t");
}

TEST(StringTable, KnownAndUnknownIds) {
    EXPECT_EQ(quirram::LoadString(101), "No error.");
    EXPECT_EQ(quirram::LoadString(129), "String service failure.");
    EXPECT_EQ(quirram::LoadString(99999), "");
    EXPECT_EQ(quirram::LoadStringView(129), "String service failure.");
    EXPECT_EQ(quirram::LoadStringView(99999), "");
}

namespace {

struct FakeRegistry {
    bool present = true;
    std::string value;
    int reads = 0;

    quirram::CStdWebLocation::Reader reader() {
        return [this](const std::string& key, const std::string& name, std::string& out) {
            ++reads;
            EXPECT_EQ(key, quirram::kSnapInKey);
            EXPECT_EQ(name, "std-web");
            if (present) {
                out = value;
            }
            return present;
        };
    }
};

}  // namespace

TEST(StdWebLocation, AppendsTheRelativePath) {
    struct Case {
        const char* stored;
        const char* relative;
        const char* expected;
    };
    const Case cases[] = {
        {"http://x/", "templates", "http://x/templates"},
        {"http://x", "templates", "http://x/templates"},
        {"http://x", "/t", "http://x/t"},
        {"http://x/", "/t", "http://x//t"},
        {"http://x", nullptr, "http://x"},
        {"http://x", "", "http://x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " + " + (c.relative ? c.relative : "(none)"));
        FakeRegistry registry;
        registry.value = c.stored;
        quirram::CStdWebLocation location(registry.reader());
        EXPECT_EQ(location.Get(c.relative), c.expected);
    }
}

TEST(StdWebLocation, ReadOnceThenKept) {
    FakeRegistry registry;
    registry.value = "https://types.example/";
    quirram::CStdWebLocation location(registry.reader());
    EXPECT_EQ(location.Get(), "https://types.example/");
    registry.value = "https://changed/";
    EXPECT_EQ(location.Get("a"), "https://types.example/a");
    EXPECT_EQ(registry.reads, 1);
}

TEST(StdWebLocation, MissingOrEmptyValueGivesTheDefault) {
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "empty value" : "missing value");
        FakeRegistry registry;
        registry.present = present;
        quirram::CStdWebLocation location(registry.reader());
        EXPECT_EQ(location.Get(), quirram::kDefaultStdWebHref);
        EXPECT_EQ(location.Get("templates"),
                  std::string(quirram::kDefaultStdWebHref) + "/templates");
        EXPECT_EQ(registry.reads, 1);
    }
}
