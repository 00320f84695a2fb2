// The wizard's window in a host that runs no window toolkit of its own, as a command-line
// automation client is: the snap-in starts the toolkit for the time of the wizard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>

#include "create_ctrl.h"
#include "platform/com.h"
#include "quirram/wizard/quirram_ctrl.h"
#include "test_support.h"

namespace {

namespace com = platform::com;

// Plays the user who closes the wizard as soon as it shows, and remembers its caption.
class CloseTheWizard : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_IDLE && wxTheApp != nullptr) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(window);
                if (dialog != nullptr && dialog->IsModal() && caption.empty()) {
                    caption = dialog->GetTitle().ToStdString();
                    dialog->Close();
                }
            }
        }
        return Event_Skip;
    }
    std::string caption;  ///< empty until the wizard showed
};

TEST(ToolkitlessHost, TheWizardShowsAndClosesWithoutEndingTheHost) {
    ASSERT_EQ(testsupport::run({COM_TOOL_COMREG, QUIRRAM_LIBRARY}), 0);
    ASSERT_EQ(wxTheApp, nullptr);
    unsetenv("QUIRRAM_WIZARD");
    CloseTheWizard user;
    wxEvtHandler::AddFilter(&user);
    ASSERT_TRUE(com::SUCCEEDED(com::CoInitialize(nullptr)));
    {
        auto ctrl = snapintest::CreateQuirramCtrl();
        ASSERT_TRUE(ctrl);
        testsupport::TempDir dir;
        com::Bstr folder(std::string_view(dir.path()));
        com::Bstr empty(std::string_view(""));
        int32_t result = 5;
        // A second report of the same host starts the toolkit anew.
        for (int run = 0; run < 2; ++run) {
            user.caption.clear();
            EXPECT_EQ(ctrl->Report(0, folder.get(), empty.get(), empty.get(), nullptr, &result),
                      com::S_OK);
            EXPECT_EQ(result, 5);
            EXPECT_EQ(user.caption, "Report Generator") << run;
        }
    }
    com::CoUninitialize();
    wxEvtHandler::RemoveFilter(&user);
    EXPECT_EQ(user.caption, "Report Generator");
    EXPECT_EQ(wxTheApp, nullptr);
}

}  // namespace
