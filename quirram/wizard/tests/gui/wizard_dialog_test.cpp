// The wizard's window under a real display: every page by its control ids, to a finished report.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include "long_choice.h"
#include "obudyn/obudyn.h"
#include "obudyn/testing.h"
#include "platform/gui/testing.h"
#include "platform/gui/testing/layout.h"
#include "platform/registry.h"
#include "quirram/wizard/sheet.h"
#include "sheet_fixture.h"
#include "test_support.h"
#include "wizard_dialog.h"

// Drives the wizard's window page by page: the tests set controls, hand their handlers the events
// a user would cause, and compare what the window, the sheet behind it and the stored preferences
// then hold. The fixture makes the request first, then the dialog on its sheet, then starts the
// sheet and shows the first page. The report runs on a worker thread, so a test joins that thread
// and then processes pending events before it reads the finished log. Message boxes are recorded,
// and the toolkit's file and folder dialogs are answered by hooks.
MIRABUS_GUI_TEST_ENVIRONMENT();

namespace wizardtest {
namespace {

using platform::gui::findControl;
using platform::gui::testkit::MessageBoxRecorder;
using platform::gui::testkit::processPendingEvents;

// The full label, not just the name before the blank, is what the preferences are asked with for
// this set's options.
const char* const kSet = "mine 80:00:01:00:00:00:00:00-3";

// Picks an entry of the sets list as a click would: selected, then its event handled.
void PickSetAt(CLongChoice* sets, int index) {
    // SetSelection sends no event of its own. Without the one built below, the control would show
    // the new set while the page kept the former one.
    sets->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, CPageUser::kSets);
    event.SetEventObject(sets);
    event.SetInt(index);
    sets->GetEventHandler()->ProcessEvent(event);
    processPendingEvents();
}

// The fixture for a request with one set and two known languages. Derived fixtures add their sets
// or change the title in their constructors, which run before SetUp uses either.
struct Wizard : SheetFixture {
    void SetUp() override {
        SheetFixture::SetUp();
        state->Add(kSet, "/t/mine");
        languages.rows = {{0x64657500, "deu", "German"}, {0x66726100, "fra", "French"}};
        // The title enters here, ahead of the dialog, which is built on the sheet and has to find
        // the request in place.
        Make(&window).Report(1, "/cat", "/t/mine", "", 0, "", title, nullptr, nullptr);
        dialog = new CWizardDialog(*sheet, window);
        sheet->Start();
        dialog->RefreshPage();
        dialog->Show();
        processPendingEvents();
    }
    void TearDown() override {
        // The worker is joined while the dialog still exists, since the lines it logs are shown
        // there. Destroy only marks a top-level window for deletion; the pending events must run
        // for it to go before the base fixture is taken down.
        window.Close();
        sheet->JoinWorker();
        dialog->Destroy();
        processPendingEvents();
        SheetFixture::TearDown();
    }

    template <class T>
    T* Control(int id) {
        // The search covers the active page alone, because ids repeat between pages: 202 is on
        // each of them and 227 on two. A miss is recorded as a failure and null is returned, so
        // the test itself goes on.
        T* control = findControl<T>(dialog->GetActivePanel(), id);
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }
    void Press(int buttonId) {
        // The search covers the whole dialog, so this presses the wizard's own buttons as well as
        // a page's, such as Add on the languages page.
        auto* button = findControl<wxButton>(dialog, buttonId);
        ASSERT_NE(button, nullptr);
        // A hand-made event would reach the handler of a disabled button too, so the state a real
        // click depends on is checked first. A failed assertion leaves only this helper; the
        // caller's next check of the page then shows that nothing moved.
        ASSERT_TRUE(button->IsEnabled()) << "button " << buttonId;
        wxCommandEvent event(wxEVT_BUTTON, buttonId);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        processPendingEvents();
    }
    // SetValue changes the box silently, so the event follows by hand. Unlike Press, this does not
    // run pending events; a caller that needs what they bring processes them itself.
    void Check(int id, bool value) {
        auto* box = Control<wxCheckBox>(id);
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(box);
        event.SetInt(value);
        box->GetEventHandler()->ProcessEvent(event);
    }
    // The index goes both to the list and into the event, so a handler may read either. Pending
    // events are again left to the caller.
    void Choose(int id, int index) {
        auto* list = Control<wxListBox>(id);
        list->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, id);
        event.SetEventObject(list);
        event.SetInt(index);
        list->GetEventHandler()->ProcessEvent(event);
    }
    // The answer comes from the sheet and not from the window. Each call also takes the snapshot,
    // so a test leaves a picture for every page it asks about.
    int Active() {
        Snapshot();
        return sheet->GetActivePage().GetDialogId();
    }
    // With QUIRRAM_SCREENSHOTS naming a folder, each page shown is saved there for review.
    void Snapshot() {
        const char* folder = std::getenv("QUIRRAM_SCREENSHOTS");
        if (folder == nullptr) {
            return;
        }
        // Refresh only marks the window as stale and Update paints it at once. Without them the
        // copy below could hold the page as it was before the last change.
        dialog->Refresh();
        dialog->Update();
        processPendingEvents();
        wxWindowDC source(dialog);
        wxSize size = dialog->GetSize();
        wxBitmap bitmap(size);
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0);
        // A bitmap has to be released from its device context before it can be saved.
        target.SelectObject(wxNullBitmap);
        bitmap.SaveFile(
            wxString::Format("%s/page%d.png", folder, sheet->GetActivePage().GetDialogId()),
            wxBITMAP_TYPE_PNG);
    }
    // The id must belong to a button of the dialog, as the result of the search is used unchecked.
    // A button can be enabled and yet hidden, which is why Shown is asked separately.
    bool Enabled(int buttonId) { return findControl<wxButton>(dialog, buttonId)->IsEnabled(); }
    bool Shown(int buttonId) { return findControl<wxButton>(dialog, buttonId)->IsShown(); }

    // Short enough for the explanation to keep its standard height, which one of the tests relies
    // on.
    std::string title = "resource file set /t/mine";
    CWxReportUi window;
    CWizardDialog* dialog = nullptr;
};

