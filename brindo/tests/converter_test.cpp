// The conversion engine over an in-memory access library and real files in a temporary folder.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "brindo/file_size_limit.h"
#include "brindo/folder_lock.h"
#include "brindo/resource_converter.h"
#include "brindo/util.h"
#include "fake_vesk_api.h"
#include "test_registry.h"

namespace fs = std::filesystem;

namespace brindo {
namespace {

using testing::FakeFile;
using testing::FakeVeskApi;

// Reads the bytes unchanged. A file that cannot be opened reads as an empty string, so a test that
// cares whether a file is there has to ask fs::exists.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes missing parent folders, then replaces the whole content. The unnamed stream closes at the
// end of its statement, so the bytes are in the file before the next line of a test looks at it.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

/// Every regular file under a folder with its content.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Follows links, so a FIFO or a link to /dev/zero is left out instead of being read
        // without end. Folders are left out too: an empty folder left behind does not show when
        // two snapshots are compared.
        if (e.is_regular_file()) {
            files[fs::relative(e.path(), root).string()] = readFile(e.path());
        }
    }
    return files;
}

// Gives each test one set on disk and an access library that lists it. Converters keep using api_
// itself and not a copy, so a test can change versions, add failures or read call counts after the
// scan.
class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        types_ = registry_.MirabusPath() / "Types";
        set_ = types_ / "acme";
        // Each file has a text of its own, so a test can tell whose bytes ended up where. The fake
        // library puts the new version in front when it converts and "(purged)" behind when it
        // purges: "types" becomes "v2\ntypes" or "v2\ntypes(purged)".
        writeFile(set_ / "abc.typ", "types");
        writeFile(set_ / "abc.fmt", "formats");
        writeFile(set_ / "abc.fpt", "profiles");
        writeFile(set_ / "abc.eng", "english");
        writeFile(set_ / "abc.deu", "deutsch");
        writeFile(set_ / "abc.fra", "francais");
        api_.folders = {types_.string(), set_.string()};
        // Scope, program ID, folder and base name are the same for all five entries, which makes
        // them one set. The number before each path is the format version: 1 for the type file, 3
        // for the profiles, and 1, 2 and 1 for the languages. The abc.fmt file has no entry, so
        // the converter must find it on disk.
        const std::array<uint8_t, 8> id = {0x9F, 0xFF, 0xFF, 0x05, 0, 0x12, 4, 1};
        api_.files = {
            {kKindType, scope_, id, 1, (set_ / "abc.typ").string()},
            {kKindProfiles, scope_, id, 3, (set_ / "abc.fpt").string()},
            {kKindLanguage, scope_, id, 1, (set_ / "abc.eng").string()},
            {kKindLanguage, scope_, id, 2, (set_ / "abc.deu").string()},
            {kKindLanguage, scope_, id, 1, (set_ / "abc.fra").string()},
        };
    }

    // The scan reads api_ as it stands now: folders, files and failures meant for the scan must be
    // set before this call.
    CResourceConverter Scanned() {
        CResourceConverter c(api_);
        c.Scan();
        return c;
    }

    testing::TestRegistry registry_;
    fs::path types_, set_;
    uint8_t scope_ = 3;
    FakeVeskApi api_;
};

TEST_F(ConverterTest, ScanGroupsFilesIntoSetsAndReadsLimits) {
    // Path and program ID are those of the first type file, and scope 4 instead of 3 alone makes
    // it a second set. That set has no languages, as those entries all have scope 3.
    api_.files.push_back(
        {kKindType, 4, {0x9F, 0xFF, 0xFF, 5, 0, 0x12, 4, 1}, 2, (set_ / "abc.typ").string()});
    CResourceConverter c = Scanned();
    ASSERT_EQ(c.Sets().size(), 2u);
    EXPECT_EQ(c.Sets()[0].LanguageFileCount(), 3u);
    EXPECT_TRUE(c.Sets()[0].HasProfileFile());
    EXPECT_EQ(c.Sets()[0].ProfileFile().FormatVersion(), 3);
    EXPECT_EQ(c.Sets()[1].Scope(), 4);
    EXPECT_FALSE(c.Sets()[1].HasLanguageFiles());
    EXPECT_EQ(c.GetHighestVersion(kKindType), 3);
    EXPECT_EQ(c.GetLowestVersion(kKindLanguage), 1);
    // The scan asks the limits of file types 3, 2 and 4. Any other type, such as 5, has the limit
    // 0 and raises no error.
    EXPECT_EQ(c.GetHighestVersion(5), 0);
    EXPECT_EQ(c.GetTypesFolder(), types_.string());
    EXPECT_EQ(c.CatalogFolders().size(), 2u);
    // Every file is opened for its version with the reading mode 1.
    EXPECT_EQ(api_.openModes, std::vector<uint32_t>(api_.files.size(), 1u));
}

// A catalog that names the set's folder twice lists each of its files twice: the set has its
// three languages, each converted and backed up once, with no copy of a converted file taken for
// a backup.
TEST_F(ConverterTest, FilesListedTwiceAreOneSetConvertedOnce) {
    // Copied first because a vector must not insert a range of its own elements: growing would
    // invalidate the iterators it is reading from.
    const auto listed = api_.files;
    api_.files.insert(api_.files.end(), listed.begin(), listed.end());
    // The same folder as set_ in other bytes, so comparing the two entries as plain text would
    // take them for two folders.
    api_.folders.push_back(set_.string() + "/");
    CResourceConverter c = Scanned();
    ASSERT_EQ(c.Sets().size(), 1u);
    ASSERT_EQ(c.Sets()[0].LanguageFileCount(), 3u);
    c.BeginRun();
    std::string error;
    // After the kind come: in place or not, purge or not, the output folder (empty here, as in
    // place needs none), the set, the target version and the error text.
    ASSERT_TRUE(c.ConvertKind(kKindLanguage, true, false, "", c.Sets()[0], 2, &error)) << error;
    // Six language entries are listed; three conversions show that each file was taken once.
    EXPECT_EQ(api_.calls["ConvertFile"], 3);
    std::set<std::string> backups;
    for (const auto& e : fs::directory_iterator(set_ / "Backup.Brindo")) {
        backups.insert(e.path().filename().string());
    }
    // A backup's name ends in the version the file had before: 2 for abc.deu and 1 for the others.
    // The German file is converted although it has the target version already.
    EXPECT_EQ(backups, (std::set<std::string>{"abc.deu.v2", "abc.eng.v1", "abc.fra.v1"}));
}

