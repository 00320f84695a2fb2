// Tests of the lines added to a listing after its compile: adding them once, and finding the
// reason of a type's binding note again.
#include "ferlix/compiler/listing_notes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ferlix::compiler {
namespace {

namespace fs = std::filesystem;

// Checks how a line is added to a finished listing and how a binding note's reason is read back
// from one. The tests write a format file and a listing into a folder of their own, call
// addListingLine() or bindingReasonIn() with the format file's path, and compare the listing's
// bytes. The lines come from bindingNote(), so writing and finding are tested against the same
// form. This constant is the listing of a clean compile, to which the notes are added.
constexpr const char* kCompiled =
    "Ferlix format file compiler\r\nInput file: x.fmt\r\nCompilation complete.\r\n";

// Gives each test an empty folder, which TearDown removes with all that is in it.
class ListingNotes : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's folders.
        dir_ = fs::temp_directory_path() /
               ("ferlix-notes-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Entries cannot be removed from a folder without write permission, so a test that stopped
        // while the folder was read-only would leave it behind.
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static void write(const std::string& path, const std::string& text) {
        // Binary mode keeps the line breaks as given; the expected texts depend on "\r\n".
        std::ofstream(path, std::ios::binary) << text;
    }
    // Gives the file's bytes unchanged. A file that cannot be opened reads as "", the same as an
    // empty one.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

TEST(BindingNote, PrefixTypeAndReason) {
    EXPECT_EQ(bindingNote("Error:", "UNVT_x", "Cannot read the type file /t/a.typ: Truncated."),
              "Error:Cannot bind the formats of UNVT_x to their type: Cannot read the type file "
              "/t/a.typ: Truncated.");
}

TEST_F(ListingNotes, ALineIsAddedOnceAtTheEnd) {
    const std::string format = path("x.fmt");
    write(format, "UNVT_x: int;\n");
    const std::string note = bindingNote("Error:", "UNVT_x", "Cannot read the type file a: b.");
    const std::string other = bindingNote("Error:", "UNVT_y", "Cannot read the type file a: b.");
    struct Case {
        const char* what;
        std::string before;
        std::string line;
        std::string after;
    };
    // An added line ends in "\r\n", and a last line without a break gets one first. A line counts
    // as present only when the whole line is equal: a listing that holds the note followed by "
    // more" still gets the note.
    const Case cases[] = {
        {"after the compile's lines", kCompiled, note, std::string(kCompiled) + note + "\r\n"},
        {"not twice", std::string(kCompiled) + note + "\r\n", note,
         std::string(kCompiled) + note + "\r\n"},
        {"another beside it", std::string(kCompiled) + note + "\r\n", other,
         std::string(kCompiled) + note + "\r\n" + other + "\r\n"},
        {"on a line of its own", "Compilation complete.", note,
         "Compilation complete.\r\n" + note + "\r\n"},
        {"a line that only begins with it is another", std::string(kCompiled) + note + " more\r\n",
         note, std::string(kCompiled) + note + " more\r\n" + note + "\r\n"},
        {"an empty listing", "", note, note + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(path("x.ls"), c.before);
        // The result is true as well when the line was there already and nothing had to be added.
        EXPECT_TRUE(addListingLine(format, c.line));
        EXPECT_EQ(read(path("x.ls")), c.after);
    }
    // Only the listing and its format file are there: no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);
}

TEST_F(ListingNotes, NoListingToAddToIsLeftAsItIs) {
    const std::string note = bindingNote("Error:", "UNVT_x", "r.");
    // None at all: no listing is made for the line alone.
    const std::string format = path("x.fmt");
    write(format, "UNVT_x: int;\n");
    EXPECT_FALSE(addListingLine(format, note));
    EXPECT_FALSE(fs::exists(path("x.ls")));
    // A folder in its place, and a link (never followed).
    fs::create_directory(path("x.ls"));
    EXPECT_FALSE(addListingLine(format, note));
    EXPECT_TRUE(fs::is_directory(path("x.ls")));
    fs::remove(path("x.ls"));
    write(path("target"), kCompiled);
    fs::create_symlink(path("target"), path("x.ls"));
    // The result alone would not show a write through the link, so the target's bytes are compared
    // too.
    EXPECT_FALSE(addListingLine(format, note));
    EXPECT_EQ(read(path("target")), kCompiled);
    fs::remove(path("x.ls"));
    // A format file named like a listing keeps its own bytes: its listing is "x.ls.ls".
    const std::string named = path("x.ls");
    write(named, "UNVT_x: int;\n");
    write(path("x.ls.ls"), kCompiled);
    EXPECT_TRUE(addListingLine(named, note));
    EXPECT_EQ(read(named), "UNVT_x: int;\n");
    EXPECT_EQ(read(path("x.ls.ls")), std::string(kCompiled) + note + "\r\n");
    // A folder that cannot be written leaves the old listing whole.
    if (::geteuid() != 0) {
        // Execute permission stays, so the files in the folder can still be reached; what is taken
        // away is making or renaming entries.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(addListingLine(named, bindingNote("Error:", "UNVT_y", "r.")));
        fs::permissions(dir_, fs::perms::owner_all);
        EXPECT_EQ(read(path("x.ls.ls")), std::string(kCompiled) + note + "\r\n");
    }
}

TEST_F(ListingNotes, TheReasonOfATypeIsFoundAgain) {
    const std::string format = path("x.fmt");
    // The note of UNVT_xy comes before those of UNVT_x, so a search that compared only the start
    // of the name would return the wrong reason. The last line ends in "\n" alone.
    const std::string listing = std::string(kCompiled) +
                                bindingNote("Error:", "UNVT_xy", "Reason of xy.") + "\r\n" +
                                bindingNote("Fehler:", "UNVT_x", "Reason of x.") + "\r\n" +
                                bindingNote("Error:", "UNVT_x", "A later reason.") + "\n";
    write(path("x.ls"), listing);
    const struct {
        const char* type;
        const char* reason;
    } cases[] = {
        {"UNVT_x", "Reason of x."},  // the first, whatever its prefix
        {"UNVT_xy", "Reason of xy."},
        {"UNVT", ""},  // the start of a name is no name
        {"UNVT_z", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(bindingReasonIn(format, c.type), c.reason);
    }
    // A format file without a listing gives an empty reason, as does a type without a note.
    EXPECT_EQ(bindingReasonIn(path("none.fmt"), "UNVT_x"), "");
}

}  // namespace
}  // namespace ferlix::compiler
