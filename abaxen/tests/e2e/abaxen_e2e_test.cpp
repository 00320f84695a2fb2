// The calculator as a program: registration words, and the automation object driven through
// the command-line client in a registry of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/scoped_env.h"
#include "platform/registry.h"

// Runs the built calculator and the command-line client as separate processes and checks exit
// codes, output and what they leave in the registry. The fixture makes a folder for each test and
// names it in environment variables, which the children inherit through environ, so test and
// programs work on the same registry. A typical test writes the platform values, registers the
// program with run(), lets the client drive the object by its program ID, and compares the
// collected output. The platform values have to be in place before a program that needs them
// starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// Spelled out here and not taken from the program's headers, so a change of the class ID shows up
// as a failure.
const std::string kClassKey = "CLSID\\{6B1E2A4C-93D5-4F08-A7C1-5E3D9B20F47A}";

// Runs a program with an argument vector, no shell; its standard output is returned.
int run(const std::vector<std::string>& args, std::string* out = nullptr,
        std::string* err = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    // Standard error goes to a file, so only one pipe has to be drained and a child with much to
    // say on both streams cannot block. The name depends on the process ID alone, so two calls of
    // run() must not overlap.
    std::string errFile =
        fs::temp_directory_path() / ("abaxen-e2e-err-" + std::to_string(::getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The pointers refer to the strings in `args`, which outlive the spawn. posix_spawn expects
    // the array to end with a null pointer.
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] serves as the path as it stands, with no search through PATH, so `args` must not be
    // empty. Failure comes back as the return value, kept in rc until the pipe is closed.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Read to the end before waiting: a child that writes more than the pipe holds would otherwise
    // block while the parent waits for its exit. The end comes only when no process holds the
    // write end open, which is why the parent closes its own copy first.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    // A signal may interrupt the wait before the child has ended, so only that error leads to
    // another try.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out) {
        *out = text;
    }
    if (err) {
        // Read after the child has been waited for, when it has written all its messages.
        std::ifstream in(errFile);
        err->assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(errFile);
    // Follows the shell's convention, so one number tells both endings: an exit code as it is,
    // death by SIGTERM (15) as 128 + 15 = 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Gives each test a registry folder named after the process and the test. Programs started after
// SetUp see it through the two environment variables.
class AbaxenProgram : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("abaxen-e2e-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left behind by an earlier run with the same process ID would bring its old keys
        // into this test.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "volatile");
        registryEnv_.emplace("MIRABUS_REGISTRY", folder_.string());
        volatileEnv_.emplace("MIRABUS_REGISTRY_VOLATILE", (folder_ / "volatile").string());
    }
    void TearDown() override {
        registryEnv_.reset();
        volatileEnv_.reset();
        fs::remove_all(folder_);
    }
    // Writes what the calculator looks up at its start: the folder with the sample data and
    // manufacturer 5, which turns up in the initial program ID 90:00:05:00:00:00:00:00. A failed
    // ASSERT here leaves only this helper, and the calling test goes on.
    void platformValues() {
        reg::Key key;
        ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine)
                      .create("SOFTWARE\\Mirabus", reg::kAllAccess, key),
                  reg::kSuccess);
        key.setText("Mirabus Path", MIRABUS_SAMPLES_DIR);
        key.setText("RegisteredManufacturerID", "5");
    }
    std::string classText(const std::string& path) {
        reg::Key key;
        // Lets a test tell a key that is absent from one that exists with an empty text.
        std::string text = "(missing)";
        if (reg::Key::root(reg::Hive::ClassesRoot).open(path, reg::kRead, key) == reg::kSuccess) {
            key.readText("", &text);
        }
        return text;
    }
    // Points LocalServer32 at a wrapper that records how the server ended.
    std::string wrapServer() {
        // The script passes its arguments on to the real program and then writes that program's
        // exit code to the marker file. The stream is a temporary, so the script is flushed and
        // closed at the end of the statement, before it is made executable.
        std::string marker = (folder_ / "server-exit").string();
        std::string script = (folder_ / "abaxen-wrapper").string();
        std::ofstream(script) << "#!/bin/sh\n\"" << ABAXEN_PROGRAM << "\" \"$@\"\necho $? > \""
                              << marker << "\"\n";
        ::chmod(script.c_str(), 0700);
        // Opens the key without creating it, so the program must be registered first. Registering
        // again afterwards would put the program's own path back in place of the wrapper.
        reg::Key key;
        EXPECT_EQ(reg::Key::root(reg::Hive::ClassesRoot)
                      .open(kClassKey + "\\LocalServer32", reg::kWrite, key),
                  reg::kSuccess);
        key.setText("", script);
        return marker;
    }

    fs::path folder_;
    std::optional<platform::base::ScopedEnv> registryEnv_, volatileEnv_;
};