// Two converters on one set at once (two Brindos): the first run holds the set's folder until it
// ends, and the other converts nothing meanwhile and says why; afterwards it converts.
TEST_F(ConverterTest, ASetConvertsInOneRunAtATime) {
    CResourceConverter first = Scanned();
    CResourceConverter second = Scanned();
    first.BeginRun();
    std::string error;
    ASSERT_TRUE(first.ConvertKind(kKindType, true, false, "", first.Sets()[0], 2, &error)) << error;
    // Taken after the first run's conversion and while its lock is still held: the lock outlasts
    // ConvertKind. Comparing with it shows that a refused run leaves not even a backup behind.
    const auto during = snapshot(set_);
    const int converted = api_.calls["ConvertFile"];
    const std::string busy = "Another program is converting the files in " + set_.string() +
                             ". Convert the resource file set abc 9F:FF:FF:05:00:12:04:01 / 3 "
                             "again when it is done.";
    // Converting into another folder leaves the set's files alone but still reads them, so it has
    // to wait as well. It is refused before the output folder is made.
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "in place" : "into a folder");
        second.BeginRun();
        EXPECT_FALSE(second.ConvertKind(kKindLanguage, replace, false,
                                        (registry_.MirabusPath() / "out").string(),
                                        second.Sets()[0], 2, &error));
        EXPECT_EQ(error, busy);
        EXPECT_EQ(api_.calls["ConvertFile"], converted);
        EXPECT_EQ(snapshot(set_), during);
        EXPECT_FALSE(fs::exists(registry_.MirabusPath() / "out"));
    }
    // The first run goes on with its other kinds, then ends.
    ASSERT_TRUE(first.ConvertKind(kKindLanguage, true, false, "", first.Sets()[0], 2, &error))
        << error;
    first.EndRun();
    second.BeginRun();
    EXPECT_TRUE(second.ConvertKind(kKindProfiles, true, false, "", second.Sets()[0], 2, &error))
        << error;
    second.EndRun();
    // A lock on the folder taken outside any run counts the same.
    FolderLock other;
    ASSERT_EQ(other.Take(set_.string()), FolderLock::Result::kTaken);
    first.BeginRun();
    EXPECT_FALSE(first.ConvertKind(kKindType, true, false, "", first.Sets()[0], 1, &error));
    EXPECT_EQ(error, busy);
    // Once the lock is free, the run that was refused can go on; it needs no new BeginRun.
    other.Release();
    EXPECT_TRUE(first.ConvertKind(kKindType, true, false, "", first.Sets()[0], 1, &error)) << error;
}

// A profile file joins the type file's set when only case tells their names or folders apart,
// as Latin-1 folds it, and starts a set of its own when any part of the identity differs.
TEST_F(ConverterTest, ScanJoinsFilesByIdentityIgnoringCase) {
    const std::array<uint8_t, 8> id = {0x9F, 0xFF, 0xFF, 5, 0, 0x12, 4, 1};
    std::array<uint8_t, 8> otherId = id;
    otherId[7] = 2;
    struct Case {
        const char* name;
        std::string profilePath;
        uint8_t scope;
        std::array<uint8_t, 8> id;
        bool joins;
    };
    // In Latin-1 \xC4 and \xE4 are the capital and the small form of one letter, and \xC5 is a
    // different letter. A hex escape takes in all hex digits that follow it, so a name with a
    // letter from a to f right behind the escape would have to be split into two literals.
    const Case cases[] = {
        {"same names", "/t/Acme/Ab\xC4.fpt", 3, id, true},
        {"name in other case", "/t/Acme/aB\xE4.FPT", 3, id, true},
        {"folder in other case", "/t/ACME/Ab\xC4.fpt", 3, id, true},
        {"other name", "/t/Acme/Ab\xC5.fpt", 3, id, false},
        {"other folder", "/t/Acme2/Ab\xC4.fpt", 3, id, false},
        {"other scope", "/t/Acme/Ab\xC4.fpt", 4, id, false},
        {"other program ID", "/t/Acme/Ab\xC4.fpt", 3, otherId, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVeskApi api = api_;
        api.files = {{kKindType, 3, id, 1, "/t/Acme/Ab\xC4.typ"},
                     {kKindProfiles, c.scope, c.id, 2, c.profilePath}};
        CResourceConverter conv(api);
        conv.Scan();
        // The type file is listed first and so is in set 0 in every case. A profile file that does
        // not join it opens set 1.
        ASSERT_EQ(conv.Sets().size(), c.joins ? 1u : 2u);
        EXPECT_EQ(conv.Sets()[0].BaseName(), "Ab\xC4");
        EXPECT_TRUE(conv.Sets()[0].HasTypeFile());
        EXPECT_EQ(conv.Sets()[0].HasProfileFile(), c.joins);
        if (!c.joins) {
            EXPECT_EQ(conv.Sets()[1].ProfileFile().Path(), c.profilePath);
            EXPECT_FALSE(conv.Sets()[1].HasTypeFile());
        }
    }
}

// Thousands of sets in one folder: each file finds its own set wherever it comes in the
// catalog, and the sets keep the order of their first files.
TEST_F(ConverterTest, ScanOfThousandsOfSetsKeepsEachFileWithItsSet) {
    constexpr unsigned kSets = 2000;
    api_.files.clear();
    // The number is spread over two bytes, high then low, because one byte would repeat after 256
    // sets: 300 gives 1 and 44.
    auto idOf = [](unsigned n) {
        return std::array<uint8_t, 8>{0x9F, 0xFF, 0xFF, uint8_t(n >> 8), uint8_t(n), 0, 4, 1};
    };
    auto path = [&](unsigned n, const char* extension) {
        return (set_ / ("set" + std::to_string(n) + extension)).string();
    };
    for (unsigned n = 0; n < kSets; ++n) {
        api_.files.push_back({kKindType, 3, idOf(n), 2, path(n, ".typ")});
    }
    // Languages and profiles come in the other order, every second set without them.
    for (unsigned n = kSets; n-- > 0;) {
        // The loop compares n before it takes one off, so the body runs from 1999 down to 0
        // without an unsigned wrap. The last entries thus belong to the very first set, and a scan
        // that looked only at the latest set would misplace them.
        if (n % 2 == 0) {
            api_.files.push_back({kKindLanguage, 3, idOf(n), 1, path(n, ".enu")});
            api_.files.push_back({kKindLanguage, 3, idOf(n), 1, path(n, ".deu")});
            api_.files.push_back({kKindProfiles, 3, idOf(n), 3, path(n, ".fpt")});
        }
    }
    // A profile file of a set without a type file comes last, after every other set.
    api_.files.push_back({kKindProfiles, 3, idOf(kSets), 3, path(kSets, ".fpt")});
    CResourceConverter c = Scanned();
    // One set for each of the 2000 type files, and one for the profile file that has none.
    ASSERT_EQ(c.Sets().size(), kSets + 1);
    for (unsigned n = 0; n < kSets; ++n) {
        const CResourceFileSet& set = c.Sets()[n];
        ASSERT_EQ(set.BaseName(), "set" + std::to_string(n));
        ASSERT_EQ(set.ProgramId().Bytes(), idOf(n));
        ASSERT_EQ(set.TypeFile().Path(), path(n, ".typ"));
        ASSERT_EQ(set.HasProfileFile(), n % 2 == 0) << n;
        ASSERT_EQ(set.LanguageFileCount(), n % 2 == 0 ? 2u : 0u) << n;
        if (n % 2 == 0) {
            ASSERT_EQ(set.ProfileFile().Path(), path(n, ".fpt"));
            // Languages keep the catalog's order within their set: .enu at 0, .deu at 1.
            ASSERT_EQ(set.LanguageFile(1).Path(), path(n, ".deu"));
        }
    }
    EXPECT_FALSE(c.Sets()[kSets].HasTypeFile());
    EXPECT_EQ(c.Sets()[kSets].ProfileFile().Path(), path(kSets, ".fpt"));
    // A scan anew starts from nothing: no set of the last scan takes a file.
    api_.files = {{kKindProfiles, 3, idOf(0), 3, path(0, ".fpt")}};
    c.Scan();
    ASSERT_EQ(c.Sets().size(), 1u);
    EXPECT_FALSE(c.Sets()[0].HasTypeFile());
}

TEST_F(ConverterTest, EachFailingScanStepThrowsItsMessage) {
    const std::string t = types_.string();
    struct Case {
        const char* call;
        int nth;
        std::string text;
    };
    // The number says which call of that name fails, counted from 1. The three SupportedFormats
    // cases therefore also fix the order in which the file types are asked: 3, 2, 4. The second
    // CatalogGetDir is the one for the second folder. The first two CatalogGetFile calls take the
    // single type file and the single profiles file, so the third reaches index 0 of the next
    // category.
    const Case cases[] = {
        {"OpenCatalog", 1, "Failure opening VESK catalog " + t},
        {"CatalogRefresh", 1, "Failure refreshing VESK catalog " + t},
        {"GetCatalogInfo", 1, "Failure querying details from VESK catalog " + t},
        {"SupportedFormats", 1,
         "Failure querying supported format versions for file type 3 in catalog " + t},
        {"SupportedFormats", 2,
         "Failure querying supported format versions for file type 2 in catalog " + t},
        {"SupportedFormats", 3,
         "Failure querying supported format versions for file type 4 in catalog " + t},
        {"CatalogGetDir", 2, "Failure querying details from VESK catalog " + t},
        {"CatalogGetFile", 3, "Failure collecting file 0, category 2, from catalog"},
        {"CloseCatalog", 1, "Failure closing VESK catalog " + t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth));
        // A copy for each case, so that call counts and failures do not carry over to the next
        // one.
        FakeVeskApi api = api_;
        api.failAt[c.call] = {c.nth, 4};
        CResourceConverter conv(api);
        try {
            conv.Scan();
            // Without this a scan that throws nothing would pass the test.
            ADD_FAILURE() << "no exception";
        } catch (const CBdoException& e) {
            EXPECT_EQ(e.GetText(), c.text + ": Item not found. [BDO]");
        }
    }
}

