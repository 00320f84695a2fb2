// The converter window under a real X server: controls by id, a conversion of one sample set.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <filesystem>
#include <fstream>

#include "../fake_vesk_api.h"
#include "../test_registry.h"
#include "brindo/util.h"
#include "brindo/vesk_api.h"
#include "brindo_dlg.h"
#include "obudyn/obudyn.h"
#include "obudyn/testing.h"
#include "platform/gui/gui.h"
#include "platform/gui/testing.h"
#include "platform/gui/testing/layout.h"
#include "platform/gui/text_lines.h"
#include "set_list.h"

namespace fs = std::filesystem;

namespace brindo {
namespace {

// Returns null, after recording a failure, when the id is missing or belongs to another class. The
// failure does not end the test, so a caller that goes on for long with the pointer asserts it
// first.
template <class T>
T* control(wxWindow* dialog, int id) {
    T* window = dynamic_cast<T*>(wxWindow::FindWindowById(id, dialog));
    EXPECT_NE(window, nullptr) << "control " << id;
    return window;
}

// Hands the button event straight to the dialog. No mouse is involved, and a disabled button does
// not hold the event back, so tests check IsEnabled() separately.
void click(wxWindow* dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(wxWindow::FindWindowById(id, dialog));
    dialog->GetEventHandler()->ProcessEvent(event);
}

// SetValue on a check box sends no event, so the one a user's click would cause is built here;
// without it the dialog would not learn of the change.
void toggle(wxWindow* dialog, int id, bool value) {
    auto* box = control<wxCheckBox>(dialog, id);
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(value);
    dialog->GetEventHandler()->ProcessEvent(event);
}

// One set with a type file at version 2 and a profile file at version 3, and no language file, so
// the language controls have nothing to show. A run over this set makes two ConvertFile calls.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_ = registry_.MirabusPath() / "Types" / "acme";
        fs::create_directories(set_);
        std::ofstream(set_ / "abc.typ") << "types";
        std::ofstream(set_ / "abc.fmt") << "formats";
        std::ofstream(set_ / "abc.fpt") << "profiles";
        const std::array<uint8_t, 8> id = {0x9F, 0xFF, 0xFF, 5, 0, 0x12, 4, 1};
        api_.folders = {(registry_.MirabusPath() / "Types").string()};
        // Only files listed here belong to the catalog; abc.fmt exists on disk alone, beside its
        // type file.
        api_.files = {{kKindType, 3, id, 2, (set_ / "abc.typ").string()},
                      {kKindProfiles, 3, id, 3, (set_ / "abc.fpt").string()}};
    }

    testing::TestRegistry registry_;
    fs::path set_;
    testing::FakeVeskApi api_;
    // Built on api_ and used by model_, so these members have to stay in this order.
    CResourceConverter converter_{api_};
    // Answers each message with OK and drops its text. Tests that must not see a message build a
    // model of their own whose callback fails.
    CBrindoDlgModel model_{converter_,
                           [](const std::string&, const std::string&, int) { return kIdOk; }};
};

TEST_F(DialogTest, ControlsCarryTheirIdsAndFollowTheModel) {
    ASSERT_TRUE(model_.Reload());
    // The constructor fills the controls from the model, so the reload has to come first.
    CBrindoDlg dialog(nullptr, model_);
    EXPECT_EQ(control<CSetList>(&dialog, IDC_SET)->GetStringSelection(),
              "abc 9F:FF:FF:05:00:12:04:01 / 3");
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_TYPE_CURRENT)->GetValue(), "2");
    // The type file goes from 2 to 1 and the profile file from 3 to 1: the proposals of the model,
    // with the blanks of its list items.
    EXPECT_EQ(control<wxChoice>(&dialog, IDC_TYPE_VERSION)->GetStringSelection(), " 1 ");
    EXPECT_EQ(control<wxChoice>(&dialog, IDC_FPT_VERSION)->GetStringSelection(), " 1 ");
    EXPECT_FALSE(control<wxCheckBox>(&dialog, IDC_LANG_CONVERT)->IsEnabled());
    // The kinds are checked, but there is neither an output folder nor the wish to replace, so
    // there is nowhere to write yet.
    EXPECT_FALSE(control<wxButton>(&dialog, IDC_CONVERT)->IsEnabled());
    // Replacing gives the files a place to go, so Convert opens while the output folder and its
    // button close.
    toggle(&dialog, IDC_REPLACE, true);
    EXPECT_TRUE(control<wxButton>(&dialog, IDC_CONVERT)->IsEnabled());
    EXPECT_FALSE(control<wxTextCtrl>(&dialog, IDC_OUTPUT)->IsEnabled());
    EXPECT_FALSE(control<wxButton>(&dialog, IDC_BROWSE)->IsEnabled());
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_STATUS)->GetValue(), "Ok.");
}

