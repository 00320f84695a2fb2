// Tests of the format manager: registry defaults, the file table, specs of every origin.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <functional>

#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_text.h"
#include "files_fixture.h"
#include "manager_lock.h"
#include "platform/mirabus_path.h"
#include "platform/registry.h"
#include "type_file_cache.h"

namespace {

namespace reg = platform::registry;
namespace fs = std::filesystem;
using files_test::SamplesTest;

// Drives a format manager through its public calls and checks the codes, handles, texts and specs
// that come back. The file-based tests open a pair of format and type file, turn the handle into a
// file with GetFormatFile and make specs from that file; others ask the manager for a spec by
// kind, name or index and leave the opening to it. Registry values are shared state: a manager
// reads them when it is constructed or when Init runs, so a test writes them first and clears them
// afterwards. Tests that run Init on the fixture's manager to read new values for catalog work
// then set the catalog directory again, because Init takes that from the registry too.
const char* const kDefaults = "SOFTWARE\\Mirabus\\Nuv\\Data Server\\Defaults";
const unsigned char kStandard[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
// Shares its first three bytes, 80 01 23, with the device IDs used below, which is why such a
// device finds this set at manufacturer scope although its later bytes differ.
const unsigned char kHollen[8] = {0x80, 0x01, 0x23, 0x00, 0x00, 0x00, 0x00, 0x00};
// An ID with no set of its own: opening by it at manufacturer scope fails, while
// GetFilesByProgramId still answers with the set of scope 0.
const unsigned char kNobody[8] = {0x80, 0x0F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};

// Uses EXPECT because the ASSERT macros need a function returning void. A failed create is
// reported and the test goes on with the key as it is.
reg::Key DefaultsKey() {
    reg::Key key;
    EXPECT_EQ(reg::Key::root(reg::Hive::LocalMachine).create(kDefaults, reg::kAllAccess, key),
              reg::kSuccess);
    return key;
}

// The path value sits one level above the deleted tree, so it has to be removed separately. The
// upper key is opened and not created, so clearing leaves no new key behind, and results of the
// deletions are ignored because there may be nothing to delete.
void ClearRegistry() {
    reg::Key root = reg::Key::root(reg::Hive::LocalMachine);
    root.deleteTree("SOFTWARE\\Mirabus\\Nuv");
    reg::Key mirabus;
    if (root.open("SOFTWARE\\Mirabus", reg::kAllAccess, mirabus) == reg::kSuccess) {
        mirabus.deleteValue("Mirabus Path");
    }
}

TEST(ManagerDefaults, ReadFromTheRegistry) {
    struct Case {
        const char* name;
        // Runs after the registry is cleared and before the manager exists. A std::function is
        // needed because two of the rows capture longText, which a plain function pointer could
        // not hold.
        std::function<void()> write;
        bool autoStandard;
        iFmtType fallback;
        char separator;
        std::string folder;  // empty: the default types folder
        int32_t floatPrecision;
    };
    // Probes the length limit of the catalog path from both sides: these 100 characters are
    // refused and the default folder stays, while the 99 left by substr(1) are accepted.
    const std::string longText(100, 'a');
    // A row that writes an unusable value expects the default to stay. Automatic selection goes
    // off for the text "false" in lower case, not for "FALSE" or a DWORD of 0. The fallback is
    // matched by its long name, so "RAW" leaves FMT_NONE. The separator keeps the low byte of its
    // DWORD: 0x12C gives 0x2C, a comma.
    const Case cases[] = {
        {"nothing", [] {}, true, FMT_NONE, '\t', "", 6},
        {"auto off", [] { DefaultsKey().setText("Auto Format Selection", "false"); }, false,
         FMT_NONE, '\t', "", 6},
        {"auto case", [] { DefaultsKey().setText("Auto Format Selection", "FALSE"); }, true,
         FMT_NONE, '\t', "", 6},
        {"auto dword", [] { DefaultsKey().setDword("Auto Format Selection", 0); }, true, FMT_NONE,
         '\t', "", 6},
        {"fallback hex", [] { DefaultsKey().setText("Fallback Format", "Raw Hex String"); }, true,
         FMT_RAW_HEX, '\t', "", 6},
        {"fallback structured",
         [] { DefaultsKey().setText("Fallback Format", "Structured Hex String"); }, true,
         FMT_STRUCTURED_HEX_STRING, '\t', "", 6},
        {"fallback binary", [] { DefaultsKey().setText("Fallback Format", "Binary"); }, true,
         FMT_BINARY, '\t', "", 6},
        {"fallback kind name", [] { DefaultsKey().setText("Fallback Format", "RAW"); }, true,
         FMT_NONE, '\t', "", 6},
        {"separator low byte", [] { DefaultsKey().setDword("Raw Format Separator", 0x12C); }, true,
         FMT_NONE, ',', "", 6},
        {"precision", [] { DefaultsKey().setDword("Float Format Precision", 3); }, true, FMT_NONE,
         '\t', "", 3},
        {"catalog path",
         [] {
             // Both paths are written here to show which wins: the catalog path is used as it
             // stands, and the other one is ignored.
             DefaultsKey().setText("Format Catalog Path", "/data/types");
             reg::Key m;
             reg::Key::root(reg::Hive::LocalMachine)
                 .create("SOFTWARE\\Mirabus", reg::kAllAccess, m);
             m.setText("Mirabus Path", "/opt/mb");
         },
         true, FMT_NONE, '\t', "/data/types", 6},
        {"mirabus path",
         [] {
             // With no catalog path set, the folder is derived from this value by adding "/Types",
             // so "/opt/mb" gives "/opt/mb/Types".
             reg::Key m;
             reg::Key::root(reg::Hive::LocalMachine)
                 .create("SOFTWARE\\Mirabus", reg::kAllAccess, m);
             m.setText("Mirabus Path", "/opt/mb");
         },
         true, FMT_NONE, '\t', "/opt/mb/Types", 6},
        {"catalog path too long", [&] { DefaultsKey().setText("Format Catalog Path", longText); },
         true, FMT_NONE, '\t', "", 6},
        {"catalog path fits",
         [&] { DefaultsKey().setText("Format Catalog Path", longText.substr(1)); }, true, FMT_NONE,
         '\t', longText.substr(1), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRegistry();
        c.write();
        // The constructor reads the registry, so the manager has to be created after write() and
        // anew for each row.
        fmtManager manager;
        EXPECT_EQ(manager.GetAutoFormatStd(), c.autoStandard);
        EXPECT_EQ(manager.GetManagerFallbackFormat(), c.fallback);
        EXPECT_EQ(manager.GetDefaultSeparatorAll(), c.separator);
        // The default folder is computed with the platform helpers and not spelled out, so the
        // rows hold wherever the default path lies.
        const std::string folder =
            c.folder.empty() ? reg::typesFolder(reg::defaultMirabusPath()) : c.folder;
        EXPECT_EQ(manager.GetCatalogDirectory(), folder);
        EXPECT_EQ(manager.GetFloatPrecision(), c.floatPrecision);
        EXPECT_EQ(manager.GetStandardFileHandle(), fmtManager::kNoHandle);
        EXPECT_EQ(manager.GetVeskLocale(), "enu");
    }
    // Removes what the last row wrote, so that managers created by later tests start from the
    // defaults.
    ClearRegistry();
}

// Adds short ways to open sample files to the fixture, which supplies the manager, the sample
// directory and Path().
class ManagerTest : public SamplesTest {
protected:
    // Returns the handle even when the opening is expected to fail. The handle starts at 77, a
    // value that neither a success nor a failure should leave behind, so a caller comparing with 0
    // also proves that a failed opening cleared it.
    unsigned Open(const char* format, const char* type, iFmtCode want = FMT_OK) {
        unsigned handle = 77;
        EXPECT_EQ(manager->OpenFormatFile(Path(format).c_str(), Path(type).c_str(), &handle), want);
        return handle;
    }
    unsigned OpenStandard() { return Open("standard/stdtypes.fmt", "standard/stdtypes.typ"); }
};

// An opening of a pair that is already open returns the same handle and counts one more opener.
// Each close takes one opener away, and the file leaves the table with the last of them.
TEST_F(ManagerTest, TheSamePathsShareOneFileUntilTheLastOpenerCloses) {
    unsigned first = OpenStandard();
    unsigned second = OpenStandard();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, first);
    EXPECT_EQ(manager->GetOpenFileCount(), 1u);
    EXPECT_EQ(manager->CloseFormatFile(first), FMT_OK);
    // The other opener still has its file.
    fmtFile* file = nullptr;
    ASSERT_EQ(manager->GetFormatFile(second, &file), FMT_OK);
    std::unique_ptr<fmtSpec> spec;
    EXPECT_EQ(file->CreateFormatSpec("SNVT_count", &spec), FMT_OK);
    EXPECT_EQ(manager->CloseFormatFile(second), FMT_OK);
    EXPECT_EQ(manager->GetFormatFile(second, &file), FMT_FORMAT_NOT_FOUND);
    // A close too many is answered with a code and has no effect on the count of open files.
    EXPECT_EQ(manager->CloseFormatFile(second), FMT_FORMAT_NOT_FOUND);
    EXPECT_EQ(manager->GetOpenFileCount(), 0u);
}

// A type file, its own or one it refers to, replaced after a binding: the next opening of the
// format file binds against the new one, also while another opener still has the file.
TEST_F(ManagerTest, ATypeFileReplacedBetweenTwoOpeningsIsSeen) {
    // One replacement of text in a type file, with a type that binds before it and another that
    // must stop binding after it.
    struct Row {
        const char* name;
        const char* typeFile;
        const char* from;  // the text replaced in it
        const char* to;
        // Bound while the original file is in place, so that its type data is already in use when
        // the file is swapped. Without this the second opening would have nothing stale to fall
        // back on.
        const char* boundFirst;
        const char* boundAfter;  // fails against the new file
        bool closeBetween;
    };
    // In the first two rows a type of the file itself is renamed, so its old name no longer binds.
    // In the third the standard file's index 6 becomes 66, and the hollen type UNVT_pumpState,
    // which depends on that entry, fails although its own type file is unchanged.
    const Row rows[] = {
        {"own, closed between", "hollen/hollen.typ", "\"UNVT_valvePos\"", "\"UNVT_valveGone\"",
         "UNVT_flowRate", "UNVT_valvePos", true},
        {"own, still open", "hollen/hollen.typ", "\"UNVT_valvePos\"", "\"UNVT_valveGone\"",
         "UNVT_flowRate", "UNVT_valvePos", false},
        {"referred to", "standard/stdtypes.typ", "idx=\"6\"", "idx=\"66\"", "UNVT_valvePos",
         "UNVT_pumpState", true},
    };
    auto readText = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Writes beside the target and renames over it, so the path changes from the old file to the
    // new one in a single step. The temporary stream is destroyed at the end of its statement,
    // which flushes and closes it before the rename.
    auto replace = [](const std::string& path, const std::string& text) {
        std::ofstream(path + ".new", std::ios::binary) << text;
        fs::rename(path + ".new", path);
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = Path(r.typeFile);
        const std::string original = readText(path);
        std::string changed = original;
        // The first occurrence is replaced. If the sample no longer held the text, find would
        // return npos and replace would throw, so a stale row cannot pass unnoticed.
        changed.replace(changed.find(r.from), std::strlen(r.from), r.to);
        unsigned first = Open("hollen/hollen.fmt", "hollen/hollen.typ");
        fmtFile* file = nullptr;
        ASSERT_EQ(manager->GetFormatFile(first, &file), FMT_OK);
        std::unique_ptr<fmtSpec> spec;
        // Making a spec forces the binding against the original type file before it is replaced.
        ASSERT_EQ(file->CreateFormatSpec(r.boundFirst, &spec), FMT_OK);
        replace(path, changed);
        if (r.closeBetween) {
            ASSERT_EQ(manager->CloseFormatFile(first), FMT_OK);
        }
        unsigned again = Open("hollen/hollen.fmt", "hollen/hollen.typ");
        ASSERT_EQ(manager->GetFormatFile(again, &file), FMT_OK);
        // The failure is the proof that the new file was read: with data kept from the first
        // binding this type would still be found.
        EXPECT_NE(file->CreateFormatSpec(r.boundAfter, &spec), FMT_OK);
        EXPECT_EQ(manager->CloseFormatFile(again), FMT_OK);
        // In the row that stays open the first opener is released here, after the new binding was
        // checked, so that nothing is left open for the next row.
        if (!r.closeBetween) {
            EXPECT_EQ(manager->CloseFormatFile(first), FMT_OK);
        }
        // Puts the original text back, since the rows share sample files and the next one searches
        // for its own text in an unchanged file.
        replace(path, original);
        // Against the original file again, as before.
        unsigned last = Open("hollen/hollen.fmt", "hollen/hollen.typ");
        ASSERT_EQ(manager->GetFormatFile(last, &file), FMT_OK);
        EXPECT_EQ(file->CreateFormatSpec(r.boundAfter, &spec), FMT_OK);
        EXPECT_EQ(manager->CloseFormatFile(last), FMT_OK);
    }
}

// Takes compiled specs all the way to text, from raw bytes in network order through a request
// object to the string that the request holds afterwards.
TEST_F(ManagerTest, CompiledSpecsFormatValues) {
    unsigned handle = OpenStandard();
    fmtFile* file = nullptr;
    ASSERT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
    struct Case {
        const char* format;
        std::vector<unsigned char> raw;
        const char* text;
    };
    // The bytes 00 7B are 123, shown with one decimal as 12.3. The bytes 42 C8 00 00 are the float
    // 100, which the US format converts as 100 * 1.8 + 32 = 212 while the SI format shows it
    // unchanged.
    const Case cases[] = {
        {"SNVT_amp", {0x00, 0x7B}, "12.3 A"},
        {"SNVT_temp_f#US", {0x42, 0xC8, 0x00, 0x00}, "212 F"},
        {"SNVT_temp_f#SI", {0x42, 0xC8, 0x00, 0x00}, "100 C"},
        // "|" is the list separator of the settings.
        {"SNVT_setting#parts", {0x01, 0x02}, "2,1"},
        {"SNVT_switch_state#word", {0x00, 0x01}, "on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::unique_ptr<fmtSpec> spec;
        ASSERT_EQ(file->CreateFormatSpec(c.format, &spec), FMT_OK);
        // The table is const, so a local copy supplies a pointer that is not. The copy has to
        // outlive the Format call, which reads through that pointer.
        std::vector<unsigned char> raw = c.raw;
        fmtDataCtrl request(spec.get(), true);
        request.SetRawDataP(raw.data());
        request.SetRawDataLength(static_cast<int32_t>(raw.size()));
        EXPECT_EQ(spec->Format(request), FMT_OK);
        EXPECT_EQ(request.FormatStringData(), c.text);
    }
}

// A new opening takes the next number even when a lower one has become free: the standard file is
// 1, is closed, and comes back as 3 after the hollen file took 2. A handle kept past its close
// therefore cannot reach a different file.
TEST_F(ManagerTest, HandlesAreNeverReused) {
    unsigned standard = OpenStandard();
    EXPECT_EQ(manager->CloseFormatFile(standard), FMT_OK);
    unsigned hollen = Open("hollen/hollen.fmt", "hollen/hollen.typ");
    EXPECT_EQ(hollen, 2u);
    EXPECT_EQ(OpenStandard(), 3u);
    // These are zero, a handle already closed, the next one not yet given out, and the marker for
    // no handle. Lookup and close refuse all four in the same way.
    for (unsigned bad : {0u, 1u, 4u, fmtManager::kNoHandle}) {
        SCOPED_TRACE(bad);
        fmtFile* file = nullptr;
        EXPECT_EQ(manager->GetFormatFile(bad, &file), FMT_FORMAT_NOT_FOUND);
        EXPECT_EQ(manager->CloseFormatFile(bad), FMT_FORMAT_NOT_FOUND);
    }
}

// Files opened, closed and opened again in turn: each pair of paths finds its own open file,
// and lookups by program ID and the separator reach the open files only.
TEST_F(ManagerTest, ReopenedFilesAreFoundUnderTheirNewHandles) {
    const unsigned char device[8] = {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02};
    EXPECT_EQ(OpenStandard(), 1u);
    EXPECT_EQ(Open("hollen/hollen.fmt", "hollen/hollen.typ"), 2u);
    EXPECT_EQ(Open("hollen/hollen.fmt", "hollen/hollen.typ"), 2u);
    // The same format file against another type file is another file.
    EXPECT_EQ(Open("hollen/hollen.fmt", "standard/stdtypes.typ"), 3u);
    // Handle 1 had one opener, so it is gone at once. The next opening of the same paths gets 4,
    // the one after it shares 4, and the table then holds 2, 3 and 4.
    EXPECT_EQ(manager->CloseFormatFile(1), FMT_OK);
    EXPECT_EQ(OpenStandard(), 4u);
    EXPECT_EQ(OpenStandard(), 4u);
    EXPECT_EQ(manager->GetOpenFileCount(), 3u);

    fmtFile* found = nullptr;
    fmtFile* hollen = nullptr;
    fmtFile* other = nullptr;
    ASSERT_EQ(manager->GetFormatFile(2, &hollen), FMT_OK);
    ASSERT_EQ(manager->GetFormatFile(3, &other), FMT_OK);
    // The last open file of the program ID answers.
    EXPECT_EQ(manager->GetFormatFile(device, PIDM_MANUFACTURER, &found), FMT_OK);
    // Handles 2 and 3 come from the same format file and so answer to the same program ID. The
    // later one wins, and once it is closed the lookup falls back to handle 2.
    EXPECT_EQ(found, other);
    EXPECT_EQ(manager->CloseFormatFile(3), FMT_OK);
    EXPECT_EQ(manager->GetFormatFile(device, PIDM_MANUFACTURER, &found), FMT_OK);
    EXPECT_EQ(found, hollen);
    // The pair behind handle 2 was opened twice at the start, so it takes two closes before the
    // lookup by program ID finds nothing.
    EXPECT_EQ(manager->CloseFormatFile(2), FMT_OK);
    EXPECT_EQ(manager->CloseFormatFile(2), FMT_OK);
    EXPECT_EQ(manager->GetFormatFile(device, PIDM_MANUFACTURER, &found), FMT_FORMAT_NOT_FOUND);
    EXPECT_EQ(manager->GetOpenFileCount(), 1u);

    EXPECT_EQ(Open("hollen/hollen.fmt", "hollen/hollen.typ"), 5u);
    EXPECT_EQ(Open("hollen/hollen.fmt", "standard/stdtypes.typ"), 6u);
    EXPECT_EQ(manager->SetDefaultSeparatorAll(','), FMT_OK);
    // These are the files open at this point, both those opened again after a close and the one
    // that stayed open, so a separator that missed an entry of the table would show here.
    for (unsigned handle : {4u, 5u, 6u}) {
        fmtFile* file = nullptr;
        ASSERT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
        EXPECT_EQ(file->GetDefaultSeparator(), ',') << handle;
    }
    // Handle 4 still has two openers. Shutdown closes the file regardless of them, and numbering
    // starts again at 1, so handles from before a shutdown must not be used after it.
    manager->Shutdown();
    EXPECT_EQ(manager->GetOpenFileCount(), 0u);
    fmtFile* file = nullptr;
    EXPECT_EQ(manager->GetFormatFile(4, &file), FMT_FORMAT_NOT_FOUND);
    // The table starts again: a file of before is compiled anew.
    EXPECT_EQ(OpenStandard(), 1u);
    EXPECT_EQ(manager->GetOpenFileCount(), 1u);
}

// The catalog turns a program ID and a scope into a pair of paths. The result lands in the same
// table as an opening by paths, so both ways lead to one handle.
TEST_F(ManagerTest, OpensByProgramIdThroughTheCatalog) {
    unsigned handle = 0;
    ASSERT_EQ(manager->OpenFormatFile(kHollen, PIDM_MANUFACTURER, &handle), FMT_OK);
    fmtFile* file = nullptr;
    ASSERT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
    EXPECT_EQ(fs::path(file->GetFormatFileName()).filename(), "hollen.fmt");
    EXPECT_EQ(fs::path(file->GetTypeFileName()).filename(), "hollen.typ");
    EXPECT_EQ(file->GetProgramSelector(), PIDM_MANUFACTURER);
    // The same file again, by paths or by program ID.
    unsigned again = 0;
    // Opening by the names that the file reports must find the existing entry, which means that
    // the names are kept in a form the table can match again.
    EXPECT_EQ(manager->OpenFormatFile(file->GetFormatFileName(), file->GetTypeFileName(), &again),
              FMT_OK);
    EXPECT_EQ(again, handle);
    // Lookup by (program ID, scope) under the scope's mask.
    const unsigned char device[8] = {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02};
    fmtFile* found = nullptr;
    EXPECT_EQ(manager->GetFormatFile(device, PIDM_MANUFACTURER, &found), FMT_OK);
    EXPECT_EQ(found, file);
    // The bytes of the device are unchanged, but the open file belongs to manufacturer scope, so
    // asking at another scope finds nothing.
    EXPECT_EQ(manager->GetFormatFile(device, PIDM_MANUFACTURER_DEVICE_CLASS, &found),
              FMT_FORMAT_NOT_FOUND);
    struct Case {
        const unsigned char* pid;
        int scope;
    };
    // One unknown ID at a valid scope, and one known ID at scopes beyond either end of the range.
    // Out-of-range scopes are reported like a missing entry and not as a bad parameter.
    for (const Case& c : {Case{kNobody, PIDM_MANUFACTURER}, Case{kHollen, 7}, Case{kHollen, -1}}) {
        SCOPED_TRACE(c.scope);
        EXPECT_EQ(manager->OpenFormatFile(c.pid, c.scope, &handle), FMT_NOT_IN_CATALOG);
        // The handle held a valid number from the first opening, so zero here shows that a failure
        // overwrites it.
        EXPECT_EQ(handle, 0u);
    }
    // Moving the catalog to a folder that does not exist empties it, and then even the standard
    // set cannot be opened by ID.
    manager->SetCatalogDirectory((dir / "nowhere").string().c_str());
    EXPECT_EQ(manager->OpenFormatFile(kStandard, PIDM_STANDARD, &handle), FMT_NOT_IN_CATALOG);
}

TEST_F(ManagerTest, AFailedCompileOpensNothingAndKeepsItsListing) {
    // The opening parenthesis of text( is left without its partner, which makes this a file that
    // can be read but has a syntax error.
    std::ofstream(Path("standard/bad.fmt")) << "SNVT_amp: text(\"%f\";\n";
    std::ofstream(Path("standard/empty.fmt"));
    // A directory bearing a format file's name: the path exists, yet it cannot be read as a file,
    // so it is grouped with the missing one.
    fs::create_directory(Path("standard/folder.fmt"));
    // A file that was read and did not compile is told from one that could not be opened; the
    // listing of each says why.
    const struct {
        const char* format;
        iFmtCode code;
        const char* listing;
        const char* says;
    } cases[] = {
        {"standard/bad.fmt", FMT_COMPILE_FAILED, "standard/bad.ls", "Errors detected."},
        {"standard/empty.fmt", FMT_COMPILE_FAILED, "standard/empty.ls", "Unexpected END-OF-FILE."},
        {"standard/missing.fmt", FMT_FORMAT_NOT_FOUND, "standard/missing.ls",
         "Abnormal termination."},
        {"standard/folder.fmt", FMT_FORMAT_NOT_FOUND, "standard/folder.ls",
         "Abnormal termination."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Open(c.format, "standard/stdtypes.typ", c.code), 0u);
        EXPECT_EQ(manager->GetOpenFileCount(), 0u);
        std::ifstream in(Path(c.listing), std::ios::binary);
        const std::string listing((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        EXPECT_NE(listing.find(c.says), std::string::npos) << listing;
    }
    // The failed openings used up no numbers, so the first success still gets 1.
    EXPECT_EQ(OpenStandard(), 1u);
}

// A later opening of a file that is not standard leaves the standard handle alone, and closing the
// standard file resets it to the no-handle marker.
TEST_F(ManagerTest, TheStandardFileIsTheLastOpenedStandardSelector) {
    EXPECT_EQ(manager->GetStandardFileHandle(), fmtManager::kNoHandle);
    unsigned standard = OpenStandard();
    Open("hollen/hollen.fmt", "hollen/hollen.typ");
    EXPECT_EQ(manager->GetStandardFileHandle(), standard);
    manager->CloseFormatFile(standard);
    // A closed file is never handed out as the standard one.
    EXPECT_EQ(manager->GetStandardFileHandle(), fmtManager::kNoHandle);
}

// One file is open before the change and one is opened after it. The manager has to update its
// table and also remember the value for files to come.
TEST_F(ManagerTest, SeparatorReachesOpenAndLaterFiles) {
    unsigned first = OpenStandard();
    ASSERT_EQ(manager->SetDefaultSeparatorAll(';'), FMT_OK);
    unsigned second = Open("hollen/hollen.fmt", "hollen/hollen.typ");
    for (unsigned h : {first, second}) {
        fmtFile* file = nullptr;
        ASSERT_EQ(manager->GetFormatFile(h, &file), FMT_OK);
        EXPECT_EQ(file->GetDefaultSeparator(), ';');
    }
    EXPECT_EQ(manager->GetDefaultSeparatorAll(), ';');
}

TEST_F(ManagerTest, FilePathsAreWrittenOnlyWhole) {
    const unsigned char device[8] = {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02};
    const std::string type = Path("hollen/vx200/vx200.typ");
    char typePath[4096];
    char formatPath[4096];
    // A value that is no valid scope, so the check below shows that the call really wrote one.
    int scope = -9;
    ASSERT_EQ(manager->GetFilesByProgramId(device, &scope, typePath, sizeof typePath, formatPath,
                                           sizeof formatPath),
              FMT_OK);
    // The ID also matches the hollen set at manufacturer scope, 3, so a result of 6 shows that the
    // more specific match is preferred.
    EXPECT_EQ(scope, 6);
    EXPECT_EQ(fs::path(typePath), fs::path(type));
    EXPECT_EQ(fs::path(formatPath).filename(), "vx200.fmt");
    // Room for the path but not its NUL: nothing is written.
    char small[4096];
    // The fill contains no NUL, so the empty string found below can only come from the call
    // itself, which terminates the buffer even when the path does not fit.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(
        manager->GetFilesByProgramId(device, &scope, small, std::strlen(typePath), nullptr, 0),
        FMT_STRING_EXCEEDS);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(
        manager->GetFilesByProgramId(device, &scope, small, std::strlen(typePath) + 1, nullptr, 0),
        FMT_OK);
    EXPECT_STREQ(small, typePath);
    EXPECT_EQ(manager->GetFilesByProgramId(kNobody, &scope, typePath, sizeof typePath, nullptr, 0),
              FMT_OK);
    // No set matches this ID closely, so the search ends at the standard set of scope 0 and still
    // succeeds.
    EXPECT_EQ(scope, 0);
}

// With no parent field, kind and size together select the base type, and the base type gives the
// limits.
TEST_F(ManagerTest, BuiltinSpecsBySize) {
    struct Case {
        iFmtType type;
        int size;
        iFmtCode code;
        iFmtType kind;
        eNVTType base;
        int32_t minimum, maximum;
    };
    // For integers, size 1 and 2 choose a signed or unsigned base with its natural range, such as
    // -128 to 127 for FMT_INT of size 1. Where no base fits, as for FMT_UINT_TEXT of size 4, the
    // base is NVT_NONE and the limits are those of a 32-bit integer. FMT_REAL of size 3 takes the
    // two-byte base but still reports size 3. The last two kinds need a description of their
    // fields and are refused.
    const Case cases[] = {
        {FMT_INT, 1, FMT_OK, FMT_INT, NVT_CHAR, -128, 127},
        {FMT_UINT_TEXT, 1, FMT_OK, FMT_UINT_TEXT, NVT_UCHAR, 0, 255},
        {FMT_INT, 2, FMT_OK, FMT_INT, NVT_LONG, -32768, 32767},
        {FMT_UINT_TEXT, 2, FMT_OK, FMT_UINT_TEXT, NVT_ULONG, 0, 65535},
        {FMT_REAL, 3, FMT_OK, FMT_REAL, NVT_LONG, -32768, 32767},
        {FMT_INT, 4, FMT_OK, FMT_INT, NVT_QUAD, INT32_MIN, INT32_MAX},
        {FMT_FLOAT_TEXT, 4, FMT_OK, FMT_FLOAT_TEXT, NVT_FLOAT, INT32_MIN, INT32_MAX},
        {FMT_UINT_TEXT, 4, FMT_OK, FMT_UINT_TEXT, NVT_NONE, INT32_MIN, INT32_MAX},
        {FMT_FLOAT_TEXT, 8, FMT_OK, FMT_FLOAT_TEXT, NVT_NONE, INT32_MIN, INT32_MAX},
        {FMT_RAW_HEX, 1, FMT_OK, FMT_RAW_HEX, NVT_NONE, INT32_MIN, INT32_MAX},
        {FMT_RAW_HEX_PACKED, 6, FMT_OK, FMT_RAW_HEX_PACKED, NVT_NONE, INT32_MIN, INT32_MAX},
        {FMT_RAW, 2, FMT_OK, FMT_RAW, NVT_NONE, INT32_MIN, INT32_MAX},
        {FMT_BINARY, 5, FMT_OK, FMT_BINARY, NVT_NONE, INT32_MIN, INT32_MAX},
        {FMT_STRING, 31, FMT_OK, FMT_STRING, NVT_NONE, INT32_MIN, INT32_MAX},
        {FMT_DISCRETE, 1, FMT_OK, FMT_DISCRETE, NVT_CHAR, -128, 127},
        {FMT_TEXT, 1, FMT_INVALID_BUILTIN_TYPE, FMT_NONE, NVT_NONE, 0, 0},
        {FMT_STRUCTURED_STRING, 1, FMT_INVALID_BUILTIN_TYPE, FMT_NONE, NVT_NONE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " size " << c.size);
        std::unique_ptr<fmtSpec> spec;
        ASSERT_EQ(manager->CreateBuiltinSpec(c.type, &spec, c.size), c.code);
        if (c.code != FMT_OK) {
            EXPECT_EQ(spec, nullptr);
            continue;
        }
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->GetFormatType(), c.kind);
        EXPECT_EQ(spec->GetBaseType(), c.base);
        EXPECT_EQ(spec->GetMin(), c.minimum);
        EXPECT_EQ(spec->GetMax(), c.maximum);
        EXPECT_EQ(spec->GetTypeSize(), c.size);
    }
    std::unique_ptr<fmtSpec> spec;
    ASSERT_EQ(manager->CreateBuiltinSpec(FMT_FLOAT_TEXT, &spec, 8), FMT_OK);
    // The 32-bit limits in the table say nothing about a double, so its range is checked through
    // the separate floating-point limit.
    EXPECT_EQ(spec->GetFlMax(), DBL_MAX);
    ASSERT_EQ(manager->CreateBuiltinSpec(FMT_RAW_HEX, &spec, 3), FMT_OK);
    // The spec takes over the manager's default separator, a tab here. The cast to a reference
    // throws if the spec is not of the raw class, so a null pointer cannot slip through.
    EXPECT_EQ(dynamic_cast<fmtSpecRaw&>(*spec).GetSeparator(), '\t');
    EXPECT_TRUE(manager->GetCacheUsed());
}

// With a parent the spec describes one of its fields: base type and offset come from the field,
// and a kind that cannot show that base type is refused.
TEST_F(ManagerTest, BuiltinSpecsFromAParentField) {
    auto element = [](const char* field, eNVTType base) {
        auto e = std::make_unique<fmtTextDecimal>();
        e->SetFieldName(field);
        e->SetBaseType(base);
        e->SetOffset(2);
        // The narrow range of -5 to 50 differs from the natural range of all three base types, so
        // limits taken from the field can be told from limits set by the kind.
        e->SetMin(-5);
        e->SetMax(50);
        return e;
    };
    fmtTextList list;
    list.push_back(element("f", NVT_FLOAT));
    list.push_back(element("u", NVT_UCHAR));
    list.push_back(element("q", NVT_QUAD));
    fmtSpecText parent("SNVT_parent", std::move(list));
    struct Case {
        iFmtType type;
        const char* field;
        iFmtCode code;
    };
    // Float kinds need the float field and FMT_DISCRETE refuses it. The quad field is refused for
    // FMT_REAL and FMT_UINT_TEXT but accepted for FMT_INT. A field name that the parent does not
    // have gets a code of its own.
    const Case cases[] = {
        {FMT_DISCRETE, "f", FMT_INVALID_BASE_TYPE},
        {FMT_DISCRETE, "u", FMT_OK},
        {FMT_FLOAT_TEXT, "u", FMT_INCOMPATIBLE_SPEC},
        {FMT_FLOAT_TEXT, "f", FMT_OK},
        {FMT_REAL, "q", FMT_INCOMPATIBLE_SPEC},
        {FMT_UINT_TEXT, "q", FMT_INCOMPATIBLE_SPEC},
        {FMT_INT, "q", FMT_OK},
        {FMT_INT, "nothing", FMT_FIELD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.field);
        std::unique_ptr<fmtSpec> spec;
        // The size of 9 fits none of these fields. It has to be ignored, which the check of the
        // type size against the base type's size confirms.
        EXPECT_EQ(manager->CreateBuiltinSpec(c.type, &spec, 9, &parent, c.field), c.code);
        if (c.code == FMT_OK) {
            ASSERT_NE(spec, nullptr);
            EXPECT_EQ(spec->GetOffset(), 2);
            EXPECT_EQ(spec->GetTypeSize(), spec->GetBaseTypeSize());
        }
    }
    std::unique_ptr<fmtSpec> spec;
    ASSERT_EQ(manager->CreateBuiltinSpec(FMT_DISCRETE, &spec, 1, &parent, "u"), FMT_OK);
    // A discrete value is 0 or 1, so these limits replace the field's -5 to 50.
    EXPECT_EQ(spec->GetMin(), 0);
    EXPECT_EQ(spec->GetMax(), 1);
    // A field name means nothing without a parent to search, so this is a parameter error and not
    // a missing field.
    EXPECT_EQ(manager->CreateBuiltinSpec(FMT_INT, &spec, 1, nullptr, "u"), FMT_INVALID_PARAMETER);
}

// GetBestFormat accepts a full name with program ID and scope, the name of a built-in kind, or a
// plain type or format name, and reports the scope where it found the format.
TEST_F(ManagerTest, BestFormatByName) {
    OpenStandard();
    struct Case {
        const char* name;
        int scope;
        iFmtCode code;
        const char* found;  // format name, or a kind
        iFmtType kind;
        int scopeAfter;
    };
    // A full name is '#', 16 hex digits, the scope in brackets, a dot and the format name. The
    // first four rows break that: too short, 'x' for the dot, 'G' among the digits, scope 9. A
    // valid one overrides the caller's scope, so "[3]" turns 0 into 3. Kind names give specs with
    // an empty format name, and an empty name gives FMT_RAW.
    const Case cases[] = {
        {"#12345", 0, FMT_INVALID_PARAMETER, nullptr, FMT_NONE, 0},
        {"#8000000000000000[0]xSNVT_amp", 0, FMT_INVALID_PARAMETER, nullptr, FMT_NONE, 0},
        {"#80000000000000G0[0].SNVT_amp", 0, FMT_INVALID_PARAMETER, nullptr, FMT_NONE, 0},
        {"#8000000000000000[9].SNVT_amp", 0, FMT_INVALID_PARAMETER, nullptr, FMT_NONE, 0},
        {"#8000000000000000[0].SNVT_amp#mA", 5, FMT_OK, "SNVT_amp#mA", FMT_TEXT, 0},
        {"#8001230000000000[3].UNVT_flowRate#US", 0, FMT_OK, "UNVT_flowRate#US", FMT_TEXT, 3},
        {"SNVT_x.y", 0, FMT_TYPE_NOT_FOUND, nullptr, FMT_NONE, 0},
        {"BINARY", 0, FMT_OK, "", FMT_BINARY, 0},
        {"FLOAT", 0, FMT_OK, "", FMT_REAL, 0},
        {"RAW_HEX_PACKED", 0, FMT_OK, "", FMT_RAW_HEX_PACKED, 0},
        {"", 0, FMT_OK, "", FMT_RAW, 0},
        {"SNVT_temp_f", 0, FMT_OK, "SNVT_temp_f#SI", FMT_TEXT, 0},
        {"UNVT_flowRate", 255, FMT_OK, "UNVT_flowRate", FMT_TEXT, 3},
        // A type whose set has a format file, but no format of it there.
        {"UNVT_diagBlock", 255, FMT_FORMAT_NOT_FOUND, nullptr, FMT_NONE, 255},
        {"UNVT_unknown", 255, FMT_TYPE_NOT_FOUND, nullptr, FMT_NONE, 255},
        {"Other", 255, FMT_TYPE_NOT_FOUND, nullptr, FMT_NONE, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scope is passed in and out, so each row needs its own copy. A failure leaves it as
        // it was, as the rows that stay at 255 show.
        ProgramIdMode scope = static_cast<ProgramIdMode>(c.scope);
        std::unique_ptr<fmtSpec> spec;
        EXPECT_EQ(manager->GetBestFormat(c.name, kHollen, scope, 2, nullptr, &spec), c.code);
        EXPECT_EQ(scope, c.scopeAfter);
        if (c.found == nullptr) {
            EXPECT_EQ(spec, nullptr);
            continue;
        }
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->GetFormatType(), c.kind);
        EXPECT_EQ(spec->GetFormatName().str(), c.found);
    }
    // Without a place for it the format spec is made and dropped.
    ProgramIdMode scope = PIDM_STANDARD;
    EXPECT_EQ(manager->GetBestFormat("INT", kHollen, scope, 2, nullptr, nullptr), FMT_OK);
}

// When a type is known but its set has no format file, a structured fallback builds a format from
// the type's own fields. The result is of kind FMT_TEXT and carries the name of the type.
TEST_F(ManagerTest, StructuredFallbackForATypeWithoutFormatFile) {
    // The set of the tessaro sample without its format file.
    fs::remove(Path("tessaro/tessaro.fmt"));
    // The catalog still lists the deleted file until it is refreshed, so this has to come before
    // the lookup.
    ASSERT_EQ(manager->RefreshCatalog(), FMT_OK);
    ClearRegistry();
    DefaultsKey().setText("Fallback Format", "Structured String");
    // Init reads the fallback just written, but it also resets the catalog directory from a
    // registry that names none, so the sample directory has to be set again right after it.
    manager->Init();
    manager->SetCatalogDirectory(dir.string().c_str());
    // The manager already holds the value it read, so the registry can be cleaned before the
    // lookup, and a failing assertion below leaves nothing behind.
    ClearRegistry();
    const unsigned char tessaro[8] = {0x80, 0x04, 0x56, 0x21, 0, 0, 0, 0};
    ProgramIdMode scope = PIDM_NONE;
    std::unique_ptr<fmtSpec> spec;
    ASSERT_EQ(manager->GetBestFormat("UNVT_scene", tessaro, scope, 4, nullptr, &spec), FMT_OK);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->GetFormatType(), FMT_TEXT);
    EXPECT_EQ(spec->GetFormatName().str(), "UNVT_scene");
}

// The choice goes in steps: the standard format of the index if there is one and automatic
// selection allows it, then the fallback from the registry, then a raw kind.
TEST_F(ManagerTest, DefaultSpecs) {
    struct Case {
        const char* name;
        const char* fallback;  // registry "Fallback Format", or null
        bool autoStandard;
        int index;
        bool isNvt;
        iFmtCode code;
        iFmtType kind;  // FMT_NONE: no spec
        const char* found;
    };
    // Turning automatic selection off affects index 2 as a network variable but not index 3 as a
    // configuration property. With no fallback set, the former ends at FMT_RAW and a property
    // without format at FMT_RAW_HEX_PACKED. The binary fallback succeeds without a spec, and the
    // structured hex one comes out as FMT_RAW_HEX when there is no type to build from.
    const Case cases[] = {
        {"standard nvt", nullptr, true, 2, true, FMT_OK, FMT_TEXT, "SNVT_temp_f#SI"},
        {"no standard format", nullptr, true, 13, true, FMT_OK, FMT_RAW, ""},
        {"index 0", nullptr, true, 0, true, FMT_OK, FMT_RAW, ""},
        {"auto off nvt", nullptr, false, 2, true, FMT_OK, FMT_RAW, ""},
        {"auto off cpt", nullptr, false, 3, false, FMT_OK, FMT_TEXT, "SCPT_limitHigh#SI"},
        {"cpt without format", nullptr, true, 7, false, FMT_OK, FMT_RAW_HEX_PACKED, ""},
        {"binary fallback", "Binary", true, 13, true, FMT_OK, FMT_NONE, nullptr},
        {"structured fallback", "Structured Hex String", true, 13, true, FMT_OK, FMT_RAW_HEX, ""},
        {"hex fallback", "Raw Hex String", true, 13, true, FMT_OK, FMT_RAW_HEX, ""},
        {"hex packed fallback", "Raw Hex Packed String", false, 2, true, FMT_OK, FMT_RAW_HEX_PACKED,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRegistry();
        if (c.fallback != nullptr) {
            DefaultsKey().setText("Fallback Format", c.fallback);
        }
        // Init has to come before the three settings below it, because it reads the catalog
        // directory and automatic selection from the registry and would overwrite values set
        // earlier.
        manager->Init();
        files_test::UseMeasurement("0");  // the SI formats, whatever the environment's locale
        manager->SetCatalogDirectory(dir.string().c_str());
        manager->SetAutoFormatStd(c.autoStandard);
        // Starting with a spec in place makes the row that expects none meaningful: the call must
        // clear the pointer and not just leave it.
        std::unique_ptr<fmtSpec> spec = std::make_unique<fmtSpecInt>();
        EXPECT_EQ(manager->CreateDefaultSpec(c.index, c.isNvt, 2, &spec), c.code);
        if (c.found == nullptr) {
            EXPECT_EQ(spec, nullptr);
            continue;
        }
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->GetFormatType(), c.kind);
        EXPECT_EQ(spec->GetFormatName().str(), c.found);
    }
    ClearRegistry();
}

// A user spec is looked up by program ID, scope and index, a standard spec by index alone; both
// open the file they need by themselves.
TEST_F(ManagerTest, UserAndStandardSpecs) {
    ProgramIdMode scope = PIDM_MANUFACTURER;
    std::unique_ptr<fmtSpec> spec;
    ASSERT_EQ(manager->CreateUserSpec(kHollen, scope, 2, true, &spec), FMT_OK);
    EXPECT_EQ(spec->GetFormatName().str(), "UNVT_flowRate");
    // The set exists here but has no format for index 4, which is told from the next call, where
    // there is no set for the program ID at all.
    EXPECT_EQ(manager->CreateUserSpec(kHollen, scope, 4, true, &spec), FMT_NO_FORMAT);
    EXPECT_EQ(manager->CreateUserSpec(kNobody, scope, 2, true, &spec), FMT_NOT_IN_CATALOG);
    ASSERT_EQ(manager->CreateStandardSpec(1, true, &spec), FMT_OK);
    EXPECT_EQ(spec->GetFormatName().str(), "SNVT_amp");
    // The manager's own openings are no openers: one close of the caller's handle frees it.
    unsigned handle = 0;
    ASSERT_EQ(manager->OpenFormatFile(kHollen, PIDM_MANUFACTURER, &handle), FMT_OK);
    EXPECT_EQ(manager->CloseFormatFile(handle), FMT_OK);
    fmtFile* file = nullptr;
    EXPECT_EQ(manager->GetFormatFile(handle, &file), FMT_FORMAT_NOT_FOUND);
}

// Structured specs are built from the type file alone, without opening a format file.
TEST_F(ManagerTest, StructuredSpecsByNameAndIndex) {
    const std::string type = Path("standard/stdtypes.typ");
    std::unique_ptr<fmtSpec> spec;
    // FMT_TEXT is a kind that needs a compiled format, so it is refused before any type is looked
    // up; the same call with a structured kind succeeds.
    EXPECT_EQ(
        manager->CreateStructuredSpecByName(type.c_str(), "SNVT_switch_state", FMT_TEXT, &spec),
        FMT_INVALID_DEFAULT_TYPE);
    ASSERT_EQ(manager->CreateStructuredSpecByName(type.c_str(), "SNVT_switch_state",
                                                  FMT_STRUCTURED_STRING, &spec),
              FMT_OK);
    EXPECT_EQ(spec->GetFormatName().str(), "SNVT_switch_state");
    EXPECT_EQ(spec->GetTypeIndex(), 6);
    // References to other types are grafted before the build.
    ASSERT_EQ(manager->CreateStructuredSpecByName(type.c_str(), "SNVT_flow_point",
                                                  FMT_STRUCTURED_STRING, &spec),
              FMT_OK);
    std::unique_ptr<fmtStringVector> fields;
    // GetFieldList hands the list over as a plain pointer that the caller owns, so it goes into
    // the unique_ptr as soon as the call has succeeded.
    fmtStringVector* raw = nullptr;
    ASSERT_EQ(spec->GetFieldList(&raw), FMT_OK);
    fields.reset(raw);
    EXPECT_EQ(fields->size(), 3u);
    // The flag selects the numbering: false looks among the configuration properties, where index
    // 3 is SCPT_limitHigh, while true looks among the network variables.
    ASSERT_EQ(manager->CreateStructuredSpecByIndex(type.c_str(), 3, FMT_STRUCTURED_HEX_STRING,
                                                   false, &spec),
              FMT_OK);
    EXPECT_EQ(spec->GetFormatName().str(), "SCPT_limitHigh");
    // An unknown index, an unknown name and a missing type file share one code, so a caller cannot
    // tell these cases apart by it.
    EXPECT_EQ(
        manager->CreateStructuredSpecByIndex(type.c_str(), 99, FMT_STRUCTURED_STRING, true, &spec),
        FMT_NO_RESOURCES);
    EXPECT_EQ(
        manager->CreateStructuredSpecByName(type.c_str(), "Other", FMT_STRUCTURED_STRING, &spec),
        FMT_NO_RESOURCES);
    EXPECT_EQ(manager->CreateStructuredSpecByName(Path("none.typ").c_str(), "SNVT_amp",
                                                  FMT_STRUCTURED_STRING, &spec),
              FMT_NO_RESOURCES);
}

TEST_F(ManagerTest, LanguagesOfTheStringService) {
    struct Case {
        const char* text;
        iFmtCode code;
    };
    // The list holds known three-letter codes with a separator between them. "en" is too short,
    // "enu," ends in an empty entry, "xyz" has the right length but is not known, and an empty
    // list is refused too.
    const Case cases[] = {{"enu,deu", FMT_OK},           {"deu", FMT_OK},
                          {"en", FMT_INVALID_PARAMETER}, {"enu,", FMT_INVALID_PARAMETER},
                          {"", FMT_INVALID_PARAMETER},   {"enu,xyz", FMT_INVALID_PARAMETER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(manager->CheckVeskLocale(c.text), c.code);
    }
    // A semicolon is accepted as separator on input, and the list is kept with commas, in the
    // order given.
    ASSERT_EQ(manager->SetVeskLocale("deu;enu"), FMT_OK);
    EXPECT_EQ(manager->GetVeskLocale(), "deu,enu");
    EXPECT_EQ(manager->SetVeskLocale("xx"), FMT_INVALID_PARAMETER);
    // A refused list must leave the previous one in force, not an empty or half-changed one.
    EXPECT_EQ(manager->GetVeskLocale(), "deu,enu");
    EXPECT_EQ(manager->StartStringService(), FMT_OK);
    EXPECT_EQ(manager->StopStringService(), FMT_OK);
}

TEST_F(ManagerTest, UnitTextsThroughTheStringService) {
    // The service runs only for the lookup when nobody started it.
    EXPECT_EQ(manager->GetUnitText(kStandard, PIDM_STANDARD, 10), "A");
    // An unknown text number yields an empty string and not an error, so callers have to be ready
    // for an empty unit.
    EXPECT_EQ(manager->GetUnitText(kStandard, PIDM_STANDARD, 99999), "");
    ASSERT_EQ(manager->StartStringService(), FMT_OK);
    EXPECT_EQ(manager->GetUnitText(kStandard, PIDM_STANDARD, 10), "A");
    EXPECT_EQ(manager->StopStringService(), FMT_OK);
    // The service has been stopped by now, so the next start has to find its string files through
    // the new directory. There are none, the start reports it, and the lookup quietly gives an
    // empty text.
    manager->SetCatalogDirectory((dir / "nowhere").string().c_str());
    EXPECT_EQ(manager->StartStringService(), FMT_BAD_LOCALE_DATA);
    EXPECT_EQ(manager->GetUnitText(kStandard, PIDM_STANDARD, 10), "");
}

// Settings may change until the manager makes its first spec. From then on a switch is refused,
// because specs already handed out could otherwise disagree with later ones.
TEST_F(ManagerTest, LocaleSettingsFreezeOnceSpecsAreHandedOut) {
    fmtLocaleSettingsIt added;
    ASSERT_EQ(manager->AddLocaleSettings("mine", added), FMT_OK);
    ASSERT_EQ(added->SetMeasurementUnits("1"), FMT_OK);
    ASSERT_EQ(manager->SetCurrentLocaleSettings(added), FMT_OK);
    // Room for one digit and its NUL, which is all that the measurement setting needs.
    char measure[2] = {};
    ASSERT_GT(manager->GetLocaleInfoA(LOCALE_IMEASURE, measure, sizeof measure), 0);
    EXPECT_STREQ(measure, "1");
    fmtLocaleSettingsIt found;
    EXPECT_EQ(manager->GetLocaleSettings("mine", found), FMT_OK);
    // Adding, changing, selecting and reading settings do not count as use; the built-in spec made
    // next does.
    EXPECT_FALSE(manager->GetCacheUsed());
    std::unique_ptr<fmtSpec> spec;
    ASSERT_EQ(manager->CreateBuiltinSpec(FMT_INT, &spec, 1), FMT_OK);
    EXPECT_TRUE(manager->GetCacheUsed());
    fmtLocaleSettingsIt first;
    // Reading settings is still allowed after the freeze; it is the selection below that is
    // refused.
    ASSERT_EQ(manager->GetLocaleSettings(0, first), FMT_OK);
    EXPECT_EQ(manager->SetCurrentLocaleSettings(first), FMT_SETTINGS_READ_ONLY);
}

// Besides the table of open files, Shutdown empties the cache of type files and lets go of the
// catalog, so nothing on disk is held afterwards.
TEST_F(ManagerTest, ShutdownClosesEveryFile) {
    OpenStandard();
    Open("hollen/hollen.fmt", "hollen/hollen.typ");
    ASSERT_EQ(manager->GetOpenFileCount(), 2u);
    manager->Shutdown();
    EXPECT_EQ(manager->GetOpenFileCount(), 0u);
    EXPECT_EQ(manager->GetStandardFileHandle(), fmtManager::kNoHandle);
    EXPECT_EQ(manager->GetTypeFileCache().TypeFileCount(), 0u);
    EXPECT_FALSE(manager->GetTypeFileCache().HasCatalog());
}

// Shutdown lets go of one cache lock; Init starts again with none, so files no longer stay
// open behind the caller's back.
TEST_F(ManagerTest, ShutdownTakesOneCacheLockStepAndInitClearsThem) {
    // The reference is used across Shutdown and Init, which relies on both keeping the same cache
    // object and changing just its contents.
    ferlix::TypeFileCache& cache = manager->GetTypeFileCache();
    // Three locks, so that the single step of Shutdown, from 3 to 2, can be told from the full
    // reset to 0 by Init.
    for (int i = 0; i < 3; ++i) {
        manager->LockVeskFileCache();
    }
    ASSERT_EQ(cache.GetCacheLockCount(), 3);
    manager->Shutdown();
    EXPECT_EQ(cache.GetCacheLockCount(), 2);
    manager->Init();
    manager->SetCatalogDirectory(dir.string().c_str());
    EXPECT_EQ(cache.GetCacheLockCount(), 0);
    {
        // The inner block ends the holder's life before the count is checked. With no lock left
        // the cache drops a type file once its last holder is gone; a remaining lock would keep
        // the count at 1.
        ferlix::FileHolder typeFile = cache.GetTypeFileByPath(Path("standard/stdtypes.typ"));
        ASSERT_TRUE(typeFile.valid());
    }
    EXPECT_EQ(cache.TypeFileCount(), 0u);
}

// Init's separator from the registry reaches the files already open, as a later
// SetDefaultSeparatorAll would.
TEST_F(ManagerTest, RegistrySeparatorReachesOpenFilesAtInit) {
    const unsigned handle = OpenStandard();
    ClearRegistry();
    DefaultsKey().setDword("Raw Format Separator", ';');
    // Init runs with a file open and must not close it: the handle from before is still looked up
    // below.
    manager->Init();
    ClearRegistry();
    fmtFile* file = nullptr;
    ASSERT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
    EXPECT_EQ(file->GetDefaultSeparator(), ';');
    EXPECT_EQ(manager->GetDefaultSeparatorAll(), ';');
}

// Feeds the compiler the sample cut at every fifth byte, so the text ends inside names, strings
// and parentheses. Each cut has to compile or be refused with the proper code, and whatever
// compiles must also survive having its specs made.
TEST_F(ManagerTest, TruncatedFormatFilesOpenOrFailCleanly) {
    std::ifstream in(Path("standard/stdtypes.fmt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int opened = 0;
    for (std::size_t n = 0; n < text.size(); n += 5) {
        SCOPED_TRACE(n);
        const std::string path = Path("standard/cut.fmt");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, n);
        unsigned handle = 0;
        iFmtCode code =
            manager->OpenFormatFile(path.c_str(), Path("standard/stdtypes.typ").c_str(), &handle);
        // The file exists and can be read at any length, including the empty one at n = 0, so
        // FMT_FORMAT_NOT_FOUND would be wrong here.
        ASSERT_TRUE(code == FMT_OK || code == FMT_COMPILE_FAILED) << code;
        if (code != FMT_OK) {
            EXPECT_EQ(handle, 0u);
            continue;
        }
        ++opened;
        fmtFile* file = nullptr;
        ASSERT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
        std::unique_ptr<fmtStringVector> names;
        ASSERT_EQ(file->GetFormatList(&names), FMT_OK);
        for (std::size_t i = 0; i < names->size(); ++i) {
            std::unique_ptr<fmtSpec> spec;
            // The code is ignored on purpose, since a format from a cut file may fail to bind;
            // what counts is that the call returns.
            file->CreateFormatSpec((*names)[i].c_str(), &spec);
        }
        // All cuts use the same path, so a file left open would be shared by the next opening and
        // the new text would not get its own turn.
        EXPECT_EQ(manager->CloseFormatFile(handle), FMT_OK);
    }
    // Without this the loop would also pass if each cut were refused and no spec were ever made.
    EXPECT_GT(opened, 0);
}

#ifdef FERLIX_LIBRARY_PATH
// Loads a second copy of the library at run time and checks that its global manager is set up by
// the load itself and can be torn down again by the unload.
TEST(GlobalManager, LibraryLoadsAndUnloadsItsManager) {
    // RTLD_NOW makes unresolved symbols fail here and not at first use, and RTLD_LOCAL keeps the
    // library's symbols out of the lookup of others.
    void* library = dlopen(FERLIX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto* manager = static_cast<fmtManager*>(dlsym(library, "GlobalFormatManager"));
    ASSERT_NE(manager, nullptr);
    // The test program links a manager of the same name. Different addresses prove that the checks
    // below look at the loaded library's own object.
    EXPECT_NE(manager, &GlobalFormatManager);
    EXPECT_EQ(manager->GetStandardFileHandle(), fmtManager::kNoHandle);
    EXPECT_EQ(manager->GetVeskLocale(), "enu");
    // The manager lives inside the library, so the pointer is dead after this line.
    EXPECT_EQ(dlclose(library), 0);
}
#endif

TEST(GlobalManager, StandsFromLoad) {
    // The library's own manager was built and initialised before any test ran.
    EXPECT_EQ(GlobalFormatManager.GetStandardFileHandle(), fmtManager::kNoHandle);
    EXPECT_EQ(GlobalFormatManager.GetVeskLocale(), "enu");
    // The lock can be taken again by the thread that holds it. It counts how often it was taken,
    // and each Lock needs its own UnLock before the count is back at 0.
    GlobalFormatManager.Lock();
    GlobalFormatManager.Lock();
    EXPECT_EQ(GlobalFormatManager.GetManagerLock().GetTakeCount(), 2);
    GlobalFormatManager.UnLock();
    GlobalFormatManager.UnLock();
    EXPECT_EQ(GlobalFormatManager.GetManagerLock().GetTakeCount(), 0);
}

}  // namespace
