// The program as a user starts it: once, a second time in the same desktop session, and on a
// catalog that cannot be read.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/testing/child_program.h"
#include "platform/gui/testing/x_windows.h"
#include "platform/registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

using platform::gui::testing::spawnProgram;
using platform::gui::testing::stopProgram;
using platform::gui::testing::waitForExit;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "tamvel-program-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir_ = t;
        fs::create_directories(dir_ + "/run");
        fs::create_directories(dir_ + "/data");
        setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        reg::Key::root(reg::Hive::LocalMachine).deleteTree("Software\\Mirabus");
    }
    void TearDown() override {
        for (pid_t pid : running_) {
            stopProgram(pid);
        }
        fs::remove_all(dir_);
    }
    /// Waits until the first start listens for later ones.
    bool waitForSession() {
        for (int i = 0; i < 400; ++i) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir_ + "/run/mirabus", ec)) {
                if (e.path().extension() == ".sock") {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string dir_;
    std::vector<pid_t> running_;
};

TEST_F(ProgramTest, SecondStartRaisesTheFirstAndEnds) {
    pid_t first = spawnProgram({TAMVEL_PROGRAM});
    ASSERT_GT(first, 0);
    running_.push_back(first);
    ASSERT_TRUE(waitForSession());

    pid_t second = spawnProgram({TAMVEL_PROGRAM});
    ASSERT_GT(second, 0);
    // 0 only when the first start took the request; no answer ends with a failure.
    EXPECT_EQ(waitForExit(second, 20), 0);
    EXPECT_EQ(waitForExit(first, 1), -1) << "the first start must keep running";

    // The first start created the platform key and named the Linux default folder.
    reg::Key key;
    std::string path;
    ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine).open("Software\\Mirabus", reg::kRead, key),
              reg::kSuccess);
    ASSERT_EQ(key.readText("Mirabus Path", &path), reg::kSuccess);
    EXPECT_EQ(path, dir_ + "/data/mirabus");
}

