// Scroll bars kept beside a window's content.
#include "platform/gui/scroll_bars.h"

#include <dlfcn.h>

#include <wx/window.h>

namespace platform::gui {

void keepScrollBarsBeside(wxWindow& window) {
#ifdef __WXGTK3__
    // The toolkit's headers are not installed with it: its three calls are looked up in the
    // toolkit that wxWidgets has loaded already.
    using TypeOf = unsigned long (*)();
    using IsA = int (*)(void* instance, unsigned long type);
    using SetOverlay = void (*)(void* scrolled, int overlay);
    static const auto scrolledType =
        reinterpret_cast<TypeOf>(::dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"));
    static const auto isA =
        reinterpret_cast<IsA>(::dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    static const auto setOverlay = reinterpret_cast<SetOverlay>(
        ::dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_overlay_scrolling"));
    void* widget = window.GetHandle();
    if (widget && scrolledType && isA && setOverlay && isA(widget, scrolledType())) {
        setOverlay(widget, 0);
    }
#else
    (void)window;
#endif
}

}  // namespace platform::gui
