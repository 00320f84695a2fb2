// What the item writers share.
#include "item_support.h"

#include "platform/base/format.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/vesk_error.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/naming.h"

namespace drf::detail {

CFormatter& formatterOf(IItemSet& set, CFormatter* formatter) {
    return formatter != nullptr ? *formatter : set.GetFormatter();
}

void reportLoadFailure(const char* kind, const std::string& what, const CId& file, int32_t code,
                       std::string& reason) {
    reason = platform::base::format("Cannot load %s %s from %s: %s", kind, what, file.GetName(),
                                    CVeskError::GetText(code));
    quirram::LogText(1, "Warning: " + reason);
}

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
    s.cls->Indent(+1);
    if (alwaysDoc || !doc.empty()) {
        s.cls->Print(0, "\"\"\"%s\n%s\"\"\"", title, serpa::escapeDocstring(doc));
        s.cls->AddEmptyLines(1);
    }
}

void openInit(serpa::CFile& module, ClassSegments& s) {
    s.nested = module.OpenSegmentAt(s.cls, 0, false);
    s.cls->Print(0, "def __init__(self):");
}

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

}  // namespace drf::detail
