// A toolkit's own dialog kept on the screen it opens on.
#include "platform/gui/keep_on_screen.h"

#include <dlfcn.h>

#include <algorithm>

#include <wx/display.h>
#include <wx/toplevel.h>

namespace platform::gui {

namespace {

// Fits the shown `dialog` into the work area of its display.
void fitToDisplay(wxTopLevelWindow& dialog) {
#ifdef __WXGTK3__
    // The toolkit's window knows the size the dialog gave itself, the wx window does not. Its
    // headers are not installed with it: the calls are looked up in the toolkit that wxWidgets
    // has loaded already.
    using Query = void (*)(void* window, int* a, int* b);
    using Apply = void (*)(void* window, int a, int b);
    static const auto getSize =
        reinterpret_cast<Query>(::dlsym(RTLD_DEFAULT, "gtk_window_get_size"));
    static const auto getPosition =
        reinterpret_cast<Query>(::dlsym(RTLD_DEFAULT, "gtk_window_get_position"));
    static const auto resize = reinterpret_cast<Apply>(::dlsym(RTLD_DEFAULT, "gtk_window_resize"));
    static const auto move = reinterpret_cast<Apply>(::dlsym(RTLD_DEFAULT, "gtk_window_move"));
    void* window = dialog.GetHandle();
    if (window == nullptr || !getSize || !getPosition || !resize || !move) {
        return;
    }
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    getSize(window, &width, &height);
    getPosition(window, &x, &y);
    wxWindow* parent = dialog.GetParent();
    const wxRect area = wxDisplay(parent != nullptr ? parent : &dialog).GetClientArea();
    const wxRect now(x, y, width, height);
    if (area.Contains(now)) {
        return;
    }
    const int w = std::min(width, area.width);
    const int h = std::min(height, area.height);
    if (w != width || h != height) {
        resize(window, w, h);
    }
    // Centred where it was larger than the area, else moved back onto it.
    const int left =
        w == width ? std::clamp(x, area.x, area.GetRight() + 1 - w) : area.x + (area.width - w) / 2;
    const int top = h == height ? std::clamp(y, area.y, area.GetBottom() + 1 - h)
                                : area.y + (area.height - h) / 2;
    move(window, left, top);
#else
    (void)dialog;
#endif
}

}  // namespace

void keepOnScreen(wxTopLevelWindow& dialog) {
    dialog.Bind(wxEVT_SHOW, [&dialog](wxShowEvent& event) {
        event.Skip();
        // The toolkit sizes its dialog as it maps it, after this event.
        if (event.IsShown()) {
            dialog.CallAfter([&dialog] { fitToDisplay(dialog); });
        }
    });
}

}  // namespace platform::gui
