// Conversion to other format versions, purging deleted records, and their refusals.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../src/util.h"
#include "platform/base/fault_file_system.h"
#include "platform/base/scoped_env.h"
#include "platform/registry.h"
#include "support.h"

using namespace dorvan_test;

namespace {

// Opening with VESK_FILE_ANY lets one helper check type, profile and language files alike. A file
// that fails to open gives 0, which no test expects as a version, so the failure shows up as a
// mismatch.
uint8_t formatMajor(const std::string& path) {
    File f(path, VESK_FILE_ANY);
    uint8_t major = 0;
    if (f.rc() != VESK_OK)
        return 0;
    VeskGetFileVersion(f.h(), &major, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr);
    return major;
}

// Each test gets its own registry, so the super-user key is missing unless a test makes it.
class Convert : public ::testing::Test {
protected:
    void SetUp() override {
        // Both variables point below the scratch folder and are set before any library call of the
        // test, so a key made by one test can't change the result of another.
        registryEnv_.emplace("MIRABUS_REGISTRY", registry_ / "hives");
        volatileEnv_.emplace("MIRABUS_REGISTRY_VOLATILE", registry_ / "volatile");
        out_.copySamples();
    }
    // The overrides end here, while the scratch folder they point into still exists.
    void TearDown() override {
        registryEnv_.reset();
        volatileEnv_.reset();
    }
    // ASSERT_EQ leaves only this helper when it fails, so the calling test runs on and would then
    // see the refusals that come without the key. The key is volatile and belongs to the hive the
    // fixture redirects.
    void makeSuperUserKey() {
        namespace reg = platform::registry;
        reg::Key key;
        ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine)
                      .create("SOFTWARE\\Mirabus\\VarselSuperUser", reg::kAllAccess, key, nullptr,
                              reg::Lifetime::Volatile),
                  reg::kSuccess);
    }
    Scratch registry_;
    // Optional because the values need the path of registry_, and so that SetUp and TearDown
    // decide when the overrides start and end.
    std::optional<platform::base::ScopedEnv> registryEnv_, volatileEnv_;
    Scratch out_;
};

}  // namespace

TEST_F(Convert, EveryVersionRoundTripsAndTheSourceStays) {
    const std::string source = out_ / "hollen/hollen.typ";
    const std::string before = readAll(source);
    // Each pass converts from the untouched source, not from the previous output. The closing 1
    // writes over a target that holds version 3, so replacing a newer format with an older one is
    // covered too.
    for (uint8_t version : {1, 2, 3, 1}) {
        SCOPED_TRACE(int(version));
        const std::string target = out_ / "hollen.v.typ";
        ASSERT_EQ(VeskConvertFile(source.c_str(), target.c_str(), version, 1), VESK_OK);
        EXPECT_EQ(formatMajor(target), version);
        File f(target, VESK_FILE_TYPE);
        uint16_t nvts = 0, enums = 0;
        ASSERT_EQ(VeskGetTypeFileInfo(f.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &nvts, nullptr, &enums),
                  VESK_OK);
        // The record counts must come out the same in every version: 6 and 2 are what the sample
        // source holds.
        EXPECT_EQ(nvts, 6);
        EXPECT_EQ(enums, 2);
    }
    EXPECT_EQ(readAll(source), before);
}

TEST_F(Convert, KindComesFromTheContent) {
    // Backups carry names such as "x.fpt.v1"; the kind is read from the document.
    std::filesystem::copy_file(out_ / "tessaro/tessaro.fpt", out_ / "tessaro.fpt.v3");
    // The target is the sample the copy was taken from, so this restores a backup over the live
    // file, with overwrite set to 1. Only the source has the odd ending.
    const std::string target = out_ / "tessaro/tessaro.fpt";
    ASSERT_EQ(VeskConvertFile((out_ / "tessaro.fpt.v3").c_str(), target.c_str(), 1, 1), VESK_OK);
    File f(target, VESK_FILE_FPT);
    EXPECT_EQ(f.rc(), VESK_OK);
    EXPECT_EQ(formatMajor(target), 1);
    ASSERT_EQ(
        VeskConvertFile((out_ / "tessaro/tessaro.enu").c_str(), (out_ / "t.lng").c_str(), 2, 1),
        VESK_OK);
    EXPECT_EQ(formatMajor(out_ / "t.lng"), 2);
}

