// The converter over the access library itself and a copy of the sample catalog.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "brindo/converter_dialog_model.h"
#include "brindo/resource_converter.h"
#include "brindo/vesk_api.h"
#include "test_registry.h"

namespace fs = std::filesystem;

namespace brindo {
namespace {

// Runs the resource converter and its dialog model against the real access library, on a catalog
// copied from the samples anew for each test, and judges them by what is on disk afterwards. A
// typical test scans, picks a set by base name, calls BeginRun, converts one kind through
// ConvertKind, and then compares file bytes, format versions, modes and backups with what was
// there before. Conversions share a run until the next BeginRun, and a failure puts back the files
// that its run had already converted. Failures are provoked by a wrapper around the library that
// makes one chosen conversion fail, or by changing modes, links and contents in the file system.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The real library, except that the n-th conversion fails with a write error.
class FailingConversions : public VeskApi {
public:
    // The count starts at 1, so failAt = 1 breaks the very first conversion. One object serves one
    // pass, because the counter is not reset.
    explicit FailingConversions(int failAt) : failAt_(failAt) {}
// The parameter and argument lists are passed with their own parentheses, which keeps the commas
// inside them from splitting the macro's arguments. The return type is fixed to int32_t, so
// ErrorText, which returns a string, is written out by hand below.
#define FORWARD(name, params, args)      \
    int32_t name params const override { \
        return Real().name args;         \
    }
    FORWARD(OpenCatalog, (const std::string& f, uint8_t m, uint32_t* c), (f, m, c))
    FORWARD(CatalogRefresh, (uint32_t c), (c))
    FORWARD(CloseCatalog, (uint32_t c), (c))
    FORWARD(GetCatalogInfo, (uint32_t c, uint16_t* a, uint16_t* b, uint16_t* d, uint16_t* e),
            (c, a, b, d, e))
    FORWARD(SupportedFormats, (uint32_t k, uint8_t* l, uint8_t* h), (k, l, h))
    FORWARD(CatalogGetDir, (uint32_t c, uint16_t i, uint32_t n, std::string* p), (c, i, n, p))
    FORWARD(CatalogGetFile,
            (uint32_t c, uint32_t k, uint16_t i, uint8_t* s, uint8_t id[8], uint16_t* f,
             uint16_t* dm, uint8_t* dn, uint32_t* m, uint32_t n, std::string* p),
            (c, k, i, s, id, f, dm, dn, m, n, p))
    FORWARD(OpenFile, (const std::string& p, uint32_t k, uint32_t m, uint32_t* f), (p, k, m, f))
    FORWARD(GetFileVersion, (uint32_t f, uint8_t* a, uint8_t* b, uint16_t* c, uint8_t* d),
            (f, a, b, c, d))
    FORWARD(CloseFile, (uint32_t f), (f))
    FORWARD(PurgeFile, (const std::string& s, const std::string& t, uint32_t o), (s, t, o))
#undef FORWARD
    int32_t ConvertFile(const std::string& s, const std::string& t, uint8_t v,
                        uint32_t o) const override {
        // The counter goes up before the comparison. With failAt_ = 2 the first call reaches the
        // library, the second returns 12 without calling it, so that target is not written, and
        // later calls pass through again.
        return ++calls_ == failAt_ ? 12 : Real().ConvertFile(s, t, v, o);
    }
    // The injected code 12 gets its text from the real library, which lets a test look for the
    // same words a genuine write error would give.
    std::string ErrorText(int32_t code) const override {
        return Real().ErrorText(code);
    }

private:
    int failAt_;
    // Mutable because ConvertFile is const in the interface but has to count its calls.
    mutable int calls_ = 0;
};

class RealLibraryTest : public ::testing::Test {
protected:
    // Conversions in place overwrite the catalog's files, so the tests work on a copy below the
    // test registry's Mirabus path and leave the samples untouched.
    void SetUp() override {
        types_ = registry_.MirabusPath() / "Types";
        fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", types_, fs::copy_options::recursive);
    }

