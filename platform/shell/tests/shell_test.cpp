// The desktop opener against a recording xdg-open and recording programs on a private PATH.
#include "platform/shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/scoped_env.h"

namespace fs = std::filesystem;
using platform::base::ScopedEnv;
namespace shell = platform::shell;

namespace {

// Runs the real spawning code against shell scripts in a fresh folder for each test. A script
// named xdg-open comes first on PATH and is started in place of the desktop's; it and `program`
// write what they received to the file named by $RECORD, which recorded() waits for and splits
// into lines. Folder, scripts and environment must be ready before a launch, as the child inherits
// the environment of that moment. Some tests put in scripts that only exit, die or sleep, to check
// results and reaping.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets the mode once the stream has closed, so a script can be started right away; one still open
// for writing would fail with ETXTBSY.
void writeFile(const fs::path& path, const std::string& bytes, fs::perms mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, mode);
}

constexpr fs::perms kExecutable = fs::perms::owner_all;
constexpr fs::perms kPlain = fs::perms::owner_read | fs::perms::owner_write;

// Writes each argument on a line of its own into $RECORD, then whether descriptor $PROBE_FD is
// open and what the standard input gives; the record appears whole (renamed) once complete.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "out=\"$RECORD.part\"\n"
    ": > \"$out\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
    "if [ -e /proc/self/fd/$PROBE_FD ]; then echo fd-open >> \"$out\"; "
    "else echo fd-closed >> \"$out\"; fi\n"
    "if read -r line; then echo stdin-data >> \"$out\"; else echo stdin-empty >> \"$out\"; fi\n"
    "mv \"$out\" \"$RECORD\"\n";

