// A python3 harness for generated script modules: a stub base module, byte-compiling, importing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace testsupport {

/// The stand-in for talvo.resources.base: it takes what generated modules pass and keeps it,
/// so that importing and instantiating a module runs every line of its class.
inline const char kStubBaseModule[] =
    R"PY("""Stand-in for talvo.resources.base in the generator's tests."""


class _Field:
    def __init__(self, *args, **kwargs):
        self._args = args
        self._kwargs = kwargs
        self._fields = []
        self._value = 0
        self._bits = 0

    def _register(self, pair):
        name, field = pair
        assert isinstance(name, str)
        assert isinstance(field, _Field), name
        assert all(name != known for known, _ in self._fields), 'registered twice: ' + name
        self._fields.append((name, field))

    def _setbits(self, value, size, offset):
        mask = ((1 << size) - 1) << (8 - size - offset)
        self._bits = (self._bits & ~mask) | ((value << (8 - size - offset)) & mask)

    def _getbits(self, size, offset, signed):
        value = (self._bits >> (8 - size - offset)) & ((1 << size) - 1)
        if signed and value >= 1 << (size - 1):
            value -= 1 << size
        return value

    def _override_scope(self, scope):
        self._scope = int(scope)

    def _override_key(self, key):
        self._key = int(key)

    def _override_principal(self, name):
        self._principal = str(name)

    def _mark_obsolete(self):
        self._obsolete = True


class Scaled(_Field):
    pass


class Float(_Field):
    pass


class Array(_Field):
    pass


class Structure(_Field):
    pass


class Union(_Field):
    pass


class Bitfield(_Field):
    pass


class obj_status(Structure):
    pass


class xxx(_Field):
    pass


class Enumeration(_Field):
    pass


class Inheriting(_Field):
    pass


class PropertyFlags:
    DEVICE_SPECIFIC = 1
    MFG = 2
    RESET = 4
    CONST = 8
    OFFLINE = 16
    DISABLE = 32


class Profile(_Field):
    class DatapointMember:
        UNREPEATED = 1
        REPEATED = 2
        ACKNOWLEDGED = 3
        INPUT = 'input'
        OUTPUT = 'output'

        def __init__(self, **kwargs):
            self.kwargs = kwargs

    class PropertyMember:
        def __init__(self, **kwargs):
            self.kwargs = kwargs

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.datapoints = {}
        self.properties = {}

    def finalize(self):
        pass


class Drf:
    def __init__(self, program_id, scope, name, version, doc):
        assert isinstance(program_id, str) and len(program_id) == 23
        assert isinstance(scope, int)
        assert isinstance(name, str)
        assert isinstance(version, tuple) and len(version) == 2
        assert isinstance(doc, str)
        self.items = []

    def add(self, item):
        self.items.append(item)
        return self
)PY";

/// Runs python3 on the modules written under one root folder (the folder that holds "talvo" and
/// the "P..." packages).
class PythonHarness {
public:
    explicit PythonHarness(std::string root) : root_(std::move(root)) {}

    /// True when a python3 can be started.
    static bool available() { return run({"python3", "-c", "pass"}) == 0; }

    const std::string& root() const { return root_; }

    /// Writes the stub into root/talvo/resources/base.py, making the folders.
    void writeStubBase() const {
        std::filesystem::create_directories(root_ + "/talvo/resources");
        writeFile(root_ + "/talvo/resources/base.py", kStubBaseModule);
    }

    /// 0 when `python3 -m py_compile` accepts the file.
    int compile(const std::string& path) const {
        return run({"python3", "-I", "-m", "py_compile", path});
    }

    /// The .py files under the root that do not byte-compile (all of them are tried, in one
    /// python3 process; each failure's message goes to standard error).
    std::vector<std::string> compileAll() const {
        return failures(
            "import os, py_compile, sys, traceback\n"
            "bad = []\n"
            "for folder, _, files in os.walk(sys.argv[1]):\n"
            "    for f in sorted(files):\n"
            "        if f.endswith('.py'):\n"
            "            path = os.path.join(folder, f)\n"
            "            try:\n"
            "                py_compile.compile(path, doraise=True)\n"
            "            except py_compile.PyCompileError as e:\n"
            "                print(e.msg, file=sys.stderr)\n"
            "                bad.append(path)\n"
            "open(sys.argv[2], 'w').write(''.join(p + '\\n' for p in bad))\n",
            {});
    }

