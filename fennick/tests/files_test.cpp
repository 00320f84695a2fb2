// Tests of the plain functions over compiled format files: handles of open, closed and other
// files, specs by name, index and kind, walks, lists, defaults, options and locale settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fennick/fennick.h"
#include "ferlix/fmt_manager.h"
#include "library.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

// The program ID under which the catalog finds the standard set; several tests look files and
// formats up by it.
const unsigned char kStandardId[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};

/// Regional settings that answer only the measurement system, or nothing at all.
class MeasureOnly : public fmtRegionalSettings {
public:
    // Null is turned into an empty text, since a string cannot be built from a null pointer. An
    // empty text then stands for settings that answer nothing.
    explicit MeasureOnly(const char* measure) : measure_(measure != nullptr ? measure : "") {}
    // The locale asked for makes no difference. For any item but the measurement system the answer
    // is false and the caller's string stays as it was.
    bool GetItem(fmtLocales, int32_t lctype, std::string* value) const override {
        if (lctype != LOCALE_IMEASURE || measure_.empty()) {
            return false;
        }
        *value = measure_;
        return true;
    }

private:
    std::string measure_;
};

/// A copy of the sample types folder, the global manager back at its defaults with the copy as
/// its catalog, and empty spec tables.
class FennickFiles : public ::testing::Test {
protected:
    // The copy of the folder comes first, then the restart, and the catalog directory last,
    // because a restart puts the manager back at its defaults and would lose it.
    void SetUp() override {
        // The counter separates tests within one process and the process number separates
        // processes running side by side, so no two share a folder.
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() /
               ("fennick-files-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        // A folder left by an ended process with the same number would make the copy fail on files
        // that already exist.
        fs::remove_all(dir_);
        // The tests work on a copy because compiling writes listings beside the format files and
        // one test adds a broken file.
        fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", dir_, fs::copy_options::recursive);
        Restart();
        ASSERT_EQ(FmtSetCatalogDirectory(dir_.string().c_str()), FMT_OK);
        fmt_ = Path("standard/stdtypes.fmt");
        typ_ = Path("standard/stdtypes.typ");
    }
    // The restart comes first so that the library lets go of the files before their folder is
    // deleted.
    void TearDown() override {
        Restart();
        fs::remove_all(dir_);
    }
    // The specs are dropped while the manager they were made with is still up; then the manager is
    // shut down and set up again. Settings made before, such as the catalog directory, must be
    // made anew afterwards.
    static void Restart() {
        fennick::ResetLibrary();
        GlobalFormatManager.Shutdown();
        GlobalFormatManager.Init();
    }
    std::string Path(const char* relative) const { return (dir_ / relative).string(); }

    // Each call adds one opener of the same file, so a test that checks closing must count its
    // calls. The other tests leave the file open until the restart at their end.
    uint32_t Open() {
        uint32_t file = 0;
        EXPECT_EQ(FmtOpenFormatFile(fmt_.c_str(), typ_.c_str(), &file), FMT_OK);
        return file;
    }

    // Formats with a text kind and folds the code into the result: a failure with code 9 returns
    // "<9>". That lets a test compare one string, or look for '<' to see whether anything went
    // wrong.
    static std::string FormatText(uint32_t file, int32_t spec, std::vector<unsigned char> raw) {
        // Only specs of a text kind may be passed: a number kind would write its scalar over this
        // pointer, and the code below would then treat it as an address.
        char* text = nullptr;
        int32_t rc = FmtFormat(file, spec, raw.data(), &text, nullptr);
        // The text is copied into a string before the buffer is released.
        std::string out = rc == FMT_OK && text != nullptr ? text : "<" + std::to_string(rc) + ">";
        // Also reached after a failure, when the pointer is still null, which FmtFree accepts.
        FmtFree(text);
        return out;
    }

    fs::path dir_;
    std::string fmt_;
    std::string typ_;
};

// Two opens of the same paths share one handle with a count of two. The first close brings it to
// one, the second to none, and only the third is an error.
TEST_F(FennickFiles, OpenReusesTheFileOfTheSamePathsAndCloseCountsItsOpeners) {
    uint32_t a = Open();
    ASSERT_NE(a, 0u);
    uint32_t b = Open();
    EXPECT_EQ(a, b);
    char name[FMT_MAX_PATH];
    // Asking for the file name serves as the test of whether the handle is still open.
    ASSERT_EQ(FmtGetFormatFileName(a, name), FMT_OK);
    EXPECT_EQ(std::string(name), fmt_);
    EXPECT_EQ(FmtCloseFormatFile(a), FMT_OK);
    EXPECT_EQ(FmtGetFormatFileName(a, name), FMT_OK);  // one opener still holds it
    EXPECT_EQ(FmtCloseFormatFile(a), FMT_OK);
    EXPECT_EQ(FmtCloseFormatFile(a), FMT_FORMAT_NOT_FOUND);
    EXPECT_EQ(FmtGetFormatFileName(a, name), FMT_FORMAT_NOT_FOUND);
}

// A table goes away once its file is closed and its last spec is deleted, in whichever order the
// two happen. The rows take both orders and the case where a spec is kept.
TEST_F(FennickFiles, ATableOfAClosedFileGoesWithItsLastSpec) {
    auto& tables = fennick::TheLibrary().tables;
    // Counts are compared with this start value, so tables that exist already do not matter.
    const std::size_t before = tables.TableCount();
    struct Row {
        const char* what;
        bool deleteBeforeClose;
        bool deleteAfterClose;
        bool tableStays;
    };
    const std::vector<Row> rows = {
        {"spec deleted, then file closed", true, false, false},
        {"file closed, then spec deleted", false, true, false},
        {"spec kept past the close", false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        uint32_t file = Open();
        int32_t spec = 0;
        ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_switch_state#word", &spec), FMT_OK);
        // The table of a file appears with its first spec.
        EXPECT_EQ(tables.TableCount(), before + 1);
        if (row.deleteBeforeClose) {
            EXPECT_EQ(FmtDeleteFormatSpec(file, spec), FMT_OK);
            EXPECT_EQ(tables.TableCount(), before + 1);  // the file is still open
        }
        EXPECT_EQ(FmtCloseFormatFile(file), FMT_OK);
        if (row.deleteAfterClose) {
            EXPECT_EQ(FormatText(file, spec, {0, 1}), "on");  // specs outlive their file
            EXPECT_EQ(FmtDeleteFormatSpec(file, spec), FMT_OK);
        }
        // Only the row that keeps its spec still has a table here; in the others the second of the
        // two events has removed it.
        EXPECT_EQ(tables.TableCount(), before + (row.tableStays ? 1 : 0));
        if (row.tableStays) {
            EXPECT_EQ(FormatText(file, spec, {0, 0}), "off");
            // Deletes the kept spec so that the next row starts from the same number of tables,
            // and shows that a late delete removes the table too.
            EXPECT_EQ(FmtDeleteFormatSpec(file, spec), FMT_OK);
            EXPECT_EQ(tables.TableCount(), before);
        }
    }
}

TEST_F(FennickFiles, OpenFailuresClearTheHandle) {
    // A failed open names no file: the out handle becomes 0, so an old value in the
    // caller's variable cannot pass for the new file.
    const std::string missing = Path("standard/none.fmt");
    // Put beside the real format file, so that the type file passed with it is valid and only its
    // content can fail.
    const std::string broken = Path("standard/broken.fmt");
    // The parenthesis is left open, so the text cannot compile. The stream is a temporary that
    // closes at the end of the statement, so the content is on disk before the library reads it.
    std::ofstream(broken, std::ios::binary) << "SNVT_count: text(\"%d\";\n";
    const unsigned char unknown[8] = {0x80, 0x0F, 0xFF, 0, 0, 0, 0, 0};
    struct Row {
        const char* what;
        // A common signature lets one loop run every way to open a file; each lambda ignores the
        // arguments it has no use for. They capture nothing, which is what lets them convert to
        // plain function pointers.
        int32_t (*open)(const std::string& fmt, const std::string& typ, const unsigned char* id,
                        uint32_t* file);
        std::string fmt;
        const unsigned char* id;
        int32_t code;
    };
    auto byPaths = [](const std::string& f, const std::string& t, const unsigned char*,
                      uint32_t* file) { return FmtOpenFormatFile(f.c_str(), t.c_str(), file); };
    auto byNullType = [](const std::string& f, const std::string&, const unsigned char*,
                         uint32_t* file) { return FmtOpenFormatFile(f.c_str(), nullptr, file); };
    auto byId = [](const std::string&, const std::string&, const unsigned char* id,
                   uint32_t* file) { return FmtVarselOpenFormatFile(id, 3, file); };
    auto byNullId = [](const std::string&, const std::string&, const unsigned char*,
                       uint32_t* file) { return FmtVarselOpenFormatFile(nullptr, 3, file); };
    const std::vector<Row> rows = {
        {"missing format file", byPaths, missing, nullptr, FMT_FORMAT_NOT_FOUND},
        {"format file that does not compile", byPaths, broken, nullptr, FMT_COMPILE_FAILED},
        {"null type path", byNullType, fmt_, nullptr, FMT_INVALID_PARAMETER},
        {"program ID not in the catalog", byId, "", unknown, FMT_NOT_IN_CATALOG},
        {"null program ID", byNullId, "", nullptr, FMT_INVALID_PARAMETER},
    };
    // A real handle is needed as the old value, since with 0 in the variable the check could not
    // tell clearing from leaving alone.
    uint32_t opened = Open();
    ASSERT_NE(opened, 0u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        uint32_t file = opened;  // the variable still holds the handle of an earlier open
        EXPECT_EQ(row.open(row.fmt, typ_, row.id, &file), row.code);
        EXPECT_EQ(file, 0u);
    }
    // With no place for the handle there is nothing to clear, and the call is refused for its
    // argument.
    EXPECT_EQ(FmtOpenFormatFile(fmt_.c_str(), typ_.c_str(), nullptr), FMT_INVALID_PARAMETER);
    EXPECT_EQ(FmtVarselOpenFormatFile(unknown, 3, nullptr), FMT_INVALID_PARAMETER);
}

TEST_F(FennickFiles, ClosedNeverOpenedAndForeignHandlesGiveCodes) {
    uint32_t file = Open();
    int32_t count = 0;
    // This spec is made while the file is open and is used again after the last close.
    ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_count", &count), FMT_OK);
    // Returns the same handle as the first open, so the close that follows leaves one opener.
    uint32_t closed = Open();
    ASSERT_EQ(FmtCloseFormatFile(closed), FMT_OK);  // the second opener only
    // Far enough from the one handle given out in this test to belong to no file.
    uint32_t never = file + 100;

    // Neither 0 nor a handle, so that a cleared variable can be told from an untouched one.
    int32_t spec = -5;
    char name[FMT_MAX_PATH];
    char c = 'x';
    struct Row {
        const char* what;
        int32_t code;
        int32_t expected;
    };
    // The rows share the spec variable and run in order while the list is built, so its final
    // value below is the result of all the lookups together.
    const std::vector<Row> rows = {
        {"by name, never opened", FmtGetFormatSpecByName(never, "SNVT_count", &spec),
         FMT_FORMAT_NOT_FOUND},
        {"by index, never opened", FmtGetFormatSpecByIndex(never, 4, &spec), FMT_FORMAT_NOT_FOUND},
        {"file name, never opened", FmtGetFormatFileName(never, name), FMT_FORMAT_NOT_FOUND},
        {"separator, never opened", FmtGetDefaultSeparator(never, &c), FMT_FORMAT_NOT_FOUND},
        {"set separator, never opened", FmtSetDefaultSeparator(never, ';'), FMT_FORMAT_NOT_FOUND},
        {"close, never opened", FmtCloseFormatFile(never), FMT_FORMAT_NOT_FOUND},
        {"spec of another file", FmtGetFormatType(never, count, &spec), FMT_SPEC_NOT_FOUND},
        {"unknown spec", FmtGetFormatType(file, count + 50, &spec), FMT_SPEC_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.code, row.expected);
    }
    EXPECT_EQ(spec, 0);  // the lookups clear the out handle first
    // Unlike the spec lookups, the separator function leaves its out argument alone when it fails.
    EXPECT_EQ(c, 'x');

    // After the last close the file's specs stay usable; the file handle answers 1.
    ASSERT_EQ(FmtCloseFormatFile(file), FMT_OK);
    // New specs can no longer be made from the closed file, while the one made before still
    // formats below.
    EXPECT_EQ(FmtGetFormatSpecByName(file, "SNVT_count", &spec), FMT_FORMAT_NOT_FOUND);
    unsigned char raw[2] = {0, 9};
    FmtValue value{};
    ASSERT_EQ(FmtFormat(file, count, raw, &value, nullptr), FMT_OK);
    // The two raw bytes 00 09 are read as 9 by a spec whose file is closed.
    EXPECT_EQ(value.i, 9);
}

TEST_F(FennickFiles, SpecsByNameAndIndex) {
    uint32_t file = Open();
    struct Row {
        const char* name;
        int32_t code;
        int32_t kind;
    };
    // A name may carry a '#' part that picks one of several formats of a type; without it the type
    // name alone is enough. The kind of the result follows from the format found.
    const std::vector<Row> rows = {
        {"SNVT_count", FMT_OK, FMT_INT},
        {"SNVT_grade", FMT_OK, FMT_REAL},
        {"SNVT_switch_state#word", FMT_OK, FMT_TEXT},
        {"SNVT_switch_state#state", FMT_OK, FMT_DISCRETE},
        {"SNVT_switch_state", FMT_OK, FMT_TEXT},
        {"SNVT_nothing", FMT_FORMAT_NOT_FOUND, 0},
    };
    std::set<int32_t> handles;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int32_t spec = -1;
        ASSERT_EQ(FmtGetFormatSpecByName(file, row.name, &spec), row.code);
        if (row.code != FMT_OK) {
            // The variable held -1, so 0 here shows that the failed lookup cleared it.
            EXPECT_EQ(spec, 0);
            continue;
        }
        // Handles in the table of a file are positive; those of the default table are negative.
        // Callers can tell them apart by the sign.
        EXPECT_GT(spec, 0);
        handles.insert(spec);
        int32_t kind = 0;
        ASSERT_EQ(FmtGetFormatType(file, spec, &kind), FMT_OK);
        EXPECT_EQ(kind, row.kind);
    }
    // The five successful lookups gave five different handles, one for each spec made.
    EXPECT_EQ(handles.size(), 5u);

    struct IndexRow {
        const char* what;
        // Index lookups for network variables and for configuration properties share this
        // signature, but each counts in its own series of type numbers.
        int32_t (*get)(uint32_t, int32_t, int32_t*);
        int32_t index;
        int32_t code;
    };
    const std::vector<IndexRow> indexRows = {
        {"network variable 4", &FmtGetFormatSpecByIndex, 4, FMT_OK},
        {"network variable 4 again", &FmtGetNVTFormatSpecByIndex, 4, FMT_OK},
        {"configuration property 1", &FmtGetCPTFormatSpecByIndex, 1, FMT_OK},
        {"unknown index", &FmtGetFormatSpecByIndex, 9999, FMT_ENTRY_NOT_FOUND},
    };
    for (const IndexRow& row : indexRows) {
        SCOPED_TRACE(row.what);
        int32_t spec = -1;
        ASSERT_EQ(row.get(file, row.index, &spec), row.code);
        if (row.code == FMT_OK) {
            int32_t index = 0;
            // Property 2 is the type index, so this checks that the spec belongs to the type asked
            // for and not just that one was made.
            ASSERT_EQ(FmtGetFormatSpecProp(file, spec, 2, &index), FMT_OK);
            EXPECT_EQ(index, row.index);
        } else {
            EXPECT_EQ(spec, 0);
        }
    }
}

TEST_F(FennickFiles, FormatsValuesOfSeveralKinds) {
    uint32_t file = Open();
    struct Row {
        const char* name;
        std::vector<unsigned char> raw;
        // Null means that the exact text is not fixed and only success is required.
        const char* text;
    };
    const std::vector<Row> rows = {
        {"SNVT_switch_state#word", {0, 1}, "on"},
        {"SNVT_switch_state#word", {0, 0}, "off"},
        {"SNVT_time_stamp", {0x07, 0xE2, 3, 4, 5, 6, 7}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int32_t spec = 0;
        ASSERT_EQ(FmtGetFormatSpecByName(file, row.name, &spec), FMT_OK);
        std::string text = FormatText(file, spec, row.raw);
        if (row.text != nullptr) {
            EXPECT_EQ(text, row.text);
        } else {
            // No '<' in the text means FormatText did not return a code.
            EXPECT_EQ(text.find('<'), std::string::npos) << text;
        }
    }
}

// Formatting and then reading the text back must give the same bytes, so rounding in the text may
// not lose a step of the raw value. The rows cover two-byte and four-byte values.
TEST_F(FennickFiles, TextsUnformatBackIntoTheSameRawBytes) {
    uint32_t file = Open();
    struct Row {
        const char* name;
        std::vector<unsigned char> raw;
    };
    const std::vector<Row> rows = {
        {"SNVT_temp#SI", {0x0B, 0x7C}},
        {"SNVT_lev_percent", {0x30, 0x39}},
        {"SNVT_power_s32", {0x00, 0x00, 0x30, 0x39}},
        {"SNVT_flow", {0x12, 0x34}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int32_t spec = 0;
        ASSERT_EQ(FmtGetFormatSpecByName(file, row.name, &spec), FMT_OK);
        std::string text = FormatText(file, spec, row.raw);
        // Stops here if formatting failed, since otherwise the code in angle brackets would be
        // handed on as input.
        ASSERT_EQ(text.find('<'), std::string::npos) << text;
        // Filled with a value that none of the rows contains, so a byte the call did not write
        // makes the comparison fail.
        std::vector<unsigned char> back(row.raw.size(), 0xEE);
        const char* input = text.c_str();
        ASSERT_EQ(FmtUnFormat(file, spec, &input, back.data(), static_cast<int32_t>(back.size()),
                              nullptr),
                  FMT_OK)
            << text;
        EXPECT_EQ(back, row.raw) << text;
    }
}

TEST_F(FennickFiles, BuiltInSpecsByKind) {
    uint32_t file = Open();
    // From the type of index 4 (a 16-bit count) of the file, and by size alone.
    int32_t fromType = FmtGetBuiltInSpec(file, FMT_UINT_TEXT, 4, 2);
    // Built-in specs go to the default table even when a file supplied the type, which the
    // negative handle shows.
    ASSERT_LT(fromType, 0);
    // The bytes 01 00 are 256 with the high byte first.
    EXPECT_EQ(FormatText(file, fromType, {0x01, 0x00}), "256");
    // Without a file the type index is 0 and the size alone describes the value, here one byte.
    int32_t bySize = FmtGetBuiltInSpec(0, FMT_UINT_TEXT, 0, 1);
    ASSERT_LT(bySize, 0);
    EXPECT_EQ(FormatText(0, bySize, {200}), "200");
    EXPECT_EQ(FmtGetBuiltInSpec(0, FMT_TEXT, 0, 2), 0);  // not a built-in kind
    // A file that is not open gives 0. This function returns the handle itself, so 0 is its only
    // sign of failure.
    EXPECT_EQ(FmtGetBuiltInSpec(file + 50, FMT_INT, 4, 0), 0);

    // The array form takes the number of bytes, here 3, and serves the raw kinds.
    int32_t raw = FmtGetBuiltInSpecArray(0, FMT_RAW_HEX, 3);
    ASSERT_LT(raw, 0);
    std::string hex = FormatText(0, raw, {0x0A, 0xBC, 0x01});
    // Looks only for the middle byte, so the check does not depend on how the bytes are separated.
    // The hex digits are lower case.
    EXPECT_NE(hex.find("bc"), std::string::npos) << hex;
    // Without a type name and with type index 0 this acts like the plain call by size.
    EXPECT_EQ(FmtGetBuiltInSpecByTypeName(nullptr, FMT_UINT_TEXT, 0, 1, 0) < 0, true);

    int32_t created = 0;
    // File 0 stands for the default table, hence the negative handle. With a real file the spec
    // goes to that file's table and its handle is positive.
    ASSERT_EQ(FmtCreateFormatSpec(0, FMT_INT, &created), FMT_OK);
    EXPECT_LT(created, 0);
    ASSERT_EQ(FmtCreateFormatSpec(file, FMT_REAL, &created), FMT_OK);
    EXPECT_GT(created, 0);
    // A text kind needs a format to describe it, so it cannot be created empty.
    EXPECT_EQ(FmtCreateFormatSpec(file, FMT_TEXT, &created), FMT_INVALID_BUILTIN_TYPE);
}

TEST_F(FennickFiles, BuiltInOfAFileTypeHasTheTypesSize) {
    // With a file the size comes from the type (index 4: a 16-bit count); the size argument
    // counts only without a file (0 or -1).
    uint32_t file = Open();
    struct Row {
        uint32_t file;
        int32_t size;
        int32_t typeSize;
        std::vector<unsigned char> raw;
        const char* text;
    };
    // Type index 4 is passed in every row. The third row asks for 7 bytes and still gets the
    // type's 2, while without a file the size argument is used as given. The last file number is
    // -1 as an unsigned value.
    const std::vector<Row> rows = {
        {file, 2, 2, {0x01, 0x00}, "256"},        {file, 0, 2, {0x01, 0x00}, "256"},
        {file, 7, 2, {0x01, 0x00}, "256"},        {0, 1, 1, {200}, "200"},
        {0xFFFFFFFFu, 2, 2, {0x01, 0x00}, "256"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "file " << row.file << " size " << row.size);
        int32_t spec = FmtGetBuiltInSpec(row.file, FMT_UINT_TEXT, 4, row.size);
        ASSERT_LT(spec, 0);
        int32_t size = -1;
        // The lookup names file 0 although some of the specs came from a file's type: they are all
        // in the default table.
        ASSERT_EQ(FmtGetFormatSpecProp(0, spec, 3, &size), FMT_OK);
        EXPECT_EQ(size, row.typeSize);
        EXPECT_EQ(FormatText(0, spec, row.raw), row.text);
    }
}

TEST_F(FennickFiles, FieldSpecsAndFieldLists) {
    uint32_t file = Open();
    int32_t whole = 0;
    ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_switch_state", &whole), FMT_OK);

    // Room for one name of the two: one copied, the count tells both.
    char list[FMT_LIST_SLOT * 2];
    // The marker makes a write into the second slot visible while the list claims to have only
    // one.
    std::memset(list, 'x', sizeof list);
    int32_t count = 1;
    ASSERT_EQ(FmtGetFieldNameList(file, whole, list, &count), FMT_OK);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(list, "value");
    EXPECT_EQ(list[FMT_LIST_SLOT], 'x');
    count = 2;
    ASSERT_EQ(FmtGetFieldNameList(file, whole, list, &count), FMT_OK);
    // Names stand at fixed distances, so the second begins one slot length after the first,
    // however short that was.
    EXPECT_STREQ(list + FMT_LIST_SLOT, "state");

    int32_t field = 0;
    ASSERT_EQ(FmtGetFieldSpec(file, "state", whole, &field), FMT_OK);
    // A field spec taken from the format stays in the table of the file, beside its parent.
    EXPECT_GT(field, 0);
    char name[FMT_MAX_NAME];
    ASSERT_EQ(FmtGetFieldName(file, name, 0, field), FMT_OK);
    EXPECT_STREQ(name, "state");
    EXPECT_EQ(FmtGetFieldSpec(file, "nothing", whole, &field), FMT_FIELD_NOT_FOUND);

    int32_t real = 0;
    // The built-in form makes a spec of the kind asked for from the field's type and puts it in
    // the default table, not in that of the parent.
    ASSERT_EQ(FmtGetFieldSpecBuiltIn(file, "value", whole, &real, FMT_REAL), FMT_OK);
    EXPECT_LT(real, 0);
    FmtValue v{};
    unsigned char raw[2] = {4, 0};  // 4 steps of 0.5
    // The raw value is that of the whole two-byte parent; the field is read from its first byte.
    ASSERT_EQ(FmtFormat(file, real, raw, &v, nullptr), FMT_OK);
    EXPECT_FLOAT_EQ(v.f, 2.0f);
}

TEST_F(FennickFiles, BuiltInOfAWholeSpecHasTheParentsSize) {
    // Without a field name the built-in stands for the whole parent: it takes the parent's
    // size, so it formats the parent's bytes.
    uint32_t file = Open();
    int32_t count = 0;
    ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_count", &count), FMT_OK);
    struct Row {
        const char* what;
        const char* field;
    };
    // Null and empty mean the same thing here, the whole parent, so both are tried.
    const std::vector<Row> rows = {{"null field name", nullptr}, {"empty field name", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int32_t whole = 0;
        ASSERT_EQ(FmtGetFieldSpecBuiltIn(file, row.field, count, &whole, FMT_UINT_TEXT), FMT_OK);
        EXPECT_LT(whole, 0);
        int32_t size = -1;
        ASSERT_EQ(FmtGetFormatSpecProp(file, whole, 3, &size), FMT_OK);
        // Property 3 is the size in bytes; SNVT_count has two, and the built-in takes them over.
        EXPECT_EQ(size, 2);
        // Reading both bytes gives 1 * 256 + 2 = 258, while a spec of one byte would show only 1.
        EXPECT_EQ(FormatText(file, whole, {0x01, 0x02}), "258");
    }
}

TEST_F(FennickFiles, EnumNameListOfAnEnumerationText) {
    uint32_t file = Open();
    int32_t spec = 0;
    ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_hvac_mode", &spec), FMT_OK);
    int32_t count = 0;
    // The first call has no list and a count of 0 and only asks how many names there are.
    ASSERT_EQ(FmtGetEnumNameList(file, spec, nullptr, &count), FMT_OK);
    // The count sizes the list below, so the test cannot go on without a sensible one.
    ASSERT_GT(count, 1);
    std::vector<char> list(FMT_LIST_SLOT * count, 'x');
    // The count from the first call now serves as the number of slots, just enough for every name.
    ASSERT_EQ(FmtGetEnumNameList(file, spec, list.data(), &count), FMT_OK);
    for (int32_t i = 0; i < count; ++i) {
        const char* slot = list.data() + FMT_LIST_SLOT * i;
        EXPECT_GT(std::strlen(slot), 0u) << i;
        // A length below the slot size means that the name ends inside its own slot.
        EXPECT_LT(std::strlen(slot), static_cast<std::size_t>(FMT_LIST_SLOT)) << i;
    }
}

TEST_F(FennickFiles, NameWalksEndWithOneAndStartOver) {
    uint32_t file = Open();
    std::vector<std::string> first;
    // The second walk must give the same names in the same order, which shows that the first left
    // nothing behind in the library. The only state of a walk is the caller's position.
    for (int walk = 0; walk < 2; ++walk) {
        SCOPED_TRACE(walk);
        std::vector<std::string> names;
        // A walk begins at -1. After that the variable belongs to the function until the walk
        // ends.
        int32_t position = -1;
        char name[FMT_MAX_NAME];
        int32_t standard = -1;
        int32_t rc = 0;
        while ((rc = FmtGetNextSpecName(file, &position, name, &standard)) == FMT_OK) {
            names.push_back(name);
            // The flag is 1 for names that begin with SNVT and 0 for the others.
            EXPECT_EQ(standard, std::strncmp(name, "SNVT", 4) == 0 ? 1 : 0) << name;
            // After the nth name the position is n, so it also counts the names returned so far.
            EXPECT_EQ(position, static_cast<int32_t>(names.size()));
        }
        EXPECT_EQ(rc, FMT_FORMAT_NOT_FOUND);
        // The end resets the position to 0 and empties the name. Since 0 is not the start value,
        // the next walk sets it to -1 again.
        EXPECT_EQ(position, 0);
        EXPECT_STREQ(name, "");
        EXPECT_GT(names.size(), 20u);
        if (walk == 0) {
            first = names;
        } else {
            EXPECT_EQ(names, first);
        }
    }

    // The index walk gives the type index of each name's spec. A name whose spec cannot be
    // made gives the engine's code, and the walk still moves on past it.
    int32_t position = -1;
    int32_t index = -1;
    int32_t standard = -1;
    std::size_t made = 0;
    std::size_t refused = 0;
    // The limit is one step more than there are names, enough to reach the end. A walk that did
    // not move on would otherwise never finish.
    for (std::size_t guard = 0; guard <= first.size(); ++guard) {
        int32_t rc = FmtGetNextIndex(file, &position, &index, &standard);
        // Only this code ends the walk. Any other failure concerns a single name, and the loop
        // goes on.
        if (rc == FMT_FORMAT_NOT_FOUND) {
            break;
        }
        if (rc == FMT_OK) {
            EXPECT_GT(index, 0);
            ++made;
        } else {
            ++refused;
        }
    }
    // Together they must equal the number of names, so no name is passed over without being
    // reported.
    EXPECT_EQ(made + refused, first.size());
    EXPECT_GT(made, 20u);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(FmtGetNextSpecName(file + 9, &position, nullptr, &standard), FMT_FORMAT_NOT_FOUND);
}

// Walks the formats that share one type name. Each step makes a new spec for the format and
// returns it with its name, a mark on the first and the total number.
TEST_F(FennickFiles, FormatsOfOneTypeInTurn) {
    uint32_t file = Open();
    int32_t position = -1;
    char name[FMT_MAX_NAME];
    std::vector<std::string> names;
    std::vector<int32_t> firsts;
    int32_t spec = 0;
    int32_t first = -1;
    int32_t count = -1;
    while (FmtGetNextFormatForType(file, "SNVT_temp", &position, name, &spec, &first, &count) ==
           FMT_OK) {
        names.push_back(name);
        firsts.push_back(first);
        EXPECT_GT(spec, 0);
        // The total is given on every step, so a caller can size its list at the first.
        EXPECT_EQ(count, 3);
    }
    EXPECT_EQ(names.size(), 3u);
    // Only the first step carries the mark.
    EXPECT_EQ(firsts, std::vector<int32_t>({1, 0, 0}));
    // Compared as sets, so the test does not depend on the order of the formats.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              std::set<std::string>({"SNVT_temp#SI", "SNVT_temp#US", "SNVT_temp#raw"}));
    EXPECT_EQ(position, 0);
    // The end also clears the mark; it had been 0 since the second step.
    EXPECT_EQ(first, 0);
    EXPECT_STREQ(name, "");

    position = -2;  // not a position: the end
    EXPECT_EQ(FmtGetNextFormatForType(file, "SNVT_temp", &position, name, &spec, &first, &count),
              FMT_FORMAT_NOT_FOUND);
    EXPECT_EQ(position, 0);
    position = -1;
    // An unknown type has a code of its own, so it cannot be mistaken for the end of a walk.
    EXPECT_EQ(FmtGetNextFormatForType(file, "SNVT_none", &position, name, &spec, &first, &count),
              FMT_SPEC_NOT_FOUND);
}

TEST_F(FennickFiles, SeparatorsOfOneFileAndOfAll) {
    uint32_t file = Open();
    // Each setter is followed by a read through the same file, to show that a change for one file,
    // for file 0 and for all files reaches it in turn.
    char c = 0;
    ASSERT_EQ(FmtSetDefaultSeparator(file, ';'), FMT_OK);
    ASSERT_EQ(FmtGetDefaultSeparator(file, &c), FMT_OK);
    EXPECT_EQ(c, ';');
    ASSERT_EQ(FmtSetDefaultSeparator(0, ','), FMT_OK);  // file 0: every file
    ASSERT_EQ(FmtGetDefaultSeparator(file, &c), FMT_OK);
    EXPECT_EQ(c, ',');
    ASSERT_EQ(FmtSetDefaultSeparatorAll('|'), FMT_OK);
    ASSERT_EQ(FmtGetDefaultSeparator(file, &c), FMT_OK);
    EXPECT_EQ(c, '|');
    int32_t option = 0;
    // Option 3 is the same separator, read as a number.
    ASSERT_EQ(FmtGetOption(3, &option), FMT_OK);
    EXPECT_EQ(option, '|');
}

TEST_F(FennickFiles, OptionsAndPrecision) {
    struct Row {
        int32_t option;
        int32_t value;
        int32_t readBack;
    };
    // Option 1 is a switch: any value but 0 reads back as 1, as 5 does here. The other two options
    // return the value that was set.
    const std::vector<Row> rows = {
        {1, 0, 0}, {1, 5, 1}, {2, FMT_RAW_HEX, FMT_RAW_HEX}, {2, FMT_RAW, FMT_RAW}, {3, '#', '#'}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.option << "=" << row.value);
        ASSERT_EQ(FmtSetOption(row.option, row.value), FMT_OK);
        int32_t got = -1;
        ASSERT_EQ(FmtGetOption(row.option, &got), FMT_OK);
        EXPECT_EQ(got, row.readBack);
    }
    // 17 is the largest precision accepted and 0 is valid too.
    ASSERT_EQ(FmtSetDefaultFloatPrecision(17), FMT_OK);
    EXPECT_EQ(FmtGetDefaultFloatPrecision(), 17);
    ASSERT_EQ(FmtSetDefaultFloatPrecision(0), FMT_OK);
    EXPECT_EQ(FmtGetDefaultFloatPrecision(), 0);
    EXPECT_EQ(FmtSetDefaultFloatPrecision(18), FMT_INVALID_PARAMETER);
    // The refused 18 left the precision at 0.
    EXPECT_EQ(FmtGetDefaultFloatPrecision(), 0);
}

TEST_F(FennickFiles, FallbackOptionStartsFromTheRegistryAndStaysSettable) {
    namespace reg = platform::registry;
    const char* const defaults = "SOFTWARE\\Mirabus\\Nuv\\Data Server\\Defaults";
    // Removes the whole branch, so a value written for one case cannot decide the next, least of
    // all the one that needs no value.
    auto clear = [] {
        reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus\\Nuv");
    };
    struct Case {
        const char* registry;  // null: no value
        int32_t start;
    };
    const Case cases[] = {
        {nullptr, FMT_RAW},
        {"Raw String", FMT_RAW},
        {"Raw Hex String", FMT_RAW_HEX},
        {"Raw Hex Packed String", FMT_RAW_HEX_PACKED},
        {"Binary", FMT_BINARY},
        {"Structured String", FMT_STRUCTURED_STRING},
        {"Structured Hex String", FMT_STRUCTURED_HEX_STRING},
        {"RAW", FMT_RAW},  // a kind name, not one of the registry's names
    };
    // The default-format answer for a type with no standard format: the fallback's built-in
    // spec in the default table (file 0), or no spec for BINARY.
    auto expectDefault = [](int32_t fallback) {
        // The out variables start with values that none of the expected results have, so an
        // argument that was not written is noticed.
        uint32_t file = 99;
        int32_t spec = -1;
        int32_t kind = -1;
        char name[FMT_MAX_NAME] = "junk";
        // Type index 0 matches no standard type, which forces the answer to come from the
        // fallback. A fatal failure here leaves only the lambda, not the test.
        ASSERT_EQ(FmtGetNvDefaultFormat(0, 2, &file, &spec, &kind, name), FMT_OK);
        EXPECT_EQ(file, 0u);
        if (fallback == FMT_BINARY) {
            // For BINARY the kind and name are given but the handle is 0: the caller gets no spec
            // to format with.
            EXPECT_EQ(kind, FMT_BINARY);
            EXPECT_EQ(spec, 0);
            EXPECT_STREQ(name, "BINARY");
            return;
        }
        // The structured kinds need a type to take apart. Without one, each is replaced by its raw
        // counterpart, plain or hex.
        const int32_t builtin = fallback == FMT_STRUCTURED_STRING       ? FMT_RAW
                                : fallback == FMT_STRUCTURED_HEX_STRING ? FMT_RAW_HEX
                                                                        : fallback;
        EXPECT_EQ(kind, builtin);
        int32_t got = -1;
        // The reported kind is not taken on trust; the spec behind the handle must have it too.
        ASSERT_EQ(FmtGetFormatType(0, spec, &got), FMT_OK);
        EXPECT_EQ(got, builtin);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registry != nullptr ? c.registry : "no value");
        clear();
        if (c.registry != nullptr) {
            reg::Key key;
            ASSERT_EQ(
                reg::Key::root(reg::Hive::LocalMachine).create(defaults, reg::kAllAccess, key),
                reg::kSuccess);
            ASSERT_EQ(key.setText("Fallback Format", c.registry), reg::kSuccess);
        }
        // The manager reads the fallback from the registry when it is set up, so the restart has
        // to follow the write.
        Restart();
        // The restart dropped the catalog directory that SetUp had set.
        ASSERT_EQ(FmtSetCatalogDirectory(dir_.string().c_str()), FMT_OK);
        int32_t got = -1;
        ASSERT_EQ(FmtGetOption(2, &got), FMT_OK);
        EXPECT_EQ(got, c.start);
        expectDefault(c.start);
        // The plain raw kind comes last on purpose: the loop over refused kinds below expects it
        // to be the current one.
        for (int32_t kind : {FMT_RAW_HEX, FMT_RAW_HEX_PACKED, FMT_RAW}) {
            SCOPED_TRACE(kind);
            ASSERT_EQ(FmtSetOption(2, kind), FMT_OK);
            ASSERT_EQ(FmtGetOption(2, &got), FMT_OK);
            EXPECT_EQ(got, kind);
            expectDefault(kind);
        }
        // A kind no settings set takes is refused, and the fallback stays as it is.
        for (int32_t refused :
             {int32_t{FMT_INT}, int32_t{FMT_BINARY}, int32_t{FMT_STRUCTURED_STRING}, 99, -1}) {
            SCOPED_TRACE(refused);
            // BINARY and the structured string can come from the registry, as the cases show, but
            // cannot be set through the option.
            EXPECT_EQ(FmtSetOption(2, refused), FMT_INVALID_PARAMETER);
            ASSERT_EQ(FmtGetOption(2, &got), FMT_OK);
            EXPECT_EQ(got, FMT_RAW);
        }
    }
    // Clearing and restarting leave the manager with the default fallback, not the one from the
    // last case.
    clear();
    Restart();
}

// The getter has a fixed buffer of FMT_MAX_PATH with no size argument, so the limit lies there and
// not in the setter.
TEST_F(FennickFiles, CatalogDirectoryAndItsBufferSize) {
    char buffer[FMT_MAX_PATH];
    ASSERT_EQ(FmtGetCatalogDirectory(buffer), FMT_OK);
    EXPECT_EQ(std::string(buffer), dir_.string());
    // With its NUL this path fills the buffer exactly. The folder need not exist, as setting it
    // does not fail.
    std::string longest(FMT_MAX_PATH - 1, 'd');
    ASSERT_EQ(FmtSetCatalogDirectory(longest.c_str()), FMT_OK);
    ASSERT_EQ(FmtGetCatalogDirectory(buffer), FMT_OK);
    EXPECT_EQ(std::string(buffer), longest);
    std::string tooLong(FMT_MAX_PATH, 'd');
    // The setter takes a path one character longer; only reading it back is refused.
    ASSERT_EQ(FmtSetCatalogDirectory(tooLong.c_str()), FMT_OK);
    EXPECT_EQ(FmtGetCatalogDirectory(buffer), FMT_STRING_EXCEEDS);
    // A path that does not fit leaves an empty buffer, not a part of the path.
    EXPECT_STREQ(buffer, "");
}

TEST_F(FennickFiles, ByProgramIdThroughTheCatalog) {
    uint32_t file = 0;
    ASSERT_EQ(FmtVarselOpenFormatFile(kStandardId, 0, &file), FMT_OK);
    char name[FMT_MAX_PATH];
    ASSERT_EQ(FmtGetFormatFileName(file, name), FMT_OK);
    // Only the file name is compared, since the folder differs from run to run.
    EXPECT_EQ(fs::path(name).filename(), "stdtypes.fmt");

    int32_t scope = -1;
    char typePath[FMT_MAX_PATH];
    char formatPath[FMT_MAX_PATH];
    // Finds the two paths without opening anything, and tells the scope in which they were found.
    ASSERT_EQ(FmtVarselGetFilesByProgramId(kStandardId, &scope, typePath, formatPath), FMT_OK);
    EXPECT_EQ(scope, 0);
    EXPECT_EQ(fs::path(typePath).filename(), "stdtypes.typ");
    EXPECT_EQ(fs::path(formatPath).filename(), "stdtypes.fmt");

    const unsigned char unknown[8] = {0x80, 0x0F, 0xFF, 0, 0, 0, 0, 0};
    uint32_t none = 55;
    EXPECT_NE(FmtVarselOpenFormatFile(unknown, 3, &none), FMT_OK);
    // The variable held 55, so a failed open by ID clears it just as one by path does.
    EXPECT_EQ(none, 0u);
}

TEST_F(FennickFiles, AFailedCreationLeavesNoHandleOfAnEarlierSpecInTheOutArgument) {
    // A caller that reuses its handle variable must not format through a stale spec of another
    // kind (a scalar written over its text pointer).
    uint32_t file = Open();
    int32_t whole = 0;
    ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_switch_state", &whole), FMT_OK);
    int32_t mode = 0;
    uint32_t outFile = 0;
    struct Row {
        const char* call;
        // A function object is used because the calls capture the file, the parent spec and other
        // locals, which a plain function pointer cannot do.
        std::function<int32_t(int32_t*)> run;
    };
    // Each way to make a spec is made to fail by something different: an unknown name, index,
    // field, handle or kind, or a missing type file. The handle must be cleared wherever the
    // failure comes from.
    const std::vector<Row> rows = {
        {"FmtGetFormatSpecByName",
         [&](int32_t* h) { return FmtGetFormatSpecByName(file, "x", h); }},
        {"FmtGetFormatSpecByIndex",
         [&](int32_t* h) { return FmtGetFormatSpecByIndex(file, 999, h); }},
        {"FmtGetCPTFormatSpecByIndex",
         [&](int32_t* h) { return FmtGetCPTFormatSpecByIndex(file, 999, h); }},
        {"FmtGetFieldSpec", [&](int32_t* h) { return FmtGetFieldSpec(file, "nope", whole, h); }},
        {"FmtGetFieldSpec unknown spec",
         [&](int32_t* h) { return FmtGetFieldSpec(file, "state", 4242, h); }},
        {"FmtGetFieldSpecBuiltIn",
         [&](int32_t* h) { return FmtGetFieldSpecBuiltIn(file, "value", whole, h, 99); }},
        {"FmtCreateFormatSpec", [&](int32_t* h) { return FmtCreateFormatSpec(file, 99, h); }},
        {"FmtGetDefaultSpecByIndex",
         [&](int32_t* h) { return FmtGetDefaultSpecByIndex(typ_.c_str(), 6, h, FMT_INT, 1); }},
        {"FmtGetDefaultSpecByName",
         [&](int32_t* h) { return FmtGetDefaultSpecByName(typ_.c_str(), "nope", h, 9); }},
        {"FmtGetDefaultNVTSpecByIndex",
         [&](int32_t* h) { return FmtGetDefaultNVTSpecByIndex(typ_.c_str(), 999, h, 9); }},
        {"FmtGetDefaultCPTSpecByIndex",
         [&](int32_t* h) { return FmtGetDefaultCPTSpecByIndex(nullptr, 1, h, 9); }},
        {"FmtGetFormat",
         [&](int32_t* h) { return FmtGetFormat("SNVT_x.y", kStandardId, &mode, 0, &outFile, h); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        // Each row starts with the handle of a working spec, the worst case for a caller that does
        // not look at the code.
        int32_t handle = whole;
        EXPECT_NE(row.run(&handle), FMT_OK);
        EXPECT_EQ(handle, 0);
    }
}

TEST_F(FennickFiles, ASpecWithoutAPlaceForItsHandleIsNotKept) {
    // Kept, it could never be deleted: every such call would hold memory until unload.
    uint32_t file = Open();
    EXPECT_EQ(FmtGetFormatSpecByName(file, "SNVT_count", nullptr), FMT_INVALID_PARAMETER);
    EXPECT_EQ(FmtGetFormatSpecByIndex(file, 4, nullptr), FMT_INVALID_PARAMETER);
    EXPECT_EQ(FmtCreateFormatSpec(file, FMT_INT, nullptr), FMT_INVALID_PARAMETER);
    int32_t spec = 0;
    ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_switch_state", &spec), FMT_OK);
    // The first handle of a table is 1, so the three refused calls before it used up no number.
    EXPECT_EQ(spec, 1);
    EXPECT_EQ(FmtGetFieldSpec(file, "state", spec, nullptr), FMT_INVALID_PARAMETER);
    EXPECT_EQ(FmtGetFieldSpecBuiltIn(file, "value", spec, nullptr, FMT_INT), FMT_INVALID_PARAMETER);
    EXPECT_EQ(FmtCreateFormatSpec(0, FMT_INT, nullptr), FMT_INVALID_PARAMETER);
    EXPECT_EQ(FmtGetDefaultNVTSpecByIndex(typ_.c_str(), 6, nullptr, FMT_STRUCTURED_STRING),
              FMT_INVALID_PARAMETER);
    int32_t next = 0;
    ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_count", &next), FMT_OK);
    // The next number after 1: the refused field calls kept nothing either.
    EXPECT_EQ(next, 2);
    ASSERT_EQ(FmtCreateFormatSpec(0, FMT_INT, &next), FMT_OK);
    // The first handle of the default table. It has the top bit set, which makes it negative as a
    // signed number, so it is compared as unsigned. The refused calls without a place for the
    // handle took no number there either.
    EXPECT_EQ(static_cast<uint32_t>(next), 0x80000001u);

    // A walk over the formats of a type without a place for handles gives the names alone.
    int32_t position = -1;
    char name[FMT_MAX_NAME];
    int32_t steps = 0;
    // The spec, the mark and the total may each be null; the position and name carry the walk.
    while (FmtGetNextFormatForType(file, "SNVT_temp", &position, name, nullptr, nullptr, nullptr) ==
           FMT_OK) {
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    ASSERT_EQ(FmtGetFormatSpecByName(file, "SNVT_count", &next), FMT_OK);
    // Had the three steps of the walk kept their specs, this handle would be 6 and not 3.
    EXPECT_EQ(next, 3);
}

TEST_F(FennickFiles, BestFormatGoesToTheDefaultTable) {
    int32_t mode = 0;
    // Starts at a number other than 0, so the check below shows that the file was written.
    uint32_t file = 99;
    int32_t spec = 0;
    ASSERT_EQ(FmtGetFormat("SNVT_count", kStandardId, &mode, 0, &file, &spec), FMT_OK);
    // A format found by program ID goes to the default table, and file 0 tells the caller so. The
    // handle alone is then enough to use and delete it.
    EXPECT_EQ(file, 0u);
    EXPECT_LT(spec, 0);
    EXPECT_EQ(mode, 0);
    int32_t kind = 0;
    ASSERT_EQ(FmtGetFormatType(3, spec, &kind), FMT_OK);  // any file handle finds it
    EXPECT_EQ(kind, FMT_INT);
    EXPECT_EQ(FmtGetFormat(nullptr, kStandardId, &mode, 0, &file, &spec), FMT_INVALID_PARAMETER);
}

TEST_F(FennickFiles, DefaultSpecsOfATypeFile) {
    int32_t spec = 0;
    // Makes a spec from the type file alone, with no format file, by showing the structure of the
    // type.
    ASSERT_EQ(
        FmtGetDefaultSpecByName(typ_.c_str(), "SNVT_switch_state", &spec, FMT_STRUCTURED_STRING),
        FMT_OK);
    EXPECT_LT(spec, 0);
    std::string text = FormatText(0, spec, {4, 1});
    EXPECT_EQ(text.find('<'), std::string::npos) << text;
    // Only the default kinds can be made this way, and the integer kind is not one of them.
    EXPECT_EQ(FmtGetDefaultSpecByName(typ_.c_str(), "SNVT_switch_state", &spec, FMT_INT),
              FMT_INVALID_DEFAULT_TYPE);

    int32_t byIndex = 0;
    ASSERT_EQ(FmtGetDefaultNVTSpecByIndex(typ_.c_str(), 6, &byIndex, FMT_STRUCTURED_HEX_STRING),
              FMT_OK);
    EXPECT_LT(byIndex, 0);
    // Each call makes a spec of its own, to be deleted separately.
    EXPECT_NE(byIndex, spec);
    ASSERT_EQ(FmtDeleteDefaultSpec(byIndex), FMT_OK);
    EXPECT_EQ(FmtDeleteDefaultSpec(byIndex), FMT_FORMAT_NOT_FOUND);
}

TEST_F(FennickFiles, NvDefaultFormatOfAStandardType) {
    uint32_t file = 99;
    int32_t spec = 0;
    int32_t kind = -1;
    char name[FMT_MAX_NAME] = "junk";
    // Type index 4 is a standard type with a format, so the answer comes from there and not from
    // the fallback option.
    ASSERT_EQ(FmtGetNvDefaultFormat(4, 2, &file, &spec, &kind, name), FMT_OK);
    EXPECT_EQ(kind, FMT_INT);
    EXPECT_STREQ(name, "SNVT_count");
    EXPECT_NE(spec, 0);
    int32_t got = 0;
    // The lookup uses the file that was returned, since the two values belong together.
    ASSERT_EQ(FmtGetFormatType(file, spec, &got), FMT_OK);
    EXPECT_EQ(got, FMT_INT);
    // Every out argument may be null.
    EXPECT_EQ(FmtGetNvDefaultFormat(4, 2, nullptr, nullptr, nullptr, nullptr), FMT_OK);
}

TEST_F(FennickFiles, FormatLocaleAndPreferenceString) {
    ASSERT_EQ(FmtSetFormatLocale(FMT_LOCALE_ISO8601), FMT_OK);
    EXPECT_EQ(FmtGetFormatLocale(), FMT_LOCALE_ISO8601);
    // An unknown locale number is refused and does not become the current one.
    EXPECT_EQ(FmtSetFormatLocale(7), FMT_INVALID_PARAMETER);
    ASSERT_EQ(FmtSetFormatLocale(FMT_LOCALE_USER_DEFAULT), FMT_OK);
    EXPECT_EQ(FmtGetFormatLocale(), FMT_LOCALE_USER_DEFAULT);

    ASSERT_EQ(FmtSetPreferenceString("Temperature,Flow"), FMT_OK);
    char expected[256];
    // The comparison uses what the manager holds, so the test does not assume that the text is
    // stored exactly as given.
    std::string stored = GlobalFormatManager.GetPreferenceString();
    // An empty text would give an empty buffer below and no first character to look at.
    ASSERT_FALSE(stored.empty());
    std::vector<char> exact(stored.size(), 'x');  // no room for the NUL
    EXPECT_EQ(FmtGetPreferenceString(exact.data(), static_cast<int32_t>(exact.size())),
              FMT_STRING_EXCEEDS);
    // A buffer that is too small is left untouched here, unlike the catalog directory, which is
    // emptied.
    EXPECT_EQ(exact[0], 'x');
    // One byte more than the text is exactly enough.
    ASSERT_EQ(FmtGetPreferenceString(expected, static_cast<int32_t>(stored.size() + 1)), FMT_OK);
    EXPECT_EQ(std::string(expected), stored);
}

// Switching native units on makes a copy of the current settings with the units of the regional
// settings and makes it current. Switching off returns to the set from before and removes the
// copy.
TEST_F(FennickFiles, NativeUnitsAddASetAndTakeItAwayAgain) {
    std::string before = GlobalFormatManager.GetCurrentLocaleSettings()->GetName();
    std::string units = GlobalFormatManager.GetCurrentLocaleSettings()->GetMeasurementUnits();
    // The opposite of the current units, since with equal ones no set would be added.
    const char* other = units == "1" ? "0" : "1";
    // The library now reads the regional settings from this object, which makes the test
    // independent of those of the machine.
    fennick::TheLibrary().regional = std::make_unique<MeasureOnly>(other);

    ASSERT_EQ(FmtSetLocaleUnitsFromNativeLocale(), FMT_OK);
    // This refers to the added set and must not be used after the switch-off below, which removes
    // it.
    fmtLocaleSettingsIt current = GlobalFormatManager.GetCurrentLocaleSettings();
    EXPECT_EQ(current->GetName(), before + "NativeUnits");
    EXPECT_EQ(current->GetMeasurementUnits(), other);
    // While native units are on, the locale cannot be changed, as the added set was built from the
    // one that was current. It works again after the switch-off.
    EXPECT_EQ(FmtSetFormatLocale(FMT_LOCALE_ISO8601), FMT_BAD_LOCALE_DATA);
    EXPECT_EQ(FmtSetLocaleUnitsFromNativeLocale(), FMT_OK);  // already on

    ASSERT_EQ(FmtSetLocaleUnitsFromFormatLocale(), FMT_OK);
    EXPECT_EQ(GlobalFormatManager.GetCurrentLocaleSettings()->GetName(), before);
    fmtLocaleSettingsIt gone;
    // Not only the current set has changed back: the added one can no longer be found by name.
    EXPECT_NE(GlobalFormatManager.GetLocaleSettings(before + "NativeUnits", gone), FMT_OK);
    EXPECT_EQ(FmtSetFormatLocale(FMT_LOCALE_ISO8601), FMT_OK);
    EXPECT_EQ(FmtSetLocaleUnitsFromFormatLocale(), FMT_OK);  // already off
}

TEST_F(FennickFiles, NativeUnitsOnBeforeSpecsExistAreTakenAwayAfter) {
    // Fixes the starting set, so its name is known and its units differ from the "1" that the
    // regional settings give.
    ASSERT_EQ(FmtSetFormatLocale(FMT_LOCALE_VARSEL_COMPAT), FMT_OK);  // metric
    fennick::TheLibrary().regional = std::make_unique<MeasureOnly>("1");
    // The number of sets is compared at the end of each round, so a leftover would be noticed even
    // under another name.
    const std::size_t sets = GlobalFormatManager.GetLocaleSettingsCol().size();
    const std::string added = "VarselCompatibilityNativeUnits";
    fmtLocaleSettingsIt it;

    ASSERT_EQ(FmtSetLocaleUnitsFromNativeLocale(), FMT_OK);
    EXPECT_EQ(GlobalFormatManager.GetCurrentLocaleSettings()->GetName(), added);
    // A spec freezes every set, the added one too; switching off still takes it away.
    ASSERT_LT(FmtGetBuiltInSpec(0, FMT_INT, 0, 2), 0);
    // The set was added before the freeze, and the way back to the old set must still be open
    // after it.
    ASSERT_EQ(FmtSetLocaleUnitsFromFormatLocale(), FMT_OK);
    EXPECT_EQ(GlobalFormatManager.GetCurrentLocaleSettings()->GetName(), "VarselCompatibility");
    EXPECT_NE(GlobalFormatManager.GetLocaleSettings(added, it), FMT_OK);
    EXPECT_EQ(GlobalFormatManager.GetLocaleSettingsCol().size(), sets);

    // On and off again, twice, with specs in place: 0 each time and nothing left behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(FmtSetLocaleUnitsFromNativeLocale(), FMT_OK);
        EXPECT_EQ(FmtSetLocaleUnitsFromNativeLocale(), FMT_OK);
        // Specs exist now, so the switch is accepted but adds no set, in contrast to the first
        // time above.
        EXPECT_NE(GlobalFormatManager.GetLocaleSettings(added, it), FMT_OK);
        ASSERT_EQ(FmtSetLocaleUnitsFromFormatLocale(), FMT_OK);
        EXPECT_EQ(GlobalFormatManager.GetLocaleSettingsCol().size(), sets);
        EXPECT_EQ(GlobalFormatManager.GetCurrentLocaleSettings()->GetName(), "VarselCompatibility");
    }
}

TEST_F(FennickFiles, NativeUnitsEdges) {
    std::string units = GlobalFormatManager.GetCurrentLocaleSettings()->GetMeasurementUnits();
    std::string name = GlobalFormatManager.GetCurrentLocaleSettings()->GetName();

    // Nothing to read: 28, nothing switched on.
    fennick::TheLibrary().regional = std::make_unique<MeasureOnly>(nullptr);
    EXPECT_EQ(FmtSetLocaleUnitsFromNativeLocale(), FMT_UNKNOWN_ERROR);
    // This works only while native units are off, so it shows that the failed call did not leave
    // them on.
    EXPECT_EQ(FmtSetFormatLocale(FMT_LOCALE_USER_DEFAULT), FMT_OK);

    // The same units as the current set: on, but no set added.
    fennick::TheLibrary().regional = std::make_unique<MeasureOnly>(units.c_str());
    ASSERT_EQ(FmtSetLocaleUnitsFromNativeLocale(), FMT_OK);
    EXPECT_EQ(GlobalFormatManager.GetCurrentLocaleSettings()->GetName(), name);
    // The current set did not change, yet the locale is locked, which proves that the switch
    // itself is on.
    EXPECT_EQ(FmtSetFormatLocale(FMT_LOCALE_USER_DEFAULT), FMT_BAD_LOCALE_DATA);
    // Needed before the next part, which starts from the switched-off state.
    ASSERT_EQ(FmtSetLocaleUnitsFromFormatLocale(), FMT_OK);

    // Once built-in specs were made the current set is frozen: the switch is on (0) but no set
    // can become current, so none is added; a second call changes nothing either.
    ASSERT_LT(FmtGetBuiltInSpec(0, FMT_INT, 0, 2), 0);
    // Confirms the condition for this part: the manager reports that its settings are in use.
    ASSERT_TRUE(GlobalFormatManager.GetCacheUsed());
    // Units that differ from the current ones, so that only the freeze can be the reason why no
    // set is added.
    fennick::TheLibrary().regional = std::make_unique<MeasureOnly>(units == "1" ? "0" : "1");
    const std::size_t sets = GlobalFormatManager.GetLocaleSettingsCol().size();
    // The second call finds the switch already on and must do as little as the first.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(FmtSetLocaleUnitsFromNativeLocale(), FMT_OK);
        EXPECT_EQ(GlobalFormatManager.GetCurrentLocaleSettings()->GetName(), name);
        fmtLocaleSettingsIt gone;
        EXPECT_NE(GlobalFormatManager.GetLocaleSettings(name + "NativeUnits", gone), FMT_OK);
        EXPECT_EQ(GlobalFormatManager.GetLocaleSettingsCol().size(), sets);
    }
    // The locked locale shows that the switch is on although nothing else can be seen of it.
    EXPECT_EQ(FmtSetFormatLocale(FMT_LOCALE_USER_DEFAULT), FMT_BAD_LOCALE_DATA);
    ASSERT_EQ(FmtSetLocaleUnitsFromFormatLocale(), FMT_OK);
    // The code for the lock must be gone. Success is not required, since the settings are still
    // frozen by the spec.
    EXPECT_NE(FmtSetFormatLocale(FMT_LOCALE_USER_DEFAULT), FMT_BAD_LOCALE_DATA);
}

// The records of every sample set, made by name through the catalog that "Mirabus Path" names,
// and each shown for an all-zero value. Root references, references into other sets and
// enumerations of another set and scope are found there; without a catalog only they fail.
TEST_F(FennickFiles, SampleRecordsThroughTheRegisteredCatalog) {
    namespace reg = platform::registry;
    // Adding to the text and not to the path makes a neighbour of the test's folder, not a folder
    // inside it. The fixture does not remove it, so the test does so itself at the end.
    const fs::path platform = dir_.string() + "-platform";
    fs::remove_all(platform);
    fs::create_directories(platform);
    // The files go into a folder named Types, because that is where the manager looks below the
    // registered path.
    fs::copy(dir_, platform / "Types", fs::copy_options::recursive);
    const fs::path bare = dir_.string() + "-bare";  // a platform folder without "Types"
    fs::create_directories(bare);

    struct Row {
        const char* set;  // the format file and its type file, without extension
        const char* name;
        const char* withCatalog;     // the zero value's text, or "<code>"
        const char* withoutCatalog;  // null: the same as with the catalog
        // What the listing says the lookup without a catalog could not resolve, before why.
        const char* unresolved = nullptr;
    };
    // The zero values show the offset and scale of each format. A temperature of zero raw units is
    // -274.0 C, and -274.0 * 1.8 + 32 gives the -461.2 F of the US format of the same type.
    const std::vector<Row> rows = {
        {"standard/stdtypes", "SNVT_temp#SI", "-274.0 C", nullptr},
        {"standard/stdtypes", "SNVT_flow_point", "0.0 l/s at 0 C", nullptr},
        // A 64-bit field is no base type of the engine.
        {"standard/stdtypes", "SNVT_count64", "<9>", nullptr},
        {"hollen/hollen", "UNVT_valvePos#SI", "0.0% at 0 C, VM_CLOSED", "<9>",
         "Cannot resolve its reference to scope 0, type 2"},
        {"hollen/hollen", "UNVT_pumpState", "SW_OFF at 0 rpm", "<206>",
         "Cannot resolve its reference to scope 0, type 6"},
        {"hollen/hollen", "UCPT_flowLimit", "0.00 l/s", nullptr},
        {"hollen/hollen", "UCPT_pumpMode", "VM_CLOSED", nullptr},
        // The root of the type is a reference to a standard type.
        {"hollen/vx200/vx200", "UNVT_vxTemp#SI", "-274.0 C", "<9>",
         "Cannot resolve its reference to scope 0, type 3"},
        {"hollen/vx200/vx200", "UNVT_vxTemp#US", "-461.2 F", "<9>",
         "Cannot resolve its reference to scope 0, type 3"},
        {"hollen/vx200/vx200", "UNVT_vxReport", "0.0% open, 0 cycles", "<206>",
         "Cannot resolve its reference to scope 3, type 1"},
        // An enumeration of the manufacturer's set, used from the model's set.
        {"hollen/vx200/vx200", "UCPT_vxMode", "VM_CLOSED", "<6>",
         "Cannot find the type file of its enumeration of scope 3"},
        // An unsigned 32-bit value as an integer.
        {"hollen/vx200/vx200", "UCPT_vxTune", "0", nullptr},
        {"tessaro/tessaro", "UNVT_scene", "scene 0 SW_OFF, level 0.000%", "<6>",
         "Cannot resolve its reference to scope 0, type 5"},
    };
    std::vector<std::string> notes;  // the binding lines of the listing after a failed lookup
    // Opens the set, makes the spec, formats zeros and closes again, returning one string for
    // whatever happened. If the spec cannot be made, it also gathers the binding errors from the
    // listing.
    auto shown = [&](const Row& row) -> std::string {
        uint32_t file = 0;
        const fs::path base = platform / "Types" / row.set;
        std::string fmt = base.string() + ".fmt";
        std::string typ = base.string() + ".typ";
        if (int32_t rc = FmtOpenFormatFile(fmt.c_str(), typ.c_str(), &file); rc != FMT_OK) {
            // The word in the text separates a file that did not open from a spec that could not
            // be made, which is shown as the bare code.
            return "<open " + std::to_string(rc) + ">";
        }
        int32_t spec = 0;
        std::string out;
        if (int32_t rc = FmtGetFormatSpecByName(file, row.name, &spec); rc != FMT_OK) {
            out = "<" + std::to_string(rc) + ">";
            // While the file is open: the next compile writes its listing anew.
            std::ifstream in(base.string() + ".ls", std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                // Only binding errors are kept; the listing may hold other lines.
                if (line.rfind("Error:Cannot bind", 0) == 0) {
                    // Lines in the listing may end in CR and LF, and reading by line removes only
                    // the LF. If there is no CR, the whole line is kept.
                    notes.push_back(line.substr(0, line.find('\r')));
                }
            }
        } else {
            int32_t kind = 0;
            EXPECT_EQ(FmtGetFormatType(file, spec, &kind), FMT_OK);
            // The integer kind writes a number into its slot, so it must get a value here.
            // FormatText would take that number for the address of a text.
            if (kind == FMT_INT) {
                // FmtFormat is not told how long the data is, so the zeros are more than the
                // sample types here need.
                std::vector<unsigned char> raw(64);
                FmtValue value{};
                rc = FmtFormat(file, spec, raw.data(), &value, nullptr);
                out = rc == FMT_OK ? std::to_string(value.i) : "<" + std::to_string(rc) + ">";
            } else {
                out = FormatText(file, spec, std::vector<unsigned char>(64));
            }
        }
        // Closed on every way out, so that each lookup starts from a file opened anew, also when
        // the catalog changes.
        EXPECT_EQ(FmtCloseFormatFile(file), FMT_OK);
        return out;
    };
    reg::Key key;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).create("SOFTWARE\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    for (bool catalog : {true, false}) {
        SCOPED_TRACE(catalog ? "registered catalog" : "no catalog");
        // The second pass names a folder that exists but has no Types inside, so the path can be
        // read while its catalog cannot be opened.
        ASSERT_EQ(key.setText("Mirabus Path", (catalog ? platform : bare).string()), reg::kSuccess);
        Restart();  // the manager takes its catalog folder from the registry
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Null in the second column means that the record needs nothing from other sets, so
            // the text is the same in both passes.
            const char* expected =
                catalog || row.withoutCatalog == nullptr ? row.withCatalog : row.withoutCatalog;
            // The notes are collected inside the lambda and would otherwise still hold those of
            // the row before.
            notes.clear();
            EXPECT_EQ(shown(row), expected);
            // Without a catalog the listing says what could not be resolved and why; with one,
            // nothing was left unresolved.
            std::vector<std::string> said;
            if (!catalog && row.unresolved != nullptr) {
                // The message names the type without its format: "UNVT_vxTemp#SI" is cut to
                // "UNVT_vxTemp". A name without '#' is used whole.
                const std::string type =
                    std::string(row.name).substr(0, std::string(row.name).find('#'));
                said.push_back("Error:Cannot bind the formats of " + type + " to their type: " +
                               row.unresolved + ": Cannot open the catalog in " +
                               (bare / "Types").string() + ": No such file or directory.");
            }
            // Also compared when nothing is expected, so a stray binding error fails a row whose
            // text is right.
            EXPECT_EQ(notes, said);
        }
    }
    // The value lies outside what the fixture cleans up. It is deleted before the restart, so that
    // the manager does not take up the test's folder again.
    key.deleteValue("Mirabus Path");
    Restart();
    // The folders go only after the restart has made the manager let go of them.
    fs::remove_all(platform);
    fs::remove_all(bare);
}

}  // namespace
