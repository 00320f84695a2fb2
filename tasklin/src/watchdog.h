// The watchdog pool, the timer wheel and the timer task: library-internal side.
#pragma once

#include <cstdint>

#include "tasklin/wd.h"

namespace tasklin {

WD_ID wdCreate();
STATUS wdStart(WD_ID timer, int32_t delay, WD_ROUTINE routine, intptr_t parameter);
STATUS wdCancel(WD_ID timer);
STATUS wdDelete(WD_ID timer);

/// Wakes the timer task so it looks at the tick again (tests that move a replaced tick).
void wdWakeTimerTask();
/// Scans of the timer task begun and finished so far.
uint64_t wdScansStarted();
uint64_t wdScansFinished();
/// Slots in the pool (0 once the last timer is deleted).
int32_t wdPoolCapacity();

}  // namespace tasklin
