// Trace lines into the event ring, reported by the "Tracing" task to a callback or stdout.
#pragma once

#include <stdint.h>

#include "tasklin/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/// Receives each reported line (ending with a line feed) on the "Tracing" task.
typedef void (*OskReportCallback)(const char* line);

#define TASKLIN_PRINTF(f, a) __attribute__((format(printf, f, a)))

/// Starts the "Tracing" task when it does not run yet.
TASKLIN_API void oskInit(void);
/// Adds a line, whatever the report level.
TASKLIN_API void oskPrintf(const char* format, ...) TASKLIN_PRINTF(1, 2);
/// Adds a line when the report level is 2 or more.
TASKLIN_API void oskReportEvent(const char* format, ...) TASKLIN_PRINTF(1, 2);
/// Adds a line starting "\n*Urgent* " when the report level is 1 or more.
TASKLIN_API void oskReportUrgent(const char* format, ...) TASKLIN_PRINTF(1, 2);
/// Adds a line when the type shares a bit with the trace-type mask.
TASKLIN_API void oskTraceType(int32_t type, const char* format, ...) TASKLIN_PRINTF(2, 3);
/// 1 when the type shares a bit with the trace-type mask, else 0.
TASKLIN_API int32_t oskTracingType(int32_t type);
TASKLIN_API void oskSetTraceTypes(int32_t mask);
TASKLIN_API int32_t oskGetTraceTypes(void);
/// Sets the report level and drops the lines not reported yet.
TASKLIN_API void oskSetReportEventLevel(int32_t level);
TASKLIN_API int32_t oskGetReportEventLevel(void);
/// 1 when bit 0x8000 of the report level is set, else 0.
TASKLIN_API int32_t oskTimeStampEvents(void);
/// Non-zero: each new line starts with "@%08d (+%05d):   " (milliseconds, and since the
/// previous stamp).
TASKLIN_API void oskSetUseTimeStamps(unsigned char on);
TASKLIN_API unsigned char oskGetUseTimeStamps(void);
/// Sets the callback; null sends lines to standard output.
TASKLIN_API void oskSetReportCallback(OskReportCallback callback);
/// Drops every line not reported yet.
TASKLIN_API void oskClearEventRing(void);
/// Wakes the "Tracing" task.
TASKLIN_API void oskReportGo(void);
/// Non-zero drops the lines not reported yet; zero waits until every queued line has been
/// reported (at once when called on the "Tracing" task itself). Nothing before the task runs.
TASKLIN_API void oskReportSynchronous(int32_t flag);
/// Reports "Memory allocation failure occurred", at most once a minute.
TASKLIN_API void oskMemoryFailure(void);
/// Returns the pointer; for null, calls oskMemoryFailure first.
TASKLIN_API void* oskMemoryCheck(void* pointer);
/// Does nothing.
TASKLIN_API void oskDummyPrintf(const char* format, ...);

#ifdef __cplusplus
}
#endif
