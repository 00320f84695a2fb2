// Tests of batches: many changes of one hive written to its file once, all or none.
#include <thread>

#include "fixture.h"
#include "platform/base/fault_file_system.h"

using namespace platform::registry;
using platform::base::FaultFileSystem;
using platform::base::FsCall;
using regtest::readFile;
using regtest::RegistryTest;

namespace {

Key lm() {
    return Key::root(Hive::LocalMachine);
}

class Batches : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        ASSERT_EQ(lm().create("SOFTWARE\\Prefs", kAllAccess, prefs), kSuccess);
        ASSERT_EQ(prefs.setText("kept", "old"), kSuccess);
        before = readFile(hklmFile());
    }

    // Many values and keys, as a save of the preferences of hundreds of sets makes them.
    void WriteMany(int count) {
        for (int i = 0; i < count; ++i) {
            Key set;
            ASSERT_EQ(prefs.create("Sets\\set " + std::to_string(i), kAllAccess, set), kSuccess);
            ASSERT_EQ(set.setDword("Exclude", static_cast<uint32_t>(i % 2)), kSuccess);
        }
        ASSERT_EQ(prefs.setText("kept", "new"), kSuccess);
    }

    std::string Text(const char* name) {
        std::string text;
        return prefs.readText(name, &text) == kSuccess ? text : "<missing>";
    }

    Key prefs;
    std::string before;
};

TEST_F(Batches, ManyChangesReplaceTheFileOnceAndOnlyAtCommit) {
    FaultFileSystem counting;
    hooks::setFileSystem(&counting);
    {
        Batch batch(Hive::LocalMachine);
        WriteMany(200);
        // Seen here at once, in the files only after the commit.
        EXPECT_EQ(Text("kept"), "new");
        EXPECT_EQ(readFile(hklmFile()), before);
        EXPECT_EQ(batch.commit(), kSuccess);
    }
    EXPECT_EQ(counting.calls(FsCall::Rename), 1);
    hooks::setFileSystem(nullptr);
    reloadFromDisk();
    EXPECT_EQ(Text("kept"), "new");
    uint32_t exclude = 0;
    Key last;
    ASSERT_EQ(lm().open("SOFTWARE\\Prefs\\Sets\\set 199", kRead, last), kSuccess);
    EXPECT_EQ(last.readDword("Exclude", &exclude), kSuccess);
    EXPECT_EQ(exclude, 1u);
}

TEST_F(Batches, WhatIsNotCommittedIsNotKept) {
    struct Row {
        const char* name;
        FsCall failing;  // FsCall::Count: the batch ends without commit
        Result commit;
    } rows[] = {
        {"ended without commit", FsCall::Count, kSuccess},
        {"rename fails", FsCall::Rename, kRegistryIoFailed},
        {"disk full", FsCall::Write, kDiskFull},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FaultFileSystem fs;
        if (r.failing != FsCall::Count) {
            fs.failFrom(r.failing, 1, r.failing == FsCall::Write ? ENOSPC : EIO);
        }
        hooks::setFileSystem(&fs);
        {
            Batch batch(Hive::LocalMachine);
            WriteMany(3);
            if (r.failing != FsCall::Count) {
                EXPECT_EQ(batch.commit(), r.commit);
            }
        }
        hooks::setFileSystem(nullptr);
        EXPECT_EQ(readFile(hklmFile()), before);
        // Nor in this process: the keys are read again from the file.
        EXPECT_EQ(Text("kept"), "old");
        Key set;
        EXPECT_EQ(prefs.open("Sets\\set 0", kRead, set), kFileNotFound);
    }
}

TEST_F(Batches, ABatchThatHoldsNothingLeavesEachCallToItself) {
    {
        // Read-only: every write is refused as without a batch.
        hooks::setReadOnly(Hive::LocalMachine, true);
        Batch batch(Hive::LocalMachine);
        EXPECT_EQ(prefs.setText("kept", "new"), kAccessDenied);
        EXPECT_EQ(batch.commit(), kSuccess);
        hooks::setReadOnly(Hive::LocalMachine, false);
    }
    EXPECT_EQ(Text("kept"), "old");
    {
        // Nested: the inner batch holds nothing and the outer one commits everything.
        Batch outer(Hive::LocalMachine);
        {
            Batch inner(Hive::LocalMachine);
            ASSERT_EQ(prefs.setText("kept", "inner"), kSuccess);
            EXPECT_EQ(inner.commit(), kSuccess);
        }
        EXPECT_EQ(readFile(hklmFile()), before);
        ASSERT_EQ(prefs.setText("other", "outer"), kSuccess);
        EXPECT_EQ(outer.commit(), kSuccess);
    }
    reloadFromDisk();
    EXPECT_EQ(Text("kept"), "inner");
    EXPECT_EQ(Text("other"), "outer");
}

TEST_F(Batches, OtherHivesAndThreadsAreUnaffected) {
    Key user;
    std::thread writer;
    {
        Batch batch(Hive::LocalMachine);
        ASSERT_EQ(prefs.setText("kept", "batch"), kSuccess);
        // Another hive commits at once.
        ASSERT_EQ(Key::root(Hive::CurrentUser).create("Software\\Mine", kAllAccess, user),
                  kSuccess);
        ASSERT_EQ(user.setText("v", "at once"), kSuccess);
        EXPECT_NE(readFile(hkcuFile()).find("at once"), std::string::npos);
        // Another thread's call waits for the batch and is not lost in it.
        writer = std::thread([this] { EXPECT_EQ(prefs.setText("thread", "after"), kSuccess); });
        EXPECT_EQ(batch.commit(), kSuccess);
    }
    writer.join();
    reloadFromDisk();
    EXPECT_EQ(Text("kept"), "batch");
    EXPECT_EQ(Text("thread"), "after");
}

}  // namespace
