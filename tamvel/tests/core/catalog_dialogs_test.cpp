// The Open Catalog and New Catalog commands: the name rule, the root rule and their messages.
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
using testing::ShownBox;

// Drives the catalog commands through the forwarder with scripted file dialogs and a recording
// control, then checks the boxes, dialogs and control calls that result. The table cases fix one
// run each: what the user picks, which files exist, how the question is answered and what the
// control returns. Separate tests cover the text of failure boxes, the contents of the dialog
// requests and the conditions under which no dialog appears. Runs that compare failures or
// recorded calls start from a new harness, so nothing carries over between table cases.
struct DialogCase {
    const char* name;
    int command;
    std::vector<std::string> picks;  ///< "" is Cancel
    std::vector<std::string> existing;
    BoxAnswer answer;
    bool result;                  ///< what the control answers
    std::vector<unsigned> boxes;  ///< message ids in order
    int dialogs;                  ///< file dialogs shown
    com::DISPID call;             ///< 0: no control call
    std::string folder;
};

class CatalogDialogs : public ::testing::TestWithParam<DialogCase> {};

// Runs one command from start to end. In NewInRootThenFolder the first pick "/vesk.cat" brings the
// folder message, the second dialog gives "/data/VESK.CAT", the question is answered Yes, and call
// 12 gets "/data".
TEST_P(CatalogDialogs, Run) {
    const DialogCase& c = GetParam();
    testing::Harness h;
    auto& [control, state, ui, wrapper, forwarder] = h;
    // 11 opens a catalog and 12 creates one. Both get the same answer, so a command that takes the
    // wrong one is caught by the recorded id.
    control->results[11] = c.result;
    control->results[12] = c.result;
    ui.picks.assign(c.picks.begin(), c.picks.end());
    ui.existing.insert(c.existing.begin(), c.existing.end());
    ui.questionAnswer = c.answer;
    forwarder.setCatalogFolder("/plat/Types");

    forwarder.execute(c.command);

    std::vector<unsigned> ids;
    for (const auto& b : ui.boxes) {
        ids.push_back(b.id);
    }
    // The whole list is compared, so an extra, missing or reordered box fails the case.
    EXPECT_EQ(ids, c.boxes);
    EXPECT_EQ(static_cast<int>(ui.dialogs.size()), c.dialogs);
    // A catalog that did not open is explained by the control, asked after the call.
    std::vector<testing::RecordedCall> calls = control->calls;
    // Property 40 is the control's account of what went wrong. It is recognised only as the last
    // call and as a property read.
    const bool askedWhy =
        !calls.empty() && calls.back().id == 40 && calls.back().flags == com::DISPATCH_PROPERTYGET;
    if (askedWhy) {
        // Taken off the copy so that the checks below see just the catalog call.
        calls.pop_back();
    }
    // The reason is asked for exactly when a call was made and failed: yes for OpenFails, no for
    // OpenCancel, which makes no call, and no for OpenUpperCase, whose call works.
    EXPECT_EQ(askedWhy, c.call != 0 && !c.result);
    if (c.call == 0) {
        EXPECT_TRUE(calls.empty());
    } else {
        // Stops here on a wrong count, since the next lines index the first call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, c.call);
        // The control gets the folder without the file name: "/data/VESK.CAT" is passed as
        // "/data", and "/vesk.cat" as "/" rather than an empty text.
        EXPECT_EQ(calls[0].args, std::vector<std::string>{"s:" + c.folder});
    }
}