TEST_F(DialogTest, FieldsThatTakeNoInputDoNotLookLikeEdits) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    // Makes sure the type fields are enabled: a disabled field could look different for that
    // reason alone.
    toggle(&dialog, IDC_TYPE_CONVERT, true);
    // The output folder is the one field here that takes input, so its colour is the one the
    // others must not have.
    const wxColour edit = control<wxTextCtrl>(&dialog, IDC_OUTPUT)->GetBackgroundColour();
    for (int id : {IDC_TYPE_CURRENT, IDC_FPT_CURRENT, IDC_LANG_CURRENT, IDC_STATUS}) {
        auto* field = control<wxTextCtrl>(&dialog, id);
        EXPECT_FALSE(field->IsEditable()) << id;
        EXPECT_NE(field->GetBackgroundColour(), edit) << id;
        EXPECT_EQ(field->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE))
            << id;
    }
    // The field is read-only, not disabled.
    EXPECT_TRUE(control<wxTextCtrl>(&dialog, IDC_TYPE_CURRENT)->IsEnabled());
}

TEST_F(DialogTest, LabelsComeFromTheStringTableUnderTheirIds) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    EXPECT_EQ(dialog.GetTitle(), "Quenvar Talvo Resource File Converter");
    struct Case {
        int id;
        const char* label;
    };
    // Several controls share a label, such as the three for the current version, so each is looked
    // up by its id. The ampersands mark the access keys and are part of the label.
    const Case cases[] = {
        {1000, "Resource File Set to be converted:"},
        {1044, "File set location"},
        {1003, "Convert &Functional Profiles File"},
        {1027, "Current file version"},
        {1008, "New file version"},
        {1028, "Latest version"},
        {1048, "&Purge deleted functional profiles"},
        {1010, "Convert &Type File"},
        {1015, "Current file version"},
        {1013, "New file version"},
        {1030, "Latest version"},
        {1047, "P&urge deleted types"},
        {1020, "Convert &Language Resource Files"},
        {1016, "Current file version"},
        {1023, "New file version"},
        {1032, "Latest version"},
        {1040, "Number of languages"},
        {1046, "Pu&rge deleted string resources"},
        {1017, "Replace existing resource file set with &new version"},
        {1019, "Output folder"},
        {1026, "&Browse..."},
        {1034, "C&onvert"},
        {IDC_HELP_BUTTON, "&Help"},
        {2, "E&xit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        wxWindow* window = wxWindow::FindWindowById(c.id, &dialog);
        // An assertion, since the next line uses the pointer.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetLabel(), c.label);
    }
    // The Exit button is the dialog's cancel button.
    EXPECT_EQ(dialog.GetEscapeId(), 2);
}

// True when the control is wide enough for the text with its inner margins.
bool showsWhole(wxWindow* window, const std::string& text) {
    // Two average character widths stand for the inner margins, one on each side.
    const int needed =
        window->GetTextExtent(wxString::FromUTF8(text)).x + 2 * window->GetCharWidth();
    return needed <= window->GetSize().x;
}

TEST_F(DialogTest, NamesPathsAndStatusTextsShowWhole) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    const std::string set = "stdtypes2024 80:00:00:00:00:00:00:00 / 0";
    const std::string path = "/home/Administrator/.local/share/mirabus/Types/Standard/2024";
    // Guards the sample itself: the test promises room for a path of 60 characters, and a
    // shortened sample would weaken that unnoticed.
    ASSERT_EQ(path.size(), 60u);
    struct Case {
        const char* name;
        int id;
        std::string text;
    } cases[] = {
        {"set", IDC_SET, set},
        {"set folder", IDC_LOCATION, path},
        {"output folder", IDC_OUTPUT, path},
        {"ok", IDC_STATUS, CUtil::LoadString(161)},
        {"converting", IDC_STATUS, CUtil::FormatId(162, set.c_str())},
        {"complete with backup", IDC_STATUS, CUtil::LoadString(163)},
        {"complete", IDC_STATUS, CUtil::LoadString(164)},
        {"failed", IDC_STATUS, CUtil::LoadString(165)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looked up as a plain window because the cases mix the set list with text fields; only
        // the width and the font are needed.
        wxWindow* window = wxWindow::FindWindowById(c.id, &dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(showsWhole(window, c.text))
            << window->GetSize().x << " pixels for \"" << c.text << "\"";
    }
    // A failure text longer than a line wraps in the status area instead of being cut.
    EXPECT_TRUE(control<wxTextCtrl>(&dialog, IDC_STATUS)->IsMultiLine());
    // The whole dialog, buttons and status line included, fits a screen of 768 lines beside a
    // title bar and a panel.
    EXPECT_LE(dialog.GetSize().y, 700);
}

TEST_F(DialogTest, EveryTextFitsWithTheDesktopsLargerFonts) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    // The controls get their final places only once the window is shown and its events have run.
    dialog.Show();
    platform::gui::testkit::processPendingEvents();
    // Each state enables other fields: the check box set to reach it, 0 for none.
    const struct {
        const char* name;
        int check;
    } kStates[] = {
        {"as opened", 0},
        {"types to convert", IDC_TYPE_CONVERT},
        {"converted in place", IDC_REPLACE},
    };
    // The states build on each other: the type box stays checked when replace is checked after it.
    for (const auto& state : kStates) {
        SCOPED_TRACE(state.name);
        if (state.check != 0) {
            toggle(&dialog, state.check, true);
            platform::gui::testkit::processPendingEvents();
        }
        // Comparing the joined faults with an empty text prints them when there are some.
        EXPECT_EQ(platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(dialog)), "");
    }
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

