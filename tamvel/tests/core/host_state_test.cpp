// The control's events as the host records them, and the active-set text.
#include <gtest/gtest.h>

#include "host_state.h"

namespace tamvel {
namespace {

// Feeds HostState the events a control would fire and checks the fields they leave behind, next to
// a table for the text built from a set's path and modified flag. Each event test uses its own
// HostState, and the order of events matters: a selection comes first, then the item type that
// decides the copy marks.
TEST(ActiveSetText, Table) {
    struct {
        const char* path;
        bool modified;
        const char* expected;
    } cases[] = {
        {"/sets/abc", true, "Active set: abc*"}, {"c:\\sets\\abc", false, "Active set: abc"},
        {"", false, "Active set: None"},         {"", true, "Active set: None*"},
        {"plain", false, "Active set: plain"},   {"/sets/", false, "Active set: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(activeSetText(c.path, c.modified), c.expected);
    }
}

TEST(HostEvents, SelectionThenItemTypeMarksTheKind) {
    HostState st;
    EXPECT_TRUE(st.noSelectionYet);
    // Every mark starts true, so the false ones below prove that the type change clears marks and
    // does not only set them.
    st.copyMarks.fill(true);
    st.onSelectionChanged({"a", "b", 3, 2, "enu", "x"});
    EXPECT_FALSE(st.noSelectionYet);
    st.onItemTypeChanged(13);
    EXPECT_EQ(st.selection.itemType, 13);
    EXPECT_EQ(st.copiedText, "enu");
    EXPECT_TRUE(st.marked(CopyKind::LanguageItem));
    EXPECT_FALSE(st.marked(CopyKind::FileSet));
    st.onItemTypeChanged(4);
    for (bool m : st.copyMarks) {
        EXPECT_FALSE(m);
    }
}

TEST(HostEvents, ASelectionOfNoItemIsNone) {
    // A control whose rows went away selects nothing: Properties must not stay enabled on it.
    HostState st;
    // A fresh state already reports no selection, so a real one has to come first.
    st.onSelectionChanged({"a", "b", 3, 2, "enu", ""});
    st.onSelectionChanged({"", "", 0, 0, "", ""});
    EXPECT_TRUE(st.noSelectionYet);
    EXPECT_EQ(st.selection.itemType, 0);
}

TEST(HostEvents, BusyIsSignExtendedAndActiveSetSetsTheStatus) {
    HostState st;
    st.onBusyChanged(-1);
    EXPECT_EQ(st.busy, -1);
    st.onActiveSetChanged("/x/set1", 0);
    EXPECT_EQ(st.statusText, "Active set: set1");
}

}  // namespace
}  // namespace tamvel
