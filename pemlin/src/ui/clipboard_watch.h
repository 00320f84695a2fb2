// Follows the X clipboard for the Paste command: the server tells of each change of the
// clipboard's owner, and each change is asked once, without waiting, what the new owner offers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "pemlin/clipboard_state.h"

class wxEventLoopSource;
struct xcb_connection_t;

namespace pemlin::ui {

/// A connection of its own to the toolkit's display, read from the event loop. Asking the
/// clipboard on the toolkit's connection waits for the owner's answer, so a slow or hung owner
/// stalled the editor on every idle.
class CClipboardWatch {
public:
    /// changed: called (on the window thread) when OffersText() may have changed.
    explicit CClipboardWatch(std::function<void()> changed);
    ~CClipboardWatch();
    CClipboardWatch(const CClipboardWatch&) = delete;
    CClipboardWatch& operator=(const CClipboardWatch&) = delete;

    /// False when the display cannot tell of changes (no X display, or no selection events):
    /// then OffersText() knows nothing.
    bool Watching() const { return connection_ != nullptr; }
    /// True when the clipboard is known to offer text.
    bool OffersText() const { return state_.OffersText(); }

private:
    class Reader;
    bool Open(const std::string& display);
    void Close();
    /// Handles every event that has come; read: also reads the connection.
    void Drain(bool read);
    void OnEvent(const void* event);
    void OnAnswer(uint32_t time, uint32_t property);
    void Ask(uint32_t time);

    std::function<void()> changed_;
    CClipboardState state_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<Reader> reader_;
    std::unique_ptr<wxEventLoopSource> source_;
    uint32_t window_ = 0;
    uint32_t clipboard_ = 0;
    uint32_t targets_ = 0;
    uint32_t property_ = 0;
    uint8_t firstEvent_ = 0;
    std::map<uint32_t, std::string> textAtoms_;  // the text targets by atom
};

}  // namespace pemlin::ui