TEST_F(AbaxenProgram, RegserverWritesAndUnregserverRemoves) {
    // The rows build on each other: each removal has the registration of the row before it to
    // undo. They also vary the leading character and the case of the words.
    struct Case {
        const char* word;
        bool registered;
    } cases[] = {
        {"/Regserver", true},
        {"-unregserver", false},
        {"-REGSERVER", true},
        {"/UnRegServer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(run({ABAXEN_PROGRAM, c.word}), 0);
        if (c.registered) {
            EXPECT_EQ(classText("Abaxen.Abaxen"), "Quenvar Standard Program ID Calculator");
            // Compared with the canonical path, so the program must register itself with symbolic
            // links and relative parts resolved.
            EXPECT_EQ(classText(kClassKey + "\\LocalServer32"),
                      fs::canonical(ABAXEN_PROGRAM).string());
            EXPECT_EQ(classText(kClassKey + "\\ProgID"), "Abaxen.Abaxen");
        } else {
            EXPECT_EQ(classText("Abaxen.Abaxen"), "(missing)");
            EXPECT_EQ(classText(kClassKey), "(missing)");
        }
    }
}

TEST_F(AbaxenProgram, RegserverTellsWhyTheRegistryRefused) {
    struct Case {
        const char* name;
        const char* said;
    } cases[] = {
        {"fifo", "not a regular file"},
        {"read-only", "may not be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string hive = (folder_ / "HKLM.reg").string();
        // Both rows use the same hive path, so the FIFO of the first must be gone before the
        // second, which is to fail only because of the read-only variable.
        fs::remove(hive);
        // Declared inside the loop, so the variable is set for one row at most and ends with it.
        std::optional<platform::base::ScopedEnv> readOnly;
        if (std::string(c.name) == "fifo") {
            ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
        } else {
            readOnly.emplace("MIRABUS_REGISTRY_READONLY", "HKLM");
        }
        std::string err;
        EXPECT_EQ(run({ABAXEN_PROGRAM, "-Regserver"}, nullptr, &err), 1);
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

TEST_F(AbaxenProgram, PlainStartRegistersAndKeepsRunningWithItsDialog) {
    platformValues();
    // Spawned directly, because run() returns only after the program has ended and this one is
    // expected to stay.
    char* argv[] = {const_cast<char*>(ABAXEN_PROGRAM), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ABAXEN_PROGRAM, nullptr, nullptr, argv, environ), 0);
    // The registration comes before the dialog, which then waits for the user.
    bool registered = false;
    // Polls the registry up to 200 times, 50 ms apart, so a slow start has about 10 seconds before
    // the test counts it as failed.
    for (int i = 0; i < 200 && !registered; ++i) {
        registered = classText(kClassKey + "\\LocalServer32") != "(missing)";
        if (!registered) {
            ::usleep(50 * 1000);
        }
    }
    EXPECT_TRUE(registered);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running and its process ID once it
    // has ended.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended without its dialog";
    ::kill(pid, SIGTERM);
    // Collects the killed child, so that it has ended before TearDown removes the folder it uses.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_EQ(classText("Abaxen.Abaxen"), "Quenvar Standard Program ID Calculator");
}

TEST_F(AbaxenProgram, AutomationObjectThroughTheClient) {
    platformValues();
    ASSERT_EQ(run({ABAXEN_PROGRAM, "-Regserver"}), 0);
    // Only after the registration, whose LocalServer32 key it changes.
    std::string marker = wrapServer();
    std::string out;
    // One client run carries out all these steps in order on the same object, so each get sees the
    // effect of the puts before it. A put prints nothing, so the 14 gets give the 14 expected
    // lines. In 80:00:01:03:01:C3:04:2A the manufacturer is 00001 and the model 2A; in
    // 8ABCDE0708050900 the manufacturer ABCDE and the class 0708 come back as hexadecimal numbers
    // instead of names.
    int rc = run({COMCALL_PROGRAM,
                  "Abaxen.Abaxen",
                  "get",
                  "ProgramID",
                  "put",
                  "ProgramID",
                  "9000000000000000",
                  "get",
                  "ProgramID",
                  "get",
                  "Manufacturer",
                  "put",
                  "ProgramID",
                  "80:00:01:03:01:C3:04:2A",
                  "get",
                  "Manufacturer",
                  "get",
                  "Class",
                  "get",
                  "Subclass",
                  "get",
                  "Transceiver",
                  "get",
                  "ChannelType",
                  "get",
                  "Model",
                  "get",
                  "ChangeableInterface",
                  "get",
                  "UseFTP",
                  "get",
                  "DataFileVersion",
                  "put",
                  "ProgramID",
                  "8ABCDE0708050900",
                  "get",
                  "Manufacturer",
                  "get",
                  "Class"},
                 &out);
    EXPECT_EQ(rc, 0);
    // The hidden dialog starts from the registered manufacturer, as a user's start does.
    EXPECT_EQ(out,
              "90:00:05:00:00:00:00:00\n"
              "90:00:05:00:00:00:00:00\n"
              "Maker Five\n"
              "Quenvar Corporation\n"
              "Lamp (Dimmable)\n"
              "Industrial\n"
              "Twisted Pair 78\n"
              "Twisted Pair 78\n"
              "0x2A\n"
              "True\n"
              "True\n"
              "12\n"
              "0xABCDE\n"
              "0x0708\n");
    // Released, the server ended by itself with success.
    std::ifstream in(marker);
    // Stays empty if the marker file is not there, so the comparison with "0" also fails when the
    // server has not ended.
    std::string status;
    std::getline(in, status);
    EXPECT_EQ(status, "0");
}

TEST_F(AbaxenProgram, ReadOnlyMembersRefuseASet) {
    platformValues();
    ASSERT_EQ(run({ABAXEN_PROGRAM, "-Regserver"}), 0);
    std::string out;
    EXPECT_NE(run({COMCALL_PROGRAM, "Abaxen.Abaxen", "put", "Class", "x"}, &out), 0);
    out.clear();
    // Unlike the put to Class, the one to ChangeableInterface lets the client end with 0, yet the
    // value read afterwards is still False. Visible does change, from False for the hidden dialog
    // to True.
    EXPECT_EQ(run({COMCALL_PROGRAM, "Abaxen.Abaxen", "put", "ChangeableInterface", "bool:1", "get",
                   "ChangeableInterface", "get", "Visible", "put", "Visible", "bool:1", "get",
                   "Visible", "get", "SPIDHWND"},
                  &out),
              0);
    EXPECT_EQ(out, "False\nFalse\nTrue\n1\n");
}

TEST_F(AbaxenProgram, WithoutDataTheNameMembersFail) {
    // No "Mirabus Path", and nothing in the default platform folder: no data.
    platform::base::ScopedEnv data("XDG_DATA_HOME", (folder_ / "data").string());
    // platformValues() is left out on purpose, and XDG_DATA_HOME names a folder inside the test's
    // own, so data installed on the machine cannot be picked up.
    ASSERT_EQ(run({ABAXEN_PROGRAM, "-Regserver"}), 0);
    std::string out;
    std::string err;
    EXPECT_NE(run({COMCALL_PROGRAM, "Abaxen.Abaxen", "get", "Manufacturer"}, &out, &err), 0);
    EXPECT_NE(err.find("spidData.xml could not be loaded"), std::string::npos) << err;
    // With the file and the reason.
    EXPECT_NE(err.find((folder_ / "data/mirabus/Types/spidData.xml").string() + ": cannot be read"),
              std::string::npos)
        << err;
    EXPECT_NE(run({COMCALL_PROGRAM, "Abaxen.Abaxen", "get", "ProgramID"}, &out), 0);
    out.clear();
    // The window member needs no data, so it still answers where the name members and ProgramID
    // fail: the object itself was created.
    EXPECT_EQ(run({COMCALL_PROGRAM, "Abaxen.Abaxen", "get", "SPIDHWND"}, &out), 0);
    EXPECT_EQ(out, "1\n");
}

// Started by a user without a display, the program says so and ends, without a toolkit crash.
TEST_F(AbaxenProgram, WithoutADisplayTheStartSaysWhy) {
    // Covers a display variable that is empty and one that names a display nobody is expected to
    // serve.
    for (const char* display : {"", ":9999"}) {
        SCOPED_TRACE(display);
        platform::base::ScopedEnv noDisplay("DISPLAY", display);
        // Emptied as well, since GTK could otherwise start on a Wayland session and the program
        // would stay open.
        platform::base::ScopedEnv noWayland("WAYLAND_DISPLAY", "");
        std::string err;
        // An exit status keeps only the low eight bits, so -1 arrives as 255, while a SIGTRAP (5)
        // would give 128 + 5 = 133.
        const int rc = run({ABAXEN_PROGRAM}, nullptr, &err);
        // The toolkit's failed start (-1), not a signal such as 128 + SIGTRAP.
        EXPECT_EQ(rc, 255);
        EXPECT_NE(err.find("Unable to initialize GTK+"), std::string::npos) << err;
    }
}

}  // namespace