// A listed file that does not open is no failure of the scan: it stays in its set with the
// library's reason, and only that file's kind refuses to convert.
TEST_F(ConverterTest, AFileThatDoesNotOpenStaysInItsSetWithItsReason) {
    FakeVeskApi api = api_;
    // Goes by path, so the file is still refused when the conversion tries it again. The failAt of
    // the next test counts calls instead and stops just one of them.
    api.openFails[(set_ / "abc.fpt").string()] = 4;
    CResourceConverter c(api);
    c.Scan();
    ASSERT_EQ(c.Sets().size(), 1u);
    const CResourceFileSet& set = c.Sets()[0];
    ASSERT_TRUE(set.HasProfileFile());
    EXPECT_EQ(set.ProfileFile().ReadFailure(), 4);
    EXPECT_EQ(set.TypeFile().ReadFailure(), 0);
    const std::string line = "Cannot read the functional profiles file " +
                             (set_ / "abc.fpt").string() + " of resource file set " +
                             set.DisplayText() + ": Item not found.";
    // The same line must come from ReadProblems and, below, from the refused conversion.
    EXPECT_EQ(set.ReadProblems(), std::vector<std::string>{line});
    c.BeginRun();
    std::string error;
    EXPECT_FALSE(c.ConvertKind(kKindProfiles, true, false, "", set, 2, &error));
    EXPECT_EQ(error, line);
    EXPECT_EQ(readFile(set_ / "abc.fpt"), "profiles");
    // The refusal belongs to the one kind: it does not end the run, and the type file still
    // converts in it.
    EXPECT_TRUE(c.ConvertKind(kKindType, true, false, "", set, 2, &error)) << error;
    EXPECT_EQ(readFile(set_ / "abc.typ"), "v2\ntypes");
}

// A file repaired after the scan converts: the refusal looks at the file as it is now.
TEST_F(ConverterTest, AFileThatOpensAgainConverts) {
    FakeVeskApi api = api_;
    // The scan opens the type file first, so call 1 is its open. The 7 stays as its read failure,
    // but the later open at conversion succeeds and decides.
    api.failAt["OpenFile"] = {1, 7};
    CResourceConverter c(api);
    c.Scan();
    ASSERT_EQ(c.Sets()[0].TypeFile().ReadFailure(), 7);
    c.BeginRun();
    std::string error;
    EXPECT_TRUE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error)) << error;
    EXPECT_EQ(readFile(set_ / "abc.typ"), "v2\ntypes");
}

TEST_F(ConverterTest, InPlaceConversionKeepsBackupsAndFormatFile) {
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    ASSERT_TRUE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error)) << error;
    EXPECT_EQ(readFile(set_ / "abc.typ"), "v2\ntypes");
    EXPECT_EQ(readFile(set_ / "Backup.Brindo" / "abc.typ.v1"), "types");
    // The format file goes with the type file into the backup. It is not converted itself, so its
    // backup carries no version.
    EXPECT_EQ(readFile(set_ / "Backup.Brindo" / "abc.fmt"), "formats");
    EXPECT_EQ(readFile(set_ / "abc.fmt"), "formats");
    // A second conversion of the same version keeps the first backup beside the new one.
    writeFile(set_ / "abc.typ", "types again");
    // The library still lists version 1, so this backup asks for the name abc.typ.v1 again. That
    // name holds other bytes, and the new copy gets ".1" at its end.
    ASSERT_TRUE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error)) << error;
    EXPECT_EQ(readFile(set_ / "Backup.Brindo" / "abc.typ.v1"), "types");
    EXPECT_EQ(readFile(set_ / "Backup.Brindo" / "abc.typ.v1.1"), "types again");
}

