// Tests of the compile driver: listing path, listing content, severity summary and files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "ferlix/compiler/messages.h"
#include "test_support.h"

namespace ferlix::compiler {
namespace {

namespace fs = std::filesystem;
using testing::RecordingBuilder;
using testing::RecordingHost;

// Runs the compile driver on real files and checks what it leaves behind: the listing's path and
// bytes, the result's fields, the trace lines and the files in the folder. The CompileFiles
// fixture supplies a folder for each test together with a recording builder and host, which keep
// collecting over the compiles of one test. Many tests count the folder's files afterwards, which
// shows a temporary file left over. The Reporter tests at the end need no files: they check
// prefixes, trace levels and message texts through Diagnostics and compileText().
TEST(ListingPath, DerivedFromTheFileName) {
    // An extension of up to three characters is cut, an empty one included, and ".ls" is added:
    // "a.b" gives "a.ls", but the six letters of "file.format" stay. The comparison with ".ls"
    // respects case, so "x.LS" is cut while "x.ls" is kept and extended.
    const struct {
        const char* format;
        const char* listing;
    } cases[] = {
        {"types.fmt", "types.ls"},
        {"/data/Types/types.fmt", "/data/Types/types.ls"},
        {"file.format", "file.format.ls"},
        {"types", "types.ls"},
        {"types.", "types.ls"},
        {"a.b", "a.ls"},
        {"/data/v.1/types", "/data/v.1/types.ls"},  // a dot in a folder does not cut
        {"/data/v.fmt/types", "/data/v.fmt/types.ls"},
        {"./types", "./types.ls"},
        {"x.ls", "x.ls.ls"},  // never the format file itself
        {"/d/x.ls", "/d/x.ls.ls"},
        {"x.LS", "x.ls"},
        {"", ".ls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(listingPathFor(c.format), c.listing);
    }
}

// A new folder, builder and host for each test. A test that compiles more than once has to clear
// host_.lines before it compares lines by position.
class CompileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name make the folder's name unique among test processes
        // running side by side.
        dir_ = fs::temp_directory_path() /
               ("ferlix-compile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes the parent folders if needed and returns the full path. An existing file is truncated
    // in place and so keeps its inode, on which the test of unchanged listings relies.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // Gives the bytes with their "\r\n" intact; a file that cannot be opened gives "".
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Counts the direct entries, folders and links included, without going into subfolders.
    size_t filesIn(const fs::path& folder) const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
            ++n;
        }
        return n;
    }

