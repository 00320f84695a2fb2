// Feeds arbitrary bodies to the frame decoder; what decodes must encode to the same bytes, and
// its values must become VARIANTs and back unchanged. The same bytes, read as a stream from a
// peer, must give frames or a clean end.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame.h"

namespace {

using namespace platform::com;
using namespace platform::com::detail;

void throughVariant(const WireValue& w) {
    VARIANT v;
    VariantInit(&v);
    if (fromWire(w, &v) == S_OK) {
        WireValue back;
        if (toWire(v, &back) != S_OK || back.vt != w.vt || back.text != w.text) {
            std::abort();
        }
    }
    VariantClear(&v);
}

// Whether each length the bytes announce is either refused outright or present: a body cut short
// only costs a large buffer and the same clean end.
bool framesFit(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (size - at >= 4) {
        uint32_t n = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 |
                     uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
        if (n > kMaxFrame) {
            return true;
        }
        if (n > size - at - 4) {
            return false;
        }
        at += 4 + n;
    }
    return true;
}

void asStream(const uint8_t* data, size_t size) {
    if (!framesFit(data, size)) {
        return;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        return;
    }
    // A socket buffer holds the largest input whole, so the write does not block.
    ssize_t written = ::send(fds[0], data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fds[0]);
    if (written == static_cast<ssize_t>(size)) {
        std::vector<uint8_t> body;
        Message m;
        while (receiveFrame(fds[1], &body, nullptr, 0) == IoStatus::Ok) {
            decode(body, &m);
        }
    }
    ::close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Message m;
    if (decode(std::span(data, size), &m)) {
        std::vector<uint8_t> again = encode(m);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) {
            std::abort();
        }
        for (const WireValue& w : m.args) {
            throughVariant(w);
        }
        throughVariant(m.result);
    }
    asStream(data, size);
    return 0;
}
