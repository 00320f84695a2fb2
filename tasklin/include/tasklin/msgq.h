// Message queues of the kernel interface: copies of byte buffers, delivered oldest first.
#pragma once

#include <stdint.h>

#include "tasklin/export.h"
#include "tasklin/task.h"

#ifdef __cplusplus
extern "C" {
#endif

/// A message queue; null is no queue.
typedef struct MsgQueueRecord* MSG_Q_ID;

/// A new queue; the maximum count and length are kept but not enforced, the options unused.
/// Null without memory.
TASKLIN_API MSG_Q_ID msgQCreate(int32_t maxMessages, int32_t maxLength, int32_t options);
/// Frees a queue and its messages; receivers waiting on it wake with -1. -1 for a null or invalid
/// id. The id must not be used afterwards.
TASKLIN_API STATUS msgQDelete(MSG_Q_ID queue);
/// Queues a copy of length bytes (0 is a message too). -1 for an invalid queue or no memory.
TASKLIN_API STATUS msgQSend(MSG_Q_ID queue, const void* buffer, int32_t length);
/// Takes the oldest message, waiting up to timeout ticks (-1 without limit, 0 not at all), and
/// copies at most bufferLength bytes of it (the rest is lost with the message). Answers the
/// bytes copied (0 for an empty message), or -1: nothing within the time-out, an invalid
/// queue (error word 899), or a negative length or a null buffer of positive length (nothing
/// is taken).
TASKLIN_API int32_t msgQReceive(MSG_Q_ID queue, void* buffer, int32_t bufferLength,
                                int32_t timeout);
/// Messages queued and not yet received; -1 for a null or invalid id.
TASKLIN_API int32_t msgQNumMsgs(MSG_Q_ID queue);

#ifdef __cplusplus
}
#endif
