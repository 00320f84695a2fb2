// Conversion to another format version and purging of deleted records.
#pragma once

#include <string>

#include "model.h"

namespace dorvan {

/// Rewrites `source` into `target`: in format version `version` (convert), or without its
/// deleted records in its own version (purge). Standard-scope files need the super-user key.
/// A source refused for one of its records sets `why` to the text that names it.
VeskErrorCode rewriteFile(const std::string& source, const std::string& target, uint8_t version,
                          bool purge, bool overwrite, std::string& why);

/// Whether the super-user key that allows writing standard-scope files exists.
bool superUserKeyPresent();

}  // namespace dorvan
