// The host started in process on a copy of the samples: call order, panes, enabling, closing,
// placement and a whole-catalog report through a registered snap-in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <wx/aui/auibar.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "command_ids.h"
#include "host_start.h"
#include "main_frame.h"
#include "platform/com.h"
#include "platform/gui/gui.h"
#include "platform/gui/testing.h"
#include "platform/gui/testing/layout.h"
#include "platform/registry.h"
#include "plentor/plentor.h"
#include "settings.h"
#include "tamvel_strings.h"
#include "tamvel_view.h"
#include "test_snapin_setup.h"

// Starts the host inside the test process against a private copy of the sample types, then checks
// what its window, menus, tools and control do. Registry values decide how a start goes, so tests
// that need another setup write them before calling startHost(). After that a test moves the
// control's selection by row label or sends synthetic toolkit events, and reads back the control's
// call log, the status bar, enabled states and recorded message boxes. Pending events are pumped
// by hand because no main loop runs in between. The frame and control pointers hold only until the
// frame closes.
MIRABUS_GUI_TEST_ENVIRONMENT();

namespace tamvel {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
namespace com = platform::com;

/// The toolkit's assertions seen while a test records them.
std::vector<std::string>& assertsSeen() {
    // Static storage, because the toolkit's assertion handler is a plain function pointer: the
    // lambda installed as one cannot capture a local vector. The list therefore outlives a test
    // and has to be cleared before it is used.
    static std::vector<std::string> seen;
    return seen;
}

// Gives a test its own folder and registry state, plus helpers to start, query and close the host.
// GoogleTest builds a new fixture object for each test, so the fields start empty, while registry
// keys and environment variables belong to the process and have to be reset in SetUp().
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() replaces the six X characters in place and creates the folder, so it needs the
        // string's writable buffer and not a constant.
        std::string t = (fs::temp_directory_path() / "tamvel-host-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        // Links in the temporary path are resolved once here, because the tests compare paths as
        // plain text.
        dir_ = fs::canonical(t).string();
        fs::create_directories(dir_ + "/platform");
        // A copy, because tests remove and create catalog files in it. The recursive option is
        // needed to bring the subfolders along.
        fs::copy(MIRABUS_SAMPLES_DIR "/Types", dir_ + "/platform/Types",
                 fs::copy_options::recursive);
        fs::create_directories(dir_ + "/run");
        // The final 1 replaces a value inherited from the session, so the process gets a runtime
        // folder that belongs to this test.
        setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
        auto hklm = reg::Key::root(reg::Hive::LocalMachine);
        // Keys written by an earlier test would shape this start, so both trees go first. The
        // results are not looked at: a tree that is not there yet must not stop the test.
        hklm.deleteTree("SOFTWARE\\Mirabus");
        reg::Key::root(reg::Hive::CurrentUser).deleteTree("Software\\Quenvar.Tamvel");
        reg::Key key;
        ASSERT_EQ(hklm.create("SOFTWARE\\Mirabus", reg::kAllAccess, key), reg::kSuccess);
        // The host appends "/Types" to this path to get its first catalog folder, which the call
        // order test checks in the log.
        key.setText("Mirabus Path", dir_ + "/platform");
    }
    // The order matters: the frame closes while its HostStart still exists, then the HostStart
    // goes, and the folder is removed last, when the program no longer needs its files.
    void TearDown() override {
        closeFrame();
        start_.reset();
        fs::remove_all(dir_);
    }
    // Registry values and control scripts meant to affect the start must be set before this call.
    // Afterwards frame_ and control_ are filled in.
    void startHost() {
        start_ = std::make_unique<HostStart>();
        // Anything but Window means that there is no frame to test, so a start that is expected to
        // fail cannot go through this helper.
        ASSERT_EQ(start_->run({}, [] {}), HostStart::Outcome::Window);
        frame_ = start_->frame();
        ASSERT_NE(frame_, nullptr);
        platform::gui::testkit::processPendingEvents();
        // The cast gives null both when no window has this id and when the window is of another
        // class, so the one assertion below covers both.
        control_ = dynamic_cast<plentor::ControlWindow*>(frame_->FindWindow(IDC_PLENTOR));
        ASSERT_NE(control_, nullptr);
    }
    // Can be called again after the frame is gone, as TearDown() does after a test that closed it:
    // the frame is asked for anew from start_ and a null one is skipped.
    void closeFrame() {
        if (start_ && start_->frame()) {
            // A busy view holds the frame open, so a test that failed halfway through a busy state
            // could otherwise keep it from closing.
            start_->frame()->view()->state().busy = 0;
            // With true the close cannot be vetoed. The toolkit destroys a frame later and not
            // within Close(), hence the pumping of events that follows.
            start_->frame()->Close(true);
            platform::gui::testkit::processPendingEvents();
        }
        frame_ = nullptr;
    }
    bool menuEnabled(int id) {
        // Menu states are otherwise refreshed in idle time. Forcing the update here makes the
        // answer fit the current selection and not the last idle pass.
        frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return frame_->GetMenuBar()->FindItem(menuIdOf(id))->IsEnabled();
    }
    /// The tool's state as the tool bar shows it after its next update.
    bool toolEnabled(int id) {
        // Asks for the update that an idle pass would make, so the test need not wait for one.
        frame_->toolBar()->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        return frame_->toolBar()->GetToolEnabled(menuIdOf(id));
    }
    // Gives the logged call ids in order. Those with id 15 are dropped unless withResize is set,
    // so that a test can compare the order of the others: a log of 11, 15, 39 gives 11, 39.
    std::vector<com::DISPID> callIds(bool withResize) {
        std::vector<com::DISPID> ids;
        for (const auto& c : control_->callLog()) {
            if (withResize || c.id != 15) {
                ids.push_back(c.id);
            }
        }
        return ids;
    }

