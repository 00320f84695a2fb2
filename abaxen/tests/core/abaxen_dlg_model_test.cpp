// Tests of the calculator dialog's rules over the sample spidData.xml.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "abaxen_dlg_model.h"

namespace {

using namespace abaxen;

// The list entry that stands for a number typed by hand. The tests compare against this text and
// also assign it as a choice, so it has to match the model's spelling to the letter.
const std::string kNotFound = "<Enter Number [Decimal]>";
// The manufacturer takes five hex digits of the ID, so its largest value is FFFFF, which is
// 1048575. RangesOfEveryField builds the same sentence from each field's own maximum.
const std::string kRangeManufacturer = "Out of range: The value should be in between 0 and 1048575";

// Stands in for the registry. The lambda holds its own copy of the map, so the reader stays usable
// after the caller's map is gone. A name that is absent gives nullopt, which differs from a value
// that is present but empty.
MirabusValueReader registry(std::map<std::string, std::string> m) {
    return [m](const std::string& name) -> std::optional<std::string> {
        auto it = m.find(name);
        return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// Builds the dialog in two steps, start() for the manager and open() for the model working on that
// manager. After another start() a test must call open() again before it uses model or d(),
// because the old model was made for the manager just replaced.
class DlgModelTest : public ::testing::Test {
protected:
    // A null argument leaves RegisteredManufacturerID out of the map altogether. The ASSERT in
    // here ends this helper and not the calling test, which is how Google Test treats a fatal
    // failure in a subroutine.
    void start(const char* registered = "5") {
        std::map<std::string, std::string> reg = {{"Mirabus Path", MIRABUS_SAMPLES_DIR}};
        if (registered) {
            reg["RegisteredManufacturerID"] = registered;
        }
        mgr = std::make_unique<CProgIDMgr>(registry(reg));
        ASSERT_TRUE(mgr->Load());
    }
    // Kept apart from start() so that a test can put an ID into the manager before the dialog
    // reads it, as AnIdSetBeforeTheDialogOpensIsShown does.
    void open() {
        model = std::make_unique<CAbaxenDlgModel>(*mgr);
        ASSERT_TRUE(model->OnInitDialog());
    }
    // The tests play the user through this reference: they write a field as a control would hold
    // it, then call the handler that control triggers. It is fetched anew at each use, so it
    // follows the model that the latest open() made.
    CAbaxenDlgData& d() { return model->Data(); }

    // Declared before the model, so it is destroyed after it. The model was given a reference to
    // this manager.
    std::unique_ptr<CProgIDMgr> mgr;
    std::unique_ptr<CAbaxenDlgModel> model;
};

TEST_F(DlgModelTest, DefaultStart) {
    // The blanks around the 5 must be dropped on the way into the ID, as the manufacturer number
    // expected below is a plain "5".
    start(" 5 ");
    open();
    EXPECT_EQ(d().programId, "90:00:05:00:00:00:00:00");
    // The shown ID and the manager's text are two copies that have to agree. Many tests below
    // check one or the other, so the agreement is fixed here once.
    EXPECT_EQ(mgr->GetText(), d().programId);
    // A first digit of 9 marks development, an 8 clears it.
    EXPECT_TRUE(d().development);
    EXPECT_EQ(d().manufacturerNumber, "5");
    EXPECT_EQ(d().manufacturerName, "Maker Five");
    // The name carries its number as major.minor in decimal with at least two digits, the form in
    // which the class list shows its rows.
    EXPECT_EQ(d().deviceClassName, "Generic Device (00.00)");
    EXPECT_EQ(d().deviceClassMajor, "00");
    EXPECT_EQ(d().deviceClassMinor, "00");
    EXPECT_EQ(d().category, "General");
    EXPECT_EQ(d().usageName, "General Purpose");
    EXPECT_EQ(d().usageNumber, "0");
    EXPECT_EQ(d().channelTypeName, "Unknown Channel");
    // The model is the last byte of the ID in hex, unlike the decimal number fields.
    EXPECT_EQ(d().model, "00");
    EXPECT_TRUE(model->IsEnabled(kIdOk));
    // Each of these numbers has a name in the sample data, so its list decides the value and the
    // edit stays shut. Choosing the not-found entry is what opens an edit.
    for (int id : {kManufacturerNumber, kClassMajor, kClassMinor, kUsageNumber, kChannelNumber}) {
        EXPECT_FALSE(model->IsEnabled(id)) << id;
    }
    // The 12 is the version given in the sample data file.
    EXPECT_EQ(model->AboutText(), "Data File Version: 12");
}

// Number 6 still goes into the ID but has no name in the sample data. The list therefore falls
// back to the not-found entry, and the number edit is open from the start so that the user can
// correct it.
TEST_F(DlgModelTest, DefaultStartWithAnUnnamedRegisteredManufacturer) {
    start("6");
    open();
    EXPECT_EQ(d().programId, "90:00:06:00:00:00:00:00");
    EXPECT_EQ(d().manufacturerNumber, "6");
    EXPECT_EQ(d().manufacturerName, kNotFound);
    EXPECT_TRUE(model->IsEnabled(kManufacturerNumber));
}

// The not-found entry leads the lists of names because '<' sorts before letters. The categories
// start with four fixed rows, the fourth being the separator, and the data's own categories follow
// in sorted order from row 4 on.
TEST_F(DlgModelTest, ListsAreSortedWithTheFixedEntries) {
    start();
    open();
    // The accented name is in Latin-1, one byte \xe9 for each accented letter, and the list hands
    // those bytes on unchanged.
    EXPECT_EQ(model->Items(kManufacturerList),
              (std::vector<std::string>{kNotFound, "Last Manufacturer", "Maker Five",
                                        "Quenvar Corporation", "Soci\xe9t\xe9 Arven",
                                        "Standard Developer"}));
    EXPECT_EQ(model->Items(kCategory),
              (std::vector<std::string>{"ALL", "Profiles by Name", "Profiles by Number",
                                        "------------------------------", "Actuators", "General",
                                        "Infrastructure", "Lighting", "Sensors"}));
    EXPECT_EQ(model->Items(kUsageList),
              (std::vector<std::string>{kNotFound, "General Purpose", "Industrial",
                                        "Reserved Usage", "Residential"}));
    for (int id : {kManufacturerList, kClassList, kUsageList, kChannelList, kCategory}) {
        EXPECT_TRUE(model->IsEnabled(id)) << id;
    }
}

TEST_F(DlgModelTest, ChoosingAManufacturerByName) {
    start();
    open();
    d().manufacturerName = "Quenvar Corporation";
    // A handler returns a range message or nothing, so EXPECT_FALSE here means that no message has
    // to be shown.
    EXPECT_FALSE(model->OnNameSelected(kManufacturerList));
    EXPECT_EQ(d().manufacturerNumber, "1");
    EXPECT_EQ(d().programId, "90:00:01:00:00:00:00:00");
    EXPECT_FALSE(model->IsEnabled(kManufacturerNumber));

    // Going back to the not-found entry empties the number, and an empty number is written to the
    // ID as zeros. The maker chosen before must not linger in either place.
    d().manufacturerName = kNotFound;
    EXPECT_FALSE(model->OnNameSelected(kManufacturerList));
    EXPECT_EQ(d().manufacturerNumber, "");
    EXPECT_EQ(d().programId, "90:00:00:00:00:00:00:00");
    EXPECT_TRUE(model->IsEnabled(kManufacturerNumber));

    // Typed numbers follow with their name.
    d().manufacturerNumber = "1048575";
    // 1048575 is FFFFF in hex. Its first digit shares the first byte with the format digit 9,
    // which gives 9F:FF:FF. Typing a number also selects its name in the list.
    EXPECT_FALSE(model->ApplyField(kManufacturerNumber, true));
    EXPECT_EQ(d().manufacturerName, "Last Manufacturer");
    EXPECT_EQ(d().programId, "9F:FF:FF:00:00:00:00:00");
}

// The usage byte holds the number in its low six bits, by-profile in bit 6 and changeable in bit
// 7. A usage picked by name starts with both flags off.
TEST_F(DlgModelTest, ChoosingAUsageClearsTheFlags) {
    start();
    open();
    // Both flags are set in the data without running OnCheckBox, so it is the name choice itself
    // that must clear them. If they survived, the byte would read C3 and not 03.
    d().changeable = true;
    d().byProfile = true;
    d().usageName = "Industrial";
    EXPECT_FALSE(model->OnNameSelected(kUsageList));
    EXPECT_FALSE(d().changeable);
    EXPECT_FALSE(d().byProfile);
    EXPECT_EQ(d().usageNumber, "3");
    // Each byte of the text takes three characters with its colon, so the sixth byte, the usage,
    // starts at 15. By the same count the class bytes start at 9 and the channel at 18.
    EXPECT_EQ(d().programId.substr(15, 2), "03");
}

TEST_F(DlgModelTest, OutOfRangeShowsOneMessageAndKeepsTheId) {
    start();
    open();
    // Takes the way a user has to take: the not-found entry opens the number edit, and only then
    // can a number be typed into it.
    d().manufacturerName = kNotFound;
    model->OnNameSelected(kManufacturerList);
    d().manufacturerNumber = "2000000";
    auto msg = model->ApplyField(kManufacturerNumber, true);
    // The fatal check must come before msg is dereferenced, as an empty optional has nothing to
    // read.
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->text, kRangeManufacturer);
    // The message also names the control that gets the focus back, so the user lands in the field
    // to correct.
    EXPECT_EQ(msg->focusControl, kManufacturerNumber);
    // A refused number is not written. The ID keeps the zeros left by the choice of the not-found
    // entry.
    EXPECT_EQ(mgr->GetText(), "90:00:00:00:00:00:00:00");
    // While the message is pending (its own focus change), no second one.
    EXPECT_FALSE(model->ApplyField(kManufacturerNumber, true));
    // Ends the pending state. The bad number still stands in the field, so the next apply reports
    // it again.
    model->OnRangeMessageDone();
    EXPECT_TRUE(model->ApplyField(kManufacturerNumber, true));
}

TEST_F(DlgModelTest, RangesOfEveryField) {
    // The pointer to member ties a control to the data field behind it, so one loop body serves
    // six fields. The model is read as hex: its "100" is 256 and so just past 255, whereas the
    // other bad values are decimal.
    struct Case {
        int id;
        std::string CAbaxenDlgData::*member;
        const char* bad;
        int max;
    } cases[] = {
        {kManufacturerNumber, &CAbaxenDlgData::manufacturerNumber, "1048576", 1048575},
        {kClassMajor, &CAbaxenDlgData::deviceClassMajor, "256", 255},
        {kClassMinor, &CAbaxenDlgData::deviceClassMinor, "300", 255},
        {kUsageNumber, &CAbaxenDlgData::usageNumber, "64", 63},
        {kChannelNumber, &CAbaxenDlgData::channelTypeNumber, "999", 255},
        {kModelNumber, &CAbaxenDlgData::model, "100", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Each case gets a new manager and model, because the bad number of the case before would
        // still stand in its field and be reported first.
        start();
        open();
        // Taken from the manager before the bad value is set and compared with the shown ID
        // afterwards, so the test also notices if the display moves without the manager.
        std::string before = mgr->GetText();
        d().*c.member = c.bad;
        auto msg = model->ApplyField(c.id, true);
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->text,
                  "Out of range: The value should be in between 0 and " + std::to_string(c.max));
        EXPECT_EQ(msg->focusControl, c.id);
        EXPECT_EQ(d().programId, before);
    }
}

// Applying one field checks the others as well. The control passed in tells where the user was,
// while the message names the field that is out of range.
TEST_F(DlgModelTest, TheMessageNamesTheFieldThatFailed) {
    start();
    open();
    d().manufacturerNumber = "2000000";
    // A model of 1F is valid, so what is reported can only come from the manufacturer number.
    d().model = "1F";
    auto msg = model->ApplyField(kModelNumber, true);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->text, kRangeManufacturer);
    EXPECT_EQ(msg->focusControl, kManufacturerNumber);
    // A check box click reports the failing field too, not an empty box.
    model->OnRangeMessageDone();
    // The flag change is valid by itself. The click still yields a message because the bad
    // manufacturer number is checked along with it.
    d().changeable = true;
    msg = model->OnCheckBox(kChangeable);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->text, kRangeManufacturer);
}

