// The reader of users' files: regular files within the limit are read, anything else is
// refused at once with a reason.
#include "platform/base/bounded_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "platform/base/file_system.h"
#include "platform/testing/finishes_within.h"
#include "temp_dir.h"

namespace {

using platform::base::BoundedRead;
using platform::base::readBoundedFile;
using platform::base::ReadRefusal;
using platform::base::realFileSystem;

TEST(BoundedFile, ReadsRegularFilesUpToTheLimit) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        // The limit is inclusive: 10 bytes pass under a limit of 10 and 11 do not. With
        // UINT64_MAX, a reader that computed limit + 1 to notice one byte too many would wrap to
        // 0, hence the two rows with it.
        uint64_t limit;
        bool ok;
    } cases[] = {
        {"empty", "", 10, true},
        {"below the limit", "abc", 10, true},
        {"at the limit", std::string(10, 'x'), 10, true},
        {"one byte over", std::string(11, 'x'), 10, false},
        {"binary bytes", std::string("a\0b\xff", 4), 10, true},
        {"the largest limit", "abc", UINT64_MAX, true},
        {"several reads under the largest limit", std::string(200000, 'y'), UINT64_MAX, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("f"), c.content);
        // A marker that shows whether the reader touched the output. A file that is read replaces
        // it, the empty one too; a refused file must leave it.
        std::string got = "before";
        const BoundedRead r = readBoundedFile(realFileSystem(), dir.file("f"), c.limit, &got);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(got, c.content);
            EXPECT_EQ(r.why, "");
        } else {
            EXPECT_EQ(got, "before") << "a refused file leaves the content alone";
            EXPECT_EQ(r.refusal, ReadRefusal::TooLarge);
            EXPECT_EQ(r.error, EFBIG);
            // The number can be written out because the one refused row has a limit of 10.
            EXPECT_EQ(r.why, "the file is larger than 10 bytes");
        }
    }
}

TEST(BoundedFile, LimitTexts) {
    // 64 << 20 is 67108864 bytes, shown in the largest unit that divides it evenly; 4096 becomes 4
    // KiB, and the 10 of the test above stays in bytes.
    EXPECT_EQ(platform::base::tooLargeText(uint64_t(64) << 20), "the file is larger than 64 MiB");
    EXPECT_EQ(platform::base::tooLargeText(4096), "the file is larger than 4 KiB");
}

TEST(BoundedFile, SpecialFilesAreRefusedWithoutWaiting) {
    TempDir dir;
    struct Case {
        const char* name;
        // Run inside the loop, so the FIFO or link is made when its case comes up.
        std::function<std::string()> make;  // the path to read
        // A missing file is not refused by the reader's own rules: the refusal is None and the
        // system's ENOENT says why.
        ReadRefusal refusal;
        int error;
    } cases[] = {
        {"FIFO without a writer",
         [&] {
             ::mkfifo(dir.file("fifo").c_str(), 0600);
             // Opening a FIFO for reading normally waits until a writer comes, and none does here.
             return dir.file("fifo");
         },
         ReadRefusal::NotRegular, EINVAL},
        {"the zero device", [] { return std::string("/dev/zero"); }, ReadRefusal::NotRegular,
         EINVAL},
        {"a link to the zero device",
         [&] {
             ::symlink("/dev/zero", dir.file("zero").c_str());
             return dir.file("zero");
         },
         ReadRefusal::NotRegular, EINVAL},
        {"a folder", [&] { return dir.path(); }, ReadRefusal::NotRegular, EINVAL},
        {"missing", [&] { return dir.file("none"); }, ReadRefusal::None, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        // A reader that waited on the FIFO or read the zero device to its end would not return, so
        // the call runs in a child that is killed after 60 seconds.
        const auto outcome = platform::testing::finishesWithin(std::chrono::seconds(60), [&] {
            std::string got;
            const BoundedRead r = readBoundedFile(realFileSystem(), path, 1 << 20, &got);
            // Only the exit code comes back from the child; a failed EXPECT in there would be lost
            // to this process. So the checks are folded into 0 or 1.
            const bool as = !r.ok && r.refusal == c.refusal && r.error == c.error &&
                            !r.why.empty() && errno == c.error;
            return as ? 0 : 1;
        });
        EXPECT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

TEST(BoundedFile, FilesWithoutASizeAreHeldToTheLimit) {
    // /proc files say they are empty and yet hold text.
    std::string got;
    // The size that stat gives for this file is 0, so the reader has to read on to the end instead
    // of stopping at the size.
    ASSERT_TRUE(readBoundedFile(realFileSystem(), "/proc/self/status", 1 << 20, &got));
    EXPECT_NE(got.find("Name:"), std::string::npos);
    // A size of 0 passes a check against 8, so the limit has to be held while the bytes come in.
    const BoundedRead r = readBoundedFile(realFileSystem(), "/proc/self/status", 8, &got);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.refusal, ReadRefusal::TooLarge);
}

}  // namespace
