// What the item writers share: marks, load-failure reports and the frame of an item's class.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "dorvan/dorvan.h"
#include "quirram/model/serpa/file.h"

class CFormatter;
class CId;

namespace xml {
class CElement;
}

namespace drf {

class CByteArray;
class CCatalog;
class CReportable;
class CType;
class CTypeFile;
class IItemSet;
class IReportSet;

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

/// For a hidden item: `out` (when given) becomes `items` and the answer is true.
bool skipHidden(bool hidden, xml::CElement& items, xml::CElement** out);
/// Appends the element `tag` with "id" and "idx" (and "stlp_std" when `marked`) to `items`.
xml::CElement* addItemElement(xml::CElement& items, const char* tag, const std::string& name,
                              uint32_t index, bool marked);
/// The "formats" of a type and, when `check`, the check of each on a zero value of `size` bytes;
/// when none applies, warning 247, or "Cannot validate the formats of type ..." with the reason
/// when the format file cannot be opened or compiled. The answer of the formats part.
bool writeFormats(const std::string& name, IReportSet& set, xml::CElement& element,
                  CFormatter& values, uint32_t size, bool check);
/// Ends an item's element with its "refs"; `out`, when given, becomes the element.
void finishElement(const CReportable& item, const IReportSet& set, xml::CElement& element,
                   xml::CElement** out);

/// A byte value and the element or prefix it is written under.
struct NamedValue {
    const CByteArray& value;
    const char* name;
};
/// Each value that is not empty as an element of `element` (CByteArray::WriteXmlValue).
void writeValues(std::initializer_list<NamedValue> values, xml::CElement& element,
                 const char* format, CFormatter* formatter, const char* display);
/// Each value that is not empty as a bytes literal behind its prefix (CByteArray::
/// WriteScriptLiteral).
void writeLiterals(std::initializer_list<NamedValue> values, CSegment& segment,
                   const std::string& suffix);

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

/// The set's name, its path as the catalog lists it, as the text a module holds.
std::string scriptSetName(const CId& set);

/// The names an item's module is written with: the identifier form of the item's name, its
/// class name, the set's scope word and the set's package.
struct ScriptNames {
    std::string n;
    std::string c;
    std::string w;
    std::string p;
};
ScriptNames scriptNames(const CId& set, const std::string& itemName);

}  // namespace detail
}  // namespace drf
