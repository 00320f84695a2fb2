// Which commands can be chosen for a selection, the marks, the busy state and the super-user key.
#include <gtest/gtest.h>

#include <filesystem>

#include "command_ids.h"
#include "enabling_rules.h"
#include "platform/registry.h"

namespace tamvel {
namespace {

// Checks which commands are enabled, and with what menu text, by calling evaluateCommand on
// hand-built state. Each table row becomes one HostState and RuleInputs pair, with defaults for
// the fields a rule doesn't look at. The super-user key is passed in as a plain value there, so
// those cases don't depend on the registry. The last test alone touches the registry, to check the
// lookup itself.
struct RuleCase {
    const char* name;
    int command;
    int16_t itemType;
    // How high the scope must be depends on the command: without the key, scope 2 is too low to
    // open a file set but enough to paste a string.
    int16_t scope;
    // The key lifts the scope limit: Save All at scope 1 is off without it and on with it, while
    // at scope 3 it is on either way. It doesn't lift the other rules, such as those on item type,
    // language or busy state.
    bool superUser;
    bool enabled;
    // The default differs from the active language in case only, so the own-language cases also
    // show that case is ignored. "deu" and "fra" stand for another language.
    const char* text5 = "enu";  ///< the control's ActiveLanguage is "ENU"
    // A "~" anywhere in this text marks the item: "x~" turns Remove off for type 5 and "~" turns
    // Copy off, even with the key. A folder, type 3, can still be removed with "a~b".
    const char* text6 = "";
    int16_t busy = 0;
    // Turns Properties off even where the item type allows it, as for type 2.
    bool noSelectionYet = false;
    CopyKind mark = CopyKind::FileSet;
    // Needed because mark has a default value, which alone can't say that nothing was copied.
    bool withMark = false;
    // Pasting a string also needs the copied language to match, again without regard to case:
    // "ENU" fits "enu", "deu" doesn't.
    const char* copied = "";
};

class EnablingRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EnablingRules, Decide) {
    const RuleCase& c = GetParam();
    HostState st;
    // The selection takes scope before itemType, the reverse of RuleCase. Both are int16_t, so
    // swapping them would compile and quietly test other rules.
    st.selection = {"t1", "t2", c.scope, c.itemType, c.text5, c.text6};
    st.busy = c.busy;
    st.noSelectionYet = c.noSelectionYet;
    if (c.withMark) {
        // Just one mark is set, so a rule that looks at another kind sees it clear: type 4 with
        // the Cpt mark can't paste.
        st.copyMarks[static_cast<int>(c.mark)] = true;
    }
    st.copiedText = c.copied;
    // The catalog-folder input is left at its default, which counts as a folder being there;
    // otherwise NewCatalogAlways would fail.
    RuleInputs in{&st, "ENU", c.superUser};
    // Only the enabling is compared here; the texts have their own test below.
    EXPECT_EQ(evaluateCommand(c.command, in).enabled, c.enabled);
}

// clang-format off
const RuleCase kRules[] = {
    {"NewCatalogAlways", ID_NEW_CATALOG, 0, 0, false, true},
    {"OpenCatalogAlways", ID_OPEN_CATALOG, 17, 0, false, true},
    {"RefreshAlways", ID_REFRESH_CATALOG, 0, 0, false, true},
    {"AddFolderOnCatalog", ID_ADD_FOLDER, 1, 0, false, true},
    {"AddFolderOnSet", ID_ADD_FOLDER, 2, 6, true, false},
    {"CatalogPropertiesOnCatalog", ID_CATALOG_PROPERTIES, 1, 0, false, true},
    {"SaveAllScope1NoKey", ID_SAVE_ALL, 2, 1, false, false},
    {"SaveAllScope1Key", ID_SAVE_ALL, 2, 1, true, true},
    {"SaveAllScope3", ID_SAVE_ALL, 2, 3, false, true},
    {"NewOnFolderStandard", ID_NEW, 3, 0, false, true},
    {"NewOnNvtsScope1NoKey", ID_NEW, 4, 1, false, false},
    {"NewOnNvtsScope1Key", ID_NEW, 4, 1, true, true},
    {"NewOnFormatsScope5", ID_NEW, 15, 5, false, true},
    {"NewOnStringsOwnLanguage", ID_NEW, 14, 4, false, true},
    {"NewOnStringsOtherLanguage", ID_NEW, 14, 4, false, false, "deu"},
    {"NewOnNvt", ID_NEW, 5, 6, false, false},
    {"ToolbarNewOnCatalog", ID_NEW_RESOURCE_TOOLBAR, 1, 0, false, true},
    {"ToolbarNewOnNvtsNoKey", ID_NEW_RESOURCE_TOOLBAR, 4, 0, false, false},
    {"OpenNvtStandard", ID_OPEN, 5, 0, false, true},
    {"OpenSetNoKey", ID_OPEN, 2, 2, false, false},
    {"OpenSetScope3", ID_OPEN, 2, 3, false, true},
    {"OpenLanguageItemOwn", ID_OPEN, 13, 3, false, true},
    {"OpenLanguageItemOther", ID_OPEN, 13, 3, false, false, "fra"},
    {"RemoveFolderMarked", ID_REMOVE, 3, 0, false, true, "enu", "a~b"},
    {"RemoveMarkedNvt", ID_REMOVE, 5, 6, true, false, "enu", "x~"},
    {"RemoveNvtScope3", ID_REMOVE, 5, 3, false, true},
    {"RemoveNvtScope0NoKey", ID_REMOVE, 5, 0, false, false},
    {"RemoveSetNever", ID_REMOVE, 2, 6, true, false},
    {"RemoveLanguageItemOwn", ID_REMOVE, 13, 4, false, true},
    {"RemoveLanguageItemOther", ID_REMOVE, 13, 4, false, false, "deu"},
    {"ToolbarRemoveFormat", ID_REMOVE_TOOLBAR, 16, 4, false, true},
    {"RenameNvtScope1NoKey", ID_RENAME, 5, 1, false, false},
    {"RenameNvtScope1Key", ID_RENAME, 5, 1, true, true},
    {"RenameWhileBusy", ID_RENAME, 5, 6, true, false, "enu", "", 1},
    {"RenameFormat", ID_RENAME, 16, 6, true, false},
    {"SearchOnSet", ID_SEARCH, 2, 0, false, true},
    {"SearchOnNvt", ID_SEARCH, 5, 0, false, false},
    {"CopyNvt", ID_COPY, 5, 0, false, true},
    {"CopyMarkedNvt", ID_COPY, 5, 6, true, false, "enu", "~"},
    {"CopyNvts", ID_COPY, 4, 6, true, false},
    {"PasteNvtsMarkedScope3", ID_PASTE, 4, 3, false, true, "enu", "", 0, false, CopyKind::Nvt, true},
    {"PasteNvtsMarkedScope0", ID_PASTE, 4, 0, false, false, "enu", "", 0, false, CopyKind::Nvt, true},
    {"PasteNvtsOtherMark", ID_PASTE, 4, 3, false, false, "enu", "", 0, false, CopyKind::Cpt, true},
    {"PasteFormatsMarked", ID_PASTE, 15, 0, true, true, "enu", "", 0, false, CopyKind::Format, true},
    {"PasteFolderSetMark", ID_PASTE, 3, 0, false, true, "enu", "", 0, false, CopyKind::FileSet, true},
    {"PasteFolderNoMark", ID_PASTE, 3, 0, false, false},
    {"PasteStringsScope2NoKey", ID_PASTE, 14, 2, false, true, "enu", "", 0, false, CopyKind::LanguageItem, true, "ENU"},
    {"PasteStringsScope0NoKey", ID_PASTE, 14, 0, false, false, "enu", "", 0, false, CopyKind::LanguageItem, true, "enu"},
    {"PasteStringsScope0Key", ID_PASTE, 14, 0, true, true, "enu", "", 0, false, CopyKind::LanguageItem, true, "enu"},
    {"PasteStringsOtherLanguage", ID_PASTE, 14, 5, false, false, "enu", "", 0, false, CopyKind::LanguageItem, true, "deu"},
    {"TranslateScope1NoKey", ID_TRANSLATE, 14, 1, false, false},
    {"TranslateScope1Key", ID_TRANSLATE, 14, 1, true, true},
    {"PropertiesBeforeFirstSelection", ID_PROPERTIES, 2, 6, true, false, "enu", "", 0, true},
    {"PropertiesOnSet", ID_PROPERTIES, 2, 0, false, true},
    {"PropertiesOnCatalog", ID_PROPERTIES, 1, 0, false, false},
    {"PropertiesOnInert", ID_PROPERTIES, 17, 0, false, false},
    {"ToolbarPropertiesOnCatalog", ID_PROPERTIES_TOOLBAR, 1, 0, false, true},
    {"ToolbarPropertiesBeforeSelection", ID_PROPERTIES_TOOLBAR, 1, 0, false, false, "enu", "", 0, true},
    {"ToolbarPropertiesOnFormat", ID_PROPERTIES_TOOLBAR, 16, 0, false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Commands, EnablingRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnablingRulesWithoutACatalogFolder, TheCatalogDialogsAreOff) {
    // Without a folder to start in the dialogs show nothing: their commands looked live and did
    // nothing.
    HostState st;
    // The same state is judged with and without a folder, so the folder alone makes the
    // difference. Refresh needs no start folder and stays on.
    for (bool folder : {true, false}) {
        RuleInputs in{&st, "ENU", false, folder};
        EXPECT_EQ(evaluateCommand(ID_OPEN_CATALOG, in).enabled, folder);
        EXPECT_EQ(evaluateCommand(ID_NEW_CATALOG, in).enabled, folder);
        EXPECT_TRUE(evaluateCommand(ID_REFRESH_CATALOG, in).enabled);
    }
}

// The "&" stands before the menu's access key, so its position is part of what is checked:
// "Remo&ve" but "&Delete...".
TEST(EnablingRuleTexts, NewAndRemoveFollowTheItemType) {
    // Type 16 is the one row with its own remove text, and it shares the plain "&New..." with type
    // 0, which has no item-specific text.
    struct {
        int16_t type;
        const char* newText;
        const char* removeText;
    } cases[] = {
        {3, "&New Resource File Set...", "Remo&ve"},
        {4, "&New NVT...", "Remo&ve"},
        {6, "&New CPT...", "Remo&ve"},
        {8, "&New FPT...", "Remo&ve"},
        {10, "&New Enum...", "Remo&ve"},
        {12, "&New Language File...", "Remo&ve"},
        {14, "&New Resource String...", "Remo&ve"},
        {15, "&New Format...", "Remo&ve"},
        {16, "&New...", "&Delete..."},
        {0, "&New...", "Remo&ve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        HostState st;
        st.selection.itemType = c.type;
        // Neither language nor key is given: the texts must come out right whether or not the
        // command is enabled.
        RuleInputs in{&st, "", false};
        EXPECT_EQ(evaluateCommand(ID_NEW, in).text, c.newText);
        EXPECT_EQ(evaluateCommand(ID_REMOVE, in).text, c.removeText);
    }
}

// Goes from absent to present and back to absent, which an answer remembered from the first lookup
// couldn't follow. It needs write access to the local-machine hive.
TEST(SuperUserKey, SeenAtEveryAsking) {
    namespace reg = platform::registry;
    auto hklm = reg::Key::root(reg::Hive::LocalMachine);
    // Clears a key that an earlier run may have left. The result isn't checked, because there may
    // be nothing to delete.
    hklm.deleteTree("SOFTWARE\\Mirabus\\VarselSuperUser");
    EXPECT_FALSE(superUserKeyPresent());
    reg::Key key;
    // Without the key the next expectation means nothing, so a failed creation ends the test.
    ASSERT_EQ(hklm.create("SOFTWARE\\Mirabus\\VarselSuperUser", reg::kAllAccess, key, nullptr,
                          reg::Lifetime::Volatile),
              reg::kSuccess);
    EXPECT_TRUE(superUserKeyPresent());
    // The deletion has to succeed although the handle from the creation is still open.
    ASSERT_EQ(hklm.deleteTree("SOFTWARE\\Mirabus\\VarselSuperUser"), reg::kSuccess);
    EXPECT_FALSE(superUserKeyPresent());
}

}  // namespace
}  // namespace tamvel