    // Gives a reference to the element of Sets(), not a copy. Tests that convert or scan again
    // mostly copy the result first, which keeps the versions and paths as they were at the scan.
    const CResourceFileSet& SetNamed(const CResourceConverter& c, const std::string& base) {
        for (const CResourceFileSet& s : c.Sets()) {
            if (s.BaseName() == base) {
                return s;
            }
        }
        // Throwing ends the test at once, since there is no set that could be returned in its
        // place.
        throw std::runtime_error("no set " + base);
    }

    /// A type version the library writes other than `start`.
    static uint8_t OtherTypeVersion(const CResourceConverter& c, uint8_t start) {
        // With a range of 1 to 4, start 1 gives 4, and a start of 2, 3 or 4 gives 1. The result
        // equals start only when lowest and highest are the same, which a test that depends on a
        // real change has to rule out.
        return start == c.GetLowestVersion(kKindType) ? c.GetHighestVersion(kKindType)
                                                      : c.GetLowestVersion(kKindType);
    }

    // Reads the version from the file itself through a new CResourceFile, so the answer does not
    // depend on what a converter remembers from its scan. The kind has to match the file. A failed
    // read is reported without stopping the test.
    uint8_t VersionOf(const fs::path& path, uint32_t kind) {
        CResourceFile f = CResourceFile::Make(kind, 0, CProgramId(), 0, path.string());
        EXPECT_EQ(f.ReadVersion(VeskApi::Real()), 0) << path;
        return f.FormatVersion();
    }

