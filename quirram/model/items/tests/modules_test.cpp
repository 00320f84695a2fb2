// Every item of every kind written as a script module, byte-compiled, imported and instantiated.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "item_fixture.h"
#include "python_harness.h"
#include "quirram/model/serpa/naming.h"

using namespace itemstest;

namespace {

using Modules = std::vector<testsupport::PythonHarness::Module>;

// Writes the modules of every item of the set, as the set's script report does (hidden items
// get none); the failures of items that answer false go to `refused`.
void writeSet(SampleSet& set, const std::string& root, Modules& modules,
              std::vector<std::string>& refused) {
    auto write = [&](auto& map) {
        for (auto& [i, item] : map) {
            if (item.IsHidden()) {
                continue;
            }
            std::string err;
            auto [module, className] = writeModule(item, set, root, &err);
            if (module.empty()) {
                refused.push_back(item.GetName());
            } else {
                modules.push_back({module, className});
            }
        }
    };
    write(set.nvts);
    write(set.cpts);
    write(set.enums);
    write(set.fpts);
}

void checkAll(const std::string& root, const Modules& modules) {
    testsupport::PythonHarness python(root);
    python.writeStubBase();
    EXPECT_EQ(python.compileAll(), std::vector<std::string>{});
    EXPECT_EQ(python.duplicateBindings(), std::vector<std::string>{});
    EXPECT_EQ(python.checkModules(modules), std::vector<std::string>{});
}

}  // namespace

TEST(ScriptModules, EveryItemOfTheSamplesCompilesImportsAndInstantiates) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "no python3";
    }
    quirram::CRecordingReport report;
    Samples s;
    testsupport::TempDir root;
    serpa::CGeneratorRun run;
    Modules modules;
    std::vector<std::string> refused;
    writeSet(s.standard, root.path(), modules, refused);
    writeSet(s.hollen, root.path(), modules, refused);
    // An array cannot be the outermost type of a class.
    EXPECT_EQ(refused,
              (std::vector<std::string>{"SNVT_str_asc", "SCPT_location", "UNVT_diagBlock"}));
    EXPECT_EQ(modules.size(), 56u);
    checkAll(root.path(), modules);
}

TEST(ScriptModules, OddNamesTextsAndSetPathsStillCompile) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "no python3";
    }
    const char* const paths[] = {
        "",
        "c:\\users\\o'neil\\\"\"\"types\\u00e9\\x\\N\\odd.typ",
        "/sets/caf\xe9 \"quoted\"/odd.typ\\",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        quirram::CRecordingReport report;
        OddSamples s(path);
        testsupport::TempDir root;
        serpa::CGeneratorRun run;
        Modules modules;
        std::vector<std::string> refused;
        writeSet(s.standard, root.path(), modules, refused);
        writeSet(s.odd, root.path(), modules, refused);
        EXPECT_EQ(refused, (std::vector<std::string>{"SNVT_str_asc", "SCPT_location"}));
        checkAll(root.path(), modules);
    }
}

// Types and profiles whose modules compiled and imported but were wrong: nested arrays and
// classes, fields of one name, referees without a module, names that the module itself uses,
// profiles inheriting from one without a module, members whose names mend alike, and the set's
// path in a folder named with a letter that UTF-8 writes in two bytes.
TEST(ScriptModules, FaultFixturesCompileImportAndInstantiate) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "no python3";
    }
    quirram::CRecordingReport report;
    testsupport::TempDir copies;
    const std::string folder = copies / "caf\xc3\xa9";
    std::filesystem::create_directory(folder);
    for (const char* extension : {".typ", ".fpt"}) {
        std::filesystem::copy_file(fixturePath("faults") + extension,
                                   folder + "/faults" + extension);
    }
    OddSamples s("", folder + "/faults", "faults-std");
    testsupport::TempDir root;
    serpa::CGeneratorRun run;
    Modules modules;
    Modules own;
    std::vector<std::string> refused;
    writeSet(s.standard, root.path(), modules, refused);
    writeSet(s.odd, root.path(), own, refused);
    EXPECT_EQ(refused, (std::vector<std::string>{"SNVT_str_asc", "SCPT_location"}));
    modules.insert(modules.end(), own.begin(), own.end());
    checkAll(root.path(), modules);

    // The set's modules and packages name its path as the characters it names.
    const std::string package = s.odd.GetScriptIdentity().GetPackageName();
    std::vector<std::string> named = {package};
    for (const char* word : {"datapoints", "properties", "enumerations", "profiles"}) {
        named.push_back(package + "." + word);
    }
    for (const auto& module : own) {
        named.push_back(module.name);
    }
    testsupport::PythonHarness python(root.path());
    EXPECT_EQ(python.docstringsWithout(named, folder + "/faults.typ"), std::vector<std::string>{});
}

// An excluded set writes no modules: the user sets' types, members and inherited profiles that
// refer into it take the base classes instead of an import from a package without a name.
TEST(ScriptModules, ReferencesIntoAnExcludedSetStillImport) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "no python3";
    }
    quirram::CRecordingReport report;
    Samples samples;
    OddSamples faults("", "faults", "faults-std");
    struct Case {
        SampleSet& standard;
        SampleSet& own;
        SampleCatalog& catalog;
        size_t modules;
    };
    const Case cases[] = {
        {samples.standard, samples.hollen, samples.catalog, 14},
        {faults.standard, faults.odd, faults.catalog, 17},
    };
    const std::regex fromStandard("talvo\\.resources\\.(?!base\\b)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own.GetScriptIdentity().GetText());
        c.standard.excluded = true;
        c.catalog.ResolveAll();
        testsupport::TempDir root;
        serpa::CGeneratorRun run;
        Modules modules;
        std::vector<std::string> refused;
        writeSet(c.own, root.path(), modules, refused);
        EXPECT_EQ(modules.size(), c.modules);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
            if (entry.path().extension() == ".py") {
                const std::string text = testsupport::readFile(entry.path().string());
                EXPECT_EQ(text.find(" P."), std::string::npos) << entry.path();
                // Of the standard package only the base module is there.
                EXPECT_FALSE(std::regex_search(text, fromStandard)) << entry.path();
            }
        }
        checkAll(root.path(), modules);
    }
}