// A request whose title (a set deep in a long folder) fills more than the explanation's box.
struct WizardWithLongTitle : Wizard {
    WizardWithLongTitle() {
        // Set in the constructor because SetUp passes the title on to the request; a test body
        // would come too late.
        title =
            "configuration property UCPT_aRatherLongConfigurationPropertyName of resource "
            "file set /home/someone/projects/plant/controllers/Types/manufacturer/device/"
            "device and all that it refers to in the other sets of the catalog";
    }
};

int ExplanationStandardHeight(wxWindow* panel) {
    // Dialog units scale with the panel's font, so these 60 units stay the right measure when the
    // tests run with larger fonts.
    return panel->ConvertDialogToPixels(wxSize(0, 60)).y;
}

TEST_F(Wizard, AShortExplanationKeepsItsStandardSize) {
    wxWindow* text = Control<wxTextCtrl>(control::kExplanation);
    EXPECT_EQ(text->GetSize().y, ExplanationStandardHeight(dialog->GetActivePanel()));
}

TEST_F(WizardWithLongTitle, ALongExplanationGrowsRatherThanHideItsEnd) {
    wxWindow* text = Control<wxTextCtrl>(control::kExplanation);
    wxWindow* label = Control<wxStaticText>(CPageWelcome::kLocationLabel);
    EXPECT_GT(text->GetSize().y, ExplanationStandardHeight(dialog->GetActivePanel()));
    // The page's controls make room for it.
    EXPECT_LE(text->GetRect().GetBottom(), label->GetRect().GetTop());
}

TEST_F(WizardWithLongTitle, EveryPageFitsWithTheDesktopsLargerFonts) {
    testsupport::TempDir out;
    MessageBoxRecorder boxes;
    // The pages in their order to the end of the run, each with the choice that shows most of
    // its controls enabled.
    const struct {
        int page;
        std::function<void(Wizard&)> fill;
    } kPages[] = {
        {dialog::kWelcome,
         [&](Wizard& w) {
             // Without an output folder Next stays disabled, and the walk would end on this page.
             w.Control<wxTextCtrl>(CPageWelcome::kOutputFolder)->SetValue(out.path());
             w.Check(CPageWelcome::kHosting, true);
             // The page handles the tick before the host is typed in.
             processPendingEvents();
             w.Control<wxTextCtrl>(CPageWelcome::kHost)->SetValue("www.example.com");
         }},
        {dialog::kUser, [](Wizard&) {}},
        {dialog::kLanguages, [](Wizard& w) { w.Choose(CPageLanguages::kKnown, 0); }},
        {dialog::kTools, [](Wizard&) {}},
        {dialog::kAutoDependencies, [](Wizard&) {}},
        {dialog::kServer, [](Wizard&) {}},
        {dialog::kFinish, [](Wizard&) {}},
        {dialog::kProgress, [](Wizard& w) { w.sheet->JoinWorker(); }},
    };
    // Each page is filled, settled and measured before Next leaves it. On the progress page the
    // fill joins the worker, so the events processed after it bring the whole log into the window
    // before its layout is judged.
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.page);
        ASSERT_EQ(Active(), page.page);
        page.fill(*this);
        processPendingEvents();
        EXPECT_EQ(platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(*dialog)),
                  "");
        // The progress page is the last one and has no Next button to press.
        if (page.page != dialog::kProgress) {
            Press(CWizardDialog::kNextButton);
        }
    }
    // Each text returned is one failure of the run with larger fonts, reported here as this test's
    // own.
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

