// The desktop's print dialog, without the controls that do nothing here.
#include "platform/gui/print_dialog.h"

#include <wx/print.h>

#include "toolkit_call.h"

namespace platform::gui {

namespace {

#ifdef __WXGTK3__
// What the application itself does with the pages, of the dialog's capabilities: a preview.
constexpr unsigned kPreviewCapability = 1u << 7;

// Called as each window of the toolkit maps while the dialog runs: the print dialog is told
// that the application offers no preview, which takes its Preview button away.
int onMap(void* /*hint*/, unsigned count, const void* values, void* /*data*/) {
    using TypeOf = unsigned long (*)();
    using IsA = int (*)(void* instance, unsigned long type);
    using Peek = void* (*)(const void* value);
    using GetCapabilities = unsigned (*)(void* dialog);
    using SetCapabilities = void (*)(void* dialog, unsigned capabilities);
    static const auto dialogType = toolkitCall<TypeOf>("gtk_print_unix_dialog_get_type");
    static const auto isA = toolkitCall<IsA>("g_type_check_instance_is_a");
    static const auto peek = toolkitCall<Peek>("g_value_peek_pointer");
    static const auto get =
        toolkitCall<GetCapabilities>("gtk_print_unix_dialog_get_manual_capabilities");
    static const auto set =
        toolkitCall<SetCapabilities>("gtk_print_unix_dialog_set_manual_capabilities");
    if (count == 0 || !dialogType || !isA || !peek || !get || !set) {
        return 1;
    }
    // The first value is the window that maps.
    void* window = peek(values);
    if (window != nullptr && isA(window, dialogType())) {
        set(window, get(window) & ~kPreviewCapability);
    }
    return 1;
}

// onMap for as long as it lives.
class MapHook {
public:
    MapHook() {
        using TypeOf = unsigned long (*)();
        using Lookup = unsigned (*)(const char* name, unsigned long type);
        using Add = unsigned long (*)(unsigned signal, unsigned detail,
                                      int (*hook)(void*, unsigned, const void*, void*), void* data,
                                      void (*destroy)(void*));
        static const auto widgetType = toolkitCall<TypeOf>("gtk_widget_get_type");
        static const auto lookup = toolkitCall<Lookup>("g_signal_lookup");
        static const auto add = toolkitCall<Add>("g_signal_add_emission_hook");
        if (widgetType && lookup && add) {
            signal_ = lookup("map", widgetType());
            hook_ = signal_ != 0 ? add(signal_, 0, &onMap, nullptr, nullptr) : 0;
        }
    }
    ~MapHook() {
        using Remove = void (*)(unsigned signal, unsigned long hook);
        static const auto remove = toolkitCall<Remove>("g_signal_remove_emission_hook");
        if (hook_ != 0 && remove) {
            remove(signal_, hook_);
        }
    }
    MapHook(const MapHook&) = delete;
    MapHook& operator=(const MapHook&) = delete;

private:
    unsigned signal_ = 0;
    unsigned long hook_ = 0;
};
#endif

}  // namespace

bool printWithDialog(wxPrinter& printer, wxWindow* parent, wxPrintout& printout) {
#ifdef __WXGTK3__
    const MapHook noPreview;
#endif
    return printer.Print(parent, &printout, true);
}

}  // namespace platform::gui