    fs::path dir_;
    RecordingBuilder builder_;
    RecordingHost host_;
};

TEST_F(CompileFiles, CleanCompileWritesThreeLines) {
    const std::string path = write("types.fmt", "SNVT_count: int;\n");
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_TRUE(result.ok);
    // 0 is the severity of a compile that reported nothing.
    EXPECT_EQ(result.worstSeverity, 0);
    EXPECT_TRUE(result.listingWritten);
    EXPECT_EQ(result.listingPath, (dir_ / "types.ls").string());
    const std::string expected =
        "Ferlix format file compiler\r\nInput file: " + path + "\r\nCompilation complete.\r\n";
    EXPECT_EQ(read(result.listingPath), expected);
    EXPECT_EQ(result.listing, expected);
    EXPECT_EQ(filesIn(dir_), 2u);  // no temporary file is left behind
    ASSERT_EQ(builder_.formats.size(), 1u);
    // The trace has one line more than the listing, the one for the format that was built. The
    // trace lines have no line breaks.
    const std::vector<std::pair<int, std::string>> trace = {
        {1, "Ferlix format file compiler"},
        {1, "Input file: " + path},
        {1, "    'int': 'SNVT_count'"},
        {1, "Compilation complete."},
    };
    EXPECT_EQ(host_.lines, trace);
}

TEST_F(CompileFiles, SyntaxErrorFailsWithItsBlock) {
    const std::string path = write("bad.fmt", "SNVT_count: int 5;\n");
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_FALSE(result.ok);
    // A syntax error has severity 3, which fails the compile but still ends in "Errors detected.";
    // severity 4 is what gives "Abnormal termination."
    EXPECT_EQ(result.worstSeverity, 3);
    // Two empty lines set the error apart from the lines above it. The 5 is at column 17: the name
    // takes 1 to 10, the colon 11 and "int" 13 to 15.
    EXPECT_EQ(read(result.listingPath),
              "Ferlix format file compiler\r\nInput file: " + path +
                  "\r\n\r\n\r\nSyntax error when reading >> 5 << at col 17 on line 1.\r\n"
                  "Errors detected.\r\n");
    EXPECT_TRUE(builder_.formats.empty());
    // The status line is traced at level 4 after an error, but at level 1 after a clean compile.
    EXPECT_EQ(host_.lines.back(), (std::pair<int, std::string>{4, "Errors detected."}));
}

// A file saved with a UTF-8 byte order mark: its first name takes the mark's bytes, and the
// listing says so after the first error. A mark further in, or half a mark, is plain text.
TEST_F(CompileFiles, ByteOrderMarkIsNamedAfterTheFirstError) {
    const std::string note =
        "... The file starts with a UTF-8 byte order mark (bytes EF BB BF), which is read as "
        "part of its first name: save the file without it.\r\n";
    struct Row {
        const char* name;
        std::string text;
        std::string errors;  // the listing between the input line and the status line
        bool noted;
    };
    const std::vector<Row> rows = {
        {"set statement", "\xEF\xBB\xBFset program_id 80:00:00:00:00:00:00:00;\r\nA: int;\r\n",
         "\r\n\r\nSyntax error when reading >> program_id << at col 8 on line 1.\r\n", true},
        {"comment first", "\xEF\xBB\xBF! types\r\nA: int;\r\n",
         "\r\n\r\nSyntax error when reading >> A << at col 1 on line 2.\r\n", true},
        {"mark alone", "\xEF\xBB\xBF", "\r\n\r\nUnexpected END-OF-FILE.\r\n", true},
        {"two errors, one note", "\xEF\xBB\xBF\r\nA int;\r\nB: int 5;\r\n",
         "\r\n\r\nSyntax error when reading >> A << at col 1 on line 2.\r\n", true},
        {"mark on the second line",
         "A: int;\r\n\xEF\xBB\xBF"
         "B int;\r\n",
         "\r\n\r\nSyntax error when reading >> int << at col 6 on line 2.\r\n", false},
        {"half a mark", "\xEF\xBB set program_id 80:00:00:00:00:00:00:00;\r\n",
         "\r\n\r\nSyntax error when reading >> set << at col 4 on line 1.\r\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = write("marked.fmt", row.text);
        const CompileResult result = compileFormatFile(path, builder_, host_);
        EXPECT_FALSE(result.ok);
        const std::string listing = read(result.listingPath);
        const std::string head = "Ferlix format file compiler\r\nInput file: " + path + "\r\n";
        // An ASSERT, since the cut that follows makes sense only if the listing does start with
        // this head.
        ASSERT_EQ(listing.compare(0, head.size(), head), 0) << listing;
        const std::string rest = listing.substr(head.size());
        ASSERT_EQ(rest.compare(0, row.errors.size(), row.errors), 0) << rest;
        // Looks for the note directly behind the first error, so a note further down does not
        // count.
        EXPECT_EQ(rest.substr(row.errors.size(), note.size()) == note, row.noted) << rest;
        // The first and the last place found are the same when the note occurs once, and also when
        // it is absent, as both searches then give npos.
        EXPECT_EQ(listing.find(note) == listing.rfind(note), true);
        // 18 is the length of "Errors detected." with its "\r\n": 16 characters and 2.
        EXPECT_EQ(listing.substr(listing.size() - 18), "Errors detected.\r\n");
    }
}

TEST_F(CompileFiles, MissingFormatFileLeavesAFatalListing) {
    const std::string path = (dir_ / "missing.fmt").string();
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.worstSeverity, 4);
    // The banner and the input line are absent here: a format file that cannot be opened leaves
    // just the fatal error and the status line.
    EXPECT_EQ(read(result.listingPath),
              "Fatal Error:Cannot open: " + path + ".\r\nAbnormal termination.\r\n");
    // The system's error number, 2 for a missing file, goes to the trace and not to the listing.
    const std::vector<std::pair<int, std::string>> trace = {
        {4, "Cannot open: " + path},
        {4, "    File error is: '2'"},
        {4, "Fatal Error: 'Cannot open: " + path + "'"},
        {4, "Abnormal termination."},
    };
    EXPECT_EQ(host_.lines, trace);
}

TEST_F(CompileFiles, MissingFormatFileReplacesAnOldListing) {
    // Nothing to compare the listing's identity with: it is still no format file.
    const std::string path = (dir_ / "missing.fmt").string();
    const std::string listing = write("missing.ls", "an old listing\r\n");
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_TRUE(result.listingWritten);
    EXPECT_EQ(read(listing), "Fatal Error:Cannot open: " + path + ".\r\nAbnormal termination.\r\n");
    // Just the listing is there: the compile neither creates the missing format file nor leaves a
    // temporary one.
    EXPECT_EQ(filesIn(dir_), 1u);
}

TEST_F(CompileFiles, FormatFileLongerThanAReadBlockCompilesAsItsText) {
    std::string text;
    // Three times BUFSIZ makes the text span several reads, so names and comments are cut at block
    // borders. The number in each name makes a lost or repeated line show up in the calls.
    for (int i = 0; text.size() < 3 * BUFSIZ; ++i) {
        text += "SNVT_count#f" + std::to_string(i) + ": int; ! a comment to fill the line\n";
    }
    text += "SNVT_count#last: int;\n";
    const std::string path = write("long.fmt", text);
    const CompileResult fromFile = compileFormatFile(path, builder_, host_);
    testing::RecordingBuilder fromText;
    CompileHost host;
    // The same text compiled from memory is the reference for what the file must give.
    compileText(text, path, fromText, host);
    EXPECT_TRUE(fromFile.ok);
    EXPECT_EQ(builder_.calls, fromText.calls);
    // Shows that the end of the file was reached; two equally shortened call lists would pass the
    // comparison above.
    EXPECT_EQ(builder_.calls.back(), "format SNVT_count#last");
}

TEST_F(CompileFiles, FolderAsFormatFileCannotBeOpened) {
    fs::create_directories(dir_ / "folder.fmt");
    const std::string path = (dir_ / "folder.fmt").string();
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_EQ(result.worstSeverity, 4);
    EXPECT_EQ(read(result.listingPath),
              "Fatal Error:Cannot open: " + path + ".\r\nAbnormal termination.\r\n");
    EXPECT_EQ(host_.lines[1], (std::pair<int, std::string>{4, "    File error is: '21'"}));
}

// Neither waits for a writer nor reads without end.
TEST_F(CompileFiles, OnlyARegularFileIsCompiled) {
    // Opening a fifo for reading normally waits until a writer comes, and /dev/zero never reports
    // an end, so a driver that read them like files would hang here.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.fmt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero.fmt");
    for (const char* name : {"fifo.fmt", "zero.fmt"}) {
        SCOPED_TRACE(name);
        host_.lines.clear();
        const std::string path = (dir_ / name).string();
        const CompileResult result = compileFormatFile(path, builder_, host_);
        EXPECT_EQ(result.worstSeverity, 4);
        EXPECT_FALSE(result.inputStamped);
        EXPECT_EQ(read(result.listingPath),
                  "Fatal Error:Cannot open: " + path + ".\r\nAbnormal termination.\r\n");
        ASSERT_GE(host_.lines.size(), 2u);
        // 22 is EINVAL on Linux, given here for both kinds of file although the system itself
        // could open them.
        EXPECT_EQ(host_.lines[1], (std::pair<int, std::string>{4, "    File error is: '22'"}));
    }
}

// A fifo in the listing's place is replaced as any other file that is no listing.
TEST_F(CompileFiles, AFifoAsTheListingIsReplaced) {
    const std::string path = write("types.fmt", "SNVT_count: int;\n");
    // Nothing ever writes to this fifo, so a driver that opened it the ordinary way to compare the
    // old listing would wait for good.
    ASSERT_EQ(::mkfifo((dir_ / "types.ls").c_str(), 0600), 0);
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.listingWritten);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "types.ls"));
    EXPECT_EQ(read(result.listingPath), result.listing);
}

