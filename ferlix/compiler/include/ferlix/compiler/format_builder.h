// The receiver of a compile: where the parser's actions put the program ID, the selector and
// each compiled format.
#pragma once

#include <cstdint>

#include "ferlix/compiler/format_draft.h"
#include "ferlix/compiler/program_id_text.h"

namespace ferlix::compiler {

/// Implemented by the engine's format file. Contract:
/// - Calls come in file order, and only while the compile has reported no error: once an
///   error is reported nothing more arrives, and the compile's result is failure. What
///   arrived before an error is the receiver's to discard.
/// - setProgramId and setSelector can only come first (set statements open the file); every
///   format added later belongs under the program ID and selector that stand at that moment
///   (initially all zero and 0, STANDARD).
/// - A program ID text that does not scan is a compile error and never reaches setProgramId.
/// - The builder may throw std::bad_alloc; the compile passes it on.
class FormatBuilder {
public:
    virtual ~FormatBuilder() = default;

    /// "set program_id": the eight bytes.
    virtual void setProgramId(const ProgramId& id) = 0;

    /// "set selector": the ProgramIdMode value, 0 STANDARD, 1 DEVICE_CLASS, 2 DEVICE_CLASS and
    /// SUB_CLASS, 3 MANUFACTURER, 4 MANUFACTURER and DEVICE_CLASS, 5 ... and SUB_CLASS,
    /// 6 ... and MODEL.
    virtual void setSelector(int32_t selector) = 0;

    /// One complete format statement; the builder takes it over.
    virtual void addFormat(FormatDraft&& format) = 0;
};

/// A builder that keeps nothing: for checking a file's syntax and for measurements.
class DiscardingBuilder final : public FormatBuilder {
public:
    void setProgramId(const ProgramId&) override {}
    void setSelector(int32_t) override {}
    void addFormat(FormatDraft&&) override {}
};

}  // namespace ferlix::compiler