// The toolkit lays a new text and a window of a new size out in its own time: events run until
// the status has kept its height, with nothing hidden, for a tenth of a second (a fifth at
// least, three at most).
void settle(wxTextCtrl& status) {
    // No control has this height, so the first pass always records one and starts the steady watch
    // afresh.
    int last = -1;
    wxStopWatch steady;
    // After three seconds the function returns without a word; the caller's own checks then report
    // a text that is still cut.
    for (wxStopWatch watch; watch.Time() < 3000;) {
        platform::gui::testkit::processPendingEvents();
        wxMilliSleep(5);
        // A height that changed starts the tenth of a second again, so a field that is still
        // growing is not taken for settled.
        if (const int height = status.GetSize().y; height != last) {
            last = height;
            steady.Start();
        } else if (watch.Time() > 200 && steady.Time() > 100 &&
                   platform::gui::hiddenText(status) == wxSize(0, 0)) {
            return;
        }
    }
}

// A failure needs more lines than the status has at first: it grows to them, as far as the
// screen has room, and back to two for a short text, at the desktop's font and the larger ones.
TEST_F(DialogTest, AStatusOfManyLinesShowsWhole) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    dialog.Show();
    auto* status = control<wxTextCtrl>(&dialog, IDC_STATUS);
    ASSERT_NE(status, nullptr);
    settle(*status);
    // The sizes of the untouched dialog, against which growing and shrinking back are measured.
    const wxSize opened = dialog.GetSize();
    const int twoLines = status->GetSize().y;
    const std::string folder = "/home/Administrator/.local/share/mirabus/Types/hollen";
    // Three ways to need more lines: a long text that breaks at its blanks, a run of 120 letters
    // without one, and a text with line ends of its own.
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"a record fault",
         "Cannot read the type file " + folder +
             "/hollen.typ of resource file set hollen 80:01:23:00:00:00:00:00 / 3: Type tree "
             "error. Network variable type 5 \"UNVT_valveCmd\", line 33: in <ref name=\"flow\">, "
             "size=\"4\" is not the size of network variable type 2 \"UNVT_flowRate\", which is "
             "2 bytes."},
        {"a path wider than the field", "Failure removing file " + folder + "/" +
                                            std::string(120, 'p') +
                                            ".typ: Permission denied [BDO]"},
        {"lines of their own",
         "Failure converting file a.typ to version 1: Truncated. [BDO]\nFailure restoring "
         "original file " +
             folder + "/a.typ from backup " + folder +
             "/Backup.Brindo/a.typ.v2: Permission denied\nThe files converted before in this "
             "run were put back from their backups: a.fpt, a.enu, a.deu"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Goes the way the model reports a status, so the dialog's own reaction to it is tested
        // and not just the text field.
        model_.onStatus(c.text);
        settle(*status);
        EXPECT_EQ(platform::gui::fromWx(status->GetValue()), c.text);
        EXPECT_EQ(platform::gui::hiddenText(*status), wxSize(0, 0));
        // Showing the text whole is not enough, as a scrolled field might also claim that: the
        // field must really have grown.
        EXPECT_GT(status->GetSize().y, twoLines);
        EXPECT_EQ(platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(dialog)), "");
    }
    model_.onStatus(CUtil::LoadString(161));
    settle(*status);
    EXPECT_EQ(status->GetSize().y, twoLines);
    // The dialog grew with the status, so it has to give the room back as well.
    EXPECT_EQ(dialog.GetSize(), opened);
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

