// The whole programming interface of the Tasklin kernel emulation library.
#pragma once

#include "tasklin/msgq.h"
#include "tasklin/sem.h"
#include "tasklin/sock.h"
#include "tasklin/task.h"
#include "tasklin/trace.h"
#include "tasklin/wd.h"

#ifdef __cplusplus
#include "tasklin/qvk.h"
#endif
