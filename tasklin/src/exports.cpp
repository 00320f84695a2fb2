// Every C function the library exports; each body runs guarded so no exception leaves it.
#include <cstdarg>

#include "guard.h"
#include "hooks.h"
#include "msg_queue.h"
#include "sem_record.h"
#include "sockets.h"
#include "task_table.h"
#include "tasklin/tasklin.h"
#include "trace_ring.h"
#include "watchdog.h"

using tasklin::guarded;
using tasklin::guardedVoid;

extern "C" {

// Tasks and per-thread state.

int32_t taskSpawn(const char* name, int32_t priority, int32_t options, int32_t stackSize,
                  TASK_ENTRY entry, intptr_t arg1, intptr_t arg2, intptr_t arg3, intptr_t arg4,
                  intptr_t arg5, intptr_t arg6, intptr_t arg7, intptr_t arg8, intptr_t arg9,
                  intptr_t arg10) {
    return guarded<int32_t>(-1, [&] {
        // arg1 lands in args[0] and arg10 in args[9]. The array ends with this call, so the values
        // must be copied before the new thread relies on them.
        const intptr_t args[10] = {arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8, arg9, arg10};
        return tasklin::taskSpawn(name, priority, options, stackSize, entry, args);
    });
}

STATUS taskDelete(int32_t tid) {
    return guarded<STATUS>(-1, [&] { return tasklin::taskDelete(tid); });
}

STATUS taskDelay(int32_t ticks) {
    return guarded<STATUS>(-1, [&] { return tasklin::taskDelay(ticks); });
}

// Runs without the guard, so the function behind it must not throw: an exception would cross the C
// boundary into the caller.
int32_t taskIdSelf(void) {
    return tasklin::taskIdSelf();
}

// Take differences in uint32_t so they survive the wrap: from 4294967290 to 4 is 4 - 4294967290 =
// 10 ms.
uint32_t tickGet(void) {
    return tasklin::tickNow();
}

// Fixed because a tick is a millisecond throughout: taskDelay(sysClkRateGet() / 2) sleeps 500 ms.
int32_t sysClkRateGet(void) {
    return 1000;
}

void oskInitTls(void) {
    tasklin::oskInitTls();
}

void* oskGetThreadHandle(int32_t tid) {
    return guarded<void*>(nullptr, [&] { return tasklin::oskGetThreadHandle(tid); });
}

// Semaphores.

SEM_ID semBCreatez(int32_t options, int32_t initial) {
    return guarded<SEM_ID>(nullptr, [&] { return tasklin::semBCreatez(options, initial); });
}

// The file text must outlive the semaphore's time in the debug list; a string literal such as
// __FILE__ does.
SEM_ID semBCreateX(const char* file, int32_t line, int32_t options, int32_t initial) {
    return guarded<SEM_ID>(nullptr,
                           [&] { return tasklin::semBCreateX(file, line, options, initial); });
}

SEM_ID semMCreatez(int32_t options) {
    return guarded<SEM_ID>(nullptr, [&] { return tasklin::semMCreatez(options); });
}

SEM_ID semMCreateX(const char* file, int32_t line, int32_t options) {
    return guarded<SEM_ID>(nullptr, [&] { return tasklin::semMCreateX(file, line, options); });
}

STATUS semTake(SEM_ID sem, int32_t timeout) {
    return guarded<STATUS>(-1, [&] { return tasklin::semTake(sem, timeout); });
}

STATUS semGive(SEM_ID sem) {
    return guarded<STATUS>(-1, [&] { return tasklin::semGive(sem); });
}

// Forwards to semGive, so it does not release every waiter: with three threads waiting on a binary
// semaphore, one call lets one through.
STATUS semFlush(SEM_ID sem) {
    return guarded<STATUS>(-1, [&] { return tasklin::semGive(sem); });
}

// After -1 for a mutex still held or awaited elsewhere the id stays valid, and the caller still
// has to delete it later.
STATUS semDelete(SEM_ID sem) {
    return guarded<STATUS>(-1, [&] { return tasklin::semDelete(sem); });
}

void semShow(void) {
    guardedVoid([] { tasklin::semShow(); });
}

void addSem(SEM_ID sem) {
    guardedVoid([&] { tasklin::addSem(sem); });
}

void remSem(SEM_ID sem) {
    guardedVoid([&] { tasklin::remSem(sem); });
}

STATUS lockSem(void) {
    return guarded<STATUS>(-1, [] { return tasklin::lockSem(); });
}

STATUS unlockSem(void) {
    return guarded<STATUS>(-1, [] { return tasklin::unlockSem(); });
}

STATUS semCleanLock(void) {
    return guarded<STATUS>(-1, [] { return tasklin::semCleanLock(); });
}

// Tracing.

void oskInit(void) {
    guardedVoid([] { tasklin::oskInit(); });
}

void oskPrintf(const char* format, ...) {
    va_list args;
    // va_start has to stand here, not in the lambda, which is a function of its own without the
    // variadic arguments.
    va_start(args, format);
    guardedVoid([&] { tasklin::printfV(format, args); });
    // Placed after the guarded call, not inside it, so the list is also ended when the body threw.
    va_end(args);
}

// The report level is not tested here, and the caller has evaluated the arguments even when the
// line is dropped. Where they are costly, check oskGetReportEventLevel first.
void oskReportEvent(const char* format, ...) {
    va_list args;
    va_start(args, format);
    guardedVoid([&] { tasklin::reportEventV(format, args); });
    va_end(args);
}

void oskReportUrgent(const char* format, ...) {
    va_list args;
    va_start(args, format);
    guardedVoid([&] { tasklin::reportUrgentV(format, args); });
    va_end(args);
}

// With mask 4, type 6 adds its line (6 & 4 = 4) and type 2 does not (2 & 4 = 0); type 0 matches no
// mask.
void oskTraceType(int32_t type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    guardedVoid([&] { tasklin::traceTypeV(type, format, args); });
    va_end(args);
}

int32_t oskTracingType(int32_t type) {
    return tasklin::oskTracingType(type);
}

void oskSetTraceTypes(int32_t mask) {
    tasklin::oskSetTraceTypes(mask);
}

int32_t oskGetTraceTypes(void) {
    return tasklin::oskGetTraceTypes();
}

// Setting even the same level drops queued lines; call oskReportSynchronous(0) first to have them
// reported.
void oskSetReportEventLevel(int32_t level) {
    guardedVoid([&] { tasklin::oskSetReportEventLevel(level); });
}

int32_t oskGetReportEventLevel(void) {
    return tasklin::oskGetReportEventLevel();
}

// The bit is part of the level's value, so level 0x8000 alone (32768) also passes the "1 or more"
// and "2 or more" tests.
int32_t oskTimeStampEvents(void) {
    return tasklin::oskTimeStampEvents();
}

void oskSetUseTimeStamps(unsigned char on) {
    tasklin::oskSetUseTimeStamps(on);
}

unsigned char oskGetUseTimeStamps(void) {
    return tasklin::oskGetUseTimeStamps();
}

// The callback runs on another thread than the code that traced the line, so data it shares with
// that code needs its own locking.
void oskSetReportCallback(OskReportCallback callback) {
    tasklin::oskSetReportCallback(callback);
}

void oskClearEventRing(void) {
    guardedVoid([] { tasklin::oskClearEventRing(); });
}

void oskReportGo(void) {
    guardedVoid([] { tasklin::oskReportGo(); });
}

void oskReportSynchronous(int32_t flag) {
    guardedVoid([&] { tasklin::oskReportSynchronous(flag); });
}

void oskMemoryFailure(void) {
    guardedVoid([] { tasklin::oskMemoryFailure(); });
}

void* oskMemoryCheck(void* pointer) {
    // The fallback is the pointer itself, not null, so a failure while reporting cannot lose the
    // caller's allocation.
    return guarded<void*>(pointer, [&] { return tasklin::oskMemoryCheck(pointer); });
}

void oskDummyPrintf(const char* /*format*/, ...) {}

// Message queues.

MSG_Q_ID msgQCreate(int32_t maxMessages, int32_t maxLength, int32_t options) {
    return guarded<MSG_Q_ID>(nullptr,
                             [&] { return tasklin::msgQCreate(maxMessages, maxLength, options); });
}

STATUS msgQDelete(MSG_Q_ID queue) {
    return guarded<STATUS>(-1, [&] { return tasklin::msgQDelete(queue); });
}

STATUS msgQSend(MSG_Q_ID queue, const void* buffer, int32_t length) {
    return guarded<STATUS>(-1, [&] { return tasklin::msgQSend(queue, buffer, length); });
}

// A 100-byte message read with bufferLength 40 answers 40, and the other 60 bytes are gone. Test
// for a result below 0, since 0 is an empty message.
int32_t msgQReceive(MSG_Q_ID queue, void* buffer, int32_t bufferLength, int32_t timeout) {
    return guarded<int32_t>(
        -1, [&] { return tasklin::msgQReceive(queue, buffer, bufferLength, timeout); });
}

// The count can be outdated on return when other threads use the queue; to poll, call msgQReceive
// with time-out 0 instead.
int32_t msgQNumMsgs(MSG_Q_ID queue) {
    return guarded<int32_t>(-1, [&] { return tasklin::msgQNumMsgs(queue); });
}

// Watchdog timers.

WD_ID wdCreate(void) {
    // WD_ID is unsigned, so failure is 0 here instead of the -1 used elsewhere.
    return guarded<WD_ID>(0, [] { return tasklin::wdCreate(); });
}

// Id 0x03000005 means slot 5 in incarnation 3. Whatever parameter points to must live until the
// routine has run or the timer is cancelled.
STATUS wdStart(WD_ID timer, int32_t delay, WD_ROUTINE routine, intptr_t parameter) {
    return guarded<STATUS>(-1, [&] { return tasklin::wdStart(timer, delay, routine, parameter); });
}

STATUS wdCancel(WD_ID timer) {
    return guarded<STATUS>(-1, [&] { return tasklin::wdCancel(timer); });
}

STATUS wdDelete(WD_ID timer) {
    return guarded<STATUS>(-1, [&] { return tasklin::wdDelete(timer); });
}

// Datagram sockets.

int32_t osqSocket(int32_t type) {
    return guarded<int32_t>(-1, [&] { return tasklin::osqSocket(type); });
}

STATUS osqCloseSocket(int32_t socketId) {
    return guarded<STATUS>(-1, [&] { return tasklin::osqCloseSocket(socketId); });
}

STATUS osqBind(int32_t socketId, const struct sockaddr_in* address) {
    return guarded<STATUS>(-1, [&] { return tasklin::osqBind(socketId, address); });
}

int32_t osqSendTo(int32_t socketId, const void* buffer, int32_t length, int32_t flags,
                  const struct sockaddr_in* destination) {
    return guarded<int32_t>(
        -1, [&] { return tasklin::osqSendTo(socketId, buffer, length, flags, destination); });
}

// On a datagram socket 0 is an empty datagram, not a failure.
int32_t osqRecvFrom(int32_t socketId, void* buffer, int32_t length, int32_t flags,
                    struct sockaddr_in* from) {
    return guarded<int32_t>(
        -1, [&] { return tasklin::osqRecvFrom(socketId, buffer, length, flags, from); });
}

// Compare the result with 1: the error value -1 is non-zero too and would pass a plain truth test.
int32_t osqSelectRead(int32_t socketId, const struct timeval* timeout) {
    return guarded<int32_t>(-1, [&] { return tasklin::osqSelectRead(socketId, timeout); });
}

STATUS osqGetHostName(char* buffer, int32_t length) {
    return guarded<STATUS>(-1, [&] { return tasklin::osqGetHostName(buffer, length); });
}

struct sockaddr_in* osqGetSockaddr(void) {
    return guarded<sockaddr_in*>(nullptr, [] { return tasklin::osqGetSockaddr(); });
}

void osqFreeSockaddr(struct sockaddr_in* address) {
    tasklin::osqFreeSockaddr(address);
}

struct sockaddr_in* osqAddrName(const char* hostName) {
    return guarded<sockaddr_in*>(nullptr, [&] { return tasklin::osqAddrName(hostName); });
}

struct sockaddr_in* osqAddrValue(uint32_t address) {
    return guarded<sockaddr_in*>(nullptr, [&] { return tasklin::osqAddrValue(address); });
}

// Port 5000 is 0x1388; on a little-endian machine the answer is 0x8813 (34835). Passing that back
// in would swap the bytes again.
uint16_t osqSetPort(struct sockaddr_in* address, uint16_t port) {
    return tasklin::osqSetPort(address, port);
}

uint16_t osqAddrGetPort(const struct sockaddr_in* address) {
    return tasklin::osqAddrGetPort(address);
}

uint32_t osqAddrGetAddr(const struct sockaddr_in* address) {
    return tasklin::osqAddrGetAddr(address);
}

// The failure value equals the IPv4 broadcast address, so the result cannot tell the two apart.
uint32_t osqInetAddr(const char* dotted) {
    return tasklin::osqInetAddr(dotted);
}

int32_t osqValidateIPAddress(const char* hostName, uint32_t address) {
    // The fallback is 0, not -1, because callers may read the result as a truth value: a check
    // that failed must not count as a match.
    return guarded<int32_t>(0, [&] { return tasklin::osqValidateIPAddress(hostName, address); });
}

// Answers 0 even for an id that is not open, so success says nothing about the socket.
int32_t osqSetTosBits(int32_t /*socketId*/, int32_t /*bits*/) {
    return 0;
}

}  // extern "C"
