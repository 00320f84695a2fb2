// The wizard started the way the resource editor host starts it: from a popup menu of the
// catalog tree, typed into with real key events on an X server of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include "create_ctrl.h"
#include "platform/com.h"
#include "platform/gui/testing.h"
#include "platform/registry.h"
#include "plentor/plentor.h"
#include "test_support.h"
#include "user_hand.h"

MIRABUS_GUI_TEST_ENVIRONMENT();

namespace {

namespace com = platform::com;
namespace fs = std::filesystem;
namespace reg = platform::registry;

using usertest::ClickAt;
using usertest::OnWindowThread;
using usertest::PlayUser;
using usertest::WaitFor;
using usertest::WaitForFlag;
using usertest::Xdo;

// ---- what the window thread answers about the wizard ----

wxDialog* Wizard() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->IsShown() && dialog->IsModal() &&
            dialog->GetTitle() == "Report Generator") {
            return dialog;
        }
    }
    return nullptr;
}

wxWindow* ActivePage() {
    wxDialog* wizard = Wizard();
    if (wizard == nullptr) {
        return nullptr;
    }
    for (wxWindow* child : wizard->GetChildren()) {
        if (auto* book = dynamic_cast<wxSimplebook*>(child)) {
            return book->GetCurrentPage();
        }
    }
    return nullptr;
}

/// The dialog id of the page shown, 0 while none is.
int ActivePageId() {
    wxWindow* page = ActivePage();
    long id = 0;
    return page != nullptr && page->GetName().Mid(4).ToLong(&id) ? static_cast<int>(id) : 0;
}

std::string EditText(int id) {
    wxWindow* page = ActivePage();
    auto* edit = page != nullptr ? dynamic_cast<wxTextCtrl*>(page->FindWindow(id)) : nullptr;
    return edit != nullptr ? edit->GetValue().utf8_string() : std::string("<no edit>");
}

/// The screen point in the middle of a control of the page shown (or of a wizard button).
wxPoint Middle(int id) {
    wxWindow* page = ActivePage();
    wxWindow* w = page != nullptr ? page->FindWindow(id) : nullptr;
    if (w == nullptr && Wizard() != nullptr) {
        w = Wizard()->FindWindow(id);
    }
    if (w == nullptr) {
        return wxPoint(-1, -1);
    }
    wxRect r = w->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

/// What a failed step left open is closed, so the loops end.
void CloseWizard() {
    if (wxDialog* wizard = Wizard()) {
        wizard->EndModal(wxID_CANCEL);
    }
}

bool ButtonUsable(int id) {
    wxDialog* wizard = Wizard();
    auto* b = wizard != nullptr ? dynamic_cast<wxButton*>(wizard->FindWindow(id)) : nullptr;
    return b != nullptr && b->IsShown() && b->IsEnabled();
}

class HostMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        fs::copy(MIRABUS_SAMPLES_DIR "/Types", dir_ / "Types", fs::copy_options::recursive);
        // Each test is a first use: no stored preferences.
        reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus\\Tamvel");
        ASSERT_EQ(testsupport::run({COM_TOOL_COMREG, QUIRRAM_LIBRARY}), 0);
        ASSERT_TRUE(com::SUCCEEDED(com::CoInitialize(nullptr)));
        frame_ = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(500, 500));
    }
    void TearDown() override {
        if (frame_ != nullptr) {
            frame_->Destroy();
        }
        platform::gui::testkit::processPendingEvents();
        com::CoUninitialize();
        testsupport::run({COM_TOOL_COMREG, "-u", QUIRRAM_LIBRARY});
    }

    /// Clicks into an edit of the page shown, selects what it holds and types `text` over it,
    /// key by key; then checks that every key arrived and the page stayed.
    void TypeInto(int id, const std::string& text) {
        int page = OnWindowThread(ActivePageId);
        ClickAt(OnWindowThread([id] { return Middle(id); }));
        Xdo({"key", "--delay", "50", "ctrl+a"});
        Xdo({"type", "--delay", "60", "--", text});
        bool typed = WaitFor([id, text] { return EditText(id) == text; });
        EXPECT_TRUE(typed) << "edit " << id << " holds \""
                           << OnWindowThread([id] { return EditText(id); }) << "\"";
        EXPECT_EQ(OnWindowThread(ActivePageId), page) << "the keys moved the wizard on";
    }

    void PressButton(int id) {
        ASSERT_TRUE(WaitFor([id] { return ButtonUsable(id); })) << "button " << id;
        int page = OnWindowThread(ActivePageId);
        ClickAt(OnWindowThread([id] { return Middle(id); }));
        if (id == wxID_FORWARD) {
            ASSERT_TRUE(WaitFor([page] { return ActivePageId() != page; })) << "Next on " << page;
        }
    }

    /// From the Welcome page shown to the written report: the output folder, Next through
    /// every option page, a start page typed on the Server page, the run and Finish.
    void WalkTheWizard(const std::string& output) {
        ASSERT_TRUE(WaitFor([] { return ActivePageId() == 202; })) << "no wizard came";
        TypeInto(204, output);
        // Return in the edit goes on, as Next does.
        Xdo({"key", "Return"});
        ASSERT_TRUE(WaitFor([] { return ActivePageId() == 204; })) << "Return did not go on";
        while (OnWindowThread(ActivePageId) != 208 && !::testing::Test::HasFailure()) {
            PressButton(wxID_FORWARD);
        }
        ASSERT_EQ(OnWindowThread(ActivePageId), 208);
        TypeInto(233, "start.html");
        PressButton(wxID_FORWARD);
        ASSERT_EQ(OnWindowThread(ActivePageId), 209);
        PressButton(wxID_FORWARD);
        ASSERT_EQ(OnWindowThread(ActivePageId), 210);
        PressButton(wxID_APPLY);
        ASSERT_TRUE(WaitFor([] { return Wizard() == nullptr; })) << "Finish did not close it";
    }

    testsupport::TempDir dir_;
    wxFrame* frame_ = nullptr;
};

