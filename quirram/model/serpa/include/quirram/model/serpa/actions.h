// The table of special actions of the script report: items that get no module or another name.
#pragma once

#include <string>

namespace serpa {

/// One process-wide map from "<program ID colon text>-<scope>.<item name>" to an action number:
/// 1 writes no module for the item, 2 writes a profile under the name "UFPTiotNodeObject".
/// Safe to use from several threads.
class CActions {
public:
    static constexpr int kNone = 0;
    static constexpr int kSkip = 1;
    static constexpr int kRenameNodeObject = 2;

    virtual ~CActions() = default;

    /// Adds the built-in rows; a key already present keeps its value. Called at the start of every
    /// script run.
    static void Initialize();

    /// 1 when the item name holds "~"; else the number stored for prefix + "." + item name, or 0.
    static int GetAction(const std::string& prefix, const std::string& itemName);
};

}  // namespace serpa
