// Default clock and debugger-output sources, and the per-thread slots.
#include "hooks.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace tasklin {
namespace {

// Supplies the tick, the wall-clock seconds and the debug text sink through function pointers that
// can be swapped while threads run. Each setter turns null into the system default, so the
// pointers are never null and readers call them without a check. Setters store with release and
// readers load with acquire, so what a caller prepared before installing a source is visible to
// the threads that call it.
uint32_t systemTick() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds in 64 bits, then cut to 32: the tick wraps after 2^32 ms.
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

int64_t systemSeconds() {
    return static_cast<int64_t>(time(nullptr));
}

void systemDebugSink(const char* text) {
    std::fputs(text, stderr);
}

std::atomic<TickSource> tickSource{systemTick};
std::atomic<SecondsSource> secondsSource{systemSeconds};
std::atomic<DebugSink> debugSink{systemDebugSink};
std::atomic<bool> debugOn{false};

}  // namespace

// Zero means the thread is not a task, and CancelWindow then leaves its cancellation state alone.
TASKLIN_SLOT int32_t tlsTaskId = 0;
TASKLIN_SLOT int32_t tlsErrorWord = 0;
TASKLIN_SLOT int32_t tlsThreadId = 0;

uint32_t tickNow() {
    // The pointer is read once and then called, so a replaced source may still be running in
    // another thread after setTickSource returns.
    return tickSource.load(std::memory_order_acquire)();
}
int64_t secondsNow() {
    return secondsSource.load(std::memory_order_acquire)();
}

void setTickSource(TickSource source) {
    tickSource.store(source ? source : systemTick, std::memory_order_release);
}

void setSecondsSource(SecondsSource source) {
    secondsSource.store(source ? source : systemSeconds, std::memory_order_release);
}

void setDebugSink(DebugSink sink) {
    debugSink.store(sink ? sink : systemDebugSink, std::memory_order_release);
}

void debugOutput(const char* text) {
    debugSink.load(std::memory_order_acquire)(text);
}

bool debugSwitch() {
    return debugOn.load(std::memory_order_acquire);
}
bool setDebugSwitch(bool on) {
    return debugOn.exchange(on, std::memory_order_acq_rel);
}

int32_t systemThreadId() {
    return static_cast<int32_t>(syscall(SYS_gettid));
}

}  // namespace tasklin