    /// The names that a module or class body of a .py file under the root binds twice, as
    /// "path: Class.name": a class, function or assignment that rebinds a name the same body
    /// already bound hides the first definition (imports of one package may repeat). Also the
    /// keys entered twice into one dictionary, whose first entry is lost: a key a dict display
    /// holds twice, as "path: {'key'}", and a key one function body assigns twice to the same
    /// subscripted target, as "path: Class.function: self.target['key']".
    std::vector<std::string> duplicateBindings() const {
        return failures(
            "import ast, os, sys\n"
            "bad = []\n"
            "def scan(body, where, path):\n"
            "    seen = {}\n"
            "    for st in body:\n"
            "        names = []\n"
            "        if isinstance(st, (ast.ClassDef, ast.FunctionDef)):\n"
            "            names.append((st.name, 'def'))\n"
            "        elif isinstance(st, ast.Assign):\n"
            "            names += [(t.id, 'set') for t in st.targets if isinstance(t, ast.Name)]\n"
            "        elif isinstance(st, (ast.Import, ast.ImportFrom)):\n"
            "            names += [((a.asname or a.name).split('.')[0], 'import') for a in "
            "st.names]\n"
            "        for name, how in names:\n"
            "            if name in seen and (how, seen[name]) != ('import', 'import'):\n"
            "                bad.append(path + ': ' + where + name)\n"
            "            seen.setdefault(name, how)\n"
            "        if isinstance(st, ast.ClassDef):\n"
            "            scan(st.body, where + st.name + '.', path)\n"
            "        if isinstance(st, ast.FunctionDef):\n"
            "            entries(st.body, where + st.name + ': ', path)\n"
            "def entries(body, where, path):\n"
            "    seen = set()\n"
            "    for st in body:\n"
            "        if not isinstance(st, ast.Assign):\n"
            "            continue\n"
            "        for t in st.targets:\n"
            "            if isinstance(t, ast.Subscript) and isinstance(t.slice, ast.Constant):\n"
            "                key = (ast.dump(t.value), t.slice.value)\n"
            "                if key in seen:\n"
            "                    bad.append(path + ': ' + where + ast.unparse(t))\n"
            "                seen.add(key)\n"
            "def displays(tree, path):\n"
            "    for node in ast.walk(tree):\n"
            "        if isinstance(node, ast.Dict):\n"
            "            keys = [k.value for k in node.keys if isinstance(k, ast.Constant)]\n"
            "            for k in sorted({k for k in keys if keys.count(k) > 1}, key=repr):\n"
            "                bad.append(path + ': {' + repr(k) + '}')\n"
            "for folder, _, files in os.walk(sys.argv[1]):\n"
            "    for f in sorted(files):\n"
            "        if f.endswith('.py'):\n"
            "            path = os.path.join(folder, f)\n"
            "            with open(path, 'rb') as source:\n"
            "                tree = ast.parse(source.read())\n"
            "            scan(tree.body, '', path)\n"
            "            displays(tree, path)\n"
            "open(sys.argv[2], 'w').write(''.join(p + '\\n' for p in bad))\n",
            {});
    }

    /// A module to check, by its dotted name, with the class that it defines.
    struct Module {
        std::string name;
        std::string className;
    };

    /// The modules that fail to import, to instantiate their class or to run as the main
    /// program (test block included); all are tried in one python3 process, tracebacks go to
    /// standard error.
    std::vector<std::string> checkModules(const std::vector<Module>& modules) const {
        std::vector<std::string> args;
        for (const Module& m : modules) {
            args.push_back(m.name);
            args.push_back(m.className);
        }
        return failures(
            "import importlib, runpy, sys, traceback\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "bad = []\n"
            "for name, cls in zip(sys.argv[3::2], sys.argv[4::2]):\n"
            "    try:\n"
            "        getattr(importlib.import_module(name), cls)()\n"
            "        runpy.run_module(name, run_name='__main__')\n"
            "    except BaseException:\n"
            "        traceback.print_exc()\n"
            "        bad.append(name)\n"
            "open(sys.argv[2], 'w').write(''.join(n + '\\n' for n in bad))\n",
            args);
    }

    /// The dotted modules (or packages) whose docstring, once imported, does not hold `text`
    /// (UTF-8) as the characters it names; each failure's docstring goes to standard error.
    std::vector<std::string> docstringsWithout(const std::vector<std::string>& modules,
                                               const std::string& text) const {
        std::string hex;
        for (unsigned char c : text) {
            static const char kDigits[] = "0123456789abcdef";
            hex += kDigits[c >> 4];
            hex += kDigits[c & 0xF];
        }
        std::vector<std::string> args = {hex};
        args.insert(args.end(), modules.begin(), modules.end());
        return failures(
            "import importlib, sys, traceback\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "want = bytes.fromhex(sys.argv[3]).decode('utf-8')\n"
            "bad = []\n"
            "for name in sys.argv[4:]:\n"
            "    try:\n"
            "        doc = importlib.import_module(name).__doc__ or ''\n"
            "    except BaseException:\n"
            "        traceback.print_exc()\n"
            "        doc = ''\n"
            "    if want not in doc:\n"
            "        print(name + ': ' + ascii(doc), file=sys.stderr)\n"
            "        bad.append(name)\n"
            "open(sys.argv[2], 'w').write(''.join(n + '\\n' for n in bad))\n",
            args);
    }

    /// 0 when the dotted module imports with the root first on the path and, when a class name
    /// is given, that class of it can be instantiated.
    int importModule(const std::string& module, const std::string& className = "") const {
        return python(
            "import importlib, sys\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "m = importlib.import_module(sys.argv[2])\n"
            "if sys.argv[3]:\n"
            "    getattr(m, sys.argv[3])()\n",
            {module, className});
    }

    /// 0 when the dotted module runs as the main program (its test block included).
    int runAsMain(const std::string& module) const {
        return python(
            "import runpy, sys\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "runpy.run_module(sys.argv[2], run_name='__main__', alter_sys=True)\n",
            {module});
    }

private:
    // Runs a script that writes one failure a line into the file named by its second argument.
    std::vector<std::string> failures(const std::string& script,
                                      const std::vector<std::string>& args) const {
        std::string out = scratch_ / "failures.txt";
        std::vector<std::string> argv = {"python3", "-I", "-B", "-c", script, root_, out};
        argv.insert(argv.end(), args.begin(), args.end());
        if (run(argv) != 0) {
            return {"(python3 did not finish)"};
        }
        std::vector<std::string> lines;
        std::string text = readFile(out);
        size_t from = 0;
        for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', from)) {
            lines.push_back(text.substr(from, lf - from));
            from = lf + 1;
        }
        return lines;
    }

    int python(const std::string& script, const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"python3", "-I", "-B", "-c", script, root_};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }

    std::string root_;
    TempDir scratch_;
};

}  // namespace testsupport
