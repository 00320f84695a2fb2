// Registration scripts: exactly the declared keys are written and removed again.
#include <gtest/gtest.h>

#include "com_fixture.h"

using namespace platform::com;
using namespace comtest;

namespace {

// Runs registration scripts against the class registry and judges them by comparing snapshots
// taken before and after. sampleScript builds a fresh script for a call, kVars supplies its
// variables, and the tests hand both to registerScript and unregisterScript. Other cases plant
// foreign keys, malformed scripts or failing writes between those calls. The later tests let a
// ComModule register from its object table, and check how the path of the running code is found.
std::vector<RegKey> sampleScript() {
    std::vector<RegKey> keys;
    // The class id appears here as a value and below as a key name. Both come from the same
    // variable, so the ProgID and the class key can't drift apart.
    keys.push_back(
        RegKey("Maker.Thing.1").value("Thing Class").key(RegKey("CLSID").value("%CLSID%")));
    // The CLSID key is shared with other classes, hence noRemove. Without it, unregistering this
    // class would be free to take away its neighbours too.
    keys.push_back(std::move(RegKey("CLSID").noRemove().key(
        std::move(RegKey("%CLSID%")
                      .forceRemove()
                      .value("Thing Class")
                      .key(std::move(RegKey("Programmable").forceRemove()))
                      .key(RegKey("InprocServer32")
                               .value("%MODULE%")
                               .value("ThreadingModel", "Apartment"))))));
    return keys;
}

// A script names these between percent signs. "%CLSID%" turns into the braced text, which gives
// the key CLSID\{...AB} in the expected sets below.
const Substitutions kVars = {{"CLSID", "{00000000-0000-0000-0000-0000000000AB}"},
                             {"MODULE", "/opt/lib/thing.so"}};

reg::Key classes() {
    return reg::Key::root(reg::Hive::ClassesRoot);
}

class Registrar : public ComTest {};

TEST_F(Registrar, WritesExactlyTheDeclaredKeys) {
    auto before = snapshotClasses();
    ASSERT_EQ(registerScript(sampleScript(), kVars), S_OK);
    // A key is listed by its path, and a value as path|name=text. The default value has no name,
    // so it shows as "|=", as in "Maker.Thing.1|=Thing Class".
    const std::set<std::string> kExpected = {
        "CLSID",
        "CLSID\\{00000000-0000-0000-0000-0000000000AB}",
        "CLSID\\{00000000-0000-0000-0000-0000000000AB}|=Thing Class",
        "CLSID\\{00000000-0000-0000-0000-0000000000AB}\\InprocServer32",
        "CLSID\\{00000000-0000-0000-0000-0000000000AB}\\InprocServer32|=/opt/lib/thing.so",
        "CLSID\\{00000000-0000-0000-0000-0000000000AB}\\InprocServer32|ThreadingModel=Apartment",
        "CLSID\\{00000000-0000-0000-0000-0000000000AB}\\Programmable",
        "Maker.Thing.1",
        "Maker.Thing.1|=Thing Class",
        "Maker.Thing.1\\CLSID",
        "Maker.Thing.1\\CLSID|={00000000-0000-0000-0000-0000000000AB}",
    };
    // Comparing whole sets makes an extra key fail the test just as a missing one does.
    EXPECT_EQ(added(before, snapshotClasses()), kExpected);
    // Registering twice changes nothing.
    auto once = snapshotClasses();
    // The second run meets the class key from the first one. That key is marked forceRemove, so it
    // is replaced and written anew, and the result has to come out equal.
    ASSERT_EQ(registerScript(sampleScript(), kVars), S_OK);
    EXPECT_EQ(snapshotClasses(), once);
    // Removal needs the same variables as registration, because the name of the class key is built
    // from them.
    ASSERT_EQ(unregisterScript(sampleScript(), kVars), S_OK);
    // Only the never-removed key stays.
    EXPECT_EQ(added(before, snapshotClasses()), std::set<std::string>{"CLSID"});
}

TEST_F(Registrar, RemovalKeepsWhatOthersWrote) {
    reg::Key k;
    // This is a neighbouring class under the shared CLSID key, and it must outlive the removal
    // below.
    ASSERT_EQ(classes().create("CLSID\\{99999999-0000-0000-0000-000000000000}", reg::kAllAccess, k),
              reg::kSuccess);
    ASSERT_EQ(registerScript(sampleScript(), kVars), S_OK);
    // Someone else adds to a normal key and to the replaced class key.
    ASSERT_EQ(classes().create("Maker.Thing.1", reg::kAllAccess, k), reg::kSuccess);
    // Maker.Thing.1 is not marked forceRemove. On removal it loses the script's own value and
    // subkey, but the key has to stay because it still holds Extra.
    ASSERT_EQ(k.setText("Extra", "kept"), reg::kSuccess);
    // The class key is marked forceRemove, so it goes as a whole and takes Foreign with it. That
    // is why Foreign is absent from kLeft.
    ASSERT_EQ(classes().create("CLSID\\{00000000-0000-0000-0000-0000000000AB}\\Foreign",
                               reg::kAllAccess, k),
              reg::kSuccess);

    ASSERT_EQ(unregisterScript(sampleScript(), kVars), S_OK);
    const std::set<std::string> kLeft = {
        "",
        "CLSID",
        "CLSID\\{99999999-0000-0000-0000-000000000000}",
        "Maker.Thing.1",
        "Maker.Thing.1|Extra=kept",
    };
    // This compares the full snapshot and not a difference, so the test depends on starting
    // without other classes present.
    EXPECT_EQ(snapshotClasses(), kLeft);
    // Removing again finds nothing to remove and is no failure.
    EXPECT_EQ(unregisterScript(sampleScript(), kVars), S_OK);
}

TEST_F(Registrar, ForceRemoveReplacesTheWholeKey) {
    reg::Key k;
    // Two levels are planted so that the replacement has to delete a subtree and not just a leaf.
    ASSERT_EQ(classes().create("CLSID\\{00000000-0000-0000-0000-0000000000AB}\\Stale\\Deep",
                               reg::kAllAccess, k),
              reg::kSuccess);
    ASSERT_EQ(registerScript(sampleScript(), kVars), S_OK);
    EXPECT_EQ(classes().open("CLSID\\{00000000-0000-0000-0000-0000000000AB}\\Stale", reg::kRead, k),
              reg::kFileNotFound);
}

TEST_F(Registrar, BadScriptsWriteNothing) {
    struct Case {
        const char* name;
        RegKey key;
    };
    // In "50%" the sign opens a variable name that never closes. The last case hides its unknown
    // variable in the name of a subkey, so the check must descend into the tree.
    const Case kCases[] = {
        {"unknown variable", RegKey("A").value("%NOPE%")},
        {"unclosed variable", RegKey("A").value("50%")},
        {"backslash in a name", RegKey("A\\B")},
        {"empty name", RegKey("")},
        {"bad subkey", RegKey("A").key(RegKey("%OTHER%"))},
    };
    auto before = snapshotClasses();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The valid key stands before the faulty one. If keys were written while the script was
        // still being checked, First would be left behind and the snapshot below would differ.
        std::vector<RegKey> script = {RegKey("First").value("1"), c.key};
        EXPECT_EQ(registerScript(script, kVars), E_INVALIDARG);
        EXPECT_EQ(unregisterScript(script, kVars), E_INVALIDARG);
        EXPECT_EQ(snapshotClasses(), before);
    }
    // "%%" is a percent sign.
    std::vector<RegKey> percent = {RegKey("P").value("100%%")};
    // An empty variable list is enough here, since "%%" is an escape and looks nothing up: "100%%"
    // is stored as "100%".
    ASSERT_EQ(registerScript(percent, {}), S_OK);
    std::string text;
    reg::Key k;
    ASSERT_EQ(classes().open("P", reg::kRead, k), reg::kSuccess);
    ASSERT_EQ(k.readText("", &text), reg::kSuccess);
    EXPECT_EQ(text, "100%");
}

