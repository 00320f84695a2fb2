// Message queues: a locked list of heap messages and a condition that wakes receivers.
#include "msg_queue.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hooks.h"
#include "posix.h"
#include "report.h"

namespace tasklin {
namespace {

constexpr uint32_t kLive = 0x4D534751;  // "MSGQ"
constexpr int32_t kInvalidQueue = 899;

struct Message {
    QueueNode links;
    int32_t length;
    unsigned char bytes[1];
};

Message* asMessage(QueueNode* node) {
    return reinterpret_cast<Message*>(node);
}

void freeNode(QueueNode* node) {
    std::free(node);
}

/// A queue is valid once created (its list initialised, with its lock) and until deleted; the
/// mark is set last at creation and cleared first at deletion, so it is all there is to read.
bool valid(MSG_Q_ID q) {
    return q != nullptr && q->magic.load(std::memory_order_acquire) == kLive;
}

/// Counts a sleeping receiver in and out, also when a task deletion unwinds through the wait.
struct Sleeper {
    explicit Sleeper(MSG_Q_ID q) : q_(q) { ++q_->sleepers; }
    ~Sleeper() {
        if (--q_->sleepers == 0 && q_->magic.load(std::memory_order_relaxed) != kLive) {
            pthread_cond_broadcast(&q_->event);  // a delete waits for the last one to leave
        }
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    MSG_Q_ID q_;
};

/// Holds the list's lock; released also when a task deletion unwinds through a wait.
struct ListHold {
    explicit ListHold(LockedQueue& q) : q_(q) { queueLock(q_); }
    ~ListHold() { queueUnlock(q_); }
    ListHold(const ListHold&) = delete;
    ListHold& operator=(const ListHold&) = delete;
    LockedQueue& q_;
};

}  // namespace

MSG_Q_ID msgQCreate(int32_t maxMessages, int32_t maxLength, int32_t options) {
    auto* q = new (std::nothrow) MsgQueueRecord{};
    debugTrace("msgQCreate - MSG_Q_ID 0x%08" PRIxPTR "\n", reinterpret_cast<uintptr_t>(q));
    if (q == nullptr) {
        return nullptr;
    }
    initMonotonicCond(q->event);
    q->eventMade = 1;
    queueInit(q->messages, true);
    debugTrace("QueInit - create lock 0x%08" PRIxPTR "\n",
               reinterpret_cast<uintptr_t>(&q->messages.lock));
    q->maxMessages = maxMessages;
    q->maxLength = maxLength;
    q->options = options;
    q->magic.store(kLive, std::memory_order_release);
    return q;
}

STATUS msgQDelete(MSG_Q_ID q) {
    if (!valid(q)) {
        return -1;
    }
    {
        ListHold hold(q->messages);
        q->magic.store(0, std::memory_order_release);
        pthread_cond_broadcast(&q->event);
        // Receivers asleep on the queue wake and leave before it goes.
        while (q->sleepers > 0) {
            pthread_cond_wait(&q->event, &q->messages.lock);
        }
    }
    if (q->eventMade) {
        pthread_cond_destroy(&q->event);
    }
    queueClear(q->messages, freeNode);
    debugTrace("QueDelete - delete lock 0x%08" PRIxPTR "\n",
               reinterpret_cast<uintptr_t>(&q->messages.lock));
    queueDelete(q->messages);
    delete q;
    return 0;
}

STATUS msgQSend(MSG_Q_ID q, const void* buffer, int32_t length) {
    if (!valid(q)) {
        reportPlain("msgQSend - invalid queue");
        return -1;
    }
    if (length < 0 || (buffer == nullptr && length > 0)) {
        return -1;
    }
    auto* message =
        static_cast<Message*>(std::malloc(sizeof(Message) + static_cast<size_t>(length)));
    if (message == nullptr) {
        reportPlain("msgQSend - message allocation failure");
        return -1;
    }
    message->length = length;
    if (length > 0) {
        std::memcpy(message->bytes, buffer, static_cast<size_t>(length));
    }
    ListHold hold(q->messages);
    queueAddFront(q->messages, &message->links);
    // Every send wakes a sleeping receiver: with several receivers, a wake only on the empty to
    // non-empty step would leave messages waiting while receivers sleep.
    if (q->sleepers > 0) {
        pthread_cond_signal(&q->event);
    }
    return 0;
}

int32_t msgQReceive(MSG_Q_ID q, void* buffer, int32_t bufferLength, int32_t timeout) {
    if (!valid(q)) {
        reportPlain("msgQReceive - invalid queue");
        setErrorWord(kInvalidQueue);
        return -1;
    }
    if (bufferLength < 0 || (buffer == nullptr && bufferLength > 0)) {
        return -1;  // refused before anything is taken: the message stays for a real receive
    }
    Message* message = nullptr;
    {
        ListHold hold(q->messages);
        message = asMessage(queueTakeBack(q->messages));
        if (message == nullptr && timeout != 0) {
            // One deadline for the whole receive: wakes that find nothing do not restart it.
            timespec deadline{};
            if (timeout > 0) {
                deadline = deadlineAfter(CLOCK_MONOTONIC, timeout);
            }
            Sleeper sleeper(q);
            CancelWindow window;
            while (message == nullptr && q->magic.load(std::memory_order_relaxed) == kLive) {
                const int rc = timeout > 0
                                   ? pthread_cond_timedwait(&q->event, &q->messages.lock, &deadline)
                                   : pthread_cond_wait(&q->event, &q->messages.lock);
                message = asMessage(queueTakeBack(q->messages));
                if (rc == ETIMEDOUT) {
                    break;
                }
            }
            if (message != nullptr && q->magic.load(std::memory_order_relaxed) != kLive) {
                // Deleted meanwhile: the delete frees what is left.
                queueAddBack(q->messages, &message->links);
                message = nullptr;
            }
        }
    }
    if (message == nullptr) {
        return -1;
    }
    const int32_t n = bufferLength < message->length ? bufferLength : message->length;
    if (n > 0) {
        std::memcpy(buffer, message->bytes, static_cast<size_t>(n));
    }
    std::free(message);
    return n;
}

int32_t msgQNumMsgs(MSG_Q_ID q) {
    if (!valid(q)) {
        return -1;
    }
    ListHold hold(q->messages);
    return queueCount(q->messages);
}

}  // namespace tasklin
