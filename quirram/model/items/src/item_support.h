// What the item writers share: marks, load-failure reports and the frame of an item's class.
#pragma once

#include <cstdint>
#include <string>

#include "quirram/model/serpa/file.h"

class CFormatter;
class CId;

namespace drf {

class IItemSet;

namespace detail {

using CSegment = serpa::CFile::CSegment;

/// The sentence that follows the docstring of an obsolete item.
inline constexpr const char* kObsoleteNote =
    "Note this resource is marked as obsolete. It should not be used for new development, but "
    "continued use in existing designs is permitted.";

/// Hidden items and members have a "~" in their name.
inline bool isHidden(const std::string& name) {
    return name.find('~') != std::string::npos;
}
inline const char* yesNo(bool value) {
    return value ? "yes" : "no";
}
/// "yes" for a standard item: its name begins with an upper-case "S".
inline const char* standardMark(const std::string& name) {
    return yesNo(!name.empty() && name[0] == 'S');
}

/// The formatter to write values with: the given one, else the set's.
CFormatter& formatterOf(IItemSet& set, CFormatter* formatter);

/// Logs (level 1) that an item could not be loaded from its file and keeps the reason in
/// `reason`: "Warning: Cannot load <kind> <what> from <file>: <message of code>".
void reportLoadFailure(const char* kind, const std::string& what, const CId& file, int32_t code,
                       std::string& reason);

/// The segments of an item's class, in the order the module writes them.
struct ClassSegments {
    CSegment* docstring = nullptr;
    CSegment* imports = nullptr;
    CSegment* cls = nullptr;
    CSegment* nested = nullptr;
    CSegment* arguments = nullptr;
    CSegment* body = nullptr;
    CSegment* methods = nullptr;
};

/// A docstring segment first, then an imports segment (identical lines once) and a class
/// segment at the end; the imports get one blank line, the class two.
ClassSegments beginClass(serpa::CFile& module);
/// The class line "class C(B):" and, when `doc` is not empty, the class docstring of `title`
/// and `doc` (escaped here) followed by a blank line, one level in.
void writeClassLine(ClassSegments& s, const std::string& className, const std::string& base,
                    const std::string& title, const std::string& doc, bool alwaysDoc);
/// Opens the nested-classes segment at the end of the class and adds "def __init__(self):".
void openInit(serpa::CFile& module, ClassSegments& s);
/// Opens the arguments segment at the end of the class, the body after it and the methods after
/// the body.
void openArguments(serpa::CFile& module, ClassSegments& s);
/// The module docstring: the text escaped between three double quotes, then a blank line.
void writeModuleDocstring(ClassSegments& s, const std::string& text);

/// The class name an item's module defines and importers use: the class-name form of its name.
std::string scriptClassName(const std::string& itemName);

}  // namespace detail
}  // namespace drf
