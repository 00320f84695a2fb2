// The compile of a format file into a fmtFile: the builder that makes the engine's specs.
#include "format_file_builder.h"

#include "ferlix/fmt_file.h"
#include "ferlix/fmt_messages.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_trace.h"
#include "spec_from_draft.h"

namespace ferlix {

void FormatFileBuilder::setProgramId(const compiler::ProgramId& id) {
    file_.SetProgramId(id.data());
}

void FormatFileBuilder::setSelector(int32_t selector) {
    file_.SetProgramSelector(static_cast<ProgramIdMode>(selector));
}

void FormatFileBuilder::addFormat(compiler::FormatDraft&& format) {
    file_.AddSpec(SpecFromDraft(format));
}

std::string EngineCompileHost::messageText(unsigned id) const {
    return GetMessageText(id);
}

bool EngineCompileHost::traceWanted(int level) const {
    return fmtEngineTracer().Passes(level);
}

void EngineCompileHost::trace(int level, const std::string& line) {
    fmtEngineTracer().Trace(level, line.c_str());
}

compiler::CompileResult CompileFormatFile(const std::string& formatPath, fmtFile& file) {
    FormatFileBuilder builder(file);
    EngineCompileHost host;
    return compiler::compileFormatFile(formatPath, builder, host);
}

compiler::CompileResult CompileFormatText(const std::string& text, fmtFile& file) {
    FormatFileBuilder builder(file);
    EngineCompileHost host;
    return compiler::compileText(text, "<text>", builder, host);
}

}  // namespace ferlix
