// Encoding, decoding and moving the frames of the automation channel.
#include "frame.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

namespace platform::com::detail {

namespace {

// Turns channel messages into length-prefixed byte frames and back, and moves them over a socket.
// encode and decode walk the same fields in the same order through Writer and Reader, so a change
// to one needs the same change in the other. sendFrame and receiveFrame put a four-byte length
// before the body and loop until all of it has passed. toWire and fromWire translate between
// VARIANT and the values a message carries. Numbers travel low byte first, whatever the machine.
class Writer {
public:
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        // 0x1234 goes out as 34 12.
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void text(const std::u16string& s) {
        // The count is in UTF-16 units, so n units take 4 + 2n bytes.
        u32(static_cast<uint32_t>(s.size()));
        for (char16_t c : s) {
            u16(c);
        }
    }
    void value(const WireValue& v) {
        u16(v.vt);
        switch (v.vt) {
            case VT_I2:
            case VT_BOOL:
                u16(static_cast<uint16_t>(v.number));
                break;
            case VT_I4:
            case VT_BYREF | VT_I4:
                i32(v.number);
                break;
            case VT_BSTR:
                text(v.text);
                break;
            // VT_EMPTY is complete with its tag alone.
            default:
                break;
        }
    }
    // Moves the bytes out of the writer, so it comes last.
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Reads with bounds checks. pos_ moves only past bytes known to exist, so in_.size() - pos_ cannot
// wrap. After a false, the outputs may be partly filled and the reader is of no further use.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}
    bool u8(uint8_t* v) {
        if (pos_ + 1 > in_.size()) {
            return false;
        }
        *v = in_[pos_++];
        return true;
    }
    bool u16(uint16_t* v) {
        if (pos_ + 2 > in_.size()) {
            return false;
        }
        *v = static_cast<uint16_t>(in_[pos_] | in_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool u32(uint32_t* v) {
        uint16_t lo, hi;
        if (!u16(&lo) || !u16(&hi)) {
            return false;
        }
        *v = uint32_t(lo) | uint32_t(hi) << 16;
        return true;
    }
    bool i32(int32_t* v) {
        uint32_t u;
        if (!u32(&u)) {
            return false;
        }
        *v = static_cast<int32_t>(u);
        return true;
    }
    // A count of elements that each take at least `minSize` bytes.
    bool count(uint32_t* n, size_t minSize) {
        // Tested before anything is resized: a count of 1000 names needs 4000 bytes, so with 12
        // left it fails instead of allocating.
        return u32(n) && size_t(*n) * minSize <= in_.size() - pos_;
    }
    bool text(std::u16string* s) {
        uint32_t n;
        if (!count(&n, 2)) {
            return false;
        }
        s->resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            uint16_t c = 0;
            // Cannot fail, because count has found two bytes for each unit.
            u16(&c);
            (*s)[i] = c;
        }
        return true;
    }
    bool value(WireValue* v) {
        if (!u16(&v->vt)) {
            return false;
        }
        uint16_t s;
        switch (v->vt) {
            case VT_EMPTY:
                return true;
            case VT_I2:
            case VT_BOOL:
                if (!u16(&s)) {
                    return false;
                }
                // Sign-extends, so -1 sent as 0xFFFF comes back as -1.
                v->number = static_cast<int16_t>(s);
                return true;
            case VT_I4:
            case VT_BYREF | VT_I4:
                return i32(&v->number);
            case VT_BSTR:
                return text(&v->text);
            default:
                // The length of an unknown type is unknown too, so the rest could not be read.
                return false;
        }
    }
    bool end() const { return pos_ == in_.size(); }

private:
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<uint8_t> encode(const Message& m) {
    Writer w;
    w.u8(static_cast<uint8_t>(m.op));
    switch (m.op) {
        case Op::Create:
            w.u32(m.clsid.Data1);
            w.u16(m.clsid.Data2);
            w.u16(m.clsid.Data3);
            for (uint8_t b : m.clsid.Data4) {
                w.u8(b);
            }
            break;
        case Op::Names:
            w.u32(static_cast<uint32_t>(m.names.size()));
            for (const auto& n : m.names) {
                w.text(n);
            }
            break;
        case Op::Invoke:
            w.i32(m.id);
            w.u16(m.flags);
            w.u32(static_cast<uint32_t>(m.args.size()));
            for (const auto& a : m.args) {
                w.value(a);
            }
            break;
        case Op::Release:
            break;
        case Op::Reply:
            w.i32(m.hr);
            w.u32(m.argErr);
            w.i32(m.scode);
            w.text(m.description);
            w.u32(static_cast<uint32_t>(m.ids.size()));
            for (DISPID id : m.ids) {
                w.i32(id);
            }
            w.value(m.result);
            w.u32(static_cast<uint32_t>(m.args.size()));
            for (const auto& a : m.args) {
                w.value(a);
            }
            break;
    }
    return w.take();
}

bool decode(std::span<const uint8_t> body, Message* out) {
    Reader r(body);
    // Filled apart from out, which stays as it was when decoding fails.
    Message m;
    uint8_t op;
    if (!r.u8(&op)) {
        return false;
    }
    // An unknown byte is caught by the default case.
    m.op = static_cast<Op>(op);
    uint32_t n;
    switch (m.op) {
        case Op::Create:
            if (!r.u32(&m.clsid.Data1) || !r.u16(&m.clsid.Data2) || !r.u16(&m.clsid.Data3)) {
                return false;
            }
            for (uint8_t& b : m.clsid.Data4) {
                if (!r.u8(&b)) {
                    return false;
                }
            }
            break;
        case Op::Names:
            // A name takes at least 4 bytes, its own count.
            if (!r.count(&n, 4)) {
                return false;
            }
            m.names.resize(n);
            for (auto& name : m.names) {
                if (!r.text(&name)) {
                    return false;
                }
            }
            break;
        case Op::Invoke:
            // A value takes at least 2 bytes, its type.
            if (!r.i32(&m.id) || !r.u16(&m.flags) || !r.count(&n, 2)) {
                return false;
            }
            m.args.resize(n);
            for (auto& a : m.args) {
                if (!r.value(&a)) {
                    return false;
                }
            }
            break;
        case Op::Release:
            break;
        case Op::Reply:
            if (!r.i32(&m.hr) || !r.u32(&m.argErr) || !r.i32(&m.scode) || !r.text(&m.description) ||
                !r.count(&n, 4)) {
                return false;
            }
            m.ids.resize(n);
            for (DISPID& id : m.ids) {
                // Already covered by the count check of 4 bytes per id.
                r.i32(&id);
            }
            if (!r.value(&m.result) || !r.count(&n, 2)) {
                return false;
            }
            m.args.resize(n);
            for (auto& a : m.args) {
                if (!r.value(&a)) {
                    return false;
                }
            }
            break;
        default:
            return false;
    }
    // Left-over bytes mean that the two sides disagree about the layout.
    if (!r.end()) {
        return false;
    }
    *out = std::move(m);
    return true;
}

HRESULT toWire(const VARIANT& v, WireValue* out) {
    WireValue w;
    w.vt = v.vt;
    switch (v.vt) {
        case VT_EMPTY:
            break;
        case VT_I2:
            w.number = v.iVal;
            break;
        case VT_BOOL:
            w.number = v.boolVal;
            break;
        case VT_I4:
            w.number = v.lVal;
            break;
        case VT_BYREF | VT_I4:
            if (!v.plVal) {
                return E_INVALIDARG;
            }
            // The value crosses, not the address; the client writes the changed value back when
            // the reply arrives.
            w.number = *v.plVal;
            break;
        case VT_BSTR:
            // A null BSTR crosses as an empty string, and the explicit length keeps zeros inside
            // the text.
            w.text.assign(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    *out = std::move(w);
    return S_OK;
}

// out must be initialised, since its old content is freed first. A by-reference type is refused,
// as there is no variable here for it to point to.
HRESULT fromWire(const WireValue& w, VARIANT* out) {
    VariantClear(out);
    switch (w.vt) {
        case VT_I2:
            out->iVal = static_cast<int16_t>(w.number);
            break;
        case VT_BOOL:
            out->boolVal = w.number ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_I4:
            out->lVal = w.number;
            break;
        case VT_BSTR:
            out->bstrVal = SysAllocStringLen(w.text.data(), static_cast<uint32_t>(w.text.size()));
            if (!out->bstrVal) {
                return E_OUTOFMEMORY;
            }
            break;
        case VT_EMPTY:
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    // Set last, so after a failure out is still empty and clearing it frees nothing.
    out->vt = w.vt;
    return S_OK;
}

namespace {

// send may take only part of the bytes, so this loops until all are gone. Without MSG_NOSIGNAL a
// vanished peer would raise SIGPIPE, which ends the process by default, instead of just giving
// EPIPE.
IoStatus sendAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno == EPIPE || errno == ECONNRESET ? IoStatus::Closed : IoStatus::Failed;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return IoStatus::Ok;
}

// Reads exactly n bytes. waiting is asked only after a slice without data, not while bytes keep
// coming; without it poll blocks with no limit. An n of 0 returns Ok at once, which suits an empty
// body.
IoStatus receiveAll(int fd, uint8_t* p, size_t n, const std::function<bool()>& waiting,
                    int sliceMs) {
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        int ready = ::poll(&pfd, 1, waiting ? sliceMs : -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return IoStatus::Failed;
        }
        if (ready == 0) {
            // poll times out only with a finite slice, so waiting is set here.
            if (!waiting()) {
                return IoStatus::GaveUp;
            }
            continue;
        }
        ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                // poll can report data that recv then does not find, so EAGAIN on a non-blocking
                // socket means waiting again.
                continue;
            }
            return errno == ECONNRESET ? IoStatus::Closed : IoStatus::Failed;
        }
        // End of stream, even in the middle of a frame.
        if (k == 0) {
            return IoStatus::Closed;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return IoStatus::Ok;
}

}  // namespace

IoStatus sendFrame(int fd, const std::vector<uint8_t>& body) {
    // Refused before the first byte goes out, so the stream stays in step.
    if (body.size() > kMaxFrame) {
        return IoStatus::Failed;
    }
    uint32_t n = static_cast<uint32_t>(body.size());
    uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    IoStatus s = sendAll(fd, head, 4);
    return s == IoStatus::Ok ? sendAll(fd, body.data(), body.size()) : s;
}

IoStatus receiveFrame(int fd, std::vector<uint8_t>* body, const std::function<bool()>& waiting,
                      int sliceMs) {
    uint8_t head[4];
    IoStatus s = receiveAll(fd, head, 4, waiting, sliceMs);
    if (s != IoStatus::Ok) {
        return s;
    }
    // Bytes 2C 01 00 00 give 300.
    uint32_t n = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                 uint32_t(head[3]) << 24;
    // Limits what a peer can make us allocate. The body stays unread, so the stream cannot be used
    // after this.
    if (n > kMaxFrame) {
        return IoStatus::Failed;
    }
    body->resize(n);
    return receiveAll(fd, body->data(), n, waiting, sliceMs);
}

}  // namespace platform::com::detail