TEST_F(ConverterTest, ConvertingBackAndForthKeepsTheOriginalBackup) {
    // Versions 1 -> 2 -> 1 -> 2: the third conversion backs up a converted copy at version 1,
    // which must not take the place of the original.
    CResourceConverter c = Scanned();
    const fs::path backups = set_ / "Backup.Brindo";
    std::string error;
    // Each pass is a run of its own. Converting changes only the bytes on disk here, so the listed
    // version is moved along by hand afterwards.
    for (unsigned target : {2u, 1u, 2u}) {
        c.BeginRun();
        ASSERT_TRUE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], target, &error))
            << error;
        api_.files[0].version = uint8_t(target);
    }
    // Run 1 saves "types" as .v1 and writes "v2\ntypes". Run 2 saves that as .v2 and writes
    // "v1\nv2\ntypes". Run 3 is at version 1 again, finds .v1 taken by other bytes and saves its
    // copy as .v1.1.
    EXPECT_EQ(readFile(backups / "abc.typ.v1"), "types");
    EXPECT_EQ(readFile(backups / "abc.typ.v2"), "v2\ntypes");
    EXPECT_EQ(readFile(backups / "abc.typ.v1.1"), "v1\nv2\ntypes");
    EXPECT_EQ(readFile(set_ / "abc.typ"), "v2\nv1\nv2\ntypes");
    // A run again over the same bytes (as after a run that was killed) makes no new copy, and a
    // failure puts back the file from the backup that this run found.
    writeFile(set_ / "abc.typ", "v1\nv2\ntypes");
    api_.files[0].version = 1;
    api_.failAt["ConvertFile"] = {4, 12};  // the fourth conversion of this test
    c.BeginRun();
    EXPECT_FALSE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error));
    // The backup .v1.1 already holds exactly these bytes and is used again. The restore must take
    // that one too: .v1 has the same version in its name but an older content.
    EXPECT_FALSE(fs::exists(backups / "abc.typ.v1.2"));
    EXPECT_EQ(readFile(set_ / "abc.typ"), "v1\nv2\ntypes");
    EXPECT_EQ(readFile(backups / "abc.typ.v1"), "types");
}

TEST_F(ConverterTest, BackupPastTheFileSizeLimitFailsAndPutsBackTheRun) {
    // The type file's backup is larger than the limit (as a disk that fills up): the run must
    // say so and put back the profile file it converted, not end the program in between.
    const std::string big(64 * 1024, 't');
    writeFile(set_ / "abc.typ", big);
    CResourceConverter c = Scanned();
    const auto runUnderTheLimit = [&] {
        // Past RLIMIT_FSIZE the system sends SIGXFSZ, which by default ends the process. This has
        // to be called before the first write over the limit, so that the write returns an error
        // the converter can report.
        FailWritesPastTheFileSizeLimit();
        // 16 KiB is enough for the small profile file and its backup and too little for the 64 KiB
        // type file. The limit applies to the child process in which EXPECT_EXIT runs this code,
        // so the other tests never get it.
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        c.BeginRun();
        std::string error;
        const bool profiles = c.ConvertKind(kKindProfiles, true, false, "", c.Sets()[0], 2, &error);
        const bool types = c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error);
        // EXPECT_EXIT matches its pattern against what the child writes to stderr, so the message
        // has to be printed there.
        std::fprintf(stderr, "%s\n", error.c_str());
        const bool putBack =
            readFile(set_ / "abc.fpt") == "profiles" && readFile(set_ / "abc.typ") == big;
        // Ends the child at once, without running the exit handlers of the test program. Code 0
        // needs all of it: the profiles converted, the types failed, and both files hold their
        // first bytes again.
        std::_Exit(profiles && !types && putBack ? 0 : 1);
    };
    EXPECT_EXIT(runUnderTheLimit(), ::testing::ExitedWithCode(0),
                "abc.typ.v1: File too large(.|\n)*put back.*abc.fpt");
}

TEST_F(ConverterTest, TemporaryLeftInTheBackupFolderByAKilledRunIsCleared) {
    const fs::path stale = set_ / "Backup.Brindo" / ".abc.typ.v1.tmp.AbC123";
    writeFile(stale, "half a backup");
    // An hour of age keeps the file from being taken for a temporary that another program is
    // writing just now.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(stale, old);
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    ASSERT_TRUE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error)) << error;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(readFile(set_ / "Backup.Brindo" / "abc.typ.v1"), "types");
}

TEST_F(ConverterTest, FileStaysInItsPlaceWhileItConvertsInPlace) {
    std::vector<std::string> during;
    // Called before the target is written, so it sees what another program would find in the
    // file's place at that moment. A converter that first moved the file into the backup folder
    // would give "(missing)" here.
    api_.onConvert = [&](const std::string&, const std::string& target) {
        during.push_back(fs::exists(target) ? readFile(target) : "(missing)");
    };
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    ASSERT_TRUE(c.ConvertKind(kKindLanguage, true, false, "", c.Sets()[0], 2, &error)) << error;
    EXPECT_EQ(during, (std::vector<std::string>{"english", "deutsch", "francais"}));
}

TEST_F(ConverterTest, FailedConversionThatLeftTheFileWholeRewritesNothing) {
    // Restoring a whole file would fail where the folder is closed to writing, and say so as if
    // the file were lost.
    api_.failAt["ConvertFile"] = {1, 12};
    // The failing call then leaves the target as it was, so there is nothing to put back.
    api_.partialOnFailure = false;
    struct stat before {};
    ASSERT_EQ(::stat((set_ / "abc.typ").c_str(), &before), 0);
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    EXPECT_FALSE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error));
    EXPECT_EQ(error, "Failure converting file abc.typ to version 2: Write error. [BDO]");
    struct stat after {};
    ASSERT_EQ(::stat((set_ / "abc.typ").c_str(), &after), 0);
    // Equal content would not reveal a restore, which writes the same bytes. A file replaced by
    // renaming a new one over it gets another inode, so an equal st_ino shows that it was left
    // alone.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readFile(set_ / "abc.typ"), "types");
}

TEST_F(ConverterTest, FileConvertedSinceTheScanKeepsTheBackupOfItsOlderVersion) {
    CResourceConverter c = Scanned();
    // Another window converts abc.typ from version 1 to 2 meanwhile, with its own backup.
    writeFile(set_ / "Backup.Brindo" / "abc.typ.v1", "types");
    writeFile(set_ / "abc.typ", "v2\ntypes");
    // The scan still has version 1 for this file. The version in the backup's name must be read
    // when the conversion starts, or the bytes of version 2 would be kept under the name of
    // version 1.
    api_.files[0].version = 2;
    c.BeginRun();
    std::string error;
    ASSERT_TRUE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 3, &error)) << error;
    EXPECT_EQ(readFile(set_ / "Backup.Brindo" / "abc.typ.v1"), "types");
    EXPECT_EQ(readFile(set_ / "Backup.Brindo" / "abc.typ.v2"), "v2\ntypes");
    EXPECT_EQ(readFile(set_ / "abc.typ"), "v3\nv2\ntypes");
}

