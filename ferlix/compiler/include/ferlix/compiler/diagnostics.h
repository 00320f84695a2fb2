// The message reporter of one compile: worst severity, listing text and trace lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "ferlix/compiler/compile_host.h"

namespace ferlix::compiler {

/// Severity levels: 0-2 exist for callers, 3 is an error (token too long, syntax errors),
/// 4 is fatal and ends the parse.
inline constexpr int32_t kSeverityError = 3;
inline constexpr int32_t kSeverityFatal = 4;

/// Collects the listing in memory (with CRLF line ends, as the listing file is written) and
/// forwards trace lines to the host. Borrows the host, which must outlive it.
class Diagnostics {
public:
    explicit Diagnostics(CompileHost& host) : host_(host) {
        // Room for the listing of a clean compile: banner, input line and status.
        listing_.reserve(kListingRoom);
    }

    int32_t worstSeverity() const { return worst_; }
    void resetSeverity() { worst_ = 0; }
    /// Raises the worst severity without a message (syntax errors write their own block).
    void raiseSeverity(int32_t level) { worst_ = level > worst_ ? level : worst_; }

    /// Raises the worst severity to the level, traces "<prefix> '<text>'" at the level's trace
    /// level and writes "<prefix><text>.\n" to the listing.
    void report(int32_t level, std::string_view text);

    /// Appends plain text to the listing; each "\n" becomes "\r\n".
    void writeListing(std::string_view text);

    /// Passes a line to the tracer when the host wants that level.
    void trace(int level, std::string_view line);
    /// Traces "<text of id> '<argument>'".
    void traceQuoted(int level, unsigned id, std::string_view argument);
    bool traceWanted(int level) const { return host_.traceWanted(level); }

    /// Text of a string-table id, through the host.
    std::string message(unsigned id) const { return host_.messageText(id); }

    /// The listing text so far, CRLF line ends.
    const std::string& listing() const { return listing_; }
    /// Moves the listing out; the listing is empty afterwards.
    std::string takeListing() {
        std::string taken = std::move(listing_);
        listing_.clear();
        return taken;
    }

private:
    static constexpr size_t kListingRoom = 256;

    CompileHost& host_;
    int32_t worst_ = 0;
    std::string listing_;
};

}  // namespace ferlix::compiler
