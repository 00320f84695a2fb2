// A sheet over fakes, with a clean snap-in key for each test.
#pragma once

#include <gtest/gtest.h>

#include "fakes.h"
#include "platform/registry.h"
#include "quirram/wizard/sheet.h"

namespace wizardtest {

// Builds a CSheet whose window, launcher, dialogs, languages, clock and catalog are fakes that the
// test can script and inspect. Make hands the sheet plain pointers to the fixture's members, so
// the sheet is declared last and destroyed before them. The catalog takes whatever state points to
// at that moment, so a test that replaces state must do so before Make or Request.
struct SheetFixture : ::testing::Test {
    void SetUp() override {
        platform::registry::Key::root(platform::registry::Hive::LocalMachine)
            .deleteTree(quirram::kSnapInKey);
    }
    void TearDown() override {
        // The sheet goes first, so that nothing it does while being destroyed can put entries back
        // under the deleted key.
        sheet.reset();
        platform::registry::Key::root(platform::registry::Hive::LocalMachine)
            .deleteTree(quirram::kSnapInKey);
    }

    /// A sheet over the fakes; `window` stands in for the scripted window when given.
    CSheet& Make(IReportUi* window = nullptr) {
        SheetServices services;
        services.ui = window != nullptr ? window : &ui;
        services.opener = &opener;
        services.folders = &folders;
        services.files = &files;
        services.languages = &languages;
        services.clock = &clock;
        services.catalog = std::make_unique<FakeCatalog>(state);
        sheet = std::make_unique<CSheet>("Report Generator", std::move(services));
        return *sheet;
    }
    /// A sheet with a request handed to it, as the snap-in does.
    CSheet& Request(int32_t type, const std::string& set = "", const std::string& item = "") {
        Make().Report(type, "/cat", set, item, 0, "", "the title", nullptr, nullptr);
        return *sheet;
    }
    std::vector<std::string> Lines() {
        // The lock is needed because a report on the worker thread may be logging while the test
        // reads.
        std::lock_guard<std::mutex> lock(ui.mutex);
        std::vector<std::string> out;
        for (const auto& l : ui.logs) {
            out.push_back(l.text);
        }
        return out;
    }
    std::vector<std::string> LinesOfLevel(int level) {
        std::lock_guard<std::mutex> lock(ui.mutex);
        std::vector<std::string> out;
        for (const auto& l : ui.logs) {
            if (l.level == level) {
                out.push_back(l.text);
            }
        }
        return out;
    }

    std::shared_ptr<CatalogState> state = std::make_shared<CatalogState>();
    ScriptedUi ui;
    RecordingOpener opener;
    FakeFolderBrowser folders;
    FakeFileDialog files;
    FakeLanguages languages;
    FixedClock clock;
    std::unique_ptr<CSheet> sheet;
};

}  // namespace wizardtest
