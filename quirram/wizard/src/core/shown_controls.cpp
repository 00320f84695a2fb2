// What a window shows of a page's controls.
#include "quirram/wizard/shown_controls.h"

namespace quirram {

// Remembers, per control id, the state last given to the window, and turns a full set of wanted
// states into a list of differences. Update compares the two, records the new state in shown_ and
// returns what has to be redrawn. Took records a state without reporting it, so an Update with
// that same state returns nothing for the control. After Forget the id counts as new, and the next
// Update that contains it sets every flag.
std::vector<ControlChange> CShownControls::Update(const std::map<int, ControlState>& controls) {
    std::vector<ControlChange> changes;
    for (const auto& [id, state] : controls) {
        auto [it, added] = shown_.try_emplace(id, state);
        ControlState& shown = it->second;
        ControlChange change;
        change.id = id;
        change.enabled = added || shown.enabled != state.enabled;
        change.text = added || shown.text != state.text;
        change.checked = added || shown.checked != state.checked;
        change.items = added || shown.items != state.items;
        // Items written anew lose their selection.
        change.selection = added || change.items || shown.selection != state.selection;
        // items needs no test of its own, because changed items set selection as well.
        if (!(change.enabled || change.text || change.checked || change.selection)) {
            continue;
        }
        if (!added) {
            shown.enabled = state.enabled;
            shown.text = state.text;
            shown.checked = state.checked;
            if (change.items) {
                shown.items = state.items;
            }
            shown.selection = state.selection;
        }
        changes.push_back(change);
    }
    return changes;
}

void CShownControls::Took(int id, const ControlState& state) {
    auto [it, added] = shown_.try_emplace(id, state);
    if (added) {
        return;
    }
    ControlState& shown = it->second;
    shown.enabled = state.enabled;
    shown.text = state.text;
    shown.checked = state.checked;
    // A selection in a long list copies no items.
    if (shown.items != state.items) {
        shown.items = state.items;
    }
    shown.selection = state.selection;
}

void CShownControls::Forget(int id) {
    shown_.erase(id);
}

}  // namespace quirram