TEST_F(ConverterTest, MissingFormatFileStopsATypeConversion) {
    fs::remove(set_ / "abc.fmt");
    const fs::path out = registry_.MirabusPath() / "out";
    struct Case {
        bool replace;
        fs::path destination;
    };
    // The format file is copied to the backup folder or to the output folder, and the message
    // names the place it was meant for.
    const Case cases[] = {
        {true, set_ / "Backup.Brindo" / "abc.fmt"},
        {false, out / "abc.fmt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.replace ? "in place" : "into a folder");
        const auto before = snapshot(set_);
        CResourceConverter c = Scanned();
        c.BeginRun();
        std::string error;
        EXPECT_FALSE(
            c.ConvertKind(kKindType, k.replace, false, out.string(), c.Sets()[0], 2, &error));
        EXPECT_EQ(error, "Failure copying file " + (set_ / "abc.fmt").string() + " to " +
                             k.destination.string() + ": " + CUtil::SystemErrorText(ENOENT));
        EXPECT_EQ(readFile(set_ / "abc.typ"), "types");
        EXPECT_FALSE(fs::exists(out / "abc.typ"));
        // The format file is copied before the type file is converted, so its absence is noticed
        // while the type file is still whole.
        EXPECT_EQ(api_.calls["ConvertFile"], 0);
        // An attempt in place can leave its backup folder behind. It is removed so that the
        // comparison is about the set's own files.
        fs::remove_all(set_ / "Backup.Brindo");
        EXPECT_EQ(snapshot(set_), before);
    }
}

// A FIFO or a device in the place of the format file held the converter for ever (or read
// /dev/zero until memory ran out): it is refused with the reason, and nothing changes.
TEST_F(ConverterTest, FormatFileThatIsNoRegularFileStopsATypeConversion) {
    const fs::path out = registry_.MirabusPath() / "out";
    struct Kind {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Kind kinds[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Removes the fixture's file in the first pass. Later passes find nothing here, and
        // fs::remove then returns false without an exception.
        fs::remove(set_ / "abc.fmt");
        kind.make(set_ / "abc.fmt");
        for (bool replace : {true, false}) {
            SCOPED_TRACE(replace ? "in place" : "into a folder");
            const fs::path destination =
                replace ? set_ / "Backup.Brindo" / "abc.fmt" : out / "abc.fmt";
            const auto before = snapshot(set_);
            CResourceConverter c = Scanned();
            c.BeginRun();
            std::string error;
            EXPECT_FALSE(
                c.ConvertKind(kKindType, replace, false, out.string(), c.Sets()[0], 2, &error));
            EXPECT_EQ(error, "Failure copying file " + (set_ / "abc.fmt").string() + " to " +
                                 destination.string() + ": the file is not a regular file");
            EXPECT_EQ(readFile(set_ / "abc.typ"), "types");
            EXPECT_FALSE(fs::exists(out / "abc.typ"));
            // The source is refused before anything is written, so not even an empty copy appears.
            EXPECT_FALSE(fs::exists(destination));
            EXPECT_EQ(api_.calls["ConvertFile"], 0);
            fs::remove_all(set_ / "Backup.Brindo");
            EXPECT_EQ(snapshot(set_), before);
        }
        // Works for all three kinds, the folder included; of a link it removes the link and not
        // what it points to.
        fs::remove_all(set_ / "abc.fmt");
    }
}

TEST_F(ConverterTest, FormatFileNamedInOtherCaseGoesWithItsTypeFile) {
    // On a file system that tells case apart the exact name abc.fmt is now gone, so looking for
    // just that name would report a missing file. The copy must carry the name found on disk, not
    // one built from the type file's.
    fs::rename(set_ / "abc.fmt", set_ / "ABC.Fmt");
    const fs::path out = registry_.MirabusPath() / "out";
    struct Case {
        bool replace;
        fs::path copy;
    };
    const Case cases[] = {
        {true, set_ / "Backup.Brindo" / "ABC.Fmt"},
        {false, out / "ABC.Fmt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.replace ? "in place" : "into a folder");
        CResourceConverter c = Scanned();
        c.BeginRun();
        std::string error;
        ASSERT_TRUE(
            c.ConvertKind(kKindType, k.replace, false, out.string(), c.Sets()[0], 2, &error))
            << error;
        EXPECT_EQ(readFile(k.copy), "formats");
        EXPECT_EQ(readFile(set_ / "ABC.Fmt"), "formats");
    }
}

TEST_F(ConverterTest, MissingKindsAndUnknownKindAreRefused) {
    CResourceConverter c = Scanned();
    CResourceFileSet empty;
    struct Case {
        uint32_t kind;
        const char* text;
    };
    const Case cases[] = {
        {kKindLanguage, "No language resource file present to convert."},
        {kKindType, "No type file present to convert."},
        {kKindProfiles, "No functional profiles file present to convert."},
        {9, "Internal error: file type 9 not supported"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::string error;
        // These refusals come without a BeginRun before them. A set made by default has no files,
        // so the three known kinds fail for want of one, and 9 fails as a kind.
        EXPECT_FALSE(c.ConvertKind(k.kind, true, false, "", empty, 2, &error));
        EXPECT_EQ(error, k.text);
    }
}

TEST_F(ConverterTest, FailureAtAnyConversionLeavesEveryFileOfTheSetAsItWas) {
    // Languages convert one after the other; a failure at any of them puts back the earlier ones.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("failing conversion #" + std::to_string(k));
        const auto before = snapshot(set_);
        FakeVeskApi api = api_;
        // The copy starts with no conversions counted, so k is the k-th language in catalog order:
        // 1 is abc.eng, 2 is abc.deu, 3 is abc.fra.
        api.failAt["ConvertFile"] = {k, 12};
        CResourceConverter c(api);
        c.Scan();
        c.BeginRun();
        std::string error;
        EXPECT_FALSE(c.ConvertKind(kKindLanguage, true, false, "", c.Sets()[0], 2, &error));
        EXPECT_NE(error.find("Failure converting file abc."), std::string::npos) << error;
        EXPECT_NE(error.find("Write error. [BDO]"), std::string::npos) << error;
        // Found by k - 1: a failure at the first language has nothing earlier to put back, at the
        // second it is abc.eng, at the third abc.eng and abc.deu. The file that failed is never in
        // the list.
        const char* putBack[] = {"", "abc.eng", "abc.eng, abc.deu"};
        const std::string line =
            "\nThe files converted before in this run were put back from "
            "their backups: ";
        // The two conditions must agree: the line is absent exactly when k is 1.
        EXPECT_EQ(error.find(line) == std::string::npos, k == 1) << error;
        if (k > 1) {
            EXPECT_EQ(error.substr(error.find(line) + line.size()), putBack[k - 1]);
        }
        auto after = snapshot(set_);
        for (auto it = after.begin(); it != after.end();) {
            // Backups stay after a failed run and are left out of the comparison. Finding the
            // prefix at position 0 means that the key starts with it. The loop header must not
            // advance the iterator, as erase already returns the next one.
            it = it->first.rfind("Backup.Brindo/", 0) == 0 ? after.erase(it) : std::next(it);
        }
        EXPECT_EQ(after, before);
        fs::remove_all(set_ / "Backup.Brindo");
    }
}

TEST_F(ConverterTest, FailureInALaterKindPutsBackEarlierKindsOfTheRun) {
    const auto before = snapshot(set_);
    // Conversions are counted across kinds: the profile file is the first and succeeds, the type
    // file is the second and fails.
    api_.failAt["ConvertFile"] = {2, 12};
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    // Goes from version 3 down to 1: a lower target is as valid as a higher one.
    ASSERT_TRUE(c.ConvertKind(kKindProfiles, true, false, "", c.Sets()[0], 1, &error)) << error;
    EXPECT_EQ(readFile(set_ / "abc.fpt"), "v1\nprofiles");
    EXPECT_FALSE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error));
    // The message says that the earlier kind is back as it was, not left converted.
    EXPECT_EQ(error,
              "Failure converting file abc.typ to version 2: Write error. [BDO]\n"
              "The files converted before in this run were put back from their backups: abc.fpt");
    // Put back means the bytes from before the run, with no "v1" line left in abc.fpt.
    auto after = snapshot(set_);
    std::erase_if(after, [](const auto& e) { return e.first.rfind("Backup.Brindo/", 0) == 0; });
    EXPECT_EQ(after, before);
}

TEST_F(ConverterTest, PurgeUsesATemporaryFileThatIsAlwaysRemoved) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "conversion fails" : "conversion succeeds");
        FakeVeskApi api = api_;
        std::vector<std::string> seen;
        // The source shows what the library was given to convert: with a purge it must be the
        // purged copy and not the file itself.
        api.onConvert = [&](const std::string& source, const std::string&) {
            seen.push_back(source);
        };
        if (fail) {
            api.failAt["ConvertFile"] = {1, 12};
        }
        CResourceConverter c(api);
        c.Scan();
        c.BeginRun();
        std::string error;
        EXPECT_EQ(c.ConvertKind(kKindType, true, true, "", c.Sets()[0], 2, &error), !fail) << error;
        if (!fail) {
            ASSERT_EQ(seen.size(), 1u);
            const std::string name = fs::path(seen[0]).filename().string();
            // The purge writes its result into a temporary and the conversion reads from there, so
            // the name seen has the temporary's start and ending.
            EXPECT_EQ(name.rfind("Brindo", 0), 0u);
            EXPECT_EQ(fs::path(name).extension(), ".tmp");
            EXPECT_EQ(readFile(set_ / "abc.typ"), "v2\ntypes(purged)");
        }
        for (const auto& e : fs::directory_iterator(set_)) {
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        }
        fs::remove_all(set_ / "Backup.Brindo");
        // The library is copied for each pass but the folder on disk is shared, so the file gets
        // its first text back for the pass that fails.
        writeFile(set_ / "abc.typ", "types");
    }
}