    std::string dir_;
    // Owns the running host. The two pointers below own nothing: they point into its window tree
    // and must not be used once the frame has closed.
    std::unique_ptr<HostStart> start_;
    CMainFrame* frame_ = nullptr;
    plentor::ControlWindow* control_ = nullptr;
};

TEST_F(HostTest, StartsInTheCallOrderOfTheControl) {
    startHost();
    // Only the beginning of the log is fixed: one call 11, four of 39, two of 10 and one of 38.
    // What follows them is left open.
    std::vector<com::DISPID> expected = {11, 39, 39, 39, 39, 10, 10, 38};
    std::vector<com::DISPID> ids = callIds(false);
    // Cuts a longer log to the eight expected entries. The minimum keeps a shorter log from being
    // padded with zeros: five calls stay five and fail the comparison as they are.
    ids.resize(std::min(ids.size(), expected.size()));
    EXPECT_EQ(ids, expected);
    const auto& log = control_->callLog();
    // This reads the unfiltered log, so no other call, not even one with id 15, may come before
    // the one that passes the folder.
    EXPECT_EQ(log.front().args, std::vector<std::string>{dir_ + "/platform/Types"});
    std::vector<std::string> types;
    // The whole log is walked here, not just its first eight entries, so a further call 39 later
    // in the start would fail the comparison below.
    for (const auto& c : log) {
        if (c.id == 39) {
            types.push_back(c.args.at(0));
        }
    }
    EXPECT_EQ(types, (std::vector<std::string>{"16", "15", "17", "18"}));
    EXPECT_EQ(frame_->GetTitle(), "Quenvar Talvo Resource Editor");
    // Nothing stored: the first start is maximised.
    EXPECT_TRUE(frame_->IsMaximized());
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1), "Active set: None");
    EXPECT_EQ(frame_->GetMenuBar()->FindItem(menuIdOf(ID_APP_ABOUT))->GetItemLabelText(),
              "About Quenvar Talvo Resource Editor...");
}

TEST_F(HostTest, TheFirstWindowShowsItsToolsAndPromptsWholeAndTheToolBarDocks) {
    startHost();
    // The first start is maximised. The tools and prompts must also fit the smaller restored
    // window, so that is the one measured.
    frame_->Maximize(false);
    platform::gui::testkit::processPendingEvents();
    wxStatusBar* bar = frame_->GetStatusBar();
    wxRect message;
    ASSERT_TRUE(bar->GetFieldRect(0, message));
    for (int id : {ID_ADD_FOLDER, ID_NEW_FILE_SET, ID_OPEN_CATALOG, ID_TRANSLATE, ID_COPY,
                   ID_CATALOG_PROPERTIES}) {
        SCOPED_TRACE(id);
        std::string prompt = LoadString(id);
        // Only the part before the line feed is measured. A text without one stays whole, since
        // find() then gives npos and substr() takes everything.
        prompt = prompt.substr(0, prompt.find('\n'));
        EXPECT_LE(bar->GetTextExtent(prompt).x, message.width);
    }
    wxAuiToolBar* tools = frame_->toolBar();
    for (size_t i = 0; i < tools->GetToolCount(); ++i) {
        SCOPED_TRACE(i);
        // A tool that does not fit is cut off at the end of the bar, so the tools are checked one
        // by one and the trace gives the index of the failing one.
        EXPECT_TRUE(tools->GetToolFitsByIndex(static_cast<int>(i)));
    }
    wxAuiPaneInfo& pane = frame_->docking().GetPane(tools);
    EXPECT_TRUE(pane.IsToolbar());
    EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP);
    EXPECT_TRUE(pane.IsLeftDockable() && pane.IsRightDockable() && pane.IsTopDockable() &&
                pane.IsBottomDockable());

    // The pointer over a tool shows its prompt; off the tools the pane is as it was.
    wxAuiToolBarItem* open = tools->FindTool(menuIdOf(ID_OPEN_CATALOG));
    ASSERT_NE(open, nullptr);
    wxMouseEvent over(wxEVT_MOTION);
    // Three pixels inside the tool's corner, to be clear of its edge. The event goes straight to
    // the handler, so the real pointer does not matter.
    over.SetPosition(tools->GetToolRect(open->GetId()).GetPosition() + wxPoint(3, 3));
    tools->GetEventHandler()->ProcessEvent(over);
    EXPECT_EQ(bar->GetStatusText(0), "Opens an existing catalog.");
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    tools->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(bar->GetStatusText(0), "Ready");

    // Docked at the bottom it lies between the view and the status bar.
    pane.Bottom();
    // Changing the pane's description moves nothing by itself; Update() lays the window out again.
    // The pane is then looked up afresh to read the result.
    frame_->docking().Update();
    platform::gui::testkit::processPendingEvents();
    EXPECT_EQ(frame_->docking().GetPane(tools).dock_direction, wxAUI_DOCK_BOTTOM);
    // GetBottom() is the last row inside a rectangle. A view of height 100 at 0 ends at 99 and a
    // tool bar right below it starts at 100, which passes.
    EXPECT_GE(tools->GetRect().GetTop(), frame_->view()->GetRect().GetBottom());
    // The command switches the tool bar's state. It is shown at this point, so one command has to
    // hide it.
    wxCommandEvent toggle(wxEVT_MENU, menuIdOf(ID_VIEW_TOOLBAR));
    frame_->ProcessWindowEvent(toggle);
    EXPECT_FALSE(frame_->docking().GetPane(tools).IsShown());
}

