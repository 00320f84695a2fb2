// What a window must write to show a page: only what changed since it last showed it.
#include "quirram/wizard/shown_controls.h"

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace wizardtest {
namespace {

using U = CPageUser;
using W = CPageWelcome;

// The controls an update writes, and for a control which parts.
std::vector<int> Ids(const std::vector<ControlChange>& changes) {
    std::vector<int> ids;
    for (const ControlChange& c : changes) {
        ids.push_back(c.id);
    }
    return ids;
}

// Returns a pointer into the given vector, valid only while that vector lives unchanged, or null
// when the control is not among the changes.
const ControlChange* Find(const std::vector<ControlChange>& changes, int id) {
    for (const ControlChange& c : changes) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

TEST(ShownControls, WritesEachPartOnceAndThenOnlyWhatChanged) {
    std::map<int, ControlState> controls;
    controls[1].text = "label";
    controls[2].items = {"a", "b"};
    controls[2].selection = 1;
    CShownControls shown;
    auto first = shown.Update(controls);
    ASSERT_EQ(Ids(first), (std::vector<int>{1, 2}));
    for (const ControlChange& c : first) {
        // The first update writes every part, even those left at their defaults, because nothing
        // is known yet about what the window shows.
        EXPECT_TRUE(c.enabled && c.text && c.checked && c.items && c.selection) << c.id;
    }
    EXPECT_TRUE(shown.Update(controls).empty());

    struct Case {
        const char* what;
        void (*change)(std::map<int, ControlState>&);
        // The fields are id, enabled, text, checked, items and selection, in that order, so {1,
        // false, true, ...} means that only the text of control 1 is written.
        ControlChange expected;
    };
    const Case cases[] = {
        {"text", [](auto& c) { c[1].text = "other"; }, {1, false, true, false, false, false}},
        {"enabling", [](auto& c) { c[1].enabled = false; }, {1, true, false, false, false, false}},
        {"check", [](auto& c) { c[1].checked = true; }, {1, false, false, true, false, false}},
        {"selection", [](auto& c) { c[2].selection = 0; }, {2, false, false, false, false, true}},
        // Items written anew lose the selection, which is written again.
        {"items", [](auto& c) { c[2].items.push_back("c"); }, {2, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The changes add up over the rows, as controls and shown both carry on. Each row must
        // therefore alter something that still differs from what the rows before it left.
        c.change(controls);
        auto changes = shown.Update(controls);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].id, c.expected.id);
        EXPECT_EQ(changes[0].enabled, c.expected.enabled);
        EXPECT_EQ(changes[0].text, c.expected.text);
        EXPECT_EQ(changes[0].checked, c.expected.checked);
        EXPECT_EQ(changes[0].items, c.expected.items);
        EXPECT_EQ(changes[0].selection, c.expected.selection);
        // The update that returned the change has also recorded it, so asking again gives nothing.
        EXPECT_TRUE(shown.Update(controls).empty());
    }
}

TEST(ShownControls, WhatTheUserLeftInAControlIsNotWrittenBack) {
    std::map<int, ControlState> controls;
    controls[4].text = "/o";
    CShownControls shown;
    shown.Update(controls);
    controls[4].text = "/out";
    // Took records the control's state as already shown. Without it the next update would write
    // "/out" back into the field the user is typing in.
    shown.Took(4, controls[4]);
    EXPECT_TRUE(shown.Update(controls).empty());
    // Forgotten, it is written whole.
    shown.Forget(4);
    auto changes = shown.Update(controls);
    // Whole means every part, the empty list of items included, just as on a first showing.
    ASSERT_EQ(Ids(changes), std::vector<int>{4});
    EXPECT_TRUE(changes[0].text && changes[0].enabled && changes[0].items);
}

// The pages as the window meets them, over a catalog of the size users have.
struct ShownPages : SheetFixture {
    void SetUp() override {
        SheetFixture::SetUp();
        for (int i = 0; i < 800; ++i) {
            // The number is spread over two bytes of the identity, as 800 does not fit in one:
            // set700 gets 02:BC, since 700 is 2 * 256 + 188. The label takes 32 characters, so the
            // buffer has room to spare.
            char label[64];
            std::snprintf(label, sizeof label, "set%03d 80:00:%02X:%02X:00:00:00:00-3", i, i / 256,
                          i % 256);
            state->Add(label, "/t/set" + std::to_string(i));
        }
        Request(1);
        sheet->Start();
    }
    CPage& Page() { return sheet->GetActivePage(); }
    // What the user did, as the window hands it over: the widget shows it already.
    std::vector<ControlChange> Did(int id, ControlEvent event, void (*edit)(ControlState&)) {
        ControlState& state = Page().Control(id);
        edit(state);
        // Took comes before OnControl, so only the user's own edit counts as shown. Whatever the
        // page changes in reply, even in the same control, is still written.
        shown.Took(id, state);
        sheet->OnControl(id, event);
        // Page() is asked again because the event may have changed the page or its controls.
        return shown.Update(Page().GetControls());
    }
    CShownControls shown;
};

TEST_F(ShownPages, AKeyInTheOutputFolderWritesNothingElse) {
    // Fills the record with the page as first shown; otherwise the update after the first key
    // would write every control.
    shown.Update(Page().GetControls());
    auto changes = Did(W::kOutputFolder, ControlEvent::Changed,
                       [](ControlState& s) { s.text = std::string(3800, 'x'); });
    EXPECT_TRUE(changes.empty());
    changes = Did(W::kOutputFolder, ControlEvent::Changed, [](ControlState& s) { s.text += 'y'; });
    EXPECT_TRUE(changes.empty());
}

TEST_F(ShownPages, ClicksOnTheUserPageNeverWriteTheListOfSets) {
    // The output folder is filled in through the same event a user would cause, so that Next can
    // leave the welcome page.
    Page().Control(W::kOutputFolder).text = "/out";
    sheet->OnControl(W::kOutputFolder, ControlEvent::Changed);
    ASSERT_TRUE(sheet->Next());
    ASSERT_EQ(Page().GetDialogId(), dialog::kUser);
    auto first = shown.Update(Page().GetControls());
    ASSERT_NE(Find(first, U::kSets), nullptr);
    EXPECT_EQ(Page().Control(U::kSets).items.size(), 800u);

    struct Case {
        const char* what;
        int id;
        ControlEvent event;
        void (*edit)(ControlState&);
    };
    // The rows run in order on one page: "include" undoes "exclude", and after "another set" the
    // click on "local" applies to set 700.
    const Case cases[] = {
        {"exclude", U::kExclude, ControlEvent::Clicked, [](ControlState& s) { s.checked = true; }},
        {"include", U::kExclude, ControlEvent::Clicked, [](ControlState& s) { s.checked = false; }},
        {"remote", U::kRemote, ControlEvent::Clicked, [](ControlState& s) { s.checked = true; }},
        {"href", U::kHref, ControlEvent::Changed, [](ControlState& s) { s.text = "http://h/x"; }},
        {"another set", U::kSets, ControlEvent::SelectionChanged,
         [](ControlState& s) { s.selection = 700; }},
        {"local", U::kLocal, ControlEvent::Clicked, [](ControlState& s) { s.checked = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto changes = Did(c.id, c.event, c.edit);
        const ControlChange* sets = Find(changes, U::kSets);
        // The list may turn up for its selection, but its items must not be marked, since
        // rewriting 800 entries on each click is the cost being avoided.
        EXPECT_TRUE(sets == nullptr || !sets->items) << "the 800 sets were written again";
        EXPECT_LE(changes.size(), 4u);
    }
    // Row 700 is still the current set after the last click, so the page followed the selection
    // and did not lose it.
    EXPECT_EQ(static_cast<CPageUser&>(Page()).GetCurrentSet(), Page().Control(U::kSets).items[700]);
}

}  // namespace
}  // namespace wizardtest
