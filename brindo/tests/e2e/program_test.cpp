// The converter as a program: started as a user starts it and closed from the desktop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/gui/testing/child_program.h"
#include "platform/gui/testing/x_windows.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using platform::gui::testing::spawnProgram;
using platform::gui::testing::stopProgram;
using platform::gui::testing::waitForExit;

// A dialog closed by its user is a program that ended well: a script that runs it sees 0.
TEST(BrindoProgram, ClosingTheDialogEndsWithSuccess) {
    std::string t = (fs::temp_directory_path() / "brindo-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    const fs::path dir = t;
    fs::create_directories(dir / "platform");
    fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", dir / "platform" / "Types",
             fs::copy_options::recursive);
    reg::Key key;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).create("SOFTWARE\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    ASSERT_EQ(key.setText("Mirabus Path", (dir / "platform").string()), reg::kSuccess);

    platform::gui::testing::XWindows x;
    ASSERT_TRUE(x.connected());
    const pid_t pid = spawnProgram({BRINDO_PROGRAM});
    ASSERT_GT(pid, 0);
    unsigned long window = 0;
    for (int i = 0; i < 600 && window == 0; ++i) {
        window = x.shownWindowOf(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(window, 0u) << "no dialog within 30 seconds";
    int rc = -1;
    if (window != 0 && x.requestClose(window)) {
        rc = waitForExit(pid, 30);
    }
    if (rc < 0) {
        stopProgram(pid);
    }
    EXPECT_EQ(rc, 0);
    fs::remove_all(dir);
}

}  // namespace
