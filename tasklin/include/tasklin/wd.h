// Watchdog timers of the kernel interface: a routine called once when a delay in ticks passed.
#pragma once

#include <stdint.h>

#include "tasklin/export.h"
#include "tasklin/task.h"

#ifdef __cplusplus
extern "C" {
#endif

/// A timer id: bits 24-31 an incarnation that tells a stale id, bits 0-23 the slot.
typedef uint32_t WD_ID;

/// Routine of a timer; the parameter is pointer-sized.
typedef void (*WD_ROUTINE)(intptr_t parameter);

/// A new timer, not started; 0 when none can be made.
TASKLIN_API WD_ID wdCreate(void);
/// Starts (or restarts) a timer: the routine runs once on the library's timer task when the
/// delay has passed, with the timer lock held (it may call these functions itself). -1 for an
/// invalid or stale id.
TASKLIN_API STATUS wdStart(WD_ID timer, int32_t delay, WD_ROUTINE routine, intptr_t parameter);
/// Stops a started timer; a timer not started is left as it is. -1 for an invalid id.
TASKLIN_API STATUS wdCancel(WD_ID timer);
/// Frees a timer. -1 for an invalid id.
TASKLIN_API STATUS wdDelete(WD_ID timer);

#ifdef __cplusplus
}
#endif
