// A whole report through the snap-in as the host asks for it, unattended: the folder it writes
// equals what the model's own report driver writes for the same catalog and preferences.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "platform/com.h"
#include "platform/registry.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/links/persist.h"
#include "quirram/wizard/quirram_ctrl.h"
#include "test_support.h"

namespace {

namespace com = platform::com;
namespace fs = std::filesystem;

const std::string kSamples = MIRABUS_SAMPLES_DIR;

// Paths are relative to `root`, so the listings of two output folders can be compared directly,
// and sorted because directory iteration has no fixed order. Directories themselves are not
// listed, so an empty one does not show.
std::vector<std::string> ListFiles(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), root).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The bytes with the run's own traces masked: its folder, its time and its title.
std::string Masked(std::string bytes, const std::string& folder) {
    // The day of the month may be padded with a blank, and the eight characters after it are the
    // time with its colons.
    static const std::regex date(
        "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}");
    // The index page names what it documents: each run's own title.
    static const std::regex title("to document [^\r\n]*");
    // Each round searches from the start again and ends because the mark does not contain the
    // folder. `folder` must not be empty: an empty string is found at every turn and the loop
    // would not end.
    for (size_t pos; (pos = bytes.find(folder)) != std::string::npos;) {
        bytes.replace(pos, folder.size(), "@OUT@");
    }
    // The title pattern runs up to the line end but leaves it in place, so a difference in line
    // endings still shows in the comparison.
    bytes = std::regex_replace(bytes, date, "@DATE@");
    return std::regex_replace(bytes, title, "to document @TITLE@");
}

// What `run` writes to standard error (the unattended wizard's lines go there).
template <typename F>
std::string StandardErrorOf(F run) {
    // Redirects descriptor 2 itself rather than a stream, so whatever the in-process library
    // writes there is caught as well. A failed ASSERT inside `run` merely returns from it, so the
    // descriptor is still put back.
    testsupport::TempDir dir;
    std::string path = dir.path() + "/stderr";
    // Text already buffered must go to the old target. The flush after `run` likewise gets its
    // last text into the file before the descriptor is switched back.
    std::fflush(stderr);
    int saved = dup(2);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return testsupport::readFile(path);
}

struct EndToEnd : ::testing::Test {
    void SetUp() override {
        // Registration comes first: the tests find the object by its ProgID.
        ASSERT_EQ(testsupport::run({COM_TOOL_COMREG, QUIRRAM_LIBRARY}), 0);
        ASSERT_TRUE(com::SUCCEEDED(com::CoInitialize(nullptr)));
        // A copy of the sample catalog: the formatter writes listings beside format files.
        fs::copy(kSamples + "/Types", types.path(), fs::copy_options::recursive);
    }
    void TearDown() override { com::CoUninitialize(); }

    // Each test has its own fixture object and so its own copy, which it may edit without touching
    // the samples.
    testsupport::TempDir types;

    // The output folder reaches a run only through these stored preferences, since the call in
    // `Report` has no argument for it. Call this before each run that is to write somewhere else.
    void StorePreferences(const std::string& output) {
        CPersist prefs;
        prefs.SetOutputFolder(output);
        prefs.SetUseLocalTemplates(true);
        prefs.SetTemplatesFolder(kSamples + "/templates");
        prefs.SetAutoDependencies(true);
        prefs.SetAutoLaunch(false);
        prefs.SetLaunchPml(false);
        ASSERT_TRUE(prefs.Save());
    }
    // Makes a new object for each run and releases it on return, before TearDown closes COM. The
    // call is expected to return S_OK even when the report fails, so tests read the outcome from
    // standard error and the log file.
    void Report(int32_t type, const std::string& folder, const std::string& set) {
        com::CLSID clsid;
        ASSERT_EQ(com::CLSIDFromProgID("Quenvar.Quirram.1", &clsid), com::S_OK);
        com::ComPtr<quirram::IQuirramCtrl> ctrl;
        ASSERT_EQ(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER,
                                        quirram::IQuirramCtrl::kIid,
                                        reinterpret_cast<void**>(ctrl.put())),
                  com::S_OK);
        com::Bstr catalog{std::string_view(folder)}, name{std::string_view(set)}, item;
        // A value to recognise: the call must leave `result` untouched, which the last check
        // verifies.
        int32_t result = -7;
        EXPECT_EQ(ctrl->Report(type, catalog.get(), name.get(), item.get(), nullptr, &result),
                  com::S_OK);
        EXPECT_EQ(result, -7);
    }
};

