// Helpers shared by the Tasklin tests: waiting for a condition, capturing trace lines and the
// debugger output, a settable tick and seconds clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tasklin_test {

/// Polls until the condition holds or ten seconds pass; answers whether it held.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Milliseconds since start of a steady clock.
inline int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// Collects the lines the "Tracing" task reports while it lives; restores standard output
/// reporting when it goes.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    /// Waits until the ring is reported, then answers every line so far.
    std::vector<std::string> lines();
    /// Lines that contain the text.
    std::vector<std::string> linesWith(const std::string& text);
    void clear();
    /// While closed, the callback waits (to keep lines in the ring).
    void closeGate();
    void openGate();
    /// Lines received while the gate is closed are counted here as they arrive.
    int received();

private:
    static void onLine(const char* line);
};

/// Collects what the library writes to the debugger output while it lives.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    std::string text();

private:
    static void onText(const char* text);
};

/// A tick and a seconds clock the test sets; restored to the system's when it goes.
class FakeClock {
public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void setTick(uint32_t tick);
    void advance(uint32_t ms);
    void setSeconds(int64_t seconds);
};

}  // namespace tasklin_test
