// The editor as a program: started on a report folder, it registers its own path for the report
// generator when that value is missing, and leaves a value that is there.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "snap_in_value.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

using pemlin::testing::registeredProgramPath;

/// A running copy of the program, ended and reaped at the end.
class Running {
public:
    /// locale: the child's LANG and LC_ALL, unless empty.
    Running(const std::string& program, const std::string& argument,
            const std::string& locale = "") {
        std::vector<char*> argv{const_cast<char*>(program.c_str()),
                                const_cast<char*>(argument.c_str()), nullptr};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            if (locale.empty() || !(entry.starts_with("LANG=") || entry.starts_with("LC_"))) {
                env.emplace_back(entry);
            }
        }
        if (!locale.empty()) {
            env.push_back("LANG=" + locale);
            env.push_back("LC_ALL=" + locale);
        }
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
    }
    ~Running() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    bool started() const { return pid_ > 0; }
    /// Whether the program still runs.
    bool alive() const {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

/// Waits until the registered value is no longer "" (the program writes it at the end of its
/// start), or the program ends, or ten seconds pass.
std::string awaitRegistration(const Running& program) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && program.alive()) {
        if (std::string value = registeredProgramPath(); !value.empty()) {
            return value;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return registeredProgramPath();
}

/// The newest entry of the recent-file list, which names the folder the program opened.
std::string newestRecentFile() {
    reg::Key key;
    std::string value;
    if (reg::Key::root(reg::Hive::CurrentUser)
            .open("Software\\Mirabus\\Resource Editor\\Usage Hint Editor\\Recent File List",
                  reg::kRead, key) == reg::kSuccess) {
        key.readText("File1", &value);
    }
    return value;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus");
        std::string pattern = (fs::temp_directory_path() / "pemlin-program-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        fs::copy(fs::path(PEMLIN_FIXTURES) / "lamps", dir_ / "Lamps");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus");
    }
    fs::path dir_;
};

TEST_F(Program, FirstStartRegistersItsPathAndAMovedCopyLeavesIt) {
    const std::string program = fs::canonical(PEMLIN_PROGRAM).string();
    {
        Running pemlin(program, (dir_ / "Lamps" / "usage.xml").string());
        ASSERT_TRUE(pemlin.started());
        EXPECT_EQ(awaitRegistration(pemlin), program);
        EXPECT_TRUE(pemlin.alive()) << "the program runs on the opened folder";
    }
    const fs::path moved = dir_ / "elsewhere" / "pemlin";
    fs::create_directories(moved.parent_path());
    fs::copy_file(program, moved);
    {
        Running copy(moved.string(), (dir_ / "Lamps").string());
        ASSERT_TRUE(copy.started());
        EXPECT_EQ(awaitRegistration(copy), program);
        EXPECT_TRUE(copy.alive());
    }
    EXPECT_EQ(registeredProgramPath(), program) << "an existing value is never changed";
}

TEST_F(Program, StartsOnAFolderOfAnyName) {
    const std::string program = fs::canonical(PEMLIN_PROGRAM).string();
    struct Case {
        const char* name;
        const char* folder;  // bytes of the folder's name
    } cases[] = {
        {"ASCII", "Lamps2"},
        {"accent", "caf\xc3\xa9"},
        {"ampersand, quotes and blanks", "A&B 'q' \"x\" \xc3\xa9"},
        {"beyond Latin-1", "\xe2\x82\xac \xce\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus");
        const fs::path folder = dir_ / c.folder;
        fs::copy(dir_ / "Lamps", folder);
        // The program registers itself only once the folder is open.
        Running pemlin(program, (folder / "usage.xml").string());
        ASSERT_TRUE(pemlin.started());
        EXPECT_EQ(awaitRegistration(pemlin), program);
        EXPECT_TRUE(pemlin.alive());
    }
}

TEST_F(Program, OpensTheFolderItIsGivenWhateverItsBytesAndTheLocale) {
    const std::string program = fs::canonical(PEMLIN_PROGRAM).string();
    struct Case {
        const char* name;
        const char* folder;  // bytes of the folder's name
    } cases[] = {
        {"ASCII", "Lamps2"},
        {"UTF-8 accent", "caf\xc3\xa9"},
        {"Latin-1 accent, no UTF-8", "caf\xe9"},
        {"Latin-1 letters and a blank",
         "\xc4rger \xfc"
         "ber"},
    };
    for (const char* locale : {"C.UTF-8", "POSIX"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ", " + c.name);
            reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus");
            reg::Key::root(reg::Hive::CurrentUser).deleteTree("Software\\Mirabus");
            const fs::path folder = dir_ / c.folder;
            if (!fs::exists(folder)) {
                fs::copy(dir_ / "Lamps", folder);
            }
            Running pemlin(program, (folder / "usage.xml").string(), locale);
            ASSERT_TRUE(pemlin.started());
            // A path that names another file stops at a message box and never registers.
            EXPECT_EQ(awaitRegistration(pemlin), program);
            EXPECT_TRUE(pemlin.alive());
            // The folder on disk, byte for byte, is the one that was opened.
            const std::string opened = newestRecentFile();
            EXPECT_EQ(opened.substr(0, folder.string().size()), folder.string());
        }
    }
}

}  // namespace