TEST_F(HostTest, EveryDisabledToolLooksPlainlyDisabled) {
    // New Catalog's disabled picture kept its white page white: only its badge faded.
    startHost();
    wxAuiToolBar* tools = frame_->toolBar();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // Pictures may be partly transparent, so the bar's face colour is what shows through them and
    // what "invisible" is measured against.
    const int back[3] = {face.Red(), face.Green(), face.Blue()};
    int checked = 0;
    for (size_t i = 0; i < tools->GetToolCount(); ++i) {
        wxAuiToolBarItem* tool = tools->FindToolByIndex(static_cast<int>(i));
        if (tool->GetKind() == wxITEM_SEPARATOR) {
            continue;
        }
        SCOPED_TRACE(platform::gui::utf8Of(tool->GetShortHelp()));
        ++checked;
        wxImage live = tool->GetBitmapFor(tools).ConvertToImage();
        wxImage dead = tool->GetDisabledBitmapFor(tools).ConvertToImage();
        // The loops below read both pictures at the same coordinates, so different sizes have to
        // end the test here.
        ASSERT_EQ(live.GetSize(), dead.GetSize());
        // Both as the bar shows them, over its face; compared where the tool draws.
        auto shown = [&](const wxImage& image, int x, int y, int channel) {
            // Blends the pixel over the bar's face; a picture without alpha counts as opaque. A
            // channel of 0 with alpha 51 over a face of 240 gives 0 * 0.2 + 240 * 0.8 = 192.
            const double a = image.HasAlpha() ? image.GetAlpha(x, y) / 255.0 : 1.0;
            // The image data is packed red, green, blue, three bytes to a pixel, row after row.
            const unsigned char* p = image.GetData() + 3 * (y * image.GetWidth() + x);
            return p[channel] * a + back[channel] * (1 - a);
        };
        double apart = 0, showing = 0, colour = 0;
        int drawn = 0;
        for (int y = 0; y < live.GetHeight(); ++y) {
            for (int x = 0; x < live.GetWidth(); ++x) {
                // Pixels that are fully transparent in the live picture are left out; as empty
                // background they would pull the averages down.
                if (live.HasAlpha() && live.GetAlpha(x, y) == 0) {
                    continue;
                }
                ++drawn;
                // Per pixel the channel that differs most counts. With a live pixel of 200, 60,
                // 60, a disabled one of 150, 150, 150 and a face of 240, most is 90, mostShowing
                // is 90 and the spread from low to high is 0, a pure grey.
                double most = 0, mostShowing = 0, low = 255, high = 0;
                for (int c = 0; c < 3; ++c) {
                    const double d = shown(dead, x, y, c);
                    most = std::max(most, std::abs(shown(live, x, y, c) - d));
                    mostShowing = std::max(mostShowing, std::abs(d - back[c]));
                    low = std::min(low, d);
                    high = std::max(high, d);
                }
                apart += most;
                showing += mostShowing;
                // The spread is kept as a maximum and not a sum, so a single coloured pixel is
                // enough to fail the picture.
                colour = std::max(colour, high - low);
            }
        }
        // Keeps the divisions below from dividing by zero and catches a tool whose picture draws
        // nothing.
        ASSERT_GT(drawn, 0);
        // Grey, clearly apart from the live picture, and still there to be seen.
        EXPECT_LE(colour, 8.0);
        // An average over the drawn pixels, on the scale of 0 to 255. If half of a picture stayed
        // unchanged, the other half would have to differ by 44 to reach it.
        EXPECT_GE(apart / drawn, 22.0);
        EXPECT_GE(showing / drawn, 12.0);
    }
    // Separators are not counted. Adding or removing a tool changes this number, and it also
    // proves that the loop did look at tools.
    EXPECT_EQ(checked, 13);
}

TEST_F(HostTest, TheFirstWindowFitsTheScreenWithTheDesktopsLargerFonts) {
    startHost();
    frame_->Maximize(false);
    platform::gui::testkit::processPendingEvents();
    // The client area leaves out what the desktop reserves, such as panels, so the window must not
    // reach under those either.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(frame_->GetRect()))
        << frame_->GetRect().x << "," << frame_->GetRect().y << " " << frame_->GetSize().x << "x"
        << frame_->GetSize().y << " on " << area.width << "x" << area.height;
    // The faults are joined into one string so that a failure prints them in full and not just
    // their number.
    EXPECT_EQ(platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(*frame_)), "");
    // The lock panes' texts, shown while their keys are on.
    wxStatusBar* bar = frame_->GetStatusBar();
    const struct {
        int pane;
        const char* text;
    } kLocks[] = {{2, "CAP"}, {3, "NUM"}, {4, "SCRL"}};
    for (const auto& lock : kLocks) {
        SCOPED_TRACE(lock.text);
        wxRect pane;
        ASSERT_TRUE(bar->GetFieldRect(lock.pane, pane));
        EXPECT_LE(bar->GetTextExtent(lock.text).x, pane.width);
    }
    // Each returned text becomes a failure of its own, so one run reports them together.
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

