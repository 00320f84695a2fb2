// Test support for window programs: the toolkit started once per test program, message boxes
// recorded instead of shown, pending events run to the end, and files picked in the file dialog.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>
#include <wx/window.h>

#include "platform/gui/gui.h"

namespace platform::gui::testkit {

/// Starts wxWidgets on the display of the test run and ends it after the last test. Register
/// it once per test program with MIRABUS_GUI_TEST_ENVIRONMENT().
class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        class TestApp : public wxApp {
        public:
            bool OnInit() override { return true; }
        };
        wxApp::SetInstance(new TestApp);
        static int argc = 1;
        static char name[] = "gui-test";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display for the toolkit";
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};

#define MIRABUS_GUI_TEST_ENVIRONMENT()                                            \
    static ::testing::Environment* const mirabusGuiEnvironment [[maybe_unused]] = \
        ::testing::AddGlobalTestEnvironment(new ::platform::gui::testkit::ToolkitEnvironment)

/// Runs every queued event (CallAfter and posted events) until none is left.
inline void processPendingEvents() {
    for (int round = 0; round < 100; ++round) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        if (!wxTheApp->HasPendingEvents()) {
            return;
        }
    }
}

/// Records every message box while it lives and answers each with `answer`.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = wxOK) : answer_(answer) {
        previous_ = setMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return answer_;
        });
    }
    ~MessageBoxRecorder() { setMessageBoxHandler(std::move(previous_)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<MessageBoxRequest> boxes;

private:
    int answer_;
    MessageBoxHandler previous_;
};

/// File and folder names that a window program must open and show as the file system holds
/// them (the toolkit's file dialog carries no name that is no UTF-8).
struct UnusualName {
    const char* name;   ///< what the case is
    const char* bytes;  ///< the name's bytes, UTF-8, which is also how it reads on screen
};
inline constexpr UnusualName kUnusualNames[] = {
    {"ASCII", "plain"},
    {"accent", "caf\xc3\xa9"},
    {"ampersand, quotes and blanks", "A&B 'q' \"x\" \xc3\xa9"},
    {"beyond Latin-1", "\xe2\x82\xac \xce\xa9"},
};

/// Picks `path` (the file system's bytes) in the toolkit's file dialog. The dialog takes a file
/// name only once its folder is loaded, so events run until it has.
class PickFile : public wxExpectModalBase<wxFileDialog, PickFile> {
public:
    explicit PickFile(const std::string& path) : path_(pathToWx(path)) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        dlg->SetPath(path_);
        for (int round = 0; round < 1000 && dlg->GetPath() != path_; ++round) {
            wxTheApp->Yield(true);
        }
        return wxID_OK;
    }

private:
    wxString path_;
};

/// Runs events for a second and a half: long enough for the toolkit's fades and late
/// repaints to end.
inline void settleDisplay() {
    for (wxStopWatch watch; watch.Time() < 1500;) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
}

/// Scrolls `window` by `lines` and counts its paints until the display settles; -1 when it does
/// not scroll.
inline int paintsAfterScrolling(wxWindow& window, int lines) {
    settleDisplay();
    int paints = 0;
    auto count = [&paints](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    };
    window.Bind(wxEVT_PAINT, count);
    const bool scrolled = window.ScrollLines(lines);
    settleDisplay();
    window.Unbind(wxEVT_PAINT, count);
    return scrolled ? paints : -1;
}

}  // namespace platform::gui::testkit