// clang-format off
const DialogCase kDialogCases[] = {
    {"OpenCancel", ID_OPEN_CATALOG, {""}, {}, BoxAnswer::Yes, true, {}, 1, 0, ""},
    {"OpenOtherName", ID_OPEN_CATALOG, {"/data/other.cat"}, {"/data/other.cat"}, BoxAnswer::Yes, true, {IDS_MUST_BE_VESK_CAT}, 1, 0, ""},
    {"OpenMissingFile", ID_OPEN_CATALOG, {"/data/vesk.cat"}, {}, BoxAnswer::Yes, true, {}, 1, 0, ""},
    {"OpenUpperCase", ID_OPEN_CATALOG, {"/data/VESK.CAT"}, {"/data/VESK.CAT"}, BoxAnswer::Yes, true, {}, 1, 11, "/data"},
    // The catalog of the root folder is the root's, not one of no folder.
    {"OpenInRoot", ID_OPEN_CATALOG, {"/vesk.cat"}, {"/vesk.cat"}, BoxAnswer::Yes, true, {}, 1, 11, "/"},
    {"OpenFails", ID_OPEN_CATALOG, {"/data/vesk.cat"}, {"/data/vesk.cat"}, BoxAnswer::Yes, false, {IDS_CATALOG_DETAILS_FAILED}, 1, 11, "/data"},
    {"NewInRootThenFolder", ID_NEW_CATALOG, {"/vesk.cat", "/data/VESK.CAT"}, {}, BoxAnswer::Yes, true, {IDS_VALID_FOLDER, IDS_CREATE_QUESTION}, 2, 12, "/data"},
    {"NewInRootThenCancel", ID_NEW_CATALOG, {"/Vesk.cat", ""}, {}, BoxAnswer::Yes, true, {IDS_VALID_FOLDER}, 2, 0, ""},
    {"NewOtherName", ID_NEW_CATALOG, {"/data/other.cat"}, {}, BoxAnswer::Yes, true, {IDS_MUST_BE_VESK_CAT}, 1, 0, ""},
    {"NewExistingOpens", ID_NEW_CATALOG, {"/data/vesk.cat"}, {"/data/vesk.cat"}, BoxAnswer::Yes, true, {}, 1, 11, "/data"},
    {"NewExistingFails", ID_NEW_CATALOG, {"/data/vesk.cat"}, {"/data/vesk.cat"}, BoxAnswer::Yes, false, {IDS_CATALOG_DETAILS_FAILED}, 1, 11, "/data"},
    {"NewAnsweredNo", ID_NEW_CATALOG, {"/data/vesk.cat"}, {}, BoxAnswer::No, true, {IDS_CREATE_QUESTION}, 1, 0, ""},
    {"NewCreateFails", ID_NEW_CATALOG, {"/data/sub/vesk.cat"}, {}, BoxAnswer::Yes, false, {IDS_CREATE_QUESTION, IDS_CREATE_CATALOG_FAILED}, 1, 12, "/data/sub"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Dialogs, CatalogDialogs, ::testing::ValuesIn(kDialogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each way a catalog can fail is run with a reason from the control and without one. The reason
// must be added to the command's own message, not replace it.
TEST(CatalogFailures, SayWhyTheControlFoundTheCatalogUnreadable) {
    // These said only that the catalog failed, not which file nor what was wrong with it.
    const std::string why = "/data: The catalog file vesk.cat cannot be read: it is empty.";
    struct Case {
        const char* name;
        int command;
        std::vector<std::string> picks;
        std::vector<std::string> existing;
        unsigned message;
        // A failed creation keeps the caption of its command; the other three show "Error".
        std::string caption;
    } cases[] = {
        {"Open",
         ID_OPEN_CATALOG,
         {"/data/vesk.cat"},
         {"/data/vesk.cat"},
         IDS_CATALOG_DETAILS_FAILED,
         "Error"},
        {"NewExisting",
         ID_NEW_CATALOG,
         {"/data/vesk.cat"},
         {"/data/vesk.cat"},
         IDS_CATALOG_DETAILS_FAILED,
         "Error"},
        {"NewCreated",
         ID_NEW_CATALOG,
         {"/data/vesk.cat"},
         {},
         IDS_CREATE_CATALOG_FAILED,
         "New Catalog"},
        {"Refresh", ID_REFRESH_CATALOG, {}, {}, IDS_REFRESH_FAILED, "Error"},
    };
    for (const auto& c : cases) {
        // Four cases with two reasons each give eight runs, and the trace text tells which one
        // failed.
        for (const std::string& reason : {why, std::string()}) {
            SCOPED_TRACE(std::string(c.name) + (reason.empty() ? " without a reason" : ""));
            testing::Harness h;
            auto& [control, state, ui, wrapper, forwarder] = h;
            // 29 is the refresh. All three fail, so whichever call the command makes leads to the
            // failure box.
            control->results[11] = control->results[12] = control->results[29] = false;
            control->catalogError = reason;
            ui.picks.assign(c.picks.begin(), c.picks.end());
            ui.existing.insert(c.existing.begin(), c.existing.end());
            forwarder.setCatalogFolder("/plat/Types");
            forwarder.execute(c.command);
            // back() on an empty list is undefined, so the test has to stop here if no box came
            // up.
            ASSERT_FALSE(ui.boxes.empty());
            // The last box is the failure. NewCreated shows the create question before it, which
            // the fake UI answers with Yes by default.
            const ShownBox& box = ui.boxes.back();
            EXPECT_EQ(box.id, c.message);
            EXPECT_EQ(box.caption, c.caption);
            EXPECT_EQ(box.kind, BoxKind::Error);
            // A blank line separates message and reason; with an empty reason the message must end
            // without one.
            EXPECT_EQ(box.text, LoadString(c.message) + (reason.empty() ? "" : "\n\n" + reason));
        }
    }
}

TEST(CatalogDialogRequests, StartInTheCatalogFolderWithTheFilter) {
    testing::Harness h;
    auto& [control, state, ui, wrapper, forwarder] = h;
    // A catalog in the root is refused for New Catalog, which brings up a second dialog; the empty
    // pick then cancels that one.
    ui.picks = {"/vesk.cat", ""};
    forwarder.setCatalogFolder("/plat/Types");
    forwarder.execute(ID_NEW_CATALOG);
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_TRUE(ui.dialogs[0].save);
    EXPECT_EQ(ui.dialogs[0].title, "New Catalog");
    EXPECT_EQ(ui.dialogs[0].initialFolder, "/plat/Types");
    EXPECT_EQ(ui.dialogs[0].proposedName, "Vesk.cat");
    // The filter keeps its closing "||" in the request; the view strips it before it reaches the
    // toolkit.
    EXPECT_EQ(ui.dialogs[0].filter, "All Catalog Files (*.cat)|*.cat||");
    // The repeated dialog has the toolkit's own title and folder.
    EXPECT_EQ(ui.dialogs[1].title, "");
    EXPECT_EQ(ui.dialogs[1].initialFolder, "");
    EXPECT_EQ(ui.boxes[0].caption, "New Catalog");
    EXPECT_EQ(ui.boxes[0].kind, BoxKind::Exclamation);
}

// Each command runs twice: first idle without a folder, then busy with one. Either condition alone
// must keep the dialog away, though a valid pick is waiting.
TEST(CatalogDialogRequests, BusyOrNoFolderShowNoDialog) {
    auto control = RecordingControl::make();
    CPlentorTamvel wrapper(control.get());
    for (int command : {ID_OPEN_CATALOG, ID_NEW_CATALOG}) {
        HostState state;
        FakeUi ui;
        ui.picks = {"/data/vesk.cat"};
        // A new forwarder for each command starts without a folder again; a shared one would keep
        // the folder set in the round before.
        CommandForwarder forwarder(wrapper, state, ui);
        forwarder.execute(command);  // no catalog folder
        EXPECT_TRUE(ui.dialogs.empty());
        // The forwarder reads this state at each command, so the change counts although it was
        // made after construction.
        state.busy = 1;
        forwarder.setCatalogFolder("/plat/Types");
        forwarder.execute(command);
        EXPECT_TRUE(ui.dialogs.empty());
        // The two runs together move the focus just once.
        EXPECT_EQ(ui.focusCount, 1);
    }
    // The control is shared by both rounds, so this one check covers all four runs.
    EXPECT_TRUE(control->calls.empty());
}

}  // namespace
}  // namespace tamvel
