// Commands reach the control by dispatch id with the selection's fields, and failures show the
// command's message unless the control is busy where the command says so.
#include <gtest/gtest.h>

#include "command_forwarder.h"
#include "command_ids.h"
#include "harness.h"
#include "tamvel_strings.h"

namespace tamvel {
namespace {

namespace com = platform::com;
using testing::FakeUi;
using testing::RecordingControl;

// Checks the path from a command id to the control: which dispatch id is called, with which fields
// of the selection, and what the user sees when it fails. A recording control notes the calls and
// returns scripted answers, and a hook lets a test act in the middle of a call, for example to
// turn the state busy. The copy tests follow the marks that later decide what can be pasted. The
// last tests use the typed wrapper directly, without a control and then with one.
Selection sampleSelection(int16_t type) {
    return {"set-a", "item-b", 4, type, "enu", "t6"};
}

// Expected arguments, written as the recorder writes them: "s:" for text, "i2:" for a 16-bit and
// "i4:" for a 32-bit number. The sample's fields all differ, so swapped arguments show. "i2:%d"
// holds the place of the item type.
const std::vector<std::string> kFive = {"s:set-a", "s:item-b", "i2:4", "i2:%d", "s:enu"};
const std::vector<std::string> kSix = {"s:set-a", "s:item-b", "i2:4", "i2:%d", "s:enu", "s:t6"};
const std::vector<std::string> kTextAndType = {"s:set-a", "i2:%d"};

// Replaces the placeholder by comparing the whole text, not by formatting: for type 5 "i2:%d"
// becomes "i2:5". The list is taken by value, so the shared constants stay as they are.
std::vector<std::string> withType(std::vector<std::string> args, int16_t type) {
    for (auto& a : args) {
        if (a == "i2:%d") {
            a = "i2:" + std::to_string(type);
        }
    }
    return args;
}

struct ForwardCase {
    const char* name;
    int command;
    int16_t itemType;
    bool busy;    ///< the control reports busy during the call
    bool result;  ///< what the control answers
    com::DISPID dispid;
    // May contain the "i2:%d" placeholder, filled in from itemType when compared.
    std::vector<std::string> args;
    unsigned message;  ///< 0: no box
};

class ForwardingTest : public ::testing::TestWithParam<ForwardCase> {};

// Runs one command on the sample selection and expects one forwarded call, then either no box or a
// single error box.
TEST_P(ForwardingTest, CallsTheControlAndReports) {
    const ForwardCase& c = GetParam();
    testing::Harness h;
    auto& [control, state, ui, wrapper, forwarder] = h;
    state.selection = sampleSelection(c.itemType);
    control->results[c.dispid] = c.result;
    // Busy is set during the call, not before it. The forwarder therefore has to look at the state
    // after the call returns to decide about the message, and a command that refuses to start
    // while busy still gets through.
    control->during = [&](com::DISPID) { h.state.onBusyChanged(c.busy ? 1 : 0); };

    // execute() returns true even if the control's call fails, as many cases here do.
    ASSERT_TRUE(forwarder.execute(c.command));

    // A refresh that failed asks the control why before it says so.
    std::vector<testing::RecordedCall> calls = control->calls;
    // 40 is the property that holds the control's reason; it can only follow the command's own
    // call.
    const bool askedWhy =
        !calls.empty() && calls.back().id == 40 && calls.back().flags == com::DISPATCH_PROPERTYGET;
    if (askedWhy) {
        calls.pop_back();
    }
    // Only a refresh, 29, that goes on to show a message asks for the reason. RefreshFailsBusy
    // stays silent and so doesn't ask.
    EXPECT_EQ(askedWhy, c.dispid == 29 && c.message != 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, c.dispid);
    EXPECT_EQ(calls[0].flags, com::DISPATCH_METHOD);
    EXPECT_EQ(calls[0].args, withType(c.args, c.itemType));
    if (c.message == 0) {
        EXPECT_TRUE(ui.boxes.empty());
    } else {
        // Guards the indexing below and rules out a second box.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].id, c.message);
        EXPECT_EQ(ui.boxes[0].caption, "Error");
        EXPECT_EQ(ui.boxes[0].kind, BoxKind::Error);
    }
}

// Pairs with and without busy show which commands keep quiet: Open, 26, shows no box when it fails
// while busy, but Rename, 33, and Paste, 25, still do. The item type can also choose the call:
// ID_REMOVE goes to 16 for type 3 and to 23 for type 5, and ID_NEW to 18 for types 3 and 12 but 22
// for type 4.
const ForwardCase kForwardCases[] = {
    {"AddFolderFails", ID_ADD_FOLDER, 1, false, false, 13, {}, IDS_ADD_FOLDER_FAILED},
    {"AddFolderFailsBusy", ID_ADD_FOLDER, 1, true, false, 13, {}, IDS_ADD_FOLDER_FAILED},
    {"AddFolderWorks", ID_ADD_FOLDER, 1, false, true, 13, {}, 0},
    {"NewFileSet", ID_NEW_FILE_SET, 1, true, false, 18, kTextAndType, IDS_NEW_FILE_SET_FAILED},
    {"RefreshFails", ID_REFRESH_CATALOG, 1, false, false, 29, {}, IDS_REFRESH_FAILED},
    {"RefreshFailsBusy", ID_REFRESH_CATALOG, 1, true, false, 29, {}, 0},
    {"SaveAllFails", ID_SAVE_ALL, 2, false, false, 31, {}, IDS_SAVE_FAILED},
    {"SaveAllFailsBusy", ID_SAVE_ALL, 2, true, false, 31, {}, 0},
    {"CatalogProperties",
     ID_CATALOG_PROPERTIES,
     1,
     true,
     false,
     14,
     {},
     IDS_CATALOG_PROPERTIES_FAILED},
    {"NewOnFolder", ID_NEW, 3, false, false, 18, kTextAndType, IDS_NEW_RESOURCE_FAILED},
    {"NewOnLanguageFiles", ID_NEW, 12, false, true, 18, kTextAndType, 0},
    {"NewOnNvts", ID_NEW, 4, true, false, 22, kFive, IDS_NEW_RESOURCE_FAILED},
    {"OpenFails", ID_OPEN, 5, false, false, 26, kSix, IDS_OPEN_RESOURCE_FAILED},
    {"OpenFailsBusy", ID_OPEN, 5, true, false, 26, kSix, 0},
    {"RemoveFileSetBusy", ID_REMOVE, 3, true, false, 16, kTextAndType, IDS_REMOVE_FILE_SET_FAILED},
    {"RemoveResource", ID_REMOVE, 5, false, false, 23, kSix, IDS_DELETE_RESOURCE_FAILED},
    {"RemoveResourceBusy", ID_REMOVE, 5, true, false, 23, kSix, 0},
    {"ToolbarRemove", ID_REMOVE_TOOLBAR, 16, false, false, 23, kSix, IDS_DELETE_RESOURCE_FAILED},
    {"RenameBusy", ID_RENAME, 5, true, false, 33, kSix, IDS_RENAME_FAILED},
    {"SearchFails", ID_SEARCH, 1, false, false, 21, {}, IDS_SEARCH_FAILED},
    {"SearchFailsBusy", ID_SEARCH, 1, true, false, 21, {}, 0},
    {"CopyFails", ID_COPY, 5, false, false, 24, kSix, IDS_COPY_FAILED},
    {"CopyFailsBusy", ID_COPY, 5, true, false, 24, kSix, 0},
    {"PasteBusy", ID_PASTE, 4, true, false, 25, kFive, IDS_PASTE_FAILED},
    {"Translate", ID_TRANSLATE, 14, true, false, 30, kFive, IDS_TRANSLATE_FAILED},
    {"PropertiesFails", ID_PROPERTIES, 2, false, false, 28, kSix, IDS_PROPERTIES_FAILED},
    {"PropertiesFailsBusy", ID_PROPERTIES, 2, true, false, 28, kSix, 0},
    {"ToolbarNewOnCatalog", ID_NEW_RESOURCE_TOOLBAR, 1, false, false, 18, kTextAndType,
     IDS_NEW_FILE_SET_FAILED},
    {"ToolbarNewOnNvts", ID_NEW_RESOURCE_TOOLBAR, 4, false, false, 22, kFive,
     IDS_NEW_RESOURCE_FAILED},
    {"ToolbarPropertiesOnCatalog",
     ID_PROPERTIES_TOOLBAR,
     1,
     false,
     false,
     14,
     {},
     IDS_CATALOG_PROPERTIES_FAILED},
    {"ToolbarPropertiesOnSet", ID_PROPERTIES_TOOLBAR, 2, false, false, 28, kSix,
     IDS_PROPERTIES_FAILED},
    {"Options", ID_OPTIONS, 2, false, true, 35, {}, 0},
};

// The case's name becomes the test's name, so names must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Commands, ForwardingTest, ::testing::ValuesIn(kForwardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One request per removal; in the real view it only sets flags that activation and painting act on
// later.
TEST(Forwarding, RemoveAsksForARepaint) {
    testing::Harness h;
    h.state.selection = sampleSelection(5);
    h.forwarder.execute(ID_REMOVE);
    auto& ui = h.ui;
    EXPECT_EQ(ui.repaintCount, 1);
}

TEST(Forwarding, TheWaitCursorShowsWhileTheControlReadsTheCatalogOrPastes) {
    // A refresh reads the catalog's files again; it showed no wait cursor however long it took.
    struct Case {
        const char* name;
        int command;
        int16_t itemType;
        com::DISPID dispid;
        bool result;
    } cases[] = {
        {"refresh", ID_REFRESH_CATALOG, 1, 29, true},
        {"refresh that fails", ID_REFRESH_CATALOG, 1, 29, false},
        {"paste", ID_PASTE, 4, 25, true},
        {"paste that fails", ID_PASTE, 4, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Harness h;
        h.state.selection = sampleSelection(c.itemType);
        h.control->results[c.dispid] = c.result;
        // -1 can't be a depth seen during the call, so a call that never came fails the check
        // below instead of passing as 0.
        int depthDuring = -1;
        // The id is checked because a refresh that fails reads the reason afterwards, and that
        // second call must not overwrite the depth noted for the first.
        h.control->during = [&](com::DISPID id) {
            if (id == c.dispid) {
                depthDuring = h.ui.waitDepth;
            }
        };
        ASSERT_TRUE(h.forwarder.execute(c.command));
        EXPECT_EQ(depthDuring, 1);
        EXPECT_EQ(h.ui.waitDepth, 0);
        // The failure's box comes up once the wait is over.
        EXPECT_EQ(h.ui.waitDepthAtBoxes, std::vector<int>(c.result ? 0 : 1, 0));
    }
}

// Here busy is set before the command, so Options is dropped without a call.
TEST(Forwarding, OptionsWhileBusyOnlyFocusesTheView) {
    testing::Harness h;
    auto& [control, state, ui, wrapper, forwarder] = h;
    state.busy = 1;
    forwarder.execute(ID_OPTIONS);
    EXPECT_TRUE(control->calls.empty());
    EXPECT_EQ(ui.focusCount, 1);
}

struct CopyCase {
    const char* name;
    int16_t itemType;
    bool result;
    int16_t busy;
    // False means that no mark at all is left, not just that this type's is missing.
    bool marks;  ///< the item type's mark is set afterwards
};

class CopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyTest, SetsTheMarkOnSuccessOrWhileBusy) {
    const CopyCase& c = GetParam();
    testing::Harness h;
    auto& [control, state, ui, wrapper, forwarder] = h;
    state.selection = sampleSelection(c.itemType);
    // All marks start set, so the test also shows that copying clears the old ones; from a clear
    // state a leftover mark would go unnoticed.
    state.copyMarks.fill(true);
    state.busy = c.busy;
    control->results[24] = c.result;
    forwarder.execute(ID_COPY);