TEST_F(HostTest, MissingPlatformFolderLeavesTheProgramUsable) {
    reg::Key key;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).open("SOFTWARE\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    // Replaces the path set by SetUp(), and has to do so before the start, which takes its folder
    // from it.
    key.setText("Mirabus Path", dir_ + "/nowhere");
    startHost();
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1), "Active set: None");
    // The folder is still derived from the stored path although it does not exist. The view thus
    // has a folder to begin a dialog in, and Open Catalog stays enabled.
    EXPECT_EQ(frame_->view()->catalogFolder(), dir_ + "/nowhere/Types");
    EXPECT_TRUE(menuEnabled(ID_OPEN_CATALOG));
    EXPECT_FALSE(menuEnabled(ID_PROPERTIES));
}

TEST_F(HostTest, WithoutAMirabusPathTheCatalogDialogsAreOff) {
    // The platform key is there without its path: the dialogs have no folder to start in, and
    // their commands looked live but did nothing.
    reg::Key key;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).open("SOFTWARE\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    // Only the value goes and the key stays, which is a different case from a path that leads
    // nowhere.
    ASSERT_EQ(key.deleteValue("Mirabus Path"), reg::kSuccess);
    {
        // The message comes up during the start, so the recorder has to be in place before
        // startHost().
        platform::gui::testkit::MessageBoxRecorder boxes;
        startHost();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  "The platform folder is not set: \"Mirabus Path\" under "
                  "HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus is missing.");
    }
    // Without the path no "/Types" is appended to nothing: the folder is empty, and that goes
    // together with the two disabled dialog commands below.
    EXPECT_EQ(frame_->view()->catalogFolder(), "");
    EXPECT_FALSE(menuEnabled(ID_OPEN_CATALOG));
    EXPECT_FALSE(menuEnabled(ID_NEW_CATALOG));
    EXPECT_FALSE(toolEnabled(ID_OPEN_CATALOG));
    EXPECT_TRUE(menuEnabled(ID_REFRESH_CATALOG));
}

TEST_F(HostTest, FailedStartupCheckEndsTheStart) {
    plentor::Script failing;
    failing.startupCheck = 1;
    // The control does not exist before the start, so the script is handed over in advance for the
    // one that the start creates.
    plentor::ControlWindow::setInitialScript(failing);
    // startHost() cannot be used here, since it insists on an outcome with a window.
    start_ = std::make_unique<HostStart>();
    HostStart::Outcome outcome = start_->run({}, [] {});
    // Put back right after the run and before the check, because the initial script is shared by
    // the process and would make the next test's start fail too.
    plentor::ControlWindow::setInitialScript({});
    EXPECT_EQ(outcome, HostStart::Outcome::CheckFailed);
}

TEST_F(HostTest, SelectionDrivesThePaneAndTheRules) {
    startHost();
    // These checks have to stay ahead of the first selectByLabel(): they cover the state in which
    // no row has been selected.
    EXPECT_FALSE(menuEnabled(ID_PROPERTIES));  // no selection yet
    EXPECT_FALSE(menuEnabled(ID_COPY));
    EXPECT_FALSE(toolEnabled(ID_REMOVE_TOOLBAR));
    EXPECT_FALSE(toolEnabled(ID_SAVE_ALL));
    EXPECT_FALSE(toolEnabled(ID_PROPERTIES_TOOLBAR));
    EXPECT_TRUE(toolEnabled(ID_OPEN_CATALOG));
    ASSERT_TRUE(control_->selectByLabel("hollen"));
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1), "Active set: hollen");
    EXPECT_TRUE(menuEnabled(ID_COPY));
    EXPECT_TRUE(menuEnabled(ID_SAVE_ALL));  // scope 3
    EXPECT_FALSE(menuEnabled(ID_ADD_FOLDER));
    EXPECT_TRUE(menuEnabled(ID_PROPERTIES));
    EXPECT_TRUE(toolEnabled(ID_SAVE_ALL));
    // The same menu item changes both its state and its text with the selection, so both are
    // looked at for this row.
    ASSERT_TRUE(control_->selectByLabel("Formats"));
    EXPECT_FALSE(menuEnabled(ID_NEW));  // the formats of the standard set
    EXPECT_EQ(frame_->GetMenuBar()->FindItem(menuIdOf(ID_NEW))->GetItemLabelText(),
              "New Format...");
    ASSERT_TRUE(control_->selectByLabel("stdtypes"));  // the standard set, scope 0
    EXPECT_FALSE(menuEnabled(ID_SAVE_ALL));
}

