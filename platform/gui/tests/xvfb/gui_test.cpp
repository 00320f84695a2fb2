// Tests of message boxes, placement, help requests and control lookup on a display.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "platform/gui/gui.h"
#include "platform/gui/testing.h"

MIRABUS_GUI_TEST_ENVIRONMENT();

namespace {

using namespace platform::gui;

TEST(MessageBoxes, ReachTheHandlerWithIdTextAndCaption) {
    setMessageBoxCaption("Calc");
    testkit::MessageBoxRecorder recorder(wxYES);
    StringTable table = [](unsigned id) {
        return id == 108 ? std::string("Out of range \xe9") : std::string();
    };
    EXPECT_EQ(messageBoxId(table, 108, wxYES_NO), wxYES);
    EXPECT_EQ(messageBox("composed", wxOK | wxICON_ERROR), wxYES);
    EXPECT_EQ(messageBoxId(table, 999), wxYES);
    ASSERT_EQ(recorder.boxes.size(), 3u);
    EXPECT_EQ(recorder.boxes[0].stringId, 108u);
    EXPECT_EQ(recorder.boxes[0].text, "Out of range \xe9");
    EXPECT_EQ(recorder.boxes[0].caption, "Calc");
    EXPECT_EQ(recorder.boxes[0].style, wxYES_NO);
    EXPECT_EQ(recorder.boxes[1].stringId, 0u);
    EXPECT_EQ(recorder.boxes[1].text, "composed");
    EXPECT_EQ(recorder.boxes[2].text, "");
}

TEST(MessageBoxes, RecorderRestoresThePreviousHandler) {
    int outer = 0;
    MessageBoxHandler before = setMessageBoxHandler([&](const MessageBoxRequest&) {
        ++outer;
        return wxOK;
    });
    {
        testkit::MessageBoxRecorder inner;
        messageBox("a");
        EXPECT_EQ(inner.boxes.size(), 1u);
    }
    messageBox("b");
    EXPECT_EQ(outer, 1);
    setMessageBoxHandler(std::move(before));
}

TEST(Placement, RoundTripAndOffScreen) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "placement");
    applyPlacement(*frame, {40, 30, 320, 200});
    WindowPlacement p = capturePlacement(*frame);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);

    // A monitor that is gone: the window comes back onto the primary display.
    applyPlacement(*frame, {100000, 100000, 320, 200});
    p = capturePlacement(*frame);
    wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Intersects(wxRect(p.left, p.top, p.width, p.height)));

    // Too small a size is raised to the minimum.
    applyPlacement(*frame, {10, 10, 1, 1}, wxSize(120, 80));
    p = capturePlacement(*frame);
    EXPECT_EQ(p.width, 120);
    EXPECT_EQ(p.height, 80);
    frame->Destroy();
    testkit::processPendingEvents();
}

TEST(Controls, FoundByTheirIds) {
    auto* dlg = new wxDialog(nullptr, wxID_ANY, "ids");
    new wxTextCtrl(dlg, 1012, "90:00");
    new wxButton(dlg, 1, "OK");
    EXPECT_NE(findControl<wxTextCtrl>(dlg, 1012), nullptr);
    EXPECT_EQ(findControl<wxTextCtrl>(dlg, 1012)->GetValue(), "90:00");
    EXPECT_EQ(findControl<wxTextCtrl>(dlg, 1), nullptr);  // a button, not a text
    EXPECT_NE(findControl<wxButton>(dlg, 1), nullptr);
    EXPECT_EQ(findControl<wxButton>(dlg, 7), nullptr);
    EXPECT_EQ(findControl<wxButton>(nullptr, 1), nullptr);
    dlg->Destroy();
    testkit::processPendingEvents();
}

TEST(Help, DefaultShowsNothingAndTheHandlerSeesTheContext) {
    EXPECT_FALSE(showHelpContext("abaxen.chm", 1));
    std::string file;
    int context = 0;
    HelpHandler before = setHelpHandler([&](const std::string& f, int c) {
        file = f;
        context = c;
        return true;
    });
    EXPECT_TRUE(showHelpContext("abaxen.chm", 1));
    EXPECT_EQ(file, "abaxen.chm");
    EXPECT_EQ(context, 1);
    setHelpHandler(std::move(before));
}

}  // namespace