TEST_F(Wizard, TheExplanationReadsAsThePagesOwnText) {
    auto* text = Control<wxTextCtrl>(control::kExplanation);
    auto* label = Control<wxStaticText>(CPageWelcome::kLocationLabel);
    EXPECT_EQ(text->GetBackgroundColour(), dialog->GetActivePanel()->GetBackgroundColour());
    EXPECT_EQ(text->GetForegroundColour(), label->GetForegroundColour());
    // Dark text on a light page, or light on a dark one: never the page's colour for both.
    auto brightness = [](const wxColour& c) { return (c.Red() + c.Green() + c.Blue()) / 3; };
    // Brightness is the mean of the three channels, from 0 to 255. Black on white differs by 255
    // and passes; a grey of 120 on one of 200 differs by 80 and fails.
    EXPECT_GT(
        std::abs(brightness(text->GetForegroundColour()) - brightness(text->GetBackgroundColour())),
        100);
}

TEST_F(Wizard, EveryPageCarriesItsControlIds) {
    // The ids are written out as numbers, so a changed constant in a page class fails here instead
    // of changing both sides of the comparison.
    const std::map<int, std::vector<int>> ids = {
        {dialog::kWelcome, {202, 204, 205, 206, 241, 242, 245}},
        {dialog::kUser, {202, 209, 213, 215, 216, 217, 218}},
        {dialog::kLanguages, {202, 220, 222, 223, 224, 226, 227}},
        {dialog::kTools, {202, 227, 228, 229, 230, 231}},
        {dialog::kAutoDependencies, {202, 232}},
        {dialog::kServer, {202, 233, 236, 237, 238}},
        {dialog::kFinish, {202, 235, 243}},
        {dialog::kProgress, {202, 240}},
    };
    for (const auto& [page, controls] : ids) {
        for (int id : controls) {
            // Each page's own panel is searched, since a search of the whole dialog could find a
            // repeated id on another page.
            EXPECT_NE(dialog->GetPagePanel(page)->FindWindow(id), nullptr)
                << "page " << page << " control " << id;
        }
    }
}

// A catalog of hundreds of sets, one of a name far longer than the page is wide.
struct WizardWithManySets : Wizard {
    static constexpr const char* kLongSet =
        "wwmm-a-manufacturer-folder-of-a-rather-long-name-for-its-devices "
        "80:00:01:00:00:00:00:00-3";
    WizardWithManySets() {
        // Added in an order of their own: the list shows them by name.
        for (int i = 599; i >= 0; --i) {
            // The remainder keeps the number to two hex digits: 599 % 256 is 87, which gives
            // set599 the field 57. Set343 gets the same field, so the names alone tell such sets
            // apart.
            state->Add(
                wxString::Format("set%03d 80:00:01:%02X:00:00:00:00-3", i, i % 256).ToStdString(),
                wxString::Format("set%03d", i).ToStdString());
        }
        state->Add(kLongSet, "wide");
    }
    void ToSetsPage() {
        // The folder is what enables Next on the first page; Press would fail without it.
        Control<wxTextCtrl>(CPageWelcome::kOutputFolder)->SetValue(out.path());
        processPendingEvents();
        Press(CWizardDialog::kNextButton);
        ASSERT_EQ(Active(), dialog::kUser);
    }
    // On the sets page, the user picks the set with the longest name from the list.
    void PickLongSet(CLongChoice** picked) {
        // The picked control goes out through the pointer because gtest's fatal assertions need a
        // function returning void. It is written only at the end, so after a failure the caller's
        // pointer stays null; callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop there.
        ToSetsPage();
        auto* sets = Control<CLongChoice>(CPageUser::kSets);
        ASSERT_NE(sets, nullptr);
        // The second argument asks for a match in case as well.
        const int index = sets->FindString(kLongSet, true);
        ASSERT_NE(index, wxNOT_FOUND);
        PickSetAt(sets, index);
        *picked = sets;
    }
    testsupport::TempDir out;
};