// The toolkit sizes a menu before the frame hears that it opens: a text set only then was cut
// off at the menu's edge. The texts follow the selection while no menu is open.
TEST_F(HostTest, MenuTextsFollowTheSelectionBeforeAMenuOpens) {
    startHost();
    // "Formats" comes twice, so the texts have to change back as well and not only once.
    const struct {
        const char* row;
        const char* newText;
        const char* removeText;
    } kCases[] = {
        {"Formats", "New Format...", "Remove"},
        {"hollen", "New...", "Remove"},
        {"Formats", "New Format...", "Remove"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(control_->selectByLabel(c.row));
        platform::gui::testkit::processPendingEvents();
        // An idle event is all that is sent here. No menu opens, so the new texts can only come
        // from the selection and the idle pass.
        wxIdleEvent idle;
        frame_->ProcessWindowEvent(idle);
        auto text = [this](int id) {
            return frame_->GetMenuBar()->FindItem(menuIdOf(id))->GetItemLabelText().ToStdString();
        };
        EXPECT_EQ(text(ID_NEW), c.newText);
        EXPECT_EQ(text(ID_REMOVE), c.removeText);
    }
}

TEST_F(HostTest, AClippedActiveSetShowsItsNameAsTheTipOfItsPane) {
    startHost();
    frame_->Show();
    platform::gui::testkit::processPendingEvents();
    wxStatusBar* bar = frame_->GetStatusBar();
    wxRect pane;
    ASSERT_TRUE(bar->GetFieldRect(1, pane));
    // The bar's own tips clashed with the pane's: the toolkit stopped at an assertion.
    wxAssertHandler_t previous = wxSetAssertHandler(
        [](const wxString& file, int line, const wxString&, const wxString& cond, const wxString&) {
            // The handler only notes the assertion and returns, so the test goes on and reports
            // what was noted at the end.
            assertsSeen().push_back(file.ToStdString() + ":" + std::to_string(line) + " " +
                                    cond.ToStdString());
        });
    assertsSeen().clear();
    // At 300 characters the name is far wider than the pane, so it is clipped there and needs a
    // tip.
    const std::string longName(300, 's');
    // The order is part of the test: the empty set follows clipped names, so a tip left over from
    // the case before would show.
    const struct {
        std::string set;
        std::string tip;
    } cases[] = {
        {"short", ""},
        {longName, longName},
        {"ab:" + longName, "ab:" + longName},  // a colon of the name is no label's
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set.substr(0, 8));
        frame_->view()->onActiveSet(c.set.empty() ? "" : dir_ + "/" + c.set, 0);
        // Two points, both 2 pixels inside the pane once the offset below is taken off. For a pane
        // at 100, 0 of 200 by 20 they are 102, 2 and 297, 17, as the right bottom corner is 299,
        // 19.
        for (const wxPoint at : {pane.GetPosition() + wxSize(4, 4), pane.GetRightBottom()}) {
            wxMouseEvent motion(wxEVT_MOTION);
            motion.SetPosition(at - wxSize(2, 2));
            motion.SetEventObject(bar);
            bar->ProcessWindowEvent(motion);
            EXPECT_EQ(platform::gui::fromWx(bar->GetToolTipText()), c.tip);
        }
    }
    // The handler belongs to the whole process, so it is put back before the result is judged.
    wxSetAssertHandler(previous);
    EXPECT_EQ(assertsSeen(), std::vector<std::string>{});
}

TEST_F(HostTest, TheActiveSetPaneShowsANameOnOneLine) {
    // A line feed in the set's name showed only the name's first line.
    startHost();
    frame_->view()->onActiveSet(dir_ + "/set\nname", 0);
    EXPECT_EQ(platform::gui::utf8Of(frame_->GetStatusBar()->GetStatusText(1)),
              "Active set: set\\nname");
    // An update or idle pass may write the pane's text again, so it is checked a second time after
    // both.
    frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxIdleEvent idle;
    frame_->ProcessWindowEvent(idle);
    EXPECT_EQ(platform::gui::utf8Of(frame_->GetStatusBar()->GetStatusText(1)),
              "Active set: set\\nname");
}

TEST_F(HostTest, CommandsReachTheControlAndFailuresAreShown) {
    startHost();
    ASSERT_TRUE(control_->selectByLabel("Network Variable Types"));
    // Drops what the start and the selection logged, so that the first entry below comes from the
    // refresh.
    control_->clearLog();
    platform::gui::testkit::MessageBoxRecorder boxes;
    wxCommandEvent refresh(wxEVT_MENU, menuIdOf(ID_REFRESH_CATALOG));
    frame_->ProcessWindowEvent(refresh);
    ASSERT_FALSE(callIds(false).empty());
    EXPECT_EQ(callIds(false).front(), 29);
    EXPECT_TRUE(boxes.boxes.empty());
    // The control edits nothing: a paste is refused and the host says so.
    ASSERT_TRUE(control_->selectByLabel("hollen"));
    // Makes the control's call 31 fail. The save command is expected to run into it, and the host
    // has to turn the failure into its own message.
    control_->script().fail = {31};
    wxCommandEvent save(wxEVT_MENU, menuIdOf(ID_SAVE_ALL));
    frame_->ProcessWindowEvent(save);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Failed to save.");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    // A disabled command does nothing, also when its event comes.
    control_->clearLog();
    // "hollen" is still selected and Add Folder is disabled for it. The event is sent directly, so
    // the handler and not the menu has to hold it back.
    wxCommandEvent add(wxEVT_MENU, menuIdOf(ID_ADD_FOLDER));
    frame_->ProcessWindowEvent(add);
    EXPECT_TRUE(callIds(false).empty());
}

