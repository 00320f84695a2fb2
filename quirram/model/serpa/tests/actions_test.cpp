// Tests of the special-action table.
#include "quirram/model/serpa/actions.h"

#include <gtest/gtest.h>

using serpa::CActions;

TEST(Actions, BuiltInRowsAndHiddenNames) {
    CActions::Initialize();
    CActions::Initialize();  // a second run keeps the rows as they are
    struct Case {
        const char* prefix;
        const char* item;
        int action;
    };
    // A row matches on prefix and item together, with case: "SNVT_obj_status" is skipped under the
    // first prefix but not under the second, and its lowercase form is not matched at all. A "~"
    // in the item leads to kSkip under both other prefixes tried, the empty one included.
    const Case cases[] = {
        {"00:00:00:00:00:00:00:00-0", "SNVT_obj_status", CActions::kSkip},
        {"90:00:00:05:00:00:00:00-1", "UFPTnodeObject", CActions::kRenameNodeObject},
        {"90:00:00:05:00:00:00:00-1", "SNVT_obj_status", CActions::kNone},
        {"00:00:00:00:00:00:00:00-0", "snvt_obj_status", CActions::kNone},
        {"00:00:00:00:00:00:00:00-0", "SNVT_temp", CActions::kNone},
        {"9F:12:34:00:00:00:00:00-3", "UNVT~old", CActions::kSkip},
        {"", "~", CActions::kSkip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(CActions::GetAction(c.prefix, c.item), c.action);
    }
}