TEST_F(WizardWithManySets, TheSetsListHoldsEverySetByName) {
    ToSetsPage();
    auto* sets = Control<CLongChoice>(CPageUser::kSets);
    ASSERT_NE(sets, nullptr);
    std::vector<std::string> expected;
    for (const auto& set : state->sets) {
        expected.push_back(set->GetLabel());
    }
    // The sets were added in falling order, so the sorted copy differs from the order in the
    // state. Sorted, the fixture's own "mine" set comes first, then set000 to set599, and the long
    // name last.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> shown;
    for (unsigned i = 0; i < sets->GetCount(); ++i) {
        shown.push_back(sets->GetString(i).ToStdString());
    }
    EXPECT_EQ(shown, expected);
    // The first entry is selected without any click, and the page must already agree with it, as
    // checked below.
    EXPECT_EQ(sets->GetSelection(), 0);

    // Keys move through the list as through the toolkit's choice, and the page follows.
    auto& page = static_cast<CPageUser&>(sheet->GetActivePage());
    EXPECT_EQ(page.GetCurrentSet(), expected[0]);
    // From index 0 the keys lead to 1, then 2, then back to 1, which is set000.
    for (int key : {WXK_DOWN, WXK_DOWN, WXK_UP}) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.SetEventObject(sets);
        sets->GetEventHandler()->ProcessEvent(down);
        processPendingEvents();
    }
    EXPECT_EQ(sets->GetSelection(), 1);
    EXPECT_EQ(page.GetCurrentSet(), expected[1]);
}

// Sets named by files of any name: the list shows each name as the file system names it.
struct WizardWithUnusualNames : WizardWithManySets {
    // The file names' bytes (UTF-8), without blanks: a set's name ends at its first blank.
    static constexpr const char* kNames[] = {"plain", "caf\xc3\xa9", "A&B<'q'>\"x\"\xc3\xa9",
                                             "\xe2\x82\xac\xce\xa9"};
    // Every label has the same ending, so only the name can tell these sets apart.
    static std::string Label(const char* name) {
        return std::string(name) + " 80:00:02:00:00:00:00:00-3";
    }
    WizardWithUnusualNames() {
        // The base fixture's constructor has already added its hundreds of sets, so these names
        // are looked up within a long list.
        for (const char* name : kNames) {
            state->Add(Label(name), name);
        }
    }
};

TEST_F(WizardWithUnusualNames, TheSetsListShowsNamesAsTheFileSystemNamesThem) {
    ToSetsPage();
    auto* sets = Control<CLongChoice>(CPageUser::kSets);
    ASSERT_NE(sets, nullptr);
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        // The state keeps a name as bytes and the control shows it as characters: "caf\xc3\xa9" is
        // five bytes there and four characters here. The page is therefore compared with the bytes
        // and the control with the converted text.
        const wxString shown = wxString::FromUTF8(Label(name).c_str());
        const int index = sets->FindString(shown, true);
        ASSERT_NE(index, wxNOT_FOUND);
        // Picked there, it is that set whose options the page shows.
        PickSetAt(sets, index);
        EXPECT_EQ(static_cast<CPageUser&>(sheet->GetActivePage()).GetCurrentSet(), Label(name));
        EXPECT_EQ(sets->GetValue(), shown);
    }
}

// Escape on the open sets list closes the list, as the toolkit's own lists do: the wizard stays
// on its page.
TEST_F(WizardWithManySets, EscapeOnTheOpenSetsListClosesOnlyTheList) {
    ToSetsPage();
    auto* sets = Control<CLongChoice>(CPageUser::kSets);
    ASSERT_NE(sets, nullptr);
    dialog->Show();
    processPendingEvents();
    sets->SetFocus();
    sets->Popup();
    ASSERT_TRUE(sets->IsPopupShown());
    // This event reaches the focused control first and then travels up to its parents, and a
    // wxDialog takes Escape there as Cancel. The list has to use it up, or the wizard would be
    // cancelled along with it.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(sets);
    sets->GetEventHandler()->ProcessEvent(escape);
    processPendingEvents();
    EXPECT_FALSE(sets->IsPopupShown());
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(Active(), dialog::kUser);
}

// The window grows for the longest name: it was fitted before the page had its list, and the
// name was cut off in the control.
TEST_F(WizardWithManySets, TheLongestNameShowsWholeInTheControlAndItsPopup) {
    // At the display's right edge, where growing would push it past.
    const wxRect area = wxDisplay(0u).GetClientArea();
    // GetRight is the last column inside the area, hence the 1. With an area ending at column 1919
    // and a window 500 wide, x is 1420 and the window's own last column is 1919.
    dialog->Move(area.GetRight() + 1 - dialog->GetSize().x, area.y);
    processPendingEvents();
    // Taken on the first page, before the list of sets has had any part in the window's size.
    const wxSize before = dialog->GetSize();
    CLongChoice* sets = nullptr;
    ASSERT_NO_FATAL_FAILURE(PickLongSet(&sets));
    EXPECT_EQ(static_cast<CPageUser&>(sheet->GetActivePage()).GetCurrentSet(), kLongSet);

    const int text = sets->GetTextExtent(kLongSet).x;
    EXPECT_GE(sets->GetTextArea().width, text);
    // The two have different parents, so their edges can be compared only in screen coordinates.
    EXPECT_LE(sets->GetScreenRect().GetRight(),
              dialog->GetActivePanel()->GetScreenRect().GetRight());
    // The width must really grow, while the height may stay as it was. Staying inside the area
    // then means that the window has moved left.
    EXPECT_GT(dialog->GetSize().x, before.x);
    EXPECT_GE(dialog->GetSize().y, before.y);
    EXPECT_TRUE(area.Contains(dialog->GetScreenRect())) << "grown past the display's edge";

    sets->Popup();
    processPendingEvents();
    wxWindow* rows = sets->GetPopupControl()->GetControl();
    ASSERT_TRUE(rows->IsShownOnScreen());
    // The rows start their texts where the control does; the scroll bar is beside them.
    EXPECT_GE(rows->GetClientSize().x, sets->GetTextArea().x + text);
    sets->Dismiss();
    processPendingEvents();
}