TEST_F(EndToEnd, TheCatalogReportEqualsTheModelDriversReport) {
    testsupport::TempDir dir;
    std::string byDriver = dir.path() + "/driver";
    std::string byWizard = dir.path() + "/wizard";
    fs::create_directories(byDriver);
    fs::create_directories(byWizard);
    std::string catalog = types.path();

    StorePreferences(byDriver);
    ASSERT_EQ(testsupport::run({QUIRRAM_REPORT_TOOL, catalog, byDriver}), 0);
    // Must stand between the two runs: earlier, it would change the preferences stored for the
    // driver; later, the wizard would write into the driver's folder.
    StorePreferences(byWizard);
    Report(0, catalog, "");

    std::vector<std::string> files = ListFiles(byWizard);
    ASSERT_FALSE(files.empty());
    EXPECT_NE(std::find(files.begin(), files.end(), "index.html"), files.end());
    // The samples hold items the model warns about; Finish kept those lines in the error log,
    // which is the wizard's own file.
    auto log = std::find(files.begin(), files.end(), "QuirramErrors.log");
    ASSERT_NE(log, files.end());
    std::string errors = testsupport::readFile(byWizard + "/QuirramErrors.log");
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(errors.rfind("Warning: ", 0), 0u) << errors;
    EXPECT_EQ(errors.substr(errors.size() - 2), "\r\n");
    // The driver's folder has no such file, so it has to go before the lists are compared. The
    // names must then agree, as the loop reads each file from both folders.
    files.erase(log);
    ASSERT_EQ(files, ListFiles(byDriver));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Each side is masked with its own folder: a path under byWizard and the same path under
        // byDriver both begin with "@OUT@".
        EXPECT_EQ(Masked(testsupport::readFile(byWizard + "/" + file), byWizard),
                  Masked(testsupport::readFile(byDriver + "/" + file), byDriver));
    }
    // Finish stored the run's preferences.
    CPersist stored;
    EXPECT_EQ(stored.GetOutputFolder(), byWizard);
}

TEST_F(EndToEnd, ACopyOfASetUnderAnotherNameGetsNoReportOverTheFirst) {
    // "tessaro2" is a copy of "tessaro" with its program ID and scope, so the same report
    // folder, and a type of its own.
    const std::string copy = types.path() + "/tessaro2";
    fs::create_directories(copy);
    for (const char* ext : {"typ", "fpt", "enu", "fmt"}) {
        std::string bytes = testsupport::readFile(types.path() + "/tessaro/tessaro." + ext);
        // The closing quote is part of the search, so longer names that start alike stay as they
        // are. It also ends the loop: after the change the quote follows "Copy", and the nine
        // characters no longer match there.
        for (size_t pos; (pos = bytes.find("UNVT_lux\"")) != std::string::npos;) {
            bytes.replace(pos, 9, "UNVT_luxCopy\"");
        }
        testsupport::writeFile(copy + "/tessaro2." + ext, bytes);
    }
    std::string catalog = testsupport::readFile(types.path() + "/vesk.cat");
    std::string listed;
    for (size_t at = catalog.find("folder=\"4\""); at != std::string::npos;
         at = catalog.find("folder=\"4\"", at + 1)) {
        // Takes the whole line around the match, with its newline. On a first line rfind gives
        // npos, and adding 1 wraps to 0, the start of the text.
        std::string line = catalog.substr(catalog.rfind('\n', at) + 1);
        line = line.substr(0, line.find('\n') + 1);
        line.replace(line.find("folder=\"4\""), 10, "folder=\"5\"");
        // Every line listed under folder 4 must name a "tessaro." file; otherwise find gives npos
        // and replace throws.
        line.replace(line.find("name=\"tessaro."), 14, "name=\"tessaro2.");
        listed += line;
    }
    ASSERT_FALSE(listed.empty());
    // A replaced length of 0 makes this an insertion. The copied entries land at the end, after
    // those of the first set.
    catalog.replace(catalog.find("</catalog>"), 0, listed);
    catalog.replace(catalog.find("<file "), 0, "<folder path=\"tessaro2\" />\n  ");
    testsupport::writeFile(types.path() + "/vesk.cat", catalog);

    testsupport::TempDir dir;
    StorePreferences(dir.path());
    std::string said = StandardErrorOf([&] { Report(0, types.path(), ""); });
    // The folder name is the program ID without its colons, then the scope:
    // 80:04:56:21:00:00:00:00-4 gives 8004562100000000-4.
    const std::string line =
        "Error: resource file set tessaro2 80:04:56:21:00:00:00:00-4 gets no report: its report "
        "folder " +
        dir.path() +
        "/8004562100000000-4 is the one of resource file set tessaro 80:04:56:21:00:00:00:00-4.";
    EXPECT_NE(said.find(line + "\n"), std::string::npos) << said;
    EXPECT_NE(testsupport::readFile(dir.path() + "/QuirramErrors.log").find(line + "\r\n"),
              std::string::npos);
    // The first set's report stands, and the index page shows it alone.
    std::string nvs = testsupport::readFile(dir.path() + "/8004562100000000-4/nvs.xml");
    // With its closing quote, "UNVT_lux" cannot be satisfied by the copy's UNVT_luxCopy, so the
    // two checks tell the sets apart.
    EXPECT_NE(nvs.find("\"UNVT_lux\""), std::string::npos) << nvs;
    EXPECT_EQ(nvs.find("UNVT_luxCopy"), std::string::npos) << nvs;
    std::string index = testsupport::readFile(dir.path() + "/index.html");
    EXPECT_NE(index.find("<h2>Tessaro 80:04:56:21:00:00:00:00-4</h2>"), std::string::npos);
    EXPECT_EQ(index.find("Tessaro2"), std::string::npos) << index;
}

