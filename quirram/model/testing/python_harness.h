// A python3 harness for generated script modules: a stub base module, byte-compiling, importing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace testsupport {

/// The stand-in for talvo.resources.base: it takes what generated modules pass and keeps it,
/// so that importing and instantiating a module runs every line of its class.
inline const char kStubBaseModule[] = R"PY("""Stand-in for talvo.resources.base in the generator's tests."""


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

    /// The .py files under the root that do not byte-compile (all of them are tried).
    std::vector<std::string> compileAll() const {
        std::vector<std::string> failed;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            if (entry.is_regular_file() && entry.path().extension() == ".py" &&
                compile(entry.path().string()) != 0) {
                failed.push_back(entry.path().string());
            }
        }
        return failed;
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
    int python(const std::string& script, const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"python3", "-I", "-B", "-c", script, root_};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }

    std::string root_;
};

}  // namespace testsupport
