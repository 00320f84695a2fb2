// A clipboard owner on a connection of its own, served by one thread.
#include "clipboard_owner.h"

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pemlin::testing {

namespace {

Display* dpy(void* display) {
    return static_cast<Display*>(display);
}

}  // namespace

CClipboardOwner::CClipboardOwner() {
    Display* display = XOpenDisplay(nullptr);
    // If either step fails, display_ stays null: Connected() then answers false, no thread runs
    // and the destructor returns at once.
    if (display == nullptr || ::pipe(wake_) != 0) {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
        return;
    }
    display_ = display;
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSync(display, False);
    // Started last, once the fields that Run reads are set. From here until the join the
    // connection is used by this thread alone, so Xlib sees one thread at a time.
    thread_ = std::thread([this] { Run(); });
}

CClipboardOwner::~CClipboardOwner() {
    if (display_ == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    const char byte = 0;
    // Run waits in poll without a time limit. The byte stays in the pipe, so the wake-up is not
    // lost when Run has released the mutex but has not reached poll yet.
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
    thread_.join();
    XDestroyWindow(dpy(display_), window_);
    XCloseDisplay(dpy(display_));
    ::close(wake_[0]);
    ::close(wake_[1]);
}

// The step runs while the serving thread holds mutex_, so it may change the served state directly
// but must not lock the mutex again. The caller has to be another thread, since it waits here for
// the serving one.
void CClipboardOwner::OnServingThread(std::function<void()> step) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool ran = false;
    steps_.push_back([&] {
        step();
        ran = true;
    });
    const char byte = 0;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
    // step and ran are captured by reference; waiting here keeps them alive until the step has
    // run. The predicate also sorts out spurious wake-ups.
    done_.wait(lock, [&] { return ran; });
}

void CClipboardOwner::Offer(std::vector<std::string> targets, std::string text, bool answers) {
    OnServingThread([&] {
        targets_ = std::move(targets);
        text_ = std::move(text);
        answers_ = answers;
        asked_.clear();
        Display* display = dpy(display_);
        XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), window_, CurrentTime);
        // This round trip makes sure that the server has processed the request before Offer
        // returns.
        XSync(display, False);
    });
}

void CClipboardOwner::Clear() {
    OnServingThread([&] {
        Display* display = dpy(display_);
        XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), None, CurrentTime);
        XSync(display, False);
    });
}

int CClipboardOwner::Asked(const std::string& target) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = asked_.find(target);
    return it == asked_.end() ? 0 : it->second;
}

void CClipboardOwner::Run() {
    Display* display = dpy(display_);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (quit_) {
                return;
            }
            for (auto& step : steps_) {
                step();
            }
            if (!steps_.empty()) {
                steps_.clear();
                done_.notify_all();
            }
            // Xlib may already have read events into its own queue, where poll on the socket would
            // not see them, so the queue is emptied before the wait.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest) {
                    Answer(&event.xselectionrequest);
                }
            }
        }
        // The wait is outside the lock, so that Offer, Clear and Asked can get in.
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents & POLLIN) {
            char bytes[64];
            [[maybe_unused]] ssize_t n = ::read(wake_[0], bytes, sizeof bytes);
        }
    }
}

void CClipboardOwner::Answer(const void* request) {
    const auto& ask = *static_cast<const XSelectionRequestEvent*>(request);
    Display* display = dpy(display_);
    char* name = XGetAtomName(display, ask.target);
    const std::string target = name != nullptr ? name : "";
    XFree(name);
    // Counted before the answer is decided, so the asks of an owner that keeps silent count too.
    // Run holds the mutex here.
    ++asked_[target];
    if (!answers_) {
        return;
    }
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = ask.requestor;
    reply.selection = ask.selection;
    reply.target = ask.target;
    reply.time = ask.time;
    // A requestor that names no property is an old client; by the selection convention the target
    // then serves as the property.
    reply.property = ask.property != None ? ask.property : ask.target;
    bool offered = false;
    for (const std::string& t : targets_) {
        offered = offered || t == target;
    }
    if (target == "TARGETS") {
        std::vector<Atom> atoms{XInternAtom(display, "TARGETS", False)};
        for (const std::string& t : targets_) {
            atoms.push_back(XInternAtom(display, t.c_str(), False));
        }
        // To Xlib, format 32 means an array of longs whatever their size, and Atom is an unsigned
        // long.
        XChangeProperty(display, ask.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
    } else if (offered) {
        XChangeProperty(display, ask.requestor, reply.property, ask.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_.data()),
                        static_cast<int>(text_.size()));
    } else {
        // No property in the reply tells the requestor that the target is refused.
        reply.property = None;
    }
    XSendEvent(display, ask.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

}  // namespace pemlin::testing