TEST_F(DialogTest, TextsWiderThanTheirFieldsReadWholeAsTips) {
    ASSERT_TRUE(model_.Reload());
    {
        CBrindoDlg dialog(nullptr, model_);
        // A tip appears only where the field cannot show its text, so short texts must leave none.
        EXPECT_EQ(control<CSetList>(&dialog, IDC_SET)->GetToolTip(), nullptr);
        EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_LOCATION)->GetToolTip(), nullptr);
        EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_STATUS)->GetToolTip(), nullptr);
    }
    {
        // A set named after files of a long name.
        testing::FakeVeskApi api = api_;
        const std::string base = (set_ / std::string(120, 'n')).string();
        fs::copy_file(set_ / "abc.typ", base + ".typ");
        api.files = {{kKindType, 3, api_.files[0].id, 2, base + ".typ"}};
        CResourceConverter converter(api);
        CBrindoDlgModel model(converter,
                              [](const std::string&, const std::string&, int) { return kIdOk; });
        ASSERT_TRUE(model.Reload());
        CBrindoDlg dialog(nullptr, model);
        wxToolTip* tip = control<CSetList>(&dialog, IDC_SET)->GetToolTip();
        ASSERT_NE(tip, nullptr);
        // The tip carries the full text of the row, id and scope included, not only the long name.
        EXPECT_EQ(tip->GetTip(), model.setTexts[0]);
    }
    // A set folder deeper than the location field, then a failure that names a deep folder.
    const fs::path deep = registry_.MirabusPath() / "Types" / std::string(150, 'd') / "acme";
    fs::create_directories(deep);
    // Moves the entries of the fixture's own catalog to copies in the deep folder, so the next
    // reload finds the set there.
    for (auto& file : api_.files) {
        const fs::path moved = deep / fs::path(file.path).filename();
        fs::copy_file(file.path, moved);
        file.path = moved.string();
    }
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    wxToolTip* tip = control<wxTextCtrl>(&dialog, IDC_LOCATION)->GetToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetTip(), deep.string());
    namespace reg = platform::registry;
    reg::Key key;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).open("SOFTWARE\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    // A failure to open the catalog names a path below the registered one, so a deep path there
    // makes the status text long.
    ASSERT_EQ(key.setText("Mirabus Path", (deep / std::string(150, 'm')).string()), reg::kSuccess);
    // One more than the calls made so far: precisely the next attempt to open the catalog fails.
    // Code 4 is the one whose text is "Item not found."
    api_.failAt["OpenCatalog"] = {api_.calls["OpenCatalog"] + 1, 4};
    ASSERT_FALSE(model_.Reload());
    // The reload changed only the model; the window shows the new status and its tip after this
    // call.
    dialog.TransferDataToWindow();
    tip = control<wxTextCtrl>(&dialog, IDC_STATUS)->GetToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetTip(), model_.status);
    EXPECT_NE(model_.status.find("Item not found. [BDO]"), std::string::npos) << model_.status;
}

TEST_F(DialogTest, ConvertButtonConvertsTheSetInPlace) {
    CResourceConverter converter(api_);
    // An in-place conversion that works has nothing to say, so any message fails the test and
    // brings its text along.
    CBrindoDlgModel model(converter, [](const std::string& text, const std::string&, int) {
        ADD_FAILURE() << text;
        return kIdOk;
    });
    ASSERT_TRUE(model.Reload());
    CBrindoDlg dialog(nullptr, model);
    std::vector<wxString> statusWhileConverting;
    // Reads the status field from inside the run, the only time the progress text can be seen;
    // afterwards the result has replaced it.
    api_.onConvert = [&](const std::string&, const std::string&) {
        statusWhileConverting.push_back(control<wxTextCtrl>(&dialog, IDC_STATUS)->GetValue());
    };
    toggle(&dialog, IDC_REPLACE, true);
    click(&dialog, IDC_CONVERT);
    // One entry for the type file and one for the profile file, both with the same text, since the
    // status names the set and not the file.
    EXPECT_EQ(
        statusWhileConverting,
        std::vector<wxString>(2, "Converting files of set abc 9F:FF:FF:05:00:12:04:01 / 3..."));
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_STATUS)->GetValue(),
              "Conversion complete. Original resource files copied to backup folder.");
    EXPECT_TRUE(fs::exists(set_ / "Backup.Brindo" / "abc.typ.v2"));
    // Both files have a backup under their earlier versions, 2 for types and 3 for profiles.
    EXPECT_TRUE(fs::exists(set_ / "Backup.Brindo" / "abc.fpt.v3"));
    EXPECT_TRUE(control<wxCheckBox>(&dialog, IDC_REPLACE)->GetValue());
}

// Sends a mouse event to the control itself, unlike click(), which goes to the dialog. It only
// lets the handlers on the button see the press and starts no conversion.
void mouse(wxWindow* dialog, int id, wxEventType type) {
    wxWindow* window = wxWindow::FindWindowById(id, dialog);
    wxMouseEvent event(type);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

TEST_F(DialogTest, DoubleClickOnConvertConvertsOnce) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    toggle(&dialog, IDC_REPLACE, true);
    // Each run converts the type and the profile file.
    mouse(&dialog, IDC_CONVERT, wxEVT_LEFT_DOWN);
    click(&dialog, IDC_CONVERT);
    // One run over two files. The expectations below are this count plus two for each further run.
    EXPECT_EQ(api_.calls["ConvertFile"], 2);
    mouse(&dialog, IDC_CONVERT, wxEVT_LEFT_DOWN);
    // The second press of a double click arrives as an event of its own kind, and the click that
    // follows it has to be dropped: the count stays at 2.
    mouse(&dialog, IDC_CONVERT, wxEVT_LEFT_DCLICK);
    click(&dialog, IDC_CONVERT);
    EXPECT_EQ(api_.calls["ConvertFile"], 2);
    // A click of its own converts again.
    mouse(&dialog, IDC_CONVERT, wxEVT_LEFT_DOWN);
    click(&dialog, IDC_CONVERT);
    // The fake catalog reports the same versions after a run, so a new run has both files to
    // convert again: 2 becomes 4.
    EXPECT_EQ(api_.calls["ConvertFile"], 4);
}

