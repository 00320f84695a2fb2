// Tests of the automation object in its own process: the hidden dialog, Execute, dispatch.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "../core/temp_registry.h"
#include "app/app_state.h"
#include "app/auto_proxy.h"
#include "platform/gui/gui.h"
#include "platform/gui/testing.h"
#include "platform/registry.h"
#include "ui/abaxen_dlg.h"

// wxTEST_DIALOG takes an expectation object for the dialog class it should meet, and wxWidgets
// supplies these just for its own dialogs. This specialization makes the calculator one that can
// be dismissed: the modal call returns at once with the given id, and no user has to press a
// button.
template <>
class wxExpectModal<abaxen::CAbaxenDlg> : public wxExpectDismissableModal<abaxen::CAbaxenDlg> {
public:
    explicit wxExpectModal(int id) : wxExpectDismissableModal<abaxen::CAbaxenDlg>(id) {}
};

MIRABUS_GUI_TEST_ENVIRONMENT();

namespace {

using namespace abaxen;
namespace com = platform::com;
namespace reg = platform::registry;
using platform::gui::testkit::processPendingEvents;

// The program's data, loaded once as at its start.
class AutoProxyTest : public ::testing::Test {
protected:
    // The registry values must be written before LoadApplicationData runs, since the load takes
    // the data path and the registered manufacturer from them. Tests in this suite share the
    // loaded data, so a test that changes it has to put it back.
    static void SetUpTestSuite() {
        registry_ = new TempRegistry;
        reg::Key key;
        ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine)
                      .create("SOFTWARE\\Mirabus", reg::kAllAccess, key),
                  reg::kSuccess);
        key.setText("Mirabus Path", MIRABUS_SAMPLES_DIR);
        key.setText("RegisteredManufacturerID", "5");
        ASSERT_TRUE(LoadApplicationData());
    }
    static void TearDownTestSuite() {
        delete registry_;
        registry_ = nullptr;
    }
    // Counts the top-level windows. wxWidgets deletes a destroyed top-level window later, not
    // inside Destroy, so pending events are worked off first; otherwise a window already given up
    // would still be counted.
    static size_t windows() {
        processPendingEvents();
        return wxTopLevelWindows.GetCount();
    }
    static TempRegistry* registry_;
};

TempRegistry* AutoProxyTest::registry_ = nullptr;

// Window counts are compared with the count taken at the start, so windows that other code keeps
// open do not disturb the test.
TEST_F(AutoProxyTest, HiddenDialogAndExecute) {
    size_t before = windows();
    {
        // The proxy lives in this inner block so that it is released before the last count, which
        // then has to be back at the starting number.
        auto proxy = CAbaxenDlgAutoProxy::make();
        EXPECT_EQ(windows(), before + 1);
        EXPECT_FALSE(proxy->IsVisible());
        int32_t first = proxy->WindowHandle();
        EXPECT_NE(first, 0);
        proxy->Show(true);
        EXPECT_TRUE(proxy->IsVisible());
        proxy->Show(false);
        EXPECT_FALSE(proxy->IsVisible());

        // Starts as true so that the false expected below can come only from Execute.
        bool ok = true;
        wxTEST_DIALOG(ok = proxy->Execute(), wxExpectModal<CAbaxenDlg>(wxID_CANCEL));
        EXPECT_FALSE(ok);
        // A new hidden dialog stands behind the object afterwards.
        EXPECT_EQ(proxy->WindowHandle(), first + 1);
        EXPECT_FALSE(proxy->IsVisible());
        // The count is still one above the start: the dialog that was executed is gone and its
        // successor has taken its place.
        EXPECT_EQ(windows(), before + 1);

        wxTEST_DIALOG(ok = proxy->Execute(), wxExpectModal<CAbaxenDlg>(wxID_OK));
        EXPECT_TRUE(ok);
        // The handle goes up by one with each dialog made, so after two calls of Execute it stands
        // two above the first, whichever button ended them.
        EXPECT_EQ(proxy->WindowHandle(), first + 2);

        // Closing the owned dialog only hides it.
        auto* top = dynamic_cast<CAbaxenDlg*>(wxTheApp->GetTopWindow());
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->IsAutomationOwned());
        // Shown first, so that finding it hidden after CanExit proves that CanExit did the hiding.
        top->Show();
        EXPECT_FALSE(top->CanExit());
        EXPECT_FALSE(top->IsShown());
    }
    // Released: the dialog goes with the object.
    EXPECT_EQ(windows(), before);
}

