// What a compile needs from the engine around it: message texts by id and the tracer.
#pragma once

#include <string>

namespace ferlix::compiler {

/// The engine implements this with its string table and its tracer. The defaults give the
/// built-in English texts and trace nothing, which is what tests and tools need.
class CompileHost {
public:
    virtual ~CompileHost() = default;

    /// Text of a string-table id (see messages.h). Default: defaultMessageText(id).
    virtual std::string messageText(unsigned id) const;

    /// True when a line of this trace level (1 information, 2 warning, 4 error) would pass the
    /// tracer's mask; the compiler builds trace lines only then. Default: false.
    virtual bool traceWanted(int level) const;

    /// Receives one finished trace line. Default: nothing.
    virtual void trace(int level, const std::string& line);
};

}  // namespace ferlix::compiler
