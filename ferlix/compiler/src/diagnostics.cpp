// The message reporter of one compile.
#include "ferlix/compiler/diagnostics.h"

#include <algorithm>

#include "ferlix/compiler/messages.h"

namespace ferlix::compiler {

namespace {

// Sends each report of a compile to the listing and, if the tracer wants its level, to the host,
// and keeps the worst severity. The severity picks the prefix and the trace level; the listing
// gets its entry even when nothing is traced.
struct LevelText {
    unsigned prefixId;
    int traceLevel;
};

LevelText levelText(int32_t level) {
    switch (level) {
        case 0:
            return {msg::kLevel0Prefix, 1};
        case 1:
            return {msg::kWarningPrefix, 2};
        case 2:
        case 3:
            return {msg::kErrorPrefix, 4};
        case 4:
            return {msg::kFatalPrefix, 4};
        default:
            return {msg::kUnknownLevelPrefix, 1};
    }
}

}  // namespace

void Diagnostics::report(int32_t level, std::string_view text) {
    // The worst level only rises here: a warning (1) after an error (3) leaves 3.
    worst_ = std::max(worst_, level);
    const LevelText lt = levelText(level);
    const std::string prefix = message(lt.prefixId);
    if (traceWanted(lt.traceLevel)) {
        std::string line = prefix;
        line += " '";
        line += text;
        line += "'";
        host_.trace(lt.traceLevel, line);
    }
    // No space goes in after the prefix, and the full stop is added here, so the text should come
    // without one.
    std::string entry = prefix;
    entry += text;
    entry += ".\n";
    writeListing(entry);
}

void Diagnostics::writeListing(std::string_view text) {
    // The listing is a text-mode file: every line feed is written as CR LF. The text goes
    // in runs between line feeds.
    for (;;) {
        const size_t feed = text.find('\n');
        if (feed == std::string_view::npos) {
            listing_.append(text);
            return;
        }
        // "a\nb" gives "a", CR LF, then "b" on the next pass; a CR already before the feed would
        // be doubled.
        listing_.append(text.data(), feed);
        listing_.append("\r\n", 2);
        text.remove_prefix(feed + 1);
    }
}

void Diagnostics::trace(int level, std::string_view line) {
    if (traceWanted(level)) {
        host_.trace(level, std::string(line));
    }
}

void Diagnostics::traceQuoted(int level, unsigned id, std::string_view argument) {
    // Tested first, so an unwanted line costs no message lookup.
    if (!traceWanted(level)) {
        return;
    }
    std::string line = message(id);
    line += " '";
    line += argument;
    line += "'";
    host_.trace(level, line);
}

}  // namespace ferlix::compiler
