// The launches of a finished report through the desktop's opener: a recording xdg-open and a
// recording editor on a private PATH see each path as one argument.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/scoped_env.h"
#include "platform/shell.h"
#include "sheet_fixture.h"
#include "test_support.h"

namespace wizardtest {
namespace {

namespace fs = std::filesystem;

// A script that writes each of its arguments on a line of its own to the file `record`.
void WriteRecorder(const std::string& path, const std::string& record) {
    testsupport::writeFile(
        path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + record + "'\n");
    chmod(path.c_str(), 0755);
}

// The recorded lines once the child has written `lines` of them (bounded wait).
std::string Recorded(const std::string& record, size_t lines) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(record)) {
            std::string text = testsupport::readFile(record);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) {
                return text;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST_F(SheetFixture, TheDesktopOpenerGetsEachPathAsOneArgument) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() + "/bin");
    std::string record = dir.path() + "/record";
    WriteRecorder(dir.path() + "/bin/xdg-open", record);
    WriteRecorder(dir.path() + "/bin/pemlin", record);
    platform::base::ScopedEnv path("PATH", dir.path() + "/bin:/usr/bin:/bin");

    std::string output = dir.path() + "/out put; 'x' \"y\"";
    fs::create_directories(output);
    testsupport::writeFile(output + "/index.html", "<html/>");

    SheetServices services;
    services.ui = &ui;
    services.opener = &platform::shell::desktopOpener();
    services.catalog = std::make_unique<FakeCatalog>(state);
    state->Add("a 80:00:01:00:00:00:00:00-3", "a/alpha");
    sheet = std::make_unique<CSheet>("Report Generator", std::move(services));
    sheet->Report(1, "/cat", "a/alpha", "", 0, "", "t", nullptr, nullptr);
    CPersist& prefs = sheet->GetPreferences();
    prefs.SetOutputFolder(output);
    prefs.SetAutoLaunch(true);
    prefs.SetLaunchPml(true);
    prefs.SetPmlPath(dir.path() + "/bin/pemlin");
    sheet->RunReport();
    EXPECT_EQ(Lines().back(), "Done.");
    // The two children run side by side: their lines may come in either order.
    std::string recorded = Recorded(record, 2);
    EXPECT_NE(recorded.find(output + "/a 80:00:01:00:00:00:00:00-3/usage.xml\n"), std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find(output + "/index.html\n"), std::string::npos) << recorded;
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), 2);
}

TEST_F(SheetFixture, AMissingIndexPageIsNotOpened) {
    testsupport::TempDir dir;
    SheetServices services;
    services.ui = &ui;
    services.opener = &platform::shell::desktopOpener();
    services.catalog = std::make_unique<FakeCatalog>(state);
    sheet = std::make_unique<CSheet>("Report Generator", std::move(services));
    sheet->GetPreferences().SetOutputFolder(dir.path());
    EXPECT_FALSE(sheet->LaunchBrowser());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "Cannot launch the default browser for the root index file (" +
                               dir.path() + "/index.html)\r\nReason given: File not found");
}

}  // namespace
}  // namespace wizardtest
