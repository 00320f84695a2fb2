// The replaceable sources of the library (tick, wall seconds, debugger output) and its
// per-thread state (task id, error word).
#pragma once

#include <cstdint>

namespace tasklin {

using TickSource = uint32_t (*)();
using SecondsSource = int64_t (*)();
using DebugSink = void (*)(const char* text);

/// Milliseconds since system start from the current tick source (CLOCK_MONOTONIC by default).
uint32_t tickNow();
/// Wall-clock seconds from the current source (time() by default).
int64_t secondsNow();
/// Replace the sources; null restores the system's.
void setTickSource(TickSource source);
void setSecondsSource(SecondsSource source);
/// Replaces the debugger-output sink (standard error by default); null restores it.
void setDebugSink(DebugSink sink);
/// Writes text to the debugger output, whatever the debug switch says.
void debugOutput(const char* text);

/// The debug output switch: creation and deletion traces are written only while it is on.
bool debugSwitch();
/// Sets the switch and answers its previous setting.
bool setDebugSwitch(bool on);

// The per-thread slots. Initial-exec TLS: the library is linked at start-up, and the error word
// is touched by every take.
#define TASKLIN_SLOT __attribute__((tls_model("initial-exec"))) __thread
extern TASKLIN_SLOT int32_t tlsTaskId;
extern TASKLIN_SLOT int32_t tlsErrorWord;
extern TASKLIN_SLOT int32_t tlsThreadId;

/// The calling thread's error word and task id.
inline int32_t errorWord() {
    return tlsErrorWord;
}
inline void setErrorWord(int32_t value) {
    tlsErrorWord = value;
}
inline int32_t currentTaskId() {
    return tlsTaskId;
}
inline void setCurrentTaskId(int32_t id) {
    tlsTaskId = id;
}
/// The kernel's id of the calling thread.
int32_t systemThreadId();
inline int32_t currentThreadId() {
    if (tlsThreadId == 0) {
        tlsThreadId = systemThreadId();
    }
    return tlsThreadId;
}

/// Keeps the caller's error word across library-internal work that could change it.
class ErrorWordKeeper {
public:
    ErrorWordKeeper() : saved_(errorWord()) {}
    ~ErrorWordKeeper() { setErrorWord(saved_); }
    ErrorWordKeeper(const ErrorWordKeeper&) = delete;
    ErrorWordKeeper& operator=(const ErrorWordKeeper&) = delete;

private:
    int32_t saved_;
};

}  // namespace tasklin