TEST_F(WizardWithManySets, TheLongestNameKeepsTheWindowOnASmallScreenWithLargerFonts) {
    CLongChoice* sets = nullptr;
    ASSERT_NO_FATAL_FAILURE(PickLongSet(&sets));
    EXPECT_EQ(platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(*dialog)), "");
    // A name cut off in the control reads whole as its tip; with a larger font on a small
    // screen this one is.
    const bool cut = sets->GetTextArea().width < sets->GetTextExtent(kLongSet).x;
    // The comparison binds both runs: with the plain font the name has to fit, and with the larger
    // one it has to be cut. The tip is therefore examined only in the second case.
    EXPECT_EQ(cut, !platform::gui::testkit::largeFontRun().empty());
    if (cut) {
        ASSERT_NE(sets->GetToolTip(), nullptr);
        EXPECT_EQ(sets->GetToolTip()->GetTip(), kLongSet);
    }
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

TEST_F(Wizard, WalksEveryPageAndFinishesAReport) {
    testsupport::TempDir out;
    MessageBoxRecorder boxes;
    // Welcome: nothing goes on without an output folder.
    EXPECT_FALSE(Shown(CWizardDialog::kBackButton) && Enabled(CWizardDialog::kBackButton));
    EXPECT_FALSE(Enabled(CWizardDialog::kNextButton));
    // What is typed goes to the output folder, the first thing the page asks for.
    EXPECT_EQ(wxWindow::FindFocus(), Control<wxTextCtrl>(CPageWelcome::kOutputFolder));
    EXPECT_EQ(Control<wxChoice>(CPageWelcome::kTarget)->GetStringSelection(), "XML");
    Control<wxTextCtrl>(CPageWelcome::kOutputFolder)->SetValue(out.path());
    processPendingEvents();
    EXPECT_TRUE(Enabled(CWizardDialog::kNextButton));
    EXPECT_FALSE(Control<wxCheckBox>(CPageWelcome::kShowAll)->IsEnabled());
    Press(CWizardDialog::kNextButton);

    ASSERT_EQ(Active(), dialog::kUser);
    EXPECT_EQ(Control<wxItemContainerImmutable>(CPageUser::kSets)->GetStringSelection(), kSet);
    EXPECT_TRUE(Control<wxRadioButton>(CPageUser::kLocal)->GetValue());
    Press(CWizardDialog::kNextButton);

    ASSERT_EQ(Active(), dialog::kLanguages);
    EXPECT_EQ(Control<wxListBox>(CPageLanguages::kKnown)->GetCount(), 2u);
    EXPECT_FALSE(Control<wxButton>(CPageLanguages::kAdd)->IsEnabled());
    // The known languages appear by name and not in the order of the rows: German was given first,
    // yet index 0 is French, as the preferred list shows after Add.
    Choose(CPageLanguages::kKnown, 0);
    EXPECT_TRUE(Control<wxButton>(CPageLanguages::kAdd)->IsEnabled());
    Press(CPageLanguages::kAdd);
    EXPECT_EQ(Control<wxListBox>(CPageLanguages::kPreferred)->GetString(0), "French");
    Press(CWizardDialog::kNextButton);

    ASSERT_EQ(Active(), dialog::kTools);
    EXPECT_TRUE(Control<wxRadioButton>(CPageTools::kLinkStandard)->GetValue());
    EXPECT_FALSE(Control<wxTextCtrl>(CPageTools::kLocation)->IsEnabled());
    Press(CWizardDialog::kNextButton);

    ASSERT_EQ(Active(), dialog::kAutoDependencies);
    Check(CPageAutoDependencies::kAutoDependencies, false);
    Press(CWizardDialog::kNextButton);

    ASSERT_EQ(Active(), dialog::kServer);
    // An empty start page blocks Next in the same way as a missing output folder does on the first
    // page. The name typed afterwards returns in the opened path and in the stored preferences.
    Control<wxTextCtrl>(CPageServer::kRootIndex)->SetValue("");
    processPendingEvents();
    EXPECT_FALSE(Enabled(CWizardDialog::kNextButton));
    Control<wxTextCtrl>(CPageServer::kRootIndex)->SetValue("start.html");
    processPendingEvents();
    Press(CWizardDialog::kNextButton);

    ASSERT_EQ(Active(), dialog::kFinish);
    EXPECT_FALSE(Control<wxCheckBox>(CPageFinish::kLaunchEditor)->IsEnabled());
    // This choice makes the run end by opening the start page, which the recorded opener shows
    // below.
    Check(CPageFinish::kLaunchBrowser, true);
    Press(CWizardDialog::kNextButton);

    ASSERT_EQ(Active(), dialog::kProgress);
    EXPECT_TRUE(Shown(CWizardDialog::kFinishButton));
    EXPECT_FALSE(Shown(CWizardDialog::kNextButton));
    // Joining ends the worker, but the window learns of that only through events still waiting.
    // Both steps are needed before Finish can be expected to be enabled.
    sheet->JoinWorker();
    processPendingEvents();
    EXPECT_TRUE(Enabled(CWizardDialog::kFinishButton));
    // Enter finishes: the keyboard is on Finish, not on the Next button that went away.
    EXPECT_EQ(dialog->GetDefaultItem(),
              findControl<wxButton>(dialog, CWizardDialog::kFinishButton));
    EXPECT_EQ(wxWindow::FindFocus(), findControl<wxButton>(dialog, CWizardDialog::kFinishButton));
    std::string log = platform::gui::fromWx(Control<wxTextCtrl>(CPageProgress::kLog)->GetValue());
    // A result of 0 from rfind limited to position 0 means that the log starts with this text. The
    // last line written stands first because the log shows the newest line on top.
    EXPECT_EQ(log.rfind("08:31:05 Done.\n", 0), 0u) << log;
    EXPECT_EQ(opener.opened, (std::vector<std::string>{out.path() + "/start.html"}));
    Press(CWizardDialog::kFinishButton);
    EXPECT_EQ(sheet->GetResult(), WizardResult::Finished);

    // A new object reads the preferences as they were stored, independently of the sheet's copy.
    // The language is kept as its code "fra", not as the name shown in the list.
    CPersist stored;
    EXPECT_EQ(stored.GetOutputFolder(), out.path());
    EXPECT_EQ(stored.GetLanguages(), "fra");
    EXPECT_EQ(stored.GetRootIndex(), "start.html");
    EXPECT_FALSE(stored.GetAutoDependencies());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Wizard, TheLogShowsEveryLineNewestFirstWhileTheyCome) {
    auto* log =
        findControl<wxTextCtrl>(dialog->GetPagePanel(dialog::kProgress), CPageProgress::kLog);
    ASSERT_NE(log, nullptr);
    // Rounds of lines from another thread, the window catching up after each, and a burst of
    // many lines that arrive before the window gets to show any.
    for (int lines : {1, 3, 2, 2000}) {
        std::thread worker([&] {
            for (int i = 0; i < lines; ++i) {
                sheet->LogV(0, "line " + std::to_string(i) + " of " + std::to_string(lines));
            }
        });
        // The thread is joined before any event is processed, so all lines of a round are waiting
        // together when the window first looks at them.
        worker.join();
        processPendingEvents();
        std::string expected = sheet->GetLog().GetText();
        // The sheet's log ends lines with "\r\n" and the text control gives back "\n". Erasing one
        // character at the match drops the "\r" alone, so "a\r\nb" becomes "a\nb".
        for (size_t at = expected.find("\r\n"); at != std::string::npos;
             at = expected.find("\r\n", at)) {
            expected.erase(at, 1);
        }
        ASSERT_EQ(platform::gui::fromWx(log->GetValue()), expected) << lines;
    }
    // A new run clears the log first.
    sheet->GetLog().Clear();
    // Just this one line may remain, so the window has to notice that the log was emptied and not
    // add to the text it already shows.
    sheet->LogV(0, "again");
    processPendingEvents();
    EXPECT_EQ(platform::gui::fromWx(log->GetValue()), "08:31:05 again\n");
}

