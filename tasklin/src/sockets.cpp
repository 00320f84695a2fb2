// Datagram sockets on BSD sockets: small ids into a table of system descriptors.
#include "sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hooks.h"
#include "posix.h"
#include "report.h"

namespace tasklin {
namespace {

// Gives callers small integer ids for IPv4 sockets and runs bind, send, receive, accept and
// connect on the descriptor behind an id, beside helpers that build, read and resolve IPv4
// addresses. osqSocket and osqAccept enter a descriptor into one table under a mutex. An operation
// then holds a SocketUse for its whole run, which pins the entry while the mutex itself is free
// for other threads. osqCloseSocket takes the id out of service at once, and whichever side leaves
// last closes the descriptor. The address helpers differ in byte order, so a value from one must
// be matched to what the next expects.
constexpr int32_t kSockets = 256;  // ids 1..255

// An entry stays taken while an operation uses its descriptor, so a close on another thread
// never lets the number be reused under a running receive: the close shuts the socket down at
// once (which ends a blocked receive) and the last user closes the descriptor.
struct SocketEntry {
    // Cleared by the close itself, so new operations are refused even while old ones still hold
    // the descriptor.
    int32_t inUse;
    int fd;
    int32_t users;
    // Set when a close finds running uses; it keeps takeEntry off the entry until the last of them
    // has cleared it.
    int32_t closing;
    // Goes up at open and again at close, and survives the clearing of the entry: opened as 1,
    // closed as 2, reopened as 3, so a use that began at 1 can tell.
    uint32_t generation;
};

// Guards all fields of the table. It is not recursive and is not held across a wait for data.
std::mutex tableLock;
SocketEntry table[kSockets];

// Takes the error as an argument so that a caller can save errno before other calls change it.
// EINVAL, 22 on Linux, prints as "Error 22 0x00000016".
void reportError(const char* operation, int error) {
    reportFormatted("%s - Error %d 0x%08x", operation, error, static_cast<unsigned>(error));
}

/// A negative length is refused as a failed call, before anything is sent or received: a
/// receive of nothing would still consume the waiting datagram.
bool lengthRefused(const char* operation, int32_t length) {
    // Zero passes. Callers cast the length to size_t afterwards, where -1 would turn into the
    // largest possible size.
    if (length >= 0) {
        return false;
    }
    reportError(operation, EINVAL);
    return true;
}

/// An operation's use of a socket id.
class SocketUse {
public:
    explicit SocketUse(int32_t id) : id_(id) {
        if (id < 1 || id >= kSockets) {
            return;
        }
        std::lock_guard<std::mutex> hold(tableLock);
        SocketEntry& e = table[id];
        // A closed id leaves fd_ at -1, so ok() is false and the destructor has no count to give
        // back.
        if (e.inUse) {
            ++e.users;
            fd_ = e.fd;
            generation_ = e.generation;
        }
    }
    ~SocketUse() {
        if (fd_ < 0) {
            return;
        }
        int fdToClose = -1;
        {
            std::lock_guard<std::mutex> hold(tableLock);
            SocketEntry& e = table[id_];
            // Only the last use of a closed entry gets past this test; with two receives running
            // at the close, the first to end just lowers the count to 1.
            if (--e.users == 0 && e.closing) {
                fdToClose = e.fd;
                // Clearing the entry would restart the generation at 0 and could make an old value
                // match again, so it is carried over.
                const uint32_t generation = e.generation;
                e = SocketEntry{};
                e.fd = -1;
                e.generation = generation;
            }
        }
        // The system close runs after the lock is released. The entry may already serve a new
        // socket by then, which is why the descriptor was copied out first.
        if (fdToClose >= 0) {
            ::close(fdToClose);
        }
    }
    SocketUse(const SocketUse&) = delete;
    SocketUse& operator=(const SocketUse&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    /// True when the id was closed since this use began.
    bool closedMeanwhile() const {
        std::lock_guard<std::mutex> hold(tableLock);
        const SocketEntry& e = table[id_];
        return !e.inUse || e.generation != generation_;
    }

private:
    int32_t id_;
    int fd_ = -1;
    uint32_t generation_ = 0;
};

/// Takes a free entry for a descriptor: the new id, or -1 when the table is full.
int32_t takeEntry(int fd) {
    std::lock_guard<std::mutex> hold(tableLock);
    for (int32_t id = 1; id < kSockets; ++id) {
        SocketEntry& e = table[id];
        // An entry that is closed but still has users is passed over, since its descriptor field
        // is still needed by the last of them.
        if (!e.inUse && !e.closing) {
            e.inUse = 1;
            e.fd = fd;
            e.users = 0;
            ++e.generation;
            return id;
        }
    }
    return -1;
}

// Expects network order and leaves the port 0. The memory comes from calloc, so it must go back
// through osqFreeSockaddr; null means no memory.
sockaddr_in* newAddress(uint32_t networkAddress) {
    auto* a = static_cast<sockaddr_in*>(std::calloc(1, sizeof(sockaddr_in)));
    if (a != nullptr) {
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = networkAddress;
    }
    return a;
}

/// The first IPv4 address of a name in network order; false when it has none.
bool firstAddress(const char* name, uint32_t* out) {
    // On failure the output is left untouched, so callers with an uninitialized variable must test
    // the result before reading it.
    if (name == nullptr) {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || list == nullptr) {
        return false;
    }
    *out = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    return true;
}

// Null becomes -1, which poll takes as no limit. Microseconds round up so that a short wait does
// not become a mere check: 2 s and 1500 us give 2000 + 2499 / 1000 = 2002 ms. Negative times
// become 0 and long ones stop at the largest int.
int timeoutMs(const timeval* tv) {
    if (tv == nullptr) {
        return -1;
    }
    const int64_t ms = static_cast<int64_t>(tv->tv_sec) * 1000 + (tv->tv_usec + 999) / 1000;
    return ms < 0 ? 0 : (ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms));
}

}  // namespace

int32_t osqSocket(int32_t type) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // From here the table owns the descriptor; if it is full, the descriptor is closed below and
    // the caller sees -1.
    const int32_t id = takeEntry(fd);
    if (id < 0) {
        ::close(fd);
    }
    return id;
}