// Pressing Cancel takes the focus from the edit before the click is complete, and that focus loss
// applies the field. Without the suppression a range message would come up between the press and
// the cancel.
TEST_F(DlgModelTest, CancelPressSuppressesTheMessageOfItsFocusLoss) {
    start();
    open();
    d().manufacturerNumber = "2000000";
    model->OnCancelPressed();
    EXPECT_FALSE(model->ApplyField(kManufacturerNumber, true));
    // The skipped message must not count as pending, or the next real one would be held back as a
    // duplicate.
    EXPECT_FALSE(model->IsRangeMessagePending());
    // Only that one focus loss.
    EXPECT_TRUE(model->ApplyField(kManufacturerNumber, true));
}

// Cancel gives back the ID the window was shown with: also one that a client put before the
// showing, and after a whole ID typed.
TEST_F(DlgModelTest, CancelGivesBackTheShownId) {
    start();
    open();
    // Goes straight to the manager, as a client would, so the model does not know of this ID until
    // OnShowWindow compares and reads it.
    mgr->SetProgramId("8000050301030400", false);
    EXPECT_TRUE(model->OnShowWindow());
    d().model = "1F";
    // This valid edit changes the ID after the showing. Cancel has to go back past it and past the
    // whole ID typed next.
    EXPECT_FALSE(model->ApplyField(kModelNumber, true));
    d().programId = "9F:FF:FF:00:00:00:00:00";
    model->OnProgramIdChanged(true);
    EXPECT_EQ(mgr->GetText(), "9F:FF:FF:00:00:00:00:00");
    model->OnCancel();
    EXPECT_EQ(mgr->GetText(), "80:00:05:03:01:03:04:00");
    // The focus loss of the window's going writes nothing back.
    d().model = "2F";
    EXPECT_FALSE(model->ApplyField(kModelNumber, true));
    EXPECT_EQ(mgr->GetText(), "80:00:05:03:01:03:04:00");
    // Shown again, the fields read it back.
    EXPECT_TRUE(model->OnShowWindow());
    EXPECT_EQ(d().manufacturerName, "Maker Five");
    EXPECT_EQ(d().model, "00");

    // A start over the initial ID fills in the registered manufacturer; Cancel takes that back.
    start();
    open();
    EXPECT_EQ(mgr->GetText(), "90:00:05:00:00:00:00:00");
    // Nothing has changed since OnInitDialog, so there is nothing to read again. The ID for Cancel
    // is nevertheless the one from before the registered manufacturer was filled in.
    EXPECT_FALSE(model->OnShowWindow());
    model->OnCancel();
    EXPECT_EQ(mgr->GetText(), CProgIDMgr::kInitialText);
}

