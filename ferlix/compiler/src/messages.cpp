// Built-in English texts of the compiler's string-table ids.
#include "ferlix/compiler/messages.h"

#include "ferlix/compiler/compile_host.h"

namespace ferlix::compiler {

// Maps message ids to fixed English texts and gives CompileHost its behaviour here: messageText
// hands out those texts as strings, while the two trace methods decline every level and discard
// every line. None of it keeps state, so calls may come in any order.
const char* defaultMessageText(unsigned id) {
    switch (id) {
        case msg::kLevel0Prefix:
            // The one text that carries its own line end; the others leave that to whoever writes
            // them.
            return "  \r\n";
        case msg::kCannotOpen:
            return "Cannot open:";
        case msg::kFileError:
            return "    File error is:";
        case msg::kInputFile:
            return "Input file:";
        case msg::kAbnormalTermination:
            return "Abnormal termination.";
        case msg::kErrorsDetected:
            return "Errors detected.";
        case msg::kWarningsGenerated:
            return "Warnings generated.";
        case msg::kCompilationComplete:
            return "Compilation complete.";
        case msg::kWarningPrefix:
            return "Warning:";
        case msg::kErrorPrefix:
            return "Error:";
        case msg::kFatalPrefix:
            return "Fatal Error:";
        case msg::kUnknownLevelPrefix:
            return "Unknown error level>:";
        case msg::kTraceText:
            return "    'text':";
        case msg::kTraceReal:
            return "    'real':";
        case msg::kTraceInt:
            return "    'int':";
        case msg::kTraceDiscrete:
            return "    'discrete':";
        case msg::kBanner:
            return "Ferlix format file compiler";
        default:
            // An unlisted id gives an empty text, not null, because messageText builds a
            // std::string straight from the pointer.
            return "";
    }
}

std::string CompileHost::messageText(unsigned id) const {
    return defaultMessageText(id);
}

bool CompileHost::traceWanted(int /*level*/) const {
    return false;
}

void CompileHost::trace(int /*level*/, const std::string& /*line*/) {}

}  // namespace ferlix::compiler
