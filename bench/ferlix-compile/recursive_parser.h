// The recursive-descent format-file parser the table-driven one replaced: the peer of the
// compile benchmark.
#pragma once

#include "ferlix/compiler/diagnostics.h"
#include "ferlix/compiler/format_builder.h"
#include "ferlix/compiler/scanner.h"
#include "ferlix/compiler/symbol_table.h"

namespace bench::recursive {

/// Parses the scanner's input as the compiler's parser does, giving each format to the builder.
void parseFormatFile(ferlix::compiler::Scanner& scanner, ferlix::compiler::SymbolTable& symbols,
                     ferlix::compiler::Diagnostics& diagnostics,
                     ferlix::compiler::FormatBuilder& builder);

}  // namespace bench::recursive