    testing::TestRegistry registry_;
    fs::path types_;
};

TEST_F(RealLibraryTest, ScanFindsEverySampleSet) {
    CResourceConverter c;
    c.Scan();
    std::vector<std::string> names;
    for (const CResourceFileSet& s : c.Sets()) {
        names.push_back(s.BaseName());
        EXPECT_TRUE(s.HasTypeFile()) << s.DisplayText();
        EXPECT_TRUE(s.HasProfileFile()) << s.DisplayText();
        EXPECT_TRUE(s.HasLanguageFiles()) << s.DisplayText();
    }
    // The names are sorted so that the comparison does not depend on the order in which the
    // catalog lists the sets.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hollen", "stdtypes", "tessaro", "vx200"}));
    EXPECT_EQ(SetNamed(c, "stdtypes").LanguageFileCount(), 2u);
    EXPECT_EQ(SetNamed(c, "stdtypes").Scope(), 0);
    EXPECT_GE(c.GetHighestVersion(kKindType), c.GetLowestVersion(kKindType));
    EXPECT_TRUE(c.IsFolderRegistered((types_ / "standard").string()));
    // This folder is not part of the catalog and is not created either; the question has to be
    // answered with no, not with an error.
    EXPECT_FALSE(c.IsFolderRegistered((registry_.MirabusPath() / "elsewhere").string()));
}

TEST_F(RealLibraryTest, TypesFolderDeepInTheTreeListsAndConvertsWhole) {
    // Every path of this catalog is longer than 400 bytes.
    const fs::path deep = registry_.MirabusPath() / std::string(200, 'd') / std::string(200, 'e');
    fs::create_directories(deep);
    fs::copy(types_, deep / "Types", fs::copy_options::recursive);
    namespace reg = platform::registry;
    reg::Key key;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).open("SOFTWARE\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    // The registry value has to be changed before the scan for the catalog below the deep folder
    // to be found. The first copy in types_ stays where it is, so the count of 4 sets further
    // down, not 8, also shows that only the new place is listed.
    ASSERT_EQ(key.setText("Mirabus Path", deep.string()), reg::kSuccess);
    CResourceConverter c;
    c.Scan();
    EXPECT_EQ(c.Sets().size(), 4u);
    EXPECT_TRUE(c.IsFolderRegistered((deep / "Types" / "hollen" / "vx200").string()));
    const CResourceFileSet set = SetNamed(c, "tessaro");
    const fs::path typ = deep / "Types" / "tessaro" / "tessaro.typ";
    EXPECT_EQ(set.TypeFile().Path(), typ.string());
    // The target differs from the present version, so the version read back at the end proves that
    // the file was really rewritten.
    const uint8_t target = OtherTypeVersion(c, set.TypeFile().FormatVersion());
    c.BeginRun();
    std::string error;
    ASSERT_TRUE(c.ConvertKind(kKindType, true, false, "", set, target, &error)) << error;
    EXPECT_EQ(VersionOf(typ, kKindType), target);
}

TEST_F(RealLibraryTest, EachKindConvertsInPlaceAndBack) {
    CResourceConverter c;
    c.Scan();
    // A copy taken before the first conversion. All three kinds are converted from this same
    // snapshot, without a new scan in between.
    const CResourceFileSet set = SetNamed(c, "stdtypes");
    const uint8_t start = set.TypeFile().FormatVersion();
    const uint8_t target = OtherTypeVersion(c, start);
    // If the library wrote only one version, the checks after the loop would pass without any
    // conversion having taken place.
    ASSERT_NE(start, target);
    for (uint32_t kind : {kKindProfiles, kKindType, kKindLanguage}) {
        SCOPED_TRACE(kind);
        // Each kind gets a run of its own here, unlike in the test of failing conversions, where
        // one run spans all kinds.
        c.BeginRun();
        std::string error;
        ASSERT_TRUE(c.ConvertKind(kind, true, false, "", set, target, &error)) << error;
    }
    EXPECT_EQ(VersionOf(types_ / "standard" / "stdtypes.typ", kKindType), target);
    EXPECT_EQ(VersionOf(types_ / "standard" / "stdtypes.fpt", kKindProfiles), target);
    EXPECT_EQ(VersionOf(types_ / "standard" / "stdtypes.deu", kKindLanguage), target);
    // The backup of the type file carries the version it had before, so a file that was at version
    // 3 is kept as stdtypes.typ.v3. The .fmt file is backed up under its plain name.
    EXPECT_TRUE(fs::exists(types_ / "standard" / "Backup.Brindo" /
                           ("stdtypes.typ.v" + std::to_string(start))));
    EXPECT_TRUE(fs::exists(types_ / "standard" / "Backup.Brindo" / "stdtypes.fmt"));
    // The standard scope needed the super-user key; it is gone again.
    EXPECT_FALSE(registry_.SuperUserKeyPresent());
}

TEST_F(RealLibraryTest, OutputFolderConversionLeavesTheSetAlone) {
    CResourceConverter c;
    c.Scan();
    const CResourceFileSet set = SetNamed(c, "tessaro");
    const std::string before = readFile(types_ / "tessaro" / "tessaro.typ");
    // The folder does not exist yet; the conversion has to create it.
    const fs::path out = registry_.MirabusPath() / "converted";
    c.BeginRun();
    std::string error;
    // The second argument chooses between converting in place, with an empty folder name, and
    // writing into the folder given.
    ASSERT_TRUE(c.ConvertKind(kKindType, false, false, out.string(), set,
                              c.GetLowestVersion(kKindType), &error))
        << error;
    EXPECT_EQ(VersionOf(out / "tessaro.typ", kKindType), c.GetLowestVersion(kKindType));
    // Converting the type file brings the .fmt file along, so the output folder holds both.
    EXPECT_TRUE(fs::exists(out / "tessaro.fmt"));
    EXPECT_EQ(readFile(types_ / "tessaro" / "tessaro.typ"), before);
}

TEST_F(RealLibraryTest, FailureAtEveryConversionOfASetLeavesItByteForByte) {
    const std::vector<std::string> files = {"stdtypes.typ", "stdtypes.fpt", "stdtypes.enu",
                                            "stdtypes.deu", "stdtypes.fmt"};
    std::map<std::string, std::string> before;
    for (const std::string& f : files) {
        before[f] = readFile(types_ / "standard" / f);
    }
    // The set has one profile file, one type file and two language files, hence four conversions.
    // For k = 3 two of them succeed before the third fails, so files that were already replaced
    // have to come back.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("conversion #" + std::to_string(k) + " fails");
        // A new wrapper for each pass starts counting at zero again. It is declared before the
        // converter built on it and therefore outlives it.
        FailingConversions api(k);
        CResourceConverter c(api);
        c.Scan();
        const CResourceFileSet set = SetNamed(c, "stdtypes");
        const uint8_t target = OtherTypeVersion(c, set.TypeFile().FormatVersion());
        // One run covers the whole loop over the kinds. That is what lets a failure in the
        // language files also undo the profile and type files; a BeginRun for each kind would
        // split them into separate runs.
        c.BeginRun();
        bool failed = false;
        for (uint32_t kind : {kKindProfiles, kKindType, kKindLanguage}) {
            std::string error;
            if (!c.ConvertKind(kind, true, false, "", set, target, &error)) {
                failed = true;
                EXPECT_NE(error.find("Write error. [BDO]"), std::string::npos) << error;
                break;
            }
        }
        // Without this check a pass in which the k-th conversion never came about would go
        // unnoticed, because the files would then have been converted without error.
        EXPECT_TRUE(failed);
        for (const std::string& f : files) {
            EXPECT_EQ(readFile(types_ / "standard" / f), before[f]) << f;
        }
        // Besides unchanged contents, no temporary or half-written file may remain in the folder.
        // Only the backup folder is allowed as an addition.
        for (const auto& e : fs::directory_iterator(types_ / "standard")) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "Backup.Brindo" || before.count(name)) << "left behind: " << name;
        }
        EXPECT_FALSE(registry_.SuperUserKeyPresent());
    }
}

