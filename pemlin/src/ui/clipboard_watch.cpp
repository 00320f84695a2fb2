// The clipboard followed on a connection of its own: selection events of the server's fixes
// extension tell of each new owner, and one conversion to TARGETS asks what it offers.
#include "clipboard_watch.h"

#include <sys/uio.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/extensions/xfixeswire.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace pemlin::ui {

namespace {

xcb_extension_t kFixes = {XFIXES_NAME, 0};

// The extension's requests and event as the wire has them; xcb fills each request's opcodes
// and length.
struct QueryVersionRequest {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint16_t length = 0;
    uint32_t clientMajor = 0;
    uint32_t clientMinor = 0;
};
static_assert(sizeof(QueryVersionRequest) == 12);

struct SelectSelectionInputRequest {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint16_t length = 0;
    uint32_t window = 0;
    uint32_t selection = 0;
    uint32_t eventMask = 0;
};
static_assert(sizeof(SelectSelectionInputRequest) == 16);

struct SelectionEvent {
    uint8_t responseType;
    uint8_t subtype;
    uint16_t sequence;
    uint32_t window;
    uint32_t owner;
    uint32_t selection;
    uint32_t timestamp;
    uint32_t selectionTimestamp;
};

// Sends one request of the extension; its sequence number, or 0.
template <class Request>
unsigned sendFixesRequest(xcb_connection_t* c, uint8_t minor, Request& request, bool reply) {
    // xcb may use the two vectors before the first one.
    iovec parts[3] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    xcb_protocol_request_t header = {1, &kFixes, minor, static_cast<uint8_t>(reply ? 0 : 1)};
    return xcb_send_request(c, reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &header);
}

// The display the toolkit shows its windows on, by name; empty when it is no X display.
std::string toolkitDisplay() {
    const wxDisplayInfo info = wxGetDisplayInfo();
    if (info.type != wxDisplayX11 || info.dpy == nullptr) {
        return {};
    }
    const char* name = DisplayString(static_cast<Display*>(info.dpy));
    return name != nullptr ? name : "";
}

}  // namespace

/// Reads the connection when the event loop finds it readable.
class CClipboardWatch::Reader : public wxEventLoopSourceHandler {
public:
    explicit Reader(CClipboardWatch& watch) : watch_(watch) {}
    void OnReadWaiting() override { watch_.Drain(true); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { watch_.Drain(true); }

private:
    CClipboardWatch& watch_;
};

CClipboardWatch::CClipboardWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    const std::string display = toolkitDisplay();
    if (display.empty() || !Open(display)) {
        Close();
        return;
    }
    // What the clipboard holds at the start.
    state_.Changed(XCB_CURRENT_TIME);
    Ask(XCB_CURRENT_TIME);
    // Events may have come with the replies above, before the loop watches the connection.
    Drain(false);
}

CClipboardWatch::~CClipboardWatch() {
    Close();
}

