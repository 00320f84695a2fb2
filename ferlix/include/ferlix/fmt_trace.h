// The engine's tracer: diagnostic lines by level, filtered by a mask, sent to one callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ferlix/export.h"

/// Receives every trace line that passes the mask; the first argument is always 0.
using FmtTraceCallback = void (*)(int, const char*);

/// Trace levels: single bits that the mask selects.
inline constexpr int kFmtTraceInfo = 1;
inline constexpr int kFmtTraceWarning = 2;
inline constexpr int kFmtTraceError = 4;

/// Turns diagnostic lines into callback calls. Safe to call from any thread: each line is built
/// in the caller's own buffer and reaches the callback whole.
class FERLIX_API fmtTrace {
public:
    static constexpr std::size_t kMaxLine = 1023;

    fmtTrace() = default;
    fmtTrace(const fmtTrace&) = delete;
    fmtTrace& operator=(const fmtTrace&) = delete;

    int32_t GetMask() const { return mask_.load(std::memory_order_relaxed); }
    void SetMask(int32_t mask) { mask_.store(mask, std::memory_order_relaxed); }
    FmtTraceCallback GetCallback() const { return callback_.load(std::memory_order_acquire); }
    void SetCallback(FmtTraceCallback cb) { callback_.store(cb, std::memory_order_release); }

    /// True when a line of this level would pass the mask.
    bool Passes(int level) const { return (level & GetMask()) != 0; }

    /// Sends a text to the callback (when one is set) with 0; returns the text's length.
    int Output(const char* text) const;

    void Trace(int level, const char* text) const;
    void Trace(int level, unsigned id) const;
    /// "%s '%s.%s'": the text of id, a and b.
    void Trace(int level, unsigned id, const char* a, const char* b) const;
    /// "%s '%s'".
    void Trace(int level, unsigned id, const char* s) const;
    void Trace(int level, unsigned id, const std::string& s) const { Trace(level, id, s.c_str()); }
    /// "%s '%u'".
    void Trace(int level, unsigned id, unsigned char v) const;
    /// "%s '%lu'" of a 32-bit unsigned value.
    void Trace(int level, unsigned id, uint32_t v) const;
    /// "%s '%d'" (also the 32-bit "%ld" form: both print the same digits).
    void Trace(int level, unsigned id, int32_t v) const;
    /// "%s '%f'", the value widened to double, in the C locale.
    void Trace(int level, unsigned id, float v) const;

private:
    void Emit(int level, std::string line) const;

    std::atomic<int32_t> mask_{0};
    std::atomic<FmtTraceCallback> callback_{nullptr};
};

/// The engine's one tracer (the format manager hands it out); mask 0 and no callback at load.
FERLIX_API fmtTrace& fmtEngineTracer();
