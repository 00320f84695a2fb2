// Tests of the datagram socket layer on 127.0.0.1: ids, addresses, send and receive between
// two library sockets and with a peer that is not ours, time-outs, and close from another task.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sockets.h"
#include "tasklin/tasklin.h"
#include "test_support.h"

// Exercises the osq socket calls over the loopback interface, using small ids that stand for
// system descriptors and are turned into them by osqDescriptorOf. The fixtures carry the setup:
// BoundSocket owns an id together with the port the system picked, Addr owns a library address,
// and PythonEcho runs a child process as the foreign peer. A typical test binds, builds the other
// side's address from its port, sends, waits with osqSelectRead, then receives. Error paths are
// checked twice, by the -1 result and by the lines a TraceCapture collected. Ids come from one
// table shared by the whole process, so each test has to close what it opens.
extern char** environ;

using tasklin_test::TraceCapture;
using tasklin_test::waitUntil;

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Ties library addresses to osqFreeSockaddr. A unique_ptr does not call its deleter for null, so
// freeing null needs its own check in AddressRoundTrips.
struct AddrDeleter {
    void operator()(sockaddr_in* a) const { osqFreeSockaddr(a); }
};
using Addr = std::unique_ptr<sockaddr_in, AddrDeleter>;

// Takes the port in host order. Port 0 asks the system to choose one at bind time.
Addr loopback(uint16_t port) {
    Addr a(osqAddrValue(kLoopback));
    osqSetPort(a.get(), port);
    return a;
}

/// A bound datagram socket on 127.0.0.1 with a port of the system's choice.
struct BoundSocket {
    // Binding to port 0 leaves the real port known only to the system, so it is read back with
    // getsockname on the underlying descriptor and swapped to host order. If opening or binding
    // fails, port stays 0 and nothing is thrown; tests that depend on the socket assert on id
    // first.
    BoundSocket() : id(osqSocket(SOCK_DGRAM)) {
        Addr a = loopback(0);
        if (id > 0 && osqBind(id, a.get()) == 0) {
            sockaddr_in local{};
            socklen_t length = sizeof local;
            getsockname(tasklin::osqDescriptorOf(id), reinterpret_cast<sockaddr*>(&local), &length);
            port = ntohs(local.sin_port);
        }
    }
    // A test may close the socket itself: the id then has no descriptor and the second close is
    // skipped. Without that check the destructor would add an error report to any capture still
    // running.
    ~BoundSocket() {
        if (id > 0 && tasklin::osqDescriptorOf(id) >= 0) {
            osqCloseSocket(id);
        }
    }
    int32_t id;
    uint16_t port = 0;
};

