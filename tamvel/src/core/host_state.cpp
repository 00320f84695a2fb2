// The host's record of the control's state.
#include "host_state.h"

#include "tamvel_strings.h"

namespace tamvel {

// Records what the control reports: selection, busy value, status text and which kind of item was
// copied. Item types are mapped to a CopyKind that indexes `copyMarks`, and the enabling rules
// read these marks to decide on Paste. For a type that cannot be copied, the mapping returns false
// and leaves `*kind` unset.
bool copyKindOf(int16_t itemType, CopyKind* kind) {
    switch (itemType) {
        case kItemFileSet:
            *kind = CopyKind::FileSet;
            return true;
        case kItemNvt:
            *kind = CopyKind::Nvt;
            return true;
        case kItemCpt:
            *kind = CopyKind::Cpt;
            return true;
        case kItemFpt:
            *kind = CopyKind::Fpt;
            return true;
        case kItemEnum:
            *kind = CopyKind::Enum;
            return true;
        case kItemLanguageItem:
            *kind = CopyKind::LanguageItem;
            return true;
        case kItemFormat:
            *kind = CopyKind::Format;
            return true;
        default:
            return false;
    }
}

std::string activeSetText(const std::string& path, bool modified) {
    std::string name = "None";
    if (!path.empty()) {
        // Both separators count, so "a/b\\C" gives "C".
        size_t cut = path.find_last_of("/\\");
        name = cut == std::string::npos ? path : path.substr(cut + 1);
    }
    std::string text = LoadString(IDS_ACTIVE_SET);
    size_t at = text.find("%s");
    // The string must contain "%s"; without it `at` is npos and replace throws.
    text.replace(at, 2, name);
    if (modified) {
        text += "*";
    }
    return text;
}

void HostState::markItemType(int16_t itemType) {
    CopyKind kind;
    // `kind` is uninitialised until the mapping succeeds, so it may be used only inside this
    // branch.
    if (copyKindOf(itemType, &kind)) {
        copyMarks[static_cast<int>(kind)] = true;
    }
}

void HostState::onSelectionChanged(Selection s) {
    // A selection of no item: the control's rows are gone.
    noSelectionYet = s.itemType == 0;
    selection = std::move(s);
}

void HostState::onItemTypeChanged(int16_t itemType) {
    selection.itemType = itemType;
    // Cleared before marking, so that only the new type's kind remains; a type with no kind leaves
    // none.
    clearMarks();
    copiedText = selection.text5;
    markItemType(itemType);
}

void HostState::onBusyChanged(int16_t value) {
    busy = value;
}

void HostState::onActiveSetChanged(const std::string& path, int16_t modified) {
    statusText = activeSetText(path, modified != 0);
}

}  // namespace tamvel
