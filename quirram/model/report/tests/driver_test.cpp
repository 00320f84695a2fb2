// Tests of quirram-report: usage, a bad catalog, an unusable output folder, one line per set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../sets/tests/sets_fixture.h"
#include "platform/base/scoped_env.h"
#include "quirram/model/links/persist.h"
#include "report_support.h"

namespace {

const std::string kFixtures = std::string(MIRABUS_TEST_DIR) + "/fixtures";

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& text) {
    return "'" + reporttest::ReplaceAll(text, "'", "'\\''") + "'";
}

/// Runs the driver with `args`, in the folder `cwd` when one is given.
Result RunDriver(const std::string& args, const std::string& cwd = "") {
    testsupport::TempDir capture;
    const char* driver = std::getenv("QUIRRAM_REPORT");
    std::string command = (cwd.empty() ? "" : "cd " + Quote(cwd) + " && ") +
                          Quote(driver != nullptr ? driver : "quirram-report") + " " + args + " >" +
                          Quote(capture / "out") + " 2>" + Quote(capture / "err");
    int status = testsupport::run({"sh", "-c", command});
    return {status, testsupport::readFile(capture / "out"), testsupport::readFile(capture / "err")};
}

TEST(Driver, RefusesBadArguments) {
    for (const char* args : {"", "one", "a b c", "a b --target html", "a b --frobnicate"}) {
        SCOPED_TRACE(args);
        Result r = RunDriver(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: quirram-report CATALOG OUTPUT_FOLDER"), std::string::npos);
    }
}

TEST(Driver, BadCatalogSaysWhy) {
    testsupport::TempDir dir;
    Result r = RunDriver(Quote(dir / "nothing") + " " + Quote(dir / "out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quirram-report: cannot read the catalog in " + (dir / "nothing")),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST(Driver, UnreadableCatalogLeavesNoOutputFolder) {
    struct Case {
        const char* name;
        const char* catalog;  // below the test folder
    };
    const Case cases[] = {
        {"missing", "nothing"},
        {"empty folder", "empty"},
        {"text file", "note.txt"},
        {"empty catalog file", "blank/vesk.cat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir / "empty");
        std::filesystem::create_directories(dir / "blank");
        testsupport::writeFile(dir / "note.txt", "not a catalog\n");
        testsupport::writeFile(dir / "blank/vesk.cat", "");
        Result r = RunDriver(Quote(dir / c.catalog) + " " + Quote(dir / "out/report"));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("quirram-report: cannot read the catalog in "), std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << r.err;
    }
}

TEST(Driver, UnusableOutputFolderLeavesNothingWritten) {
    testsupport::TempDir catalog;
    setstest::writeCatalog(catalog.path(), {{"a", "a", "80:01:23:00:00:00:00:00", 3}});
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    Result r = RunDriver(Quote(catalog.path()) + " " + Quote(dir / "file/out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quirram-report: cannot create the output folder " + (dir / "file/out") +
                         ": Not a directory"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(reporttest::ListFiles(dir.path()), std::vector<std::string>{"file"});
}

TEST(Driver, PrintsOneLinePerSet) {
    testsupport::TempDir catalog;
    setstest::writeCatalog(catalog.path(), {{"a", "a", "80:01:23:00:00:00:00:00", 3},
                                            {"b", "b b", "80:01:24:00:00:00:00:00", 4}});
    testsupport::TempDir dir;
    for (const char* target : {"xml", "talvo"}) {
        SCOPED_TRACE(target);
        Result r = RunDriver(Quote(catalog.path() + "/vesk.cat") + " " + Quote(dir / target) +
                             " --target " + target);
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
        EXPECT_EQ(r.out.find("a 80:01:23:00:00:00:00:00-3: 1 network variable type, 1 "
                             "configuration property type, 0 enumerations, 1 functional "
                             "profile in "),
                  0u)
            << r.out;
        EXPECT_NE(r.out.find("\nb b 80:01:24:00:00:00:00:00-4: "), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::run({"test", "-f", dir / std::string(target) + "/index.html"}),
                  std::string(target) == "xml" ? 0 : 1);
    }
}

TEST(Driver, ASetWhoseFolderIsAnotherSetsIsNamedAndFailsTheRun) {
    // A copy of a set keeps its program ID and scope, and so its folder; a copy under its own
    // name in another folder keeps its label too, and is named by its simple name as well.
    struct Case {
        const char* name;
        setstest::FixtureSet copy;
        std::string later;   // as the run names the copy, after the catalog folder
        std::string holder;  // as the run names the first set
    };
    const std::string kA = "a 80:01:23:00:00:00:00:00-3";
    const Case cases[] = {
        {"another name",
         {"b", "b", "80:01:23:00:00:00:00:00", 3},
         "b 80:01:23:00:00:00:00:00-3",
         kA},
        {"another folder",
         {"c", "a", "80:01:23:00:00:00:00:00", 3},
         kA + " (%s/c/a)",
         kA + " (%s/a/a)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir catalog;
        setstest::writeCatalog(catalog.path(), {{"a", "a", "80:01:23:00:00:00:00:00", 3}, c.copy});
        auto name = [&](std::string text) {
            if (size_t at = text.find("%s"); at != std::string::npos) {
                text.replace(at, 2, catalog.path());
            }
            return text;
        };
        testsupport::TempDir dir;
        Result r = RunDriver(Quote(catalog.path()) + " " + Quote(dir / "out") + " --target xml");
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string folder = dir / "out/8001230000000000-3";
        EXPECT_NE(r.out.find("\n" + name(c.later) + ": not reported, its report folder " + folder +
                             " is the one of " + name(c.holder) + "\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find("Error: resource file set " + name(c.later) +
                             " gets no report: its report folder " + folder +
                             " is the one of resource file set " + name(c.holder) + ".\n"),
                  std::string::npos)
            << r.err;
    }
}

TEST(Driver, IndexPageNamesTheCatalogByItsWholePath) {
    // A catalog named relative to the working folder: the index page is read elsewhere.
    testsupport::TempDir work;
    setstest::writeCatalog(work / "cat", {{"a", "a", "80:01:23:00:00:00:00:00", 3}});
    Result r = RunDriver("cat out --target xml", work.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string index = testsupport::readFile(work / "out/index.html");
    EXPECT_NE(index.find(" to document entire VESK catalog of " + (work / "cat") + ".\r\n"),
              std::string::npos)
        << index;
}

TEST(Driver, TakesTheStoredPreferences) {
    testsupport::TempDir catalog;
    setstest::writeCatalog(catalog.path(), {{"a", "a", "80:01:23:00:00:00:00:00", 3},
                                            {"b", "b", "80:01:24:00:00:00:00:00", 4}});
    testsupport::TempDir registry;
    platform::base::ScopedEnv env("MIRABUS_REGISTRY", registry.path());
    {
        CPersist prefs;
        prefs.SetExclude("b 80:01:24:00:00:00:00:00-4", true);
        prefs.SetTargetPlatform("talvo");
        ASSERT_TRUE(prefs.Save());
    }
    testsupport::TempDir dir;
    Result r = RunDriver(Quote(catalog.path()) + " " + Quote(dir / "out"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("b 80:01:24:00:00:00:00:00-4: excluded\n"), std::string::npos) << r.out;
    // The stored target is talvo, so no index page; an override on the command line wins.
    EXPECT_NE(testsupport::run({"test", "-f", dir / "out/index.html"}), 0);
    r = RunDriver(Quote(catalog.path()) + " " + Quote(dir / "xml") + " --target xml");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::run({"test", "-f", dir / "xml/index.html"}), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "xml/8001240000000000-4"));
}

TEST(Driver, BrokenItemsAreLeftOutAloneAndNamed) {
    // Types 2 (a node kind the library does not know) and 4 (a member name longer than the
    // reader takes) cannot be read; the types after them are reported all the same.
    testsupport::TempDir work;
    std::filesystem::copy(kFixtures + "/broken-items", work / "cat");
    Result r = RunDriver(Quote(work / "cat") + " " + Quote(work / "out") + " --target xml");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": 3 network variable types, "), std::string::npos) << r.out;
    std::string nvs = testsupport::readFile(work / "out/8001230000000000-3/nvs.xml");
    for (const char* name : {"UNVT_first", "UNVT_third", "UNVT_fourth"}) {
        EXPECT_NE(nvs.find("id=\"" + std::string(name) + "\""), std::string::npos) << name;
    }
    EXPECT_EQ(nvs.find("UNVT_bad"), std::string::npos);
    EXPECT_EQ(nvs.find("UNVT_long"), std::string::npos);
    const std::string typ = work / "cat/broken.typ";
    EXPECT_NE(r.err.find("Warning: Cannot load network variable type 2 from " + typ + ": "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Warning: Cannot load network variable type 4 from " + typ +
                         ": Reading type tree failed: Truncated.\n"),
              std::string::npos)
        << r.err;
    // Two loads and one missing format entry for each of the three types.
    EXPECT_NE(r.err.find("\nquirram-report: 5 warnings or errors\n"), std::string::npos) << r.err;
}

TEST(Driver, ItemsSharingAModuleFileAreNamedAndFailTheRun) {
    // UNVT_a-b and UNVT_a.b make one file name, and an enumeration named UNVT_keep goes to the
    // file of the type UNVT_keep: the first item keeps its module, the later ones get none
    // rather than replace it, and the later kinds are written all the same.
    testsupport::TempDir work;
    std::filesystem::copy(kFixtures + "/module-clash", work / "cat");
    Result r = RunDriver(Quote(work / "cat") + " " + Quote(work / "out") + " --target talvo");
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string set = " of clash 80:01:23:00:00:00:00:00-3";
    const std::string package = work / "out/P8001230000000000_3";
    for (const std::string& line : {
             "Error: network variable UNVT_a.b" + set + " gets no script module: its module " +
                 package + "/datapoints/a_b.py is the one of network variable UNVT_a-b" + set +
                 ".\n",
             "Error: enumeration UNVT_keep" + set + " gets no script module: its module " +
                 package + "/datapoints/keep.py is the one of network variable UNVT_keep" + set +
                 ".\n",
         }) {
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    }
    EXPECT_NE(r.err.find("quirram-report: the report ended with errors: network variable "
                         "UNVT_a.b" +
                         set),
              std::string::npos)
        << r.err;
    std::string ab = testsupport::readFile(package + "/datapoints/a_b.py");
    // The first, a one-byte type, not the two-byte one after it.
    EXPECT_NE(ab.find("size=1,"), std::string::npos) << ab;
    std::string keep = testsupport::readFile(package + "/datapoints/keep.py");
    EXPECT_NE(keep.find("(talvo.resources.base.Scaled):"), std::string::npos) << keep;
    EXPECT_EQ(keep.find("K_ZERO"), std::string::npos) << keep;
    EXPECT_TRUE(std::filesystem::exists(package + "/enumerations/later_t.py"));
}

TEST(Driver, UnreadableTypeFileIsNamedWithItsReason) {
    struct Case {
        const char* name;
        std::string content;  // none: the file is missing
        bool missing;
        const char* reason;  // null: the system's, whatever it says
    };
    const std::string whole = testsupport::readFile(kFixtures + "/broken-items/broken.typ");
    const Case cases[] = {
        {"missing", "", true, nullptr},
        {"truncated", whole.substr(0, whole.size() / 2), false, "Truncated."},
        {"empty", "", false, "Truncated."},
        {"not xml", "not a type file at all", false, "Bad checksum."},
        {"stray byte", whole.substr(0, 200) + "<" + whole.substr(200), false, "Bad checksum."},
        {"a record that does not add up",
         std::string(whole).replace(whole.find("<uchar/></nvt>"), 8, "<array n=\"2\"/>"), false,
         "Type tree error. Network variable type 1 \"UNVT_first\", line 5: in <array>, there is "
         "no element node: an array has exactly one."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir work;
        std::filesystem::copy(kFixtures + "/broken-items", work / "cat");
        std::filesystem::remove(work / "cat/broken.typ");
        if (!c.missing) {
            testsupport::writeFile(work / "cat/broken.typ", c.content);
        }
        Result r = RunDriver(Quote(work / "cat") + " " + Quote(work / "out") + " --target xml");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(": 0 network variable types, "), std::string::npos) << r.out;
        const std::string start = "Warning: Cannot read the type file " +
                                  (work / "cat/broken.typ") +
                                  " of resource file set broken 80:01:23:00:00:00:00:00-3: ";
        ASSERT_EQ(r.err.find(start), 0u) << r.err;
        // The library's reason follows, then the count; the set is named once.
        std::string reason = r.err.substr(start.size(), r.err.find('\n') - start.size());
        EXPECT_FALSE(reason.empty());
        EXPECT_NE(reason, "No error.");
        if (c.reason != nullptr) {
            EXPECT_EQ(reason, c.reason);
        }
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), "quirram-report: 1 warning or error\n");
    }
}

}  // namespace

TEST(Driver, ControlCharactersOfANameAreShownEscaped) {
    // A set named with escape sequences (clear the screen, set the window title), a carriage
    // return and a C1 control (U+009B in the file name); a letter beyond ASCII stays as it is.
    const std::string base = "bad\x1b[2J\x1b]0;owned\x07\r\xc2\x9bx\xc3\xa9";
    testsupport::TempDir catalog;
    setstest::writeCatalog(catalog.path(), {{"a", base, "80:01:23:00:00:00:00:00", 3}});
    {
        // The catalog lists the files by character references, as XML holds such characters.
        std::string referenced;
        for (char c : base) {
            referenced += static_cast<unsigned char>(c) < 0x20
                              ? "&#" + std::to_string(static_cast<int>(c)) + ";"
                              : std::string(1, c);
        }
        testsupport::writeFile(catalog / "vesk.cat",
                               reporttest::ReplaceAll(testsupport::readFile(catalog / "vesk.cat"),
                                                      xml::EscapeAttribute(base), referenced));
    }
    testsupport::TempDir dir;
    Result r = RunDriver(Quote(catalog.path()) + " " + Quote(dir / "out") + " --target xml");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out.find(
            "bad\\x1b[2j\\x1b]0;owned\\x07\\x0d\\xc2\\x9bx\xc3\xa9 80:01:23:00:00:00:00:00-3: "),
        0u)
        << r.out;
    for (const std::string& text : {r.out, r.err}) {
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte == '\n' || byte >= 0x20) << static_cast<int>(byte);
            EXPECT_FALSE(byte >= 0x7f && byte <= 0x9f) << static_cast<int>(byte);
        }
    }
    // The warnings name the set's files, whose names hold the same characters.
    EXPECT_NE(r.err.find("\\x1b"), std::string::npos) << r.err;
    // The report files are not written for a terminal.
    std::string index = testsupport::readFile(dir / "out/index.html");
    EXPECT_NE(index.find("owned"), std::string::npos);
    EXPECT_EQ(index.find("\\x1b"), std::string::npos);
}
