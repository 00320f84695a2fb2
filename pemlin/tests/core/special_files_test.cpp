// Report folders whose files are no regular files: each is refused at once with a message that
// names it, where the open used to wait on a FIFO for ever or read a device without end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/testing/finishes_within.h"
#include "test_support.h"

namespace pemlin {
namespace {

using namespace pemlin::testing;

TEST(SpecialFiles, AreRefusedWithTheirNameAndWithoutWaiting) {
    struct Case {
        const char* name;
        const char* file;  // the file that is special
        bool fifo;         // else a link to /dev/zero
    } cases[] = {
        {"usage.xml a FIFO", "usage.xml", true},
        {"usage.xml a link to /dev/zero", "usage.xml", false},
        {"nvs.xml a FIFO", "nvs.xml", true},
        {"enums.xml a link to /dev/zero", "enums.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (std::string(c.file) != "usage.xml") {
            writeFile(dir.path() / "usage.xml", usageWith("<hint id='x'>1</hint>"));
        }
        const std::string special = dir.str(c.file);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(::symlink("/dev/zero", special.c_str()), 0);
        }
        const std::string expected =
            "Failed loading " + special + ": the file is not a regular file";
        // In a child: a regression hangs or fills memory there, and this test fails.
        const auto outcome = platform::testing::finishesWithin(
            std::chrono::seconds(60),
            [&] {
                DocFixture f;
                const bool opened = f.doc.OpenReportFolder(dir.str("usage.xml"));
                if (opened || f.ui.boxes.size() != 1) {
                    return 2;
                }
                if (f.ui.boxes[0].text != expected) {
                    std::fprintf(stderr, "message: %s\n", f.ui.boxes[0].text.c_str());
                    return 3;
                }
                return 0;
            },
            rlim_t(1) << 30);
        EXPECT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

}  // namespace
}  // namespace pemlin