TEST_F(HostTest, RefreshKeepsTheSelectionTheRulesActOn) {
    startHost();
    ASSERT_TRUE(control_->selectByLabel("SNVT_amp"));
    platform::gui::testkit::MessageBoxRecorder boxes;
    wxCommandEvent refresh(wxEVT_MENU, menuIdOf(ID_REFRESH_CATALOG));
    frame_->ProcessWindowEvent(refresh);
    // The view keeps its own record of the selection, and the enabling rules work on that. A
    // refresh must not leave it empty or on another row.
    EXPECT_EQ(frame_->view()->state().selection.text2, "SNVT_amp");
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1), "Active set: stdtypes");
    ASSERT_TRUE(menuEnabled(ID_OPEN));
    wxCommandEvent openItem(wxEVT_MENU, menuIdOf(ID_OPEN));
    frame_->ProcessWindowEvent(openItem);
    // The control shows the item; nothing failed.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.substr(0, 8), "SNVT_amp");
}

TEST_F(HostTest, RefreshOfACatalogThatWentAwaySaysWhyAndLeavesNothingToActOn) {
    // The rows of the removed catalog stayed with their commands enabled, and the box said
    // only that the refresh failed.
    startHost();
    ASSERT_TRUE(control_->selectByLabel("hollen"));
    ASSERT_TRUE(menuEnabled(ID_PROPERTIES));
    ASSERT_TRUE(menuEnabled(ID_COPY));
    const std::string types = dir_ + "/platform/Types";
    // Only the catalog file goes. The folder itself stays, which is why the reason below speaks of
    // a folder without a catalog.
    fs::remove(types + "/vesk.cat");
    platform::gui::testkit::MessageBoxRecorder boxes;
    wxCommandEvent refresh(wxEVT_MENU, menuIdOf(ID_REFRESH_CATALOG));
    frame_->ProcessWindowEvent(refresh);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::string why = types + ": The folder holds no catalog (vesk.cat).";
    EXPECT_EQ(boxes.boxes[0].text, "Failed to refresh the catalog.\n\n" + why);
    // Selecting by label doubles as a check that the row exists. It also makes this row the
    // selection under which the commands below are tested.
    EXPECT_TRUE(control_->selectByLabel("No catalog is open (" + why + ")"));
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1), "Active set: None");
    for (int id : {ID_PROPERTIES, ID_COPY, ID_SEARCH, ID_ADD_FOLDER, ID_CATALOG_PROPERTIES}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(menuEnabled(id));
    }
    // Put back, the catalog comes back with the next refresh.
    fs::copy_file(MIRABUS_SAMPLES_DIR "/Types/vesk.cat", types + "/vesk.cat");
    frame_->ProcessWindowEvent(refresh);
    // Still the one box from the failed refresh: a refresh that succeeds adds none.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(control_->selectByLabel("hollen"));
    EXPECT_TRUE(menuEnabled(ID_PROPERTIES));
}

TEST_F(HostTest, F1OpensTheHelpTopicOfTheProgram) {
    startHost();
    std::vector<std::pair<std::string, int>> asked;
    // The handler fills a local vector by reference, so it must be replaced before this test
    // returns. That is why the old one goes back ahead of the first ASSERT.
    auto previous = platform::gui::setHelpHandler([&](const std::string& file, int context) {
        asked.emplace_back(file, context);
        return true;
    });
    wxKeyEvent f1(wxEVT_CHAR_HOOK);
    f1.m_keyCode = WXK_F1;
    // The key is sent to the control and not to the frame, as when the control has the focus. A
    // key hook event travels up the window hierarchy, which lets the program answer it.
    f1.SetEventObject(control_);
    control_->GetEventHandler()->ProcessEvent(f1);
    wxCommandEvent topics(wxEVT_MENU, menuIdOf(ID_HELP_FINDER));
    frame_->ProcessWindowEvent(topics);
    platform::gui::setHelpHandler(std::move(previous));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].second, kHelpTopicF1);
    EXPECT_EQ(asked[0].first, programPath() + ".chm");
    EXPECT_EQ(asked[1].second, 0);
}

TEST_F(HostTest, SizeReachesTheControlTwice) {
    startHost();
    control_->clearLog();
    wxSizeEvent size(wxSize(300, 200));
    frame_->view()->GetEventHandler()->ProcessEvent(size);
    ASSERT_GE(control_->callLog().size(), 2u);
    // One size event gives two calls with different widths: 300 by 200 arrives first as 299 by 200
    // and then as 300 by 200.
    EXPECT_EQ(control_->callLog()[0].args, (std::vector<std::string>{"299", "200"}));
    EXPECT_EQ(control_->callLog()[1].args, (std::vector<std::string>{"300", "200"}));
    wxSizeEvent zero(wxSize(0, 0));
    control_->clearLog();
    frame_->view()->GetEventHandler()->ProcessEvent(zero);
    // For an empty view the first width is 0 and not -1, so the reduced width does not go below
    // zero.
    EXPECT_EQ(control_->callLog()[0].args, (std::vector<std::string>{"0", "0"}));
}

