// Tests of several processes and threads sharing one hive.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "fixture.h"

using namespace platform::registry;
using regtest::RegistryTest;

namespace {

// Makes a new root handle for each call, so threads and child processes do not work through one
// shared Key object.
Key lm() {
    return Key::root(Hive::LocalMachine);
}

// Runs body in a child process; the child's exit code is 0 when body returned true.
pid_t spawn(const std::function<bool()>& body) {
    // A failed fork returns -1 to the caller, who should check for it before waitFor or kill: with
    // -1 these act on any child, or on every process that may be signalled.
    pid_t pid = ::fork();
    if (pid == 0) {
        // An exception counts as failure and is stopped here, since otherwise it would unwind into
        // the child's copy of the test runner. _exit then ends the child without running the exit
        // handlers or flushing the buffers it inherited.
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

// Gives the exit code, 128 plus the signal number for a killed child (137 for SIGKILL), or -1 when
// waiting fails. So 0 means that the body passed to spawn returned true.
int waitFor(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Creates or opens the key again for every value, so writers running side by side can interleave
// at both calls. Stops at the first failure. Value number i holds i, which lets a reader check
// content as well as count.
bool writeMany(const std::string& who, int count) {
    for (int i = 0; i < count; ++i) {
        Key k;
        if (lm().create("SOFTWARE\\Shared", kAllAccess, k) != kSuccess)
            return false;
        if (k.setDword(who + std::to_string(i), static_cast<uint32_t>(i)) != kSuccess)
            return false;
    }
    return true;
}

}  // namespace

using Processes = RegistryTest;

TEST_F(Processes, TwoWritersLoseNothing) {
    pid_t a = spawn([] { return writeMany("a", 200); });
    pid_t b = spawn([] { return writeMany("b", 200); });
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);
    Key k;
    ASSERT_EQ(lm().open("SOFTWARE\\Shared", kRead, k), kSuccess);
    KeyInfo info;
    ASSERT_EQ(k.info(&info), kSuccess);
    // The prefixes "a" and "b" keep the names apart, so 2 x 200 writes must leave 400 values; a
    // smaller count means that one writer overwrote the other's work.
    EXPECT_EQ(info.values, 400u);
    for (const char* who : {"a", "b"}) {
        for (int i = 0; i < 200; ++i) {
            // 999 lies outside the written range 0 to 199, so a read that succeeds without filling
            // v is noticed.
            uint32_t v = 999;
            ASSERT_EQ(k.readDword(who + std::to_string(i), &v), kSuccess) << who << i;
            EXPECT_EQ(v, static_cast<uint32_t>(i));
        }
    }
}

TEST_F(Processes, ThreadsOfOneProcessLoseNothing) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            if (!writeMany("t" + std::to_string(t) + "-", 25))
                ++failures;
            Key k;
            std::string name;
            // Reads while other threads may still be writing. The results are not checked; the
            // read is there to run alongside the writes.
            if (lm().open("SOFTWARE\\Shared", kRead, k) == kSuccess)
                k.enumValue(0, &name);
        });
    }
    // All threads must be joined before failures is read, and before it goes out of scope, as they
    // hold a reference to it.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    Key k;
    ASSERT_EQ(lm().open("SOFTWARE\\Shared", kRead, k), kSuccess);
    KeyInfo info;
    ASSERT_EQ(k.info(&info), kSuccess);
    EXPECT_EQ(info.values, 100u);
}

TEST_F(Processes, AnotherProcessSeesVolatileKeysComeAndGo) {
    // This handle stays open through the test, so the later opens show that it follows changes
    // made by other processes.
    Key parentView;
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus", kAllAccess, parentView), kSuccess);
    Key k;
    EXPECT_EQ(parentView.open("VarselSuperUser", kRead, k), kFileNotFound);

    pid_t c = spawn([] {
        Key su;
        Disposition d{};
        return lm().create("SOFTWARE\\Mirabus\\VarselSuperUser", kAllAccess, su, &d,
                           Lifetime::Volatile) == kSuccess &&
               d == Disposition::CreatedNew;
    });
    // The child has exited by now, so the open below also shows that a volatile key outlives the
    // process that created it.
    ASSERT_EQ(waitFor(c), 0);
    ASSERT_EQ(parentView.open("VarselSuperUser", kRead, k), kSuccess);
    // The volatile key is not in the hive file.
    EXPECT_EQ(regtest::readFile(hklmFile()).find("VarselSuperUser"), std::string::npos);

    c = spawn([] { return lm().deleteKey("SOFTWARE\\Mirabus\\VarselSuperUser") == kSuccess; });
    ASSERT_EQ(waitFor(c), 0);
    EXPECT_EQ(parentView.open("VarselSuperUser", kRead, k), kFileNotFound);
    std::string text;
    // The failed open above has left k with its earlier handle, which now refers to the deleted
    // key.
    EXPECT_EQ(k.readText("x", &text), kKeyDeleted) << "a handle to a key deleted elsewhere";

    // A process that runs after a restart does not see keys of the boot before.
    c = spawn([] {
        Key su;
        return lm().create("SOFTWARE\\Mirabus\\VarselSuperUser", kAllAccess, su, nullptr,
                           Lifetime::Volatile) == kSuccess;
    });
    ASSERT_EQ(waitFor(c), 0);
    // The variable is set inside the child only, so the parent keeps its own boot id.
    c = spawn([] {
        ::setenv("MIRABUS_BOOT_ID", "the-next-boot", 1);
        Key su;
        return lm().open("SOFTWARE\\Mirabus\\VarselSuperUser", kRead, su) == kFileNotFound;
    });
    EXPECT_EQ(waitFor(c), 0);
}

TEST_F(Processes, KilledWriterNeverLeavesABrokenHive) {
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Shared", kAllAccess, k), kSuccess);
    // The kill comes after 20, 35, 50, 65 and 80 ms, to hit the writer at different points. Each
    // new writer starts again at k0 and overwrites what is there, so the values keep the order k0,
    // k1, k2 that the loop below checks.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        pid_t c = spawn([] { return writeMany("k", 100000); });
        ASSERT_GT(c, 0);
        ::usleep(static_cast<useconds_t>(20000 + round * 15000));
        ::kill(c, SIGKILL);
        // Reaps the child, so that it is surely gone before the hive is read. The result is left
        // unchecked because it depends on whether the kill came before the writer ended.
        waitFor(c);
        KeyInfo info;
        ASSERT_EQ(k.info(&info), kSuccess) << lastMessage();
        // Whatever was committed is there, in order, with nothing half written.
        for (uint32_t i = 0; i < info.values; ++i) {
            std::string name;
            ASSERT_EQ(k.enumValue(i, &name), kSuccess);
            ASSERT_EQ(name, "k" + std::to_string(i));
        }
    }
    // The next write clears away the temporary files that killed writers left.
    regtest::writeFile(folder_ + "/.HKLM.reg.tmp.abcdef", "half a hive");
    // The file planted above makes sure there is something to clear, even if no killed writer left
    // a temporary file.
    ASSERT_EQ(k.setText("after", "x"), kSuccess);
    for (auto& e : std::filesystem::directory_iterator(folder_)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    }
}
