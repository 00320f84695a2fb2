// Tests of message queues: order, time-outs, truncation, empty messages, many senders and
// receivers, invalid queues and deletion.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hooks.h"
#include "locked_queue.h"
#include "msg_queue.h"
#include "tasklin/tasklin.h"
#include "test_support.h"

using tasklin::errorWord;
using tasklin::setErrorWord;
using tasklin_test::nowMs;
using tasklin_test::waitUntil;

namespace {

// The buffer has at least one byte, so data() is a real pointer even for a length of 0 or -1,
// while msgQReceive still gets the length unchanged. An empty string comes back for an empty
// message and for a failure alike; *result tells them apart, 0 against -1.
std::string receive(MSG_Q_ID q, int32_t bufferLength, int32_t timeout, int32_t* result) {
    std::vector<char> buffer(static_cast<size_t>(bufferLength > 0 ? bufferLength : 1), '\0');
    *result = msgQReceive(q, buffer.data(), bufferLength, timeout);
    return *result > 0 ? std::string(buffer.data(), static_cast<size_t>(*result)) : std::string();
}

// The count is read under the lock of the message list. Tests poll it before they send or delete,
// because a thread that has merely started may not be asleep in msgQReceive yet.
int sleepersOf(MSG_Q_ID q) {
    tasklin::queueLock(q->messages);
    const int n = q->sleepers;
    tasklin::queueUnlock(q->messages);
    return n;
}

// Only the characters are sent, without a terminating zero, so "A" arrives with length 1.
STATUS send(MSG_Q_ID q, const std::string& text) {
    return msgQSend(q, text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

TEST(MsgQueue, DeliversInTheOrderOfSending) {
    MSG_Q_ID q = msgQCreate(10, 100, 0);
    ASSERT_NE(q, nullptr);
    for (const char* text : {"A", "B", "C"}) {
        ASSERT_EQ(send(q, text), 0);
    }
    EXPECT_EQ(msgQNumMsgs(q), 3);
    int32_t rc;
    for (const char* text : {"A", "B", "C"}) {
        EXPECT_EQ(receive(q, 100, NO_WAIT, &rc), text);
        EXPECT_EQ(rc, 1);
    }
    EXPECT_EQ(msgQNumMsgs(q), 0);
    EXPECT_EQ(msgQDelete(q), 0);
}

TEST(MsgQueue, ReceiveCases) {
    struct Case {
        const char* name;
        std::vector<std::string> sent;
        int32_t bufferLength;
        // What msgQReceive returns: the number of bytes copied, or -1 when it refuses.
        int32_t result;
        std::string received;
        // Messages still queued after the one receive, which shows whether that call consumed one.
        int32_t left;
    };
    // In the first row 10 bytes meet a buffer of 4: the call returns 4 with "0123", and 0 messages
    // are left, so the tail is not kept for a later call. An empty message and a buffer of length
    // 0 both return 0 and use up one of the two messages sent; a negative length returns -1 and
    // leaves its message queued.
    const Case cases[] = {
        {"short buffer keeps the front, the rest is lost", {"0123456789"}, 4, 4, "0123", 0},
        {"exact buffer", {"0123456789"}, 10, 10, "0123456789", 0},
        {"larger buffer", {"abc"}, 64, 3, "abc", 0},
        {"an empty message is delivered as one", {"", "next"}, 16, 0, "", 1},
        {"a buffer of 0 consumes the message", {"lost", "kept"}, 0, 0, "", 1},
        {"a negative buffer length takes nothing", {"kept"}, -1, -1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG_Q_ID q = msgQCreate(10, 100, 0);
        for (const auto& text : c.sent) {
            ASSERT_EQ(send(q, text), 0);
        }
        int32_t rc;
        EXPECT_EQ(receive(q, c.bufferLength, NO_WAIT, &rc), c.received);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(msgQNumMsgs(q), c.left);
        EXPECT_EQ(msgQDelete(q), 0);
    }
}

TEST(MsgQueue, TimeOutsOnAnEmptyQueue) {
    MSG_Q_ID q = msgQCreate(1, 16, 0);
    // A marker that would be overwritten if either of the two time-outs below set the error word.
    setErrorWord(17);
    int32_t rc;
    int64_t start = nowMs();
    receive(q, 16, NO_WAIT, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_LT(nowMs() - start, 1000);
    start = nowMs();
    receive(q, 16, 100, &rc);
    EXPECT_EQ(rc, -1);
    // One millisecond less than the time-out is accepted, as slack for rounding. There is no upper
    // bound here, so a busy machine cannot fail it.
    EXPECT_GE(nowMs() - start, 99);
    EXPECT_EQ(errorWord(), 17);  // a time-out leaves the word alone
    EXPECT_EQ(msgQDelete(q), 0);
}

TEST(MsgQueue, MaximumCountIsNotEnforced) {
    // Both limits given here are exceeded below: ten messages against a count of 2, and 16 bytes
    // each against a length of 4.
    MSG_Q_ID q = msgQCreate(2, 4, 0);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(send(q, "longer than four"), 0);
    }
    EXPECT_EQ(msgQNumMsgs(q), 10);
    EXPECT_EQ(msgQDelete(q), 0);  // queued messages go with it
}

TEST(MsgQueue, ReceiverWaitingWithoutLimitGetsALaterMessage) {
    MSG_Q_ID q = msgQCreate(1, 16, 0);
    // The delay normally lets the receiver fall asleep first. Should the sender win, the message
    // is simply found in the queue, so the result does not depend on timing.
    std::thread sender([&] {
        taskDelay(20);
        send(q, "late");
    });
    int32_t rc;
    EXPECT_EQ(receive(q, 16, WAIT_FOREVER, &rc), "late");
    sender.join();
    EXPECT_EQ(msgQDelete(q), 0);
}

TEST(MsgQueue, SeveralWaitingReceiversAllWakeForTheirMessages) {
    MSG_Q_ID q = msgQCreate(10, 16, 0);
    constexpr int kReceivers = 4;
    std::atomic<int> waiting{0};
    // -2 is neither a length nor the failure value, so a receiver that stored nothing stands out.
    std::vector<int32_t> results(kReceivers, -2);
    std::vector<std::thread> receivers;
    for (int i = 0; i < kReceivers; ++i) {
        receivers.emplace_back([&, i] {
            waiting.fetch_add(1);
            int32_t rc;
            receive(q, 16, 5000, &rc);
            results[static_cast<size_t>(i)] = rc;
        });
    }
    ASSERT_TRUE(waitUntil([&] { return waiting.load() == kReceivers; }));
    // The counter above shows that the threads have started; this shows that they sleep in the
    // queue, which is the state the sends must meet.
    ASSERT_TRUE(waitUntil([&] { return sleepersOf(q) == kReceivers; }));
    const int64_t start = nowMs();
    // Quick sends: only the first finds the queue empty.
    for (int i = 0; i < kReceivers; ++i) {
        ASSERT_EQ(send(q, "m"), 0);
    }
    for (auto& t : receivers) {
        t.join();
    }
    // A receiver that missed its wake could still find its message when its 5000 ms ran out and
    // return 1. The elapsed time exposes that where the results would not.
    EXPECT_LT(nowMs() - start, 4000);  // nobody slept out the time-out
    for (int32_t rc : results) {
        EXPECT_EQ(rc, 1);
    }
    EXPECT_EQ(msgQDelete(q), 0);
}

TEST(MsgQueue, ManySendersAndReceiversLoseNothing) {
    MSG_Q_ID q = msgQCreate(100, 16, 0);
    constexpr int kSenders = 4, kReceivers = 4, kEach = 500;
    std::atomic<int> received{0};
    std::mutex seenMutex;
    std::multiset<std::string> seen;
    std::vector<std::thread> threads;
    for (int r = 0; r < kReceivers; ++r) {
        threads.emplace_back([&] {
            for (;;) {
                int32_t rc;
                // A receive that times out does not end the thread by itself, because the senders
                // may just be slow. It returns once the queue stayed empty for 200 ms and all 4 *
                // 500 = 2000 messages are counted.
                std::string text = receive(q, 16, 200, &rc);
                if (rc < 0) {
                    if (received.load() == kSenders * kEach) {
                        return;
                    }
                    continue;
                }
                {
                    std::lock_guard<std::mutex> hold(seenMutex);
                    seen.insert(text);
                }
                // Counted after the insert, so a total of 2000 means that every text is already in
                // the set.
                received.fetch_add(1);
            }
        });
    }
    for (int s = 0; s < kSenders; ++s) {
        threads.emplace_back([&, s] {
            for (int i = 0; i < kEach; ++i) {
                // Sender and index make each text unique, such as "2:17", so a message delivered
                // twice can be told from two messages.
                const std::string text = std::to_string(s) + ":" + std::to_string(i);
                ASSERT_EQ(send(q, text), 0);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(received.load(), kSenders * kEach);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kSenders * kEach));
    // The multiset's size shows that nothing is missing; reducing it to a set must not shrink it,
    // or some message came twice.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
    EXPECT_EQ(msgQNumMsgs(q), 0);
    EXPECT_EQ(msgQDelete(q), 0);
}

TEST(MsgQueue, InvalidQueuesAreRefused) {
    tasklin_test::TraceCapture capture;
    // Storage with the size and alignment of a queue record, all zero, takes the place of a queue
    // that msgQCreate never set up.
    alignas(MsgQueueRecord) unsigned char zeroed[sizeof(MsgQueueRecord)] = {};
    auto* never = reinterpret_cast<MSG_Q_ID>(zeroed);
    setErrorWord(0);
    EXPECT_EQ(send(never, "x"), -1);
    int32_t rc;
    receive(never, 4, NO_WAIT, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(errorWord(), 899);
    EXPECT_EQ(msgQNumMsgs(never), -1);
    EXPECT_EQ(msgQDelete(never), -1);
    EXPECT_EQ(msgQNumMsgs(nullptr), -1);
    EXPECT_EQ(msgQDelete(nullptr), -1);
    EXPECT_EQ(msgQSend(nullptr, "x", 1), -1);
    // Seven calls on invalid queues give three lines: send and receive report the refusal, while
    // msgQNumMsgs and msgQDelete just return -1.
    const std::vector<std::string> expected = {"\n*Urgent* msgQSend - invalid queue\n",
                                               "\n*Urgent* msgQReceive - invalid queue\n",
                                               "\n*Urgent* msgQSend - invalid queue\n"};
    EXPECT_EQ(capture.lines(), expected);
}

TEST(MsgQueue, BadSendArgumentsAreRefused) {
    MSG_Q_ID q = msgQCreate(1, 1, 0);
    EXPECT_EQ(msgQSend(q, "x", -1), -1);
    EXPECT_EQ(msgQSend(q, nullptr, 3), -1);
    // A null pointer is refused with length 3 but accepted with length 0, where there is nothing
    // to read. That call queues an empty message, the one counted below.
    EXPECT_EQ(msgQSend(q, nullptr, 0), 0);
    EXPECT_EQ(msgQNumMsgs(q), 1);
    EXPECT_EQ(msgQDelete(q), 0);
}

TEST(MsgQueue, ReceiveIntoNoBufferTakesNothing) {
    MSG_Q_ID q = msgQCreate(1, 1, 0);
    ASSERT_EQ(send(q, "kept"), 0);
    // A null buffer with a positive length is refused before the message leaves the queue, so the
    // count stays at 1.
    EXPECT_EQ(msgQReceive(q, nullptr, 4, NO_WAIT), -1);
    EXPECT_EQ(msgQNumMsgs(q), 1);
    // Without room for a byte there is nothing to write: the message is consumed, as with a
    // real buffer of length 0.
    EXPECT_EQ(msgQReceive(q, nullptr, 0, NO_WAIT), 0);
    EXPECT_EQ(msgQNumMsgs(q), 0);
    EXPECT_EQ(msgQDelete(q), 0);
}

TEST(MsgQueue, DeleteWakesWaitingReceivers) {
    MSG_Q_ID q = msgQCreate(1, 16, 0);
    std::atomic<int> results{0};
    std::vector<std::thread> receivers;
    for (int i = 0; i < 3; ++i) {
        receivers.emplace_back([&] {
            char buffer[16];
            // With no sender and no time limit, the deletion is what ends this wait, and it must
            // do so with -1.
            if (msgQReceive(q, buffer, sizeof buffer, WAIT_FOREVER) == -1) {
                results.fetch_add(1);
            }
        });
    }
    // All three must be asleep before the deletion; a receiver arriving later would use a queue
    // that is already gone.
    ASSERT_TRUE(waitUntil([&] { return sleepersOf(q) == 3; }));
    EXPECT_EQ(msgQDelete(q), 0);
    for (auto& t : receivers) {
        t.join();
    }
    EXPECT_EQ(results.load(), 3);
}

TEST(MsgQueue, DeletedTaskWaitingOnAQueueEnds) {
    // Static, because the entry lambda has to convert to a plain function pointer and so cannot
    // capture. The same holds for the counter.
    static MSG_Q_ID q;
    static std::atomic<int> unwound{0};
    q = msgQCreate(1, 16, 0);
    auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                    intptr_t, intptr_t) -> int32_t {
        // Its destructor shows that the stack of the deleted task is unwound. The receive gets no
        // message and no time-out, so a normal return is not what leads there.
        struct End {
            ~End() { unwound.fetch_add(1); }
        } end;
        char buffer[16];
        msgQReceive(q, buffer, sizeof buffer, WAIT_FOREVER);
        return 0;
    };
    const int32_t id = taskSpawn("receiver", 150, 0, 0, entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_GT(id, 0);
    // The deletion has to hit the task inside its wait, the point where it could leave the lock
    // held or the sleeper count too high.
    ASSERT_TRUE(waitUntil([&] { return sleepersOf(q) == 1; }));
    EXPECT_EQ(taskDelete(id), 0);
    ASSERT_TRUE(waitUntil([&] { return unwound.load() == 1; }));
    // The queue is whole: its lock is free and nobody sleeps on it.
    EXPECT_EQ(send(q, "after"), 0);
    int32_t rc;
    EXPECT_EQ(receive(q, 16, NO_WAIT, &rc), "after");
    EXPECT_EQ(msgQDelete(q), 0);
}

TEST(LockedQueue, EndsLinksAndCounts) {
    struct Item {
        // The links must be the first member: the queue hands back node pointers, and the casts
        // below turn them straight into Item pointers.
        tasklin::QueueNode links;
        int value;
    };
    tasklin::LockedQueue q{};
    tasklin::queueInit(q, true);
    EXPECT_TRUE(tasklin::queueEmpty(q));
    Item a{{}, 1}, b{{}, 2}, c{{}, 3};
    // Adding answers true when the queue was empty before, as for a, and false for b and c.
    EXPECT_TRUE(tasklin::queueAddBack(q, &a.links));
    EXPECT_FALSE(tasklin::queueAddBack(q, &b.links));
    EXPECT_FALSE(tasklin::queueAddFront(q, &c.links));  // c a b
    EXPECT_EQ(tasklin::queueCount(q), 3);
    EXPECT_EQ(tasklin::queueCheckLinks(q, 10), 1);
    b.links.previous = &c.links;  // break a back link
    EXPECT_EQ(tasklin::queueCheckLinks(q, 10), 0);
    // In the order c a b, the damaged link belongs to the third node. A limit of 10 reaches it and
    // gives 0; a limit of 1 ends earlier and gives 1.
    EXPECT_EQ(tasklin::queueCheckLinks(q, 1), 1);  // the walk stops before the break
    // The chain is repaired before items are taken from both ends of it.
    b.links.previous = &a.links;
    // From c a b the front gives c with 3, then the back gives b with 2 and a with 1; after that
    // the answer is null.
    EXPECT_EQ(reinterpret_cast<Item*>(tasklin::queueTakeFront(q))->value, 3);
    EXPECT_EQ(reinterpret_cast<Item*>(tasklin::queueTakeBack(q))->value, 2);
    EXPECT_EQ(reinterpret_cast<Item*>(tasklin::queueTakeBack(q))->value, 1);
    EXPECT_EQ(tasklin::queueTakeBack(q), nullptr);
    EXPECT_EQ(tasklin::queueCount(q), 0);
    tasklin::queueDelete(q);
}

TEST(MsgQueue, CreationAndDeletionTracesWhileTheDebugSwitchIsOn) {
    tasklin_test::DebugCapture debug;
    const bool was = tasklin::setDebugSwitch(true);
    MSG_Q_ID q = msgQCreate(1, 1, 0);
    msgQDelete(q);
    // The former setting is put back before the check, so a mismatch does not leave tracing on for
    // later tests.
    tasklin::setDebugSwitch(was);
    // regex_match has to cover the whole text, so an additional trace line or another order fails
    // too.
    EXPECT_TRUE(
        std::regex_match(debug.text(), std::regex("msgQCreate - MSG_Q_ID 0x[0-9a-f]{8,16}\n"
                                                  "QueInit - create lock 0x[0-9a-f]{8,16}\n"
                                                  "QueDelete - delete lock 0x[0-9a-f]{8,16}\n")))
        << debug.text();
}

TEST(MsgQueue, WakesThatFindNothingDoNotRestartTheTimeOut) {
    MSG_Q_ID q = msgQCreate(10, 16, 0);
    std::atomic<bool> done{false};
    std::atomic<int64_t> elapsed{-1};
    // -2 means that the receive has not returned yet.
    std::atomic<int32_t> result{-2};
    std::thread receiver([&] {
        const int64_t start = nowMs();
        char buffer[16];
        result = msgQReceive(q, buffer, sizeof buffer, 200);
        elapsed = nowMs() - start;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return sleepersOf(q) == 1; }));
    // Wake it again and again, taking each message away before it can.
    for (int i = 0; i < 40 && !done.load(); ++i) {
        send(q, "x");
        char buffer[16];
        msgQReceive(q, buffer, sizeof buffer, NO_WAIT);
        // Up to 40 rounds of 25 ms span about 1000 ms, well past the 200 ms time-out. If each wake
        // began a new wait, the receiver would last through the whole loop.
        taskDelay(25);
    }
    receiver.join();
    // The receiver may win the race for one of the messages. Its result is then 1 and its time
    // says nothing about the deadline, so that outcome is let through.
    if (result.load() == -1) {
        EXPECT_LT(elapsed.load(), 700);  // one deadline, not a new 200 ms after every wake
    }
    EXPECT_EQ(msgQDelete(q), 0);
}
