// What the clipboard offers to paste.
#include "pemlin/clipboard_state.h"

#include <algorithm>
#include <iterator>

namespace pemlin {

// Remembers whether the clipboard offers text: each change forgets the last answer, and an answer
// sets the flag again if it carries the time of the latest change.
bool isTextTarget(std::string_view target) {
    return std::find(std::begin(kTextTargets), std::end(kTextTargets), target) !=
           std::end(kTextTargets);
}

void CClipboardState::Changed(uint32_t time) {
    latest_ = time;
    offersText_ = false;
}

bool CClipboardState::Answered(uint32_t time, const std::vector<std::string>& targets) {
    // A late answer to an earlier change is dropped.
    if (time != latest_) {
        return false;
    }
    offersText_ = std::any_of(targets.begin(), targets.end(),
                              [](const std::string& target) { return isTextTarget(target); });
    return true;
}

}  // namespace pemlin
