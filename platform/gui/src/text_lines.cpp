// The lines of a multi-line text field that its field does not show.
#include "platform/gui/text_lines.h"

#include <cmath>

#include <wx/gdicmn.h>
#include <wx/textctrl.h>

#include "toolkit_call.h"

namespace platform::gui {

namespace {

// The horizontal or vertical adjustment of the field's text view: its upper bound is the width
// or height of the text, its page what shows of it.
void* adjustmentOf(wxTextCtrl& field, bool vertical) {
#ifdef __WXGTK3__
    using Get = void* (*)(void* scrollable);
    static const auto horizontalOf = toolkitCall<Get>("gtk_scrollable_get_hadjustment");
    static const auto verticalOf = toolkitCall<Get>("gtk_scrollable_get_vadjustment");
    const Get get = vertical ? verticalOf : horizontalOf;
    void* view = field.IsMultiLine() ? static_cast<void*>(field.GetConnectWidget()) : nullptr;
    return get != nullptr && view != nullptr ? get(view) : nullptr;
#else
    (void)field;
    (void)vertical;
    return nullptr;
#endif
}

// The pixels of the text beyond the page of `adjustment`.
int beyondPage(void* adjustment) {
    using Get = double (*)(void* adjustment);
    static const auto upper = toolkitCall<Get>("gtk_adjustment_get_upper");
    static const auto page = toolkitCall<Get>("gtk_adjustment_get_page_size");
    if (adjustment == nullptr || upper == nullptr || page == nullptr) {
        return 0;
    }
    const double beyond = upper(adjustment) - page(adjustment);
    return beyond > 0.01 ? static_cast<int>(std::ceil(beyond - 0.01)) : 0;
}

// The height the toolkit gave the field, which its window may have changed since.
int allocatedHeight(wxTextCtrl& field) {
    using Get = int (*)(void* widget);
    static const auto height = toolkitCall<Get>("gtk_widget_get_allocated_height");
    return height != nullptr ? height(field.GetHandle()) : field.GetSize().y;
}

struct Watch {
    wxTextCtrl* field;
    std::function<void(int)> needs;

    static void changed(void* /*adjustment*/, void* data) {
        auto* watch = static_cast<Watch*>(data);
        // Told inside the toolkit's own layout, where no window may change its size.
        watch->field->CallAfter([field = watch->field, needs = watch->needs] {
            if (const int height = hiddenText(*field).y; height > 0) {
                needs(allocatedHeight(*field) + height);
            }
        });
    }
    static void release(void* data, void* /*closure*/) { delete static_cast<Watch*>(data); }
};

}  // namespace

wxSize hiddenText(wxTextCtrl& field) {
    return wxSize(beyondPage(adjustmentOf(field, false)), beyondPage(adjustmentOf(field, true)));
}

void watchHiddenText(wxTextCtrl& field, std::function<void(int)> needs) {
    using Handler = void (*)(void* adjustment, void* data);
    using Release = void (*)(void* data, void* closure);
    using Connect = unsigned long (*)(void* instance, const char* signal, Handler handler,
                                      void* data, Release release, int flags);
    static const auto connect = toolkitCall<Connect>("g_signal_connect_data");
    void* adjustment = adjustmentOf(field, true);
    if (adjustment == nullptr || connect == nullptr) {
        return;
    }
    using Disconnect = void (*)(void* instance, unsigned long handler);
    static const auto disconnect = toolkitCall<Disconnect>("g_signal_handler_disconnect");
    if (disconnect == nullptr) {
        return;
    }
    const unsigned long handler = connect(adjustment, "changed", &Watch::changed,
                                          new Watch{&field, std::move(needs)}, &Watch::release, 0);
    // No word reaches a field that is going.
    field.Bind(wxEVT_DESTROY, [adjustment, handler, &field](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == &field) {
            disconnect(adjustment, handler);
        }
        event.Skip();
    });
}

}  // namespace platform::gui