// A client sets the ID while its dialog is on the screen: the dialog shows that ID, and what the
// user changes there next goes into it instead of writing the fields shown before back.
TEST_F(AutoProxyTest, ShownDialogFollowsTheClientsId) {
    auto proxy = CAbaxenDlgAutoProxy::make();
    proxy->Show(true);
    processPendingEvents();
    auto* dialog = dynamic_cast<CAbaxenDlg*>(wxTheApp->GetTopWindow());
    ASSERT_NE(dialog, nullptr);
    auto* id = platform::gui::findControl<wxTextCtrl>(dialog, kProgramId);
    ASSERT_NE(id, nullptr);
    // The manufacturer digits 0:00:05 come from the registered ID 5 of the suite's setup. They
    // differ from the client's 0:00:01 below, so a field left over from before would be noticed.
    EXPECT_EQ(platform::gui::fromWx(id->GetValue()), "90:00:05:00:00:00:00:00");

    com::IDispatch* d = proxy.get();
    // The client may leave out the colons; the field shows the same sixteen digits in eight pairs.
    ASSERT_EQ(com::putProperty(d, kDispProgramID, com::Variant("8000010301030400")), com::S_OK);
    processPendingEvents();
    EXPECT_EQ(platform::gui::fromWx(id->GetValue()), "80:00:01:03:01:03:04:00");
    auto* development = platform::gui::findControl<wxCheckBox>(dialog, kDevelopment);
    ASSERT_NE(development, nullptr);
    EXPECT_FALSE(development->GetValue());

    auto* changeable = platform::gui::findControl<wxCheckBox>(dialog, kChangeable);
    ASSERT_NE(changeable, nullptr);
    // SetValue changes the box without sending an event, so the click is built by hand and given
    // to the handler; without it the dialog would not learn of the change.
    changeable->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, kChangeable);
    click.SetEventObject(changeable);
    changeable->GetEventHandler()->ProcessEvent(click);
    processPendingEvents();
    com::Variant v;
    ASSERT_EQ(com::getProperty(d, kDispProgramID, &v), com::S_OK);
    // The box sets the 80 bit of the sixth byte, 03 to 83. The other bytes are still the client's,
    // which shows that the edit started from its ID and not from 90:00:05.
    EXPECT_EQ(com::latin1FromBstr(v.get().bstrVal), "80:00:01:03:01:83:04:00");
    proxy->Show(false);
}

// The ids are the numbers clients call by, so they must stay as listed. The odd spellings
// "programid" and "EXECUTE" check that names are found whatever their case.
TEST_F(AutoProxyTest, MembersByDispatch) {
    auto proxy = CAbaxenDlgAutoProxy::make();
    com::IDispatch* d = proxy.get();
    struct Name {
        const char* name;
        com::DISPID id;
    } names[] = {
        {"Visible", 1},         {"programid", 2},
        {"Manufacturer", 3},    {"Class", 4},
        {"Subclass", 5},        {"Transceiver", 6},
        {"Model", 7},           {"ChangeableInterface", 8},
        {"DataFileVersion", 9}, {"ChannelType", 10},
        {"SPIDHWND", 11},       {"UseFTP", 12},
        {"EXECUTE", 13},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        // No member has the id -5, so a lookup that answers S_OK without storing an id fails the
        // next check.
        com::DISPID id = -5;
        EXPECT_EQ(com::getDispId(d, n.name, &id), com::S_OK);
        EXPECT_EQ(id, n.id);
    }
    com::DISPID id = 0;
    EXPECT_NE(com::getDispId(d, "Colour", &id), com::S_OK);

    // The manufacturer digits are all zero here, and the registered 5 takes their place: the ID
    // reads back as 90:00:05 and the manufacturer as a name.
    EXPECT_EQ(com::putProperty(d, 2, com::Variant("9000000000000000")), com::S_OK);
    com::Variant v;
    ASSERT_EQ(com::getProperty(d, 3, &v), com::S_OK);
    ASSERT_EQ(v.vt(), com::VT_BSTR);
    EXPECT_EQ(com::latin1FromBstr(v.get().bstrVal), "Maker Five");
    ASSERT_EQ(com::getProperty(d, 2, &v), com::S_OK);
    EXPECT_EQ(com::latin1FromBstr(v.get().bstrVal), "90:00:05:00:00:00:00:00");

    // Read-only members refuse a set; the two flags accept one and ignore it.
    EXPECT_EQ(com::putProperty(d, 4, com::Variant("x")), com::DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(com::putProperty(d, 8, com::Variant(true)), com::S_OK);
    ASSERT_EQ(com::getProperty(d, 8, &v), com::S_OK);
    EXPECT_EQ(v.vt(), com::VT_BOOL);
    // The flag is read from the ID, whose sixth byte is 00, so it stays false after the set of
    // true.
    EXPECT_EQ(v.get().boolVal, com::VARIANT_FALSE);

    EXPECT_EQ(com::putProperty(d, 9, com::Variant(int32_t{42})), com::S_OK);
    ASSERT_EQ(com::getProperty(d, 9, &v), com::S_OK);
    EXPECT_EQ(v.get().lVal, 42);
    EXPECT_EQ(ApplicationManager().GetVersion(), "42");
    // The version belongs to the application's manager, not to the proxy, and would outlast this
    // test; the text is put back for those that follow.
    ApplicationManager().SetVersion("12");

    com::Variant result;
    wxTEST_DIALOG(EXPECT_EQ(com::callMethod(d, 13, {}, &result), com::S_OK),
                  wxExpectModal<CAbaxenDlg>(wxID_OK));
    // An automation true is -1, not 1, so the result is compared with the constant.
    EXPECT_EQ(result.get().boolVal, com::VARIANT_TRUE);
}

}  // namespace
