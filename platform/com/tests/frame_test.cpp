// Frames of the automation channel: round trips, truncated and damaged bodies, sizes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "frame.h"

using namespace platform::com;
using namespace platform::com::detail;

namespace {

// Checks the byte format of the automation channel in three ways: messages encoded and decoded
// back, hand-written bodies that must be refused, and frames sent through a socket pair. The
// messages built here feed both the round-trip and the truncation test, and expectSame() compares
// them, so a field added to Message needs a value here and a line there. SocketTransfer picks the
// Invoke message by its index 2, so the order matters too.
std::vector<Message> samples() {
    std::vector<Message> all;
    Message create;
    create.op = Op::Create;
    create.clsid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    all.push_back(create);
    Message names;
    names.op = Op::Names;
    names.names = {u"Name", u"", u"caf\u00E9\u20AC"};
    all.push_back(names);
    Message call;
    call.op = Op::Invoke;
    call.id = -552;
    call.flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    call.args = {{VT_EMPTY, 0, u""}, {VT_I2, -2, u""},      {VT_I4, -70000, u""},
                 {VT_BOOL, -1, u""}, {VT_BSTR, 0, u"x\0y"}, {VT_BYREF | VT_I4, 7, u""},
                 {VT_BSTR, 0, u""}};
    all.push_back(call);
    Message release;
    release.op = Op::Release;
    all.push_back(release);
    Message reply;
    reply.op = Op::Reply;
    reply.hr = DISP_E_EXCEPTION;
    reply.argErr = 2;
    reply.scode = E_ACCESSDENIED;
    reply.description = u"no data \u20AC";
    reply.ids = {1, DISPID_UNKNOWN};
    reply.result = {VT_BSTR, 0, u"result"};
    reply.args = {{VT_BYREF | VT_I4, 14, u""}};
    all.push_back(reply);
    return all;
}

void expectSame(const Message& a, const Message& b) {
    EXPECT_EQ(a.op, b.op);
    EXPECT_EQ(a.clsid, b.clsid);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.flags, b.flags);
    // A fatal assertion in a helper returns from the helper only, which is enough here: it keeps
    // the loop below from indexing past the shorter list.
    ASSERT_EQ(a.args.size(), b.args.size());
    for (size_t i = 0; i < a.args.size(); ++i) {
        EXPECT_EQ(a.args[i].vt, b.args[i].vt);
        EXPECT_EQ(a.args[i].number, b.args[i].number);
        EXPECT_EQ(a.args[i].text, b.args[i].text);
    }
    EXPECT_EQ(a.hr, b.hr);
    EXPECT_EQ(a.argErr, b.argErr);
    EXPECT_EQ(a.scode, b.scode);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.ids, b.ids);
    EXPECT_EQ(a.result.vt, b.result.vt);
    EXPECT_EQ(a.result.text, b.result.text);
}

TEST(Frame, RoundTrip) {
    for (const Message& m : samples()) {
        SCOPED_TRACE(static_cast<int>(m.op));
        std::vector<uint8_t> body = encode(m);
        Message back;
        ASSERT_TRUE(decode(body, &back));
        expectSame(m, back);
    }
}

TEST(Frame, EveryTruncationAndAnyTrailingByteIsRefused) {
    for (const Message& m : samples()) {
        SCOPED_TRACE(static_cast<int>(m.op));
        std::vector<uint8_t> body = encode(m);
        for (size_t n = 0; n < body.size(); ++n) {
            Message back;
            // A marker value: a refused body must leave the caller's message as it was, so 1234
            // has to survive each failed decode.
            back.id = 1234;
            EXPECT_FALSE(decode(std::span(body.data(), n), &back)) << n;
            EXPECT_EQ(back.id, 1234);
        }
        // decode() must use up the body exactly; one spare zero after a complete message is an
        // error, not padding.
        body.push_back(0);
        Message back;
        EXPECT_FALSE(decode(body, &back));
    }
}

TEST(Frame, DamagedBodiesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
    };
    // The last two bodies end right after their length field, which announces 0xFFFFFFFF arguments
    // and a text length of 0x7FFFFFFF. The decoder has to hold such numbers against the bytes that
    // are left.
    const Case kCases[] = {
        {"unknown op", {0x55}},
        {"unknown value type", {3, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0x7F, 0}},
        {"object on the wire", {3, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, VT_DISPATCH, 0}},
        {"argument count past the end", {3, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"text length past the end", {2, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Message m;
        EXPECT_FALSE(decode(c.body, &m));
    }
}

TEST(Frame, ObjectsDoNotCross) {
    VARIANT v;
    v.vt = VT_DISPATCH;
    // The type alone decides: even a null object pointer is refused.
    v.pdispVal = nullptr;
    WireValue w;
    EXPECT_EQ(toWire(v, &w), DISP_E_BADVARTYPE);
    w.vt = VT_DISPATCH;
    EXPECT_EQ(fromWire(w, &v), DISP_E_BADVARTYPE);
}

TEST(Frame, SocketTransfer) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::vector<uint8_t> body = encode(samples()[2]);
    ASSERT_EQ(sendFrame(sv[0], body), IoStatus::Ok);
    std::vector<uint8_t> got;
    ASSERT_EQ(receiveFrame(sv[1], &got, nullptr, 0), IoStatus::Ok);
    EXPECT_EQ(got, body);

    // A waiting reader gives up when told to.
    int calls = 0;
    // The callback says true on calls 1 and 2 and false on call 3, so the reader must stop at
    // exactly three.
    EXPECT_EQ(receiveFrame(
                  sv[1], &got, [&] { return ++calls < 3; }, 1),
              IoStatus::GaveUp);
    EXPECT_EQ(calls, 3);

    // An announced length beyond the limit is a broken peer.
    uint32_t big = kMaxFrame + 1;
    uint8_t head[4] = {uint8_t(big), uint8_t(big >> 8), uint8_t(big >> 16), uint8_t(big >> 24)};
    // Only the four length bytes are sent, low byte first. The refusal must come from the length
    // alone, and with those bytes consumed the next write starts at a frame boundary.
    ASSERT_EQ(write(sv[0], head, 4), 4);
    EXPECT_EQ(receiveFrame(sv[1], &got, nullptr, 0), IoStatus::Failed);

    // A frame cut by the peer's end.
    ASSERT_EQ(write(sv[0], "\x08\0\0\0abc", 7), 7);
    close(sv[0]);
    EXPECT_EQ(receiveFrame(sv[1], &got, nullptr, 0), IoStatus::Closed);
    // Writing to a closed peer reports it and raises no signal.
    EXPECT_EQ(sendFrame(sv[1], body), IoStatus::Closed);
    close(sv[1]);
}

}  // namespace