TEST_F(HostTest, CloseWaitsWhileBusyAndForTheControlsConsent) {
    startHost();
    frame_->view()->state().busy = 1;
    // Close() without force can be refused. Events are pumped before the check, so a frame that
    // was only waiting to be destroyed would already be gone.
    frame_->Close();
    platform::gui::testkit::processPendingEvents();
    ASSERT_NE(start_->frame(), nullptr);
    frame_->view()->state().busy = 0;
    // Now the view is free and the control's call 32 fails, which the host has to take as a
    // refusal to close.
    control_->script().fail = {32};
    frame_->Close();
    platform::gui::testkit::processPendingEvents();
    ASSERT_NE(start_->frame(), nullptr);
    control_->script().fail.clear();
    frame_->Close();
    platform::gui::testkit::processPendingEvents();
    EXPECT_EQ(start_->frame(), nullptr);
    // The frame has been destroyed, so the pointer is dropped. TearDown() asks start_ for the
    // frame and finds none to close.
    frame_ = nullptr;
    // A maximised frame is stored so that the next start is maximised again.
    EXPECT_TRUE(startMaximised());
}

TEST_F(HostTest, StoredPlacementIsUsed) {
    writeFramePlacement(30, 40, 700, 500, false);
    startHost();
    EXPECT_FALSE(frame_->IsMaximized());
    EXPECT_EQ(frame_->GetSize(), wxSize(700, 500));
    frame_->SetSize(35, 45, 720, 510);
    // Closing stores the placement, so it has to come before the values are read back. Only the
    // size and the maximised state are compared, not the position.
    closeFrame();
    FramePlacement p = readFramePlacement();
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 510);
    EXPECT_FALSE(startMaximised());
}

TEST_F(HostTest, APlacementStoredOnALargerScreenOpensOnThisOne) {
    // Its right part, with the close button and the active set's pane, lay beyond the screen.
    writeFramePlacement(2000, 1500, 3070, 2000, false);
    startHost();
    EXPECT_FALSE(frame_->IsMaximized());
    // The stored rectangle would end at 5070 by 3500. The whole window has to lie within the
    // screen, not just its corner.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(frame_->GetRect()))
        << frame_->GetRect().x << "," << frame_->GetRect().y << " " << frame_->GetSize().x << "x"
        << frame_->GetSize().y << " on " << area.width << "x" << area.height;
}

TEST_F(HostTest, ReportWithoutSnapInLeavesTheProgramUsable) {
    // Deletes only the subtree below the platform key, so "Mirabus Path" stays and the catalog
    // still opens.
    reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus\\Tamvel");
    startHost();
    ASSERT_TRUE(control_->selectByLabel("Catalog " + dir_ + "/platform/Types"));
    platform::gui::testkit::MessageBoxRecorder boxes;
    wxCommandEvent report(wxEVT_MENU, plentor::kReportCommand);
    control_->ProcessWindowEvent(report);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("snap-in is missing"), std::string::npos);
    // A report that fails must release the busy state as well, or the frame could no longer be
    // closed.
    EXPECT_EQ(frame_->view()->state().busy, 0);
    EXPECT_TRUE(menuEnabled(ID_ADD_FOLDER));
}

TEST_F(HostTest, OpenCatalogThroughTheFileDialog) {
    // A second catalog, and a folder whose catalog does not parse.
    fs::create_directories(dir_ + "/other");
    fs::create_directories(dir_ + "/broken");
    // The unnamed stream is closed at the end of the statement, so the cut-off text is on disk
    // before the host reads it.
    std::ofstream(dir_ + "/broken/vesk.cat") << "<catalog";
    std::string other = dir_ + "/other";
    startHost();
    // The control lists the folder's files in a fresh catalog.
    ASSERT_TRUE(control_->createCatalog(other));
    // Creating the other catalog changes what the control shows. Going back makes the sample
    // folder the one that a failed open must leave in place.
    ASSERT_TRUE(control_->openCatalog(dir_ + "/platform/Types"));
    platform::gui::testkit::MessageBoxRecorder boxes;
    std::string pick;
    std::vector<FileDialogRequest> asked;
    // Stands in for the dialog: it records the request and answers with pick, which it holds by
    // reference, so setting the variable before an event chooses the next file.
    frame_->view()->setFileDialogHandler([&](const FileDialogRequest& r, std::string* path) {
        asked.push_back(r);
        *path = pick;
        return true;
    });

    wxCommandEvent open(wxEVT_MENU, menuIdOf(ID_OPEN_CATALOG));
    pick = dir_ + "/broken/vesk.cat";
    frame_->ProcessWindowEvent(open);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The box says which catalog did not open and why.
    EXPECT_EQ(boxes.boxes[0].text,
              "Failed to get the details of the selected catalog.\n\n" + dir_ +
                  "/broken: The catalog file vesk.cat cannot be read: it is cut short (its XML "
                  "ends before it is complete).");
    EXPECT_EQ(control_->catalogFolder(), dir_ + "/platform/Types");

    pick = dir_ + "/nowhere/vesk.cat";
    frame_->ProcessWindowEvent(open);
    // The count is unchanged: a choice in a folder that does not exist adds no box and leaves the
    // open catalog alone.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(control_->catalogFolder(), dir_ + "/platform/Types");

    // The catalog file is found whatever the case of the chosen name.
    pick = other + "/VESK.CAT";
    frame_->ProcessWindowEvent(open);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(control_->catalogFolder(), other);
    // A new catalog lists no folder yet.
    EXPECT_TRUE(control_->selectByLabel("Catalog " + other));
    EXPECT_FALSE(control_->selectByLabel("stdtypes"));
    // One request for each of the three commands, including the two whose choice could not be
    // opened.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].title, "Open Catalog");
    EXPECT_EQ(asked[0].initialFolder, dir_ + "/platform/Types");
}

