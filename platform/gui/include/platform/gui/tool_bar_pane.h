// Where a frame's tool bar stands: docked at the top at first, dockable on every side.
#pragma once

#include <wx/aui/framemanager.h>

namespace platform::gui {

/// The docking pane of a frame's tool bar, named "toolbar".
wxAuiPaneInfo toolBarPane();

}  // namespace platform::gui