TEST_F(DlgModelTest, WholeIdWithBlanksKeepsOkDisabled) {
    start();
    open();
    // The blank sits in the usage byte. The other fields are complete and still find their names,
    // so one unfinished byte costs only its own field and the OK button.
    d().programId = "90:00:05:03:01:0 :04:00";
    model->OnProgramIdChanged(true);
    EXPECT_FALSE(model->IsEnabled(kIdOk));
    EXPECT_EQ(d().manufacturerName, "Maker Five");
    EXPECT_EQ(d().deviceClassName, "Lamp (Dimmable) (03.01)");
    EXPECT_EQ(d().category, "Lighting");
    EXPECT_EQ(d().channelTypeName, "Twisted Pair 78");
    // A byte with a blank in it is no number, so it cannot be looked up and the list shows the
    // not-found entry.
    EXPECT_EQ(d().usageName, kNotFound);

    // The same ID with the missing digit filled in: usage 03 now has its name and OK opens again.
    d().programId = "90:00:05:03:01:03:04:00";
    model->OnProgramIdChanged(true);
    EXPECT_TRUE(model->IsEnabled(kIdOk));
    EXPECT_EQ(d().usageName, "Industrial");
    EXPECT_EQ(d().usageNumber, "3");
    EXPECT_EQ(mgr->GetText(), "90:00:05:03:01:03:04:00");
}