/// A datagram echo written in Python, on 127.0.0.1; it ends after "quit" or ten idle seconds.
class PythonEcho {
public:
    // Starts the child and learns its port from the first line it prints. The script prints only
    // after binding, so once the port has been read a datagram sent there is queued even if the
    // child has not reached recvfrom yet.
    PythonEcho() {
        static const char* script =
            "import socket, sys\n"
            "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
            "s.bind(('127.0.0.1', 0))\n"
            "print(s.getsockname()[1], flush=True)\n"
            "s.settimeout(10)\n"
            "while True:\n"
            "    try:\n"
            "        data, peer = s.recvfrom(65535)\n"
            "    except socket.timeout:\n"
            "        break\n"
            "    if data == b'quit':\n"
            "        break\n"
            "    s.sendto(b'echo:' + data, peer)\n";
        int out[2];
        // Close-on-exec keeps both original pipe ends out of the child. Only the copy made by the
        // dup2 action onto descriptor 1 survives, since dup2 clears the flag on the copy.
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"),
                        const_cast<char*>(script), nullptr};
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // Has to come before the read loop. While this process holds a write end, a child that
        // dies without printing would never produce end of file and the read would block forever.
        close(out[1]);
        char line[32] = {};
        size_t got = 0;
        // Reads byte by byte and stops at the newline, which stays in the buffer; atoi stops there
        // too. For "40123\n" the loop ends with got at 5 and the port becomes 40123. If the child
        // prints nothing, the zeroed buffer gives port 0.
        while (pid_ > 0 && got < sizeof line - 1) {
            const ssize_t n = read(out[0], line + got, 1);
            if (n <= 0 || line[got] == '\n') {
                break;
            }
            ++got;
        }
        close(out[0]);
        port_ = static_cast<uint16_t>(std::atoi(line));
    }
    // Asks the script to stop and then reaps it, so no zombie is left. If the datagram does not
    // arrive, the script's own idle limit still ends the wait.
    ~PythonEcho() {
        if (pid_ > 0) {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(kLoopback);
            a.sin_port = htons(port_);
            sendto(s, "quit", 4, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            close(s);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    // A successful spawn is not enough: the interpreter may start and still fail before printing,
    // which leaves the port 0.
    bool running() const { return pid_ > 0 && port_ != 0; }
    uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

}  // namespace

TEST(Sockets, AddressRoundTrips) {
    Addr a(osqAddrValue(kLoopback));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sin_family, AF_INET);
    // The setter returns the port as stored, in network order, while osqAddrGetPort below gives it
    // back in host order.
    EXPECT_EQ(osqSetPort(a.get(), 1234), htons(1234));
    EXPECT_EQ(osqAddrGetAddr(a.get()), kLoopback);
    EXPECT_EQ(osqAddrGetPort(a.get()), 1234);
    Addr empty(osqGetSockaddr());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->sin_family, AF_INET);
    EXPECT_EQ(osqAddrGetAddr(empty.get()), 0u);
    osqFreeSockaddr(nullptr);
}

TEST(Sockets, InetAddrCases) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    const Case cases[] = {
        {"10.0.0.1", 10u * 16777216u + 1u},
        {"127.0.0.1", kLoopback},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"not an address", 0xFFFFFFFFu},
        {"", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(osqInetAddr(c.text), c.value);
    }
    EXPECT_EQ(osqInetAddr(nullptr), 0xFFFFFFFFu);
    Addr dotted(tasklin::osqAddrDotted("192.0.2.7"));
    ASSERT_NE(dotted, nullptr);
    // Byte by byte, 192 is C0, 0 is 00, 2 is 02 and 7 is 07.
    EXPECT_EQ(osqAddrGetAddr(dotted.get()), 0xC0000207u);
    EXPECT_EQ(tasklin::osqAddrDotted("nonsense"), nullptr);
}

