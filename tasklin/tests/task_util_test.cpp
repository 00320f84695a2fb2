// Tests of the small internal helpers: tokenizer, folder listing, file helpers, counters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "task_util.h"
#include "test_support.h"

namespace {

// Checks the internal helpers directly, mostly through small inputs with known results. The
// tokenizer cases go through one loop that passes the text on the first call and null afterwards,
// with the position kept in saved. Folder and file tests work on real files below /tmp in a
// temporary folder that removes itself at the end of the scope. The remaining tests cover the
// performance counter and the two outputs of the debug print.
std::vector<std::string> tokens(const std::string& text, const char* delimiters) {
    // A copy, because the tokenizer takes a writable buffer.
    std::string buffer = text;
    std::vector<std::string> out;
    char* saved = nullptr;
    for (char* t = tasklin::strTokenize(buffer.data(), delimiters, &saved); t != nullptr;
         t = tasklin::strTokenize(nullptr, delimiters, &saved)) {
        out.emplace_back(t);
    }
    // Past the end it stays at the end.
    EXPECT_EQ(tasklin::strTokenize(nullptr, delimiters, &saved), nullptr);
    return out;
}

struct TempDir {
    TempDir() {
        // An array and not a literal, because mkdtemp writes the final name over the X characters.
        char pattern[] = "/tmp/tasklin-dir-XXXXXX";
        path = mkdtemp(pattern);
    }
    // rmdir removes only an empty folder, so the files go first. Only names registered through add
    // are known here.
    ~TempDir() {
        for (const auto& name : created) {
            unlink((path + "/" + name).c_str());
        }
        rmdir(path.c_str());
    }
    void add(const std::string& name) {
        int fd = open((path + "/" + name).c_str(), O_CREAT | O_WRONLY, 0600);
        close(fd);
        created.push_back(name);
    }
    std::string path;
    std::vector<std::string> created;
};

}  // namespace

TEST(StrTokenize, Cases) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> expected;
    };
    // A run of delimiters counts as one, also at either end, so no empty token appears.
    const Case cases[] = {
        {"a,,b", ",", {"a", "b"}},
        {",a,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"one two\tthree", " \t", {"one", "two", "three"}},
        {"whole", ",", {"whole"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokens(c.text, c.delimiters), c.expected);
    }
}

TEST(StrTokenize, SavedPositionMovesPastTheDelimiter) {
    char text[] = "ab;cd";
    char* saved = nullptr;
    EXPECT_STREQ(tasklin::strTokenize(text, ";", &saved), "ab");
    // The token fills 0 and 1 and the delimiter is at 2, so the next search starts at 3.
    EXPECT_EQ(saved, text + 3);
    EXPECT_STREQ(tasklin::strTokenize(nullptr, ";", &saved), "cd");
    // No delimiter follows the last token, so the position stops on the terminating null at 5.
    EXPECT_EQ(saved, text + 5);
}

TEST(DirListing, FirstReadReturnsTheEntryTheOpenFoundThenTheRest) {
    TempDir dir;
    const std::string longName(200, 'x');  // far longer than 99 characters
    dir.add("alpha");
    dir.add("beta.txt");
    dir.add(longName);
    tasklin::DirRecord* record = tasklin::dirOpen(dir.path.c_str());
    ASSERT_NE(record, nullptr);
    // A set, because the system lists folder entries in no fixed order.
    std::set<std::string> seen;
    for (char* name = tasklin::dirRead(record); name != nullptr; name = tasklin::dirRead(record)) {
        seen.insert(name);
    }
    EXPECT_EQ(tasklin::dirRead(record), nullptr);
    EXPECT_EQ(tasklin::dirClose(record), 0);
    EXPECT_EQ(seen, (std::set<std::string>{".", "..", "alpha", "beta.txt", longName}));
}

TEST(DirListing, MissingFolderGivesNull) {
    EXPECT_EQ(tasklin::dirOpen("/tmp/tasklin-no-such-folder/really"), nullptr);
    // Null is accepted throughout: open and read answer null, close answers 0.
    EXPECT_EQ(tasklin::dirOpen(nullptr), nullptr);
    EXPECT_EQ(tasklin::dirRead(nullptr), nullptr);
    EXPECT_EQ(tasklin::dirClose(nullptr), 0);
}

TEST(FileHelpers, TruncateAndStat) {
    TempDir dir;
    dir.add("file");
    const std::string path = dir.path + "/file";
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    EXPECT_EQ(tasklin::fileTruncate(fd, 4), 0);
    struct stat st {};
    fstat(fd, &st);
    EXPECT_EQ(st.st_size, 4);
    EXPECT_EQ(tasklin::fileTruncate(-1, 4), -1);
    close(fd);

    unsigned char record[20];
    // A nonzero fill, so that the zeros checked below must have been written by statGet.
    std::memset(record, 0xAB, sizeof record);
    EXPECT_EQ(tasklin::statGet(path.c_str(), record), 0);
    for (unsigned char b : record) {
        EXPECT_EQ(b, 0);
    }
    // A missing path is a failure, not a success with an empty record.
    EXPECT_EQ(tasklin::statGet((dir.path + "/missing").c_str(), record), -1);
}

TEST(Counters, PerformanceCounterRuns) {
    int64_t frequency = 0, a = 0, b = 0;
    // The counter calls report success as nonzero and failure as 0, the reverse of the file
    // helpers.
    EXPECT_NE(tasklin::perfFrequencyGet(&frequency), 0);
    EXPECT_EQ(frequency, 1000000000);
    EXPECT_NE(tasklin::perfCounterGet(&a), 0);
    EXPECT_NE(tasklin::perfCounterGet(&b), 0);
    // Two quick readings may be equal, so only a step backwards fails.
    EXPECT_GE(b, a);
    EXPECT_EQ(tasklin::perfCounterGet(nullptr), 0);
}

TEST(DebugPrintf, FormatTextGoesUnchangedToTheDebuggerAndFormattedToStdout) {
    tasklin_test::DebugCapture debug;
    testing::internal::CaptureStdout();
    EXPECT_EQ(tasklin::debugPrintf("value %d\n", 42), 0);
    // Pushes buffered output into the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 42\n");
    EXPECT_EQ(debug.text(), "value %d\n");
}