STATUS osqCloseSocket(int32_t socketId) {
    if (socketId < 0 || socketId >= kSockets) {
        return -1;  // no entry at all; entry 0 is one that is never open
    }
    int fdToClose = -1;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        SocketEntry& e = table[socketId];
        if (!e.inUse) {
            // Never a system close of a cleared entry: that would close descriptor 0.
            reportFormatted("osqCloseSocket - error %d 0x%08x", EBADF,
                            static_cast<unsigned>(EBADF));
            return -1;
        }
        // Must happen before the shutdown: a receive woken by it then finds the id closed and ends
        // quietly.
        e.inUse = 0;
        ++e.generation;
        ::shutdown(e.fd, SHUT_RDWR);  // wakes a receive blocked on it in another thread
        // With no users the entry is free for reuse as soon as the lock is released; otherwise the
        // last SocketUse closes the descriptor.
        if (e.users == 0) {
            fdToClose = e.fd;
            e.fd = -1;
        } else {
            e.closing = 1;
        }
    }
    // A failed system close is reported, but the id is already gone and must not be closed again.
    if (fdToClose >= 0 && ::close(fdToClose) != 0) {
        const int error = errno;
        reportFormatted("osqCloseSocket - error %d 0x%08x", error, static_cast<unsigned>(error));
        return -1;
    }
    return 0;
}

STATUS osqBind(int32_t socketId, const sockaddr_in* address) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    if (::bind(use.fd(), reinterpret_cast<const sockaddr*>(address), sizeof(sockaddr_in)) != 0) {
        reportError("osqBind", errno);
        return -1;
    }
    return 0;
}

int32_t osqSendTo(int32_t socketId, const void* buffer, int32_t length, int32_t flags,
                  const sockaddr_in* destination) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    if (lengthRefused("osqSendTo", length)) {
        return -1;
    }
    // A null destination goes with length 0, which sends to the connected peer. MSG_NOSIGNAL turns
    // a broken stream into an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = ::sendto(use.fd(), buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(destination),
                               destination != nullptr ? sizeof(sockaddr_in) : 0);
    if (n < 0) {
        reportError("osqSendTo", errno);
        return -1;
    }
    return static_cast<int32_t>(n);
}