TEST(Sockets, HostNamesAndValidation) {
    char name[256];
    ASSERT_EQ(osqGetHostName(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    char tiny[2] = {'x', 'x'};
    EXPECT_EQ(osqGetHostName(tiny, sizeof tiny), -1);  // too short: a failure, left terminated
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_EQ(osqGetHostName(nullptr, 10), -1);

    EXPECT_EQ(osqValidateIPAddress("localhost", kLoopback), 1);
    EXPECT_EQ(osqValidateIPAddress("127.0.0.1", kLoopback), 1);
    EXPECT_EQ(osqValidateIPAddress("127.0.0.2", kLoopback), 0);  // by address, no lookup
    EXPECT_EQ(osqValidateIPAddress("no-such-host.invalid", kLoopback), 0);
    EXPECT_EQ(osqValidateIPAddress(nullptr, kLoopback), 0);

    Addr local(osqAddrName("localhost"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(osqAddrGetAddr(local.get()), kLoopback);
    EXPECT_EQ(osqAddrGetPort(local.get()), 0);
    EXPECT_EQ(osqAddrName("no-such-host.invalid"), nullptr);
    // This lookup answers in network order, unlike osqInetAddr, hence the htonl here and the ntohl
    // on osqGetHostAddr further down.
    EXPECT_EQ(tasklin::osqHostAddrByName("localhost"), htonl(kLoopback));
    EXPECT_EQ(tasklin::osqHostAddrByName("no-such-host.invalid"), 0xFFFFFFFFu);

    Addr lo = loopback(0);
    char host[64];
    EXPECT_EQ(tasklin::osqGetHostNameByAddr(lo.get(), host, 63), -1);  // shorter than 64
    // Whether a reverse lookup succeeds depends on the machine's name setup, so only a successful
    // one is examined.
    if (tasklin::osqGetHostNameByAddr(lo.get(), host, sizeof host) == 0) {
        EXPECT_GT(std::strlen(host), 0u);
    }
    const uint32_t self = tasklin::osqGetHostAddr();
    // Sixteen bytes hold the longest dotted address, 15 characters, and its terminator.
    char text[16];
    // 0xFFFFFFFF means the machine's own address could not be found; the remaining checks need a
    // real one.
    if (self != 0xFFFFFFFFu) {
        ASSERT_EQ(tasklin::osqGetHostAddrText(text), 0);
        EXPECT_EQ(osqInetAddr(text), ntohl(self));
        EXPECT_EQ(osqValidateIPAddress(name, ntohl(self)), 1);
    }
    EXPECT_EQ(osqSetTosBits(1, 0x10), 0);
}

TEST(Sockets, DatagramsBetweenTwoLibrarySockets) {
    BoundSocket a, b;
    ASSERT_GT(a.id, 0);
    ASSERT_GT(b.id, 0);
    ASSERT_NE(a.id, b.id);
    Addr toB = loopback(b.port);
    EXPECT_EQ(osqSendTo(a.id, "hello", 5, 0, toB.get()), 5);
    timeval wait{5, 0};
    EXPECT_EQ(osqSelectRead(b.id, &wait), 1);
    // Zeroed because a receive writes only the five bytes sent; the terminator for the string
    // comparison comes from here.
    char buffer[32] = {};
    Addr from(osqGetSockaddr());
    EXPECT_EQ(osqRecvFrom(b.id, buffer, sizeof buffer, 0, from.get()), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(osqAddrGetAddr(from.get()), kLoopback);
    EXPECT_EQ(osqAddrGetPort(from.get()), a.port);
    // An empty datagram is one too.
    EXPECT_EQ(osqSendTo(a.id, "", 0, 0, toB.get()), 0);
    // Here 0 is the length of a datagram that did arrive, not an error, and a null address means
    // the caller does not want the sender.
    EXPECT_EQ(osqRecvFrom(b.id, buffer, sizeof buffer, 0, nullptr), 0);
}

TEST(Sockets, DatagramsWithAPeerThatIsNotOurs) {
    PythonEcho echo;
    if (!echo.running()) {
        GTEST_SKIP() << "python3 is not available";
    }
    BoundSocket s;
    ASSERT_GT(s.id, 0);
    Addr peer = loopback(echo.port());
    for (const std::string& text : std::vector<std::string>{"one", "two", std::string(1000, 'x')}) {
        SCOPED_TRACE(text.size());
        ASSERT_EQ(osqSendTo(s.id, text.data(), static_cast<int32_t>(text.size()), 0, peer.get()),
                  static_cast<int32_t>(text.size()));
        timeval wait{10, 0};
        // Asserted, so a missing reply ends the test here and never reaches the receive, which has
        // no time limit.
        ASSERT_EQ(osqSelectRead(s.id, &wait), 1);
        std::vector<char> buffer(2048);
        Addr from(osqGetSockaddr());
        const int32_t n = osqRecvFrom(s.id, buffer.data(), 2048, 0, from.get());
        // The peer puts the five characters of "echo:" in front, so "one" comes back as 8 bytes
        // and the 1000-byte text as 1005.
        ASSERT_EQ(n, static_cast<int32_t>(text.size()) + 5);
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(n)), "echo:" + text);
        EXPECT_EQ(osqAddrGetPort(from.get()), echo.port());
    }
}

TEST(Sockets, SelectReadTimesOut) {
    BoundSocket s;
    timeval zero{0, 0};
    // A zero time limit polls: 0 means nothing is waiting, as distinct from the -1 for a bad id
    // below.
    EXPECT_EQ(osqSelectRead(s.id, &zero), 0);
    timeval short_wait{0, 50000};
    const int64_t start = tasklin_test::nowMs();
    EXPECT_EQ(osqSelectRead(s.id, &short_wait), 0);
    // The wait is 50000 microseconds, or 50 ms; the bound of 49 leaves a millisecond for rounding
    // in the clock readings.
    EXPECT_GE(tasklin_test::nowMs() - start, 49);
    EXPECT_EQ(osqSelectRead(0, &zero), -1);
    EXPECT_EQ(osqSelectRead(300, &zero), -1);
}

TEST(Sockets, SelectReadWorksForDescriptorsAbove1024) {
    // select() could not watch these; raise the soft limit where the hard one allows.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit saved = limit;
    if (limit.rlim_cur < 2048 && limit.rlim_max >= 2048) {
        limit.rlim_cur = 2048;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Puts the old limit back on every way out, including a skip or a failed assertion. Lowering
    // the limit does not close descriptors that are already open.
    struct Restore {
        rlimit value;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &value); }
    } restore{saved};
    std::vector<int> filler;
    // dup returns the lowest free number, so repeating it fills every gap and climbs until 1100 is
    // reached. Sockets opened afterwards must then land above that, which the assertion on b
    // confirms.
    while (filler.empty() || filler.back() < 1100) {
        const int fd = dup(0 + 2);
        if (fd < 0) {
            break;
        }
        filler.push_back(fd);
    }
    if (filler.empty() || filler.back() < 1100) {
        // Skipping returns from the test at once, so the descriptors have to be released first.
        for (int fd : filler) {
            close(fd);
        }
        GTEST_SKIP() << "cannot open enough descriptors";
    }
    BoundSocket a, b;
    ASSERT_GT(tasklin::osqDescriptorOf(b.id), 1024);
    Addr toB = loopback(b.port);
    timeval zero{0, 0};
    EXPECT_EQ(osqSelectRead(b.id, &zero), 0);
    EXPECT_EQ(osqSendTo(a.id, "x", 1, 0, toB.get()), 1);
    timeval wait{5, 0};
    EXPECT_EQ(osqSelectRead(b.id, &wait), 1);
    for (int fd : filler) {
        close(fd);
    }
}

TEST(Sockets, CloseFromAnotherTaskWakesABlockedReceive) {
    // Both waits on a socket end with -1 when another task closes it: the receive and the
    // readability wait without a time limit.
    static int32_t id;
    static bool select;
    static std::atomic<int> stage{0};
    static std::atomic<int32_t> result{-2};
    for (const bool selectWait : {false, true}) {
        SCOPED_TRACE(selectWait ? "osqSelectRead" : "osqRecvFrom");
        select = selectWait;
        stage = 0;
        // -2 differs from the expected -1, so a result that was never stored cannot pass.
        result = -2;
        BoundSocket s;
        id = s.id;
        auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                        intptr_t, intptr_t, intptr_t) -> int32_t {
            char buffer[16];
            stage = 1;
            result = select ? osqSelectRead(id, nullptr)
                            : osqRecvFrom(id, buffer, sizeof buffer, 0, nullptr);
            stage = 2;
            return 0;
        };
        TraceCapture capture;
        const int32_t task = taskSpawn("receiver", 150, 0, 0, entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ASSERT_GT(task, 0);
        ASSERT_TRUE(waitUntil([] { return stage.load() == 1; }));
        // The task sets stage to 1 just before its call, not inside it. Closing without this pause
        // might only show that a closed id is refused, not that a blocked wait is woken.
        taskDelay(50);  // into the wait
        EXPECT_EQ(osqCloseSocket(id), 0);
        ASSERT_TRUE(waitUntil([] { return stage.load() == 2; }));
        EXPECT_EQ(result.load(), -1);
        EXPECT_TRUE(capture.linesWith("osqRecvFrom").empty());  // no report for it
        // The id can be given out again once the wait has let go.
        ASSERT_TRUE(waitUntil([&] { return oskGetThreadHandle(task) == nullptr; }));
    }
}

TEST(Sockets, ClosingAnIdTwiceReportsAndNeverClosesDescriptorZero) {
    struct stat before {};
    // Standard input may already be closed where the tests run, so the state before and after is
    // compared instead of requiring it to be open.
    const bool stdinOpen = fstat(0, &before) == 0;
    TraceCapture capture;
    const int32_t id = osqSocket(SOCK_DGRAM);
    ASSERT_GT(id, 0);
    EXPECT_EQ(osqCloseSocket(id), 0);
    EXPECT_EQ(osqCloseSocket(id), -1);
    // Two closes but one line: the successful one reports nothing. Error 9 is EBADF.
    EXPECT_EQ(capture.linesWith("osqCloseSocket - error 9 0x00000009").size(), 1u);
    // Entry 0 is an id that is never open: refused with the report like any closed one. Ids
    // outside the table have no entry at all and are refused without one.
    struct Case {
        int32_t id;
        size_t reports;
    };
    for (const Case& c : {Case{0, 1}, Case{256, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.id);
        capture.clear();
        EXPECT_EQ(osqCloseSocket(c.id), -1);
        EXPECT_EQ(capture.linesWith("osqCloseSocket - error 9 0x00000009").size(), c.reports);
    }
    struct stat after {};
    EXPECT_EQ(fstat(0, &after) == 0, stdinOpen);
}

TEST(Sockets, OperationsOnIdsThatAreNotOpen) {
    TraceCapture capture;
    char buffer[4];
    // The address is valid, so the id alone is the reason for each refusal.
    Addr a = loopback(9);
    // Covers the entry that is never open (0), ids inside the table that nobody has opened (77 and
    // 255), and ids on either side of it (256 and -1).
    for (int32_t id : {0, 77, 255, 256, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(osqBind(id, a.get()), -1);
        EXPECT_EQ(osqSendTo(id, "x", 1, 0, a.get()), -1);
        EXPECT_EQ(osqRecvFrom(id, buffer, 4, 0, nullptr), -1);
        EXPECT_EQ(tasklin::osqConnect(id, a.get()), -1);
    }
    EXPECT_TRUE(capture.lines().empty());  // without a report
}

TEST(Sockets, FailedCallsAreReportedWithTheErrorCode) {
    TraceCapture capture;
    BoundSocket a, b;
    Addr taken = loopback(a.port);
    // The address is in use as well, but the expected code is EINVAL, the one for binding a socket
    // a second time, not EADDRINUSE.
    EXPECT_EQ(osqBind(b.id, taken.get()), -1);  // b is bound already
    const auto lines = capture.linesWith("osqBind - Error ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::to_string(EINVAL)), std::string::npos) << lines[0];
}

TEST(Sockets, NegativeLengthsFailAndNeitherSendNorConsume) {
    BoundSocket a, b;
    Addr toA = loopback(a.port);
    Addr toB = loopback(b.port);
    // Connecting a datagram socket only fixes its peer. It is done both ways because osqSend and
    // osqRecv take no address.
    ASSERT_EQ(tasklin::osqConnect(a.id, toB.get()), 0);
    ASSERT_EQ(tasklin::osqConnect(b.id, toA.get()), 0);
    // Queued before the bad calls, so that a negative-length receive which wrongly took a datagram
    // would be noticed at the end.
    ASSERT_EQ(tasklin::osqSend(a.id, "kept", 4, 0), 4);
    timeval wait{5, 0};
    ASSERT_EQ(osqSelectRead(b.id, &wait), 1);
    char buffer[16] = {};
    struct Case {
        const char* name;
        std::function<int32_t()> call;
    };
    const Case cases[] = {
        {"osqSendTo", [&] { return osqSendTo(a.id, "x", -1, 0, toB.get()); }},
        {"osqSend", [&] { return tasklin::osqSend(a.id, "x", -1, 0); }},
        {"osqRecvFrom", [&] { return osqRecvFrom(b.id, buffer, -1, 0, nullptr); }},
        {"osqRecv", [&] { return tasklin::osqRecv(b.id, buffer, -5, 0); }},
    };
    char expected[64];
    // With EINVAL at 22, as on Linux, this gives " - Error 22 0x00000016", which is appended to
    // each function's name.
    std::snprintf(expected, sizeof expected, " - Error %d 0x%08x", EINVAL,
                  static_cast<unsigned>(EINVAL));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps the count of one tied to that single call.
        TraceCapture capture;
        EXPECT_EQ(c.call(), -1);
        const auto lines = capture.linesWith(std::string(c.name) + expected);
        EXPECT_EQ(lines.size(), 1u);
    }
    // The waiting datagram is still there, whole, and nothing else was sent.
    EXPECT_EQ(tasklin::osqRecv(b.id, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "kept");
    timeval none{0, 0};
    // An empty queue after taking "kept" shows that neither negative-length send put a datagram on
    // the wire.
    EXPECT_EQ(osqSelectRead(b.id, &none), 0);
}

// Opens sockets until the library refuses. Ids run from 1 to 255 because entry 0 is never handed
// out. The count holds only if no earlier test left a socket open, since the table is shared.
TEST(Sockets, TableHoldsTwoHundredFiftyFiveSockets) {
    std::vector<int32_t> ids;
    for (;;) {
        const int32_t id = osqSocket(SOCK_DGRAM);
        if (id < 0) {
            break;
        }
        ids.push_back(id);
        // Stops the loop if the table ever fails to refuse.
        ASSERT_LT(ids.size(), 300u);
    }
    EXPECT_EQ(ids.size(), 255u);
    EXPECT_EQ(*std::min_element(ids.begin(), ids.end()), 1);
    EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), 255);
    for (int32_t id : ids) {
        EXPECT_EQ(osqCloseSocket(id), 0);
    }
    const int32_t again = osqSocket(SOCK_DGRAM);
    EXPECT_EQ(again, 1);  // lowest free id
    osqCloseSocket(again);
}

TEST(Sockets, StreamHelpersConnectAcceptSendReceive) {
    const int32_t listener = osqSocket(SOCK_STREAM);
    Addr any = loopback(0);
    ASSERT_EQ(osqBind(listener, any.get()), 0);
    ASSERT_EQ(tasklin::osqListen(listener, 4), 0);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(tasklin::osqDescriptorOf(listener), reinterpret_cast<sockaddr*>(&local), &length);
    const int32_t client = osqSocket(SOCK_STREAM);
    Addr to = loopback(ntohs(local.sin_port));
    // One thread can play both sides: the system completes the connection into the listener's
    // backlog, so connect returns before accept is called.
    ASSERT_EQ(tasklin::osqConnect(client, to.get()), 0);
    Addr peer(osqGetSockaddr());
    // The accepted connection gets an id of its own, separate from the listener's, and must be
    // closed as well.
    const int32_t served = tasklin::osqAccept(listener, peer.get());
    ASSERT_GT(served, 0);
    EXPECT_EQ(osqAddrGetAddr(peer.get()), kLoopback);
    EXPECT_EQ(tasklin::osqSend(client, "ping", 4, 0), 4);
    char buffer[8] = {};
    EXPECT_EQ(tasklin::osqRecv(served, buffer, sizeof buffer, 0), 4);
    EXPECT_STREQ(buffer, "ping");
    for (int32_t id : {served, client, listener}) {
        EXPECT_EQ(osqCloseSocket(id), 0);
    }
}