TEST_F(RealLibraryTest, OutputFolderLinkedToTheSetsOwnFolderIsRefused) {
    CResourceConverter c;
    c.Scan();
    const CResourceFileSet set = SetNamed(c, "tessaro");
    const std::string before = readFile(types_ / "tessaro" / "tessaro.typ");
    const fs::path link = registry_.MirabusPath() / "linked";
    // If the link were not resolved, the output would land on the set's own files, although the
    // path given looks like a different folder.
    fs::create_directory_symlink(types_ / "tessaro", link);
    // A trailing separator or a "." step names the same folder.
    for (const std::string& out : {link.string(), link.string() + "/", link.string() + "/."}) {
        SCOPED_TRACE(out);
        bool asked = false;
        // The callback agrees to whatever it is asked and records that it was called. A refusal
        // therefore cannot come from the user's answer, and asked has to stay false.
        c.SetConfirm([&](const std::string&, const std::string&) { return asked = true; });
        EXPECT_TRUE(c.IsFolderRegistered(out));
        c.BeginRun();
        std::string error;
        EXPECT_FALSE(c.ConvertKind(kKindType, false, false, out, set, c.GetLowestVersion(kKindType),
                                   &error));
        EXPECT_NE(error.find("already registered"), std::string::npos) << error;
        EXPECT_FALSE(asked);
        EXPECT_EQ(readFile(types_ / "tessaro" / "tessaro.typ"), before);
    }
}

