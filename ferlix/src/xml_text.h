// The XML fragment of parsed values, and the small text helpers the locale settings use.
#pragma once

#include <string>
#include <vector>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_data_ctrl.h"

namespace ferlix {

/// Copies text into buffer with "<", ">" and "&" escaped. When the escaped text does not fit
/// in size - 1 characters, the buffer holds what fit and 18 is returned.
iFmtCode EscapeXMLText(const char* text, char* buffer, int size);

/// Appends one "<FIELD>" element (name, base-type name, escaped value) to the request's XML
/// buffer: 4 for a base type without a name and 18 when it does not fit; either way nothing is
/// appended, so the buffer never holds half an element.
iFmtCode AddXMLField(fmtDataCtrl& request, const std::string& fieldName, eNVTType baseType,
                     const char* value);

/// Appends every maximal run of text holding none of the delimiters.
void SplitText(const std::string& text, const std::string& delimiters,
               std::vector<std::string>* out);

/// Replaces every occurrence of search, resuming after each replacement.
void ReplaceText(std::string& text, const std::string& search, const std::string& replacement);

}  // namespace ferlix
