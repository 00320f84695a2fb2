// Trace lines into a ring of 2000 fixed slots, reported by the "Tracing" task.
#include "trace_ring.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "binary_sem.h"
#include "hooks.h"
#include "task_table.h"

namespace tasklin {
namespace {

// Producers format on their own stack and copy into a slot under this short lock; the tracing
// task copies a slot out under it, so nobody reads a slot while it is being written.
std::mutex ringMutex;
char slots[kRingSlots][kLineSize];
int32_t producer = 0;
int32_t consumer = 0;
uint32_t ringEpoch = 0;  // counts clears, so a report in flight does not move a cleared ring
uint32_t lastStamp = 0;

std::atomic<int32_t> reportLevel{1};
std::atomic<unsigned char> useStamps{0};
std::atomic<int32_t> traceTypes{0};
std::atomic<OskReportCallback> reportCallback{nullptr};
std::atomic<int32_t> tracingId{-1};
std::atomic<BinarySem*> ringSignal{nullptr};
std::atomic<bool> delivering{false};  // the tracing task holds a line that is not out yet

std::mutex startMutex;
thread_local bool startingHere = false;

std::mutex memoryMutex;
int64_t nextMemoryReport = 0;

constexpr char kUrgentMarker[] = "\n*Urgent* ";

void signalRing() {
    if (BinarySem* signal = ringSignal.load(std::memory_order_acquire)) {
        signal->give();  // already available is fine: the task will look anyway
    }
}

void clearRing() {
    std::lock_guard<std::mutex> hold(ringMutex);
    producer = 0;
    consumer = 0;
    ++ringEpoch;
}

void putLine(bool urgent, const char* text) {
    {
        std::lock_guard<std::mutex> hold(ringMutex);
        int32_t slot = producer;
        if (slot >= kRingSlots - 1) {
            producer = 0;
            slot = kRingSlots - 1;
        } else {
            producer = slot + 1;
        }
        char* line = slots[slot];
        size_t at = 0;
        if (useStamps.load(std::memory_order_relaxed) != 0) {
            // In 64 bits: the tick times 1000 overflows 32 bits after 71 minutes of uptime.
            const auto ms = static_cast<uint32_t>(static_cast<uint64_t>(tickNow()) * 1000u /
                                                  static_cast<uint64_t>(1000));
            const uint32_t delta = ms - lastStamp;
            lastStamp = ms;
            std::snprintf(line, kLineSize, "@%08u (+%05u):   ", ms, delta);
            at = kStampedTextStart;
        }
        if (urgent) {
            std::snprintf(line + at, kLineSize - at, "%s%s", kUrgentMarker, text);
        } else {
            std::snprintf(line + at, kLineSize - at, "%s", text);
        }
    }
    signalRing();
}

void formatAndPut(bool urgent, const char* format, va_list args) {
    char text[kLineSize];
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    putLine(urgent, text);
}

void deliver(const char* line) {
    OskReportCallback callback = reportCallback.load(std::memory_order_acquire);
    if (callback != nullptr) {
        try {
            callback(line);
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            // A throwing callback loses its line, not the tracing task.
        }
        return;
    }
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void drainRing() {
    char line[kLineSize + 2];
    for (;;) {
        int32_t taken;
        uint32_t epoch;
        {
            std::lock_guard<std::mutex> hold(ringMutex);
            if (consumer == producer) {
                return;
            }
            taken = consumer;
            epoch = ringEpoch;
            std::memcpy(line, slots[taken], kLineSize);
            delivering.store(true, std::memory_order_release);
        }
        line[kLineSize] = '\0';
        size_t n = std::strlen(line);
        if (n == 0 || line[n - 1] != '\n') {
            if (n > kLineSize - 2) {
                n = kLineSize - 2;  // the line feed and the terminator stay within the slot
            }
            line[n] = '\n';
            line[n + 1] = '\0';
        }
        struct Delivered {
            ~Delivered() { delivering.store(false, std::memory_order_release); }
        };
        {
            Delivered done;
            deliver(line);
            // Moved on only once the line is out, so a synchronous wait sees it reported.
            std::lock_guard<std::mutex> hold(ringMutex);
            if (epoch == ringEpoch && consumer == taken) {
                consumer = taken >= kRingSlots - 1 ? 0 : taken + 1;
            }
        }
    }
}

int32_t tracingRoutine(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       intptr_t, intptr_t, intptr_t) {
    BinarySem* signal = ringSignal.load(std::memory_order_acquire);
    for (;;) {
        signal->take(-1);
        drainRing();
    }
    return 0;
}

}  // namespace

void oskInit() {
    if (tracingId.load(std::memory_order_acquire) != -1 || startingHere) {
        return;  // running, or a report made by the start itself: its line waits in the ring
    }
    std::lock_guard<std::mutex> hold(startMutex);
    if (tracingId.load(std::memory_order_acquire) != -1) {
        return;
    }
    startingHere = true;
    ErrorWordKeeper keep;  // a failing start must not change the tracing caller's error word
    if (ringSignal.load(std::memory_order_acquire) == nullptr) {
        {
            std::lock_guard<std::mutex> ring(ringMutex);
            for (auto& slot : slots) {
                slot[0] = '\0';
            }
        }
        ringSignal.store(new BinarySem(false), std::memory_order_release);
    }
    const intptr_t none[10] = {};
    const int32_t id = taskSpawn("Tracing", 250, 0, 16384, tracingRoutine, none);
    if (id > 0) {
        markServiceTask(id);
        tracingId.store(id, std::memory_order_release);
        signalRing();  // lines that came before the task
    }
    startingHere = false;
}

void printfV(const char* format, va_list args) {
    oskInit();
    formatAndPut(false, format, args);
}

void reportEventV(const char* format, va_list args) {
    if (reportLevel.load(std::memory_order_relaxed) < 2) {
        return;
    }
    oskInit();
    formatAndPut(false, format, args);
}

void reportUrgentV(const char* format, va_list args) {
    oskInit();
    char text[kLineSize];
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    if (reportLevel.load(std::memory_order_relaxed) >= 1) {
        putLine(true, text);
    }
}

void reportUrgent(const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportUrgentV(format, args);
    va_end(args);
}

void traceTypeV(int32_t type, const char* format, va_list args) {
    if (oskTracingType(type) == 0) {
        return;
    }
    oskInit();
    formatAndPut(false, format, args);
}

int32_t oskTracingType(int32_t type) {
    return (type & traceTypes.load(std::memory_order_relaxed)) != 0 ? 1 : 0;
}

void oskSetTraceTypes(int32_t mask) {
    traceTypes.store(mask, std::memory_order_relaxed);
}
int32_t oskGetTraceTypes() {
    return traceTypes.load(std::memory_order_relaxed);
}

void oskSetReportEventLevel(int32_t level) {
    reportLevel.store(level, std::memory_order_relaxed);
    clearRing();
}

int32_t oskGetReportEventLevel() {
    return reportLevel.load(std::memory_order_relaxed);
}

int32_t oskTimeStampEvents() {
    return (reportLevel.load(std::memory_order_relaxed) & 0x8000) != 0 ? 1 : 0;
}

void oskSetUseTimeStamps(unsigned char on) {
    useStamps.store(on, std::memory_order_relaxed);
}
unsigned char oskGetUseTimeStamps() {
    return useStamps.load(std::memory_order_relaxed);
}

void oskSetReportCallback(OskReportCallback callback) {
    reportCallback.store(callback, std::memory_order_release);
}

void oskClearEventRing() {
    clearRing();
}

void oskReportGo() {
    signalRing();
}

void oskReportSynchronous(int32_t flag) {
    const int32_t id = tracingId.load(std::memory_order_acquire);
    if (id == -1) {
        return;
    }
    if (flag != 0) {
        clearRing();
        return;
    }
    // On the tracing task itself (a callback that waits) the ring could never drain; nor can
    // it once that task is gone.
    if (currentTaskId() == id) {
        return;
    }
    while ((pendingLines() > 0 || delivering.load(std::memory_order_acquire)) &&
           taskIdInUse(id) == 0) {
        signalRing();
        taskDelay(1);
    }
}

void oskMemoryFailure() {
    const int64_t now = secondsNow();
    bool report;
    {
        std::lock_guard<std::mutex> hold(memoryMutex);
        report = nextMemoryReport == 0 || now >= nextMemoryReport;
        nextMemoryReport = now + 60;
    }
    if (report) {
        reportUrgent("%s", "Memory allocation failure occurred");
    }
}

void* oskMemoryCheck(void* pointer) {
    if (pointer == nullptr) {
        oskMemoryFailure();
    }
    return pointer;
}

int32_t tracingTaskId() {
    return tracingId.load(std::memory_order_acquire);
}

int32_t pendingLines() {
    std::lock_guard<std::mutex> hold(ringMutex);
    return (producer - consumer + kRingSlots) % kRingSlots;
}

}  // namespace tasklin