TEST_F(RealLibraryTest, ConvertedFilesAndBackupsKeepTheOriginalsMode) {
    CResourceConverter c;
    c.Scan();
    const CResourceFileSet set = SetNamed(c, "tessaro");
    const fs::path typ = types_ / "tessaro" / "tessaro.typ";
    const fs::path fmt = types_ / "tessaro" / "tessaro.fmt";
    fs::permissions(typ, fs::perms(0640));
    // The .fmt file is read-only here, and the conversion in place still has to succeed and give
    // its backup the same mode.
    fs::permissions(fmt, fs::perms(0440));
    const uint8_t start = set.TypeFile().FormatVersion();
    const uint8_t target = OtherTypeVersion(c, start);
    c.BeginRun();
    std::string error;
    ASSERT_TRUE(c.ConvertKind(kKindType, true, false, "", set, target, &error)) << error;
    EXPECT_EQ(VersionOf(typ, kKindType), target);
    // Reduces the permissions to the twelve mode bits, so they can be compared with plain octal
    // numbers.
    auto mode = [](const fs::path& p) { return unsigned(fs::status(p).permissions()) & 07777; };
    EXPECT_EQ(mode(typ), 0640u);
    EXPECT_EQ(
        mode(types_ / "tessaro" / "Backup.Brindo" / ("tessaro.typ.v" + std::to_string(start))),
        0640u);
    EXPECT_EQ(mode(types_ / "tessaro" / "Backup.Brindo" / "tessaro.fmt"), 0440u);
    // A read-only set converts into an output folder, and the copies keep the modes too.
    fs::permissions(typ, fs::perms(0444));
    const fs::path out = registry_.MirabusPath() / "converted";
    // The type file now has the version target, while set still describes it at start. Only after
    // a new scan does the set match the disk, and converting back to start is then a real change.
    const CResourceFileSet again = [&] {
        c.Clear();
        c.Scan();
        return SetNamed(c, "tessaro");
    }();
    c.BeginRun();
    ASSERT_TRUE(c.ConvertKind(kKindType, false, false, out.string(), again, start, &error))
        << error;
    EXPECT_EQ(VersionOf(out / "tessaro.typ", kKindType), start);
    EXPECT_EQ(mode(out / "tessaro.fmt"), 0440u);
}

// In an output folder too, a read-only file is not replaced: nothing there changes and the user
// is not asked about it.
TEST_F(RealLibraryTest, AReadOnlyFileInTheOutputFolderIsNotReplaced) {
    const fs::path out = registry_.MirabusPath() / "converted";
    for (const char* name : {"tessaro.typ", "tessaro.fmt"}) {
        SCOPED_TRACE(name);
        // Each pass begins with an output folder that holds just the two files, both writable,
        // before one of them is made read-only.
        fs::remove_all(out);
        fs::create_directories(out);
        for (const char* each : {"tessaro.typ", "tessaro.fmt"}) {
            fs::copy_file(types_ / "tessaro" / each, out / each);
        }
        // Only one of the two files is protected in each pass, yet both have to stay as they are.
        // With tessaro.fmt read-only, the writable tessaro.typ must not have been replaced either.
        fs::permissions(out / name, fs::perms(0444));
        const std::string typ = readFile(out / "tessaro.typ");
        const std::string fmt = readFile(out / "tessaro.fmt");
        CResourceConverter c;
        c.Scan();
        const CResourceFileSet set = SetNamed(c, "tessaro");
        bool asked = false;
        c.SetConfirm([&](const std::string&, const std::string&) { return asked = true; });
        c.BeginRun();
        std::string error;
        EXPECT_FALSE(c.ConvertKind(kKindType, false, false, out.string(), set,
                                   OtherTypeVersion(c, set.TypeFile().FormatVersion()), &error));
        c.EndRun();
        // The whole text is compared, so the message has to name the file that is protected in
        // this pass and nothing more.
        EXPECT_EQ(error, "Failure removing file " + (out / name).string() + ": Permission denied");
        EXPECT_FALSE(asked);
        EXPECT_EQ(readFile(out / "tessaro.typ"), typ);
        EXPECT_EQ(readFile(out / "tessaro.fmt"), fmt);
        fs::permissions(out / name, fs::perms(0644));
    }
}