TEST_F(DialogTest, ClickTakenWhileConvertingStartsNoRunInsideTheRun) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    toggle(&dialog, IDC_REPLACE, true);
    // A question of the run takes events while it is open: a Convert click among them.
    bool clicked = false;
    api_.onConvert = [&](const std::string&, const std::string&) {
        // Without this flag a dialog that did start a nested run would click again inside it,
        // without end. With it such a dialog makes 4 calls and fails the check below.
        if (!clicked) {
            clicked = true;
            click(&dialog, IDC_CONVERT);
        }
    };
    click(&dialog, IDC_CONVERT);
    EXPECT_EQ(api_.calls["ConvertFile"], 2);
}

TEST_F(DialogTest, HelpSaysSoWhenNoHelpCanBeShown) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    std::vector<int> topics;
    // Two rounds, one with a help handler that declines and one with a handler that accepts. Both
    // are asked the same way; only the message differs.
    for (bool viewer : {false, true}) {
        SCOPED_TRACE(viewer ? "viewer" : "no viewer");
        // A new recorder for each round, so the messages of the first are not counted in the
        // second.
        platform::gui::testkit::MessageBoxRecorder boxes;
        topics.clear();
        // The setter returns the handler it replaces, which is kept to be put back.
        auto previousHelp = platform::gui::setHelpHandler([&](const std::string& file, int topic) {
            EXPECT_NE(file.find(".chm"), std::string::npos) << file;
            topics.push_back(topic);
            return viewer;
        });
        click(&dialog, IDC_HELP_BUTTON);
        // The second way to help: the toolkit's help event, sent to the dialog.
        wxHelpEvent help(wxEVT_HELP, dialog.GetId());
        dialog.GetEventHandler()->ProcessEvent(help);
        // The toolkit sends no help request for F1 here: the key itself asks, from whichever
        // control has the focus.
        wxWindow* output = dialog.FindWindow(IDC_OUTPUT);
        ASSERT_NE(output, nullptr);
        wxKeyEvent f1(wxEVT_CHAR_HOOK);
        f1.m_keyCode = WXK_F1;
        f1.SetEventObject(output);
        output->GetEventHandler()->ProcessEvent(f1);
        // Restored before the assertion below, which could leave the test while the handler still
        // refers to its local variables.
        platform::gui::setHelpHandler(previousHelp);
        // The button, the help event and F1 must each ask exactly once, and for the same topic.
        EXPECT_EQ(topics, (std::vector<int>{1, 1, 1}));
        // Without a viewer each of the three requests gives its own message; with one there is
        // none.
        ASSERT_EQ(boxes.boxes.size(), viewer ? 0u : 3u);
        for (const auto& box : boxes.boxes) {
            EXPECT_EQ(box.text.rfind("No help viewer is available for ", 0), 0u) << box.text;
        }
    }
}

// Tells whether the about box shows a picture, then closes it.
class ExpectAboutPicture : public wxExpectModalBase<wxDialog, ExpectAboutPicture> {
public:
    explicit ExpectAboutPicture(bool* picture) : picture_(picture) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        // wxID_NONE tells the toolkit that this is not the expected dialog, so another one cannot
        // pass for the about box.
        if (dlg->GetName() != obudyn::kAboutDialogName) {
            return wxID_NONE;
        }
        *picture_ = dlg->FindWindow(obudyn::kAboutBitmap) != nullptr;
        return wxID_OK;
    }

private:
    // OnInvoked is const, so the finding goes out through a pointer to the test's variable, which
    // must live until the dialog is answered.
    bool* picture_;
};

TEST_F(DialogTest, WindowHasItsIconAndTheAboutBoxItsPicture) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    EXPECT_FALSE(dialog.GetIcons().IsEmpty());
    // Starts as false, so an about box that never opened cannot count as one with a picture.
    bool picture = false;
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    about.SetEventObject(&dialog);
    // The about box is modal and would block here; the macro answers it through the expectation
    // while the event is processed.
    wxTEST_DIALOG(dialog.GetEventHandler()->ProcessEvent(about), ExpectAboutPicture(&picture));
    EXPECT_TRUE(picture);
}

