// Replaces a file whole: write a temporary file beside it, then rename it over the old one.
#pragma once

#include <string>

namespace quirram {

/// Writes `bytes` to `path` through a temporary file in the same folder; a failure leaves any
/// old file whole. Answers 0 or the error number.
int WriteFileReplacing(const std::string& path, const std::string& bytes);

}  // namespace quirram
