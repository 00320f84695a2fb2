// Datagram sockets with small integer ids, IPv4 socket addresses and host-name helpers.
#pragma once

#include <stdint.h>

#include "tasklin/export.h"
#include "tasklin/task.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sockaddr_in;
struct timeval;

/// A socket of the given type (2 datagram, 1 stream) in the Internet family: id 1..255, or -1.
TASKLIN_API int32_t osqSocket(int32_t type);
/// Closes a socket; a receive or readability wait blocked on it in another thread ends with -1.
/// -1 (with a report) for an id that is not open.
TASKLIN_API STATUS osqCloseSocket(int32_t socketId);
/// Binds the socket to the address; 0, or -1 with a report (-1 without one for a bad id).
TASKLIN_API STATUS osqBind(int32_t socketId, const struct sockaddr_in* address);
/// Bytes sent, or -1 with a report (a negative length fails without sending).
TASKLIN_API int32_t osqSendTo(int32_t socketId, const void* buffer, int32_t length, int32_t flags,
                              const struct sockaddr_in* destination);
/// Bytes received (the sender into from when it is not null), or -1; -1 without a report when
/// the socket was closed meanwhile.
TASKLIN_API int32_t osqRecvFrom(int32_t socketId, void* buffer, int32_t length, int32_t flags,
                                struct sockaddr_in* from);
/// 1 when readable, 0 at the time-out (null waits without limit), -1 on error or a bad id.
TASKLIN_API int32_t osqSelectRead(int32_t socketId, const struct timeval* timeout);
/// The local host name, always terminated; 0 or -1.
TASKLIN_API STATUS osqGetHostName(char* buffer, int32_t length);
/// A new zeroed IPv4 address (family set); free with osqFreeSockaddr. Null without memory.
TASKLIN_API struct sockaddr_in* osqGetSockaddr(void);
/// Frees an address made by this library; null is ignored.
TASKLIN_API void osqFreeSockaddr(struct sockaddr_in* address);
/// A new address holding the host's first IPv4 address (port 0), or null; free it with
/// osqFreeSockaddr.
TASKLIN_API struct sockaddr_in* osqAddrName(const char* hostName);
/// A new address holding an IPv4 address given in host order, or null; free it with
/// osqFreeSockaddr.
TASKLIN_API struct sockaddr_in* osqAddrValue(uint32_t address);
/// Stores a port given in host order; answers it in network order.
TASKLIN_API uint16_t osqSetPort(struct sockaddr_in* address, uint16_t port);
/// The port in host order.
TASKLIN_API uint16_t osqAddrGetPort(const struct sockaddr_in* address);
/// The IPv4 address in host order.
TASKLIN_API uint32_t osqAddrGetAddr(const struct sockaddr_in* address);
/// A dotted address in host order; all bits set for a text that is not an address.
TASKLIN_API uint32_t osqInetAddr(const char* dotted);
/// 1 when the host name (or dotted address) stands for the given host-order address, else 0.
/// A dotted name is compared as it is, without a lookup. A name is looked up forward only: this
/// is no proof of who a peer is.
TASKLIN_API int32_t osqValidateIPAddress(const char* hostName, uint32_t address);
/// Accepted and ignored; 0.
TASKLIN_API int32_t osqSetTosBits(int32_t socketId, int32_t bits);

#ifdef __cplusplus
}
#endif
