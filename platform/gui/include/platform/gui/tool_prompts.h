// Fly-by prompts of a dockable tool bar: the tool under the pointer says what it does in the
// frame's message pane.
#pragma once

class wxAuiToolBar;
class wxFrame;

namespace platform::gui {

/// While the pointer is over a tool of `tools`, status pane 0 of `frame` shows the tool's long
/// help; when it leaves the tools, the pane shows again what it showed before. The tool bar is
/// a child of the frame, so the frame outlives the binding.
void showToolPrompts(wxAuiToolBar& tools, wxFrame& frame);

}  // namespace platform::gui
