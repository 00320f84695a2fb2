// The progress log: time stamps, newest first, kept lines and the error log file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fakes.h"
#include "quirram/wizard/progress_log.h"
#include "test_support.h"

namespace wizardtest {
namespace {

// New lines go on top, each with the time the clock had when it was added. The kept lines have no
// time and leave out level 0.
TEST(ProgressLog, ShowsNewestFirstWithTimeStamps) {
    FixedClock clock;
    CProgressLog log(clock);
    log.AddLogLine(0, "first");
    clock.hour = 13;
    clock.minute = 2;
    clock.second = 9;
    log.AddLogLine(1, "second");
    EXPECT_EQ(log.GetText(), "13:02:09 second\r\n08:31:05 first\r\n");
    EXPECT_EQ(log.GetNewestLine(), "13:02:09 second");
    EXPECT_EQ(log.GetKeptLines(), (std::vector<std::string>{"second"}));
}

// A view keeps its position in a ViewState and gets the lines added since its last update.
// `replace` tells it to drop what it shows, as at the first update and after Clear; otherwise the
// new text goes before the old, since the newest line is on top.
TEST(ProgressLog, AViewCatchesUpWithOnlyTheNewLines) {
    FixedClock clock;
    CProgressLog log(clock);
    CProgressLog::ViewState view;
    struct Step {
        const char* name;
        std::vector<std::string> add;
        bool clear;
        std::string text;
        bool replace;
    };
    const Step steps[] = {
        {"first update", {"a"}, false, "08:31:05 a\r\n", true},
        {"two more", {"b", "c"}, false, "08:31:05 c\r\n08:31:05 b\r\n", false},
        {"nothing new", {}, false, "", false},
        {"cleared, then one", {"d"}, true, "08:31:05 d\r\n", true},
        {"cleared to nothing", {}, true, "", true},
    };
    std::string shown;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Clear comes before the additions, so the fourth step holds d alone: the view must notice
        // the clearing although a line is there again.
        if (step.clear) {
            log.Clear();
        }
        for (const std::string& line : step.add) {
            log.AddLogLine(0, line);
        }
        CProgressLog::Update update = log.GetUpdate(view);
        EXPECT_EQ(update.text, step.text);
        EXPECT_EQ(update.replace, step.replace);
        shown = update.replace ? update.text : update.text + shown;
        EXPECT_EQ(shown, log.GetText());
    }
}

TEST(ProgressLog, KeepsEveryLevelButZero) {
    FixedClock clock;
    CProgressLog log(clock);
    log.AddLogLine(0, "info");
    log.AddLogLine(1, "warning");
    // The rule is a level other than 0, not one above it, so -1 is kept too.
    log.AddLogLine(-1, "odd");
    log.AddLogLine(2, "error");
    EXPECT_EQ(log.GetKeptLines(), (std::vector<std::string>{"warning", "odd", "error"}));
    log.Clear();
    EXPECT_TRUE(log.GetKeptLines().empty());
    EXPECT_EQ(log.GetText(), "");
}

TEST(ProgressLog, ErrorLogHoldsTheKeptLinesWithCrLf) {
    testsupport::TempDir dir;
    FixedClock clock;
    CProgressLog log(clock);
    log.AddLogLine(1, "Warning: one");
    log.AddLogLine(0, "information");
    // A line feed inside an entry is written as CR LF as well, so this entry takes two lines in
    // the file.
    log.AddLogLine(1, "two\nlines");
    ASSERT_TRUE(log.WriteErrorLog(dir.path()));
    EXPECT_EQ(testsupport::readFile(dir.path() + "/QuirramErrors.log"),
              "Warning: one\r\ntwo\r\nlines\r\n");
}

TEST(ProgressLog, NoKeptLineDeletesAnOldErrorLog) {
    testsupport::TempDir dir;
    std::string path = dir.path() + "/QuirramErrors.log";
    testsupport::writeFile(path, "stale\r\n");
    FixedClock clock;
    CProgressLog log(clock);
    log.AddLogLine(0, "Done.");
    EXPECT_TRUE(log.WriteErrorLog(dir.path()));
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
    // A missing file is no error either.
    EXPECT_TRUE(log.WriteErrorLog(dir.path()));
}

TEST(ProgressLog, AnUnwritableFolderLeavesTheOldLogAndSaysWhy) {
    testsupport::TempDir dir;
    std::string path = dir.path() + "/QuirramErrors.log";
    testsupport::writeFile(path, "old\r\n");
    FixedClock clock;
    CProgressLog log(clock);
    log.AddLogLine(1, "new");
    std::string err;
    // The target folder does not exist, so the write fails and `err` names the path. The argument
    // is optional; the tests above leave it out.
    EXPECT_FALSE(log.WriteErrorLog(dir.path() + "/missing", &err));
    EXPECT_NE(err.find("missing"), std::string::npos) << err;
    EXPECT_EQ(testsupport::readFile(path), "old\r\n");
}

}  // namespace
}  // namespace wizardtest
