// Generated modules for awkward inputs byte-compile, import and run under python3.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_set.h"
#include "python_harness.h"
#include "quirram/model/serpa/context.h"
#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/serpa/test_block.h"

using serpa::CFile;
using CSegment = serpa::CFile::CSegment;

namespace {

// The raw input of one module. None of the strings is mended or escaped yet; writeItem does that.
struct Item {
    std::string name;
    std::string description;
    std::vector<std::string> members;  // p-names of one-byte members
};

// What is needed to import the module again and find its class.
struct Written {
    std::string module;  // dotted
    std::string className;
};

// Writes one item module the way the item writers lay out a datapoint type: docstring, imports,
// class with docstring, constructor call, member fields with properties, test block.
Written writeItem(const FakeSet& set, const std::string& root, const Item& item, int key) {
    const CId& id = set.GetScriptIdentity();
    std::string n = serpa::identifierForm(item.name);
    // The class name is made from the mended identifier, but the module name at the end from the
    // raw name. For the nameless item the two differ: the class is called item_N and the module
    // "_".
    std::string c = serpa::classNameForm(n);
    std::string w = id.GetScopeText();
    std::string p = id.GetPackageName();
    CFile file(root, id.GetPackagePath(), item.name);
    CSegment* doc = file.AddSegmentFront(false);
    // A unique segment: an import line printed a second time would be dropped.
    CSegment* imports = file.AddSegmentBack(true);
    CSegment* cls = file.AddSegmentBack(false);
    imports->AddEmptyLines(1);
    imports->Print(0, "import talvo.resources.base");
    imports->Print(0, "from %s.%s import %s", p, w, w);
    cls->AddEmptyLines(2);
    cls->Print(0, "class %s(talvo.resources.base.Structure):", c);
    cls->Print(+1, "\"\"\"%s %s datapoint type.\n%s\"\"\"", c, w,
               serpa::escapeDocstring(item.description));
    cls->AddEmptyLines(1);
    // Keeps a place at class level, ahead of the constructor that is printed into cls next.
    CSegment* nested = file.OpenSegmentAt(cls, 0, false);
    cls->Print(0, "def __init__(self):");
    cls->Print(+1, "super().__init__(");
    // Splits the output inside the open call to super().__init__, so arguments can still be added
    // while body and methods are being filled.
    CSegment* arguments = file.OpenSegmentAt(cls, +1, false);
    // Placed behind the arguments and one level further out, at the level of the constructor's
    // statements. methods goes one level out again, to the class body.
    CSegment* body = file.PlaceSegmentAfter(arguments, -1, false);
    CSegment* methods = file.PlaceSegmentAfter(body, -1, false);
    serpa::CGeneratorContext context(&set, &file, imports, nested, arguments, body, methods,
                                     static_cast<int>(id.GetScope()), key);
    context.itemName = n;
    context.Push(n);
    arguments->Print(0, "key=%d,", context.key);
    arguments->Print(0, "scope=%d", context.scope);
    for (const std::string& member : item.members) {
        std::string m = serpa::identifierForm(member);
        body->AddEmptyLines(1);
        // The two underscores make Python mangle the field's name, which keeps it apart from the
        // property of the same base name. identifierForm never returns a leading "_", so there are
        // exactly two.
        body->Print(0, "self.__%s = talvo.resources.base.Scaled(", m);
        body->Print(+1, "size=1,");
        body->Print(0, "signed=False");
        // Ends the +1 above, so every pass of the loop starts at the same level.
        body->Print(-1, ")");
        body->Print(0, "self._register(('%s', self.__%s))", m, m);
        methods->AddEmptyLines(1);
        methods->Print(0, "def __set_%s(self, v):", m);
        methods->Print(+1, "self.__%s._value = v", m);
        // The property belongs at class level, but the setter's body has moved the indent in by
        // one.
        methods->Indent(-1);
        methods->AddEmptyLines(1);
        // A property must not take the name of its own class: "SNVT_obj_status" has class
        // obj_status and a member obj_status, so the property becomes obj_status_. The field and
        // the setter keep the plain name.
        methods->Print(0, "%s = property(", m == c ? m + "_" : m);
        methods->Print(+1, "lambda self: self.__%s._value,", m);
        methods->Print(0, "__set_%s,", m);
        methods->Print(0, "None,");
        methods->Print(0, "\"\"\"%s\"\"\"", serpa::escapeDocstring(item.description));
        methods->Print(-1, ")");
    }
    body->Print(0, "self._original_name = '%s'", n);
    doc->Print(0, "\"\"\"%s\"\"\"",
               serpa::escapeDocstring(c + " " + w +
                                      " datapoint type, originally defined in resource file set " +
                                      id.GetName() + ". "));
    doc->AddEmptyLines(1);
    // Printed after the member loop, so the object has registered all its members before it is
    // added. The name it calls on is the one bound by the second import.
    body->Print(0, "self._definition = %s.add(self)", w);
    // Closes super().__init__( although body already has its lines: this goes into the arguments
    // segment, which stands before body in the file.
    arguments->Print(-1, ")");
    serpa::addTestBlock(file, c);
    std::string err;
    // A failed write is reported but does not stop the function, so the remaining items are still
    // tried.
    EXPECT_TRUE(file.Write(set, &err, serpa::kWriteAlways)) << err;
    return {p + "." + serpa::subPackageWord(item.name) + "." + serpa::classNameForm(item.name), c};
}

// Names with spaces, slashes, dots, a leading digit or no text at all, next to descriptions full
// of quotes and backslashes. "\xb0" and "C" are separate literals because C++ would read the C as
// a further hex digit. The members "[3]" and "" both end up nameless and get numbers from the
// current run.
const Item kItems[] = {
    {"SNVT_temp", "Temperature in 0.1 K.", {"value"}},
    {"UNVT_my type-2",
     "Temp\xe9rature in \xb0"
     "C",
     {"nvo Temp-1", "3phase"}},
    {"class", "ends with a quote\"", {"class", "async", "await", "match", "case"}},
    {"UNVT_await", "three \"\"\" quotes and \"\"", {"_hidden", "v[2]", "print"}},
    {"../../evil", "back\\slash \\x \\u \\N{x} and trailing\\", {"[3]", ""}},
    {"SNVT_1x", "", {"x"}},
    {"UCPTcaf\xe9", "tab\there\vvertical", {"caf\xe9"}},
    {"", "an item without a name", {"item"}},
    {"UNVT_a.b", "dotted", {"a.b"}},
    {"SNVT_obj_status", "a name with a prefix and an underscore", {"obj_status"}},
};

}  // namespace

