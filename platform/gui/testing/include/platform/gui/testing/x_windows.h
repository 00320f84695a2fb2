// The program's windows as the X server sees them, for tests that drive a program from outside.
#pragma once

#include <sys/types.h>

namespace platform::gui::testing {

/// A connection to the X server of $DISPLAY; closed at the end.
class XWindows {
public:
    XWindows();
    ~XWindows();
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    bool connected() const { return display_ != nullptr; }
    /// The first top-level window of the process that is shown (mapped and viewable), also inside
    /// a window manager's frame, or 0.
    unsigned long shownWindowOf(pid_t pid) const;
    /// Where the window lies on the screen and its size, as the server has it now; false when
    /// the window is not there.
    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    bool geometryOf(unsigned long window, Geometry* geometry) const;
    /// As geometryOf, with the frame that a window manager put around the window
    /// (_NET_FRAME_EXTENTS); the window alone where it has none.
    bool frameOf(unsigned long window, Geometry* frame) const;
    /// Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK on the root).
    bool windowManagerRunning() const;
    /// Sends the window the close request of a desktop's close button; false when it could not
    /// be sent.
    bool requestClose(unsigned long window) const;

private:
    void* display_ = nullptr;
};

}  // namespace platform::gui::testing