TEST_F(ConverterTest, PurgeInPlaceKeepsItsTemporaryOutOfTheSetFolder) {
    // A run killed while it converts leaves the purged copy behind; in the set folder a refresh
    // of the catalog would list it as one more file of the set.
    std::set<std::string> during;
    api_.onConvert = [&](const std::string& source, const std::string&) {
        // The catalog's folders here are the types folder and the set's own. A temporary below the
        // set, in the backup folder, is in neither of them.
        EXPECT_EQ(fs::path(source).parent_path(), set_ / "Backup.Brindo");
        for (const auto& e : fs::directory_iterator(set_)) {
            during.insert(e.path().filename().string());
        }
    };
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    ASSERT_TRUE(c.ConvertKind(kKindLanguage, true, true, "", c.Sets()[0], 2, &error)) << error;
    // The names are gathered over all three conversions, so a temporary in the set folder during
    // any one of them would show as an extra name.
    EXPECT_EQ(during, (std::set<std::string>{"Backup.Brindo", "abc.deu", "abc.eng", "abc.fmt",
                                             "abc.fpt", "abc.fra", "abc.typ"}));
    EXPECT_EQ(readFile(set_ / "abc.eng"), "v2\nenglish(purged)");
}

TEST_F(ConverterTest, FailedPurgeRestoresTheFile) {
    // The purge comes before the conversion, which reads its result. A failure here therefore
    // fails the kind without the file having been converted.
    api_.failAt["PurgeFile"] = {1, 14};
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    EXPECT_FALSE(c.ConvertKind(kKindType, true, true, "", c.Sets()[0], 2, &error));
    EXPECT_EQ(error.rfind("Fail to purge deleted records from resource file ", 0), 0u) << error;
    EXPECT_NE(error.find("Disk full. [BDO]"), std::string::npos);
    EXPECT_EQ(readFile(set_ / "abc.typ"), "types");
}

TEST_F(ConverterTest, BackupFolderThatCannotBeCreatedStopsBeforeTouchingTheFile) {
    writeFile(set_ / "Backup.Brindo", "a file where the folder should be");
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    EXPECT_FALSE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error));
    // Something with the right name is not enough: it has to be a folder. Only the start of the
    // message is compared, so the system's reason after the colon may be any.
    EXPECT_EQ(error.rfind("Failure creating folder " + (set_ / "Backup.Brindo").string() + ": ", 0),
              0u)
        << error;
    EXPECT_EQ(readFile(set_ / "abc.typ"), "types");
}

TEST_F(ConverterTest, SetFolderThatVanishedIsNotMadeAgain) {
    CResourceConverter c = Scanned();
    fs::remove_all(set_);
    c.BeginRun();
    std::string error;
    EXPECT_FALSE(c.ConvertKind(kKindType, true, false, "", c.Sets()[0], 2, &error));
    // Making the whole path anew would succeed here and leave a set folder with nothing in it but
    // an empty backup folder. ENOENT shows that only the last level is tried.
    EXPECT_EQ(error, "Failure creating folder " + (set_ / "Backup.Brindo").string() + ": " +
                         CUtil::SystemErrorText(ENOENT));
    EXPECT_FALSE(fs::exists(set_));
}

// The parameters are the scope given to all files and whether the key was there before the run.
class SuperUserKeyTest : public ConverterTest,
                         public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(SuperUserKeyTest, KeyExistsOnlyWhileStandardFilesConvert) {
    const auto [scope, keyBefore] = GetParam();
    for (auto& f : api_.files) {
        f.scope = uint8_t(scope);
    }
    if (keyBefore) {
        registry_.CreateSuperUserKey();
    }
    std::vector<bool> during;
    // Looks at the key from within each conversion, the only time it has to be there. Checks
    // before and after the call would miss a key that comes too late or goes too early.
    api_.onConvert = [&](const std::string&, const std::string&) {
        during.push_back(registry_.SuperUserKeyPresent());
    };
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    ASSERT_TRUE(c.ConvertKind(kKindLanguage, true, false, "", c.Sets()[0], 2, &error)) << error;
    ASSERT_EQ(during.size(), 3u);
    for (bool present : during) {
        // For scopes 0 and 2 the converter makes the key when it is missing. For 3 and 6 it makes
        // none, so the key is present only if it was there before.
        EXPECT_EQ(present, scope < 3 || keyBefore);
    }
    // A key that the converter made is gone once ConvertKind returns, without waiting for EndRun.
    // A key that was there before must survive.
    EXPECT_EQ(registry_.SuperUserKeyPresent(), keyBefore);
}

