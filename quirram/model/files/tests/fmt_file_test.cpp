// Tests of format files at record level: reading, round trips, edits, the cache and spec checks.
#include "quirram/model/files/fmt_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <dorvan/dorvan.h>
#include <fennick/fennick.h>
#include <gtest/gtest.h>

#include "files_fixture.h"
#include "platform/base/scoped_env.h"
#include "quirram/model/core/recording_report.h"
#include "quirram/model/files/formatter.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const std::string kHead = "set program_id 80:00:00:00:00:00:00:00;\r\nset selector STANDARD;\r\n";

// Loads the text from a file of its own; answers the loaded file.
drf::CFmtFile loadText(const testsupport::TempDir& dir, const std::string& text,
                       std::string* err = nullptr, bool* ok = nullptr) {
    // The name is the same on each call, so a second text in the same folder replaces the first on
    // disk. Tests that need the loaded file's path build it again as dir / "in.fmt".
    const std::string path = dir / "in.fmt";
    writeFile(path, text);
    drf::CFmtFile file;
    // A failed load is not reported as a test failure here. The file comes back with whatever it
    // had read by then, and a caller that cares about the outcome passes ok or err.
    bool loaded = file.Load(path, err);
    if (ok != nullptr) {
        *ok = loaded;
    }
    return file;
}

// Parses single records from text alone, with no file. A star and a plus are taken off the name
// and kept as flags, and the qualifier is what follows the "#". The full name puts them together
// again, except that a plus without a qualifier is dropped: "+SNVT_temp" becomes "SNVT_temp",
// while "+SNVT_temp#SI" keeps its plus.
TEST(FormatRecord, ParsesNamesMarksSpecsAndComments) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        const char* qualifier;
        bool star;
        bool plus;
        const char* spec;
        const char* comment;
        const char* fullName;
    };
    // The accepted rows show what does not end a spec: ";" and "!" inside quotes, and the "!" of
    // "!=". The closing semicolon may be missing, as in "T: int". The refused rows lack the colon,
    // the name or the spec.
    const Case cases[] = {
        {"*SNVT_temp#C: %2.1f; ! Celsius", true, "SNVT_temp", "C", true, false, "%2.1f",
         "! Celsius", "*SNVT_temp#C"},
        {"+SNVT_temp: text(\"%f\");", true, "SNVT_temp", "", false, true, "text(\"%f\")", "",
         "SNVT_temp"},
        {"+SNVT_temp#SI : text(\"%f C\") ;", true, "SNVT_temp", "SI", false, true, "text(\"%f C\")",
         "", "+SNVT_temp#SI"},
        {"T: text(\"a;b!c\"); ! x", true, "T", "", false, false, "text(\"a;b!c\")", "! x", "T"},
        {"T: text((x != 0 ? (\"y\") : (\"n\")));", true, "T", "", false, false,
         "text((x != 0 ? (\"y\") : (\"n\")))", "", "T"},
        {"T: int", true, "T", "", false, false, "int", "", "T"},
        {"no colon;", false, "", "", false, false, "", "", ""},
        {": int;", false, "", "", false, false, "int", "", ""},
        {"T: ;", false, "T", "", false, false, "", "", "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        drf::CFormat record;
        EXPECT_EQ(record.Parse(c.text), c.ok);
        // For a text that must not parse only the return value counts; the other columns of such a
        // row are not compared.
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(record.GetName(), c.name);
        EXPECT_EQ(record.GetQualifier(), c.qualifier);
        EXPECT_EQ(record.IsStar(), c.star);
        EXPECT_EQ(record.IsPlus(), c.plus);
        EXPECT_EQ(record.GetSpec(), c.spec);
        EXPECT_EQ(record.GetComment(), c.comment);
        EXPECT_EQ(record.GetFullName(), c.fullName);
    }
}

TEST(FormatRecord, NamesAndRecordTexts) {
    // The mark and qualifier come inside the name here, with a null pointer in the qualifier's
    // place. The semicolon at the end of the spec is not kept as part of it, which is why the
    // record texts below show one semicolon or none, but not two.
    drf::CFormat record("*SNVT_temp#C", nullptr, "%2.1f;", "! Celsius");
    EXPECT_EQ(record.GetFullName(), "*SNVT_temp#C");
    EXPECT_EQ(record.GetSpecName(), "SNVT_temp#C");
    // The first flag writes the closing semicolon, the second the line feed. The tabs and blanks
    // around the spec belong to the layout that Save also uses for records it has to write itself.
    EXPECT_EQ(record.GetRecordText(true, true), "*SNVT_temp#C: \t%2.1f; \t! Celsius\n");
    EXPECT_EQ(record.GetRecordText(false, false), "*SNVT_temp#C: \t%2.1f \t! Celsius");
    EXPECT_TRUE(record.IsNvtFormat());
    EXPECT_TRUE(record.IsStandardFormat());

    drf::CFormat plain("UCPT_x", nullptr, "int", nullptr);
    // The spec name drops the star but has its "#" even when there is no qualifier, so "UCPT_x"
    // gives "UCPT_x#". The full name of the same record has no "#".
    EXPECT_EQ(plain.GetSpecName(), "UCPT_x#");
    EXPECT_EQ(plain.GetRecordText(true, false), "UCPT_x: \tint;");
    EXPECT_FALSE(plain.IsNvtFormat());
    EXPECT_FALSE(plain.IsStandardFormat());
    // A record needs a name: Set with a null one answers false.
    EXPECT_FALSE(plain.Set(nullptr, nullptr, "int", nullptr));

    std::string left, right;
    // The delimiter itself goes into neither half. When none is found, as in the second call, the
    // whole text is the left half and the right half is emptied, so the caller has to look at the
    // result to tell this from a text that ends in its delimiter.
    EXPECT_TRUE(drf::SplitAtDelimiter(" a ; b ", ";,", left, true, right));
    EXPECT_EQ(left, "a");
    EXPECT_EQ(right, "b");
    EXPECT_FALSE(drf::SplitAtDelimiter("abc", ";", left, false, right));
    EXPECT_EQ(left, "abc");
    EXPECT_EQ(right, "");
}

