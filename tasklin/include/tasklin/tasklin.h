// The whole programming interface of the Tasklin kernel emulation library.
#pragma once

#include "tasklin/sem.h"
#include "tasklin/task.h"
#include "tasklin/trace.h"

#ifdef __cplusplus
#include "tasklin/qvk.h"
#endif