bool CClipboardWatch::Open(const std::string& display) {
    int screenNumber = 0;
    connection_ = xcb_connect(display.c_str(), &screenNumber);
    xcb_connection_t* c = connection_;
    if (xcb_connection_has_error(c)) {
        return false;
    }
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &kFixes);
    if (fixes == nullptr || !fixes->present) {
        return false;
    }
    firstEvent_ = fixes->first_event;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return false;
    }
    const xcb_window_t root = screens.data->root;

    // The atoms, asked for together: one wait for them all.
    std::vector<std::string> names = {"CLIPBOARD", "TARGETS", "PEMLIN_CLIPBOARD_TARGETS"};
    for (std::string_view target : kTextTargets) {
        names.emplace_back(target);
    }
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const std::string& name : names) {
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()));
    }
    std::vector<xcb_atom_t> atoms;
    for (xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        atoms.push_back(reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
        std::free(reply);
    }
    for (xcb_atom_t atom : atoms) {
        if (atom == XCB_ATOM_NONE) {
            return false;
        }
    }
    clipboard_ = atoms[0];
    targets_ = atoms[1];
    property_ = atoms[2];
    for (size_t i = 3; i < atoms.size(); ++i) {
        textAtoms_[atoms[i]] = names[i];
    }

    // The window that the answers come to; never shown.
    window_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    // The extension takes no other request before it knows the client's version.
    QueryVersionRequest version;
    version.clientMajor = XFIXES_MAJOR;
    version.clientMinor = XFIXES_MINOR;
    const unsigned sequence = sendFixesRequest(c, X_XFixesQueryVersion, version, true);
    xcb_generic_error_t* error = nullptr;
    void* reply = sequence != 0 ? xcb_wait_for_reply(c, sequence, &error) : nullptr;
    const bool known = reply != nullptr;
    std::free(reply);
    std::free(error);
    if (!known) {
        return false;
    }
    SelectSelectionInputRequest select;
    select.window = window_;
    select.selection = clipboard_;
    select.eventMask = XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                       XFixesSelectionClientCloseNotifyMask;
    sendFixesRequest(c, X_XFixesSelectSelectionInput, select, false);
    if (xcb_flush(c) <= 0) {
        return false;
    }

    reader_ = std::make_unique<Reader>(*this);
    source_.reset(wxEventLoopBase::AddSourceForFD(xcb_get_file_descriptor(c), reader_.get(),
                                                  wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
    return source_ != nullptr;
}

void CClipboardWatch::Close() {
    source_.reset();
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
}

void CClipboardWatch::Ask(uint32_t time) {
    // The owner answers to the window with the time of the ask, which tells an answer about
    // this owner from a late one about an earlier owner.
    xcb_convert_selection(connection_, window_, clipboard_, targets_, property_, time);
    xcb_flush(connection_);
}

void CClipboardWatch::Drain(bool read) {
    while (connection_ != nullptr) {
        xcb_generic_event_t* event =
            read ? xcb_poll_for_event(connection_) : xcb_poll_for_queued_event(connection_);
        if (event == nullptr) {
            break;
        }
        OnEvent(event);
        std::free(event);
    }
    if (connection_ != nullptr && xcb_connection_has_error(connection_)) {
        // The display is gone: nothing is known of the clipboard any more. The reader stays,
        // as the event loop may still call it on its way out of this read.
        const bool had = state_.OffersText();
        state_.Changed(XCB_CURRENT_TIME);
        source_.reset();
        xcb_disconnect(connection_);
        connection_ = nullptr;
        if (had && changed_) {
            changed_();
        }
    }
}

void CClipboardWatch::OnEvent(const void* raw) {
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const uint8_t type = event->response_type & 0x7f;
    if (type == firstEvent_ + XFixesSelectionNotify) {
        SelectionEvent change;
        std::memcpy(&change, event, sizeof change);
        if (change.selection != clipboard_) {
            return;
        }
        const bool had = state_.OffersText();
        state_.Changed(change.timestamp);
        Ask(change.timestamp);
        if (had && changed_) {
            changed_();
        }
        return;
    }
    if (type == XCB_SELECTION_NOTIFY) {
        const auto* answer = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (answer->requestor == window_ && answer->selection == clipboard_ &&
            answer->target == targets_) {
            OnAnswer(answer->time, answer->property);
        }
    }
}

void CClipboardWatch::OnAnswer(uint32_t time, uint32_t property) {
    if (time != state_.LatestChange()) {
        return;  // about an earlier owner; the answer about this one is still to come
    }
    std::vector<std::string> offered;
    if (property != XCB_ATOM_NONE) {
        // A round trip to the server only: the owner has put its answer there already.
        xcb_get_property_cookie_t cookie =
            xcb_get_property(connection_, 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        if (reply != nullptr && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i) {
                auto it = textAtoms_.find(atoms[i]);
                if (it != textAtoms_.end()) {
                    offered.push_back(it->second);
                }
            }
        }
        std::free(reply);
    }
    const bool had = state_.OffersText();
    if (state_.Answered(time, offered) && had != state_.OffersText() && changed_) {
        changed_();
    }
}

}  // namespace pemlin::ui
