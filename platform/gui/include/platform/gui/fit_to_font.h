// Controls sized for the font they draw with, where the toolkit sizes them for its theme.
#pragma once

class wxWindow;

namespace platform::gui {

/// Raises the minimum height of every single-line text edit among the descendants of `top`
/// (not those of other top-level windows) to what its own font needs. The toolkit gives such
/// an edit a height that shrinks as the desktop's font grows, so with a large font its text
/// was cut off at the top and bottom. An edit tall enough already keeps its size, so call it
/// after the fonts are set and before the window is fitted to its sizer.
void fitEditsToFont(wxWindow& top);

}  // namespace platform::gui
