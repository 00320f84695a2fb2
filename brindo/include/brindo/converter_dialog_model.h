// What the converter dialog shows and does, without any window: the toolkit layer mirrors it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "brindo/jov_exception.h"
#include "brindo/resource_converter.h"

namespace brindo {

/// One kind's section of the dialog: profiles, types or languages.
struct KindSection {
    uint32_t kind = 0;
    bool hasFiles = false;              ///< check box enabled
    bool convert = false;               ///< check box checked
    bool purge = false;                 ///< purge check box checked
    std::string current;                ///< current-version edit
    std::string latest;                 ///< hidden latest-version edit
    std::vector<std::string> versions;  ///< version combo items, highest first
    std::string versionText;            ///< the combo's text (the selected item)
};

/// Enabled state of the controls that the enabling rule decides.
struct Enabling {
    bool outputFolder = false;           ///< edit 1025 and Browse 1026
    std::array<bool, 3> kindControls{};  ///< combo, current edit and purge box of each section
    bool convert = false;                ///< button 1034
};

class CBrindoDlgModel {
public:
    /// Section order of the dialog: functional profiles, types, languages.
    static constexpr std::array<uint32_t, 3> kKinds = {kKindProfiles, kKindType, kKindLanguage};

    CBrindoDlgModel(CResourceConverter& converter, MessageBoxFn messageBox);

    /// Proposed target version for a file of `kind` at version `current` with limits [low, high].
    static unsigned Propose(uint32_t kind, unsigned current, unsigned low, unsigned high);
    /// Version items " %u " from `high` down to `low`; none when high < low.
    static std::vector<std::string> VersionItems(unsigned high, unsigned low);
    /// The whole trimmed text as a decimal number, or nothing.
    static std::optional<unsigned> ParseVersion(const std::string& text);

    /// Clears and scans the converter and fills the set list and details; the status then names
    /// the first listed file that cannot be read, if any. A scan failure reports itself through
    /// the message box; the shown state then stays as it was, but no set converts until a scan
    /// succeeds. False on failure.
    bool Reload();
    /// Selects the set at `index` of the set list and fills its details.
    void SelectSet(int index);
    /// Runs the conversion of the checked kinds of the selected set, then reloads and restores
    /// the choices. Updates the status line.
    void Convert();
    /// The status after a click or selection change: what cannot be read of the set shown, else
    /// 161 "Ok.".
    void Touch();

    Enabling Enabled() const;

    // The state the dialog shows.
    std::vector<std::string> setTexts;  ///< combo 1001, in the converter's order
    int selected = -1;                  ///< the chosen set's index, or -1
    std::string folder;                 ///< edit 1045
    std::array<KindSection, 3> sections;
    std::string languageCount;  ///< edit 1041
    bool replace = false;       ///< check box 1017
    std::string outputFolder;   ///< edit 1025
    std::string status;         ///< edit 1035
    /// Called when Convert shows its progress status, so the window can show it at once.
    std::function<void(const std::string& status)> onStatus;

private:
    void FillDetails();
    /// Index in the converter's list of the set whose identity equals `set`, or -1.
    int FindSet(const CResourceFileSet& set) const;

    CResourceConverter& converter_;
    MessageBoxFn messageBox_;
};

}  // namespace brindo