// Four scopes times two starting states give eight cases. The scopes 2 and 3 lie on either side of
// the limit.
INSTANTIATE_TEST_SUITE_P(Scopes, SuperUserKeyTest,
                         ::testing::Combine(::testing::Values(0, 2, 3, 6), ::testing::Bool()));

TEST_F(ConverterTest, OutputFolderRules) {
    const fs::path other = registry_.MirabusPath() / "other";
    // The catalog's own entry ends in a backslash here, while the folder is asked for without one:
    // endings are dropped on both sides of the comparison.
    api_.folders.push_back(other.string() + "\\");
    CResourceConverter c = Scanned();
    c.BeginRun();
    std::string error;
    EXPECT_FALSE(c.ConvertKind(kKindType, false, false, "", c.Sets()[0], 2, &error));
    EXPECT_EQ(error, "An output folder must be specified");
    // Each entry names a catalog folder in another spelling: as listed, with one slash or two at
    // the end, with a "." part, and in other case. The message must repeat the spelling the user
    // gave, not the catalog's.
    for (const std::string& registered :
         {set_.string(), set_.string() + "/", types_.string() + "//", (set_ / ".").string(),
          (types_ / "ACME").string(), other.string()}) {
        SCOPED_TRACE(registered);
        EXPECT_FALSE(c.ConvertKind(kKindType, false, false, registered, c.Sets()[0], 2, &error));
        EXPECT_EQ(error.rfind("The output folder " + registered + " is already registered", 0), 0u)
            << error;
    }
    // Two levels are missing here, and both are made. A backup folder lost together with its set,
    // in contrast, is not made again with its parents.
    const fs::path out = registry_.MirabusPath() / "out" / "deeper";
    ASSERT_TRUE(c.ConvertKind(kKindType, false, false, out.string(), c.Sets()[0], 2, &error))
        << error;
    EXPECT_EQ(readFile(out / "abc.typ"), "v2\ntypes");
    EXPECT_EQ(readFile(out / "abc.fmt"), "formats");
    EXPECT_EQ(readFile(set_ / "abc.typ"), "types");
    // The set's folder is only read when the result goes elsewhere, so it gets no backup.
    EXPECT_FALSE(fs::exists(set_ / "Backup.Brindo"));
}

// A catalog of thousands of folders: one deep in the list is known by name in other case and
// through a link, and what the scan registered is forgotten by the next scan.
TEST_F(ConverterTest, OutputFolderAmongThousandsOfCatalogFolders) {
    for (int n = 0; n < 3000; ++n) {
        api_.folders.push_back((types_ / ("set" + std::to_string(n))).string());
    }
    const fs::path deep = types_ / "set2718";
    // Of the 3000 added folders only this one is made on disk, because a link can be followed only
    // to a folder that exists. The others are mere entries in the list.
    fs::create_directories(deep);
    const fs::path link = registry_.MirabusPath() / "linked";
    fs::create_directory_symlink(deep, link);
    CResourceConverter c = Scanned();
    struct Case {
        std::string folder;
        bool registered;
    };
    // SET2718 is not on disk in that spelling and can only match by name. The link has a name that
    // is not listed and can only match by where it leads. The list runs from set0 to set2999, so
    // set3000 is the first name outside it.
    const Case cases[] = {
        {deep.string(), true},
        {(types_ / "SET2718").string() + "/", true},
        {link.string(), true},
        {(link / ".").string(), true},
        {(types_ / "set3000").string(), false},
        {(registry_.MirabusPath() / "out").string(), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folder);
        EXPECT_EQ(c.IsFolderRegistered(k.folder), k.registered);
    }
    // The folder leaves the catalog: the next scan lets it take converted files.
    api_.folders = {types_.string(), set_.string()};
    c.Scan();
    EXPECT_FALSE(c.IsFolderRegistered(deep.string()));
    // What was found out through the link must go as well: the link and its folder still exist on
    // disk, but the catalog no longer names the folder.
    EXPECT_FALSE(c.IsFolderRegistered(link.string()));
    EXPECT_TRUE(c.IsFolderRegistered((types_ / "Acme").string()));
    c.Clear();
    EXPECT_FALSE(c.IsFolderRegistered(set_.string()));
}

TEST_F(ConverterTest, OverwriteQuestionYesConvertsNoAborts) {
    const fs::path out = registry_.MirabusPath() / "out";
    writeFile(out / "abc.typ", "old");
    writeFile(out / "abc.fmt", "old formats");
    // No goes first: it leaves both old files in place, so the second pass has the same question
    // to ask.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        CResourceConverter c = Scanned();
        std::string asked;
        c.SetConfirm([&](const std::string& question, const std::string& caption) {
            asked = question;
            EXPECT_EQ(caption, "Please confirm");
            return yes;
        });
        c.BeginRun();
        std::string error;
        EXPECT_EQ(c.ConvertKind(kKindType, false, false, out.string(), c.Sets()[0], 2, &error),
                  yes);
        EXPECT_EQ(asked,
                  "File " + (out / "abc.typ").string() +
                      " already exists. Click Yes to continue and overwrite the existing file, or "
                      "click No to abort the conversion at this point.");
        // ConvertKind returns false both for a No and for a failure; Aborted tells the two apart.
        EXPECT_EQ(c.Aborted(), !yes);
        EXPECT_EQ(readFile(out / "abc.typ"), yes ? "v2\ntypes" : "old");
        // No leaves the output folder as it was, format file included.
        EXPECT_EQ(readFile(out / "abc.fmt"), yes ? "formats" : "old formats");
        writeFile(out / "abc.fmt", "old formats");
    }
}

TEST_F(ConverterTest, FailedOutputConversionRemovesNewTargetKeepsOldOne) {
    const fs::path out = registry_.MirabusPath() / "out";
    writeFile(out / "abc.eng", "old english");
    api_.failAt["ConvertFile"] = {2, 12};
    CResourceConverter c = Scanned();
    c.SetConfirm([](const std::string&, const std::string&) { return true; });
    c.BeginRun();
    std::string error;
    // The first language has replaced the old abc.eng by the time the second fails. Unlike in
    // place, a file already finished in the output folder stays converted; the failed abc.deu is
    // removed and abc.fra is not started.
    EXPECT_FALSE(c.ConvertKind(kKindLanguage, false, false, out.string(), c.Sets()[0], 2, &error));
    EXPECT_FALSE(fs::exists(out / "abc.deu"));
    EXPECT_FALSE(fs::exists(out / "abc.fra"));
    EXPECT_EQ(readFile(out / "abc.eng"), "v2\nenglish");
}

