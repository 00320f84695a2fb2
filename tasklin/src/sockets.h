// The socket table and the socket operations: library-internal side.
#pragma once

#include <cstdint>

#include "tasklin/sock.h"

namespace tasklin {

int32_t osqSocket(int32_t type);
STATUS osqCloseSocket(int32_t socketId);
STATUS osqBind(int32_t socketId, const sockaddr_in* address);
int32_t osqSendTo(int32_t socketId, const void* buffer, int32_t length, int32_t flags,
                  const sockaddr_in* destination);
int32_t osqRecvFrom(int32_t socketId, void* buffer, int32_t length, int32_t flags,
                    sockaddr_in* from);
int32_t osqSelectRead(int32_t socketId, const timeval* timeout);
STATUS osqGetHostName(char* buffer, int32_t length);
sockaddr_in* osqGetSockaddr();
void osqFreeSockaddr(sockaddr_in* address);
sockaddr_in* osqAddrName(const char* hostName);
sockaddr_in* osqAddrValue(uint32_t address);
uint16_t osqSetPort(sockaddr_in* address, uint16_t port);
uint16_t osqAddrGetPort(const sockaddr_in* address);
uint32_t osqAddrGetAddr(const sockaddr_in* address);
uint32_t osqInetAddr(const char* dotted);
int32_t osqValidateIPAddress(const char* hostName, uint32_t address);

STATUS osqListen(int32_t socketId, int32_t backlog);
/// The accepted connection as a new socket id (the peer into address when not null), or -1.
int32_t osqAccept(int32_t socketId, sockaddr_in* address);
STATUS osqConnect(int32_t socketId, const sockaddr_in* address);
int32_t osqSend(int32_t socketId, const void* buffer, int32_t length, int32_t flags);
int32_t osqRecv(int32_t socketId, void* buffer, int32_t length, int32_t flags);
/// The local host's first IPv4 address in network order, or all bits set.
uint32_t osqGetHostAddr();
/// The local address in dotted form into a buffer of at least 16 characters; 0 or -1.
STATUS osqGetHostAddrText(char* buffer);
/// The host's first IPv4 address in network order, or all bits set.
uint32_t osqHostAddrByName(const char* hostName);
/// A new address holding a dotted address, or null.
sockaddr_in* osqAddrDotted(const char* dotted);
/// The host name of the address; -1 when unknown or the buffer is shorter than 64. A longer
/// name is cut to the buffer, terminated.
STATUS osqGetHostNameByAddr(const sockaddr_in* address, char* buffer, int32_t length);

/// The system descriptor of an open socket id, or -1 (tests).
int osqDescriptorOf(int32_t socketId);

}  // namespace tasklin
