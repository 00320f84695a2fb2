// The record behind a MSG_Q_ID and the library-internal queue operations.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "locked_queue.h"
#include "tasklin/msgq.h"

struct MsgQueueRecord {
    int32_t maxMessages;
    int32_t maxLength;
    int32_t options;
    // Wakes receivers: they sleep on this condition under the list's own lock.
    pthread_cond_t event;
    tasklin::LockedQueue messages;
    // Linux side: a mark that tells a live record from a deleted or foreign one, and the
    // receivers asleep (under the list's lock).
    std::atomic<uint32_t> magic;
    int32_t sleepers;
    int32_t eventMade;
};

namespace tasklin {

MSG_Q_ID msgQCreate(int32_t maxMessages, int32_t maxLength, int32_t options);
STATUS msgQDelete(MSG_Q_ID queue);
STATUS msgQSend(MSG_Q_ID queue, const void* buffer, int32_t length);
int32_t msgQReceive(MSG_Q_ID queue, void* buffer, int32_t bufferLength, int32_t timeout);
int32_t msgQNumMsgs(MSG_Q_ID queue);

}  // namespace tasklin
