// Tests of the absence of a catalog folder and of the library's catalog opening that keeps it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "folder_absence.h"
#include "vesk_calls.h"

namespace {

namespace fs = std::filesystem;
using ferlix::FolderAbsence;

// Gives each test a folder of its own in which "Mirabus" exists and "Types" does not.
class FolderAbsenceTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time apart.
        dir = fs::temp_directory_path() /
              ("ferlix-absence-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "Mirabus");
        ::clock_gettime(CLOCK_REALTIME, &later);
        later.tv_sec += 60;  // long after the folders settled
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& rest) const { return (dir / rest).string(); }

    fs::path dir;
    // Passed to Observe as the current time, which spares the tests a real wait.
    timespec later{};
};

// An absence names the nearest folder that does exist: for "Mirabus/Types/deeper" that is
// "Mirabus", for "Other/Types" the test's own folder. Relative and empty paths, and those with
// ".." or a backslash, give none.
TEST_F(FolderAbsenceTest, OnlyAPathMissingInEveryCaseIsAnAbsence) {
    const struct {
        std::string path;
        bool absent;
        std::string folder;
    } cases[] = {
        {Path("Mirabus/Types"), true, Path("Mirabus")},
        {Path("Mirabus/Types/deeper"), true, Path("Mirabus")},
        {Path("Mirabus//Types/"), true, Path("Mirabus")},
        {Path("Other/Types"), true, dir.string()},
        {Path("mirabus/Types"), false, ""},  // the library finds "Mirabus"
        {Path("Mirabus"), false, ""},        // there
        {Path("Mirabus/../Types"), false, ""},
        {"relative/Types", false, ""},
        {"", false, ""},
        {Path("Mirabus\\Types"), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<FolderAbsence> absence = FolderAbsence::Observe(c.path, later);
        // Checked both ways, so a path that wrongly gives an absence fails as well as one that
        // wrongly gives none.
        ASSERT_EQ(absence.has_value(), c.absent);
        if (absence) {
            EXPECT_EQ(absence->Folder(), c.folder);
            EXPECT_TRUE(absence->Holds());
        }
    }
}

// "Mirabus/file" exists but is not a folder, so what fails below it is not a missing entry in a
// folder.
TEST_F(FolderAbsenceTest, PathThroughAFileIsNoAbsence) {
    std::ofstream(dir / "Mirabus" / "file") << "x";
    EXPECT_FALSE(FolderAbsence::Observe(Path("Mirabus/file/Types"), later));
}

// A folder that other programs change every few seconds (a desktop's data folder) is trusted
// once its last change lies past the tick of the file system's clock, not seconds later.
TEST_F(FolderAbsenceTest, AFolderIsTrustedOnceItsLastChangeIsPastTheClockTick) {
    struct stat st {};
    ASSERT_EQ(::stat(Path("Mirabus").c_str(), &st), 0);
    // Without fractions of a second the steps of 10 and 200 ms below could not be told apart, so
    // the test is skipped.
    if (st.st_ctim.tv_nsec == 0 || st.st_mtim.tv_nsec == 0) {
        GTEST_SKIP() << "the file system keeps whole seconds";
    }
    // The later of the status change and the content change, compared by seconds first and then by
    // nanoseconds.
    const timespec changed =
        st.st_ctim.tv_sec > st.st_mtim.tv_sec ||
                (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec > st.st_mtim.tv_nsec)
            ? st.st_ctim
            : st.st_mtim;
    // Gives the moment that many milliseconds after the change, carrying full seconds over:
    // 900,000,000 ns plus 200 ms is 1,100,000,000 ns, so one second more and 100,000,000 ns.
    auto after = [&](long ms) {
        timespec t = changed;
        long long ns = static_cast<long long>(t.tv_nsec) + ms * 1000000LL;
        t.tv_sec += static_cast<time_t>(ns / 1000000000LL);
        t.tv_nsec = static_cast<long>(ns % 1000000000LL);
        return t;
    };
    // Leaves the exact margin open: it has to lie above 10 ms and be no more than 200 ms.
    const struct {
        long ms;
        bool trusted;
    } cases[] = {{0, false}, {10, false}, {200, true}, {1000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(FolderAbsence::Observe(Path("Mirabus/Types"), after(c.ms)).has_value(),
                  c.trusted);
    }
}

// Holds must turn false on changes that leave "Types" missing too, such as another entry or new
// rights. Giving up a valid absence costs a new look; keeping a stale one would hide a folder that
// has since been made.
TEST_F(FolderAbsenceTest, AnyChangeOfTheFolderEndsTheAbsence) {
    const struct {
        const char* name;
        void (*change)(const fs::path& folder);
    } cases[] = {
        {"the folder is made", [](const fs::path& f) { fs::create_directory(f / "Types"); }},
        {"in other case", [](const fs::path& f) { fs::create_directory(f / "TYPES"); }},
        {"another entry", [](const fs::path& f) { std::ofstream(f / "note") << "x"; }},
        {"its rights", [](const fs::path& f) { fs::permissions(f, fs::perms::owner_all); }},
        {"it is replaced",
         [](const fs::path& f) {
             fs::remove_all(f);
             fs::create_directory(f);
         }},
        {"it goes", [](const fs::path& f) { fs::remove_all(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have filled, changed or removed the folder, so each one starts with
        // a new empty one.
        fs::remove_all(dir / "Mirabus");
        fs::create_directories(dir / "Mirabus");
        // The folder was made a moment ago; the time a minute ahead lets it pass as settled.
        std::optional<FolderAbsence> absence = FolderAbsence::Observe(Path("Mirabus/Types"), later);
        ASSERT_TRUE(absence);
        // Past the tick of the file system's clock in which the folder was made.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(dir / "Mirabus");
        EXPECT_FALSE(absence->Holds());
    }
}

// Runs against the real library calls. Remembering a failure must not change any answer once the
// folder exists or is gone again.
TEST_F(FolderAbsenceTest, LibraryOpeningSeesAFolderMadeAfterAFailure) {
    const ferlix::VeskCalls& calls = ferlix::LibraryVeskCalls();
    const std::string folder = Path("Mirabus/Types");
    // The second round asks again after both modes have failed, so an answer from memory is
    // covered too.
    for (int round = 0; round < 2; ++round) {
        for (uint8_t mode : {1, 0}) {
            uint32_t catalog = 0;
            EXPECT_NE(calls.OpenCatalog(folder.c_str(), mode, &catalog), 0);
        }
    }
    fs::create_directory(folder);
    uint32_t catalog = 0;
    EXPECT_NE(calls.OpenCatalog(folder.c_str(), 1, &catalog), 0);  // no catalog file in it
    // Mode 0 succeeds in the empty folder where mode 1 just failed, so the two modes can't share
    // one remembered result.
    ASSERT_EQ(calls.OpenCatalog(folder.c_str(), 0, &catalog), 0);
    calls.CloseCatalog(catalog);
    fs::remove_all(folder);
    // Removing the folder must make the opening fail again after it had succeeded.
    EXPECT_NE(calls.OpenCatalog(folder.c_str(), 0, &catalog), 0);
}

// Checks the combined call against the plain read-write try, first without the folder, then with
// it, then after its removal.
TEST_F(FolderAbsenceTest, OpeningEitherWayAnswersAsTheTwoTriesAndSeesAFolderMadeLater) {
    const ferlix::VeskCalls& calls = ferlix::LibraryVeskCalls();
    const std::string folder = Path("Mirabus/Types");
    // Past the settle margin of the folder made in SetUp, so its absence is remembered.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    uint32_t catalog = 0;
    // The status to expect: when both tries fail, the combined call has to report that of the
    // read-write one.
    const int32_t readWrite = calls.OpenCatalog(folder.c_str(), 0, &catalog);
    ASSERT_NE(readWrite, 0);
    // Repeated so that later rounds can be answered from the remembered absence; the status must
    // stay the same.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(calls.OpenCatalogPreferReadOnly(folder.c_str(), &catalog), readWrite);
    }
    fs::create_directory(folder);
    // Set to zero so that the check below shows that the call itself stored a handle.
    catalog = 0;
    ASSERT_EQ(calls.OpenCatalogPreferReadOnly(folder.c_str(), &catalog), 0);
    ASSERT_NE(catalog, 0u);
    calls.CloseCatalog(catalog);
    fs::remove_all(folder);
    // Removing "Types" changed "Mirabus", so the settle margin has to pass again before a new
    // absence can be kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_NE(calls.OpenCatalogPreferReadOnly(folder.c_str(), &catalog), 0);
    // The same call once more, now that the one above had the chance to remember the absence.
    EXPECT_NE(calls.OpenCatalogPreferReadOnly(folder.c_str(), &catalog), 0);
    // A name of other case in the folder that lacked it ends what was remembered.
    fs::create_directory(Path("Mirabus/TYPES"));
    catalog = 0;
    // The path still says "Types", yet the open succeeds with "TYPES", since the library finds
    // names in other case.
    ASSERT_EQ(calls.OpenCatalogPreferReadOnly(folder.c_str(), &catalog), 0);
    calls.CloseCatalog(catalog);
}

}  // namespace
