// What a window shows of a page's controls, so that a refresh writes only what changed.
#pragma once

#include <map>
#include <vector>

#include "quirram/wizard/page.h"

namespace quirram {

/// The parts of one control that the window must write to show the page's state.
struct ControlChange {
    int id = 0;
    bool enabled = false;
    bool text = false;
    bool checked = false;
    bool items = false;
    bool selection = false;
};

/// The last state of each control that a window wrote or that the user left in it. A refresh
/// compares the page's controls with it instead of reading the widgets back, and writes only
/// what differs: a keystroke in an edit then costs no rewrite of the page's texts and lists.
class CShownControls {
public:
    /// What differs between the window and `controls`, in control id order; from now on the
    /// window shows `controls`. A control met for the first time differs in every part.
    std::vector<ControlChange> Update(const std::map<int, ControlState>& controls);
    /// The user changed control `id` in the window, which shows `state` now.
    void Took(int id, const ControlState& state);
    /// The window may show anything for control `id`: the next update writes all of it.
    void Forget(int id);

private:
    std::map<int, ControlState> shown_;
};

}  // namespace quirram