    // The copied text is the selection's text5, and it is taken over even when the copy fails.
    EXPECT_EQ(state.copiedText, "enu");
    int set = 0;
    for (bool m : state.copyMarks) {
        set += m;
    }
    // Exactly one mark or none. The count alone doesn't say which one, so the kind is checked
    // below.
    EXPECT_EQ(set, c.marks ? 1 : 0);
    CopyKind kind;
    if (c.marks) {
        // Fills in kind, which has no value before, so the test must stop if the type has none.
        ASSERT_TRUE(copyKindOf(c.itemType, &kind));
        EXPECT_TRUE(state.marked(kind));
    }
}

// A failed copy still sets the mark if the state is busy, as for type 9, but not when idle, as for
// type 7. Type 4 has no copy kind, so even a successful call leaves every mark clear.
const CopyCase kCopyCases[] = {
    {"NvtCopied", 5, true, 0, true},        {"FailedWhileBusy", 9, false, 1, true},
    {"FailedIdle", 7, false, 0, false},     {"SetCopied", 2, true, 0, true},
    {"NotCopyableType", 4, true, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Copy, CopyTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A wrapper with nothing attached answers false, 0 or an empty text. The forwarder treats that
// false like any other failure and shows the command's message.
TEST(Forwarding, WithoutAControlEveryCallFailsQuietlyAsFalse) {
    HostState state;
    state.selection = sampleSelection(5);
    FakeUi ui;
    CPlentorTamvel none;
    CommandForwarder forwarder(none, state, ui);
    forwarder.execute(ID_SAVE_ALL);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].id, IDS_SAVE_FAILED);
    EXPECT_EQ(none.StartupCheck(), 0);
    EXPECT_EQ(none.GetActiveLanguage(), "");
}

// Calls the wrapper without a forwarder. The recorded list follows the order of the calls here, so
// its indexes depend on that order.
TEST(Forwarding, TypedCallsPassTheirArguments) {
    auto control = RecordingControl::make();
    CPlentorTamvel wrapper(control.get());
    EXPECT_TRUE(wrapper.ResizeEditor(299, 300));
    EXPECT_TRUE(wrapper.InitItemType(16));
    EXPECT_TRUE(wrapper.OpenCatalog("/data/Types"));
    control->startupCheck = 7;
    EXPECT_EQ(wrapper.StartupCheck(), 7);
    wrapper.SetActiveLanguage("deu");
    EXPECT_EQ(wrapper.GetActiveLanguage(), "deu");
    // Six calls: resize, item type, open, startup check, then the language written and read. The
    // startup check is index 3, which is why the checks below go from 2 to 4.
    ASSERT_EQ(control->calls.size(), 6u);
    EXPECT_EQ(control->calls[0].args, (std::vector<std::string>{"i4:299", "i4:300"}));
    EXPECT_EQ(control->calls[1].args, (std::vector<std::string>{"i2:16"}));
    EXPECT_EQ(control->calls[2].id, 11);
    EXPECT_EQ(control->calls[2].args, (std::vector<std::string>{"s:/data/Types"}));
    // Writing and reading the language differ in the call's flags, so these tell a property access
    // from a method call.
    EXPECT_EQ(control->calls[4].flags, com::DISPATCH_PROPERTYPUT);
    EXPECT_EQ(control->calls[5].flags, com::DISPATCH_PROPERTYGET);
}

}  // namespace
}  // namespace tamvel
