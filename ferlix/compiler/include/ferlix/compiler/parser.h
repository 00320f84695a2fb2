// The format-file parser: statements to formats, with its error recovery.
#pragma once

namespace ferlix::compiler {

class Diagnostics;
class FormatBuilder;
class Scanner;
class SymbolTable;

/// Resets the scanner and parses one format file into the builder. A syntax error is written
/// to the listing ("Syntax error when reading >> t << at col c on line l." or "Unexpected
/// END-OF-FILE.") and raises the severity to 3; the parse then drops tokens until one fits and
/// reports nothing more until the next reduction, so a run of bad tokens gives one message.
/// The end of the input, a fatal report (severity 4) or a stack of more than 132 entries
/// ("Parsing stack overflow") end it. All four must outlive the call.
void parseFormatFile(Scanner& scanner, SymbolTable& symbols, Diagnostics& diagnostics,
                     FormatBuilder& builder);

}  // namespace ferlix::compiler
