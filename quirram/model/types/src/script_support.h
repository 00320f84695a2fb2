// Helpers of the nodes' script fields: numbers as Python literals, class texts and inserts.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/serpa/context.h"

namespace drf {
class CLink;
}

namespace drf::detail {

/// The shortest text that reads back as the same double; valid as a Python literal.
std::string exactNumber(double value);

/// A float limit as "%.17G", or the Python expression of an infinity or a not-a-number.
std::string floatLiteral(double value);

/// The class text with "%1" replaced by the item name and "%2" by the member name.
std::string replaceInserts(std::string text, const std::string& itemName,
                           const std::string& memberName);

/// The class-name form of a dotted class path: its first component is an item's name and takes
/// the class-name form; the nested class names after it stand as they are.
std::string dottedClassName(const std::string& dotted);

/// A nested context over new segments, with the set, module, item name and names given out of
/// `outer`.
serpa::CGeneratorContext nestedContext(const serpa::CGeneratorContext& outer,
                                       serpa::CFile::CSegment* nestedClasses,
                                       serpa::CFile::CSegment* arguments,
                                       serpa::CFile::CSegment* body,
                                       serpa::CFile::CSegment* methods, int scope, int key);

/// Adds the import of the module that the link's item is written to and answers the item's
/// class there ("P.datapoints.C.C").
std::string importItemClass(serpa::CFile::CSegment& imports, const CLink& link);

/// A byte count for the context, held within its int (a library may claim any counts).
int clampSize(int64_t size);

/// Appends a text to the failure text when one is given.
void appendError(std::string* err, const std::string& text);

/// The import of the base module, which every node class text builds on.
inline constexpr const char* kImportBase = "import talvo.resources.base";

}  // namespace drf::detail
