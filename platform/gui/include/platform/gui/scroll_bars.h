// Scroll bars kept beside a window's content rather than drawn over it.
#pragma once

class wxWindow;

namespace platform::gui {

/// Keeps the scroll bars of `window` beside its content. Bars drawn over the content fade in
/// and out after each scroll or pointer movement, and every frame of the fade repaints the
/// whole window: a control whose painting walks all its rows (the toolkit's own tree) then
/// works for a second after each movement. Does nothing where the toolkit has no such bars.
void keepScrollBarsBeside(wxWindow& window);

}  // namespace platform::gui
