// Catalogs and resource files that are no regular files: refused at once, where an open used to
// wait on a FIFO for ever.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/testing/finishes_within.h"
#include "support.h"

namespace dorvan_test {
namespace {

TEST(SpecialFiles, CatalogsAndFilesThatAreNoRegularFilesAreRefusedAtOnce) {
    struct Case {
        const char* name;
        const char* file;
        bool fifo;  // else a link to /dev/zero
    } cases[] = {
        {"catalog a FIFO", "vesk.cat", true},
        {"catalog a link to /dev/zero", "vesk.cat", false},
        {"type file a FIFO", "a.typ", true},
        {"type file a link to /dev/zero", "a.typ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string special = s / c.file;
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(::symlink("/dev/zero", special.c_str()), 0);
        }
        const bool catalog = std::string(c.file) == "vesk.cat";
        // In a child: a regression hangs or fills memory there, and this test fails.
        const auto outcome = platform::testing::finishesWithin(
            std::chrono::seconds(60),
            [&] {
                VeskErrorCode rc;
                if (catalog) {
                    VeskCatalogHandle h = 0;
                    rc = VeskOpenCatalog(s.path().c_str(), 1, &h);
                } else {
                    VeskFileHandle h = 0;
                    rc = VeskOpenFile(special.c_str(), VESK_FILE_TYPE, 0, 0, &h);
                }
                return rc == VESK_ERR_SYSTEM ? 0 : 10 + static_cast<int>(rc);
            },
            rlim_t(1) << 30);
        EXPECT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

}  // namespace
}  // namespace dorvan_test
