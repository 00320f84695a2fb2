// Format specs made from the statements the format-file compiler hands over.
#pragma once

#include <memory>

#include "ferlix/compiler/format_draft.h"
#include "ferlix/fmt_spec.h"

namespace ferlix {

/// The spec of one compiled statement, unbound: its kind, name, field, marks and elements.
std::unique_ptr<fmtSpec> SpecFromDraft(const compiler::FormatDraft& draft);

/// The element of one compiled text element; null for a date or time without its fields.
std::unique_ptr<fmtText> ElementFromDraft(const compiler::TextElement& element);

}  // namespace ferlix