// A regular file stands where a parent directory is needed, so creating the folder fails whatever
// the user's permissions, for root too.
TEST_F(EndToEnd, AFolderThatCannotBeMadeSaysWhy) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path() + "/file", "x");
    StorePreferences(dir.path() + "/file/out");
    std::string said = StandardErrorOf([&] { Report(0, types.path(), ""); });
    EXPECT_NE(said.find("Not a directory"), std::string::npos) << said;
    EXPECT_NE(said.find("Done with error(s)"), std::string::npos) << said;
    // The failed run must leave nothing behind, not even an error log elsewhere in the directory.
    EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"file"});
}

TEST_F(EndToEnd, ACatalogThatDoesNotOpenSaysTheSystemsReason) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path() + "/file", "x");
    fs::create_directories(dir.path() + "/out");
    const struct {
        std::string folder;
        const char* reason;
    } cases[] = {
        {dir.path() + "/nonexistent", "No such file or directory."},
        {dir.path() + "/file", "Not a directory."},
    };
    // Both cases share one output folder, but the expected line holds the case's own path, so a
    // line left from the first case cannot satisfy the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        StorePreferences(dir.path() + "/out");
        std::string said = StandardErrorOf([&] { Report(0, c.folder, ""); });
        std::string line = "Cannot open the catalog " + c.folder + ": " + c.reason;
        EXPECT_NE(said.find("! " + line + "\n"), std::string::npos) << said;
        EXPECT_NE(testsupport::readFile(dir.path() + "/out/QuirramErrors.log").find(line + "\r\n"),
                  std::string::npos);
    }
}

TEST_F(EndToEnd, AnUnwritableFolderSaysWhyAndLeavesEarlierFilesWhole) {
    // Root could write despite the modes set below, and the run would not fail as expected.
    if (geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not hold for root";
    }
    testsupport::TempDir dir;
    std::string output = dir.path() + "/out";
    fs::create_directories(output);
    StorePreferences(output);
    Report(0, types.path(), "");
    std::vector<std::string> files = ListFiles(output);
    ASSERT_FALSE(files.empty());
    std::map<std::string, std::string> before;
    for (const std::string& file : files) {
        before[file] = testsupport::readFile(output + "/" + file);
    }
    // Nothing may be written now: every earlier file stays as it was.
    fs::permissions(output, fs::perms::owner_read | fs::perms::owner_exec);
    // Only directories change: without the write bit no entry can be created, renamed or removed,
    // while read and execute still let the iterator walk on. The files keep their own modes, so a
    // writer that overwrites one in place is left to the byte comparison at the end.
    for (const auto& entry : fs::recursive_directory_iterator(output)) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_exec);
        }
    }
    StorePreferences(output);
    std::string said = StandardErrorOf([&] { Report(0, types.path(), ""); });
    // Access is restored before the checks, so the tree can be removed however they turn out. The
    // iterator does not yield `output` itself, which is why it gets its own call.
    for (const auto& entry : fs::recursive_directory_iterator(output)) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), fs::perms::owner_all);
        }
    }
    // The run ends failed.
    EXPECT_NE(said.find("Done with error(s)"), std::string::npos) << said;
    fs::permissions(output, fs::perms::owner_all);
    for (const auto& [file, bytes] : before) {
        EXPECT_EQ(testsupport::readFile(output + "/" + file), bytes) << file;
    }
    // Equal lists also rule out leftovers, such as a half-written temporary file.
    EXPECT_EQ(ListFiles(output), files);
}

}  // namespace
