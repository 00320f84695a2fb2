// The locked list under message queues.
#include "locked_queue.h"

namespace tasklin {
namespace {

// Keeps a circular list in which the header stands before the first node and after the last, so
// linking and unlinking need no null checks. queueInit must run first to close the ring. Only
// queueClear and queueCheckLinks take the lock themselves; for the add, take and count calls the
// caller holds it. It is a default mutex, so calling those two while holding it would deadlock.
QueueNode* sentinel(LockedQueue& q) {
    return &q.head;
}
const QueueNode* sentinel(const LockedQueue& q) {
    return &q.head;
}

}  // namespace

void queueInit(LockedQueue& q, bool withLock) {
    q.head.next = sentinel(q);
    q.head.previous = sentinel(q);
    q.count = 0;
    q.lockFlag = withLock ? 1 : 0;
    if (withLock) {
        pthread_mutex_init(&q.lock, nullptr);
    }
}

void queueClear(LockedQueue& q, void (*freeNode)(QueueNode*)) {
    queueLock(q);
    // Each node is unlinked before it is freed, so the ring stays whole throughout.
    while (QueueNode* node = queueTakeFront(q)) {
        freeNode(node);
    }
    queueUnlock(q);
}

void queueDelete(LockedQueue& q) {
    if (q.lockFlag) {
        pthread_mutex_destroy(&q.lock);
        // With the flag cleared, later lock calls and a second delete do nothing.
        q.lockFlag = 0;
    }
}

void queueLock(LockedQueue& q) {
    if (q.lockFlag) {
        pthread_mutex_lock(&q.lock);
    }
}

void queueUnlock(LockedQueue& q) {
    if (q.lockFlag) {
        pthread_mutex_unlock(&q.lock);
    }
}

void queueInsertAfter(LockedQueue& q, QueueNode* after, QueueNode* node) {
    (void)q;
    node->previous = after;
    node->next = after->next;
    // The old successor is reached through after->next, so this must come before that link is
    // overwritten.
    after->next->previous = node;
    after->next = node;
}

void queueUnlink(LockedQueue& q, QueueNode* node) {
    (void)q;
    // The count is left alone here; the take functions lower it themselves.
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->next = nullptr;
    node->previous = nullptr;
}

bool queueEmpty(const LockedQueue& q) {
    return q.head.next == sentinel(q);
}

bool queueAddFront(LockedQueue& q, QueueNode* node) {
    const bool wasEmpty = queueEmpty(q);
    // Adding A and then B at the front gives B, A, so queueTakeBack returns A, the oldest.
    queueInsertAfter(q, sentinel(q), node);
    ++q.count;
    return wasEmpty;
}

bool queueAddBack(LockedQueue& q, QueueNode* node) {
    const bool wasEmpty = queueEmpty(q);
    queueInsertAfter(q, q.head.previous, node);
    ++q.count;
    return wasEmpty;
}

QueueNode* queueTakeBack(LockedQueue& q) {
    if (queueEmpty(q)) {
        return nullptr;
    }
    QueueNode* node = q.head.previous;
    queueUnlink(q, node);
    --q.count;
    return node;
}

QueueNode* queueTakeFront(LockedQueue& q) {
    if (queueEmpty(q)) {
        return nullptr;
    }
    QueueNode* node = q.head.next;
    queueUnlink(q, node);
    --q.count;
    return node;
}

int32_t queueCount(const LockedQueue& q) {
    return q.count;
}

int32_t queueCheckLinks(LockedQueue& q, int32_t limit) {
    queueLock(q);
    int32_t ok = 1;
    const QueueNode* previous = sentinel(q);
    // The limit ends the walk even if damaged links never lead back to the header; a limit of 0
    // checks nothing and answers 1.
    for (const QueueNode* node = q.head.next; node != sentinel(q) && limit-- > 0;
         node = node->next) {
        if (node->previous != previous) {
            ok = 0;
            break;
        }
        previous = node;
    }
    queueUnlock(q);
    return ok;
}

}  // namespace tasklin
