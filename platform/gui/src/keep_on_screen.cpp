// A toolkit's own dialog kept on the screen it opens on.
#include "platform/gui/keep_on_screen.h"

#include <algorithm>
#include <set>
#include <vector>

#include <wx/display.h>
#include <wx/toplevel.h>

#include "toolkit_call.h"

namespace platform::gui {

namespace {

#ifdef __WXGTK3__
// The smallest width the toolkit gives the window `window`.
int minimumWidth(void* window) {
    using Query = void (*)(void* widget, int* minimum, int* natural);
    static const auto preferred = toolkitCall<Query>("gtk_widget_get_preferred_width");
    int minimum = 0;
    int natural = 0;
    if (preferred) {
        preferred(window, &minimum, &natural);
    }
    return minimum;
}

using TypeOf = unsigned long (*)();

// The widgets under `window`, itself included, that are of the toolkit's type `type`: its
// inner parts too, as the file chooser's own entries and lists.
std::vector<void*> widgetsOf(void* window, TypeOf type) {
    using IsA = int (*)(void* instance, unsigned long type);
    using Callback = void (*)(void* widget, void* data);
    using ForAll = void (*)(void* container, Callback callback, void* data);
    static const auto containerType = toolkitCall<TypeOf>("gtk_container_get_type");
    static const auto isA = toolkitCall<IsA>("g_type_check_instance_is_a");
    static const auto forAll = toolkitCall<ForAll>("gtk_container_forall");
    struct Walk {
        TypeOf type;
        std::vector<void*> found;
        static void visit(void* widget, void* data) {
            auto& walk = *static_cast<Walk*>(data);
            if (isA(widget, walk.type())) {
                walk.found.push_back(widget);
            }
            if (isA(widget, containerType())) {
                forAll(widget, &Walk::visit, data);
            }
        }
    };
    Walk walk{type, {}};
    if (type && containerType && isA && forAll) {
        Walk::visit(window, &walk);
    }
    return walk.found;
}

// Takes `excess` pixels off the width of the window `window` where it can: its entries that
// ask for room for a count of characters and take half its width or more (the file chooser's
// search and name entries ask for that of a long name, which a large font made wider than the
// screen) give up characters, down to a third of their count. Their text scrolls in them as
// in any entry.
void narrowEntries(void* window, int excess) {
    using GetChars = int (*)(void* entry);
    using SetChars = void (*)(void* entry, int chars);
    static const auto entryType = toolkitCall<TypeOf>("gtk_entry_get_type");
    static const auto getChars = toolkitCall<GetChars>("gtk_entry_get_width_chars");
    static const auto setChars = toolkitCall<SetChars>("gtk_entry_set_width_chars");
    if (!getChars || !setChars) {
        return;
    }
    const int half = minimumWidth(window) / 2;
    for (void* entry : widgetsOf(window, entryType)) {
        const int chars = getChars(entry);
        const int width = minimumWidth(entry);
        if (chars <= 0 || width < half) {
            continue;
        }
        const int perChar = std::max(1, width / chars);
        setChars(entry, std::max(chars / 3, chars - (excess + perChar - 1) / perChar));
    }
}

// Lets the scrolled parts of the window `window` that keep the whole width of their content
// (the file chooser's list of places, as wide as the longest name of a folder in it) scroll it
// sideways instead.
void scrollSideways(void* window) {
    using GetPolicy = void (*)(void* scrolled, int* horizontal, int* vertical);
    using SetPolicy = void (*)(void* scrolled, int horizontal, int vertical);
    static const auto scrolledType = toolkitCall<TypeOf>("gtk_scrolled_window_get_type");
    static const auto getPolicy = toolkitCall<GetPolicy>("gtk_scrolled_window_get_policy");
    static const auto setPolicy = toolkitCall<SetPolicy>("gtk_scrolled_window_set_policy");
    // The toolkit's policies of a scroll bar.
    constexpr int kAutomatic = 1;
    constexpr int kNever = 2;
    if (!getPolicy || !setPolicy) {
        return;
    }
    for (void* scrolled : widgetsOf(window, scrolledType)) {
        int horizontal = 0;
        int vertical = 0;
        getPolicy(scrolled, &horizontal, &vertical);
        if (horizontal == kNever) {
            setPolicy(scrolled, kAutomatic, vertical);
        }
    }
}
#endif

#ifdef __WXGTK3__
// What the window manager's frame adds to the size `width` x `height` of the toolkit's window
// `window`; nothing before the window manager has framed it, or where there is none.
wxSize frameExtra(void* window, int width, int height) {
    struct Rectangle {
        int x, y, width, height;
    };
    using WindowOf = void* (*)(void* widget);
    using Extents = void (*)(void* window, Rectangle* frame);
    static const auto windowOf = toolkitCall<WindowOf>("gtk_widget_get_window");
    static const auto extents = toolkitCall<Extents>("gdk_window_get_frame_extents");
    void* drawn = windowOf ? windowOf(window) : nullptr;
    if (drawn == nullptr || !extents) {
        return {};
    }
    Rectangle frame{};
    extents(drawn, &frame);
    return {std::max(0, frame.width - width), std::max(0, frame.height - height)};
}
#endif

// Fits the shown `dialog` into the work area of its display.
void fitToDisplay(wxTopLevelWindow& dialog) {
#ifdef __WXGTK3__
    // The toolkit's window knows the size the dialog gave itself, the wx window does not.
    using Query = void (*)(void* window, int* a, int* b);
    using Apply = void (*)(void* window, int a, int b);
    static const auto getSize = toolkitCall<Query>("gtk_window_get_size");
    static const auto getPosition = toolkitCall<Query>("gtk_window_get_position");
    static const auto resize = toolkitCall<Apply>("gtk_window_resize");
    static const auto move = toolkitCall<Apply>("gtk_window_move");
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
    // The window manager's frame (its title bar and borders) lies around that size: a dialog
    // fitted without it hung its buttons below the screen's edge.
    const wxSize frame = frameExtra(window, width, height);
    wxWindow* parent = dialog.GetParent();
    wxRect area = wxDisplay(parent != nullptr ? parent : &dialog).GetClientArea();
    const wxRect now(x, y, width + frame.x, height + frame.y);
    if (area.Contains(now)) {
        return;
    }
    area.width -= frame.x;
    area.height -= frame.y;
    // A window is never made narrower than its parts need: they give up what they can.
    if (const int excess = minimumWidth(window) - area.width; excess > 0) {
        narrowEntries(window, excess);
        if (minimumWidth(window) > area.width) {
            scrollSideways(window);
        }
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

#ifdef __WXGTK3__
// Fits the dialog again once the toolkit gave it a new size: a part that it makes only when
// asked for (the chooser's entry of a typed location) may widen it past the screen.
void onAllocate(void* /*window*/, void* /*allocation*/, void* data) {
    auto& dialog = *static_cast<wxTopLevelWindow*>(data);
    dialog.CallAfter([&dialog] { fitToDisplay(dialog); });
}

// The dialogs fitted since the window manager framed them.
std::set<const wxTopLevelWindow*>& framedDialogs() {
    static std::set<const wxTopLevelWindow*> dialogs;
    return dialogs;
}

// Fits the dialog again the first time the window manager placed it in its frame; later moves
// are the user's. The event goes on to the toolkit.
int onConfigure(void* window, void* /*event*/, void* data) {
    auto& dialog = *static_cast<wxTopLevelWindow*>(data);
    int width = 0;
    int height = 0;
    using Query = void (*)(void* window, int* a, int* b);
    static const auto getSize = toolkitCall<Query>("gtk_window_get_size");
    if (getSize) {
        getSize(window, &width, &height);
    }
    if (frameExtra(window, width, height) != wxSize() && framedDialogs().insert(&dialog).second) {
        dialog.CallAfter([&dialog] { fitToDisplay(dialog); });
    }
    return 0;
}

// Calls onAllocate for each new size of the toolkit's window of `dialog` while the dialog
// lives.
void followSizes(wxTopLevelWindow& dialog) {
    using Connect = unsigned long (*)(void* instance, const char* signal, void (*handler)(),
                                      void* data, void* destroyData, int flags);
    using Disconnect = void (*)(void* instance, unsigned long handler);
    static const auto connect = toolkitCall<Connect>("g_signal_connect_data");
    static const auto disconnect = toolkitCall<Disconnect>("g_signal_handler_disconnect");
    void* window = dialog.GetHandle();
    if (window == nullptr || !connect || !disconnect) {
        return;
    }
    const unsigned long handler = connect(
        window, "size-allocate", reinterpret_cast<void (*)()>(&onAllocate), &dialog, nullptr, 0);
    // The window manager frames the window after the toolkit sized it: its title bar is known
    // only once the window is placed.
    const unsigned long placed = connect(
        window, "configure-event", reinterpret_cast<void (*)()>(&onConfigure), &dialog, nullptr, 0);
    dialog.Bind(wxEVT_DESTROY, [&dialog, window, handler, placed](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == &dialog) {
            disconnect(window, handler);
            disconnect(window, placed);
            framedDialogs().erase(&dialog);
        }
    });
}
#endif

}  // namespace

void keepOnScreen(wxTopLevelWindow& dialog) {
    dialog.Bind(wxEVT_SHOW, [&dialog](wxShowEvent& event) {
        event.Skip();
        // The toolkit sizes its dialog as it maps it, after this event.
        if (event.IsShown()) {
            dialog.CallAfter([&dialog] { fitToDisplay(dialog); });
        }
    });
#ifdef __WXGTK3__
    followSizes(dialog);
#endif
}

}  // namespace platform::gui