TEST_F(CompileFiles, FailingBuilderLeavesNoTemporaryFile) {
    class FailingBuilder final : public FormatBuilder {
    public:
        void setProgramId(const ProgramId&) override {}
        void setSelector(int32_t) override {}
        // Throws in the middle of the compile, at the first format, when the driver has not yet
        // finished the listing.
        void addFormat(FormatDraft&&) override { throw std::bad_alloc(); }
    } failing;
    const std::string path = write("types.fmt", "SNVT_count: int;\n");
    EXPECT_THROW(compileFormatFile(path, failing, host_), std::bad_alloc);
    // What remains is the format file: neither a temporary file nor a partly written listing.
    EXPECT_EQ(filesIn(dir_), 1u);
}

TEST_F(CompileFiles, ExistingListingIsReplaced) {
    const std::string path = write("types.fmt", ";");
    // Being longer than the new listing, the old text would leave a tail if it were overwritten
    // without being cut.
    write("types.ls", "an old listing that is much longer than the new one\n");
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(read(result.listingPath), result.listing);
}

TEST_F(CompileFiles, ListingWithTheSameBytesIsLeftAsItIs) {
    const std::string path = write("types.fmt", "SNVT_count: int;\n");
    const std::string listing = (dir_ / "types.ls").string();
    const std::string expected = compileFormatFile(path, builder_, host_).listing;
    // One byte more and one byte less make sure that the lengths are compared as well as the
    // common part.
    const struct {
        const char* name;
        std::string old;
        bool kept;
    } cases[] = {
        {"same bytes", expected, true},
        {"one byte more", expected + "x", false},
        {"one byte less", expected.substr(0, expected.size() - 1), false},
        {"other bytes", "Ferlix format file compiler\r\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("types.ls", c.old);
        // Taken after the old text is written, so a change of inode can come only from the
        // compile.
        struct stat before {};
        ASSERT_EQ(::stat(listing.c_str(), &before), 0);
        const CompileResult result = compileFormatFile(path, builder_, host_);
        EXPECT_TRUE(result.listingWritten);
        EXPECT_EQ(read(listing), expected);
        struct stat after {};
        ASSERT_EQ(::stat(listing.c_str(), &after), 0);
        // The same inode means the file was left in place; another one means that a new file took
        // its name.
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
        EXPECT_EQ(filesIn(dir_), 2u);
    }
}

TEST_F(CompileFiles, SameListingInAReadOnlyFolderIsStillReported) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    const std::string path = write("types.fmt", "SNVT_count: int;\n");
    const std::string listing = compileFormatFile(path, builder_, host_).listingPath;
    // With read and execute but no write permission the old listing can be read, yet no file can
    // be created beside it.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    host_.lines.clear();
    const CompileResult result = compileFormatFile(path, builder_, host_);
    // Set back before the checks, so that TearDown can empty the folder whatever their outcome.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_TRUE(result.ok);
    // Equal bytes do not make up for a folder that cannot be written: the result tells of the
    // failure just as it would for a different listing.
    EXPECT_FALSE(result.listingWritten);
    EXPECT_EQ(result.listingError, EACCES);
    EXPECT_EQ(host_.lines.front(),
              (std::pair<int, std::string>{4, "Cannot open: '" + listing + "'"}));
}

