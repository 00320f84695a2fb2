// The engine's tracer: diagnostic lines by level, filtered by a mask, sent to one callback.
#include "ferlix/fmt_trace.h"

#include <cstring>

#include "ferlix/fmt_messages.h"
#include "platform/base/format.h"

// Filters, builds and delivers diagnostic lines. Each Trace overload tests the level with Passes
// first, so a rejected line costs no message lookup or formatting. It then hands its text to Emit,
// which cuts it to kMaxLine, and Output calls the callback if one is set. Output checks no level
// itself and returns the text length even when no callback is there.
int fmtTrace::Output(const char* text) const {
    if (text == nullptr) {
        return 0;
    }
    if (FmtTraceCallback cb = GetCallback()) {
        cb(0, text);
    }
    return static_cast<int>(std::strlen(text));
}

void fmtTrace::Emit(int /*level*/, std::string line) const {
    if (line.size() > kMaxLine) {
        line.resize(kMaxLine);
    }
    // The pointer refers to this local string, so a callback that keeps the text must copy it
    // before returning.
    Output(line.c_str());
}

void fmtTrace::Trace(int level, const char* text) const {
    if (!Passes(level)) {
        return;
    }
    // Null text still sends an empty line here, whereas Output drops a null pointer.
    Emit(level, text != nullptr ? text : "");
}

void fmtTrace::Trace(int level, unsigned id) const {
    if (!Passes(level)) {
        return;
    }
    Emit(level, ferlix::GetMessageText(id));
}

void fmtTrace::Trace(int level, unsigned id, const char* a, const char* b) const {
    if (!Passes(level)) {
        return;
    }
    std::string text = ferlix::GetMessageText(id);
    Emit(level, platform::base::format("%s '%s.%s'", text.c_str(), a != nullptr ? a : "",
                                       b != nullptr ? b : ""));
}

void fmtTrace::Trace(int level, unsigned id, const char* s) const {
    if (!Passes(level)) {
        return;
    }
    std::string text = ferlix::GetMessageText(id);
    Emit(level, platform::base::format("%s '%s'", text.c_str(), s != nullptr ? s : ""));
}

void fmtTrace::Trace(int level, unsigned id, unsigned char v) const {
    if (!Passes(level)) {
        return;
    }
    std::string text = ferlix::GetMessageText(id);
    // Widening to unsigned prints the number, not a character: 65 gives '65'.
    Emit(level, platform::base::format("%s '%u'", text.c_str(), unsigned{v}));
}

void fmtTrace::Trace(int level, unsigned id, uint32_t v) const {
    if (!Passes(level)) {
        return;
    }
    std::string text = ferlix::GetMessageText(id);
    Emit(level, platform::base::format("%s '%lu'", text.c_str(), v));
}

void fmtTrace::Trace(int level, unsigned id, int32_t v) const {
    if (!Passes(level)) {
        return;
    }
    std::string text = ferlix::GetMessageText(id);
    Emit(level, platform::base::format("%s '%d'", text.c_str(), v));
}

void fmtTrace::Trace(int level, unsigned id, float v) const {
    if (!Passes(level)) {
        return;
    }
    std::string text = ferlix::GetMessageText(id);
    Emit(level, platform::base::format("%s '%f'", text.c_str(), double{v}));
}

fmtTrace& fmtEngineTracer() {
    // Built on the first call, then shared by all callers.
    static fmtTrace tracer;
    return tracer;
}
