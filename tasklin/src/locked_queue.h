// A doubly linked list whose header is its own sentinel, with an optional lock of its own.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace tasklin {

struct QueueNode {
    QueueNode* next;
    QueueNode* previous;
};

struct LockedQueue {
    QueueNode head;  // the sentinel: head.next is the first node, head.previous the last;
                     // both null until initialised
    int32_t count;
    int32_t lockFlag;
    pthread_mutex_t lock;
};

/// Links the header to itself; with a lock of its own when requested.
void queueInit(LockedQueue& q, bool withLock);
/// Frees every node with the given function, under the lock.
void queueClear(LockedQueue& q, void (*freeNode)(QueueNode*));
/// Deletes the lock.
void queueDelete(LockedQueue& q);
void queueLock(LockedQueue& q);
void queueUnlock(LockedQueue& q);
void queueInsertAfter(LockedQueue& q, QueueNode* after, QueueNode* node);
void queueUnlink(LockedQueue& q, QueueNode* node);
bool queueEmpty(const LockedQueue& q);
/// Both answer whether the list was empty before.
bool queueAddFront(LockedQueue& q, QueueNode* node);
bool queueAddBack(LockedQueue& q, QueueNode* node);
/// The node taken, or null.
QueueNode* queueTakeBack(LockedQueue& q);
QueueNode* queueTakeFront(LockedQueue& q);
int32_t queueCount(const LockedQueue& q);
/// Walks at most limit nodes under the lock: 0 when a node's back link does not point to its
/// predecessor, else 1.
int32_t queueCheckLinks(LockedQueue& q, int32_t limit);

}  // namespace tasklin