TEST_F(CompileFiles, UnwritableFolderStillCompiles) {
    // The listing's folder does not exist, so no listing can be made there.
    const std::string path = write("types.fmt", "*SNVT_count: int;\n");
    // compileFile() takes the listing's path as given, which lets the test name a folder that
    // compileFormatFile() would never derive.
    const std::string listing = (dir_ / "no-such-folder" / "types.ls").string();
    const CompileResult result = compileFile(path, listing, builder_, host_);
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.listingWritten);
    EXPECT_EQ(result.listingError, ENOENT);
    EXPECT_EQ(builder_.formats.size(), 1u);
    // The failed listing is the first line of the trace, before the banner.
    EXPECT_EQ(host_.lines.front(),
              (std::pair<int, std::string>{4, "Cannot open: '" + listing + "'"}));
    // The listing's text is in the result even when no file could be written.
    EXPECT_NE(result.listing.find("Compilation complete."), std::string::npos);
}

TEST_F(CompileFiles, ListingThatIsAFolderIsReportedNotFatal) {
    const std::string path = write("types.fmt", "SNVT_count: int;\n");
    fs::create_directories(dir_ / "types.ls");
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.listingWritten);
    // Just some error is expected, with no particular number.
    EXPECT_NE(result.listingError, 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "types.ls"));
    // The format file and the folder in the listing's place; a temporary file would make it three.
    EXPECT_EQ(filesIn(dir_), 2u);
}

