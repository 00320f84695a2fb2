// Tests of the format manager used from several threads at once.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "ferlix/fmt_data_ctrl.h"
#include "files_fixture.h"
#include "manager_lock.h"

namespace {

using files_test::SamplesTest;

// Runs six threads for twenty rounds each against one shared manager. The threads only count
// failures, each in its own slot, and the main thread checks the counts after joining them all.
// One test opens, uses and closes the same file pair and then checks that nothing stays open or
// locked; the other creates specs from several sources while the default separators change.
constexpr int kThreads = 6;
constexpr int kRounds = 20;

class ManagerThreadsTest : public SamplesTest {};

TEST_F(ManagerThreadsTest, OpenersShareOneHandleAndKeepTheirFiles) {
    const std::string format = Path("standard/stdtypes.fmt");
    const std::string type = Path("standard/stdtypes.typ");
    // One slot per thread and round, 120 in all: thread 2 in round 5 writes slot 45. No two
    // threads share an element, so the writes need no lock.
    std::vector<unsigned> handles(kThreads * kRounds, 0);
    std::vector<int> failures(kThreads, 0);
    // One opener keeps the file for the whole test, so every handle is the same.
    unsigned keeper = 0;
    // Asserted before any thread starts, because returning with unjoined threads would end the
    // process.
    ASSERT_EQ(manager->OpenFormatFile(format.c_str(), type.c_str(), &keeper), FMT_OK);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                unsigned handle = 0;
                if (manager->OpenFormatFile(format.c_str(), type.c_str(), &handle) != FMT_OK) {
                    ++failures[t];
                    // Nothing was opened, so the close below must be skipped; the slot keeps its
                    // 0.
                    continue;
                }
                handles[static_cast<std::size_t>(t * kRounds + r)] = handle;
                // Held from the lookup until both specs exist, so the raw file pointer is used
                // only under the lock.
                manager->Lock();
                fmtFile* file = nullptr;
                std::unique_ptr<fmtSpec> byName;
                std::unique_ptr<fmtSpec> byIndex;
                // The order matters: file is dereferenced only once the lookup has succeeded. The
                // index runs through 2, 3 and 4.
                if (manager->GetFormatFile(handle, &file) != FMT_OK ||
                    file->CreateFormatSpec("SNVT_count", &byName) != FMT_OK ||
                    file->CreateFormatSpec(2 + (r % 3), true, &byIndex) != FMT_OK) {
                    ++failures[t];
                }
                manager->UnLock();
                if (byName) {
                    // Each thread formats with its own copy.
                    unsigned char raw[2] = {0x01, static_cast<unsigned char>(r)};
                    fmtDataCtrl request(byName.get(), true);
                    request.SetRawDataP(raw);
                    request.SetRawDataLength(2);
                    byName->Format(request);
                }
                std::unique_ptr<fmtSpec> builtin;
                if (manager->CreateBuiltinSpec(FMT_RAW_HEX, &builtin, 4) != FMT_OK) {
                    ++failures[t];
                }
                // Balances this round's open, leaving the keeper's own open in place.
                if (manager->CloseFormatFile(handle) != FMT_OK) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
    // All 120 handles must collapse to the keeper's single value.
    EXPECT_EQ(std::set<unsigned>(handles.begin(), handles.end()), std::set<unsigned>{keeper});
    fmtFile* file = nullptr;
    EXPECT_EQ(manager->GetFormatFile(keeper, &file), FMT_OK);
    EXPECT_EQ(manager->CloseFormatFile(keeper), FMT_OK);
    EXPECT_EQ(manager->GetOpenFileCount(), 0u);
    // Zero shows that every Lock was matched by an UnLock.
    EXPECT_EQ(manager->GetManagerLock().GetTakeCount(), 0);
}

TEST_F(ManagerThreadsTest, SpecsOfEveryOriginFromSeveralThreads) {
    const unsigned char hollen[8] = {0x80, 0x01, 0x23, 0, 0, 0, 0, 0};
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                std::unique_ptr<fmtSpec> spec;
                // Reset each round, so the check below passes only if the call itself sets the
                // scope.
                ProgramIdMode scope = PIDM_NONE;
                if (manager->GetBestFormat("UNVT_flowRate", hollen, scope, 2, nullptr, &spec) !=
                        FMT_OK ||
                    scope != PIDM_MANUFACTURER) {
                    ++failures[t];
                }
                if (manager->CreateStandardSpec(1 + (r % 4), true, &spec) != FMT_OK) {
                    ++failures[t];
                }
                if (manager->CreateDefaultSpec(13, true, 4, &spec) != FMT_OK) {
                    ++failures[t];
                }
                const std::string type = Path("standard/stdtypes.typ");
                if (manager->CreateStructuredSpecByName(type.c_str(), "SNVT_switch_state",
                                                        FMT_STRUCTURED_STRING, &spec) != FMT_OK) {
                    ++failures[t];
                }
                // Rounds 0, 5, 10 and 15 change the separator while other threads create specs.
                // Odd and even threads set different ones, and no formatted text is checked, so
                // the order doesn't matter.
                if (r % 5 == 0) {
                    manager->SetDefaultSeparatorAll(t % 2 ? ',' : ';');
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
}

}  // namespace
