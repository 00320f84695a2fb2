// Tests of the calculator window on a display: controls found by id, typed and chosen.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "obudyn/obudyn.h"
#include "platform/gui/gui.h"
#include "platform/gui/testing.h"
#include "platform/gui/testing/layout.h"
#include "ui/abaxen_dlg.h"
#include "ui/name_list.h"
#include "ui/spid_edit_ctrl.h"

// The calculator dialog answers a modal run with the id it is given.
template <>
class wxExpectModal<abaxen::CAbaxenDlg> : public wxExpectDismissableModal<abaxen::CAbaxenDlg> {
public:
    explicit wxExpectModal(int id) : wxExpectDismissableModal<abaxen::CAbaxenDlg>(id) {}
};

MIRABUS_GUI_TEST_ENVIRONMENT();

namespace {

using namespace abaxen;
using platform::gui::findControl;
using platform::gui::fromWx;
using platform::gui::testkit::MessageBoxRecorder;
using platform::gui::testkit::processPendingEvents;

const std::string kNotFound = "<Enter Number [Decimal]>";

// Chooses the list's entry at `index` as a click would: selected, then its event handled.
void chooseAt(CNameList* list, int id, int index) {
    list->SetSelection(index);
    wxCommandEvent ev(wxEVT_COMBOBOX, id);
    ev.SetEventObject(list);
    ev.SetInt(index);
    ev.SetString(list->GetString(static_cast<unsigned>(index)));
    list->GetEventHandler()->ProcessEvent(ev);
    processPendingEvents();
}

class AbaxenDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::map<std::string, std::string> reg = {{"Mirabus Path", MIRABUS_SAMPLES_DIR},
                                                  {"RegisteredManufacturerID", "5"}};
        mgr = std::make_unique<CProgIDMgr>([reg](const std::string& n) {
            auto it = reg.find(n);
            return it == reg.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        ASSERT_TRUE(mgr->Load());
    }
    void open() {
        dlg = new CAbaxenDlg(nullptr, *mgr, "/opt/abaxen", "abaxen.chm");
        dlg->Show();
        processPendingEvents();
    }
    void TearDown() override {
        if (dlg) {
            dlg->Destroy();
            processPendingEvents();
        }
    }

    template <class T>
    T* control(int id) {
        T* c = findControl<T>(dlg, id);
        EXPECT_NE(c, nullptr) << "control " << id;
        return c;
    }
    std::string text(int id) { return fromWx(control<wxTextCtrl>(id)->GetValue()); }
    std::string choice(int id) {
        auto* c = control<CNameList>(id);
        const int i = c->GetSelection();
        return i == wxNOT_FOUND ? std::string() : fromWx(c->GetString(static_cast<unsigned>(i)));
    }

    // One character typed into a control, as the keyboard sends it.
    void type(int id, int code, bool control = false) {
        auto* edit = findControl<wxTextCtrl>(dlg, id);
        wxKeyEvent ev(wxEVT_CHAR);
        ev.m_keyCode = code;
        ev.m_uniChar = static_cast<wxChar>(code);
        ev.m_controlDown = control;
        ev.SetEventObject(edit);
        ev.SetId(id);
        edit->GetEventHandler()->ProcessEvent(ev);
        processPendingEvents();
    }
    void typeText(int id, const std::string& s) {
        for (char c : s) {
            type(id, static_cast<unsigned char>(c));
        }
    }
    void choose(int id, const std::string& entry) {
        auto* c = control<CNameList>(id);
        int index = c->FindString(platform::gui::toWx(entry), true);
        ASSERT_NE(index, wxNOT_FOUND) << entry;
        chooseAt(c, id, index);
    }
    void loseFocus(int id) {
        wxWindow* w = dlg->FindWindow(id);
        wxFocusEvent ev(wxEVT_KILL_FOCUS, id);
        ev.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(ev);
        processPendingEvents();
    }

    std::unique_ptr<CProgIDMgr> mgr;
    CAbaxenDlg* dlg = nullptr;
};

TEST_F(AbaxenDlgTest, EveryControlCarriesItsId) {
    open();
    EXPECT_EQ(dlg->GetTitle(), "Varsel Standard Program ID Calculator");
    for (int id : {kManufacturerList, kClassList, kUsageList, kChannelList}) {
        EXPECT_NE(findControl<CNameList>(dlg, id), nullptr) << id;
    }
    for (int id : {kManufacturerNumber, kClassMajor, kClassMinor, kUsageNumber, kChannelNumber,
                   kModelNumber, kProgramId}) {
        EXPECT_NE(findControl<CSPIDEditCtrl>(dlg, id), nullptr) << id;
    }
    for (int id : {kDevelopment, kChangeable, kByProfile}) {
        EXPECT_NE(findControl<wxCheckBox>(dlg, id), nullptr) << id;
    }
    EXPECT_NE(findControl<CNameList>(dlg, kCategory), nullptr);
    EXPECT_EQ(control<wxStaticText>(kFieldMap)->GetLabel(), "FM:MM:MM:CC:CC:UU:TT:NN");
    EXPECT_EQ(control<wxButton>(kIdOk)->GetLabel(), "OK");
    EXPECT_EQ(control<wxButton>(kIdCancel)->GetLabel(), "Cancel");
    EXPECT_EQ(control<wxCheckBox>(kByProfile)->GetLabel(),
              "Usa&ge field values defined by functional profile");
    EXPECT_EQ(control<CNameList>(kCategory)->GetCount(), 9u);

    // The default start, shown.
    EXPECT_EQ(text(kProgramId), "90:00:05:00:00:00:00:00");
    EXPECT_EQ(choice(kManufacturerList), "Maker Five");
    EXPECT_EQ(text(kManufacturerNumber), "5");
    EXPECT_FALSE(dlg->FindWindow(kManufacturerNumber)->IsEnabled());
    EXPECT_TRUE(control<wxCheckBox>(kDevelopment)->GetValue());
    EXPECT_TRUE(dlg->FindWindow(kIdOk)->IsEnabled());
}

TEST(AbaxenDlgWithoutData, EmptyListsAreOffAndTheIdStillWorks) {
    CProgIDMgr empty([](const std::string&) -> std::optional<std::string> {
        return std::string("/nonexistent/mirabus");
    });
    ASSERT_FALSE(empty.Load());
    auto* dlg = new CAbaxenDlg(nullptr, empty);
    dlg->Show();
    processPendingEvents();
    for (int id : {kManufacturerList, kCategory, kClassList, kUsageList, kChannelList}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(dlg->FindWindow(id)->IsEnabled());
    }
    for (int id : {kProgramId, kModelNumber, kDevelopment, kChangeable, kByProfile, kIdOk}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(dlg->FindWindow(id)->IsEnabled());
    }
    dlg->Destroy();
    processPendingEvents();
}

TEST_F(AbaxenDlgTest, TypingAProgramIdFillsTheFields) {
    open();
    auto* id = control<wxTextCtrl>(kProgramId);
    id->SetInsertionPoint(0);
    typeText(kProgramId, "8000010301c30401");
    EXPECT_EQ(text(kProgramId), "80:00:01:03:01:c3:04:01");  // the usage keeps its case
    EXPECT_EQ(mgr->GetText(), "80:00:01:03:01:c3:04:01");
    EXPECT_EQ(choice(kManufacturerList), "Quenvar Corporation");
    EXPECT_EQ(text(kManufacturerNumber), "1");
    EXPECT_EQ(choice(kClassList), "Lamp (Dimmable) (03.01)");
    EXPECT_EQ(text(kClassMajor), "03");
    EXPECT_EQ(text(kClassMinor), "01");
    EXPECT_EQ(fromWx(control<CNameList>(kCategory)->GetValue()), "Lighting");
    EXPECT_EQ(text(kUsageNumber), "3");
    EXPECT_TRUE(control<wxCheckBox>(kChangeable)->GetValue());
    EXPECT_TRUE(control<wxCheckBox>(kByProfile)->GetValue());
    EXPECT_FALSE(dlg->FindWindow(kUsageList)->IsEnabled());
    EXPECT_EQ(choice(kChannelList), "Twisted Pair 78");
    EXPECT_EQ(text(kModelNumber), "01");
    EXPECT_FALSE(control<wxCheckBox>(kDevelopment)->GetValue());
    EXPECT_TRUE(dlg->FindWindow(kIdOk)->IsEnabled());
}

TEST_F(AbaxenDlgTest, MaskedFieldRefusesWhatWouldBreakIt) {
    open();
    int beeps = 0;
    auto* id = findControl<CSPIDEditCtrl>(dlg, kProgramId);
    id->SetBeep([&] { ++beeps; });
    id->SetInsertionPoint(4);
    const std::string before = text(kProgramId);
    type(kProgramId, ':');
    type(kProgramId, 'G');
    type(kProgramId, ' ');
    EXPECT_EQ(beeps, 3);
    type(kProgramId, WXK_BACK);
    wxKeyEvent del(wxEVT_KEY_DOWN);
    del.m_keyCode = WXK_DELETE;
    del.SetEventObject(id);
    id->GetEventHandler()->ProcessEvent(del);
    processPendingEvents();
    EXPECT_EQ(text(kProgramId), before);
    EXPECT_EQ(beeps, 3);
}

TEST_F(AbaxenDlgTest, KeysThatTypeNothingKeepTheirUsualWork) {
    open();
    int beeps = 0;
    auto* id = findControl<CSPIDEditCtrl>(dlg, kProgramId);
    id->SetBeep([&] { ++beeps; });
    id->SetInsertionPoint(4);
    const std::string before = text(kProgramId);
    // The toolkit sends these as characters too; the field must pass them on (caret moves,
    // Shift+Insert pastes through the mask, Tab leaves the field, Enter reaches the dialog).
    struct Key {
        int code;
        wxChar unicode;
        int modifiers;
    } keys[] = {
        {WXK_LEFT, WXK_NONE, 0},
        {WXK_RIGHT, WXK_NONE, 0},
        {WXK_HOME, WXK_NONE, 0},
        {WXK_END, WXK_NONE, 0},
        {WXK_UP, WXK_NONE, 0},
        {WXK_PAGEDOWN, WXK_NONE, 0},
        {WXK_INSERT, WXK_NONE, wxMOD_SHIFT},
        {WXK_INSERT, WXK_NONE, wxMOD_CONTROL},
        {WXK_F1, WXK_NONE, 0},
        {WXK_TAB, WXK_TAB, 0},
        {WXK_TAB, WXK_TAB, wxMOD_SHIFT},
        {WXK_RETURN, WXK_RETURN, 0},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.code);
        wxKeyEvent ev(wxEVT_CHAR);
        ev.m_keyCode = k.code;
        ev.m_uniChar = k.unicode;
        ev.m_shiftDown = (k.modifiers & wxMOD_SHIFT) != 0;
        ev.m_controlDown = (k.modifiers & wxMOD_CONTROL) != 0;
        ev.SetEventObject(id);
        ev.SetId(kProgramId);
        // Not handled here: the toolkit's own handling goes on.
        EXPECT_FALSE(id->GetEventHandler()->ProcessEvent(ev));
        processPendingEvents();
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(text(kProgramId), before);
}

// The toolkit refuses keys into a field that is full up to its length limit before the
// control sees them: the always-full program ID field must not carry one (its mask keeps the
// length), while the plain number fields keep theirs.
TEST_F(AbaxenDlgTest, OnlyThePlainFieldsHaveALengthLimit) {
    open();
    struct Case {
        int id;
        const char* full;
        bool limited;
    } cases[] = {
        {kProgramId, "90:00:05:00:00:00:00:00", false},
        {kManufacturerNumber, "1234567", true},
        {kModelNumber, "1F", true},
        {kUsageNumber, "123", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* edit = control<wxTextCtrl>(c.id);
        edit->ChangeValue(c.full);
        bool refused = false;
        auto onMax = [&](wxCommandEvent&) { refused = true; };
        edit->Bind(wxEVT_TEXT_MAXLEN, onMax);
        edit->SetInsertionPointEnd();
        edit->WriteText("1");
        processPendingEvents();
        edit->Unbind(wxEVT_TEXT_MAXLEN, onMax);
        EXPECT_EQ(refused, c.limited);
    }
}

// A drop or a middle-click paste inserts straight into the entry, and the entry's own menu
// can delete: none of them may change the masked field's length or the manager's ID.
TEST_F(AbaxenDlgTest, ChangesOutsideTheMaskAreUndone) {
    open();
    auto* id = control<wxTextCtrl>(kProgramId);
    const std::string before = text(kProgramId);
    struct Case {
        const char* name;
        void (*change)(wxTextCtrl*);
    } cases[] = {
        {"insert at the end", [](wxTextCtrl* t) { t->AppendText("12"); }},
        {"insert inside", [](wxTextCtrl* t) { t->Replace(3, 3, "77"); }},
        {"delete a part", [](wxTextCtrl* t) { t->Remove(0, 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(id);
        processPendingEvents();
        EXPECT_EQ(text(kProgramId), before);
        EXPECT_EQ(mgr->GetText(), before);
    }
    // Typing still goes through the mask afterwards.
    id->SetInsertionPoint(1);
    typeText(kProgramId, "1");
    EXPECT_EQ(text(kProgramId), "91:00:05:00:00:00:00:00");
}

TEST_F(AbaxenDlgTest, PasteFromTheMenuGoesThroughTheMask) {
    open();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("8001 0203"));
    wxTheClipboard->Close();
    auto* id = control<wxTextCtrl>(kProgramId);
    id->SetInsertionPoint(0);
    wxClipboardTextEvent paste(wxEVT_TEXT_PASTE, kProgramId);
    paste.SetEventObject(id);
    id->GetEventHandler()->ProcessEvent(paste);
    processPendingEvents();
    EXPECT_EQ(text(kProgramId), "80:01:02:03:00:00:00:00");
    EXPECT_EQ(choice(kManufacturerList), kNotFound);
    EXPECT_EQ(text(kManufacturerNumber), "258");  // 0x00102
    // A cut leaves the masked field whole.
    id->SetSelection(0, 5);
    wxClipboardTextEvent cut(wxEVT_TEXT_CUT, kProgramId);
    cut.SetEventObject(id);
    id->GetEventHandler()->ProcessEvent(cut);
    processPendingEvents();
    EXPECT_EQ(text(kProgramId), "80:01:02:03:00:00:00:00");
}

// The toolkit's own paste: one that would pass the field's length leaves the field and the ID
// as they were (the toolkit would remove the number and insert nothing); one that fits is taken.
TEST_F(AbaxenDlgTest, PasteLongerThanAPlainFieldChangesNothing) {
    open();
    choose(kManufacturerList, kNotFound);
    auto* edit = control<wxTextCtrl>(kManufacturerNumber);
    ASSERT_TRUE(edit->IsEnabled());
    edit->ChangeValue("5");
    loseFocus(kManufacturerNumber);
    ASSERT_EQ(mgr->GetText(), "90:00:05:00:00:00:00:00");
    int beeps = 0;
    control<CSPIDEditCtrl>(kManufacturerNumber)->SetBeep([&] { ++beeps; });
    auto paste = [&](const char* clip) {
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->SetData(new wxTextDataObject(clip));
        wxTheClipboard->Close();
        edit->SetFocus();
        edit->SelectAll();
        edit->Paste();
        processPendingEvents();
        loseFocus(kManufacturerNumber);
    };
    paste("10485750");
    EXPECT_EQ(text(kManufacturerNumber), "5");
    EXPECT_EQ(mgr->GetText(), "90:00:05:00:00:00:00:00");
    EXPECT_EQ(beeps, 1);
    paste("1048575");
    EXPECT_EQ(text(kManufacturerNumber), "1048575");
    EXPECT_EQ(mgr->GetText(), "9F:FF:FF:00:00:00:00:00");
    EXPECT_EQ(beeps, 1);
}

TEST_F(AbaxenDlgTest, OkOnlyWithoutBlanks) {
    open();
    choose(kManufacturerList, kNotFound);
    EXPECT_TRUE(dlg->FindWindow(kManufacturerNumber)->IsEnabled());
    control<wxTextCtrl>(kManufacturerNumber)->SetValue("1 2");  // a text event, applied later
    processPendingEvents();
    EXPECT_EQ(text(kProgramId), "9 :  :  :00:00:00:00:00");
    EXPECT_FALSE(dlg->FindWindow(kIdOk)->IsEnabled());
    control<wxTextCtrl>(kProgramId)->SetInsertionPoint(1);
    typeText(kProgramId, "0000");
    EXPECT_FALSE(dlg->FindWindow(kIdOk)->IsEnabled());
    typeText(kProgramId, "1");
    EXPECT_EQ(text(kProgramId), "90:00:01:00:00:00:00:00");
    EXPECT_TRUE(dlg->FindWindow(kIdOk)->IsEnabled());
}

TEST_F(AbaxenDlgTest, TypingANumberThatHasANameKeepsTheEdit) {
    open();
    choose(kManufacturerList, kNotFound);
    auto* edit = control<wxTextCtrl>(kManufacturerNumber);
    edit->SetValue("1");  // the first digit of 12; 1 has a name
    processPendingEvents();
    EXPECT_EQ(choice(kManufacturerList), "Quenvar Corporation");
    EXPECT_TRUE(edit->IsEnabled());
    edit->SetValue("12");
    processPendingEvents();
    EXPECT_EQ(choice(kManufacturerList), kNotFound);
    EXPECT_EQ(text(kProgramId), "90:00:0C:00:00:00:00:00");
}

TEST_F(AbaxenDlgTest, OutOfRangeShowsTheMessageOnce) {
    open();
    MessageBoxRecorder boxes;
    choose(kManufacturerList, kNotFound);
    control<wxTextCtrl>(kManufacturerNumber)->SetValue("2000000");
    loseFocus(kManufacturerNumber);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Out of range: The value should be in between 0 and 1048575");
    EXPECT_EQ(boxes.boxes[0].stringId, 108u);
    EXPECT_EQ(mgr->GetText(), "90:00:00:00:00:00:00:00");
    EXPECT_FALSE(dlg->Model().IsRangeMessagePending());
}

TEST_F(AbaxenDlgTest, CancelPressSuppressesTheRangeMessage) {
    open();
    MessageBoxRecorder boxes;
    choose(kManufacturerList, kNotFound);
    control<wxTextCtrl>(kManufacturerNumber)->ChangeValue("2000000");
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    wxWindow* cancel = dlg->FindWindow(kIdCancel);
    press.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(press);
    loseFocus(kManufacturerNumber);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(AbaxenDlgTest, ProfilesByNumberFillsMajorAndMinor) {
    open();
    auto* category = control<CNameList>(kCategory);
    chooseAt(category, kCategory, 2);
    EXPECT_EQ(control<CNameList>(kClassList)->GetString(0), "01.00 (Temperature Sensor)");
    choose(kClassList, "03.01 (Lamp (Dimmable))");
    EXPECT_EQ(text(kClassMajor), "03");
    EXPECT_EQ(text(kClassMinor), "01");
    EXPECT_EQ(text(kProgramId), "90:00:05:03:01:00:00:00");
}

// A category chosen lists its classes and shows none of them chosen until one is: the class of
// the category before does not stay in the list's field.
TEST_F(AbaxenDlgTest, ChoosingACategoryShowsNoClassUntilOneIsChosen) {
    open();
    ASSERT_EQ(choice(kClassList), "Generic Device (00.00)");
    choose(kCategory, "Lighting");
    auto* classes = control<CNameList>(kClassList);
    ASSERT_EQ(classes->GetCount(), 2u);
    EXPECT_EQ(fromWx(classes->GetString(1)), "Lamp (Dimmable) (03.01)");
    EXPECT_EQ(classes->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(fromWx(classes->GetValue()), "");
    choose(kClassList, "Lamp (Dimmable) (03.01)");
    EXPECT_EQ(fromWx(classes->GetValue()), "Lamp (Dimmable) (03.01)");
    EXPECT_EQ(text(kProgramId), "90:00:05:03:01:00:00:00");
}

// The category is a pick list: typed text would filter nothing. What it shows follows the
// class that the program ID holds, as one of its entries or none.
TEST_F(AbaxenDlgTest, CategoryShowsTheEntryOfTheClass) {
    open();
    auto* category = control<CNameList>(kCategory);
    EXPECT_TRUE(category->HasFlag(wxCB_READONLY));
    struct Case {
        const char* id;
        const char* category;  // "" for none
    } cases[] = {
        {"9000050301000000", "Lighting"},
        {"9000050777000000", ""},
        {"9000050100000000", "Sensors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        control<wxTextCtrl>(kProgramId)->SetInsertionPoint(0);
        typeText(kProgramId, c.id);
        const int shown = category->GetSelection();
        EXPECT_EQ(shown == wxNOT_FOUND ? std::string()
                                       : fromWx(category->GetString(static_cast<unsigned>(shown))),
                  c.category);
        EXPECT_EQ(fromWx(category->GetValue()), c.category);
    }
}

// Reads the first text of the about box, then closes it.
class ExpectAbout : public wxExpectModalBase<wxDialog, ExpectAbout> {
public:
    explicit ExpectAbout(wxString* first) : first_(first) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        if (dlg->GetName() != obudyn::kAboutDialogName) {
            return wxID_NONE;
        }
        auto* text = findControl<wxStaticText>(dlg, obudyn::kAboutFirstText);
        *first_ = text ? text->GetLabel() : wxString("(none)");
        return wxID_OK;
    }

private:
    wxString* first_;
};

TEST_F(AbaxenDlgTest, AboutItemShowsTheDataFileVersion) {
    open();
    wxString first;
    wxCommandEvent about(wxEVT_MENU, CAbaxenDlg::kAboutCommand);
    about.SetEventObject(dlg);
    wxTEST_DIALOG(dlg->GetEventHandler()->ProcessEvent(about), ExpectAbout(&first));
    EXPECT_EQ(first, "Data File Version: 12");
}

TEST_F(AbaxenDlgTest, HelpRequestOpensContextOneOrSaysWhyNot) {
    open();
    // The toolkit sends no help request for F1 here: the key itself must ask for help, from
    // whichever control has the focus.
    enum class Ask { HelpEvent, F1 };
    for (Ask ask : {Ask::HelpEvent, Ask::F1}) {
        for (bool viewer : {true, false}) {
            SCOPED_TRACE(ask == Ask::F1 ? "F1" : "help event");
            SCOPED_TRACE(viewer ? "viewer" : "no viewer");
            MessageBoxRecorder boxes;
            std::string file;
            int context = 0;
            auto previous = platform::gui::setHelpHandler([&](const std::string& f, int c) {
                file = f;
                context = c;
                return viewer;
            });
            if (ask == Ask::F1) {
                wxWindow* field = dlg->FindWindow(kProgramId);
                ASSERT_NE(field, nullptr);
                wxKeyEvent f1(wxEVT_CHAR_HOOK);
                f1.m_keyCode = WXK_F1;
                f1.SetEventObject(field);
                field->GetEventHandler()->ProcessEvent(f1);
            } else {
                wxHelpEvent help(wxEVT_HELP, dlg->GetId());
                help.SetEventObject(dlg);
                dlg->GetEventHandler()->ProcessEvent(help);
            }
            platform::gui::setHelpHandler(std::move(previous));
            EXPECT_EQ(file, "abaxen.chm");
            EXPECT_EQ(context, 1);
            ASSERT_EQ(boxes.boxes.size(), viewer ? 0u : 1u);
            if (!viewer) {
                EXPECT_EQ(boxes.boxes[0].text, "No help viewer is available for abaxen.chm.");
            }
        }
    }
}

TEST_F(AbaxenDlgTest, ModalRunEndsWithOkOrCancel) {
    CAbaxenDlg modal(nullptr, *mgr);
    wxTEST_DIALOG(EXPECT_EQ(modal.ShowModal(), wxID_CANCEL),
                  wxExpectModal<abaxen::CAbaxenDlg>(wxID_CANCEL));
    // Owned by an automation object, closing only hides.
    CAbaxenDlg hidden(nullptr, *mgr);
    hidden.SetAutomationOwned(true);
    hidden.Show();
    EXPECT_FALSE(hidden.CanExit());
    EXPECT_FALSE(hidden.IsShown());
}

// A modal run that is dismissed (Escape presses Cancel) leaves its caller's program ID as it
// was, whatever was edited meanwhile, also when the field with the focus loses it as the window
// goes; OK keeps the edits.
TEST_F(AbaxenDlgTest, ModalRunDismissedGivesTheIdBack) {
    mgr->SetProgramId("8000050301030400", false);
    const std::string before = mgr->GetText();
    struct Case {
        const char* name;
        int button;  // 0: the window's close
        std::string after;
    } cases[] = {
        {"Cancel", kIdCancel, before},
        {"close", 0, before},
        {"OK", kIdOk, "80:00:05:03:01:03:04:1F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mgr->SetProgramId(before, false);
        CAbaxenDlg modal(nullptr, *mgr);
        std::string edited;
        modal.CallAfter([&] {
            auto* model = findControl<wxTextCtrl>(&modal, kModelNumber);
            model->ChangeValue("1f");
            wxFocusEvent lost(wxEVT_KILL_FOCUS, kModelNumber);
            lost.SetEventObject(model);
            model->GetEventHandler()->ProcessEvent(lost);
            edited = mgr->GetText();
            if (c.button != 0) {
                wxCommandEvent press(wxEVT_BUTTON, c.button);
                press.SetEventObject(modal.FindWindow(c.button));
                modal.GetEventHandler()->ProcessEvent(press);
            } else {
                modal.Close();
            }
            model->GetEventHandler()->ProcessEvent(lost);
        });
        EXPECT_EQ(modal.ShowModal(), c.button == kIdOk ? wxID_OK : wxID_CANCEL);
        EXPECT_EQ(edited, "80:00:05:03:01:03:04:1F");
        EXPECT_EQ(mgr->GetText(), c.after);
    }
}

// The list's own answer to a key, not a made-up event: the next name is chosen and shown.
TEST_F(AbaxenDlgTest, ArrowKeyOnAListChoosesTheNextName) {
    open();
    auto* makers = control<CNameList>(kManufacturerList);
    ASSERT_EQ(choice(kManufacturerList), "Maker Five");
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    down.SetEventObject(makers);
    down.SetId(kManufacturerList);
    makers->GetEventHandler()->ProcessEvent(down);
    processPendingEvents();
    EXPECT_EQ(choice(kManufacturerList), "Quenvar Corporation");
    EXPECT_EQ(text(kManufacturerNumber), "1");
    EXPECT_EQ(text(kProgramId), "90:00:01:00:00:00:00:00");
}

// Records the toolkit's assertions while it lives, instead of the box that would hold the test.
class AssertRecorder {
public:
    AssertRecorder() : previous_(wxSetAssertHandler(&AssertRecorder::record)) { seen().clear(); }
    ~AssertRecorder() { wxSetAssertHandler(previous_); }
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;
    static std::vector<std::string>& seen() {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static void record(const wxString& file, int line, const wxString&, const wxString&,
                       const wxString& msg) {
        seen().push_back(fromWx(file) + ":" + std::to_string(line) + ": " + fromWx(msg));
    }
    wxAssertHandler_t previous_;
};

// Escape on a list that is open closes the list, as the toolkit's own lists do; only the next
// one dismisses the dialog. Until then nothing of the run is lost.
TEST_F(AbaxenDlgTest, EscapeOnAnOpenListClosesOnlyTheList) {
    AssertRecorder asserts;
    mgr->SetProgramId("8000050301030400", false);
    {
        CAbaxenDlg modal(nullptr, *mgr);
        auto* makers = findControl<CNameList>(&modal, kManufacturerList);
        ASSERT_NE(makers, nullptr);
        bool openBefore = false;
        bool openAfter = true;
        modal.CallAfter([&] {
            makers->SetFocus();
            makers->Popup();
            openBefore = makers->IsPopupShown();
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(makers);
            makers->GetEventHandler()->ProcessEvent(escape);
            openAfter = makers->IsPopupShown();
            if (modal.IsModal()) {
                modal.EndModal(wxID_OK);
            }
        });
        EXPECT_EQ(modal.ShowModal(), wxID_OK);
        EXPECT_TRUE(openBefore);
        EXPECT_FALSE(openAfter);
    }
    EXPECT_EQ(AssertRecorder::seen(), std::vector<std::string>());
}

// A dialog that goes while one of its lists is open (its owner closed it, the automation object
// was released) takes the list with it without the toolkit's assertion box.
TEST_F(AbaxenDlgTest, DialogGoesWithAnOpenListWithoutAnAssertion) {
    AssertRecorder asserts;
    for (int listId : {kManufacturerList, kCategory, kClassList, kUsageList, kChannelList}) {
        SCOPED_TRACE(listId);
        auto* d = new CAbaxenDlg(nullptr, *mgr);
        d->Show();
        processPendingEvents();
        auto* list = findControl<CNameList>(d, listId);
        ASSERT_NE(list, nullptr);
        list->Popup();
        EXPECT_TRUE(list->IsPopupShown());
        d->Destroy();
        processPendingEvents();
        EXPECT_EQ(AssertRecorder::seen(), std::vector<std::string>());
    }
}

// A data file of realistic size: every entry shows, sorted, and a name deep in a list still
// selects its number both ways.
TEST(AbaxenDlgLongLists, ShowsEveryEntryInOrderAndSelectsByName) {
    constexpr int kMakers = 5000;
    constexpr int kClasses = 2048;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("abaxen-long-lists-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "spidData.xml";
    {
        // Written backwards, so the lists must sort what they read.
        std::ofstream out(file);
        out << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<spidData version=\"12\">\n"
               "<manufacturers>\n";
        char name[32];
        for (int i = kMakers - 1; i >= 0; --i) {
            std::snprintf(name, sizeof name, "Maker %05d", i);
            out << "<pair number=\"" << i + 100 << "\" name=\"" << name << "\"/>\n";
        }
        out << "</manufacturers>\n<deviceClasses>\n";
        for (int i = kClasses - 1; i >= 0; --i) {
            std::snprintf(name, sizeof name, "Class %04d", i);
            out << "<deviceClass number=\"" << i / 256 << '.' << i % 256 << "\" name=\"" << name
                << "\" category=\"C" << i % 7 << "\"/>\n";
        }
        out << "</deviceClasses>\n</spidData>\n";
    }
    CProgIDMgr mgr;
    ASSERT_TRUE(mgr.LoadFrom(file.string())) << mgr.GetLoadError();
    auto* dlg = new CAbaxenDlg(nullptr, mgr);
    dlg->Show();
    processPendingEvents();

    auto* makers = findControl<CNameList>(dlg, kManufacturerList);
    ASSERT_NE(makers, nullptr);
    ASSERT_EQ(makers->GetCount(), kMakers + 1u);
    EXPECT_EQ(fromWx(makers->GetString(0)), kNotFound);
    char name[32];
    for (int i = 0; i < kMakers; ++i) {
        std::snprintf(name, sizeof name, "Maker %05d", i);
        ASSERT_EQ(fromWx(makers->GetString(static_cast<unsigned>(i) + 1)), name) << i;
    }
    auto* classes = findControl<CNameList>(dlg, kClassList);
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->GetCount(), kClasses + 1u);
    EXPECT_EQ(fromWx(classes->GetString(0)), kNotFound);
    for (int i = 0; i < kClasses; ++i) {
        std::snprintf(name, sizeof name, "Class %04d (", i);
        ASSERT_EQ(fromWx(classes->GetString(static_cast<unsigned>(i) + 1)).rfind(name, 0), 0u) << i;
    }

    // Chosen by name near the end of the list.
    const int deep = makers->FindString("Maker 04321", true);
    ASSERT_EQ(deep, 4322);
    chooseAt(makers, kManufacturerList, deep);
    EXPECT_EQ(mgr.GetText().substr(0, 8), "90:11:45");  // 4321 + 100 = 0x01145
    EXPECT_EQ(fromWx(findControl<wxTextCtrl>(dlg, kManufacturerNumber)->GetValue()), "4421");

    // And found again from a program ID that names it.
    mgr.SetProgramId("90:00:6C:00:00:00:00:00", false);
    dlg->Hide();
    dlg->Show();
    processPendingEvents();
    ASSERT_EQ(makers->GetSelection(), 9);
    EXPECT_EQ(fromWx(makers->GetString(9)), "Maker 00008");

    dlg->Destroy();
    processPendingEvents();
    std::filesystem::remove_all(folder);
}

// A class a category, thousands of them: the category list is a pick list of the program's own
// like the name lists (the toolkit's takes time quadratic in its length), holds every category
// once in order, and a category deep in it lists its class.
TEST(AbaxenDlgLongLists, ThousandsOfCategoriesListInOrderAndChooseTheirClass) {
    constexpr int kCategories = 5000;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("abaxen-categories-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "spidData.xml";
    {
        // Written backwards, so the list must sort what it reads.
        std::ofstream out(file);
        out << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<spidData version=\"12\">\n"
               "<deviceClasses>\n";
        for (int i = kCategories - 1; i >= 0; --i) {
            out << "<deviceClass number=\"" << i / 256 << '.' << i % 256 << "\" name=\"Class " << i
                << "\" category=\"Category " << 10000 + i << "\"/>\n";
        }
        out << "</deviceClasses>\n</spidData>\n";
    }
    CProgIDMgr mgr;
    ASSERT_TRUE(mgr.LoadFrom(file.string())) << mgr.GetLoadError();
    auto* dlg = new CAbaxenDlg(nullptr, mgr);
    dlg->Show();
    processPendingEvents();

    auto* categories = findControl<CNameList>(dlg, kCategory);
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->GetCount(), kCategories + 4u);
    EXPECT_EQ(fromWx(categories->GetString(0)), "ALL");
    EXPECT_EQ(fromWx(categories->GetString(3)), "------------------------------");
    for (int i = 0; i < kCategories; ++i) {
        ASSERT_EQ(fromWx(categories->GetString(static_cast<unsigned>(i) + 4)),
                  "Category " + std::to_string(10000 + i))
            << i;
    }
    const int deep = categories->FindString("Category 14321", true);
    ASSERT_EQ(deep, 4321 + 4);
    chooseAt(categories, kCategory, deep);
    auto* classes = findControl<CNameList>(dlg, kClassList);
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->GetCount(), 2u);
    EXPECT_EQ(fromWx(classes->GetString(1)), "Class 4321 (16.225)");
    EXPECT_EQ(fromWx(categories->GetValue()), "Category 14321");

    dlg->Destroy();
    processPendingEvents();
    std::filesystem::remove_all(folder);
}

TEST_F(AbaxenDlgTest, EveryTextFitsWithTheDesktopsLargerFonts) {
    // Each state enables or fills other fields: the check box set to reach it, 0 for none.
    const struct {
        const char* name;
        int check;
        bool value;
    } kStates[] = {
        {"as opened", 0, false},
        {"a manufacturer's own ID", kDevelopment, false},
        {"usage by profile", kByProfile, true},
    };
    open();
    for (const auto& state : kStates) {
        SCOPED_TRACE(state.name);
        if (state.check != 0) {
            auto* box = control<wxCheckBox>(state.check);
            box->SetValue(state.value);
            wxCommandEvent ev(wxEVT_CHECKBOX, state.check);
            ev.SetEventObject(box);
            box->GetEventHandler()->ProcessEvent(ev);
            processPendingEvents();
        }
        EXPECT_EQ(platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(*dlg)), "");
    }
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

// A name wider than its list (a list narrowed for a small screen, or a long name of the data
// file) reads whole as the list's tip; a name that shows whole has none.
TEST(AbaxenDlgLongNames, ANameCutByItsListReadsWholeAsItsTip) {
    const std::string longName = "Maker of " + std::string(90, 'W') + " devices";
    const auto folder = std::filesystem::temp_directory_path() /
                        ("abaxen-long-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "spidData.xml";
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                           "<spidData version=\"12\">\n<manufacturers>\n"
                           "<pair number=\"100\" name=\"Short\"/>\n"
                           "<pair number=\"101\" name=\""
                        << longName
                        << "\"/>\n</manufacturers>\n<deviceClasses>\n"
                           "<deviceClass number=\"0.0\" name=\"Generic\" category=\"C\"/>\n"
                           "</deviceClasses>\n</spidData>\n";
    CProgIDMgr mgr;
    ASSERT_TRUE(mgr.LoadFrom(file.string())) << mgr.GetLoadError();
    auto* dlg = new CAbaxenDlg(nullptr, mgr);
    dlg->Show();
    processPendingEvents();
    auto* makers = findControl<CNameList>(dlg, kManufacturerList);
    ASSERT_NE(makers, nullptr);
    const struct {
        const char* name;
        std::string chosen;
        bool tip;
    } kCases[] = {
        {"a long name", longName, true},
        {"a short name", "Short", false},
        {"the long name again", longName, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int index = makers->FindString(platform::gui::toWx(c.chosen), true);
        ASSERT_NE(index, wxNOT_FOUND);
        chooseAt(makers, kManufacturerList, index);
        ASSERT_EQ(fromWx(makers->GetValue()), c.chosen);
        ASSERT_EQ(makers->GetToolTip() != nullptr, c.tip);
        if (c.tip) {
            EXPECT_EQ(fromWx(makers->GetToolTipText()), c.chosen);
        }
    }
    dlg->Destroy();
    processPendingEvents();
    std::filesystem::remove_all(folder);
}

// Two makers of one name: the second chosen in the list is the one selected and written into
// the ID, also after the ID is shown again.
TEST(AbaxenDlgSameNames, TheSecondOfTwoEqualNamesStaysChosen) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("abaxen-same-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "spidData.xml";
    std::ofstream(file) << R"(<?xml version="1.0" encoding="iso-8859-1"?>
<spidData version="12"><manufacturers>
  <pair number="7" name="Acme"/><pair number="5" name="Acme"/><pair number="3" name="Beta"/>
</manufacturers></spidData>
)";
    CProgIDMgr mgr;
    ASSERT_TRUE(mgr.LoadFrom(file.string())) << mgr.GetLoadError();
    auto* dlg = new CAbaxenDlg(nullptr, mgr);
    dlg->Show();
    processPendingEvents();
    auto* makers = findControl<CNameList>(dlg, kManufacturerList);
    ASSERT_NE(makers, nullptr);
    ASSERT_EQ(makers->GetCount(), 4u);
    ASSERT_EQ(fromWx(makers->GetString(2)), "Acme");
    chooseAt(makers, kManufacturerList, 2);
    EXPECT_EQ(makers->GetSelection(), 2);
    EXPECT_EQ(mgr.GetText().substr(0, 8), "90:00:05");
    EXPECT_EQ(fromWx(findControl<wxTextCtrl>(dlg, kManufacturerNumber)->GetValue()), "5");
    // Leaving the model field shows every field again from the ID.
    wxWindow* model = dlg->FindWindow(kModelNumber);
    wxFocusEvent left(wxEVT_KILL_FOCUS, kModelNumber);
    left.SetEventObject(model);
    model->GetEventHandler()->ProcessEvent(left);
    processPendingEvents();
    EXPECT_EQ(makers->GetSelection(), 2);
    // An ID of the first maker of that name shows its row.
    mgr.SetProgramId("90:00:07:00:00:00:00:00", false);
    dlg->Hide();
    dlg->Show();
    processPendingEvents();
    EXPECT_EQ(makers->GetSelection(), 1);
    dlg->Destroy();
    processPendingEvents();
    std::filesystem::remove_all(folder);
}

}  // namespace