TEST_F(Wizard, ATextThePreferencesCannotHoldIsRefusedByNameAndCharacter) {
    MessageBoxRecorder boxes;
    Control<wxTextCtrl>(CPageWelcome::kOutputFolder)->SetValue("/tmp/x");
    Check(CPageWelcome::kHosting, true);
    auto* host = Control<wxTextCtrl>(CPageWelcome::kHost);
    // This letter is outside ASCII but within Latin-1, so it must pass without a message.
    host->SetValue(wxString::FromUTF8("h\xc3\xb4te"));
    processPendingEvents();
    EXPECT_TRUE(boxes.boxes.empty());
    // Pasted: refused whole, and the edit keeps what it held.
    host->SetValue(
        wxString::FromUTF8("price 5\xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d \xce\xa9"));
    processPendingEvents();
    // The pasted text holds several characters that do not fit, yet there is one message, and it
    // names the first of them.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "The host cannot hold the character \"\xe2\x82\xac\" (U+20AC): the preferences "
              "keep Latin-1 text only.");
    EXPECT_EQ(host->GetValue(), wxString::FromUTF8("h\xc3\xb4te"));
    Press(CWizardDialog::kNextButton);
    // The preferences hold Latin-1 bytes: the letter typed as C3 B4 in UTF-8 is the single byte F4
    // here.
    EXPECT_EQ(sheet->GetPreferences().GetHost(), "h\xf4te");

    ASSERT_EQ(Active(), dialog::kUser);
    auto* remote = Control<wxRadioButton>(CPageUser::kRemote);
    // Setting a radio button sends no event, so the choice is handed to its handler below; the
    // location can be edited only after that.
    remote->SetValue(true);
    wxCommandEvent choose(wxEVT_RADIOBUTTON, CPageUser::kRemote);
    choose.SetEventObject(remote);
    choose.SetInt(1);
    remote->GetEventHandler()->ProcessEvent(choose);
    auto* href = Control<wxTextCtrl>(CPageUser::kHref);
    ASSERT_TRUE(href->IsEnabled());
    href->SetValue(wxString::FromUTF8("http://x/\xce\xa9"));
    processPendingEvents();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text,
              "The remote report location cannot hold the character \"\xce\xa9\" (U+03A9): the "
              "preferences keep Latin-1 text only.");
    EXPECT_EQ(href->GetValue(), "");
    // The refused text reached neither the edit nor the preferences. A remote report still lacks
    // its location, so Next stays disabled until the text below is accepted.
    EXPECT_EQ(sheet->GetPreferences().GetHref(kSet), "");
    EXPECT_FALSE(Enabled(CWizardDialog::kNextButton));
    href->SetValue(wxString::FromUTF8("http://x/caf\xc3\xa9"));
    processPendingEvents();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(sheet->GetPreferences().GetHref(kSet), "http://x/caf\xe9");
    EXPECT_TRUE(Enabled(CWizardDialog::kNextButton));
}