TEST_F(HostMenu, TheCatalogTreesReportCommandKeepsEveryKey) {
    com::CLSID clsid;
    com::guidFromString(plentor::kClassId, &clsid);
    com::ComPtr<com::IDispatch> control;
    ASSERT_EQ(plentor::ControlWindow::create(clsid, frame_, 101, wxRect(0, 0, 480, 480),
                                             wxBORDER_SIMPLE, "VarselTamvel", control.put()),
              com::S_OK);
    const std::string types = dir_ / "Types";
    std::vector<com::Variant> args{com::Variant(std::string_view(types))};
    com::Variant opened;
    ASSERT_EQ(com::callMethod(control.get(), 11, args, &opened), com::S_OK);
    auto* window = dynamic_cast<plentor::ControlWindow*>(frame_->FindWindow(101));
    ASSERT_NE(window, nullptr);
    std::atomic<bool> menuShown{false};
    window->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        menuShown = true;
        e.Skip();
    });
    frame_->Show();
    const std::string output = dir_ / "out/run2";

    PlayUser(
        [&] {
            // A right click on the catalog, the top row of the tree, and Report... from its menu.
            wxPoint row = OnWindowThread([window] {
                auto* tree = dynamic_cast<wxTreeCtrl*>(window->FindWindow(plentor::kTreeId));
                wxTreeItemIdValue cookie;
                wxTreeItemId top = tree->GetFirstChild(tree->GetRootItem(), cookie);
                wxRect r;
                tree->GetBoundingRect(top, r, true);
                return tree->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
            });
            ClickAt(row, 3);
            ASSERT_TRUE(WaitForFlag(menuShown)) << "no menu came";
            Xdo({"key", "--delay", "100", "Down", "Return"});
            WalkTheWizard(output);
        },
        CloseWizard);

    EXPECT_TRUE(fs::exists(output + "/start.html"));
    // Nothing went anywhere the user did not type.
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(dir_ / "out")) {
        made.push_back(e.path().filename().string());
    }
    EXPECT_EQ(made, std::vector<std::string>{"run2"});
    reg::Key key;
    std::string stored;
    ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine)
                  .open("SOFTWARE\\Mirabus\\Tamvel\\SnapIns\\Quenvar.Quirram.1\\Preferences",
                        reg::kRead, key),
              reg::kSuccess);
    key.readText("OutputFolder", &stored);
    EXPECT_EQ(stored, output);
}

// A host that runs the report inside its menu's command handler, while the menu is still the
// toolkit's current popup: the wizard keeps the keys all the same.
TEST_F(HostMenu, AReportRunInsideAMenuCommandKeepsEveryKey) {
    auto ctrl = snapintest::CreateQuirramCtrl();
    ASSERT_TRUE(ctrl);
    frame_->Show();
    std::atomic<bool> menuShown{false};
    frame_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        menuShown = true;
        e.Skip();
    });
    constexpr int kReport = wxID_HIGHEST + 1;
    frame_->Bind(
        wxEVT_MENU,
        [&](wxCommandEvent&) {
            const std::string types = dir_ / "Types";
            com::Bstr folder{std::string_view(types)};
            com::Bstr empty(std::string_view(""));
            int32_t result = 0;
            ctrl->Report(0, folder.get(), empty.get(), empty.get(), nullptr, &result);
        },
        kReport);
    const std::string output = dir_ / "out/run3";

    PlayUser(
        [&] {
            OnWindowThread([&] {
                wxTheApp->CallAfter([&] {
                    wxMenu menu;
                    menu.Append(kReport, "&Report...");
                    frame_->PopupMenu(&menu, wxPoint(20, 20));
                });
                return true;
            });
            ASSERT_TRUE(WaitForFlag(menuShown)) << "no menu came";
            Xdo({"key", "--delay", "100", "Down", "Return"});
            ASSERT_TRUE(WaitFor([] { return ActivePageId() == 202; })) << "no wizard came";
            TypeInto(204, output);
            // The host edit of the same page, once hosting is asked for.
            ClickAt(OnWindowThread([] { return Middle(241); }));
            TypeInto(242, "http://reports.example/x");
            WalkTheWizard(output);
        },
        CloseWizard);

    EXPECT_TRUE(fs::exists(output + "/start.html"));
}

}  // namespace
