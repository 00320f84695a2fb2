// Tests of the small model services: sentences, folder paths, error texts, message boxes.
#include "quirram/model/core/utilities.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

TEST(TerminateSentence, EndsWithAFullStop) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Done", "Done."},
        {"  Done  ", "Done."},
        {"Done.", "Done."},
        {"Done;", "Done;"},
        {"Done?", "Done?"},
        {"Done!", "Done!"},
        {"say \"x\"", "say \"x\""},
        {"as follows:", "as follows:"},
        {"", "."},
        {"  \t ", "."},
        {"a)", "a)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string s = c.text;
        TerminateSentence(s);
        EXPECT_EQ(s, c.expected);
    }
}

TEST(CreateFolderPath, CreatesEveryLevel) {
    testsupport::TempDir dir;
    const std::string deep = dir / "a/b/c";
    std::string err;
    ASSERT_TRUE(CreateFolderPath(deep, &err)) << err;
    EXPECT_TRUE(fs::is_directory(dir / "a"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));
    EXPECT_TRUE(fs::is_directory(deep));
    // An existing folder, a trailing slash and doubled slashes are all fine.
    EXPECT_TRUE(CreateFolderPath(deep, &err)) << err;
    EXPECT_TRUE(CreateFolderPath(deep + "/", &err)) << err;
    EXPECT_TRUE(CreateFolderPath(dir / "x//y", &err)) << err;
    EXPECT_TRUE(fs::is_directory(dir / "x/y"));
    EXPECT_TRUE(CreateFolderPath("/", &err));
    EXPECT_TRUE(CreateFolderPath("", &err));
}

TEST(CreateFolderPath, TellsWhetherItMadeTheLastLevel) {
    testsupport::TempDir dir;
    std::ofstream(dir / "file") << "x";
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    const struct {
        std::string path;
        bool ok;
        bool made;
    } cases[] = {
        {dir / "one", true, true},             // only the last level missing
        {dir / "one", true, false},            // there now
        {dir / "two/three/four", true, true},  // the walk makes it
        {dir / "two/three", true, false},      // made above as a parent
        {dir / "five/", true, true},
        {dir / "linked", true, false},  // a link to a folder is that folder
        {dir / "file", false, false},
        {dir / "file/six", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        bool made = !c.made;
        std::string err;
        EXPECT_EQ(CreateFolderPath(c.path, &err, &made), c.ok) << err;
        EXPECT_EQ(made, c.made);
    }
}

TEST(CreateFolderPath, RelativePathsStartInTheCurrentFolder) {
    testsupport::TempDir dir;
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(CreateFolderPath("r/s"));
    fs::current_path(old);
    EXPECT_TRUE(fs::is_directory(dir / "r/s"));
}

TEST(CreateFolderPath, AFileInTheWayFails) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    struct Case {
        std::string path;
    };
    // In the middle and at the end: a file is never taken for a folder.
    const Case cases[] = {{dir / "file/sub"}, {dir / "file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string err;
        EXPECT_FALSE(CreateFolderPath(c.path, &err));
        EXPECT_EQ(err, GetSystemErrorText(ENOTDIR));
        EXPECT_FALSE(CreateFolderPath(c.path));  // no text wanted
    }
}

TEST(CreateFolderPath, TooLongANameGivesTheSystemText) {
    testsupport::TempDir dir;
    std::string err;
    EXPECT_FALSE(CreateFolderPath(dir / std::string(300, 'n') + "/x", &err));
    EXPECT_EQ(err, GetSystemErrorText(ENAMETOOLONG));
}

TEST(CreateFolderPath, UnwritableParentGivesTheSystemText) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write anywhere";
    }
    testsupport::TempDir dir;
    ASSERT_TRUE(CreateFolderPath(dir / "locked"));
    ::chmod((dir / "locked").c_str(), 0500);
    std::string err;
    EXPECT_FALSE(CreateFolderPath(dir / "locked/a/b", &err));
    EXPECT_EQ(err, GetSystemErrorText(EACCES));
}

TEST(GetSystemErrorText, OneLineOfText) {
    EXPECT_EQ(GetSystemErrorText(ENOENT), "No such file or directory");
    EXPECT_FALSE(GetSystemErrorText(123456).empty());
}

namespace {

unsigned gType = 0;
std::string gText;

int answerNo(unsigned type, const std::string& text) {
    gType = type;
    gText = text;
    return 7;
}

}  // namespace

TEST(FormatMessageBox, FormatsAndAnswersTheButton) {
    EXPECT_EQ(FormatMessageBox(0, "nothing shown"), kMessageBoxOk);
    SetMessageBoxHandler(&answerNo);
    EXPECT_EQ(FormatMessageBox(0x24, "Delete %s (%d files)?", "out", 3), 7);
    EXPECT_EQ(gType, 0x24u);
    EXPECT_EQ(gText, "Delete out (3 files)?");
    // Outside text given as an argument is never read as a format.
    FormatMessageBox(0, "%s", "100%s");
    EXPECT_EQ(gText, "100%s");
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(FormatMessageBox(0, "x"), kMessageBoxOk);
}