/// Whether `pid` is reaped within ten seconds: a zombie still answers kill(pid, 0), a reaped
/// child does not.
bool reapedSoon(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "shell-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "bin");
        writeFile(dir_ / "bin" / "xdg-open", kRecorder, kExecutable);
        writeFile(dir_ / "program", kRecorder, kExecutable);
        record_ = dir_ / "record";
        // The private folder comes first so that its xdg-open wins; /usr/bin and /bin stay for the
        // mv the script calls.
        path_ = std::make_unique<ScopedEnv>("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
        recordEnv_ = std::make_unique<ScopedEnv>("RECORD", record_.string());
        // A descriptor the host holds open without close-on-exec must not reach the child.
        probe_ = ::open("/dev/null", O_RDONLY);
        // The child keeps 0 to 2 and closes everything from 3 up, so a lower number would make the
        // fd-closed check meaningless.
        ASSERT_GE(probe_, 3);
        probeEnv_ = std::make_unique<ScopedEnv>("PROBE_FD", std::to_string(probe_));
    }
    void TearDown() override {
        ::close(probe_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    /// The recorded lines, waiting (bounded) for the child to finish writing them.
    std::vector<std::string> recorded() {
        // Needed after runProgram, which returns while the child may still be writing. If no
        // record appears in 1000 rounds of 10 ms, the result is empty and the callers' size checks
        // fail.
        for (int i = 0; i < 1000 && !fs::exists(record_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::string text = readFile(record_);
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            // Steps past the newline, so an empty argument still gives an empty line, while the
            // final newline adds none.
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    fs::path dir_;
    fs::path record_;
    int probe_ = -1;
    std::unique_ptr<ScopedEnv> path_;
    std::unique_ptr<ScopedEnv> recordEnv_;
    std::unique_ptr<ScopedEnv> probeEnv_;
};

TEST_F(ShellTest, DocumentNamesReachTheOpenerAsOneArgument) {
    struct Case {
        const char* name;
        const char* expected;  // null: the name itself
    };
    const Case cases[] = {
        {"index.htm", nullptr},
        {"with blank.htm", nullptr},
        {"quote\"and'apostrophe.htm", nullptr},
        {"semi;colon && $(touch pwned) `touch pwned`.htm", nullptr},
        {"-dash.htm", "./-dash.htm"},
    };
    fs::path old = fs::current_path();
    // The names are relative, so the launch has to run in dir_. A shell that ran `touch pwned`
    // would leave its file here too, where the last check looks.
    fs::current_path(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round's record would otherwise satisfy recorded() at once.
        fs::remove(record_);
        writeFile(dir_ / c.name, "<html></html>", kPlain);
        shell::Launch launch = shell::openDocument(c.name);
        ASSERT_EQ(launch.result, shell::kStarted);
        std::vector<std::string> lines = recorded();
        // One line for the argument, then the descriptor and input lines; a name split at its
        // blank would give four.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], c.expected ? c.expected : c.name);
        EXPECT_EQ(lines[1], "fd-closed");
        EXPECT_EQ(lines[2], "stdin-empty");
    }
    fs::current_path(old);
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(ShellTest, ProgramArgumentsPassUnchanged) {
    const std::vector<std::string> args = {"/reports/my set/usage.xml", "a \"quoted\" word",
                                           "x;rm -rf /", ""};
    shell::Launch launch = shell::runProgram((dir_ / "program").string(), args);
    ASSERT_EQ(launch.result, shell::kStarted);
    std::vector<std::string> lines = recorded();
    // Four arguments and the two closing lines make six, the empty argument counting as a line.
    ASSERT_EQ(lines.size(), args.size() + 2);
    for (size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(lines[i], args[i]);
    }
    EXPECT_EQ(lines[args.size()], "fd-closed");
}

TEST_F(ShellTest, FailuresGiveTheirReason) {
    writeFile(dir_ / "plain.txt", "not a program", kPlain);
    // The execute bit gets it past EACCES; its bytes match no program format, so the spawn fails
    // with ENOEXEC, which resultOfErrno turns into kBadFormat by its default case.
    writeFile(dir_ / "garbage", std::string("\x7f\x01\x02\x03 not an executable", 22), kExecutable);
    struct Case {
        const char* name;
        bool document;
        std::string path;
        int32_t expected;
    };
    // Missing and empty paths stop in checkExists: a missing folder is ENOENT like a missing file,
    // while a path through a plain file is ENOTDIR. The last three paths exist, so there it is the
    // spawn that fails.
    const Case cases[] = {
        {"missing document", true, (dir_ / "missing.htm").string(), shell::kFileNotFound},
        {"missing folder", true, (dir_ / "nofolder" / "x.htm").string(), shell::kFileNotFound},
        {"file as folder", true, (dir_ / "plain.txt" / "x.htm").string(), shell::kPathNotFound},
        {"empty document", true, "", shell::kFileNotFound},
        {"missing program", false, (dir_ / "nothing").string(), shell::kFileNotFound},
        {"not executable", false, (dir_ / "plain.txt").string(), shell::kAccessDenied},
        {"folder as program", false, dir_.string(), shell::kAccessDenied},
        {"not a program", false, (dir_ / "garbage").string(), shell::kBadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t result = c.document ? shell::desktopOpener().OpenDocument(c.path)
                                    : shell::desktopOpener().RunProgram(c.path, {"arg"});
        EXPECT_EQ(result, c.expected);
        EXPECT_FALSE(shell::started(result));
    }
}

TEST_F(ShellTest, NoOpenerOnPathIsAMissingAssociation) {
    writeFile(dir_ / "page.htm", "<html></html>", kPlain);
    fs::create_directory(dir_ / "empty");
    // PATH holds one empty folder, so the search for xdg-open ends with ENOENT. The page itself
    // exists and has passed checkExists, so this becomes kNoAssociation and not kFileNotFound.
    ScopedEnv path("PATH", (dir_ / "empty").string());
    EXPECT_EQ(shell::openDocument((dir_ / "page.htm").string()).result, shell::kNoAssociation);
}

TEST_F(ShellTest, TheOpenersOwnFailureIsItsReason) {
    struct Case {
        const char* script;
        int32_t expected;
    };
    // xdg-open's exits: 2 a file it cannot find, 3 no tool to open it with, 4 the tool failed.
    const Case cases[] = {
        {"exit 0", shell::kStarted},
        {"echo 'xdg-open: file does not exist' >&2; exit 2", shell::kFileNotFound},
        {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3",
         shell::kNoAssociation},
        {"exit 4", shell::kNoAssociation},
        {"exit 1", shell::kNoAssociation},
        {"kill -TERM $$", shell::kNoAssociation},
        // Slow to say so, as when it tries one browser after another on a busy machine.
        {"sleep 1.5; exit 3", shell::kNoAssociation},
    };
    writeFile(dir_ / "page.htm", "<html></html>", kPlain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        writeFile(dir_ / "bin" / "xdg-open", std::string("#!/bin/sh\n") + c.script + "\n",
                  kExecutable);
        shell::Launch launch = shell::openDocument((dir_ / "page.htm").string());
        // Exits 0 and 2 have results of their own; the others, and death by SIGTERM, which is no
        // exit at all, give kNoAssociation. The 1.5 second sleep ends inside the 3 seconds
        // allowed, so its exit 3 is still seen.
        EXPECT_EQ(launch.result, c.expected);
        EXPECT_EQ(shell::desktopOpener().OpenDocument((dir_ / "page.htm").string()), c.expected);
    }
}

TEST_F(ShellTest, AnOpenerThatKeepsRunningIsStartedAndReapedLater) {
    // As xdg-open running a browser in the foreground: it answers nothing while the browser runs.
    writeFile(dir_ / "bin" / "xdg-open", "#!/bin/sh\nsleep 5\nexit 3\n", kExecutable);
    writeFile(dir_ / "page.htm", "<html></html>", kPlain);
    // The call stops waiting after 3 seconds while the script sleeps 5, so its exit 3 comes too
    // late to change the result.
    shell::Launch launch = shell::openDocument((dir_ / "page.htm").string());
    ASSERT_EQ(launch.result, shell::kStarted);
    ASSERT_GT(launch.pid, 0);
    // The background thread has about 2 seconds left to wait for the script, well within the ten
    // allowed here.
    EXPECT_TRUE(reapedSoon(launch.pid));
}

TEST_F(ShellTest, ProgramWithoutFolderIsNeverSearchedOnPath) {
    // "xdg-open" exists on PATH, but as a program name it means a file in the current folder.
    fs::path old = fs::current_path();
    fs::current_path(dir_);
    // The script lies in bin and not in dir_ itself, so checkExists ends the launch before any
    // spawn.
    EXPECT_EQ(shell::runProgram("xdg-open", {}).result, shell::kFileNotFound);
    fs::current_path(old);
}

TEST_F(ShellTest, ChildrenAreReapedWithoutWaiting) {
    writeFile(dir_ / "quick", "#!/bin/sh\nexit 0\n", kExecutable);
    shell::Launch launch = shell::runProgram((dir_ / "quick").string(), {});
    ASSERT_EQ(launch.result, shell::kStarted);
    ASSERT_GT(launch.pid, 0);
    // runProgram does not wait itself; its detached thread calls waitpid, without which the exited
    // script would stay a zombie.
    EXPECT_TRUE(reapedSoon(launch.pid));
}

}  // namespace