TEST_F(DialogTest, FoldersOfAnyNameReadRightAndConvertThere) {
    for (const auto& c : platform::gui::testkit::kUnusualNames) {
        SCOPED_TRACE(c.name);
        // The set's own folder, under a name of the case.
        const fs::path set = registry_.MirabusPath() / "Types" / c.bytes;
        fs::create_directories(set);
        fs::copy_file(set_ / "abc.typ", set / "abc.typ", fs::copy_options::overwrite_existing);
        // Points the fixture's two entries at the new folder; only their paths change, so the set
        // keeps its id and versions.
        api_.files[0].path = (set / "abc.typ").string();
        api_.files[1].path = (set / "abc.fpt").string();
        fs::copy_file(set_ / "abc.fpt", set / "abc.fpt", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(model_.Reload());
        CBrindoDlg dialog(nullptr, model_);
        // The expected text is put together from converted parts, as the registered path could
        // itself hold characters that are not plain ASCII.
        const wxString base = platform::gui::pathToWx(registry_.MirabusPath().string());
        EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_LOCATION)->GetValue(),
                  base + "/Types/" + wxString::FromUTF8(c.bytes));
        // The output folder from the browser.
        const fs::path out = registry_.MirabusPath() / "converted" / c.bytes;
        fs::create_directories(out);
        // The browse button opens a modal folder dialog, which the expectation answers with this
        // folder.
        wxTEST_DIALOG(click(&dialog, IDC_BROWSE), obudyn::testing::PickFolder(out.string()));
        EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_OUTPUT)->GetValue(),
                  base + "/converted/" + wxString::FromUTF8(c.bytes));
        dialog.TransferDataFromWindow();
        // The name has gone from bytes to the shown text and back. It must be the same bytes, or
        // the conversion would write into another folder.
        EXPECT_EQ(model_.outputFolder, out.string());
    }
}

// A folder's name that is no UTF-8 shows as the desktop shows it, not as a private character
// that no font draws.
TEST_F(DialogTest, ASetFolderWhoseNameIsNoUtf8ShowsAsTheDesktopShowsIt) {
    // The byte E9 begins a longer UTF-8 sequence that never follows, so the name is not valid
    // UTF-8.
    const fs::path set = registry_.MirabusPath() / "Types" / "caf\xe9";
    fs::create_directories(set);
    fs::copy_file(set_ / "abc.typ", set / "abc.typ");
    fs::copy_file(set_ / "abc.fpt", set / "abc.fpt");
    api_.files[0].path = (set / "abc.typ").string();
    api_.files[1].path = (set / "abc.fpt").string();
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    // The invalid byte shows as U+FFFD, the replacement character, written here as its bytes EF BF
    // BD.
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_LOCATION)->GetValue(),
              platform::gui::pathToWx(registry_.MirabusPath().string()) +
                  wxString::FromUTF8("/Types/caf\xef\xbf\xbd"));
}

// Here the unusual name is that of the files, from which the set takes its name, and not that of
// the folder.
TEST_F(DialogTest, SetsNamedAfterFilesOfAnyNameReadRight) {
    for (const auto& c : platform::gui::testkit::kUnusualNames) {
        SCOPED_TRACE(c.name);
        const std::string base = (set_ / c.bytes).string();
        // A name may be there already when the cases repeat, so the copies overwrite.
        fs::copy_file(set_ / "abc.typ", base + ".typ", fs::copy_options::overwrite_existing);
        fs::copy_file(set_ / "abc.fpt", base + ".fpt", fs::copy_options::overwrite_existing);
        api_.files[0].path = base + ".typ";
        api_.files[1].path = base + ".fpt";
        ASSERT_TRUE(model_.Reload());
        CBrindoDlg dialog(nullptr, model_);
        EXPECT_EQ(control<CSetList>(&dialog, IDC_SET)->GetStringSelection(),
                  wxString::FromUTF8(c.bytes) + " 9F:FF:FF:05:00:12:04:01 / 3");
    }
}

