// Controls sized for the font they draw with, where the toolkit sizes them for its theme.
#pragma once

class wxWindow;

namespace platform::gui {

/// Raises the minimum sizes of the controls among the descendants of `top` (not those of other
/// top-level windows) to what their own fonts need: the height of every single-line text edit,
/// which the toolkit makes shrink as the desktop's font grows, so that with a large font its
/// text was cut off at the top and bottom; and the width of every label given a fixed width
/// (as the toolkit's own search box gives its labels), which cut off a longer text. A control
/// large enough already keeps its size, so call it after the fonts and texts are set and
/// before the window is fitted to its sizer.
void fitToFont(wxWindow& top);

}  // namespace platform::gui