TEST_F(ConverterTest, FailedTypeConversionToAFolderLeavesNoNewFormatFile) {
    const fs::path out = registry_.MirabusPath() / "out";
    struct Case {
        const char* name;
        bool formatsBefore;  // the output folder held abc.fmt already
    } cases[] = {
        {"new format file", false},
        {"format file that was there", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        fs::create_directories(out);
        if (c.formatsBefore) {
            writeFile(out / "abc.fmt", "old formats");
        }
        api_.failAt["ConvertFile"] = {1, 12};
        // The count would otherwise go on from the first case, and a failure set for call 1 would
        // no longer happen in the second.
        api_.calls.clear();
        CResourceConverter converter = Scanned();
        converter.SetConfirm([](const std::string&, const std::string&) { return true; });
        converter.BeginRun();
        std::string error;
        EXPECT_FALSE(converter.ConvertKind(kKindType, false, false, out.string(),
                                           converter.Sets()[0], 2, &error));
        EXPECT_FALSE(fs::exists(out / "abc.typ"));
        // A format file that the run itself put there goes away with the failed type file. One
        // that was there before stays, with its old bytes.
        EXPECT_EQ(fs::exists(out / "abc.fmt"), c.formatsBefore);
        if (c.formatsBefore) {
            EXPECT_EQ(readFile(out / "abc.fmt"), "old formats");
        }
    }
}

TEST_F(ConverterTest, FormatFileOfTheUsersInTheOutputFolderIsNeitherReplacedUnaskedNorLost) {
    const fs::path out = registry_.MirabusPath() / "out";
    struct Case {
        const char* name;
        bool typeBefore;  // the output folder held abc.typ too
        bool yes;
        bool conversionFails;
        const char* formats;  // abc.fmt afterwards
    } cases[] = {
        {"alone, No", false, false, false, "old formats"},
        {"alone, Yes", false, true, false, "formats"},
        {"alone, Yes, conversion fails", false, true, true, "old formats"},
        {"with the type file, Yes, conversion fails", true, true, true, "old formats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        writeFile(out / "abc.fmt", "old formats");
        // Permissions of its own let the test see whether the old file comes back whole or only
        // its bytes do.
        fs::permissions(out / "abc.fmt", fs::perms(0640));
        if (c.typeBefore) {
            writeFile(out / "abc.typ", "old types");
        }
        api_.failAt.clear();
        if (c.conversionFails) {
            // The calls are not cleared between these cases, so the failure is set for the next
            // call. In the third case one conversion has been made, by the second case, and call 2
            // is the one to fail.
            api_.failAt["ConvertFile"] = {api_.calls["ConvertFile"] + 1, 12};
        }
        CResourceConverter converter = Scanned();
        std::vector<std::string> asked;
        converter.SetConfirm([&](const std::string& question, const std::string&) {
            asked.push_back(question);
            return c.yes;
        });
        converter.BeginRun();
        std::string error;
        EXPECT_EQ(converter.ConvertKind(kKindType, false, false, out.string(), converter.Sets()[0],
                                        2, &error),
                  c.yes && !c.conversionFails)
            << error;
        const fs::path named = out / (c.typeBefore ? "abc.typ" : "abc.fmt");
        // There is one question for both files. It names the type file when that is in the way and
        // otherwise the format file, so the last case, which has both, must not ask twice. Text
        // 160 is the overwrite question spelled out in an earlier test, with the path filled in.
        EXPECT_EQ(asked, std::vector<std::string>{CUtil::FormatId(160, named.c_str())});
        EXPECT_EQ(readFile(out / "abc.fmt"), c.formats);
        if (std::string(c.formats) == "old formats") {
            EXPECT_EQ(unsigned(fs::status(out / "abc.fmt").permissions()), 0640u);
        }
        // In the last case the conversion fails, yet the old abc.typ must still be there; in the
        // third there was none, and none may be left.
        EXPECT_EQ(fs::exists(out / "abc.typ"), c.typeBefore || (c.yes && !c.conversionFails));
    }
}

TEST(UtilTest, CreateFolderPath) {
    // The process number keeps test programs that run at the same time apart. The removal that
    // follows clears what an earlier process with the same number may have left.
    const fs::path root = fs::temp_directory_path() / ("brindo-util-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Starts at a value no success gives, so the 0 below must have been written by the call.
    int error = -1;
    EXPECT_TRUE(CUtil::CreateFolderPath((root / "a" / "b" / "c").string(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    // The folder exists already and the path ends in a slash: the prefix before that slash and the
    // whole path name the same folder, and finding it twice is still success.
    EXPECT_TRUE(CUtil::CreateFolderPath((root / "a" / "b").string() + "/", &error));
    writeFile(root / "file", "x");
    EXPECT_FALSE(CUtil::CreateFolderPath((root / "file" / "sub").string(), &error));
    // The prefix that ends in "file" exists, so mkdir reports EEXIST. The stat in makeFolder then
    // finds no folder and turns that into ENOTDIR.
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(CUtil::CreateFolderPath("", &error));
    fs::remove_all(root);
}

TEST(UtilTest, PlatformValueIsEmptyWhenMissingOrTooLong) {
    // Has to exist before the key is opened, since it provides the registry that both the test and
    // CUtil read.
    testing::TestRegistry registry;
    namespace reg = platform::registry;
    reg::Key key;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).open("SOFTWARE\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    struct Case {
        size_t length;
        bool kept;
    };
    // 250 bytes hold the text and its terminating zero.
    const Case cases[] = {{0, true}, {249, true}, {250, false}, {400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        ASSERT_EQ(key.setText("Probe", text), reg::kSuccess);
        // A text of 249 bytes needs 250 with its zero and is kept. One of 250 needs 251 and gives
        // an empty string, not a text cut to fit.
        EXPECT_EQ(CUtil::GetPlatformValue("Probe"), c.kept ? text : "");
    }
    // A caller cannot tell a missing value from an empty one or from one that is too long.
    EXPECT_EQ(CUtil::GetPlatformValue("Missing"), "");
    EXPECT_EQ(CUtil::GetPlatformValue("Mirabus Path"), registry.MirabusPath().string());
}

TEST(UtilTest, TrimTrailingAndSystemText) {
    std::string text = "a//";
    CUtil::TrimTrailing(text, '/');
    EXPECT_EQ(text, "a");
    text = "////";
    CUtil::TrimTrailing(text, '/');
    EXPECT_EQ(text, "");
    // These texts are put behind a colon inside longer messages, where a line break would split
    // the message.
    EXPECT_EQ(CUtil::SystemErrorText(ENOENT).find('\n'), std::string::npos);
    EXPECT_FALSE(CUtil::SystemErrorText(ENOENT).empty());
}

}  // namespace
}  // namespace brindo