TEST_F(Wizard, BackReturnsThroughTheHistory) {
    Control<wxTextCtrl>(CPageWelcome::kOutputFolder)->SetValue("/tmp/x");
    processPendingEvents();
    // Two steps lead from Welcome over the sets page to the languages, and each Back below undoes
    // one of them.
    Press(CWizardDialog::kNextButton);
    Press(CWizardDialog::kNextButton);
    ASSERT_EQ(Active(), dialog::kLanguages);
    Press(CWizardDialog::kBackButton);
    EXPECT_EQ(Active(), dialog::kUser);
    Press(CWizardDialog::kBackButton);
    EXPECT_EQ(Active(), dialog::kWelcome);
    // The page shows what it stored, not the preferences anew.
    EXPECT_EQ(platform::gui::fromWx(Control<wxTextCtrl>(CPageWelcome::kOutputFolder)->GetValue()),
              "/tmp/x");
}

TEST_F(Wizard, AnOutputFolderOfAnyNameIsKeptAsTheFileSystemNamesIt) {
    for (const auto& c : platform::gui::testkit::kUnusualNames) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("/tmp/") + c.bytes;
        auto* edit = Control<wxTextCtrl>(CPageWelcome::kOutputFolder);
        edit->SetValue(platform::gui::pathToWx(folder));
        processPendingEvents();
        // The page holds the folder as the file system's bytes, while the edit holds converted
        // text; the comparison shows that the way there loses nothing.
        EXPECT_EQ(sheet->GetActivePage().Control(CPageWelcome::kOutputFolder).text, folder);
        // Shown anew from the page, it reads as the name.
        edit->ChangeValue("");
        // ChangeValue sends no event, so the page still holds the folder while the edit is blank.
        // Refreshing has to bring the name back from the page.
        dialog->RefreshPage();
        EXPECT_EQ(edit->GetValue(), wxString::FromUTF8((std::string("/tmp/") + c.bytes).c_str()));
    }
}

// Cancels the folder browser, keeping the folder its tree showed first.
class RecordBrowserStart : public wxExpectModalBase<wxDialog, RecordBrowserStart> {
public:
    // The string belongs to the test and must outlive the hook, whose const OnInvoked writes
    // through the pointer.
    explicit RecordBrowserStart(std::string* start) : start_(start) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        auto* tree = findControl<wxGenericDirCtrl>(dlg, obudyn::kBrowseTree);
        // wxID_NONE tells the toolkit's test hook that this dialog was not handled, so an
        // unexpected dialog is not quietly cancelled.
        if (dlg->GetName() != obudyn::kBrowseDialogName || tree == nullptr) {
            return wxID_NONE;
        }
        *start_ = platform::gui::pathFromWx(tree->GetPath());
        return wxID_CANCEL;
    }

