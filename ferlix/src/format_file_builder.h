// The compile of a format file into a fmtFile: the builder that makes the engine's specs.
#pragma once

#include <memory>
#include <string>

#include "ferlix/compiler/compile.h"
#include "ferlix/compiler/compile_host.h"
#include "ferlix/compiler/format_builder.h"

class fmtFile;
class fmtSpec;

namespace ferlix {

struct KeptCompile;

/// Turns each compiled statement into its spec and its text elements, built in the file's
/// storage, and adds them to the file together at Finish, as they came. Borrows the file,
/// which must outlive the builder, and the record, when one is given, which gets what the
/// compile gave in the order it came.
class FormatFileBuilder final : public compiler::FormatBuilder {
public:
    explicit FormatFileBuilder(fmtFile& file, KeptCompile* record = nullptr)
        : file_(file), record_(record) {}

    void setProgramId(const compiler::ProgramId& id) override;
    void setSelector(int32_t selector) override;
    void addFormat(compiler::FormatDraft&& format) override;
    /// Gives the file again what the compile of the record gave, in the same order.
    void Replay(const KeptCompile& record);
    /// Adds the specs still held to the file; call when the compile ends.
    void Finish();

private:
    fmtFile& file_;
    KeptCompile* record_;
};

/// The format spec of one compiled statement, its marks set; never null (may throw bad_alloc).
std::unique_ptr<fmtSpec> MakeSpec(const compiler::FormatDraft& format);

/// The engine's message texts and tracer for the compiler.
class EngineCompileHost final : public compiler::CompileHost {
public:
    std::string messageText(unsigned id) const override;
    bool traceWanted(int level) const override;
    void trace(int level, const std::string& line) override;
};

/// Compiles the format file at formatPath into file, writing the listing beside it. Returns
/// the compile's result; the specs of a failed compile are the caller's to drop. With a
/// record, what the compile built goes there too, with the listing and the file's stamp.
compiler::CompileResult CompileFormatFile(const std::string& formatPath, fmtFile& file,
                                          KeptCompile* record = nullptr);

/// Builds into an empty file what the compile of the record built, as that compile placed it.
/// May throw std::bad_alloc.
void BuildFromRecord(const KeptCompile& record, fmtFile& file);

/// Compiles format-file text held in memory (no listing file).
compiler::CompileResult CompileFormatText(const std::string& text, fmtFile& file);

}  // namespace ferlix
