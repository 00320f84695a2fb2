// A part of a window that scrolls where the screen has no room for all of it.
#pragma once

class wxScrolledWindow;
class wxSizer;
class wxWindow;

namespace platform::gui {

/// Moves the part of `parent` that `part` lays out (a sizer under the parent's own sizer) into a
/// pane `height` pixels high in the part's place, which scrolls it up and down: the part's
/// windows become the pane's in their order, and the pane takes their place in the keyboard's
/// order. The pane is as wide as the part and a scroll bar beside it, and scrolls to a control
/// that takes the keyboard. Its height may be changed as any minimum size (SetMinSize with a
/// width of wxDefaultCoord). Answers the pane, which `parent` owns; null when `part` is not under
/// the parent's sizer, or is a box sizer with a box of its own (whose windows are the box's).
wxScrolledWindow* scrollPart(wxWindow& parent, wxSizer& part, int height);

}  // namespace platform::gui
