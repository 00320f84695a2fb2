// Tests of the start-up switches and the Latin-1 text bridge.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gui/gui.h"

namespace {

using platform::gui::CommandLineInfo;
using platform::gui::parseCommandLine;

// Checks how start-up arguments and texts enter a program. Tables of arguments go through
// parseCommandLine, whose result is compared field by field, and the argc and argv form is checked
// for leaving out the first entry. Latin-1 text is taken to wxString and back. Last,
// ProgramArguments must give the toolkit pure ASCII, with tokens in place of arguments that could
// not cross as they are, and bytesOf must turn each one back into its original bytes.
TEST(CommandLine, Switches) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* name;
        Words args;
        bool embedding, automation, regserver, unregserver;
        const char* fileName;
        // Only a leading hyphen makes an unrecognised word a switch. A leading slash may begin an
        // absolute path, so "/Regserverx" is expected as the file name and "-Regserverx" here.
        Words unknown;
    } cases[] = {
        {"nothing", {}, false, false, false, false, "", {}},
        {"slash Regserver", {"/Regserver"}, false, false, true, false, "", {}},
        {"hyphen, any case", {"-REGSERVER"}, false, false, true, false, "", {}},
        {"unregserver", {"/unregserver"}, false, false, false, true, "", {}},
        {"automation", {"-Automation"}, false, true, false, false, "", {}},
        {"embedding", {"/Embedding"}, true, false, false, false, "", {}},
        {"a path holding the word is a file",
         {"/tmp/regserver"},
         false,
         false,
         false,
         false,
         "/tmp/regserver",
         {}},
        {"a path ending in the word",
         {"/x/-Regserver"},
         false,
         false,
         false,
         false,
         "/x/-Regserver",
         {}},
        {"word with a tail", {"/Regserverx"}, false, false, false, false, "/Regserverx", {}},
        {"word without a lead", {"Regserver"}, false, false, false, false, "Regserver", {}},
        {"unknown hyphen switch kept apart",
         {"-x", "file.xml"},
         false,
         false,
         false,
         false,
         "file.xml",
         {"-x"}},
        {"malformed switches in their order",
         {"-x/...", "--", "-", "-Regserverx"},
         false,
         false,
         false,
         false,
         "",
         {"-x/...", "--", "-", "-Regserverx"}},
        {"first file wins", {"a.xml", "b.xml"}, false, false, false, false, "a.xml", {}},
        {"two switches", {"-Automation", "/Embedding"}, true, true, false, false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLineInfo info = parseCommandLine(c.args);
        EXPECT_EQ(info.embedding, c.embedding);
        EXPECT_EQ(info.automation, c.automation);
        EXPECT_EQ(info.regserver, c.regserver);
        EXPECT_EQ(info.unregserver, c.unregserver);
        EXPECT_EQ(info.fileName, c.fileName);
        EXPECT_EQ(info.unknownSwitches, c.unknown);
        // Either switch alone is enough for serving(), and so are both together.
        EXPECT_EQ(info.serving(), c.embedding || c.automation);
    }
}

TEST(CommandLine, ArgvSkipsTheProgramName) {
    // The first entry is itself a valid switch, so regserver staying false proves that it is
    // skipped while the second is read.
    const char* argv[] = {"/Regserver", "/Unregserver", nullptr};
    CommandLineInfo info = parseCommandLine(2, argv);
    EXPECT_FALSE(info.regserver);
    EXPECT_TRUE(info.unregserver);
}

TEST(TextBridge, Latin1RoundTrip) {
    std::string latin1 = "Soci\xe9t\xe9 \xff";
    wxString wide = platform::gui::toWx(latin1);
    EXPECT_EQ(wide.length(), latin1.size());
    // Index 4 follows the four letters of "Soci". A Latin-1 byte has the same number as its
    // Unicode character, so 0xE9 stays 0xE9.
    EXPECT_EQ(static_cast<int>(wide[4].GetValue()), 0xE9);
    EXPECT_EQ(platform::gui::fromWx(wide), latin1);
    // The euro sign is three bytes in UTF-8 but one character, so it becomes a single question
    // mark.
    EXPECT_EQ(platform::gui::fromWx(wxString::FromUTF8("\xe2\x82\xac")), "?");
}

}  // namespace

TEST(ProgramArguments, ReachTheProgramAsTheFileSystemsBytes) {
    struct Case {
        const char* name;
        std::string arg;
        bool token;  // travels through the toolkit as a token
    } cases[] = {
        {"ASCII path", "/tmp/usage.xml", false},
        {"toolkit option", "--display", false},
        {"switch", "/Automation", false},
        {"empty", "", false},
        {"UTF-8 accent", "/tmp/caf\xc3\xa9/usage.xml", true},
        {"Latin-1 accent", "/tmp/caf\xe9/usage.xml", true},
        {"cut sequence", "/tmp/\xc3", true},
        {"looks like the token of the next", "\x01mirabus-argument-9", true},
        {"beyond Latin-1", "\xe2\x82\xac", true},
    };
    std::vector<const char*> argv = {"/opt/pr\xf6gram"};
    for (const Case& c : cases) {
        // argv holds pointers into the strings of cases, so the table must outlive it.
        argv.push_back(c.arg.c_str());
    }
    platform::gui::ProgramArguments arguments(static_cast<int>(argv.size()), argv.data());
    std::vector<char*>& shown = arguments.forToolkit();
    // The list ends with a null entry as a C argv does: the program name, nine arguments and the
    // null make 11.
    ASSERT_EQ(shown.size(), argv.size() + 1);
    EXPECT_EQ(shown.back(), nullptr);
    EXPECT_STREQ(shown[0], argv[0]);  // the toolkit names the program by it
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string given = shown[i + 1];
        EXPECT_TRUE(std::all_of(given.begin(), given.end(),
                                [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }));
        // The row that begins with \x01 is ASCII and is replaced all the same, so a given text
        // cannot pass for a token.
        EXPECT_EQ(given != c.arg, c.token);
        // The toolkit reads ASCII the same in every locale.
        EXPECT_EQ(arguments.bytesOf(wxString::FromAscii(given.c_str())), c.arg);
    }
    // A token of another place, or text that only looks like one, is taken as it is.
    const std::string token = shown[5];
    // shown[5] is the token of the "UTF-8 accent" row, since the program name takes index 0. With
    // its last character changed to 1, or a 0 added, it must come back unchanged.
    const std::string other = token.substr(0, token.size() - 1) + "1";
    EXPECT_EQ(arguments.bytesOf(wxString::FromAscii(other.c_str())), other);
    EXPECT_EQ(arguments.bytesOf(wxString::FromAscii((token + "0").c_str())), token + "0");
}
