// Enabling rules of the host's commands.
#include "enabling_rules.h"

#include <initializer_list>

#include "command_ids.h"
#include "platform/base/case.h"
#include "platform/registry.h"

namespace tamvel {

namespace {

// Decides whether a command can be chosen and, for some, its menu text. evaluateCommand condenses
// the selection, language and super-user flag into Terms once, then picks the rule by command id;
// the longer rules have their own helpers. Copy marks and the busy flag are read straight from the
// host state. Nothing is stored between calls, so the rules must be evaluated again after the
// state changes. The super-user flag comes in with the inputs; the rules do not query the registry
// themselves.
bool oneOf(int16_t type, std::initializer_list<int> types) {
    for (int t : types) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

// The facts about the selection that several rules share, so that each is worked out in one place.
struct Terms {
    int16_t type;
    bool changeable;
    bool ownLanguage;
    bool marked;
};

Terms termsOf(const RuleInputs& in) {
    // `state` defaults to null but is dereferenced here at once, so callers must set it for every
    // command.
    const Selection& s = in.state->selection;
    // Scope 3 and above can be changed by anyone, lower scopes only with the super-user flag:
    // scope 2 without it is not changeable. A '~' anywhere in text6 sets `marked`, which blocks
    // Remove and Copy.
    return {s.itemType, s.scope >= 3 || in.superUser,
            platform::base::equalsNoCase(s.text5, in.activeLanguage),
            s.text6.find('~') != std::string::npos};
}

bool newEnabled(const Terms& t) {
    // A folder needs no further condition. The group types need a changeable scope, and resource
    // strings must also be in the control's active language.
    return t.type == kItemFolder ||
           (oneOf(t.type, {kItemNvts, kItemCpts, kItemFpts, kItemEnums, kItemLanguageFiles,
                           kItemFormats}) &&
            t.changeable) ||
           (t.type == kItemResourceStrings && t.ownLanguage && t.changeable);
}

const char* newText(int16_t type) {
    switch (type) {
        case kItemFolder:
            return "&New Resource File Set...";
        case kItemNvts:
            return "&New NVT...";
        case kItemCpts:
            return "&New CPT...";
        case kItemFpts:
            return "&New FPT...";
        case kItemEnums:
            return "&New Enum...";
        case kItemLanguageFiles:
            return "&New Language File...";
        case kItemResourceStrings:
            return "&New Resource String...";
        case kItemFormats:
            return "&New Format...";
        default:
            // Other types get a neutral text rather than an empty one, because empty would mean
            // that the rule sets no text.
            return "&New...";
    }
}

bool removeEnabled(const Terms& t) {
    // Must come before the '~' test, which would otherwise block folders as well.
    if (t.type == kItemFolder) {
        return true;
    }
    if (t.marked) {
        return false;
    }
    // Remove works on single items, New on the groups that hold them, so these lists name
    // different types.
    return (oneOf(t.type, {kItemNvt, kItemCpt, kItemFpt, kItemEnum, kItemFormat}) &&
            t.changeable) ||
           (t.type == kItemLanguageItem && t.ownLanguage && t.changeable);
}

bool pasteEnabled(const Terms& t, const RuleInputs& in) {
    const HostState& st = *in.state;
    // Two different marks meet in this function: st.marked(kind) says what was copied, while
    // t.marked is the '~' in the selection and plays no part in pasting.
    auto markedAnd = [&](CopyKind kind) { return st.marked(kind) && t.changeable; };
    switch (t.type) {
        // A group accepts only its own kind: with an Nvt copied, Paste is enabled on kItemNvts but
        // not on kItemCpts.
        case kItemNvts:
            return markedAnd(CopyKind::Nvt);
        case kItemCpts:
            return markedAnd(CopyKind::Cpt);
        case kItemFpts:
            return markedAnd(CopyKind::Fpt);
        case kItemEnums:
            return markedAnd(CopyKind::Enum);
        case kItemFormats:
            return markedAnd(CopyKind::Format);
        case kItemFolder:
            // Like New, pasting into a folder does not ask for a changeable scope.
            return st.marked(CopyKind::FileSet);
        case kItemResourceStrings:
            // Only the standard scope 0 asks for the super-user key here.
            return st.marked(CopyKind::LanguageItem) &&
                   platform::base::equalsNoCase(st.copiedText, st.selection.text5) &&
                   (st.selection.scope != 0 || in.superUser);
        default:
            return false;
    }
}

}  // namespace

CommandUi evaluateCommand(int commandId, const RuleInputs& in) {
    const Terms t = termsOf(in);
    const HostState& st = *in.state;
    switch (commandId) {
        case ID_NEW_CATALOG:
        case ID_OPEN_CATALOG:
            return {in.catalogFolder, {}};
        case ID_OPTIONS:
        case ID_APP_EXIT:
        case ID_REFRESH_CATALOG:
            return {true, {}};
        case ID_ADD_FOLDER:
        case ID_NEW_FILE_SET:
        case ID_CATALOG_PROPERTIES:
            return {t.type == kItemCatalog, {}};
        case ID_SAVE_ALL:
            return {t.changeable, {}};
        case ID_NEW:
            return {newEnabled(t), newText(t.type)};
        case ID_NEW_RESOURCE_TOOLBAR:
            // newEnabled refuses the catalog, but this button creates a file set there, so the
            // catalog is added.
            return {t.type == kItemCatalog || t.type == kItemFolder || newEnabled(t), {}};
        case ID_OPEN:
            // Single items open at any scope, a file set only when changeable, and language
            // entries only when changeable and in the active language.
            return {oneOf(t.type, {kItemNvt, kItemCpt, kItemFpt, kItemEnum, kItemFormat}) ||
                        (t.type == kItemFileSet && t.changeable) ||
                        (oneOf(t.type, {kItemLanguageItem, kItemResourceStrings}) &&
                         t.ownLanguage && t.changeable),
                    {}};
        case ID_REMOVE:
            return {removeEnabled(t), t.type == kItemFormat ? "&Delete..." : "Remo&ve"};
        case ID_REMOVE_TOOLBAR:
            return {removeEnabled(t), {}};
        case ID_RENAME:
            // Rename is the one rule here that looks at the busy flag; the other commands stay
            // enabled and handle a busy control when they run.
            return {st.busy == 0 && oneOf(t.type, {kItemNvt, kItemCpt, kItemFpt, kItemEnum}) &&
                        t.changeable,
                    {}};
        case ID_SEARCH:
            return {oneOf(t.type, {kItemCatalog, kItemFileSet, kItemFolder, kItemNvts, kItemCpts,
                                   kItemFpts, kItemEnums, kItemLanguageFiles, kItemFormats}),
                    {}};
        case ID_COPY:
            // Copying leaves the source as it is, so no changeable scope is needed.
            return {!t.marked && oneOf(t.type, {kItemFileSet, kItemNvt, kItemCpt, kItemFpt,
                                                kItemEnum, kItemLanguageItem, kItemFormat}),
                    {}};
        case ID_PASTE:
            return {pasteEnabled(t, in), {}};
        case ID_TRANSLATE:
            return {t.type == kItemResourceStrings && t.changeable, {}};
        case ID_PROPERTIES:
            // The list names the types without properties, so a type added later is enabled until
            // it is listed here.
            return {!st.noSelectionYet &&
                        !oneOf(t.type, {kItemCatalog, kItemFolder, kItemNvt, kItemCpt, kItemFpt,
                                        kItemEnum, kItemLanguageItem, kItemFormat, 17, 18}),
                    {}};
        case ID_PROPERTIES_TOOLBAR:
            // Differs from the menu rule only in allowing the catalog, for which the button shows
            // the catalog's properties.
            return {!st.noSelectionYet &&
                        !oneOf(t.type, {kItemFolder, kItemNvt, kItemCpt, kItemFpt, kItemEnum,
                                        kItemLanguageItem, kItemFormat, 17, 18}),
                    {}};
        default:
            return {true, {}};
    }
}

bool superUserKeyPresent() {
    namespace reg = platform::registry;
    reg::Key key;
    // Any result but success counts as absent, so a key that exists but may not be read gives no
    // super-user rights.
    return reg::Key::root(reg::Hive::LocalMachine)
               .open("SOFTWARE\\Mirabus\\VarselSuperUser", reg::kRead, key) == reg::kSuccess;
}

}  // namespace tamvel