TEST(GeneratedPython, CompilesImportsAndRuns) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "python3 is not available";
    }
    // One run for both sets, so nameless items and members keep getting new numbers from one
    // module to the next.
    serpa::CGeneratorRun run;
    testsupport::TempDir root;
    testsupport::PythonHarness python(root.path());
    std::vector<std::pair<FakeSet, Written>> written;
    FakeSet standard = standardSet();
    // The path holds an apostrophe, a backslash, a double quote and a Latin-1 byte, so text taken
    // from the set is tried as well as text from the items.
    FakeSet user("9F12345678000000", "/types/o'neil\\x/it\"s\xe9.typ", 3);
    user.description = "Types \"quoted\" \\N{x}";
    user.creator =
        "Cr\xe9"
        "ateur\"";
    int key = 1;
    // The same items are written for both sets, once into each package. The key goes on counting
    // across the two.
    for (const FakeSet* set : {&standard, &user}) {
        for (const Item& item : kItems) {
            SCOPED_TRACE(item.name);
            written.emplace_back(*set, writeItem(*set, root.path(), item, key++));
        }
    }
    // The generated modules import talvo.resources.base, so the stub has to exist before the first
    // import below.
    python.writeStubBase();

    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // modules concerned.
    EXPECT_EQ(python.compileAll(), std::vector<std::string>{});
    std::vector<testsupport::PythonHarness::Module> modules;
    for (const auto& [set, module] : written) {
        modules.push_back({module.module, module.className});
    }
    EXPECT_EQ(python.checkModules(modules), std::vector<std::string>{});
    EXPECT_EQ(python.importModule("talvo.resources.standard"), 0);
    EXPECT_EQ(python.importModule("P9f12340000000000_3.userdefined"), 0);
    // The standard package lists its base module.
    EXPECT_EQ(python.importModule("talvo.resources", ""), 0);
}

