// Finds a program's windows by the process id they carry and closes them as a desktop does.
#include "platform/gui/testing/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::gui::testing {

namespace {

// Asks the X server about windows over one connection, which the constructor opens and the
// destructor closes; if it could not be opened, the queries return 0 or false. The search walks
// down the window tree from the root, and the window id it yields is what geometryOf, frameOf and
// requestClose take. Property reads check the status, then format and count, and release the data
// with XFree.
Display* display(void* d) {
    return static_cast<Display*>(d);
}

// The process id a toolkit window carries in _NET_WM_PID, or 0.
long pidOf(Display* d, Window w, Atom netWmPid) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32 && count == 1) {
            // Xlib delivers format 32 items as an array of long, 8 bytes each on 64-bit Linux, so
            // the data must not be read as 32-bit integers.
            pid = *reinterpret_cast<long*>(data);
        }
        XFree(data);
    }
    return pid;
}

}  // namespace

XWindows::XWindows() : display_(XOpenDisplay(nullptr)) {}

XWindows::~XWindows() {
    if (display_) {
        XCloseDisplay(display(display_));
    }
}

namespace {

// The first window at or below `top`, down to `depth` levels, that carries the process id
// `pid` and is shown; 0 when there is none.
Window shownBelow(Display* d, Window top, pid_t pid, Atom netWmPid, int depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, top, &root, &parent, &children, &count) == 0) {
        return 0;
    }
    // All children of this level are tested before any is descended into, so a direct child wins
    // over a deeper window.
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes a;
        // IsViewable needs the window and all its ancestors mapped, so a window inside a hidden
        // frame is passed over.
        if (pidOf(d, children[i], netWmPid) == pid &&
            XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable) {
            found = children[i];
        }
    }
    // A window manager puts each top-level window into a frame of its own.
    for (unsigned i = 0; i < count && found == 0 && depth > 1; ++i) {
        found = shownBelow(d, children[i], pid, netWmPid, depth - 1);
    }
    if (children) {
        XFree(children);
    }
    return found;
}

}  // namespace

unsigned long XWindows::shownWindowOf(pid_t pid) const {
    Display* d = display(display_);
    if (!d) {
        return 0;
    }
    // Depth 3 covers the root's children and two levels below them, enough for a window nested in
    // two frames.
    return shownBelow(d, DefaultRootWindow(d), pid, XInternAtom(d, "_NET_WM_PID", False), 3);
}

bool XWindows::frameOf(unsigned long window, Geometry* frame) const {
    Display* d = display(display_);
    if (!d || !geometryOf(window, frame)) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count == 4) {
            const long* e = reinterpret_cast<long*>(data);  // left, right, top, bottom
            // Extents 1, 1, 20, 5 around a 300x200 window at 50,60 give a frame of 302x225 at
            // 49,40.
            frame->x -= static_cast<int>(e[0]);
            frame->y -= static_cast<int>(e[2]);
            frame->width += static_cast<int>(e[0] + e[1]);
            frame->height += static_cast<int>(e[2] + e[3]);
        }
        XFree(data);
    }
    return true;
}

bool XWindows::windowManagerRunning() const {
    Display* d = display(display_);
    if (!d) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool running = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d),
                           XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        running = format == 32 && count == 1;
        XFree(data);
    }
    return running;
}

bool XWindows::geometryOf(unsigned long window, Geometry* geometry) const {
    Display* d = display(display_);
    if (!d || window == 0) {
        return false;
    }
    // Waits until the server has processed the requests sent earlier on this connection, so the
    // answer reflects them.
    XSync(d, False);
    XWindowAttributes a;
    Window child = 0;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // origin is translated to the root's coordinates instead.
    if (XGetWindowAttributes(d, window, &a) == 0 ||
        XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child) == 0) {
        return false;
    }
    *geometry = Geometry{x, y, a.width, a.height};
    return true;
}

bool XWindows::requestClose(unsigned long window) const {
    Display* d = display(display_);
    if (!d || window == 0) {
        return false;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. Success does
    // not mean that the window closes: the program decides how to answer.
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    // XSendEvent may leave the event in Xlib's buffer; without the flush a caller could wait for
    // an exit that was never requested.
    XFlush(d);
    return sent;
}

}  // namespace platform::gui::testing