// A file that cannot be replaced in place, as the original platform replaces no read-only file,
// fails its conversion with a message that names it, and the set stays as it was: the files of
// the run converted before it are put back.
TEST_F(RealLibraryTest, ReadOnlyFileOrSetFolderFailsTheConversionInPlace) {
    const fs::path folder = types_ / "standard";
    const fs::path backups = folder / "Backup.Brindo";
    // This first scan only serves to learn the order of the language files. The case below needs
    // the second one protected, so that the first has already been converted when the failure
    // comes.
    CResourceConverter probe;
    probe.Scan();
    const CResourceFileSet& sample = SetNamed(probe, "stdtypes");
    ASSERT_EQ(sample.LanguageFileCount(), 2u);
    const fs::path first = sample.LanguageFile(0).Path();
    const fs::path second = sample.LanguageFile(1).Path();
    // In the third case the backup folder cannot be created and the conversion stops there. In the
    // fourth it exists and is itself writable, so the backup succeeds and the failure comes only
    // when the original is to be removed.
    const struct {
        const char* name;
        uint32_t kind;
        fs::path readOnly;   // a file made read-only, or the set's folder
        bool backupsBefore;  // Backup.Brindo made by an earlier run
        std::string message;
    } kCases[] = {
        {"read-only type file", kKindType, folder / "stdtypes.typ", false,
         "Failure removing file " + (folder / "stdtypes.typ").string() + ": Permission denied"},
        {"read-only second language file", kKindLanguage, second, false,
         "Failure removing file " + second.string() + ": Permission denied"},
        {"set folder closed, no backups yet", kKindType, folder, false,
         "Failure creating folder " + backups.string() + ": Permission denied"},
        {"set folder closed, backups there", kKindProfiles, folder, true,
         "Failure removing file " + (folder / "stdtypes.fpt").string() + ": Permission denied"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(backups);
        if (c.backupsBefore) {
            fs::create_directory(backups);
        }
        // The snapshot is taken after the backup folder has been set up. It holds regular files
        // only, which leaves Backup.Brindo out of the comparison.
        const auto before = [&] {
            std::map<std::string, std::string> files;
            for (const auto& e : fs::directory_iterator(folder)) {
                if (e.is_regular_file()) {
                    files[e.path().filename().string()] = readFile(e.path());
                }
            }
            return files;
        }();
        const auto oldMode = fs::status(c.readOnly).permissions();
        // A folder keeps its execute bits, since without them the files in it could not be reached
        // even for reading.
        fs::permissions(c.readOnly, fs::perms(fs::is_directory(c.readOnly) ? 0555 : 0444));
        CResourceConverter converter;
        converter.Scan();
        const CResourceFileSet set = SetNamed(converter, "stdtypes");
        const uint8_t target = OtherTypeVersion(converter, set.TypeFile().FormatVersion());
        converter.BeginRun();
        std::string error;
        const bool ok = converter.ConvertKind(c.kind, true, false, "", set, target, &error);
        converter.EndRun();
        // The old mode is restored before the checks, because the next pass has to be able to
        // delete the backup folder from the set's folder.
        fs::permissions(c.readOnly, oldMode);
        EXPECT_FALSE(ok);
        // Only the beginning is compared, since the message may go on to tell which files were put
        // back.
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
        for (const auto& [name, content] : before) {
            EXPECT_TRUE(readFile(folder / name) == content) << name << " changed";
        }
        // A protected file still lets the backup folder be created, so it exists in the first two
        // cases. With the folder closed it exists only if it was there before: not in the third
        // case, but in the fourth.
        EXPECT_EQ(fs::exists(backups), c.backupsBefore || c.readOnly != folder);
        if (c.readOnly == second) {
            EXPECT_NE(error.find("put back from their backups: " + first.filename().string()),
                      std::string::npos)
                << error;
        }
        EXPECT_FALSE(registry_.SuperUserKeyPresent());
    }
}

TEST_F(RealLibraryTest, RefusedSuperUserKeyTellsTheRegistrysReason) {
    // A volatile folder that others may enter is refused by the registry.
    const fs::path vol = registry_.MirabusPath() / "open-volatile";
    fs::create_directories(vol);
    fs::permissions(vol, fs::perms(0755));
    // Has to be in force while the conversion runs, because the standard scope of stdtypes asks
    // for the super-user key only then.
    platform::base::ScopedEnv env("MIRABUS_REGISTRY_VOLATILE", vol.string());
    CResourceConverter c;
    c.Scan();
    const CResourceFileSet set = SetNamed(c, "stdtypes");
    const uint8_t start = set.TypeFile().FormatVersion();
    const uint8_t target = OtherTypeVersion(c, start);
    c.BeginRun();
    std::string error;
    EXPECT_FALSE(c.ConvertKind(kKindType, true, false, "", set, target, &error));
    EXPECT_NE(error.find(vol.string()), std::string::npos) << error;
    // The folder has mode 0755, and the message is expected to state the mode the registry
    // demands.
    EXPECT_NE(error.find("0700"), std::string::npos) << error;
    EXPECT_EQ(VersionOf(types_ / "standard" / "stdtypes.typ", kKindType), start);
}

TEST_F(RealLibraryTest, RefusedHiveStopsTheScanWithTheRegistrysReason) {
    const fs::path hive = registry_.MirabusPath().parent_path() / "registry" / "HKLM.reg";
    fs::remove(hive);
    // A FIFO has a name in the folder like a file, but a normal open for reading waits until
    // someone writes to it. The registry therefore has to recognise it by its type, or the test
    // would hang.
    ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
    CResourceConverter c;
    try {
        c.Scan();
        ADD_FAILURE() << "the scan went on";
    } catch (const CBdoException& e) {
        EXPECT_NE(e.GetText().find("The registry cannot be read: " + hive.string()),
                  std::string::npos)
            << e.GetText();
        EXPECT_NE(e.GetText().find("not a regular file"), std::string::npos) << e.GetText();
    }
}

// A file of the catalog damaged since it was listed (a disk that filled, a bad copy) stays in
// its set: the scan goes on, the status line names the file and the library's reason, and a
// conversion of its kind is refused with the same words before anything is written.
TEST_F(RealLibraryTest, AListedFileThatCannotBeReadIsNamedWithItsReason) {
    struct Case {
        const char* name;
        const char* file;  // under Types
        uint32_t kind;
        const char* noun;
        std::function<std::string(const std::string&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"type file cut short", "hollen/hollen.typ", kKindType, "type",
         [](const std::string& text) { return text.substr(0, text.size() / 2); }, "Truncated."},
        {"profile file not well-formed", "tessaro/tessaro.fpt", kKindProfiles,
         "functional profiles",
         [](const std::string& text) { return text.substr(0, 120) + "<" + text.substr(120); },
         "Bad checksum."},
        {"language file emptied", "standard/stdtypes.deu", kKindLanguage, "language resource",
         [](const std::string&) { return std::string(); }, "Truncated."},
        // One record that does not add up: the library's text names it.
        {"type file with a reference of the wrong size", "hollen/hollen.typ", kKindType, "type",
         [](std::string text) {
             const std::string ref = "<ref name=\"flow\" to=\"3:2\" size=\"2\"/>";
             return text.replace(text.find(ref), ref.size(),
                                 "<ref name=\"flow\" to=\"3:2\" size=\"4\"/>");
         },
         "Type tree error. Network variable type 5 \"UNVT_valveCmd\", line 33: in <ref "
         "name=\"flow\">, size=\"4\" is not the size of network variable type 2 "
         "\"UNVT_flowRate\", which is 2 bytes."},
    };
    // Keyed by the base name of the damaged file. A new case for a set that is not listed here
    // makes at() throw. The last number is the scope, 0 for stdtypes.
    const std::map<std::string, std::string> setText = {
        {"hollen", "hollen 80:01:23:00:00:00:00:00 / 3"},
        {"tessaro", "tessaro 80:04:56:21:00:00:00:00 / 4"},
        {"stdtypes", "stdtypes 80:00:00:00:00:00:00:00 / 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the samples, so that the damage of the previous case does not show up
        // in this one.
        fs::remove_all(types_);
        fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", types_, fs::copy_options::recursive);
        const fs::path path = types_ / c.file;
        const std::string damaged = c.damage(readFile(path));
        // The temporary stream is closed at the end of this statement, so the damaged text is
        // completely on disk before the scan reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        const std::string base = path.stem().string();
        const std::string line = std::string("Cannot read the ") + c.noun + " file " +
                                 path.string() + " of resource file set " + setText.at(base) +
                                 ": " + c.reason;

        CResourceConverter converter;
        std::vector<std::string> boxes;
        // Message boxes are collected instead of shown. The list has to stay empty to the end of
        // the case, as the problem belongs in the status line.
        CBrindoDlgModel model(converter, [&](const std::string& text, const std::string&, int) {
            boxes.push_back(text);
            return kIdOk;
        });
        // One unreadable file does not make the reload fail, and its set is still counted among
        // the four.
        ASSERT_TRUE(model.Reload()) << model.status;
        EXPECT_EQ(converter.Sets().size(), 4u);
        EXPECT_EQ(model.status, line);
        const CResourceFileSet& set = SetNamed(converter, base);
        EXPECT_EQ(set.ReadProblems(), std::vector<std::string>{line});
        // The set of the damaged file is shown with it: its kind is not proposed for conversion
        // and shows no version, the others are.
        int index = -1;
        for (size_t i = 0; i < converter.Sets().size(); ++i) {
            if (converter.Sets()[i].BaseName() == base) {
                index = int(i);
            }
        }
        model.SelectSet(index);
        EXPECT_EQ(model.status, line);
        for (const KindSection& section : model.sections) {
            SCOPED_TRACE(section.kind);
            EXPECT_TRUE(section.hasFiles);
            EXPECT_EQ(section.convert, section.kind != c.kind);
            // Language files are left out of this check because stdtypes has a second one that can
            // still be read, so the section may have a version to show.
            if (section.kind == c.kind && c.kind != kKindLanguage) {
                EXPECT_EQ(section.current, "");
            }
        }
        // A set whose files all read says so.
        model.SelectSet(index == 0 ? 1 : 0);
        EXPECT_EQ(model.status, "Ok.");

        // Converting the kind is refused with the same line and changes nothing.
        converter.BeginRun();
        std::string error;
        EXPECT_FALSE(converter.ConvertKind(c.kind, true, false, "", set,
                                           converter.GetHighestVersion(c.kind), &error));
        EXPECT_EQ(error, line);
        // The comparison is with the damaged text, not with the sample: a refused conversion must
        // not repair or rewrite the file. The missing backup folder below shows that it stopped
        // before the first step on disk.
        EXPECT_EQ(readFile(path), damaged);
        EXPECT_FALSE(fs::exists(path.parent_path() / "Backup.Brindo"));
        EXPECT_TRUE(boxes.empty());
    }
}

// Of several damaged files the status line names the first listed and counts the others.
TEST_F(RealLibraryTest, TheStatusLineCountsTheOtherFilesThatCannotBeRead) {
    // The profile file of tessaro stands before its type file here, but the listing takes type
    // files first. The first named is hollen.typ, and the other two make up the count of 2.
    for (const char* file : {"hollen/hollen.typ", "tessaro/tessaro.fpt", "tessaro/tessaro.typ"}) {
        std::ofstream(types_ / file, std::ios::binary | std::ios::trunc) << "<types";
    }
    CResourceConverter converter;
    CBrindoDlgModel model(converter,
                          [](const std::string&, const std::string&, int) { return kIdOk; });
    ASSERT_TRUE(model.Reload()) << model.status;
    // Type files are listed first, in catalog order.
    EXPECT_EQ(model.status, "Cannot read the type file " + (types_ / "hollen/hollen.typ").string() +
                                " of resource file set hollen 80:01:23:00:00:00:00:00 / 3: "
                                "Truncated. Other files that cannot be read: 2.");
    // Both damaged files of tessaro are recorded in its set, although the status line only counts
    // them.
    EXPECT_EQ(SetNamed(converter, "tessaro").ReadProblems().size(), 2u);
}

}  // namespace
}  // namespace brindo
