// Lines that a format file's later steps add to the listing of its compile.
#pragma once

#include <string>
#include <string_view>

namespace ferlix::compiler {

/// The line that tells why the formats of a type cannot be bound to it: the severity prefix (as
/// the listing writes it, "Error:"), then "Cannot bind the formats of <type> to their type: "
/// and the reason, a sentence of its own. No line end.
std::string bindingNote(std::string_view prefix, std::string_view typeName,
                        std::string_view reason);

/// Adds the line, with the listing's CR LF, to the end of the listing of the format file
/// (listingPathFor), unless one of its lines is that line already. The listing is replaced as a
/// compile replaces it. False when there is no listing to add to (none, no regular file, or a
/// folder that cannot be written) or it cannot be written; an old listing then stays whole.
bool addListingLine(const std::string& formatPath, std::string_view line);

/// The reason of the first binding note of the type in the listing of the format file; empty
/// when the listing holds none or cannot be read.
std::string bindingReasonIn(const std::string& formatPath, std::string_view typeName);

}  // namespace ferlix::compiler
