// Message-queue throughput: one sender task, one receiver, 16-byte messages, against a plain
// queue on a mutex and a condition variable.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "tasklin/tasklin.h"

namespace {

constexpr int kBatch = 1000;
constexpr int kMessageSize = 16;
// A receive waits this long at most: a message that never comes stops the benchmark.
constexpr int32_t kReceiveLimitMs = 60000;

/// The other side: on each go it sends one batch, until told to stop.
template <typename Queue>
struct Sender {
    Queue* queue;
    SEM_ID go = semBCreatez(0, 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};  // a send failed

    static int32_t run(intptr_t self, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       intptr_t, intptr_t, intptr_t) {
        auto& s = *reinterpret_cast<Sender*>(self);
        unsigned char message[kMessageSize];
        std::memset(message, 7, sizeof message);
        for (;;) {
            semTake(s.go, WAIT_FOREVER);
            if (s.stop.load(std::memory_order_acquire)) {
                break;
            }
            for (int i = 0; i < kBatch; ++i) {
                if (!s.queue->send(message, kMessageSize)) {
                    s.failed.store(true, std::memory_order_release);
                }
            }
        }
        s.done.store(true, std::memory_order_release);
        return 0;
    }

    bool start() {
        return go != nullptr &&
               taskSpawn("sender", 150, 0, 0, &Sender::run, reinterpret_cast<intptr_t>(this), 0, 0,
                         0, 0, 0, 0, 0, 0, 0) != -1;
    }
    void finish() {
        stop.store(true, std::memory_order_release);
        semGive(go);
        while (!done.load(std::memory_order_acquire)) {
            taskDelay(1);
        }
        taskDelay(5);
        semDelete(go);
    }
};

struct LibraryQueue {
    MSG_Q_ID q = msgQCreate(kBatch, kMessageSize, 0);
    ~LibraryQueue() { msgQDelete(q); }
    bool ready() const { return q != nullptr; }
    bool send(const unsigned char* m, int n) { return msgQSend(q, m, n) == 0; }
    /// The length received, or -1 after the time limit.
    int receive(unsigned char* m, int n) { return msgQReceive(q, m, n, kReceiveLimitMs); }
};

/// A plain queue: each message a heap copy in a deque, one mutex, one condition variable.
struct PlainQueue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::vector<unsigned char>> messages;
    bool ready() const { return true; }
    bool send(const unsigned char* bytes, int n) {
        std::vector<unsigned char> copy(bytes, bytes + n);
        std::lock_guard<std::mutex> lock(m);
        messages.push_back(std::move(copy));
        cv.notify_one();
        return true;
    }
    int receive(unsigned char* bytes, int n) {
        std::vector<unsigned char> message;
        {
            std::unique_lock<std::mutex> lock(m);
            // The clock is read only when there is a wait, as the library's queue does.
            if (messages.empty() && !cv.wait_for(lock, std::chrono::milliseconds(kReceiveLimitMs),
                                                 [&] { return !messages.empty(); })) {
                return -1;
            }
            message = std::move(messages.front());
            messages.pop_front();
        }
        const int copied =
            static_cast<int>(message.size()) < n ? static_cast<int>(message.size()) : n;
        std::memcpy(bytes, message.data(), static_cast<size_t>(copied));
        return copied;
    }
};

template <typename Queue>
void throughput(benchmark::State& state) {
    Queue queue;
    Sender<Queue> sender;
    sender.queue = &queue;
    if (!queue.ready() || !sender.start()) {
        state.SkipWithError("the queue or the sender task did not start");
        semDelete(sender.go);
        return;
    }
    unsigned char message[kMessageSize];
    for (auto _ : state) {
        if (semGive(sender.go) != 0) {
            state.SkipWithError("semGive failed");
            break;
        }
        int received = kMessageSize;
        for (int i = 0; i < kBatch && received == kMessageSize; ++i) {
            received = queue.receive(message, kMessageSize);
        }
        if (received != kMessageSize || sender.failed.load(std::memory_order_acquire)) {
            state.SkipWithError("a message was not sent or not received whole");
            break;
        }
        benchmark::DoNotOptimize(message);
    }
    sender.finish();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MsgQueueThroughput(benchmark::State& state) {
    throughput<LibraryQueue>(state);
}
BENCHMARK(BM_MsgQueueThroughput)->UseRealTime();

void BM_PlainQueueThroughput(benchmark::State& state) {
    throughput<PlainQueue>(state);
}
BENCHMARK(BM_PlainQueueThroughput)->UseRealTime();

}  // namespace
