// What the item writers share.
#include "item_support.h"

#include "platform/base/format.h"
#include "platform/base/latin1.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/vesk_error.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/files/type_file.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/byte_array.h"
#include "quirram/model/types/type.h"

namespace drf::detail {

// The set is asked for its formatter only when the caller brings none.
CFormatter& formatterOf(IItemSet& set, CFormatter* formatter) {
    return formatter != nullptr ? *formatter : set.GetFormatter();
}

void reportLoadFailure(const char* kind, const std::string& what, const CId& file, int32_t code,
                       std::string& reason) {
    // The reason is kept without the "Warning: " prefix, which only the log line gets, so it can
    // be shown elsewhere as it stands.
    reason = platform::base::format("Cannot load %s %s from %s: %s", kind, what, file.GetName(),
                                    CVeskError::GetText(code));
    quirram::LogText(1, "Warning: " + reason);
}

// True tells the caller to stop before it adds an element. For an item that is not hidden `out`
// stays untouched here and is set by finishElement at the end.
bool skipHidden(bool hidden, xml::CElement& items, xml::CElement** out) {
    if (hidden && out != nullptr) {
        *out = &items;
    }
    return hidden;
}

xml::CElement* addItemElement(xml::CElement& items, const char* tag, const std::string& name,
                              uint32_t index, bool marked) {
    xml::CElement* element = items.AddChild(tag);
    element->SetAttribute("id", name);
    if (marked) {
        element->SetAttribute("stlp_std", standardMark(name));
    }
    element->SetAttribute("idx", index);
    return element;
}

// False comes only from writing the "formats" part. What the check finds goes to the log and does
// not change the answer.
bool writeFormats(const std::string& name, IReportSet& set, xml::CElement& element,
                  CFormatter& values, uint32_t size, bool check) {
    constexpr uint32_t kNoFormat = 247;
    // One collection serves the list and the tries.
    const CFmtFile::TypeRecords records = CReportable::ApplyingRecords(name, set);
    uint32_t count = 0;
    bool ok = CReportable::WriteFormats(records, element, count);
    if (!check) {
        return ok;
    }
    // Only a successful write of zero formats leads to the warnings. A failed write goes to the
    // validation below even when the count is 0.
    if (ok && count == 0) {
        // A format file that cannot be read or compiled holds no records either: say why, not
        // that it defines nothing for the type.
        if (values.Open()) {
            // The format file opened, so the type really has no format in it.
            quirram::LogId(1, kNoFormat, values.GetFormatPath(), name);
        } else {
            quirram::LogText(
                1, platform::base::format("Warning: Cannot validate the formats of type %s: %s",
                                          name, values.OpenFailure()));
        }
    } else {
        CReportable::ValidateFormats(records, name, set, size);
    }
    return ok;
}

// The refs are appended to the element as it stands, so this must be called after the type and the
// formats are written if the refs are to come last.
void finishElement(const CReportable& item, const IReportSet& set, xml::CElement& element,
                   xml::CElement** out) {
    item.WriteRefs(set, element);
    if (out != nullptr) {
        *out = &element;
    }
}

void writeValues(std::initializer_list<NamedValue> values, xml::CElement& element,
                 const char* format, CFormatter* formatter, const char* display) {
    // Elements follow the order of the list. NamedValue holds a reference, so the byte arrays must
    // live until the call returns.
    for (const NamedValue& v : values) {
        v.value.WriteXmlValue(format, v.name, element, formatter, display);
    }
}

void writeLiterals(std::initializer_list<NamedValue> values, CSegment& segment,
                   const std::string& suffix) {
    for (const NamedValue& v : values) {
        // An empty value leaves no line in the class at all, rather than an assignment of an empty
        // literal.
        if (!v.value.IsEmpty()) {
            v.value.WriteScriptLiteral(segment, v.name, suffix);
        }
    }
}

// First step of a class: writeClassLine, openInit and openArguments follow in this order, and the
// segments those last two open stay null until then. A segment keeps its place in the module, so
// its text can be written late; the docstring can be filled last and still come first.
ClassSegments beginClass(serpa::CFile& module) {
    ClassSegments s;
    s.docstring = module.AddSegmentFront(false);
    s.imports = module.AddSegmentBack(true);
    s.cls = module.AddSegmentBack(false);
    s.imports->AddEmptyLines(1);
    s.cls->AddEmptyLines(2);
    return s;
}

void writeClassLine(ClassSegments& s, const std::string& className, const std::string& base,
                    const std::string& title, const std::string& doc, bool alwaysDoc) {
    s.cls->Print(0, "class %s(%s):", className, base);
    // The indent stays raised, so what is printed to the class segment later, such as "def
    // __init__", falls inside the class.
    s.cls->Indent(+1);
    if (alwaysDoc || !doc.empty()) {
        // Only `doc` is escaped here; `title` goes in as given.
        s.cls->Print(0, "\"\"\"%s\n%s\"\"\"", title, serpa::escapeDocstring(doc));
        s.cls->AddEmptyLines(1);
    }
}

void openInit(serpa::CFile& module, ClassSegments& s) {
    // Opened before the def line is printed, so nested classes end up between the class docstring
    // and the constructor.
    s.nested = module.OpenSegmentAt(s.cls, 0, false);
    s.cls->Print(0, "def __init__(self):");
}

// The caller must have printed the opening of the super() call to the class segment before this.
// The indents chain from there: arguments one level inside the call, the body back at the level of
// the call, the methods one further out, level with the def.
void openArguments(serpa::CFile& module, ClassSegments& s) {
    s.arguments = module.OpenSegmentAt(s.cls, +1, false);
    s.body = module.PlaceSegmentAfter(s.arguments, -1, false);
    s.methods = module.PlaceSegmentAfter(s.body, -1, false);
}

void writeModuleDocstring(ClassSegments& s, const std::string& text) {
    s.docstring->Print(0, "\"\"\"%s\"\"\"", serpa::escapeDocstring(text));
    s.docstring->AddEmptyLines(1);
}

std::string scriptClassName(const std::string& itemName) {
    return serpa::classNameForm(itemName);
}

std::string scriptSetName(const CId& set) {
    return platform::base::fileNameToText(set.GetName());
}

ScriptNames scriptNames(const CId& set, const std::string& itemName) {
    // The values follow the field order of ScriptNames. Callers may unpack them by position, and
    // since all four are strings, a changed order would still compile and swap names.
    return {serpa::identifierForm(itemName), scriptClassName(itemName), set.GetScopeText(),
            set.GetPackageName()};
}

}  // namespace drf::detail
