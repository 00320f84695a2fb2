// The frames of the automation channel: one length-prefixed message each way per call.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace platform::com::detail {

/// Largest frame body accepted; a longer announced length means a broken peer.
inline constexpr uint32_t kMaxFrame = 16u << 20;

enum class Op : uint8_t {
    Create = 1,   ///< client: make the object of `clsid`
    Names = 2,    ///< client: `names` to `ids`
    Invoke = 3,   ///< client: call `id` with `flags` and `args`
    Release = 4,  ///< client: the object is no longer wanted
    /// server: `hr`, `argErr`, `scode` and `description` of an exception, `ids`, `result`,
    /// and in `args` the by-reference values after the call
    Reply = 0x80
};

/// One value on the wire: empty, I2, I4, BOOL (in `number`), BSTR (in `text`), or a
/// by-reference I4 (its value in `number`).
struct WireValue {
    VARTYPE vt = VT_EMPTY;
    int32_t number = 0;
    std::u16string text;
};

struct Message {
    Op op = Op::Reply;
    GUID clsid;
    std::vector<std::u16string> names;
    DISPID id = 0;
    uint16_t flags = 0;
    std::vector<WireValue> args;
    HRESULT hr = S_OK;
    uint32_t argErr = 0;
    HRESULT scode = 0;
    std::u16string description;
    std::vector<DISPID> ids;
    WireValue result;
};

std::vector<uint8_t> encode(const Message& m);
/// False for a body that is short, too long or holds an unknown op or type.
bool decode(std::span<const uint8_t> body, Message* m);

/// A value for the wire; DISP_E_BADVARTYPE for what cannot cross (IDispatch).
HRESULT toWire(const VARIANT& v, WireValue* out);
/// An owning VARIANT from a wire value (not by-reference); E_OUTOFMEMORY.
HRESULT fromWire(const WireValue& w, VARIANT* out);

enum class IoStatus { Ok, Closed, Failed, GaveUp };

/// Writes the length and the body; never raises SIGPIPE.
IoStatus sendFrame(int fd, const std::vector<uint8_t>& body);
/// Reads one frame. While nothing arrives it calls `waiting` every `sliceMs` milliseconds
/// (when given); when that answers false it gives up (GaveUp). Closed at the peer's end of
/// stream, Failed for an error or a frame that is too long.
IoStatus receiveFrame(int fd, std::vector<uint8_t>* body, const std::function<bool()>& waiting,
                      int sliceMs);

}  // namespace platform::com::detail