TEST_F(ProgramTest, DemoKeepsItsRegistryFoldersPrivate) {
    // The demo's Tamvel is a second start here: it raises this one and ends, so the script ends.
    pid_t first = spawnProgram({TAMVEL_PROGRAM});
    ASSERT_GT(first, 0);
    running_.push_back(first);
    ASSERT_TRUE(waitForSession());
    const std::string demo = dir_ + "/demo";
    setenv("DEMO_DIR", demo.c_str(), 1);
    setenv("BUILD_DIR", fs::path(TAMVEL_PROGRAM).parent_path().parent_path().c_str(), 1);
    setenv("JOBS", "1", 1);
    pid_t script = spawnProgram({"/bin/bash", DEMO_SCRIPT});
    ASSERT_GT(script, 0);
    const int status = waitForExit(script, 300);
    unsetenv("DEMO_DIR");
    unsetenv("BUILD_DIR");
    unsetenv("JOBS");
    if (status < 0) {
        stopProgram(script);
    }
    ASSERT_EQ(status, 0);
    // A folder of volatile keys that others may read is refused (under /tmp, its parent too):
    // the converter could not open standard sets for writing in the demo.
    for (const std::string& folder : {demo, demo + "/registry", demo + "/volatile"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

TEST_F(ProgramTest, ACatalogThatIsAFifoStopsNoStart) {
    // The platform folder's catalog is a FIFO that no one writes: reading it would wait for ever.
    const std::string platform = dir_ + "/platform";
    fs::create_directories(platform + "/Types");
    ASSERT_EQ(::mkfifo((platform + "/Types/vesk.cat").c_str(), 0600), 0);
    reg::Key key;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).create("Software\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    ASSERT_EQ(key.setText("Mirabus Path", platform), reg::kSuccess);

    platform::gui::testing::XWindows x;
    ASSERT_TRUE(x.connected());
    pid_t pid = spawnProgram({TAMVEL_PROGRAM});
    ASSERT_GT(pid, 0);
    running_.push_back(pid);
    // The frame is shown once the control has read the catalog.
    unsigned long window = 0;
    for (int i = 0; i < 600 && window == 0; ++i) {
        window = x.shownWindowOf(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, 0u) << "no window within 30 seconds: the start waits on the catalog";
    // And it still answers: closing the window ends the program.
    ASSERT_TRUE(x.requestClose(window));
    const int rc = waitForExit(pid, 30);
    if (rc >= 0) {
        running_.pop_back();
    }
    EXPECT_EQ(rc, 0);
}

TEST_F(ProgramTest, AnotherDisplayIsAnotherSession) {
    pid_t first = spawnProgram({TAMVEL_PROGRAM});
    ASSERT_GT(first, 0);
    running_.push_back(first);
    ASSERT_TRUE(waitForSession());
    // A start whose display is another one does not find the first: it fails to open its own
    // display and ends, instead of asking the first start to come forward.
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", ":987", 1);
    pid_t other = spawnProgram({TAMVEL_PROGRAM});
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_GT(other, 0);
    EXPECT_NE(waitForExit(other, 20), 0);
}

TEST_F(ProgramTest, AutomationClientGetsTheDocumentObject) {
    // A plain start registers the document class; then it is closed.
    pid_t first = spawnProgram({TAMVEL_PROGRAM});
    ASSERT_GT(first, 0);
    running_.push_back(first);
    ASSERT_TRUE(waitForSession());
    reg::Key key;
    std::string server;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::ClassesRoot)
            .open("CLSID\\{3E8B6F12-4A7C-4D95-B0E3-7C21A9D45F60}\\LocalServer32", reg::kRead, key),
        reg::kSuccess);
    key.readText("", &server);
    EXPECT_EQ(fs::canonical(server), fs::canonical(TAMVEL_PROGRAM));
    // The client starts its own server with the automation switch, beside the user's window;
    // the object has no members, so asking for one is refused by the object, not by the start.
    pid_t client = spawnProgram({COMCALL_PROGRAM, "Tamvel.Document", "get", "Name"});
    ASSERT_GT(client, 0);
    int rc = waitForExit(client, 20);
    if (rc < 0) {
        running_.push_back(client);
    }
    EXPECT_EQ(rc, 1);
}

TEST_F(ProgramTest, RegistrationSwitchesWriteOrRemoveTheClassAndEnd) {
    // The switches opened the editor like a plain start, and "-Unregserver" registered the class
    // again instead of removing it.
    const std::string serverKey = "CLSID\\{3E8B6F12-4A7C-4D95-B0E3-7C21A9D45F60}\\LocalServer32";
    auto registered = [&] {
        reg::Key key;
        return reg::Key::root(reg::Hive::ClassesRoot).open(serverKey, reg::kRead, key) ==
               reg::kSuccess;
    };
    const struct {
        const char* word;
        bool registered;
    } kCases[] = {{"-Regserver", true},
                  {"/UNREGSERVER", false},
                  {"/regserver", true},
                  {"-Unregserver", false},
                  {"-Unregserver", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        pid_t pid = spawnProgram({TAMVEL_PROGRAM, c.word});
        ASSERT_GT(pid, 0);
        const int rc = waitForExit(pid, 20);
        if (rc < 0) {
            running_.push_back(pid);
        }
        ASSERT_EQ(rc, 0) << "the start did not end by itself";
        EXPECT_EQ(registered(), c.registered);
    }
}

TEST_F(ProgramTest, AutomationStartShowsNoWindowWithoutAClient) {
    pid_t served = spawnProgram({TAMVEL_PROGRAM, "-Automation"});
    ASSERT_GT(served, 0);
    // Started by no client, there is nothing to serve: it ends at once.
    int rc = waitForExit(served, 20);
    if (rc < 0) {
        running_.push_back(served);
    }
    EXPECT_GT(rc, 0);
    // Serving takes no session: no socket was ever made.
    bool socket = false;
    if (fs::exists(dir_ + "/run/mirabus")) {
        for (const auto& e : fs::directory_iterator(dir_ + "/run/mirabus")) {
            socket = socket || e.path().extension() == ".sock";
        }
    }
    EXPECT_FALSE(socket);
}

}  // namespace