TEST_F(HostTest, CatalogFoldersOfAnyNameOpenThroughTheToolkitsFileDialog) {
    startHost();
    for (const auto& c : platform::gui::testkit::kUnusualNames) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir_ + "/" + c.bytes;
        fs::create_directories(folder);
        ASSERT_TRUE(control_->createCatalog(folder));
        // The new catalog is left again, so that opening it through the dialog is a real change
        // and not a repeat.
        ASSERT_TRUE(control_->openCatalog(dir_ + "/platform/Types"));
        platform::gui::testkit::MessageBoxRecorder boxes;
        wxCommandEvent open(wxEVT_MENU, menuIdOf(ID_OPEN_CATALOG));
        // The toolkit's own dialog is used here, not the view's handler. The macro runs the
        // command and lets the given answer act on the modal dialog that opens.
        wxTEST_DIALOG(frame_->ProcessWindowEvent(open),
                      platform::gui::testkit::PickFile(folder + "/vesk.cat"));
        // The streamed text is evaluated only when the check fails, and then there is at least one
        // box to read.
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        EXPECT_EQ(control_->catalogFolder(), folder);
        // The catalog's row reads as the folder's name.
        ASSERT_TRUE(control_->selectByLabel("Catalog " + folder));
        auto* tree = platform::gui::findControl<wxTreeCtrl>(control_, plentor::kTreeId);
        ASSERT_NE(tree, nullptr);
        // Compares what the tree displays. selectByLabel() alone would not show that the name's
        // bytes survived the conversion to the toolkit's text.
        EXPECT_EQ(tree->GetItemText(tree->GetSelection()),
                  wxString::FromUTF8(("Catalog " + folder).c_str()));
    }
}

TEST_F(HostTest, NewCatalogOnTheProposedNameOpensTheCatalogThere) {
    const std::string types = dir_ + "/platform/Types";
    std::ifstream in(types + "/vesk.cat", std::ios::binary);
    // The file is read byte for byte, with {} as the end of the stream, so that the end of the
    // test can tell whether it was rewritten.
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    startHost();
    // A question would be answered with Yes and still be recorded, so the empty list below shows
    // that none was asked.
    platform::gui::testkit::MessageBoxRecorder boxes(wxYES);
    // The dialog proposes "Vesk.cat"; the folder's catalog is "vesk.cat".
    frame_->view()->setFileDialogHandler([&](const FileDialogRequest& r, std::string* path) {
        *path = r.initialFolder + "/" + r.proposedName;
        return true;
    });
    control_->clearLog();
    wxCommandEvent create(wxEVT_MENU, menuIdOf(ID_NEW_CATALOG));
    frame_->ProcessWindowEvent(create);
    EXPECT_TRUE(boxes.boxes.empty());
    // A single call 11, the one that passes the folder at the start: the existing catalog is
    // opened and nothing is created.
    EXPECT_EQ(callIds(false), std::vector<com::DISPID>{11});
    EXPECT_EQ(control_->catalogFolder(), types);
    std::ifstream after(types + "/vesk.cat", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), before);
}

TEST_F(HostTest, WholeCatalogReportThroughTheSnapIn) {
    // Registered before the start, after SetUp() has emptied the registry tree. The call returns a
    // text that is empty on success, so a failure prints its reason.
    ASSERT_EQ(plentor::testing::registerTestSnapIn(dir_ + "/report"), "");
    plentor::testing::OpenerRecorder opener(dir_ + "/bin");

    startHost();
    ASSERT_TRUE(control_->selectByLabel("tessaro"));
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(1), "Active set: tessaro");
    // The selection moves from one set to the catalog's row, because the report is to cover the
    // whole catalog.
    ASSERT_TRUE(control_->selectByLabel("Catalog " + dir_ + "/platform/Types"));
    wxCommandEvent report(wxEVT_MENU, plentor::kReportCommand);
    control_->ProcessWindowEvent(report);

    // If the snap-in was not called there is no file, the line stays empty and the comparison
    // below fails.
    std::ifstream call(dir_ + "/report/report-call.txt");
    std::string line;
    std::getline(call, line);
    EXPECT_EQ(line, "0|" + dir_ + "/platform/Types|||enu");
    // Each of these sets must have its own folder with output, which shows that the report went
    // beyond the set selected before.
    for (const char* set : {"stdtypes", "hollen", "vx200", "tessaro"}) {
        EXPECT_TRUE(fs::exists(dir_ + "/report/" + set + "/nvs.xml")) << set;
    }
    EXPECT_EQ(opener.firstOpened(), dir_ + "/report/index.html");
    EXPECT_EQ(frame_->view()->state().busy, 0);
}

}  // namespace
}  // namespace tamvel