// A catalog of realistic size: one folder of thousands of sets. Every set is listed in the
// catalog's order, one deep in the list is chosen, and neither choosing nor the reload after a
// conversion fills the list again while the sets stay the same.
TEST_F(DialogTest, ThousandsOfSetsListOnceAndChooseByName) {
    constexpr int kSets = 3000;
    api_.files.clear();
    // Spreads the number over two bytes, so each set has its own id: 2718 is 0A9E in hexadecimal
    // and gives the bytes 0A and 9E.
    auto idOf = [](int n) {
        return std::array<uint8_t, 8>{0x9F, 0xFF, 0xFF, uint8_t(n >> 8), uint8_t(n), 0, 4, 1};
    };
    char name[32];
    for (int n = 0; n < kSets; ++n) {
        std::snprintf(name, sizeof name, "set%04d", n);
        // The files are only catalog entries. The fake takes the version from the entry, so a scan
        // needs nothing on disk.
        api_.files.push_back(
            {kKindType, 3, idOf(n), 2, (set_ / (std::string(name) + ".typ")).string()});
    }
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    auto* sets = control<CSetList>(&dialog, IDC_SET);
    ASSERT_EQ(sets->GetCount(), unsigned(kSets));
    char row[64];
    for (unsigned n = 0; n < kSets; ++n) {
        std::snprintf(row, sizeof row, "set%04u 9F:FF:FF:%02X:%02X:00:04:01 / 3", n, n >> 8,
                      n & 0xFF);
        // An assertion, so a list in the wrong order stops at the first wrong row instead of
        // reporting thousands.
        ASSERT_EQ(sets->GetString(n), row) << n;
    }
    // Counts rows filled since the list was made, so it still grows when a list is filled again
    // with the same rows. That is how the checks below notice needless work.
    EXPECT_EQ(sets->RowsFilled(), size_t(kSets));

    const int deep = sets->FindString("set2718 9F:FF:FF:0A:9E:00:04:01 / 3");
    // The catalog's order is kept, so the number in the name is also the row.
    ASSERT_EQ(deep, 2718);
    // Goes away and comes back, so the last choice is a real change and not a repeat of the
    // current row.
    for (int chosen : {deep, 1, deep}) {
        // Setting the selection in code sends no event, so the dialog is told by the event built
        // below.
        sets->SetSelection(chosen);
        wxCommandEvent select(wxEVT_COMBOBOX, IDC_SET);
        select.SetEventObject(sets);
        select.SetInt(chosen);
        dialog.GetEventHandler()->ProcessEvent(select);
    }
    EXPECT_EQ(model_.selected, deep);
    EXPECT_EQ(sets->GetSelection(), deep);
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_TYPE_CURRENT)->GetValue(), "2");
    EXPECT_EQ(sets->RowsFilled(), size_t(kSets));

    // The chosen set's file on disk, converted in place; the reload finds the same sets.
    std::ofstream(set_ / "set2718.typ") << "types";
    // The type file's companion is needed for the conversion too, so both have to exist on disk.
    std::ofstream(set_ / "set2718.fmt") << "formats";
    toggle(&dialog, IDC_REPLACE, true);
    click(&dialog, IDC_CONVERT);
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_STATUS)->GetValue(),
              "Conversion complete. Original resource files copied to backup folder.");
    EXPECT_EQ(sets->GetSelection(), deep);
    // The conversion read the catalog again but found the same sets, so the list was left as it
    // was, selection included.
    EXPECT_EQ(sets->RowsFilled(), size_t(kSets));

    // A set more after a scan: the list is filled anew, with it at its place.
    api_.files.insert(api_.files.begin(),
                      {kKindType, 3, idOf(kSets), 2, (set_ / "added.typ").string()});
    ASSERT_TRUE(model_.Reload());
    dialog.TransferDataToWindow();
    ASSERT_EQ(sets->GetCount(), unsigned(kSets + 1));
    // Number 3000 is 0BB8 in hexadecimal, an id that none of the first sets has.
    EXPECT_EQ(sets->GetString(0), "added 9F:FF:FF:0B:B8:00:04:01 / 3");
    EXPECT_EQ(sets->GetString(1), "set0000 9F:FF:FF:00:00:00:04:01 / 3");
    // The plain reload starts again at the first set, which is now the added one.
    EXPECT_EQ(sets->GetSelection(), 0);
    // 3000 rows from the first fill and 3001 from the second make 6001.
    EXPECT_EQ(sets->RowsFilled(), size_t(2 * kSets + 1));
}

// The list's own answer to a key, not a made-up event: the next set is chosen and its details
// shown.
TEST_F(DialogTest, ArrowKeyOnTheSetListChoosesTheNextSet) {
    std::ofstream(set_ / "xyz.typ") << "types";
    // The second set has a type file at version 3 and no profiles, so its details differ from the
    // first in both places that are checked below.
    api_.files.push_back(
        {kKindType, 4, {0x9F, 0xFF, 0xFF, 6, 0, 0, 0, 0}, 3, (set_ / "xyz.typ").string()});
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    auto* sets = control<CSetList>(&dialog, IDC_SET);
    ASSERT_EQ(sets->GetCount(), 2u);
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_TYPE_CURRENT)->GetValue(), "2");
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    down.SetEventObject(sets);
    down.SetId(IDC_SET);
    // The key goes to the list itself, so the list has to change its selection and tell the dialog
    // on its own.
    sets->GetEventHandler()->ProcessEvent(down);
    // Lets events that the list has queued reach the dialog before the model is looked at.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(model_.selected, 1);
    EXPECT_EQ(sets->GetStringSelection(), "xyz 9F:FF:FF:06:00:00:00:00 / 4");
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_TYPE_CURRENT)->GetValue(), "3");
    // The profile box was usable for the first set. That it is off now shows that all details were
    // renewed, not only the type version.
    EXPECT_FALSE(control<wxCheckBox>(&dialog, IDC_FPT_CONVERT)->IsEnabled());
}