// The harness itself notices modules that do not compile or do not import.
TEST(GeneratedPython, HarnessReportsBrokenModules) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "python3 is not available";
    }
    testsupport::TempDir root;
    testsupport::PythonHarness python(root.path());
    python.writeStubBase();
    // Python rejects \N without a braced character name, so this is a syntax error.
    testsupport::writeFile(root / "bad.py", "x = \"\"\"a\\N\"\"\"\n");
    // Has no coding line, so the lone byte 0xe9 is invalid in Python's default UTF-8 source.
    testsupport::writeFile(root / "latin.py", "x = 'caf\xe9'\n");
    // Compiles, because compiling does not look up imports, and fails only when it is run.
    testsupport::writeFile(root / "missing.py", "import talvo.resources.nothing\n");
    testsupport::writeFile(root / "good.py", "import talvo.resources.base\nclass K:\n    pass\n");
    std::vector<std::string> failed = python.compileAll();
    // The order in which the files are visited is not part of the check.
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed, (std::vector<std::string>{root / "bad.py", root / "latin.py"}));
    EXPECT_NE(python.compile(root / "bad.py"), 0);
    EXPECT_EQ(python.compile(root / "good.py"), 0);
    EXPECT_NE(python.importModule("missing"), 0);
    EXPECT_NE(python.importModule("good", "Nothing"), 0);
    EXPECT_EQ(python.importModule("good", "K"), 0);
    EXPECT_EQ(python.runAsMain("good"), 0);
    // The answer lists module names in the order asked. "good" appears because of the class it
    // lacks, not because of K, which is found.
    EXPECT_EQ(python.checkModules({{"good", "K"}, {"missing", "X"}, {"good", "Nothing"}}),
              (std::vector<std::string>{"missing", "good"}));
}

TEST(GeneratedPython, HarnessFindsNamesAndEntriesMadeTwice) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "python3 is not available";
    }
    struct Case {
        const char* name;
        const char* source;
        // Names are reported with the body they belong to, and display keys in braces.
        std::vector<std::string> found;  // after "<path>: "
    };
    // A name or entry counts as doubled only within one body and, for entries, one dictionary.
    // "import a" and "import a.b" both bind a, yet they must not be reported.
    const Case cases[] = {
        {"distinct", "import a\nimport a.b\nx = {'a': 1, 'b': 2}\n", {}},
        {"class bound twice", "class K:\n    pass\nclass K:\n    pass\n", {"K"}},
        {"field bound twice", "class K:\n    x = 1\n    x = property()\n", {"K.x"}},
        {"display key twice", "x = {'a': 1, 'b': 2, 'a': 3}\n", {"{'a'}"}},
        {"nested display", "x = [dict(p={'k': 1, 'k': 2})]\n", {"{'k'}"}},
        {"entry twice",
         "class K:\n    def __init__(self):\n        self.d['a'] = 1\n        self.d['b'] = 2\n"
         "        self.d['a'] = 3\n",
         {"K.__init__: self.d['a']"}},
        {"one key, two dictionaries",
         "class K:\n    def __init__(self):\n        self.d['a'] = 1\n        self.e['a'] = 2\n",
         {}},
        {"one key, two bodies",
         "class K:\n    def __init__(self):\n        self.d['a'] = 1\n"
         "    def again(self):\n        self.d['a'] = 2\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the modules of earlier cases are not searched again.
        testsupport::TempDir root;
        testsupport::PythonHarness python(root.path());
        testsupport::writeFile(root / "m.py", c.source);
        std::vector<std::string> expected;
        for (const std::string& f : c.found) {
            // The "/" binds tighter than "+", so the path is joined first and the text is added to
            // it.
            expected.push_back(root / "m.py" + ": " + f);
        }
        EXPECT_EQ(python.duplicateBindings(), expected);
    }
}