int32_t osqRecvFrom(int32_t socketId, void* buffer, int32_t length, int32_t flags,
                    sockaddr_in* from) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    if (lengthRefused("osqRecvFrom", length)) {
        return -1;
    }
    socklen_t fromLength = sizeof(sockaddr_in);
    ssize_t n;
    int error = 0;
    {
        // Declared after the use, so the window ends first and the descriptor stays pinned
        // throughout the wait.
        CancelWindow window;
        n = ::recvfrom(use.fd(), buffer, static_cast<size_t>(length), flags,
                       reinterpret_cast<sockaddr*>(from), from != nullptr ? &fromLength : nullptr);
        // Saved inside the block because the window's destructor and the locking in
        // closedMeanwhile could change errno.
        error = errno;
    }
    // Data that arrived before the close is still delivered. A zero after a close comes from the
    // shutdown, while on an open datagram socket it is an empty datagram.
    if (use.closedMeanwhile() && n <= 0) {
        return -1;  // ended by a close on another thread: no report
    }
    if (n < 0) {
        reportError("osqRecvFrom", error);
        return -1;
    }
    return static_cast<int32_t>(n);
}

int32_t osqSelectRead(int32_t socketId, const timeval* timeout) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    pollfd p{};
    p.fd = use.fd();
    p.events = POLLIN;
    const int ms = timeoutMs(timeout);
    // Fixed once before the loop, so interruptions do not lengthen the total wait: a 500 ms
    // timeout interrupted after 200 ms goes on for about 300. It is used only for positive
    // timeouts.
    const timespec deadline = deadlineAfter(CLOCK_MONOTONIC, ms < 0 ? 0 : ms);
    CancelWindow window;
    for (;;) {
        int wait = ms;
        if (ms > 0) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const int64_t left =
                (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
            // A deadline that has passed gives 0, a last check; a negative value would make poll
            // wait forever.
            wait = left < 0 ? 0 : static_cast<int>(left);
        }
        const int rc = ::poll(&p, 1, wait);
        if (rc < 0 && errno == EINTR) {
            continue;  // a pause of the task, not an error
        }
        if (rc > 0 && use.closedMeanwhile()) {
            return -1;  // woken by a close on another thread: nothing to read
        }
        // Error and hang-up events count as readable too, since poll returns them unasked; the
        // receive that follows then gets the actual error.
        return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
    }
}

STATUS osqGetHostName(char* buffer, int32_t length) {
    { std::lock_guard<std::mutex> hold(tableLock); }
    if (buffer == nullptr || length <= 0) {
        return -1;
    }
    if (::gethostname(buffer, static_cast<size_t>(length)) != 0) {
        buffer[0] = '\0';
        return -1;
    }
    // gethostname need not terminate a name that it cuts, so the last byte is set here.
    buffer[length - 1] = '\0';
    return 0;
}

sockaddr_in* osqGetSockaddr() {
    return newAddress(0);
}

void osqFreeSockaddr(sockaddr_in* address) {
    std::free(address);
}

sockaddr_in* osqAddrName(const char* hostName) {
    uint32_t address;
    if (!firstAddress(hostName, &address)) {
        return nullptr;
    }
    return newAddress(address);
}

// Takes host order, unlike newAddress: 0x7F000001 is 127.0.0.1.
sockaddr_in* osqAddrValue(uint32_t address) {
    return newAddress(htonl(address));
}

// Returns the port in network order even when there is no address to store it in, so it also
// serves as a plain conversion.
uint16_t osqSetPort(sockaddr_in* address, uint16_t port) {
    const uint16_t network = htons(port);
    if (address != nullptr) {
        address->sin_port = network;
    }
    return network;
}

uint16_t osqAddrGetPort(const sockaddr_in* address) {
    return address != nullptr ? ntohs(address->sin_port) : 0;
}

uint32_t osqAddrGetAddr(const sockaddr_in* address) {
    return address != nullptr ? ntohl(address->sin_addr.s_addr) : 0;
}

// Answers in host order, ready for osqAddrValue, whereas osqHostAddrByName answers in network
// order. Text that does not parse gives all bits set.
uint32_t osqInetAddr(const char* dotted) {
    in_addr a{};
    if (dotted == nullptr || inet_aton(dotted, &a) == 0) {
        return 0xFFFFFFFFu;
    }
    return ntohl(a.s_addr);
}

int32_t osqValidateIPAddress(const char* hostName, uint32_t address) {
    if (hostName == nullptr) {
        return 0;
    }
    in_addr dotted{};
    // Dotted text is settled here without asking the resolver; the address to compare is in host
    // order.
    if (inet_aton(hostName, &dotted) != 0) {
        return ntohl(dotted.s_addr) == address ? 1 : 0;  // an address is checked as it is
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &list) != 0) {
        return 0;
    }
    int32_t found = 0;
    int listed = 0;
    // Looks at no more than 257 addresses, so a match further down the list is not found.
    for (const addrinfo* a = list; a != nullptr && listed < 257; a = a->ai_next, ++listed) {
        if (ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr) == address) {
            found = 1;
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

STATUS osqListen(int32_t socketId, int32_t backlog) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    if (::listen(use.fd(), backlog) != 0) {
        reportError("osqListen", errno);
        return -1;
    }
    return 0;
}