TEST_F(Registrar, AFailedWriteIsReported) {
    auto before = snapshotClasses();
    // The limits make the run break off at different depths, from before the first write to
    // partway through the tree.
    for (int n : {0, 1, 3, 5}) {
        SCOPED_TRACE(n);
        reg::hooks::failWritesAfter(n);
        EXPECT_EQ(registerScript(sampleScript(), kVars), SELFREG_E_CLASS);
        // The hook keeps its setting between calls, so it is switched off here before the removal,
        // which is expected to succeed.
        reg::hooks::failWritesAfter(-1);
        // Whatever the failed run left, removal takes away.
        EXPECT_EQ(unregisterScript(sampleScript(), kVars), S_OK);
        auto left = added(before, snapshotClasses());
        // CLSID may or may not exist by now, depending on how far the failed run came. Erasing an
        // absent element does nothing, so both outcomes pass.
        left.erase("CLSID");
        EXPECT_EQ(left, std::set<std::string>{});
    }
}

}  // namespace

namespace {

// Fills the create slot of the object entry below, where the test registers and looks up the class
// but makes no object. Its address also serves as a sample of this program's own code in the
// ModulePath test.
HRESULT noCreate(REFIID, void**) {
    return E_NOTIMPL;
}

TEST_F(Registrar, ModuleScriptWithoutTypeLibraryOrProgIds) {
    const CLSID clsid = {0xABCDEF01, 0x2345, 0x6789, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The empty ProgID and the null pointer after it both mean that there is no such name, so the
    // expected set holds nothing outside CLSID.
    const ObjectEntry objects[] = {
        {clsid, "", nullptr, "Plain", ThreadingModel::Free, &noCreate},
    };
    // No type library is passed, and so no type library keys may appear either.
    ComModule module(objects);
    auto before = snapshotClasses();
    ASSERT_EQ(module.registerServer("/x/plain.so"), S_OK);
    const std::string key = "CLSID\\" + guidToString(clsid);
    const std::set<std::string> kExpected = {
        "CLSID",
        key,
        key + "|=Plain",
        key + "\\InprocServer32",
        key + "\\InprocServer32|=/x/plain.so",
        key + "\\InprocServer32|ThreadingModel=Free",
    };
    EXPECT_EQ(added(before, snapshotClasses()), kExpected);
    ASSERT_EQ(module.unregisterServer(), S_OK);
    EXPECT_EQ(added(before, snapshotClasses()), std::set<std::string>{"CLSID"});

    void* v = nullptr;
    // An unknown class and a known class asked for an unsupported interface must give different
    // codes. v starts out null, so the last check catches a failed lookup that stores a pointer.
    EXPECT_EQ(module.getClassObject(GUID_NULL, IID_IClassFactory, &v), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(module.getClassObject(clsid, IID_IDispatch, &v), E_NOINTERFACE);
    EXPECT_EQ(v, nullptr);
}

TEST(ModulePath, OfCodeAndOfTheProgram) {
    EXPECT_EQ(modulePathOf(nullptr), "");
    std::string self = programPath();
    ASSERT_FALSE(self.empty());
    // A leading slash shows that the path is absolute and doesn't depend on the working directory.
    EXPECT_EQ(self.front(), '/');
    // A function of this program lies in the program itself.
    EXPECT_EQ(modulePathOf(reinterpret_cast<const void*>(&noCreate)), self);
}

}  // namespace