// Escape on the open set list closes the list, as the toolkit's own lists do; only the next one
// is Exit.
TEST_F(DialogTest, EscapeOnTheOpenSetListClosesOnlyTheList) {
    ASSERT_TRUE(model_.Reload());
    CBrindoDlg dialog(nullptr, model_);
    auto* sets = control<CSetList>(&dialog, IDC_SET);
    ASSERT_NE(sets, nullptr);
    // Both flags start with the value that fails, so a callback that never ran cannot pass.
    bool openBefore = false;
    bool openAfter = true;
    // Queued now and run inside the modal loop below, because the Escape key can end the dialog
    // only while it is modal.
    dialog.CallAfter([&] {
        sets->SetFocus();
        sets->Popup();
        openBefore = sets->IsPopupShown();
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(sets);
        sets->GetEventHandler()->ProcessEvent(escape);
        openAfter = sets->IsPopupShown();
        // If Escape had reached the dialog, it would already be closing with the cancel answer;
        // then ShowModal returns something other than wxID_OK.
        if (dialog.IsModal()) {
            dialog.EndModal(wxID_OK);
        }
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(openBefore);
    EXPECT_FALSE(openAfter);
}

// A dialog that goes while its set list is open takes the list with it without the toolkit's
// assertion (which fails the test).
TEST_F(DialogTest, DialogGoesWithAnOpenSetList) {
    ASSERT_TRUE(model_.Reload());
    // Made with new because Destroy() deletes the window itself; a local variable would be deleted
    // twice.
    auto* dialog = new CBrindoDlg(nullptr, model_);
    dialog->Show();
    wxTheApp->ProcessPendingEvents();
    auto* sets = control<CSetList>(dialog, IDC_SET);
    ASSERT_NE(sets, nullptr);
    sets->Popup();
    EXPECT_TRUE(sets->IsPopupShown());
    // A top-level window is not deleted at once but when events are next handled, which is why the
    // loop is run afterwards while the list is still open.
    dialog->Destroy();
    wxTheApp->ProcessPendingEvents();
    // The argument keeps a yield inside another one from being treated as an error.
    wxTheApp->Yield(true);
}

TEST(SampleDialogTest, ConvertsASampleSetThroughTheAccessLibrary) {
    testing::TestRegistry registry;
    const fs::path types = registry.MirabusPath() / "Types";
    // Works on a copy, so the conversion cannot change the samples.
    fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", types, fs::copy_options::recursive);
    // No fake is passed in, so the sample files are really read and converted.
    CResourceConverter converter;
    CBrindoDlgModel model(converter, [](const std::string& text, const std::string&, int) {
        ADD_FAILURE() << text;
        return kIdOk;
    });
    ASSERT_TRUE(model.Reload());
    CBrindoDlg dialog(nullptr, model);
    auto* sets = control<CSetList>(&dialog, IDC_SET);
    const int tessaro = sets->FindString("tessaro 80:04:56:21:00:00:00:00 / 4");
    // A missing row would give an invalid selection, so the test ends here instead.
    ASSERT_NE(tessaro, wxNOT_FOUND);
    sets->SetSelection(tessaro);
    wxCommandEvent select(wxEVT_COMBOBOX, IDC_SET);
    select.SetEventObject(sets);
    select.SetInt(tessaro);
    dialog.GetEventHandler()->ProcessEvent(select);
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_LOCATION)->GetValue(), (types / "tessaro").string());
    // Kept before the conversion, to be compared with the version found in the written file.
    const wxString proposedType =
        control<wxChoice>(&dialog, IDC_TYPE_VERSION)->GetStringSelection();
    // Leaves only the type file to convert, so the output can be judged by one file and its
    // companion.
    toggle(&dialog, IDC_LANG_CONVERT, false);
    toggle(&dialog, IDC_FPT_CONVERT, false);
    const fs::path out = registry.MirabusPath() / "converted";
    // Unlike a check box, a text field sends its change event from SetValue, so the dialog notices
    // the folder and Convert becomes enabled.
    control<wxTextCtrl>(&dialog, IDC_OUTPUT)->SetValue(out.string());
    ASSERT_TRUE(control<wxButton>(&dialog, IDC_CONVERT)->IsEnabled());
    click(&dialog, IDC_CONVERT);
    EXPECT_EQ(control<wxTextCtrl>(&dialog, IDC_STATUS)->GetValue(), "Conversion complete.");
    // Opens the written file afresh and asks the library for its version, so the result does not
    // rest on what the dialog says.
    CResourceFile converted =
        CResourceFile::Make(kKindType, 4, CProgramId(), 0, (out / "tessaro.typ").string());
    ASSERT_EQ(converted.ReadVersion(VeskApi::Real()), 0);
    // The list item has a blank on each side of the number, so they are added here before
    // comparing.
    EXPECT_EQ(" " + std::to_string(converted.FormatVersion()) + " ", proposedType.utf8_string());
    EXPECT_TRUE(fs::exists(out / "tessaro.fmt"));
}

}  // namespace
}  // namespace brindo

// Starts the toolkit by hand around the tests. No main loop runs, so tests that need events
// process them themselves.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A toolkit assertion fails the test instead of waiting for someone to close its dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                          const wxString& msg) {
        // Reported at the place in the toolkit where the assertion was raised, with its condition
        // and message.
        ADD_FAILURE_AT(file.utf8_str(), line) << cond.utf8_string() << " " << msg.utf8_string();
    });
    // The application object has to exist before wxEntryStart, which initialises the toolkit with
    // it.
    wxApp::SetInstance(new wxApp());
    wxEntryStart(argc, argv);
    wxTheApp->OnInit();
    // The result is kept, so the toolkit can be shut down before it becomes the exit code.
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
