// What the host keeps of the control's reports: the selection, the busy state, the copy marks
// and the active-set text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tamvel {

/// Item types as the control numbers the kinds of its tree items.
enum ItemType : int16_t {
    kItemCatalog = 1,
    kItemFileSet = 2,
    kItemFolder = 3,
    kItemNvts = 4,
    kItemNvt = 5,
    kItemCpts = 6,
    kItemCpt = 7,
    kItemFpts = 8,
    kItemFpt = 9,
    kItemEnums = 10,
    kItemEnum = 11,
    kItemLanguageFiles = 12,
    kItemLanguageItem = 13,
    kItemResourceStrings = 14,
    kItemFormats = 15,
    kItemFormat = 16,
};

/// The last selection the control reported.
struct Selection {
    std::string text1;
    std::string text2;
    int16_t scope = 0;
    int16_t itemType = 0;
    std::string text5;
    std::string text6;
};

/// The copyable kinds, one mark each.
enum class CopyKind { Nvt, Cpt, Fpt, Enum, LanguageItem, Format, FileSet };
inline constexpr int kCopyKinds = 7;

/// The kind that copying an item of `itemType` marks; false when that type is not copyable.
bool copyKindOf(int16_t itemType, CopyKind* kind);

/// The status text of an active set: "Active set: " and the part of the path after its last
/// separator ('/' or '\'), or "None" for an empty path; "*" follows when modified.
std::string activeSetText(const std::string& path, bool modified);

/// The host's record of the control's state, changed by the control's events and by Copy.
struct HostState {
    Selection selection;
    int32_t busy = 0;            ///< the last busy event, sign-extended
    bool noSelectionYet = true;  ///< until the control selects an item, and once it selects none
    std::array<bool, kCopyKinds> copyMarks{};
    std::string copiedText;  ///< text 5 at the last copy
    std::string statusText;  ///< the active-set pane

    bool marked(CopyKind kind) const { return copyMarks[static_cast<int>(kind)]; }
    void clearMarks() { copyMarks.fill(false); }
    /// Sets the mark of the item type's kind, if it has one.
    void markItemType(int16_t itemType);

    // The control's four events.
    void onSelectionChanged(Selection s);
    void onItemTypeChanged(int16_t itemType);
    void onBusyChanged(int16_t busy);
    void onActiveSetChanged(const std::string& path, int16_t modified);
};

}  // namespace tamvel
