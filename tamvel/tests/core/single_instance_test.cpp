// The session lock and the raise request between two holders.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "single_instance.h"

namespace tamvel {
namespace {

// Runs two SingleInstance holders in one process as if they were two starts of the program. The
// one created first with a given folder and name owns the lock and may listen; a later one asks it
// to come forward through signalOwner. The callback does not run in step with the test, so tests
// count raises in atomics declared before the owner and poll for the result. Each test gets its
// own temporary folder, which keeps the holders of different tests apart.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "tamvel-si-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir_ = t;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(SingleInstanceTest, SecondHolderRaisesTheFirst) {
    std::atomic<int> raised{0};  // outlives the owner's listener
    SingleInstance first(dir_, "tamvel-test");
    ASSERT_TRUE(first.owner());
    ASSERT_TRUE(first.listen([&] { ++raised; }));

    SingleInstance second(dir_, "tamvel-test");
    EXPECT_FALSE(second.owner());
    EXPECT_TRUE(second.signalOwner());
    // A true answer does not promise that the callback has run yet, so this polls for up to 6000 x
    // 10 ms = 60 seconds and stops at the first raise.
    for (int i = 0; i < 6000 && raised == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(second.listen([] {}));
}

TEST_F(SingleInstanceTest, LockIsFreeAgainAfterTheOwnerEnds) {
    {
        SingleInstance first(dir_, "s");
        ASSERT_TRUE(first.owner());
        ASSERT_TRUE(first.listen([] {}));
    }
    SingleInstance again(dir_, "s");
    EXPECT_TRUE(again.owner());
    // A socket left by an owner that died is taken over.
    EXPECT_TRUE(again.listen([] {}));
}

TEST_F(SingleInstanceTest, AnOwnerThatListensLateIsStillReached) {
    // Outlives the owner, whose listener may raise after the asking thread is done.
    std::atomic<int> raised{0};
    SingleInstance first(dir_, "late");
    ASSERT_TRUE(first.owner());
    SingleInstance second(dir_, "late");
    std::atomic<bool> answered{false};
    // signalOwner waits for the owner to answer, hence its own thread: this one has to call listen
    // in the meantime.
    std::thread asking([&] { answered = second.signalOwner(); });
    // Longer than a start used to be waited for; a loaded machine takes longer still.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    ASSERT_TRUE(first.listen([&] { ++raised; }));
    asking.join();
    EXPECT_TRUE(answered);
    for (int waited = 0; raised == 0 && waited < 60000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(raised, 1);
}

TEST_F(SingleInstanceTest, AnOwnerThatEndsWithoutListeningIsNotWaitedFor) {
    auto first = std::make_unique<SingleInstance>(dir_, "gone");
    ASSERT_TRUE(first->owner());
    SingleInstance second(dir_, "gone");
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.reset();
    });
    // Would wait the whole limit if the ended owner were still awaited.
    EXPECT_FALSE(second.signalOwner(10 * 60 * 1000));
    ending.join();
}

TEST_F(SingleInstanceTest, NoOwnerAnswers) {
    SingleInstance lone(dir_, "none");
    SingleInstance other(dir_, "none");
    // lone stays alive but never listens, so here the 100 ms limit ends the wait.
    EXPECT_FALSE(other.signalOwner(100));
}

TEST_F(SingleInstanceTest, WithoutALockFileTheStartRunsAlone) {
    SingleInstance alone("", "x");
    EXPECT_TRUE(alone.owner());
    EXPECT_FALSE(alone.listen([] {}));
    SingleInstance missing(dir_ + "/no/such/folder", "x");
    EXPECT_TRUE(missing.owner());
}

TEST_F(SingleInstanceTest, ForeignOrOpenSessionFolderIsRefused) {
    const char* old = getenv("XDG_RUNTIME_DIR");
    // setenv may invalidate the pointer from getenv, so the text is copied; old is afterwards only
    // tested for null.
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    EXPECT_EQ(SingleInstance::sessionFolder(), dir_ + "/mirabus");
    // The call above must have created the folder, as permissions throws on a missing path. Once
    // opened to everyone, the same folder is no longer accepted.
    std::filesystem::permissions(dir_ + "/mirabus", std::filesystem::perms::all);
    EXPECT_EQ(SingleInstance::sessionFolder(), "");
    if (old) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

TEST_F(SingleInstanceTest, SessionsDifferByDisplay) {
    const char* old = getenv("DISPLAY");
    std::string saved = old ? old : "";
    // The colon becomes an underscore in the name, and a slash in DISPLAY must not survive either.
    setenv("DISPLAY", ":7.0", 1);
    EXPECT_EQ(SingleInstance::sessionName(), "tamvel-_7.0");
    setenv("DISPLAY", "../x", 1);
    EXPECT_EQ(SingleInstance::sessionName().find('/'), std::string::npos);
    if (old) {
        setenv("DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

}  // namespace
}  // namespace tamvel
