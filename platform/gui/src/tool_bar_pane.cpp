// Where a frame's tool bar stands.
#include "platform/gui/tool_bar_pane.h"

namespace platform::gui {

wxAuiPaneInfo toolBarPane() {
    return wxAuiPaneInfo()
        .Name("toolbar")
        .Caption("Toolbar")
        .ToolbarPane()
        .Top()
        .LeftDockable()
        .RightDockable()
        .TopDockable()
        .BottomDockable();
}

}  // namespace platform::gui