// A first digit other than 9 shows as 8, and the manager, which automation clients read, holds
// the 8 that is shown, wherever the caret stands.
TEST_F(DlgModelTest, WholeIdFormatDigit) {
    start();
    open();
    // An upper-case letter, a lower-case letter and a blank all end up as 8, while 9 and 8 stay as
    // typed. The caret flag varies between the cases because the digit must be corrected in both
    // positions.
    const struct {
        const char* typed;
        bool caretAtStart;
        const char* shown;
        bool development;
    } cases[] = {
        {"A0:00:05:00:00:00:00:00", true, "80:00:05:00:00:00:00:00", false},
        {"c0:00:05:00:00:00:00:00", false, "80:00:05:00:00:00:00:00", false},
        {" 0:00:05:00:00:00:00:00", false, "80:00:05:00:00:00:00:00", false},
        {"90:00:05:00:00:00:00:00", false, "90:00:05:00:00:00:00:00", true},
        {"80:00:05:00:00:00:00:00", true, "80:00:05:00:00:00:00:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        d().programId = c.typed;
        // The argument tells whether the caret stands at the start of the text. It decides whether
        // the other fields are read again, but not whether the ID is stored.
        model->OnProgramIdChanged(c.caretAtStart);
        EXPECT_EQ(d().development, c.development);
        EXPECT_EQ(d().programId, c.shown);
        EXPECT_EQ(mgr->GetText(), c.shown);
    }
}

// With the caret inside the text the user is still typing, so the manager takes the ID while the
// names wait. The manufacturer shown is still number 5 although the ID already says number 1.
TEST_F(DlgModelTest, WholeIdAwayFromTheStartLeavesTheFields) {
    start();
    open();
    d().programId = "90:00:01:00:00:00:00:00";
    model->OnProgramIdChanged(false);
    EXPECT_EQ(mgr->GetText(), "90:00:01:00:00:00:00:00");
    EXPECT_EQ(d().manufacturerName, "Maker Five");
}

TEST_F(DlgModelTest, ByProfileDisablesTheUsageListAndSetsBit6) {
    start();
    open();
    // With the profile bit set the usage number is not looked up in the usage list, so the list is
    // shut and shows the not-found entry. The number edit stays open for typing.
    d().byProfile = true;
    EXPECT_FALSE(model->OnCheckBox(kByProfile));
    EXPECT_FALSE(model->IsEnabled(kUsageList));
    EXPECT_EQ(d().usageName, kNotFound);
    EXPECT_TRUE(model->IsEnabled(kUsageNumber));
    // Usage 0 with bit 6 set is hex 40.
    EXPECT_EQ(d().programId.substr(15, 2), "40");
    d().byProfile = false;
    model->OnCheckBox(kByProfile);
    EXPECT_TRUE(model->IsEnabled(kUsageList));
    EXPECT_EQ(d().programId.substr(15, 2), "00");
    // The list names the usage again, also one typed while it was set aside.
    EXPECT_EQ(d().usageName, "General Purpose");
    d().byProfile = true;
    model->OnCheckBox(kByProfile);
    // Typed while the list is set aside: the byte becomes 43 and the name stays not-found.
    // Clearing the flag then has to look up the 3 and not bring back the name shown earlier.
    d().usageNumber = "3";
    EXPECT_FALSE(model->ApplyField(kUsageNumber, true));
    EXPECT_EQ(d().usageName, kNotFound);
    d().byProfile = false;
    model->OnCheckBox(kByProfile);
    EXPECT_EQ(d().usageName, "Industrial");
    EXPECT_EQ(d().programId.substr(15, 2), "03");
}

TEST_F(DlgModelTest, AnIdWithoutTheProfileBitEnablesTheUsageListAgain) {
    start();
    open();
    // Hex 43 is bit 6 plus usage 3. The next ID has the same usage without the bit, so the check
    // box, the list's state and the name must all follow the text alone.
    d().programId = "90:00:05:00:00:43:00:00";
    model->OnProgramIdChanged(true);
    EXPECT_TRUE(d().byProfile);
    EXPECT_FALSE(model->IsEnabled(kUsageList));
    d().programId = "90:00:05:00:00:03:00:00";
    model->OnProgramIdChanged(true);
    EXPECT_FALSE(d().byProfile);
    EXPECT_TRUE(model->IsEnabled(kUsageList));
    EXPECT_EQ(d().usageName, "Industrial");
}

// The two boxes reach different parts of the ID: development sets the first digit to 9 or 8,
// changeable sets bit 7 of the usage byte. With usage 0 that byte becomes hex 80.
TEST_F(DlgModelTest, CheckBoxesWriteTheirBits) {
    start();
    open();
    d().development = false;
    model->OnCheckBox(kDevelopment);
    EXPECT_EQ(d().programId[0], '8');
    d().changeable = true;
    model->OnCheckBox(kChangeable);
    EXPECT_EQ(d().programId.substr(15, 2), "80");
}

// One category with the rows its class list must show and the result of choosing one. The two
// numbers are the decimal texts of the edits, and classId is the same pair in the hex form of the
// ID, so 10 and 255 go with 0A:FF.
struct CategoryCase {
    const char* category;
    std::vector<std::string> entries;
    const char* choose;  // null: keep the numbers
    const char* major;
    const char* minor;
    const char* classId;
};

// The category sets both which classes are listed and how a row is written. By number the row
// starts with the number, and the not-found entry comes last because digits sort before '<'. In
// the other modes the name comes first and the not-found entry leads. One class name has brackets
// of its own, so the number must be found beside them.
TEST_F(DlgModelTest, CategoryModes) {
    const CategoryCase cases[] = {
        {"Profiles by Number",
         {"01.00 (Temperature Sensor)", "01.02 (Humidity Sensor)", "03.01 (Lamp (Dimmable))",
          kNotFound},
         "03.01 (Lamp (Dimmable))",
         "03",
         "01",
         "03:01"},
        {"Profiles by Name",
         {kNotFound, "Humidity Sensor (01.02)", "Lamp (Dimmable) (03.01)",
          "Temperature Sensor (01.00)"},
         "Lamp (Dimmable) (03.01)",
         "03",
         "01",
         "03:01"},
        {"Sensors",
         {kNotFound, "Humidity Sensor (01.02)", "Temperature Sensor (01.00)"},
         "Humidity Sensor (01.02)",
         "01",
         "02",
         "01:02"},
        {"ALL",
         {kNotFound, "Generic Device (00.00)", "Humidity Sensor (01.02)", "Lamp (Dimmable) (03.01)",
          "Router (10.255)", "Temperature Sensor (01.00)", "Valve Actuator (02.10)"},
         "Router (10.255)",
         "10",
         "255",
         "0A:FF"},
        // The not-found entry carries no number in any mode: both numbers are cleared.
        {"Profiles by Number",
         {"01.00 (Temperature Sensor)", "01.02 (Humidity Sensor)", "03.01 (Lamp (Dimmable))",
          kNotFound},
         "<Enter Number [Decimal]>",
         "",
         "",
         "00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " / " + c.choose);
        start();
        open();
        // Puts class 02.10 into the ID first, stored as 02:0A. Without it the 00:00 expected after
        // the refill would be there from the start and prove nothing.
        d().deviceClassMajor = "02";
        d().deviceClassMinor = "10";
        // Applying the major number writes both class bytes, since the two numbers make up one
        // field of the ID.
        model->ApplyField(kClassMajor, true);
        d().category = c.category;
        EXPECT_FALSE(model->OnCategorySelected());
        EXPECT_EQ(model->Items(kClassList), c.entries);
        // A refill selects nothing: both numbers are cleared.
        EXPECT_EQ(d().deviceClassName, "");
        EXPECT_EQ(d().programId.substr(9, 5), "00:00");
        d().deviceClassName = c.choose;
        EXPECT_FALSE(model->OnClassSelected());
        EXPECT_EQ(d().deviceClassMajor, c.major);
        EXPECT_EQ(d().deviceClassMinor, c.minor);
        EXPECT_EQ(d().programId.substr(9, 5), c.classId);
    }
}

// The separator is an ordinary row to the control, so it can be selected. It lists no class, and
// the not-found entry chosen under it leaves the typed numbers alone, whereas in the modes of
// CategoryModes the same entry clears them.
TEST_F(DlgModelTest, SeparatorListsNoClassAndTakesNoNumber) {
    start();
    open();
    d().category = "------------------------------";
    model->OnCategorySelected();
    EXPECT_EQ(model->Items(kClassList), std::vector<std::string>{kNotFound});
    d().deviceClassMajor = "02";
    d().deviceClassMinor = "10";
    d().deviceClassName = kNotFound;
    model->OnClassSelected();
    EXPECT_EQ(d().deviceClassMajor, "02");
    // The numbers are typed in decimal, so minor 10 is stored as 0A.
    EXPECT_EQ(d().programId.substr(9, 5), "02:0A");
    EXPECT_TRUE(model->IsEnabled(kClassMajor));
}

TEST_F(DlgModelTest, TypedClassNumbers) {
    start();
    open();
    // The numbers are typed by hand after the not-found entry was chosen.
    d().deviceClassName = kNotFound;
    model->OnClassSelected();
    ASSERT_TRUE(model->IsEnabled(kClassMajor));
    // The numbers are typed without leading zeros and must still match class 01.02. The category
    // then follows the class found, so it changes to Sensors without having been chosen.
    d().deviceClassMajor = "1";
    d().deviceClassMinor = "2";
    EXPECT_FALSE(model->ApplyField(kClassMinor, true));
    EXPECT_EQ(d().deviceClassName, "Humidity Sensor (01.02)");
    EXPECT_EQ(d().category, "Sensors");
    EXPECT_TRUE(model->IsEnabled(kClassMajor));
    // An unknown class keeps the number edits usable.
    d().deviceClassMajor = "99";
    EXPECT_FALSE(model->ApplyField(kClassMajor, true));
    EXPECT_EQ(d().deviceClassName, kNotFound);
    // A class the data does not have belongs to no category, so that selection is emptied too.
    // Both numbers stay in the ID, 99 as hex 63 and the minor still as 02.
    EXPECT_EQ(d().category, "");
    EXPECT_TRUE(model->IsEnabled(kClassMajor));
    EXPECT_TRUE(model->IsEnabled(kClassMinor));
    EXPECT_EQ(d().programId.substr(9, 5), "63:02");
}

// A number typed by hand into an edit keeps that edit usable even when the number has a name:
// the list shows the name, the edit stays enabled until the user picks from the list again.
TEST_F(DlgModelTest, TypingANamedNumberKeepsTheEditEnabled) {
    // Ties each list to the edit beside it and to the data fields behind the two. The name must
    // belong to the typed number in the sample data, or the case would not reach the situation
    // being tested.
    struct Case {
        int list;
        int edit;
        std::string CAbaxenDlgData::*name;
        std::string CAbaxenDlgData::*number;
        const char* typed;
        const char* shown;
    } cases[] = {
        {kManufacturerList, kManufacturerNumber, &CAbaxenDlgData::manufacturerName,
         &CAbaxenDlgData::manufacturerNumber, "1", "Quenvar Corporation"},
        {kUsageList, kUsageNumber, &CAbaxenDlgData::usageName, &CAbaxenDlgData::usageNumber, "3",
         "Industrial"},
        {kChannelList, kChannelNumber, &CAbaxenDlgData::channelTypeName,
         &CAbaxenDlgData::channelTypeNumber, "4", "Twisted Pair 78"},
        {kClassList, kClassMajor, &CAbaxenDlgData::deviceClassName,
         &CAbaxenDlgData::deviceClassMajor, "1", "Temperature Sensor (01.00)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        start();
        open();
        // The edit has to be shut at first, so that finding it open later is the effect of the
        // not-found choice.
        ASSERT_FALSE(model->IsEnabled(c.edit));
        d().*c.name = kNotFound;
        // The class has its own handler because one choice fills two numbers. The minor is set to
        // 0 here so that typing a major of 1 means class 01.00.
        if (c.list == kClassList) {
            model->OnClassSelected();
            d().deviceClassMinor = "0";
        } else {
            model->OnNameSelected(c.list);
        }
        ASSERT_TRUE(model->IsEnabled(c.edit));
        // Typed (the deferred apply) and left (the focus loss): both refresh the names.
        d().*c.number = c.typed;
        EXPECT_FALSE(model->ApplyField(c.edit, true));
        EXPECT_EQ(d().*c.name, c.shown);
        EXPECT_TRUE(model->IsEnabled(c.edit));
        // The second apply finds nothing new in the field. It must not take the name already shown
        // for a choice from the list and shut the edit.
        EXPECT_FALSE(model->ApplyField(c.edit, true));
        EXPECT_TRUE(model->IsEnabled(c.edit));
        // Picking the name from the list is a choice by name again.
        if (c.list == kClassList) {
            model->OnClassSelected();
        } else {
            model->OnNameSelected(c.list);
        }
        EXPECT_FALSE(model->IsEnabled(c.edit));
    }
}

TEST_F(DlgModelTest, AnIdSetBeforeTheDialogOpensIsShown) {
    start();
    // The usage byte C3 is changeable (80) plus by-profile (40) plus usage 3. It is set before
    // open(), so OnInitDialog must show this ID and not replace it with the registered
    // manufacturer's default.
    mgr->SetProgramId("8000050301C30401", false);
    open();
    EXPECT_EQ(d().programId, "80:00:05:03:01:C3:04:01");
    EXPECT_FALSE(d().development);
    EXPECT_TRUE(d().changeable);
    EXPECT_TRUE(d().byProfile);
    EXPECT_FALSE(model->IsEnabled(kUsageList));
    // By-profile sets the list aside, so the name is not-found even though usage 3 is named
    // Industrial. The number is shown all the same.
    EXPECT_EQ(d().usageName, kNotFound);
    EXPECT_EQ(d().usageNumber, "3");
    EXPECT_EQ(d().deviceClassName, "Lamp (Dimmable) (03.01)");
    EXPECT_EQ(d().model, "01");
    EXPECT_TRUE(model->IsEnabled(kIdOk));
}

TEST_F(DlgModelTest, ShowWindowRereadsAChangedId) {
    start();
    open();
    // Returns whether the ID differs from the one on display. Nothing has changed since the start,
    // so the fields are left as they are.
    EXPECT_FALSE(model->OnShowWindow());
    mgr->SetProgramId("9000010000000000", false);
    EXPECT_TRUE(model->OnShowWindow());
    EXPECT_EQ(d().programId, "90:00:01:00:00:00:00:00");
    EXPECT_EQ(d().manufacturerName, "Quenvar Corporation");
}

// An ID a client sets while the dialog stands is shown, and the next edit starts from it.
TEST_F(DlgModelTest, IdSetElsewhereIsShownAndEditedFurther) {
    start();
    open();
    // False while the manager still holds the ID on display. It becomes true once after the change
    // from outside, then false again because the fields have caught up.
    EXPECT_FALSE(model->OnIdSetElsewhere());
    mgr->SetProgramId("8000010301030400", false);
    EXPECT_TRUE(model->OnIdSetElsewhere());
    EXPECT_EQ(d().programId, "80:00:01:03:01:03:04:00");
    EXPECT_FALSE(d().development);
    EXPECT_EQ(d().manufacturerName, "Quenvar Corporation");
    EXPECT_EQ(d().usageName, "Industrial");
    EXPECT_FALSE(model->OnIdSetElsewhere());
    d().changeable = true;
    EXPECT_FALSE(model->OnCheckBox(kChangeable));
    // An edit rebuilds the ID from the fields. It keeps the client's bytes only because they were
    // read in first, and bit 7 turns the usage 03 into 83. With stale fields, manufacturer 5 would
    // be back here.
    EXPECT_EQ(mgr->GetText(), "80:00:01:03:01:83:04:00");
}

TEST_F(DlgModelTest, OkStoresTheShownId) {
    start();
    open();
    d().programId = "80:00:01:00:00:00:00:00";
    // The ID was put into the field without a change notice, so OnOk itself must take the text
    // over from the data.
    model->OnOk();
    EXPECT_EQ(mgr->GetText(), "80:00:01:00:00:00:00:00");
}

TEST(DlgModelWithoutData, OnlyTheIdAndTheCheckBoxesWork) {
    CProgIDMgr mgr;
    // A manager without a registry reader looks in the default platform folder. The test therefore
    // needs a user account with no data file there, and stops here otherwise.
    ASSERT_FALSE(mgr.Load());
    CAbaxenDlgModel model(mgr);
    ASSERT_TRUE(model.OnInitDialog());
    for (int id : {kManufacturerList, kClassList, kUsageList, kChannelList, kCategory}) {
        EXPECT_TRUE(model.Items(id).empty()) << id;
        // A list with nothing to choose must not look as if it had.
        EXPECT_FALSE(model.IsEnabled(id)) << id;
    }
    // With no names at all the number edits are shut as well, so the user works on the ID text,
    // the model and the check boxes.
    for (int id : {kManufacturerNumber, kClassMajor, kClassMinor, kUsageNumber, kChannelNumber}) {
        EXPECT_FALSE(model.IsEnabled(id)) << id;
    }
    // No reader means no registered manufacturer either, so the ID stays at its initial text. It
    // has no blanks, and OK is open.
    EXPECT_EQ(model.Data().programId, "90:00:00:00:00:00:00:00");
    EXPECT_TRUE(model.IsEnabled(kIdOk));
    model.Data().programId = "80:00:05:03:01:C3:04:01";
    model.OnProgramIdChanged(true);
    EXPECT_EQ(mgr.GetText(), "80:00:05:03:01:C3:04:01");
    // Splitting the ID into its numbers and flags needs no data file. Only the names are missing.
    EXPECT_EQ(model.Data().manufacturerNumber, "5");
    EXPECT_TRUE(model.Data().byProfile);
    model.Data().development = true;
    model.OnCheckBox(kDevelopment);
    EXPECT_EQ(mgr.GetText()[0], '9');
    EXPECT_EQ(model.AboutText(), "");
}

// A category that many classes share, and a class the file gives twice, are listed once.
TEST(DlgModelRepeats, RepeatedCategoriesAndClassesAreListedOnce) {
    // The process number in the file name keeps test processes running at the same time from
    // sharing one file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("abaxen-repeats-" + std::to_string(::getpid()) + ".xml");
    {
        // The inner block ends the stream's life, so the text is flushed and the file closed
        // before LoadFrom reads it.
        std::ofstream out(file);
        // Classes 1.0 and 2.0 appear twice, 2.0 and 2.1 share a name under different numbers, and
        // "sensors" and "Sensors" differ only in case. Only the first kind counts as a repeat.
        out << R"(<?xml version="1.0" encoding="iso-8859-1"?>
<spidData version="12"><deviceClasses>
  <deviceClass number="2.0" name="Valve" category="Actuators"/>
  <deviceClass number="1.0" name="Sensor" category="sensors" profile="SFPTs"/>
  <deviceClass number="2.0" name="Valve" category="Actuators"/>
  <deviceClass number="2.1" name="Valve" category="Sensors" profile="SFPTv"/>
  <deviceClass number="1.0" name="Sensor" category="sensors" profile="SFPTs"/>
  <deviceClass number="3.0" name="Lamp" category="Actuators"/>
</deviceClasses></spidData>
)";
    }
    CProgIDMgr mgr;
    ASSERT_TRUE(mgr.LoadFrom(file.string())) << mgr.GetLoadError();
    // The file can go as soon as it is loaded, because the manager works from what it has read.
    std::filesystem::remove(file);
    CAbaxenDlgModel model(mgr);
    ASSERT_TRUE(model.OnInitDialog());
    const std::vector<std::string>& categories = model.Items(kCategory);
    // Guards the begin() + 4 below, which skips the four fixed rows and would run past the end of
    // a shorter list.
    ASSERT_GE(categories.size(), 4u);
    // The spellings "sensors" and "Sensors" are kept as two categories. Plain byte order would put
    // the capital first, so the expected order also shows that case does not lead the sorting.
    EXPECT_EQ(std::vector<std::string>(categories.begin() + 4, categories.end()),
              (std::vector<std::string>{"Actuators", "sensors", "Sensors"}));
    // ALL shows each number once. The profile mode lists just the classes that have a profile
    // attribute, which are 1.0 and 2.1, so the plain valve 2.0 is left out.
    const struct {
        const char* category;
        std::vector<std::string> entries;
    } cases[] = {
        {"ALL", {kNotFound, "Lamp (03.00)", "Sensor (01.00)", "Valve (02.00)", "Valve (02.01)"}},
        {"Actuators", {kNotFound, "Lamp (03.00)", "Valve (02.00)"}},
        {"Profiles by Number", {"01.00 (Sensor)", "02.01 (Valve)", kNotFound}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        model.Data().category = c.category;
        model.OnCategorySelected();
        EXPECT_EQ(model.Items(kClassList), c.entries);
    }
}

}  // namespace

namespace {

// Makers, usages and channel types of one name with other numbers, and a category named like
// the list's first row.
class DlgModelSameNames : public ::testing::Test {
protected:
    void SetUp() override {
        // The model is built after the data is loaded, because its lists are filled from the
        // manager in OnInitDialog.
        const auto file = std::filesystem::temp_directory_path() /
                          ("abaxen-same-names-" + std::to_string(::getpid()) + ".xml");
        {
            std::ofstream out(file);
            // One maker bears the very text of the not-found entry, so the list has two rows that
            // read alike: row 0 is that maker with number 2, row 1 the fixed entry. A name alone
            // cannot tell such rows apart, so the tests go by row.
            out << R"(<?xml version="1.0" encoding="iso-8859-1"?>
<spidData version="12">
  <manufacturers>
    <pair number="7" name="Acme"/>
    <pair number="3" name="Beta"/>
    <pair number="5" name="Acme"/>
    <pair number="9" name="acme"/>
    <pair number="2" name="&lt;Enter Number [Decimal]&gt;"/>
  </manufacturers>
  <usages><pair number="1" name="Home"/><pair number="2" name="Home"/></usages>
  <channelTypes><pair number="4" name="Wire"/><pair number="16" name="Wire"/></channelTypes>
  <deviceClasses>
    <deviceClass number="1.0" name="Sensor" category="ALL"/>
    <deviceClass number="2.0" name="Valve" category="Actuators"/>
  </deviceClasses>
</spidData>
)";
        }
        ASSERT_TRUE(mgr.LoadFrom(file.string())) << mgr.GetLoadError();
        std::filesystem::remove(file);
        model = std::make_unique<CAbaxenDlgModel>(mgr);
        ASSERT_TRUE(model->OnInitDialog());
    }
    CAbaxenDlgData& d() { return model->Data(); }

    // Has no registry reader, so no registered manufacturer is filled in and the ID starts with
    // zeros there. Being declared before the model, it outlives it.
    CProgIDMgr mgr;
    std::unique_ptr<CAbaxenDlgModel> model;
};

TEST_F(DlgModelSameNames, TheRowChosenIsTheEntrySelected) {
    // Names of one spelling keep the file's order.
    ASSERT_EQ(model->Items(kManufacturerList),
              (std::vector<std::string>{kNotFound, kNotFound, "Acme", "Acme", "acme", "Beta"}));
    // The row counts from the top of the sorted list, the not-found entry included. For the two
    // makers named Acme, row 2 is number 7 and row 3 is number 5, as in the file. Channel 16
    // appears in the ID as hex 10.
    const struct {
        int list;
        int row;
        std::string name;
        const char* id;
    } cases[] = {
        {kManufacturerList, 2, "Acme", "90:00:07:00:00:00:00:00"},
        {kManufacturerList, 3, "Acme", "90:00:05:00:00:00:00:00"},
        {kManufacturerList, 4, "acme", "90:00:09:00:00:00:00:00"},
        // A maker named like the entry of a number typed by hand.
        {kManufacturerList, 0, kNotFound, "90:00:02:00:00:00:00:00"},
        {kUsageList, 2, "Home", "90:00:00:00:00:02:00:00"},
        {kUsageList, 1, "Home", "90:00:00:00:00:01:00:00"},
        {kChannelList, 2, "Wire", "90:00:00:00:00:00:10:00"},
        {kChannelList, 1, "Wire", "90:00:00:00:00:00:04:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.list) + " row " + std::to_string(c.row));
        // Puts the three numbers back to 0, since the cases share one model. Each expected ID can
        // then show the one field its case has chosen. A single apply writes them all.
        d().manufacturerNumber = "0";
        d().usageNumber = "0";
        d().channelTypeNumber = "0";
        ASSERT_FALSE(model->ApplyField(kManufacturerNumber, true));
        // Name and row are separate fields, and a control reports both. The row settles which of
        // several equal names is meant.
        switch (c.list) {
            case kManufacturerList:
                d().manufacturerName = c.name;
                d().manufacturerRow = c.row;
                break;
            case kUsageList:
                d().usageName = c.name;
                d().usageRow = c.row;
                break;
            default:
                d().channelTypeName = c.name;
                d().channelTypeRow = c.row;
                break;
        }
        EXPECT_FALSE(model->OnNameSelected(c.list));
        EXPECT_EQ(d().programId, c.id);
        EXPECT_EQ(model->Row(c.list), c.row);
        // Every field shown again from the ID keeps that row.
        EXPECT_FALSE(model->ApplyField(kModelNumber, true));
        EXPECT_EQ(model->Row(c.list), c.row);
        // The same check on the other way in, the whole ID read from its text.
        model->OnProgramIdChanged(true);
        EXPECT_EQ(model->Row(c.list), c.row);
    }
}

TEST_F(DlgModelSameNames, AnIdShowsTheRowOfItsNumber) {
    // Manufacturer 5 is the second Acme, usage 2 the second Home, and channel byte hex 10 is 16,
    // the second Wire. In each list the first row of that name would be the wrong one.
    d().programId = "90:00:05:00:00:02:10:00";
    model->OnProgramIdChanged(true);
    EXPECT_EQ(model->Row(kManufacturerList), 3);
    EXPECT_EQ(model->Row(kUsageList), 2);
    EXPECT_EQ(model->Row(kChannelList), 2);
    // A name without a row stands for its first entry.
    d().manufacturerName = "Acme";
    // A row of -1 means that none is known. The name then counts for its first row, which is Acme
    // with number 7.
    d().manufacturerRow = -1;
    EXPECT_FALSE(model->OnNameSelected(kManufacturerList));
    EXPECT_EQ(d().manufacturerNumber, "7");
    // A number the data does not name shows the entry of a number typed by hand.
    d().programId = "90:00:06:00:00:02:10:00";
    model->OnProgramIdChanged(true);
    // Rows 0 and 1 have the same text, but row 0 is the maker with number 2. An unnamed number
    // must select row 1, which also opens the number edit.
    EXPECT_EQ(model->Row(kManufacturerList), 1);
    EXPECT_TRUE(model->IsEnabled(kManufacturerNumber));
}

TEST_F(DlgModelSameNames, ACategoryNamedLikeTheFirstRowListsItsOwnClasses) {
    // Four fixed rows and two categories from the data. "Actuators" comes before "ALL" because the
    // order ignores case, so the data's ALL is row 5.
    ASSERT_EQ(model->Items(kCategory).size(), 6u);
    EXPECT_EQ(model->Items(kCategory)[5], "ALL");
    d().category = "ALL";
    // The text is the same as in row 0, so the row alone makes the difference between one class
    // and both.
    d().categoryRow = 5;
    model->OnCategorySelected();
    EXPECT_EQ(model->Items(kClassList), (std::vector<std::string>{kNotFound, "Sensor (01.00)"}));
    d().categoryRow = 0;
    model->OnCategorySelected();
    EXPECT_EQ(model->Items(kClassList),
              (std::vector<std::string>{kNotFound, "Sensor (01.00)", "Valve (02.00)"}));
    // The ID's class shows the data's category, not the row above of its name.
    d().programId = "90:00:00:01:00:00:00:00";
    model->OnProgramIdChanged(true);
    EXPECT_EQ(model->Row(kCategory), 5);
}

}  // namespace
