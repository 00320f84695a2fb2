// A toolkit's own dialog kept on the screen it opens on.
#pragma once

class wxTopLevelWindow;

namespace platform::gui {

/// Once `dialog` shows, and again whenever the toolkit gives it a new size, makes it no larger
/// than the work area of its display and keeps it on that area; a dialog that fits keeps its
/// size and place. Where the dialog's parts make it wider than the area, its entries that ask
/// for room for a count of characters give some up. For the toolkit's own dialogs that size
/// themselves as they show: the file chooser takes the room of many lines of its font whatever
/// the screen, so on a small screen or with a large font its buttons lay beyond the screen's
/// edge, and its search and name entries ask for room for a long name. Call it before the
/// dialog is shown; it lasts as long as the dialog.
void keepOnScreen(wxTopLevelWindow& dialog);

}  // namespace platform::gui
