// The event ring and its "Tracing" task: library-internal side of the trace functions.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "tasklin/trace.h"

namespace tasklin {

constexpr int32_t kRingSlots = 2000;
constexpr int32_t kLineSize = 500;
/// Column at which a line's text starts when it carries a time stamp.
constexpr int32_t kStampedTextStart = 21;

void oskInit();
void printfV(const char* format, va_list args);
void reportEventV(const char* format, va_list args);
void reportUrgentV(const char* format, va_list args);
void reportUrgent(const char* format, ...) __attribute__((format(printf, 1, 2)));
void traceTypeV(int32_t type, const char* format, va_list args);
int32_t oskTracingType(int32_t type);
void oskSetTraceTypes(int32_t mask);
int32_t oskGetTraceTypes();
void oskSetReportEventLevel(int32_t level);
int32_t oskGetReportEventLevel();
int32_t oskTimeStampEvents();
void oskSetUseTimeStamps(unsigned char on);
unsigned char oskGetUseTimeStamps();
void oskSetReportCallback(OskReportCallback callback);
void oskClearEventRing();
void oskReportGo();
void oskReportSynchronous(int32_t flag);
void oskMemoryFailure();
void* oskMemoryCheck(void* pointer);

/// The "Tracing" task's id, -1 before it runs.
int32_t tracingTaskId();
/// Lines waiting in the ring.
int32_t pendingLines();

}  // namespace tasklin
