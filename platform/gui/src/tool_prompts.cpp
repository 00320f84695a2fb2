// Fly-by prompts of a dockable tool bar.
#include "platform/gui/tool_prompts.h"

#include <memory>
#include <optional>

#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/statusbr.h>

namespace platform::gui {

// Both handlers share one saved text through the shared pointer, which outlives this call; `frame`
// is held by reference and must outlive the tool bar's events.
void showToolPrompts(wxAuiToolBar& tools, wxFrame& frame) {
    // The pane's text from before the pointer came over a tool.
    auto before = std::make_shared<std::optional<wxString>>();
    auto restore = [&frame, before] {
        wxStatusBar* bar = frame.GetStatusBar();
        if (bar && before->has_value()) {
            bar->SetStatusText(**before, 0);
        }
        // Emptied so that further motion over gaps cannot write an old text over a newer status.
        before->reset();
    };
    tools.Bind(wxEVT_MOTION, [&tools, &frame, before, restore](wxMouseEvent& event) {
        // Skipped first, so the tool bar's own mouse handling still runs on every return path.
        event.Skip();
        wxAuiToolBarItem* tool = tools.FindToolByPosition(event.GetX(), event.GetY());
        wxStatusBar* bar = frame.GetStatusBar();
        if (!bar) {
            return;
        }
        if (!tool || tool->GetLongHelp().empty()) {
            restore();
            return;
        }
        // Saved only on entering from no prompt: going from "Ready" over Open to Save still
        // restores "Ready".
        if (!before->has_value()) {
            *before = bar->GetStatusText(0);
        }
        if (bar->GetStatusText(0) != tool->GetLongHelp()) {
            bar->SetStatusText(tool->GetLongHelp(), 0);
        }
    });
    tools.Bind(wxEVT_LEAVE_WINDOW, [restore](wxMouseEvent& event) {
        event.Skip();
        restore();
    });
}

}  // namespace platform::gui