TEST(FormatRecord, SplitAtDelimiterAtTheFirstDelimiter) {
    struct Case {
        const char* text;
        bool trim;
        bool found;
        const char* left;
        const char* right;
    };
    // The search runs over the text as given, and trimming is done on the halves afterwards. So "
    // set\t program_id  x " splits at its leading blank even with trim on: the left half is empty
    // and the right one starts at "set". Only one delimiter is used up: without trim "a\t b"
    // splits at the tab and leaves " b".
    const Case cases[] = {
        {" set\t program_id  x ", true, true, "", "set\t program_id  x"},
        {"set  program_id x ", true, true, "set", "program_id x"},
        {"a\t b", false, true, "a", " b"},
        {" set\t program_id  x ", false, true, "", "set\t program_id  x "},
        {"set\tx y", false, true, "set", "x y"},
        {"set", true, false, "set", ""},
        {"  set  ", true, true, "", "set"},
        {"  set  ", false, true, "", " set  "},
        {"x ", true, true, "x", ""},
        {" \t ", true, true, "", ""},
        {"", true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // The results take the place of what they held before.
        std::string left = "old left text that is long";
        std::string right = "old right";
        EXPECT_EQ(drf::SplitAtDelimiter(c.text, " \t", left, c.trim, right), c.found);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

// Loads whole files and checks which records and header comments come out. Here a statement may
// run over several lines or share one with others, so the cases are about where it ends and what
// is left of it once its lines are joined and its comments are gone.
TEST(FmtFile, LoadsStatementsByTheCompilersRules) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> records;  // full name, spec
        std::vector<std::string> header;
    };
    // Joining drops the line break and the blanks around it after a comma, so the three-line
    // record becomes text("%f",a,b), but leaves one blank between two words, as in "real value".
    // Inside quotes just the break goes and the blanks stay: "a", break, two blanks, "b" gives "a
    // b". A backslash keeps a quote from ending the string and a "!" from starting a comment.
    // Header comments are those before the first statement, with blank lines as empty strings; "!
    // later" is not among them.
    const Case cases[] = {
        {"quoted comment characters",
         "! head\r\n" + kHead + "\r\nT: text(\"50!; off\"); ! tail\r\n",
         {{"T", "text(\"50!; off\")"}},
         {"! head"}},
        {"operators are no comments",
         kHead + "T: text((a != 0 ? (\"on\") : (b == 1 ? (\"x\") : (\"y\"))));\r\n",
         {{"T", "text((a != 0 ? (\"on\") : (b == 1 ? (\"x\") : (\"y\"))))"}},
         {}},
        {"a record over three lines",
         kHead + "T: text(\"%f\", ! first\r\n    a,\r\n    b);\r\n",
         {{"T", "text(\"%f\",a,b)"}},
         {}},
        {"words of two lines stay apart",
         kHead + "T: real\r\n   value;\r\n",
         {{"T", "real value"}},
         {}},
        {"a format string over two lines",
         kHead + "T: text(\"a\n  b\");\n",
         {{"T", "text(\"a  b\")"}},
         {}},
        {"an escaped quote and comment",
         kHead + "T\\!x: text(\"a\\\"!\");\n",
         {{"T\\!x", "text(\"a\\\"!\")"}},
         {}},
        {"a lone equals sign starts a comment",
         kHead + "T: int; = note\nU: real;\n",
         {{"T", "int"}, {"U", "real"}},
         {}},
        {"two statements on a line",
         kHead + "T: int; U: real;\n",
         {{"T", "int"}, {"U", "real"}},
         {}},
        {"a name that begins with set", kHead + "setpoint: int;\n", {{"setpoint", "int"}}, {}},
        {"keywords in any case",
         "SET PROGRAM_ID 80:00:00:00:00:00:00:00;\nset selector "
         "manufacturer AND\n device_class;\nT: int;",
         {{"T", "int"}},
         {}},
        {"end of input after the last statement", kHead + "T: int;", {{"T", "int"}}, {}},
        {"header comments and blank lines",
         "! one\r\n\r\n! two\r\n" + kHead + "! later\r\n",
         {},
         {"! one", "", "! two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        bool ok = false;
        drf::CFmtFile file = loadText(dir, c.text, &err, &ok);
        ASSERT_TRUE(ok) << err;
        std::vector<std::pair<std::string, std::string>> records;
        // The records come in the order of their full names, not of the file, so the expected
        // lists have to be sorted that way.
        for (const auto& [name, record] : file.GetRecords()) {
            records.emplace_back(name, record.GetSpec());
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(file.GetHeaderComments(), c.header);
    }
    // The selector words are matched in any case, and the pair of manufacturer and device class
    // reads as selector 4. The program id comes back as written, without its semicolon.
    drf::CFmtFile file = loadText(dir,
                                  "set program_id 80:01:23:00:00:00:00:00;\nset selector "
                                  "MANUFACTURER and DEVICE_CLASS;\n");
    EXPECT_EQ(file.GetProgramIdText(), "80:01:23:00:00:00:00:00");
    EXPECT_EQ(file.GetSelector(), 4u);
}

// Two ways lead to a record: CFormat::Parse on its text, and a load, which has to find the
// statement's end in a file first. Both must give equal records, or a record read from a file
// would compare as changed against the same text parsed by itself.
TEST(FmtFile, ARecordReadFromAFileIsTheRecordItsTextParsesTo) {
    testsupport::TempDir dir;
    // The texts put line breaks, comments, tabs, escapes and a control character at places where
    // joining could differ, such as a number cut in two by a break (". " and "5 e" and "1.5e-3")
    // or a backslash right before the line end.
    const char* const records[] = {
        "*SNVT_temp#C: %2.1f; ! Celsius",
        "T: text(\"%f\", ! first\r\n    a,\r\n    b); ! last",
        "T: text(\"a\n  b\\\"; !\");",
        "T\\!x: text(\"a\\\"!\"); = note",
        "T: real\r\n   value\t;",
        "T: set x ! y\n z;",
        "T: . \n5 e\n1.5e-3;",
        "T: a\\\nb\x01 c;",
        "+T#Q : int ;\t! =x ",
    };
    for (const char* text : records) {
        SCOPED_TRACE(text);
        drf::CFormat expected;
        ASSERT_TRUE(expected.Parse(text));
        std::string err;
        bool ok = false;
        drf::CFmtFile file = loadText(dir, kHead + text + "\r\n", &err, &ok);
        ASSERT_TRUE(ok) << err;
        drf::CFormat loaded;
        // The record is looked up by the full name that Parse gave, so this step fails as well
        // when the two ways disagree about the marks or the qualifier.
        ASSERT_TRUE(file.FindExact(expected.GetFullName(), loaded));
        EXPECT_EQ(loaded, expected);
    }
}

// Each refused statement must give its exact message, since the path, the line and the quoted text
// are what a user has to find the place with.
TEST(FmtFile, BadStatementsGiveTheirMessages) {
    testsupport::TempDir dir;
    const std::string path = dir / "in.fmt";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"set selector ANYTHING;\n",
         path + ": 1: selector description not recognized \"ANYTHING\""},
        {kHead + "set colour red;\n", path + ", line 3: unknown command \"colour\""},
        {"set program_id 80:00;\n", path + ", line 1: malformed program id \"80:00;\""},
        {"set program_id 80:00;  ! short \r\n",
         path + ", line 1: malformed program id \"80:00;  ! short\""},
        {"set program_id\t80 00 00;\n", path + ", line 1: malformed program id \"80 00 00;\""},
        {kHead + "set;\n", path + ", line 3: \"set\" command expected"},
        {kHead + "set selector;\n", path + ", line 3: command name expected"},
        {kHead + "T: text(\"x\"\n, a)\n", path + ", line 4: Unexpected end of file"},
        {kHead + "T: text(\"x);\n", path + ", line 3: Unexpected end of file"},
        {kHead + "A: int;\nno colon here;\n",
         path + ", line 4: malformed format record \"no colon here;\""},
        {kHead + "A: int;\nno colon here;   ! why not\r\n",
         path + ", line 4: malformed format record \"no colon here;   ! why not\""},
        {kHead + "A: int;\n: no name; ! nameless\n",
         path + ", line 4: malformed format record \": no name; ! nameless\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        // Starts as true, so that the check below passes only when the load has really answered
        // false.
        bool ok = true;
        loadText(dir, c.text, &err, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, c.message);
    }
    // A file that cannot be opened has no line to name, so its message has another form, with the
    // "Format File:" prefix. The tests for large and irregular files and for a failed save expect
    // the same one.
    std::string err;
    drf::CFmtFile missing;
    EXPECT_FALSE(missing.Load(dir / "missing.fmt", &err));
    EXPECT_EQ(err, "Format File: Can't open file " + dir / "missing.fmt");
}

TEST(FmtFile, ATooLargeFileIsNotRead) {
    testsupport::TempDir dir;
    const std::string path = dir / "big.fmt";
    writeFile(path, kHead);
    // One byte over the limit. The file starts with a valid header and is then stretched with zero
    // bytes, so its size is the reason for the refusal rather than a bad first statement.
    std::filesystem::resize_file(path, drf::CFmtFile::kMaxFileSize + 1);
    drf::CFmtFile file;
    std::string err;
    EXPECT_FALSE(file.Load(path, &err));
    EXPECT_EQ(err, "Format File: Can't open file " + path);
}

// Neither waits at a fifo for a writer nor reads a device without end.
TEST(FmtFile, OnlyARegularFileIsRead) {
    testsupport::TempDir dir;
    const std::string fifo = dir / "fifo.fmt";
    // Nobody opens the fifo for writing, so a plain blocking open for reading would not return: a
    // loader that lost its check would make this test hang instead of fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir / "zero.fmt";
    // Reading /dev/zero never reaches an end. The link gives it an ordinary .fmt name, so the
    // loader has to look at what the path leads to.
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::string& path : {fifo, zero}) {
        SCOPED_TRACE(path);
        drf::CFmtFile file;
        std::string err;
        EXPECT_FALSE(file.Load(path, &err));
        EXPECT_EQ(err, "Format File: Can't open file " + path);
    }
}

// With no edits, a save must put out the very bytes that were read: mixed line ends, blanks, tabs,
// comments between records and a missing last line end. The file object therefore has to keep the
// source text beside the parsed records.
TEST(FmtFile, AnUneditedFileIsWrittenBackByteForByte) {
    filestest::SampleTypes types;
    // Two real sample files come first, then small texts with one difficulty each. In the last one
    // the byte 0x04 ends the input: what follows is not parsed, so the load succeeds, yet it must
    // still be there after the save.
    std::vector<std::string> texts = {
        readFile(types / "standard/stdtypes.fmt"),
        readFile(types / "hollen/hollen.fmt"),
        "! comment\r\n" + kHead +
            "\r\n! between\r\nT: text(\"a!b;c\"); ! after\r\n\r\n"
            "U: text((x != 0 ? (\"y\") : (\"n\"))); = also a comment\r\n! last",
        "set program_id 80:00:00:00:00:00:00:00;\nset selector STANDARD;\nT:\tint;  \nU: real;",
        kHead + "A: int; B: real;   \r\n  C: text(\"%d\",\r\n      ! inner\r\n     x);\r\n",
        kHead + "A: int;\r\n\x04 whatever follows the end",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        bool ok = false;
        std::string err;
        // The sample files too are loaded from a copy of their text in in.fmt, and the result goes
        // to another name, so no case overwrites its own source.
        drf::CFmtFile file = loadText(types.dir(), text, &err, &ok);
        ASSERT_TRUE(ok) << err;
        const std::string out = types.dir() / "out.fmt";
        ASSERT_TRUE(file.Save(out, &err)) << err;
        EXPECT_EQ(readFile(out), text);
    }
}

// A load stops at the first bad statement. What was read before stays as records, and the text
// from the bad statement on is kept unparsed, so that saving a half-read file does not cut off its
// end.
TEST(FmtFile, AFailedLoadKeepsTheRestOfTheFileForASave) {
    testsupport::TempDir dir;
    const std::string text = kHead + "A: int;\nset colour red;\nB: real;\n";
    bool ok = true;
    drf::CFmtFile file = loadText(dir, text, nullptr, &ok);
    EXPECT_FALSE(ok);
    // Just A is a record; B stands behind the bad statement and is part of the unparsed rest.
    EXPECT_EQ(file.GetRecords().size(), 1u);
    ASSERT_TRUE(file.Save(dir / "out.fmt"));
    EXPECT_EQ(readFile(dir / "out.fmt"), text);
    // The new record goes behind A and before the unparsed rest, so it still lies in the part that
    // a next load can read. Its line ends in CRLF like the header's, although the lines around it
    // end in a line feed.
    file.SetRecord(drf::CFormat("C", nullptr, "int", nullptr));
    ASSERT_TRUE(file.Save(dir / "out.fmt"));
    EXPECT_EQ(readFile(dir / "out.fmt"),
              kHead + "A: int;\nC: \tint;\r\nset colour red;\nB: real;\n");
}

// A file without its header statements gets an all-zero program id and the STANDARD selector when
// it is saved. They go behind the header comments and before the first record or the end-of-input
// byte, since behind that byte they would not be read.
TEST(FmtFile, MissingHeaderStatementsAreAddedOnceBeforeTheEndOfInput) {
    testsupport::TempDir dir;
    // The second text has no line end between its comment and the byte 0x04, so the save has to
    // add one; otherwise the new statements would become part of the comment. The "set selector
    // x;" behind the byte is not taken for the missing selector.
    const std::string texts[] = {"! c\r\nA: int;\r\n\x04junk", "! c\x04; set selector x;"};
    const std::string expected[] = {
        "! c\r\nset program_id 00:00:00:00:00:00:00:00;\r\nset selector STANDARD;\r\n\r\n"
        "A: int;\r\n\x04junk",
        "! c\r\nset program_id 00:00:00:00:00:00:00:00;\r\nset selector STANDARD;\r\n\r\n"
        "\x04; set selector x;"};
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        drf::CFmtFile file = loadText(dir, texts[i]);
        ASSERT_TRUE(file.Save(dir / "out.fmt"));
        EXPECT_EQ(readFile(dir / "out.fmt"), expected[i]);
        // The saved file now has both statements, so a second load and save must leave it as it
        // is.
        drf::CFmtFile again;
        ASSERT_TRUE(again.Load(dir / "out.fmt"));
        ASSERT_TRUE(again.Save(dir / "out.fmt"));
        EXPECT_EQ(readFile(dir / "out.fmt"), expected[i]);
    }
}

TEST(FmtFile, AwkwardLineEndsSaveOnceAndReadBackToTheSameBytes) {
    // A bare CR is no line end: a comment behind it runs on to the next line feed.
    testsupport::TempDir dir;
    // It has no line end, so that each case can choose what follows it.
    const std::string id = "set program_id 80:00:00:00:00:00:00:00;";
    // What a save adds for a missing selector, with the blank line that sets the header off from
    // what comes after.
    const std::string added = "set selector STANDARD;\r\n\r\n";
    struct Case {
        const char* what;
        std::string text;
        std::string saved;
    };
    // The place of the added lines depends on what follows the program id. A comment behind a bare
    // CR stays with its statement and gets a line end first, since it would otherwise swallow the
    // selector. A record behind a bare CR is no comment, so the selector goes in before that CR.
    // With bare CRs only, the whole text is one comment and both statements are missing. The added
    // lines use the line feed alone when the file does. The last text breaks off inside a
    // statement and comes back unchanged, with no selector added.
    const Case cases[] = {
        {"a comment behind a bare CR at the end of input",
         "! a\r\n! b\r\n" + id + "\r! DisUNVT_pumpState#al",
         "! a\r\n! b\r\n" + id + "\r! DisUNVT_pumpState#al\r\n" + added},
        {"a comment behind the statement at the end of input", id + " ! c",
         id + " ! c\r\n" + added},
        {"the statement at the end of input", id, id + "\r\n" + added},
        {"line feeds only", "! a\n" + id + "\r! c",
         "! a\n" + id + "\r! c\nset selector STANDARD;\n\n"},
        {"a record behind a bare CR", id + "\rA: int;\r\n", id + "\r\n" + added + "\rA: int;\r\n"},
        {"bare CRs only: one comment line", "! a\r" + id + "\rA: int;\r",
         "! a\r" + id + "\rA: int;\r\r\nset program_id 00:00:00:00:00:00:00:00;\r\n" + added},
        {"the selector behind a bare CR", "set selector STANDARD;\r! c",
         "set program_id 00:00:00:00:00:00:00:00;\r\nset selector STANDARD;\r! c"},
        {"a statement not ended at the end of input", id + "\r! c\r\nA: int",
         id + "\r! c\r\nA: int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drf::CFmtFile file = loadText(dir, c.text);
        ASSERT_TRUE(file.Save(dir / "out.fmt"));
        EXPECT_EQ(readFile(dir / "out.fmt"), c.saved);
        drf::CFmtFile again;
        // The result is not asserted, because the last case ends in an unfinished statement. What
        // counts is that both loads hold the same records and that the second save changes
        // nothing.
        again.Load(dir / "out.fmt");
        EXPECT_EQ(again.GetRecords(), file.GetRecords());
        ASSERT_TRUE(again.Save(dir / "out.fmt"));
        EXPECT_EQ(readFile(dir / "out.fmt"), c.saved);
    }
}

// Makes a change, two additions and a removal in a real sample file, checks the saved bytes, and
// then has the format library compile the file and format a value with one of the new records.
TEST(FmtFile, EditsAreWrittenInPlaceAndTheFileStillCompiles) {
    filestest::SampleTypes types;
    const std::string path = types / "standard/stdtypes.fmt";
    const std::string before = readFile(path);
    drf::CFmtFile file;
    ASSERT_TRUE(file.Load(path));

    drf::CFormat amp;
    ASSERT_TRUE(file.FindExact("SNVT_amp#mA", amp));
    amp.SetSpec("text(\"%f milliampere\", *1000)");
    file.SetRecord(amp);
    // This type already has records in the file, so the new one is expected next to them, behind
    // "#mA", although "#kA" sorts before it. SNVT_zzz has no such neighbour and goes to the end.
    file.SetRecord(drf::CFormat("SNVT_amp#kA", nullptr, "text(\"%f kA\", *0.001)", "! new"));
    file.SetRecord(drf::CFormat("SNVT_zzz", nullptr, "int", nullptr));
    ASSERT_TRUE(file.RemoveRecord("SNVT_grade"));
    std::string err;
    ASSERT_TRUE(file.Save(path, &err)) << err;

    // The expected text is the old one with just the edited lines exchanged, so a changed byte
    // anywhere else shows up in the comparison.
    std::string expected = before;
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = expected.find(from);
        // A failed ASSERT leaves only this lambda, not the test: the replacements after it still
        // run, and the comparison of the texts then fails as well.
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("SNVT_amp#mA: text(\"%f mA\", *1000);\r\n",
            "SNVT_amp#mA: \ttext(\"%f milliampere\", *1000);\r\n"
            "SNVT_amp#kA: \ttext(\"%f kA\", *0.001); \t! new\r\n");
    // A removed record takes its line end with it, so no blank line stays behind.
    replace("SNVT_grade: real;\r\n", "");
    expected += "SNVT_zzz: \tint;\r\n";
    EXPECT_EQ(readFile(path), expected);

    uint32_t handle = 0;
    ASSERT_EQ(FmtOpenFormatFile(path.c_str(), (types / "standard/stdtypes.typ").c_str(), &handle),
              0);
    FmtCloseFormatFile(handle);
    // The listing is read once the library has opened and closed the file. It is also the failure
    // message, so that compile errors show in the test's output.
    std::string listing = readFile(types / "standard/stdtypes.ls");
    EXPECT_NE(listing.find("Compilation complete.\r\n"), std::string::npos) << listing;

    CFormatter formatter(path, types / "standard/stdtypes.typ");
    // Two bytes of raw data, in step with the length passed to Format. Just the unit in the result
    // is checked, which is enough to show that the new record was the one used.
    const uint8_t raw[] = {0x00, 0x0A};
    std::string text;
    ASSERT_TRUE(formatter.Format("SNVT_amp#kA", 0, 2, raw, text, &err)) << err;
    EXPECT_NE(text.find("kA"), std::string::npos) << text;
}

// A name given twice among thousands of records: the later record is the one read, and an edit
// or removal of it leaves the earlier one's bytes where they were; every other record reads
// and edits as one of its own.
TEST(FmtFile, ARecordReadAgainShadowsTheEarlierAmongThousands) {
    testsupport::TempDir dir;
    std::string text = kHead;
    for (int n = 0; n < 4000; ++n) {
        text += "UNVT_t" + std::to_string(n) + ": int;\r\n";
        // The second UNVT_t7 comes about 2500 records after the first, so the two are far apart in
        // the file.
        if (n == 2500) {
            text += "UNVT_t7: text(\"again\");\r\n";
        }
    }
    std::string err;
    bool ok = false;
    drf::CFmtFile file = loadText(dir, text, &err, &ok);
    ASSERT_TRUE(ok) << err;
    // 4001 statements were read but there are 4000 records, because the repeated name takes up one
    // place.
    ASSERT_EQ(file.GetRecords().size(), 4000u);
    drf::CFormat record;
    ASSERT_TRUE(file.FindExact("UNVT_t7", record));
    EXPECT_EQ(record.GetSpec(), "text(\"again\")");
    ASSERT_TRUE(file.FindExact("UNVT_t3999", record));
    EXPECT_EQ(record.GetSpec(), "int");

    // Removing the name takes the later record away; the earlier stays as written, and is the
    // one read back.
    ASSERT_TRUE(file.RemoveRecord("UNVT_t7"));
    ASSERT_TRUE(file.RemoveRecord("UNVT_t3000"));
    const std::string out = dir / "out.fmt";
    ASSERT_TRUE(file.Save(out, &err)) << err;
    // The repeated line differs from the first UNVT_t7 line by its spec, so erasing it here leaves
    // the earlier one in the expected text.
    std::string expected = text;
    for (const std::string gone : {"UNVT_t7: text(\"again\");\r\n", "UNVT_t3000: int;\r\n"}) {
        const size_t at = expected.find(gone);
        ASSERT_NE(at, std::string::npos) << gone;
        expected.erase(at, gone.size());
    }
    EXPECT_EQ(readFile(out), expected);
    drf::CFmtFile again;
    ASSERT_TRUE(again.Load(out, &err)) << err;
    // Two removals make the count only one smaller, 4000 to 3999: UNVT_t3000 is gone, but UNVT_t7
    // is found again through its earlier line, now with the spec "int".
    EXPECT_EQ(again.GetRecords().size(), 3999u);
    EXPECT_TRUE(again.FindExact("UNVT_t7", record));
    EXPECT_EQ(record.GetSpec(), "int");
}

// An edit rewrites its own statement and no more. Comments and other records on the same line must
// survive, and must still read as what they were.
TEST(FmtFile, AnEditedStatementKeepsWhatSharedItsLine) {
    testsupport::TempDir dir;
    const std::string sel = "set selector STANDARD;\r\n";
    struct Case {
        const char* what;
        std::string text;
        void (*edit)(drf::CFmtFile&);
        std::string saved;
    };
    // In the last case A gets a comment while B stands behind it on the line. A comment runs to
    // the line feed, so the save has to break the line after it or B would be lost in it. B keeps
    // the blank it had in front. In the selector case the number 3 is written as MANUFACTURER.
    const Case cases[] = {
        {"the comment behind a program id",
         "set program_id 80:00:00:00:00:00:00:00; ! ours\r\n" + sel,
         [](drf::CFmtFile& f) { ASSERT_TRUE(f.SetProgramIdText("81:00:00:00:00:00:00:00")); },
         "set program_id 81:00:00:00:00:00:00:00; ! ours\r\n" + sel},
        {"the comment behind a selector at the end of input",
         "set program_id 80:00:00:00:00:00:00:00;\r\nset selector STANDARD;\r! ours",
         [](drf::CFmtFile& f) { f.SetSelector(3); },
         "set program_id 80:00:00:00:00:00:00:00;\r\nset selector MANUFACTURER;\r! ours"},
        {"a record behind one that gets a comment", kHead + "A: int; B: real;\r\n",
         [](drf::CFmtFile& f) { f.SetRecord(drf::CFormat("A", nullptr, "long", "! c")); },
         kHead + "A: \tlong; \t! c\r\n B: real;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drf::CFmtFile file = loadText(dir, c.text);
        c.edit(file);
        ASSERT_TRUE(file.Save(dir / "out.fmt"));
        EXPECT_EQ(readFile(dir / "out.fmt"), c.saved);
        drf::CFmtFile again;
        ASSERT_TRUE(again.Load(dir / "out.fmt"));
        // Equal bytes alone would not show a record that had slipped into a comment; the reloaded
        // records must equal the edited ones.
        EXPECT_EQ(again.GetRecords(), file.GetRecords());
    }
}

// A record piece is written as it was read as long as its record is the one its bytes read as,
// however the statement was laid out; one an edit put in stands for the record it was made from.
TEST(FmtFile, ARecordIsRewrittenOnlyWhenItDiffersFromWhatItsPieceStandsFor) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        void (*edit)(drf::CFmtFile&);
        std::string saved;
    };
    // One statement over two lines, with odd blanks and two comments. Its record has the joined
    // spec, so writing it from the record would lose this layout.
    const std::string joined = "A : text(\"%d\",  ! count\r\n   *2) ;  ! twice\r\n";
    const Case cases[] = {
        {"set again to the record read from a joined statement", kHead + joined,
         [](drf::CFmtFile& f) {
             drf::CFormat a;
             ASSERT_TRUE(f.FindExact("A", a));
             EXPECT_EQ(a.GetSpec(), "text(\"%d\",*2)");
             f.SetRecord(a);
         },
         kHead + joined},
        {"changed and changed back", kHead + "B:\tint ; ! b\r\nC: real;\r\n",
         [](drf::CFmtFile& f) {
             // After the first call the old bytes no longer match the record, after the second
             // they do again. The file must therefore still have the original piece, with its tab
             // and the blank before the semicolon, and not a rewritten one.
             f.SetRecord(drf::CFormat("B", nullptr, "long", "! b"));
             f.SetRecord(drf::CFormat("B", nullptr, "int", "! b"));
         },
         kHead + "B:\tint ; ! b\r\nC: real;\r\n"},
        // The new piece's bytes would read as "x", but it stands for "x " as it was set.
        {"a new record set again to what its text reads as", kHead,
         [](drf::CFmtFile& f) {
             f.SetRecord(drf::CFormat("F", nullptr, "x ", nullptr));
             f.SetRecord(drf::CFormat("F", nullptr, "x", nullptr));
         },
         kHead + "F: \tx;\r\n"},
        {"a new record left as it was set", kHead,
         [](drf::CFmtFile& f) { f.SetRecord(drf::CFormat("F", nullptr, "x ", nullptr)); },
         kHead + "F: \tx ;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        bool ok = false;
        drf::CFmtFile file = loadText(dir, c.text, &err, &ok);
        ASSERT_TRUE(ok) << err;
        c.edit(file);
        // Taken after the edit and before the first save, so that the copy has to carry the pieces
        // as well as the records to write the same bytes by itself.
        drf::CFmtFile copy(file);
        ASSERT_TRUE(file.Save(dir / "out.fmt"));
        EXPECT_EQ(readFile(dir / "out.fmt"), c.saved);
        ASSERT_TRUE(copy.Save(dir / "copy.fmt"));
        EXPECT_EQ(readFile(dir / "copy.fmt"), c.saved);
    }
}

// Builds a file from nothing. With no text to keep, the save writes the header statements, a blank
// line and then the records sorted by full name, whatever order they were set in; "*" sorts before
// the letters, so "*UNVT_a#x" comes first.
TEST(FmtFile, ANewFileGetsItsHeaderStatementsAndRecordsInKeyOrder) {
    testsupport::TempDir dir;
    drf::CFmtFile file;
    // Sixteen hex digits without colons are accepted too; the saved statement has them in pairs
    // with colons, 90:00:00:05:00:00:00:00.
    ASSERT_TRUE(file.SetProgramIdText("9000000500000000"));
    file.SetSelector(3);
    file.SetRecord(drf::CFormat("UNVT_b", nullptr, "int", nullptr));
    file.SetRecord(drf::CFormat("*UNVT_a", "x", "real", nullptr));
    file.SetRecord(drf::CFormat("UNVT_a", nullptr, "text(\"%d\")", nullptr));
    ASSERT_TRUE(file.Save(dir / "new.fmt"));
    EXPECT_EQ(readFile(dir / "new.fmt"),
              "set program_id 90:00:00:05:00:00:00:00;\r\nset selector MANUFACTURER;\r\n\r\n"
              "*UNVT_a#x: \treal;\r\nUNVT_a: \ttext(\"%d\");\r\nUNVT_b: \tint;\r\n");
    // A selector number without a description of its own is written as __UNKNOWN; the save itself
    // still succeeds.
    file.SetSelector(9);
    ASSERT_TRUE(file.Save(dir / "new.fmt"));
    EXPECT_NE(readFile(dir / "new.fmt").find("set selector __UNKNOWN;\r\n"), std::string::npos);
}

TEST(FmtFile, AFailedSaveLeavesTheOldFileWhole) {
    testsupport::TempDir dir;
    const std::string path = dir / "in.fmt";
    const std::string text = kHead + "A: int;\n";
    drf::CFmtFile file = loadText(dir, text);
    file.SetRecord(drf::CFormat("B", nullptr, "real", nullptr));
    std::string err;
    // The target's folder does not exist, so the save cannot open its file. It must say so with
    // the path it was given, and leave the file that was loaded untouched, without the new record
    // B.
    EXPECT_FALSE(file.Save(dir / "no/such/folder.fmt", &err));
    EXPECT_EQ(err, "Format File: Can't open file " + dir / "no/such/folder.fmt");
    EXPECT_EQ(readFile(path), text);
}

// A type name alone can match several records. A marked one, plus or star, is preferred to those
// without marks; a name with a qualifier, as "T#raw", asks for just that record.
TEST(FmtFile, FindFormatPrefersTheDefaultMarks) {
    testsupport::TempDir dir;
    drf::CFmtFile file = loadText(
        dir, kHead +
                 "+T#SI: text(\"%f C\");\n+T#US: text(\"%f F\");\nT#raw: int;\n*U#a: int;\n"
                 "U#b: int;\n*U#c: real;\nV#a: int;\nV#b: real;\nW: int;\n");
    struct Case {
        const char* name;
        bool found;
        const char* fullName;
    };
    // T and U have two marked records each, and the later one is answered: "+T#US" and "*U#c". V
    // has none marked, so its first record is taken. For an unknown name the result is false and
    // the record is not looked at.
    const Case cases[] = {
        {"T", true, "+T#US"}, {"U", true, "*U#c"},      {"V", true, "V#a"},
        {"W", true, "W"},     {"T#raw", true, "T#raw"}, {"X", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drf::CFormat found;
        EXPECT_EQ(file.FindFormat(c.name, found), c.found);
        if (c.found) {
            EXPECT_EQ(found.GetFullName(), c.fullName);
        }
    }
    drf::CFmtFile::Records forT;
    file.CollectForType("T", forT);
    EXPECT_EQ(forT.size(), 3u);
    std::vector<std::string> names;
    EXPECT_EQ(file.GetNames(names), 9u);
    // In key order the star (0x2A) and the plus (0x2B) come before the letters, so the first name
    // is "*U#a" although the file starts with T. With nine records, index 8 is the last that
    // GetRecordAt answers.
    EXPECT_EQ(names.front(), "*U#a");
    drf::CFormat at;
    EXPECT_TRUE(file.GetRecordAt(8, at));
    EXPECT_FALSE(file.GetRecordAt(9, at));
}

// Since the marks are part of the key, the records of one type are not neighbours in key order:
// "*T#a" is among the stars, "+T#SI" among the pluses and "T" among the plain names. A collection
// has to look in each of these places.
TEST(FmtFile, RecordsOfATypeWhateverTheirMarks) {
    testsupport::TempDir dir;
    drf::CFmtFile file =
        loadText(dir, kHead +
                          "+T#SI: int;\n*T#a: int;\n*+T#b: int;\nT: int;\nT#raw: int;\n"
                          "TT: int;\n*TT#x: int;\nT_2#y: int;\n+S#T: int;\n");
    struct Case {
        const char* type;
        std::vector<std::string> keys;
    };
    // The name must match as a whole: TT and T_2 are not records of T, nor is "+S#T", where T is
    // only the qualifier.
    const Case cases[] = {
        {"T", {"*T#a", "+T#SI", "T", "T#raw"}},
        {"+T", {"*+T#b"}},  // a star comes first, so the plus is the name's
        {"TT", {"*TT#x", "TT"}},
        {"T_2", {"T_2#y"}},
        {"S", {"+S#T"}},
        {"X", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        drf::CFmtFile::Records records;
        file.CollectForType(c.type, records);
        std::vector<std::string> keys;
        for (const auto& entry : records) {
            keys.push_back(entry.first);
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(FmtFile, RenamingMovesTheRecordInItsPlace) {
    testsupport::TempDir dir;
    drf::CFmtFile file = loadText(dir, kHead + "A: int;\nB#x: real;\nC: int;\n");
    // The rename is by type name, without a qualifier: "B#x" becomes "+D#x" and keeps its "x" and
    // its spec. The record is found under the new key only.
    ASSERT_TRUE(file.RenameRecord("B", "+D"));
    EXPECT_FALSE(file.RenameRecord("Z", "Y"));
    drf::CFormat d;
    EXPECT_FALSE(file.FindExact("B#x", d));
    ASSERT_TRUE(file.FindExact("+D#x", d));
    ASSERT_TRUE(file.Save(dir / "out.fmt"));
    // The renamed record stays between A and C, although "+D#x" now sorts before both. Its
    // statement is written in the standard layout, with the line end it had.
    EXPECT_EQ(readFile(dir / "out.fmt"), kHead + "A: int;\n+D#x: \treal;\nC: int;\n");
}

// Opening a file by its path goes through a shared cache. A changed file on disk must be read
// anew, while content that a file object puts into the cache counts as long as the disk file stays
// the same.
TEST(FmtFile, TheCacheNoticesAChangedFile) {
    filestest::SampleTypes types;
    const std::string path = types / "tessaro/tessaro.fmt";
    drf::CFmtFile first(path);
    EXPECT_EQ(first.GetRecords().size(), 3u);
    writeFile(path, readFile(path) + "UNVT_extra: int;\r\n");
    drf::CFmtFile second(path);
    EXPECT_EQ(second.GetRecords().size(), 4u);

    // A copy put into the cache is served while the file stays as it is.
    second.SetRecord(drf::CFormat("UNVT_cached", nullptr, "int", nullptr));
    // UNVT_cached was not saved: the file on disk has four records, and the fifth can reach the
    // next reader only through the cache.
    second.UpdateCache();
    drf::CFmtFile third(path);
    EXPECT_EQ(third.GetRecords().size(), 5u);
    drf::CFmtFile reloaded;
    // Reload also takes the cached content while the file is unchanged, so it gives five records
    // and not the four on disk.
    ASSERT_TRUE(reloaded.Reload(path));
    EXPECT_EQ(reloaded.GetRecords().size(), 5u);
}

// Records of T beside marks, qualifiers and longer names that begin the same.
const std::string kRecordsOfT =
    "T: int;\r\n"
    "T#a: int;\r\n"
    "*T#b: int;\r\n"
    "+T#c: int;\r\n"
    "+T: int;\r\n"
    "T_long: int;\r\n"
    "*T_long#x: int;\r\n"
    "**T: int;\r\n"
    "*+T#d: int;\r\n"
    "U: int;\r\n";

// The records of a type are those of exactly its name, whatever marks, qualifiers and longer
// names that begin the same stand beside them.
TEST(FmtFile, CollectingForATypeFindsEveryRecordOfExactlyThatName) {
    testsupport::TempDir dir;
    const drf::CFmtFile file = loadText(dir, kHead + kRecordsOfT + "S: int;\r\n");
    // Names that match no record, chosen as near misses: the marks alone, the empty name, and a
    // beginning or an extension of names that do exist. The names of the records themselves are
    // added below.
    std::vector<std::string> names = {"", "*", "+", "Tx", "T_lon", "V"};
    for (const auto& [fullName, record] : file.GetRecords()) {
        names.push_back(record.GetName());
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The expected records come from a plain walk over the whole file that compares names. It
        // is slow but simple, and checks the quicker lookup without sharing its way of searching.
        drf::CFmtFile::Records expected;
        for (const auto& [fullName, record] : file.GetRecords()) {
            if (record.GetName() == name) {
                expected.emplace(fullName, record);
            }
        }
        // Starts with a leftover entry, so that a collection that adds to its result instead of
        // replacing it is noticed.
        drf::CFmtFile::Records got{{"stale", drf::CFormat()}};
        EXPECT_TRUE(file.CollectForType(name, got));
        EXPECT_EQ(got, expected);
    }
    drf::CFmtFile::Records t;
    file.CollectForType("T", t);
    EXPECT_EQ(t.size(), 4u);  // T, T#a, *T#b, +T#c ("+T" is T again, replacing it)
}

// Borrowed records are those of exactly the name, in key order, read from the file by path, and
// they stay as they were read when the file changes and the cache takes its new content.
TEST(FmtFile, RecordsBorrowedForATypeAreInKeyOrderAndOutliveAChangeOfTheFile) {
    testsupport::TempDir dir;
    const std::string text = kHead + kRecordsOfT;
    const drf::CFmtFile file = loadText(dir, text);
    const std::string path = dir / "in.fmt";
    struct Case {
        const char* name;
        std::vector<std::string> fullNames;
    };
    // Just the first star or plus-with-star is a mark, so "**T" is a record of the type "*T".
    // Within T the order is that of the keys, marks first.
    const Case cases[] = {
        {"T", {"*T#b", "+T#c", "T", "T#a"}},
        {"*T", {"**T"}},
        {"T_long", {"*T_long#x", "T_long"}},
        {"U", {"U"}},
        {"Tx", {}},
        {"", {}},
    };
    // With the cache empty, the first lookup below has to read the file; the second pass then runs
    // over content already held.
    drf::CFmtFile::ClearCache();
    for (int pass = 0; pass < 2; ++pass) {  // read from disk, then from the cache
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pass == 0 ? " from disk" : " from the cache"));
            std::vector<std::string> got;
            // The entries are pointers into records owned elsewhere. The returned object lives
            // until the loop ends, and with it the records stay readable.
            for (const auto* entry : drf::CFmtFile::RecordsForType(path, c.name)) {
                EXPECT_EQ(entry->second.GetName(), c.name);
                got.push_back(entry->first);
            }
            EXPECT_EQ(got, c.fullNames);
            drf::CFmtFile::Records expected;
            file.CollectForType(c.name, expected);
            drf::CFmtFile::Records byPath;
            EXPECT_TRUE(drf::CFmtFile::CollectForType(path, c.name, byPath));
            EXPECT_EQ(byPath, expected);
        }
    }
    // Held across the rewrite below. The lookup after it replaces the cached content, so this
    // object must keep the old records alive itself or its pointers would dangle.
    const drf::CFmtFile::TypeRecords kept = drf::CFmtFile::RecordsForType(path, "T");
    writeFile(path, kHead + "T: real;\r\n");
    ASSERT_EQ(drf::CFmtFile::RecordsForType(path, "T").size(), 1u);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ((*kept.begin())->first, "*T#b");
    // The last but one of "*T#b", "+T#c", "T", "T#a" is the plain T. It still has the spec "int",
    // although the file by now says "real".
    EXPECT_EQ((*(kept.end() - 2))->second.GetSpec(), "int");
}

// Lookups that go from file to file, and back to one the cache has dropped or read anew, each
// get the records of the file they name.
TEST(FmtFile, RecordsByPathFollowEachFileAsTheCacheDropsAndReadsIt) {
    testsupport::TempDir dir;
    const std::string a = dir / "a.fmt";
    const std::string b = dir / "b.fmt";
    writeFile(a, kHead + "T: int;\r\n");
    writeFile(b, kHead + "T: int;\r\nT#b: int;\r\n");
    auto names = [](const std::string& path) {
        std::vector<std::string> got;
        for (const auto* entry : drf::CFmtFile::RecordsForType(path, "T")) {
            got.push_back(entry->first);
        }
        return got;
    };
    // Starts from an empty cache, so that files read by other tests in the same process play no
    // part in the steps.
    drf::CFmtFile::ClearCache();
    const std::vector<std::string> one{"T"};
    const std::vector<std::string> two{"T", "T#b"};
    const std::vector<std::string> three{"T", "T#a", "T#c"};
    const std::vector<std::string> none;
    // Path and expected names are references to the locals above, which outlive the steps. The
    // change is a std::function because some of them capture those locals.
    struct Step {
        const char* what;
        std::function<void()> change;
        const std::string& path;
        const std::vector<std::string>& expected;
    };
    // The steps build on each other and have to run in this order. They alternate between two
    // files and repeat one, so a lookup that remembered its last file too long would answer with
    // the other file's records or with outdated ones.
    const Step steps[] = {
        {"a", [] {}, a, one},
        {"b", [] {}, b, two},
        {"a again", [] {}, a, one},
        {"a again, from its entry", [] {}, a, one},
        // A file that changed is dropped from the cache by the next reader, then read anew.
        {"a changed, read by a file",
         [&] {
             writeFile(a, kHead + "T: int;\r\nT#a: int;\r\nT#c: int;\r\n");
             EXPECT_EQ(drf::CFmtFile(a).GetRecords().size(), 3u);
         },
         a, three},
        {"b after a", [] {}, b, two},
        {"a after b", [] {}, a, three},
        {"cache emptied, a gone",
         [&] {
             // With both the cache and the file gone, nothing may be left to answer from: the
             // lookup gives no records instead of the three seen before.
             drf::CFmtFile::ClearCache();
             std::filesystem::remove(a);
         },
         a, none},
        {"b read anew", [] {}, b, two},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(names(step.path), step.expected);
    }
}

// A report run looks at a file once and keeps what it saw to its end; the next run, and any
// reader outside a run, sees the file as it then is.
TEST(FmtFile, EachReportRunSeesTheFileAsItWasWhenTheRunFirstReadIt) {
    filestest::SampleTypes types;
    const std::string path = types / "tessaro/tessaro.fmt";
    // Counts a type's records both by path and through a file object, and requires the two to
    // agree, so each step below checks both ways of reading against the same run.
    auto count = [&](const std::string& typeName) {
        drf::CFmtFile::Records byPath;
        drf::CFmtFile::CollectForType(path, typeName, byPath);
        drf::CFmtFile::Records byFile;
        drf::CFmtFile(path).CollectForType(typeName, byFile);
        EXPECT_EQ(byPath.size(), byFile.size());
        return byPath.size();
    };
    {
        // The run lasts as long as this object, hence the blocks. The first count reads the file,
        // and the append behind it must not show in the second count.
        quirram::CRecordingReport run;
        EXPECT_EQ(count("UNVT_extra"), 0u);
        writeFile(path, readFile(path) + "UNVT_extra: int;\r\n");
        EXPECT_EQ(count("UNVT_extra"), 0u);
    }
    {
        quirram::CRecordingReport run;
        EXPECT_EQ(count("UNVT_extra"), 1u);
        // Written after this run has read the file and not counted in it; the reader outside the
        // run below finds both records.
        writeFile(path, readFile(path) + "UNVT_extra#again: int;\r\n");
    }
    EXPECT_EQ(count("UNVT_extra"), 2u);
    writeFile(path, readFile(path) + "UNVT_extra#more: int;\r\n");
    // Outside a run nothing is held fast, so the second append shows at once.
    EXPECT_EQ(count("UNVT_extra"), 3u);
    {
        // A file saved in the run is what the run reads afterwards.
        quirram::CRecordingReport run;
        drf::CFmtFile file(path);
        file.SetRecord(drf::CFormat("UNVT_extra#saved", nullptr, "int", nullptr));
        ASSERT_TRUE(file.Save(path));
        // Three records were there before, "UNVT_extra" and those with "#again" and "#more"; the
        // saved one makes four. A run's own save replaces what it had seen, unlike the direct
        // writes above.
        EXPECT_EQ(count("UNVT_extra"), 4u);
    }
}

TEST(FmtFile, CollectingByPathSeesWhatAFileOfThatPathHolds) {
    filestest::SampleTypes types;
    const std::string path = types / "tessaro/tessaro.fmt";
    auto byPath = [&](const std::string& typeName) {
        // The leftover entry must be gone afterwards, even when the type has no records.
        drf::CFmtFile::Records records{{"stale", drf::CFormat()}};
        EXPECT_TRUE(drf::CFmtFile::CollectForType(path, typeName, records));
        return records;
    };
    auto byFile = [&](const std::string& typeName) {
        drf::CFmtFile::Records records;
        drf::CFmtFile(path).CollectForType(typeName, records);
        return records;
    };
    const drf::CFmtFile file(path);
    ASSERT_FALSE(file.GetRecords().empty());
    // Taken from the sample file itself, so the test does not depend on which types that file
    // describes.
    const std::string typeName = file.GetRecords().begin()->second.GetName();
    // Read from disk first, then from the cache, then again after the file changed.
    drf::CFmtFile::ClearCache();
    EXPECT_EQ(byPath(typeName).size(), byFile(typeName).size());
    // Opened while the content is cached. Header comments and program id must come along too, or
    // saving a file opened this way would lose them.
    const drf::CFmtFile cached(path);
    EXPECT_EQ(cached.GetRecords(), file.GetRecords());
    EXPECT_EQ(cached.GetHeaderComments(), file.GetHeaderComments());
    EXPECT_EQ(cached.GetProgramIdText(), file.GetProgramIdText());
    EXPECT_EQ(byPath(typeName).size(), byFile(typeName).size());
    EXPECT_TRUE(byPath("NoSuchType").empty());
    writeFile(path, readFile(path) + typeName + "#extra: int;\r\n");
    const drf::CFmtFile::Records changed = byPath(typeName);
    EXPECT_EQ(changed.size(), byFile(typeName).size());
    EXPECT_EQ(changed.count(typeName + "#extra"), 1u);
    drf::CFmtFile::Records none{{"stale", drf::CFormat()}};
    // A missing file is not an error here: the call answers true and empties the result.
    EXPECT_TRUE(drf::CFmtFile::CollectForType(types / "missing.fmt", typeName, none));
    EXPECT_TRUE(none.empty());
    // A file that fails part way gives the records read before the failure, every time.
    const std::string broken = types / "broken.fmt";
    writeFile(broken, kHead + typeName + "#a: int;\r\nset colour red;\r\n");
    // The second round asks again for a file already read with an error. It must not give an empty
    // result, nor records from behind the bad statement.
    for (int i = 0; i < 2; ++i) {
        drf::CFmtFile::Records some;
        EXPECT_TRUE(drf::CFmtFile::CollectForType(broken, typeName, some));
        EXPECT_EQ(some.size(), 1u);
        EXPECT_EQ(some.count(typeName + "#a"), 1u);
    }
}

// Cached content is shared by many file objects, so it must not carry an open library handle:
// closing it through one object would take it from the others. Plain files and their copies
// therefore have handle 0.
TEST(FmtFile, ACachedFileHoldsNoLibraryHandle) {
    filestest::SampleTypes types;
    const std::string path = types / "hollen/hollen.fmt";
    drf::CFmtFile file(path);
    drf::CFmtFile copy(file);
    EXPECT_EQ(file.GetHandle(), 0u);
    EXPECT_EQ(copy.GetHandle(), 0u);
    EXPECT_EQ(copy.GetRecords(), file.GetRecords());

    // Opened as a resource file, a copy has a handle of its own, closed with it.
    uint32_t handle = 0;
    {
        drf::CFmtFile opened(path);
        ASSERT_TRUE(opened.OpenAs(drf::kFileFormat, path));
        // Copying an opened file opens it once more. The two handles differ, so each object can
        // close its own without touching the other's.
        drf::CFmtFile second(opened);
        handle = second.GetHandle();
        ASSERT_NE(handle, 0u);
        EXPECT_NE(handle, opened.GetHandle());
    }
    uint8_t major = 0;
    // Both objects are gone by now. The library must refuse the copy's old handle, which shows
    // that it was closed and not leaked.
    EXPECT_NE(VeskGetFileVersion(handle, &major, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_OK);
}

TEST(FmtFile, SpecChecksLeaveNoFileBehind) {
    filestest::SampleTypes types;
    testsupport::TempDir tmp;
    // Set after both folders were made, so neither can lie inside the one being watched. From here
    // on, temporary files that follow TMPDIR end up in a folder that was empty.
    platform::base::ScopedEnv env("TMPDIR", tmp.path());
    const std::string typ = types / "standard/stdtypes.typ";
    struct Case {
        const char* spec;
        bool ok;
    };
    // A closing semicolon is allowed but not needed. The refused specs leave a parenthesis open.
    const Case cases[] = {
        {"text(\"%f A\")", true}, {"text(\"%f A\");", true},      {"int", true},
        {"text(\"%f A\"", false}, {"text(nothing at all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::string err;
        EXPECT_EQ(drf::CFmtFile::ValidateSpec(typ, "80:00:00:00:00:00:00:00", 0, "SNVT_amp", c.spec,
                                              &err),
                  c.ok);
        // On success the message stays empty. Both refused specs give the same general text,
        // without a line or a path.
        EXPECT_EQ(err, c.ok ? "" : "Parser failure: Format specification is invalid");
        // Looked at after each case, so that a check that fails has to tidy up just like one that
        // succeeds.
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    }
}

}  // namespace
