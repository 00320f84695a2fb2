// Tests of the automation class's registration in a registry of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "registration.h"
#include "temp_registry.h"

namespace {

namespace reg = platform::registry;

// Registers and unregisters the automation class and compares what the registry then holds with
// fixed expectations. entries() walks two subtrees of the classes root, the program ID's and the
// class ID's, and flattens them into pairs of path and default text, so a test can check the whole
// result at once. A TempRegistry has to come first in a test, because it sets the environment
// variables that point the registry at a fresh folder. The hive's read-only switch is separate
// from that folder and is turned off by the tests that turn it on.
const std::string kClassKey = std::string("CLSID\\") + abaxen::kClassId;

// Every key below `path` (itself included) with its default text, depth first.
void collect(const reg::Key& parent, const std::string& path,
             std::vector<std::pair<std::string, std::string>>* out) {
    // Paths stay relative to the same parent through the whole recursion, so the recorded texts
    // are full paths such as "Abaxen.Abaxen\CLSID". A key that does not open adds nothing, which
    // is why entries() is empty after a complete removal.
    reg::Key key;
    if (parent.open(path, reg::kRead, key) != reg::kSuccess) {
        return;
    }
    // The placeholder keeps a key without a default text apart from one whose text is empty, as
    // Programmable's is expected to be. It relies on readText leaving the string alone when there
    // is no value.
    std::string text = "(unset)";
    key.readText("", &text);
    out->emplace_back(path, text);
    std::string name;
    for (uint32_t i = 0; key.enumKey(i, &name) == reg::kSuccess; ++i) {
        collect(parent, path + "\\" + name, out);
    }
}

std::vector<std::pair<std::string, std::string>> entries() {
    std::vector<std::pair<std::string, std::string>> out;
    reg::Key root = reg::Key::root(reg::Hive::ClassesRoot);
    // The order of these two calls fixes the positions in the list: the program ID's two entries
    // come first, then the class key at index 2.
    collect(root, abaxen::kProgId, &out);
    collect(root, kClassKey, &out);
    return out;
}

TEST(Registration, WritesExactlyTheEightEntries) {
    TempRegistry temp;
    abaxen::RegisterServer("/opt/suite/bin/abaxen");
    using E = std::pair<std::string, std::string>;
    // Vectors compare in order, so this also fixes that a parent comes before its subkeys and that
    // subkeys follow enumKey's order. An additional key fails the test just as a missing one does.
    EXPECT_EQ(entries(), (std::vector<E>{
                             {"Abaxen.Abaxen", "Quenvar Standard Program ID Calculator"},
                             {"Abaxen.Abaxen\\CLSID", abaxen::kClassId},
                             {kClassKey, "Quenvar Standard Program ID Calculator"},
                             {kClassKey + "\\InprocHandler32", "ole32.dll"},
                             {kClassKey + "\\LocalServer32", "/opt/suite/bin/abaxen"},
                             {kClassKey + "\\ProgID", "Abaxen.Abaxen"},
                             {kClassKey + "\\Programmable", ""},
                             {kClassKey + "\\TypeLib", abaxen::kClassId},
                         }));
    // Writing again changes nothing but the program path.
    abaxen::RegisterServer("/elsewhere/abaxen");
    EXPECT_EQ(entries().size(), 8u);
    // Index 4 is LocalServer32: two program ID entries, the class key, InprocHandler32, then this
    // one.
    EXPECT_EQ(entries()[4].second, "/elsewhere/abaxen");
}

TEST(Registration, RemovesOnlyItsOwnKeys) {
    TempRegistry temp;
    reg::Key root = reg::Key::root(reg::Hive::ClassesRoot);
    reg::Key other;
    // Another class under the shared CLSID key, two levels deep, shows whether removal reaches
    // beyond the calculator's own class key.
    ASSERT_EQ(root.create("CLSID\\{00000000-1111-2222-3333-444444444444}\\LocalServer32",
                          reg::kAllAccess, other),
              reg::kSuccess);
    abaxen::RegisterServer("/opt/abaxen");
    // A subkey the class key never had ("Version") is no obstacle.
    abaxen::UnregisterServer();
    EXPECT_TRUE(entries().empty());
    reg::Key key;
    EXPECT_EQ(root.open("CLSID", reg::kRead, key), reg::kSuccess);
    EXPECT_EQ(
        root.open("CLSID\\{00000000-1111-2222-3333-444444444444}\\LocalServer32", reg::kRead, key),
        reg::kSuccess);
    // Removing what is not there fails silently.
    abaxen::UnregisterServer();
}

TEST(Registration, LeavesForeignSubkeysAndTheirParents) {
    TempRegistry temp;
    abaxen::RegisterServer("/opt/abaxen");
    reg::Key root = reg::Key::root(reg::Hive::ClassesRoot);
    reg::Key extra;
    ASSERT_EQ(root.create(kClassKey + "\\Foreign", reg::kAllAccess, extra), reg::kSuccess);
    abaxen::UnregisterServer();
    // The class key holds a key that is not ours: it stays, with that key.
    reg::Key key;
    EXPECT_EQ(root.open(kClassKey + "\\Foreign", reg::kRead, key), reg::kSuccess);
    EXPECT_NE(root.open(kClassKey + "\\LocalServer32", reg::kRead, key), reg::kSuccess);
    EXPECT_NE(root.open("Abaxen.Abaxen", reg::kRead, key), reg::kSuccess);
}

TEST(Registration, ReadOnlyRegistryIsSkippedSilently) {
    TempRegistry temp;
    // The entries are read through ClassesRoot, but the switch is set on LocalMachine: the test
    // counts on class registration being refused when that hive is read-only.
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, true);
    abaxen::RegisterServer("/opt/abaxen");
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, false);
    EXPECT_TRUE(entries().empty());
}

TEST(Registration, TellsTheRegistrysReasonWhenAsked) {
    TempRegistry temp;
    std::string why;
    EXPECT_TRUE(abaxen::RegisterServer("/opt/abaxen", &why));
    EXPECT_EQ(why, "");
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, true);
    EXPECT_FALSE(abaxen::RegisterServer("/opt/abaxen", &why));
    EXPECT_NE(why.find("may not be written"), std::string::npos) << why;
    // Cleared so that the next check cannot pass on the text left by the failed registration.
    why.clear();
    // The keys from the first, successful registration still exist here, so there is something to
    // remove and the refusal comes from the read-only hive.
    EXPECT_FALSE(abaxen::UnregisterServer(&why));
    EXPECT_NE(why.find("may not be written"), std::string::npos) << why;
    reg::hooks::setReadOnly(reg::Hive::LocalMachine, false);
    // Keys that are already gone are no failure.
    EXPECT_TRUE(abaxen::UnregisterServer(&why));
    EXPECT_TRUE(abaxen::UnregisterServer(&why));
}

}  // namespace
