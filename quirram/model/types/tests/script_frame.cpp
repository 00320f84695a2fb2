// A datapoint class written around a type, for the tests of the nodes' script fields.
#include "script_frame.h"

#include "quirram/model/serpa/context.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"

namespace typestest {

// Builds one datapoint module in memory: the type supplies the base class, the arguments and the
// methods, and the frame around them is printed here. The segments fix the layout first, so later
// prints land in their place whatever their order. A failing type still yields its text along with
// its error, while the module reaches the disk only when `root` is given and the type succeeded.
Datapoint writeDatapoint(const ScriptSet& set, const std::string& root, const std::string& name,
                         drf::CType& type, int key) {
    using CSegment = serpa::CFile::CSegment;
    const CId& id = set.GetScriptIdentity();
    std::string n = serpa::identifierForm(name);
    std::string c = serpa::classNameForm(n);
    std::string w = id.GetScopeText();
    std::string p = id.GetPackageName();
    // CFile needs some path even for an empty root; nothing is written there, because the Write
    // call below runs only when a root was given.
    serpa::CFile file(root.empty() ? "/nonexistent" : root, id.GetPackagePath(), name);
    CSegment* imports = file.AddSegmentBack(true);
    CSegment* cls = file.AddSegmentBack(false);
    imports->AddEmptyLines(1);
    std::string base = type.GetScriptClass(*imports, false);
    imports->Print(0, "from %s.%s import %s", p, w, w);
    cls->AddEmptyLines(2);
    cls->Print(0, "class %s(%s):", c, base);
    cls->Print(+1, "\"\"\"%s %s datapoint type.\n%s\"\"\"", c, w,
               serpa::escapeDocstring(type.GetDescription()));
    cls->AddEmptyLines(1);
    CSegment* nested = file.OpenSegmentAt(cls, 0, false);
    cls->Print(0, "def __init__(self):");
    cls->Print(+1, "super().__init__(");
    CSegment* arguments = file.OpenSegmentAt(cls, +1, false);
    CSegment* body = file.PlaceSegmentAfter(arguments, -1, false);
    CSegment* methods = file.PlaceSegmentAfter(body, -1, false);
    serpa::CGeneratorContext context(&set, &file, imports, nested, arguments, body, methods,
                                     static_cast<int>(id.GetScope()), key);
    context.itemName = n;
    context.Push(n);
    Datapoint out;
    out.ok = type.WriteScriptOuter(context, &out.err);
    body->Print(0, "self._original_name = '%s'", serpa::escapeStringLiteral(n));
    body->Print(0, "self._definition = %s.add(self)", w);
    body->AddEmptyLines(1);
    // Closes the `super().__init__(` call opened above, so it has to follow WriteScriptOuter,
    // which fills this same segment with the argument lines.
    arguments->Print(-1, ")");
    out.size = context.size;
    out.text = file.GetText();
    out.module = p + "." + serpa::subPackageWord(name) + "." + c;
    out.className = c;
    if (!root.empty() && out.ok) {
        std::string err;
        if (!file.Write(set, &err, serpa::kWriteAlways)) {
            out.ok = false;
            out.err += err;
        }
    }
    return out;
}

}  // namespace typestest
