// Every C function the library exports; each body runs guarded so no exception leaves it.
#include <cstdarg>

#include "guard.h"
#include "hooks.h"
#include "sem_record.h"
#include "task_table.h"
#include "tasklin/tasklin.h"
#include "trace_ring.h"

using tasklin::guarded;
using tasklin::guardedVoid;

extern "C" {

// Tasks and per-thread state.

int32_t taskSpawn(const char* name, int32_t priority, int32_t options, int32_t stackSize,
                  TASK_ENTRY entry, intptr_t arg1, intptr_t arg2, intptr_t arg3, intptr_t arg4,
                  intptr_t arg5, intptr_t arg6, intptr_t arg7, intptr_t arg8, intptr_t arg9,
                  intptr_t arg10) {
    return guarded<int32_t>(-1, [&] {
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

int32_t taskIdSelf(void) {
    return tasklin::taskIdSelf();
}

uint32_t tickGet(void) {
    return tasklin::tickNow();
}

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

STATUS semFlush(SEM_ID sem) {
    return guarded<STATUS>(-1, [&] { return tasklin::semGive(sem); });
}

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
    va_start(args, format);
    guardedVoid([&] { tasklin::printfV(format, args); });
    va_end(args);
}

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

void oskSetReportEventLevel(int32_t level) {
    guardedVoid([&] { tasklin::oskSetReportEventLevel(level); });
}

int32_t oskGetReportEventLevel(void) {
    return tasklin::oskGetReportEventLevel();
}

int32_t oskTimeStampEvents(void) {
    return tasklin::oskTimeStampEvents();
}

void oskSetUseTimeStamps(unsigned char on) {
    tasklin::oskSetUseTimeStamps(on);
}

unsigned char oskGetUseTimeStamps(void) {
    return tasklin::oskGetUseTimeStamps();
}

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
    return guarded<void*>(pointer, [&] { return tasklin::oskMemoryCheck(pointer); });
}

void oskDummyPrintf(const char* /*format*/, ...) {}

}  // extern "C"