private:
    std::string* start_;
};

TEST_F(Wizard, TheFolderBrowserStartsAtTheFolderItIsGiven) {
    wxWindow* owner = dialog;
    CWxFolderBrowser folders(&owner);
    testsupport::TempDir out;
    const std::string home = platform::gui::pathFromWx(wxGetHomeDir());
    // A folder that does not exist falls back to the nearest one that does: of out/new/deeper only
    // out is there. The name of 300 characters goes to the home folder instead, although its
    // parent exists.
    struct Case {
        const char* name;
        std::string given;
        std::string start;
    } cases[] = {
        {"a folder", out.path(), out.path()},
        {"one not made yet", out.path() + "/new/deeper", out.path()},
        {"none", "", home},
        {"one too long for the browser", out.path() + "/" + std::string(300, 'x'), home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string start;
        // It starts with a text, so finding it empty afterwards proves that the cancel was passed
        // on.
        std::optional<std::string> chosen = std::string("unchanged");
        wxTEST_DIALOG(chosen = folders.BrowseFolder("Report Output Location", 0x1041, c.given),
                      RecordBrowserStart(&start));
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(chosen, std::nullopt);
    }
}

TEST_F(Wizard, TheToolkitsDialogsGiveNamesOfAnyKind) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X characters in place, so it needs a string of its own that it may
    // write to.
    std::string pattern = (fs::temp_directory_path() / "wizard-names-XXXXXX").string();
    const fs::path base = ::mkdtemp(pattern.data());
    wxWindow* owner = dialog;
    CWxFolderBrowser folders(&owner);
    CWxFileDialog files(&owner);
    for (const auto& c : platform::gui::testkit::kUnusualNames) {
        SCOPED_TRACE(c.name);
        // The folder is made from the raw bytes of the name, and both dialogs must give back those
        // same bytes.
        const fs::path folder = base / c.bytes;
        fs::create_directories(folder);
        std::optional<std::string> chosen;
        wxTEST_DIALOG(chosen = folders.BrowseFolder("Report Output Location", 0x1041, {}),
                      obudyn::testing::PickFolder(folder.string()));
        EXPECT_EQ(chosen, folder.string());
        const std::string page = (folder / "index.xml").string();
        FileDialogRequest request;
        request.save = true;
        request.initialFolder = folder.string();
        request.initialName = "index.xml";
        request.filter = "XML Files (*.xml)|*.xml||";
        wxTEST_DIALOG(chosen = files.ChooseFile(request), platform::gui::testkit::PickFile(page));
        EXPECT_EQ(chosen, page);
    }
    fs::remove_all(base);
}

TEST_F(Wizard, CancelDuringTheRunIsRefused) {
    MessageBoxRecorder boxes;
    // Hold the worker inside the report until the test lets it go.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::promise<void> reached;
    // The hook runs on the worker. It first reports that the run is under way and then waits,
    // which keeps the report unfinished for as long as the test needs. A promise can be fulfilled
    // only once, so the hook counts on a single call.
    state->sets[0]->onResolve = [&] {
        reached.set_value();
        open.wait();
    };
    // With these options off, one Next leads from the first page straight to the last one before
    // the run, as the assertion below confirms.
    sheet->GetPreferences().SetMustConfirmAllOptions(false);
    sheet->GetPreferences().SetShowAllOptions(false);
    Control<wxTextCtrl>(CPageWelcome::kOutputFolder)->SetValue("/tmp/x");
    Check(CPageWelcome::kShowAll, false);
    processPendingEvents();
    Press(CWizardDialog::kNextButton);
    ASSERT_EQ(Active(), dialog::kFinish);
    Press(CWizardDialog::kNextButton);
    ASSERT_EQ(Active(), dialog::kProgress);
    // Without this wait the checks could come before the worker has entered the report.
    reached.get_future().wait();
    EXPECT_FALSE(Enabled(wxID_CANCEL));
    // Called directly, because the Cancel button is disabled and Press would refuse it.
    dialog->PressCancel();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Please be patient and wait for the report generator to complete.");
    EXPECT_EQ(sheet->GetResult(), WizardResult::Running);
    // The gate has to open before the join, or the test would wait for a worker that is itself
    // waiting for the test.
    gate.set_value();
    sheet->JoinWorker();
    processPendingEvents();
    EXPECT_TRUE(Enabled(CWizardDialog::kFinishButton));
}

}  // namespace
}  // namespace wizardtest