int32_t osqAccept(int32_t socketId, sockaddr_in* address) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    socklen_t length = sizeof(sockaddr_in);
    int fd;
    {
        CancelWindow window;
        fd = ::accept4(use.fd(), reinterpret_cast<sockaddr*>(address),
                       address != nullptr ? &length : nullptr, SOCK_CLOEXEC);
    }
    if (fd < 0) {
        // A close of the listening id on another thread also ends the accept; that is an expected
        // end and goes unreported.
        if (!use.closedMeanwhile()) {
            reportError("osqAccept", errno);
        }
        return -1;
    }
    // The connection gets an entry of its own, independent of the listening id, and needs its own
    // osqCloseSocket. With a full table it is closed at once and the peer is dropped.
    const int32_t id = takeEntry(fd);
    if (id < 0) {
        ::close(fd);
    }
    return id;
}

STATUS osqConnect(int32_t socketId, const sockaddr_in* address) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    if (::connect(use.fd(), reinterpret_cast<const sockaddr*>(address), sizeof(sockaddr_in)) != 0) {
        reportError("osqConnect", errno);
        return -1;
    }
    return 0;
}

int32_t osqSend(int32_t socketId, const void* buffer, int32_t length, int32_t flags) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    if (lengthRefused("osqSend", length)) {
        return -1;
    }
    const ssize_t n = ::send(use.fd(), buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    if (n < 0) {
        reportError("osqSend", errno);
        return -1;
    }
    return static_cast<int32_t>(n);
}

int32_t osqRecv(int32_t socketId, void* buffer, int32_t length, int32_t flags) {
    SocketUse use(socketId);
    if (!use.ok()) {
        return -1;
    }
    if (lengthRefused("osqRecv", length)) {
        return -1;
    }
    ssize_t n;
    int error;
    {
        CancelWindow window;
        n = ::recv(use.fd(), buffer, static_cast<size_t>(length), flags);
        error = errno;
    }
    if (n < 0) {
        if (!use.closedMeanwhile()) {
            reportError("osqRecv", error);
        }
        return -1;
    }
    return static_cast<int32_t>(n);
}

uint32_t osqGetHostAddr() {
    char name[101] = {};
    // One byte less than the array is offered, so the zero at the end stays even when the name
    // fills the rest.
    if (::gethostname(name, 100) != 0) {
        return 0xFFFFFFFFu;
    }
    uint32_t address;
    return firstAddress(name, &address) ? address : 0xFFFFFFFFu;
}

STATUS osqGetHostAddrText(char* buffer) {
    if (buffer == nullptr) {
        return -1;
    }
    const uint32_t address = osqGetHostAddr();
    if (address == 0xFFFFFFFFu) {
        return -1;
    }
    in_addr a{};
    // No swap: osqGetHostAddr already answers in the network order that in_addr holds.
    a.s_addr = address;
    return inet_ntop(AF_INET, &a, buffer, INET_ADDRSTRLEN) != nullptr ? 0 : -1;
}

uint32_t osqHostAddrByName(const char* hostName) {
    uint32_t address;
    return firstAddress(hostName, &address) ? address : 0xFFFFFFFFu;
}

sockaddr_in* osqAddrDotted(const char* dotted) {
    in_addr a{};
    if (dotted == nullptr || inet_aton(dotted, &a) == 0) {
        return nullptr;
    }
    // inet_aton already yields network order, so the value is passed on as it is.
    return newAddress(a.s_addr);
}

STATUS osqGetHostNameByAddr(const sockaddr_in* address, char* buffer, int32_t length) {
    if (address == nullptr || buffer == nullptr || length < 64) {
        return -1;
    }
    // Only the address is copied, so the caller's family and port have no influence on the lookup.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = address->sin_addr;
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail instead of coming back as dotted text.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0) {
        return -1;
    }
    std::snprintf(buffer, static_cast<size_t>(length), "%s", host);
    return 0;
}

int osqDescriptorOf(int32_t socketId) {
    if (socketId < 1 || socketId >= kSockets) {
        return -1;
    }
    std::lock_guard<std::mutex> hold(tableLock);
    // This takes no use of the entry, so the descriptor may be closed by another thread as soon as
    // it is returned.
    return table[socketId].inUse ? table[socketId].fd : -1;
}

}  // namespace tasklin