TEST_F(CompileFiles, FormatFileIsNeverItsOwnListing) {
    const std::string text = "SNVT_count: int;\n";
    const std::string path = write("x.ls", text);
    // Derived: beside it.
    const CompileResult derived = compileFormatFile(path, builder_, host_);
    EXPECT_EQ(derived.listingPath, path + ".ls");
    EXPECT_TRUE(derived.listingWritten);
    EXPECT_EQ(read(path), text);
    // Given explicitly, by the same name or through a link: refused, the compile still runs.
    fs::create_symlink(path, dir_ / "link.ls");
    // A hard link has a path of its own and is no symlink, so neither comparing paths nor
    // resolving links reveals that it is the format file; its identity on disk does.
    fs::create_hard_link(path, dir_ / "hard.ls");
    for (const std::string& listing :
         {path, (dir_ / "link.ls").string(), (dir_ / "hard.ls").string()}) {
        SCOPED_TRACE(listing);
        const CompileResult result = compileFile(path, listing, builder_, host_);
        EXPECT_TRUE(result.ok);
        EXPECT_FALSE(result.listingWritten);
        // The listing failing to be written is not enough: the format file must not have been cut
        // or replaced on the way.
        EXPECT_EQ(read(path), text);
    }
}

TEST_F(CompileFiles, SymlinkAtTheListingIsReplacedNotFollowed) {
    const std::string path = write("types.fmt", ";");
    const std::string victim = write("victim.txt", "keep me");
    fs::create_symlink(victim, dir_ / "types.ls");
    const CompileResult result = compileFormatFile(path, builder_, host_);
    EXPECT_TRUE(result.listingWritten);
    // Writing through the link would have overwritten this file, which the compile has nothing to
    // do with.
    EXPECT_EQ(read(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(dir_ / "types.ls"));
}

TEST(Reporter, PrefixesAndTraceLevels) {
    // The listing adds a full stop to the text, while the trace puts it in quotes. Levels 2 and 3
    // look alike in both and differ just in the severity they stand for. A level outside 0 to 4,
    // such as 7, gets a prefix of its own and the trace level of plain text, 1.
    const struct {
        int32_t level;
        const char* listing;
        int traceLevel;
        const char* trace;
    } cases[] = {
        {0, "  \r\r\nsome text.\r\n", 1, "  \r\n 'some text'"},
        {1, "Warning:some text.\r\n", 2, "Warning: 'some text'"},
        {2, "Error:some text.\r\n", 4, "Error: 'some text'"},
        {3, "Error:some text.\r\n", 4, "Error: 'some text'"},
        {4, "Fatal Error:some text.\r\n", 4, "Fatal Error: 'some text'"},
        {7, "Unknown error level>:some text.\r\n", 1, "Unknown error level>: 'some text'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // A new host and a new Diagnostics for each level, since both collect what they are given.
        RecordingHost host;
        Diagnostics diagnostics(host);
        diagnostics.report(c.level, "some text");
        EXPECT_EQ(diagnostics.listing(), c.listing);
        ASSERT_EQ(host.lines.size(), 1u);
        EXPECT_EQ(host.lines[0], (std::pair<int, std::string>{c.traceLevel, c.trace}));
    }
}

TEST(Reporter, NoTraceLineIsBuiltWhenTheLevelIsNotWanted) {
    class MaskedHost final : public CompileHost {
    public:
        // Refuses the levels of the banner, the input line and the format lines, so a trace() call
        // with one of them shows that the mask was ignored.
        bool traceWanted(int level) const override { return level == 4; }
        void trace(int level, const std::string&) override { levels.push_back(level); }
        std::vector<int> levels;
    } host;
    CompileResult result;
    testing::RecordingBuilder builder;
    // x is built before the error in y, so its format line at level 1 is among those that have to
    // be held back.
    result = compileText("x: int; y: int 5;", "m.fmt", builder, host);
    EXPECT_EQ(host.levels, (std::vector<int>{4, 4}));  // the syntax error and the status
}

TEST(Reporter, TextsComeFromTheHost) {
    class GermanHost final : public CompileHost {
    public:
        std::string messageText(unsigned id) const override {
            if (id == msg::kCompilationComplete) {
                return "Fertig.";
            }
            if (id == msg::kBanner) {
                return "Formatdatei-Compiler";
            }
            // Texts that are not replaced come from the base class, which is why "Input file:"
            // stays English in the expected listing.
            return CompileHost::messageText(id);
        }
    } host;
    testing::RecordingBuilder builder;
    const CompileResult result = compileText(";", "de.fmt", builder, host);
    EXPECT_EQ(result.listing, "Formatdatei-Compiler\r\nInput file: de.fmt\r\nFertig.\r\n");
}

}  // namespace
}  // namespace ferlix::compiler