TEST_F(Convert, Refusals) {
    const std::string hollen = out_ / "hollen/hollen.typ";
    const std::string target = out_ / "target.typ";
    struct Row {
        const char* name;
        std::string source;
        std::string target;
        uint8_t version;
        uint32_t overwrite;
        VeskErrorCode rc;
    };
    // The content "old" is a marker, compared after the loop to show that the refused conversion
    // left the file alone. The next two files differ in how they are damaged: one stops inside a
    // tag, the other is complete to its last tag but never closes nvt, and they expect different
    // codes.
    out_.write("existing.typ", "old");
    out_.write("cut.typ", "<types version=\"1.0\"><nvt");
    out_.write("broken.typ", "<types version=\"1.0\"><nvt></types>");
    // Versions 0 and 4 sit just outside the accepted range of 1 to 3. Overwrite is 1 in every row
    // but the duplicate one, so an existing target can't be the cause of the other refusals. A
    // missing source and a missing target folder have separate codes.
    const Row rows[] = {
        {"version 0", hollen, target, 0, 1, VESK_ERR_WRONG_VERSION},
        {"version 4", hollen, target, 4, 1, VESK_ERR_WRONG_VERSION},
        {"existing target without overwrite", hollen, out_ / "existing.typ", 2, 0,
         VESK_ERR_DUPLICATE},
        {"standard scope without the super-user key", out_ / "standard/stdtypes.typ", target, 2, 1,
         VESK_ERR_ACCESS_DENIED},
        {"a catalog", out_ / "vesk.cat", target, 1, 1, VESK_ERR_WRONG_FILE_TYPE},
        {"a format file", out_ / "hollen/hollen.fmt", target, 1, 1, VESK_ERR_BAD_CHECKSUM},
        {"a file cut short", out_ / "cut.typ", target, 1, 1, VESK_ERR_TRUNCATED},
        {"a corrupt file", out_ / "broken.typ", target, 1, 1, VESK_ERR_BAD_CHECKSUM},
        {"a missing file", out_ / "missing.typ", target, 1, 1, VESK_ERR_SYSTEM},
        {"a missing target folder", hollen, out_ / "no/such/folder.typ", 1, 1, VESK_ERR_WRITE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(VeskConvertFile(r.source.c_str(), r.target.c_str(), r.version, r.overwrite),
                  r.rc);
    }
    // Most rows share this target, so one check after the loop covers them: a refusal must not
    // leave even a partial file.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(readAll(out_ / "existing.typ"), "old");
    EXPECT_EQ(VeskConvertFile(nullptr, target.c_str(), 1, 1), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskPurgeFile(hollen.c_str(), nullptr, 1), VESK_ERR_BAD_PARAMETER);
}

TEST_F(Convert, TargetOfOtherCaseIsTheExistingFileOrFolder) {
    const std::string source = out_ / "hollen/hollen.typ";
    // An existing target named in other case is that file: refused without overwrite, replaced
    // in place with it, never written beside it.
    out_.write("hollen/copy.typ", "old");
    // Both the folder and the file name differ in case from what is on disk, so the lookup has to
    // match each part of the path.
    EXPECT_EQ(VeskConvertFile(source.c_str(), (out_ / "HOLLEN/COPY.TYP").c_str(), 2, 0),
              VESK_ERR_DUPLICATE);
    EXPECT_EQ(readAll(out_ / "hollen/copy.typ"), "old");
    ASSERT_EQ(VeskConvertFile(source.c_str(), (out_ / "Hollen/Copy.typ").c_str(), 2, 1), VESK_OK);
    EXPECT_EQ(formatMajor(out_ / "hollen/copy.typ"), 2);
    // This check needs a case-sensitive file system; elsewhere the lower-case file would answer to
    // this name as well.
    EXPECT_FALSE(std::filesystem::exists(out_ / "hollen/Copy.typ"));
    // A new target goes into its folder found in other case and keeps its own name.
    ASSERT_EQ(VeskPurgeFile(source.c_str(), (out_ / "HOLLEN\\New.typ").c_str(), 0), VESK_OK);
    // The path above also used a backslash as separator. Purging takes no version argument, so the
    // 2 comes from the source.
    EXPECT_EQ(formatMajor(out_ / "hollen/New.typ"), 2);
}

TEST_F(Convert, StandardScopeNeedsTheSuperUserKey) {
    const std::string target = out_ / "std.typ";
    EXPECT_EQ(VeskConvertFile((out_ / "standard/stdtypes.typ").c_str(), target.c_str(), 3, 1),
              VESK_ERR_ACCESS_DENIED);
    // The second call repeats the first with the same arguments, so the key alone accounts for the
    // different result.
    makeSuperUserKey();
    EXPECT_EQ(VeskConvertFile((out_ / "standard/stdtypes.typ").c_str(), target.c_str(), 3, 1),
              VESK_OK);
    EXPECT_EQ(formatMajor(target), 3);
}

TEST_F(Convert, PurgeDropsDeletedRecordsAndKeepsIndexes) {
    // The source is the standard-scope file whose conversion is refused without this key.
    makeSuperUserKey();
    const std::string target = out_ / "purged.typ";
    ASSERT_EQ(VeskPurgeFile((out_ / "standard/stdtypes.typ").c_str(), target.c_str(), 1), VESK_OK);
    const std::string text = readAll(target);
    EXPECT_EQ(text.find("deleted="), std::string::npos);
    EXPECT_EQ(text.find("SNVT_retired"), std::string::npos);
    File f(target, VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    EXPECT_EQ(formatMajor(target), 2);  // the source's own version
    // Indexes are not closed up after a purge: 25 and 22 still resolve while 20 is gone.
    // Renumbering would move later records down and break references by index.
    EXPECT_EQ(VeskValidateNVT(f.h(), 25), VESK_OK);
    EXPECT_EQ(VeskValidateNVT(f.h(), 22), VESK_OK);
    EXPECT_EQ(VeskValidateNVT(f.h(), 20), VESK_ERR_NOT_FOUND);
    EXPECT_EQ(VeskValidateCPT(f.h(), 11), VESK_OK);
    EXPECT_EQ(VeskValidateEnumSet(f.h(), 5), VESK_OK);
    // The return code of the next call is not checked; starting from 0 makes a failed call fail
    // the count below.
    uint16_t nvts = 0;
    VeskGetTypeFileInfo(f.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        &nvts, nullptr, nullptr);
    // The count stays 25 although index 20 no longer resolves, so code that walks indexes up to
    // this count must expect gaps.
    EXPECT_EQ(nvts, 25);
    // Profiles too.
    ASSERT_EQ(VeskPurgeFile((out_ / "standard/stdtypes.fpt").c_str(), target.c_str(), 0),
              VESK_ERR_DUPLICATE);
    ASSERT_EQ(VeskPurgeFile((out_ / "standard/stdtypes.fpt").c_str(), (out_ / "p.fpt").c_str(), 0),
              VESK_OK);
    File p(out_ / "p.fpt", VESK_FILE_FPT);
    EXPECT_EQ(VeskValidateFPT(p.h(), 8), VESK_OK);
    EXPECT_EQ(readAll(out_ / "p.fpt").find("SFPT_retired"), std::string::npos);
}

TEST_F(Convert, FailedWriteLeavesTheOldTargetWhole) {
    // The same path serves as source and target, so a write that damaged the file would lose the
    // only copy.
    const std::string target = out_ / "hollen/hollen.fpt";
    const std::string before = readAll(target);
    struct Row {
        platform::base::FsCall call;
        int error;
        VeskErrorCode rc;
    };
    // The rows fail three different steps of a write: filling the temporary file, creating it, and
    // renaming it over the target. ENOSPC and EACCES map to codes of their own, while EIO gives
    // the general write error.
    const Row rows[] = {{platform::base::FsCall::Write, ENOSPC, VESK_ERR_DISK_FULL},
                        {platform::base::FsCall::CreateTemp, EACCES, VESK_ERR_ACCESS_DENIED},
                        {platform::base::FsCall::Rename, EIO, VESK_ERR_WRITE}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.error);
        platform::base::FaultFileSystem faulty;
        faulty.failFrom(r.call, 1, r.error);
        // The writer now holds a pointer to a local of this loop pass. It must be set back to null
        // before the pass ends, which is why the result is stored first and checked only after the
        // reset.
        dorvan::writerFileSystem() = &faulty;
        VeskErrorCode rc = VeskConvertFile(target.c_str(), target.c_str(), 1, 1);
        dorvan::writerFileSystem() = nullptr;
        EXPECT_EQ(rc, r.rc);
        EXPECT_EQ(readAll(target), before);
    }
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(out_ / "hollen"))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

TEST_F(Convert, StaleTemporariesOfKilledWritesAreRemovedByTheNextWrite) {
    const std::string folder = out_ / "hollen";
    // A leftover is removed when its name starts with a dot and ends in ".tmp." plus six
    // characters, it is old, and nobody holds a lock on it. It need not belong to the file being
    // written: the one for vesk.cat goes when out.typ is written. Endings of seven and three
    // characters stay.
    struct Row {
        const char* name;
        bool old;
        bool removed;
    } rows[] = {
        {".vesk.cat.tmp.Ab12cd", true, true},  {".out.typ.tmp.zzZZ99", true, true},
        {".out.typ.tmp.yyYY88", false, false},  // may still be written
        {".held.typ.tmp.xxXX77", true, false},  // its writer still lives
        {".notes.tmp.toolong", true, false},    // not the writer's pattern
        {"plain.typ.tmp.abcdef", true, false},  // not hidden: not the writer's
        {".short.tmp.abc", true, false},
    };
    for (const Row& r : rows) {
        const std::string p = folder + "/" + r.name;
        std::ofstream(p) << "partial";
        // The stream above is a temporary and is already closed, so no late flush can renew the
        // time set here. One hour back counts as old; a file just made does not.
        if (r.old) {
            const struct timespec times[2] = {{std::time(nullptr) - 3600, 0},
                                              {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        }
    }
    // The lock plays the part of a living writer. flock belongs to the open file, not the process,
    // so it also blocks the library's own open within this test. It must be held until the
    // conversion returns, as closing the descriptor releases it.
    const int held = ::open((folder + "/.held.typ.tmp.xxXX77").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_EQ(
        VeskConvertFile((folder + "/hollen.typ").c_str(), (folder + "/out.typ").c_str(), 1, 1),
        VESK_OK);
    ::close(held);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(fs::exists(folder + "/" + r.name), !r.removed);
    }
    // Temporaries in other folders are no business of this write.
    const std::string other = out_.write("elsewhere/.a.typ.tmp.Qq11qq", "partial");
    // Time zero is 1970, so age can't be what saves this file; only its folder differs.
    const struct timespec times[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    ASSERT_EQ(
        VeskConvertFile((folder + "/hollen.typ").c_str(), (folder + "/out.typ").c_str(), 2, 1),
        VESK_OK);
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(Convert, ReplacedTargetKeepsItsMode) {
    const std::string source = out_ / "hollen/hollen.typ";
    const std::string target = out_ / "hollen/kept.typ";
    ASSERT_EQ(VeskConvertFile(source.c_str(), target.c_str(), 1, 1), VESK_OK);
    // 0444 has no write permission, yet the conversion must still replace the file and then give
    // the new one the same mode.
    for (unsigned mode : {0444u, 0640u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_EQ(VeskConvertFile(source.c_str(), target.c_str(), 2, 1), VESK_OK);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask drops the file type bits, which st_mode also carries, and keeps the permission
        // and special bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        // The target starts at version 1, so on the first pass this proves the file was really
        // replaced and not just left with its old mode.
        EXPECT_EQ(formatMajor(target), 2);
    }
}
