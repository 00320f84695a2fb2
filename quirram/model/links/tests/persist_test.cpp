// Tests of the wizard's preferences: defaults, the user level, stored bytes, round trips, older
// and damaged keys, long texts, set labels and failing writes, each in a registry of its own.
#include "quirram/model/links/persist.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/fault_file_system.h"
#include "platform/base/scoped_env.h"
#include "platform/registry.h"
#include "quirram/model/core/running_report.h"
#include "test_support.h"

namespace reg = platform::registry;

namespace {

// The preferences lie in a key below the snap-in's own, and each set has a subkey below "Sets".
// The editor path "Pemlin" is a value of the snap-in key itself, so deleting the preferences
// leaves it in place.
const std::string kPrefs = std::string(quirram::kSnapInKey) + "\\Preferences";
const std::string kSets = kPrefs + "\\Sets";

// Gives each test an empty registry in a temporary folder, and helpers that read and write it
// directly. Tests can thus prepare stored values without CPersist and check what it stored without
// its own loading code.
class PersistTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variables must be set before a test makes its first CPersist or opens a key, because
        // the constructor already loads from the registry.
        registry_.emplace("MIRABUS_REGISTRY", dir_ / "registry");
        volatile_.emplace("MIRABUS_REGISTRY_VOLATILE", dir_ / "volatile");
    }
    // The failure hook outlives a test that stops halfway, so it is switched off here; otherwise
    // the writes of the next test would fail too.
    void TearDown() override { reg::hooks::failWritesAfter(-1); }

    // Opens the key by way of create, so a path that is missing comes into being. This holds for
    // the reading helpers as well: asking for a stored value or for subkeys leaves an empty key
    // behind.
    static reg::Key key(const std::string& path) {
        reg::Key k;
        EXPECT_EQ(reg::Key::root(reg::Hive::LocalMachine).create(path, reg::kAllAccess, k),
                  reg::kSuccess);
        return k;
    }
    // Stores exactly the bytes given. A test that wants a closing NUL has to put it into the text.
    static void setText(const std::string& path, const std::string& name, const std::string& text) {
        EXPECT_EQ(key(path).setValue(name, reg::kTypeText, text), reg::kSuccess);
    }
    static void setDword(const std::string& path, const std::string& name, uint32_t value) {
        EXPECT_EQ(key(path).setDword(name, value), reg::kSuccess);
    }
    // The stored type and bytes of a value; type 0 when it is missing.
    static std::pair<uint32_t, std::string> stored(const std::string& path,
                                                   const std::string& name) {
        uint32_t type = 0;
        std::string bytes;
        if (key(path).readValue(name, &type, &bytes) != reg::kSuccess) {
            return {0, ""};
        }
        return {type, bytes};
    }
    // Spells out the four bytes of a REG_DWORD, lowest first, whatever the byte order of the
    // machine: 1 gives 01 00 00 00.
    static std::string dword(uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    }
    // Asks for index 0, 1, 2 and so on until the call fails, which marks the end; a missing or
    // empty key gives an empty list.
    static std::vector<std::string> subKeys(const std::string& path) {
        std::vector<std::string> names;
        std::string name;
        for (uint32_t i = 0; key(path).enumKey(i, &name) == reg::kSuccess; ++i) {
            names.push_back(name);
        }
        return names;
    }
    std::string hiveFile() const { return dir_ / "registry/HKLM.reg"; }

    // A stored level and flags that a load leaves as they are.
    static void storeSettledLevel() {
        // Below level 3 a load raises the level and sets flags by itself, which would mix with the
        // values a test is about. From level 3 on, the stored flags count as they are.
        setDword(kPrefs, "UserLevel", 3);
        setDword(kPrefs, "ShowAllOptions", 0);
        setDword(kPrefs, "MustConfirmAllOptions", 0);
    }

    // Declared before the two variables, so it is destroyed after them: the registry settings are
    // undone while the folder still exists.
    testsupport::TempDir dir_;
    std::optional<platform::base::ScopedEnv> registry_, volatile_;
};

// The two labels differ in the name and in the last byte of the id, 05 against 06.
const char kSetA[] = "abc 9F:FF:FF:01:02:03:04:05-6";
const char kSetB[] = "def 9F:FF:FF:01:02:03:04:06-6";

}  // namespace

// With nothing stored, every getter gives its default and there is no load error. The first save
// then writes all sixteen values, defaults included, but no set.
TEST_F(PersistTest, FirstUseHasTheDefaultsAndStoresLevelOne) {
    CPersist prefs;
    EXPECT_EQ(prefs.GetLoadError(), "");
    EXPECT_EQ(prefs.GetUserLevel(), 1u);
    EXPECT_TRUE(prefs.GetShowAllOptions());
    EXPECT_TRUE(prefs.GetMustConfirmAllOptions());
    EXPECT_EQ(prefs.GetOutputFolder(), "");
    EXPECT_EQ(prefs.GetLanguages(), "");
    EXPECT_TRUE(prefs.GetAutoDependencies());
    EXPECT_EQ(prefs.GetRootIndex(), "index.html");
    EXPECT_EQ(prefs.GetRootTransformation(), "index.xsl");
    EXPECT_FALSE(prefs.GetAutoLaunch());
    EXPECT_FALSE(prefs.GetLaunchPml());
    EXPECT_FALSE(prefs.GetPrepareForHosting());
    EXPECT_EQ(prefs.GetHost(), "");
    EXPECT_EQ(prefs.GetPmlPath(), "");
    EXPECT_EQ(prefs.GetTargetPlatform(), "xml");
    EXPECT_FALSE(prefs.GetUseLocalTemplates());
    EXPECT_EQ(prefs.GetRemoteTemplatesHref(), quirram::GetStdWebHref());
    EXPECT_EQ(prefs.GetTemplatesFolder(), "templates");
    EXPECT_TRUE(prefs.GetSets().empty());
    // Load reports whether everything was read, so it is false here although the error text above
    // is empty. The two answer different questions.
    EXPECT_FALSE(prefs.Load());  // nothing stored to read

    prefs = CPersist();  // a fresh object: level 1 again
    std::string err;
    ASSERT_TRUE(prefs.Save(&err)) << err;
    EXPECT_EQ(err, "");
    // Numbers and flags as DWORDs, texts without a NUL, an empty text as one NUL byte.
    struct Value {
        const char* name;
        uint32_t type;
        std::string bytes;
    };
    // Built from a count and a character, because a string made from the literal would end before
    // the NUL and be empty.
    const std::string nul(1, '\0');
    const Value values[] = {
        {"UserLevel", reg::kTypeDword, dword(1)},
        {"OutputFolder", reg::kTypeText, nul},
        {"ShowAllOptions", reg::kTypeDword, dword(1)},
        {"MustConfirmAllOptions", reg::kTypeDword, dword(1)},
        {"Languages", reg::kTypeText, nul},
        {"UseLocalTemplates", reg::kTypeDword, dword(0)},
        {"RemoteTemplatesHref", reg::kTypeText, quirram::GetStdWebHref()},
        {"TemplatesFolder", reg::kTypeText, "templates"},
        {"AutoDependencies", reg::kTypeDword, dword(1)},
        {"RootIndex", reg::kTypeText, "index.html"},
        {"RootTransformation", reg::kTypeText, "index.xsl"},
        {"AutoLaunch", reg::kTypeDword, dword(0)},
        {"LaunchPml", reg::kTypeDword, dword(0)},
        {"PrepareForHosting", reg::kTypeDword, dword(0)},
        {"Host", reg::kTypeText, nul},
        {"TargetPlatform", reg::kTypeText, "xml"},
    };
    // Collects the names as the key lists them, to compare the order of writing as well as the
    // contents.
    std::vector<std::string> order;
    std::string name;
    for (uint32_t i = 0; key(kPrefs).enumValue(i, &name) == reg::kSuccess; ++i) {
        order.push_back(name);
    }
    // The loop below indexes the collected names by the table, so a shorter list has to stop the
    // test here.
    ASSERT_EQ(order.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i].name);
        EXPECT_EQ(order[i], values[i].name);  // written in the order they are read
        // Type and bytes are compared together: a number stored as text, or a text with an added
        // NUL, would fail.
        EXPECT_EQ(stored(kPrefs, values[i].name), std::make_pair(values[i].type, values[i].bytes));
    }
    EXPECT_TRUE(subKeys(kSets).empty());
    EXPECT_EQ(stored(quirram::kSnapInKey, "Pemlin").first, 0u);  // never written
}

// A load raises the stored level by one until it reaches 3, and during these loads it chooses the
// two flags itself. Both flags are on at levels 1 and 2; on reaching 3 only ShowAllOptions is on.
TEST_F(PersistTest, UserLevelAdvancesOverTheFirstLoads) {
    struct Case {
        uint32_t stored;
        bool storedFlags;
        uint32_t level;
        bool showAll;
        bool confirmAll;
    };
    // The first three rows store both flags as 0 and still expect some to be on, so those values
    // must come from the level. From stored level 3 the flags are taken from the registry, as the
    // two rows with 7 show: off stays off and on stays on.
    const Case cases[] = {
        {0, false, 1, true, true},   {1, false, 2, true, true},   {2, false, 3, true, false},
        {3, false, 3, false, false}, {7, false, 7, false, false}, {7, true, 7, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.storedFlags);
        // Writes all three values again for each row, so nothing from the row before it remains.
        setDword(kPrefs, "UserLevel", c.stored);
        setDword(kPrefs, "ShowAllOptions", c.storedFlags);
        setDword(kPrefs, "MustConfirmAllOptions", c.storedFlags);
        const CPersist prefs;
        EXPECT_EQ(prefs.GetUserLevel(), c.level);
        EXPECT_EQ(prefs.GetShowAllOptions(), c.showAll);
        EXPECT_EQ(prefs.GetMustConfirmAllOptions(), c.confirmAll);
    }
}

// Saves through one object and loads through another, then looks at the raw values of one set. The
// values chosen differ from the defaults, so one that is not saved or not read shows up as its
// default.
TEST_F(PersistTest, RoundTrip) {
    // The path has 23 characters and the length 24 takes in the NUL; without a length the string
    // would end before it. The getter must return the path without that byte.
    setText(quirram::kSnapInKey, "Pemlin", std::string("/opt/mirabus/bin/pemlin\0", 24));
    {
        CPersist prefs;
        // Level 3 with both flags off comes back unchanged. A lower level would be raised by the
        // load.
        prefs.SetUserLevel(3);
        prefs.SetOutputFolder("/home/Me/Reports & more");
        prefs.SetShowAllOptions(false);
        prefs.SetMustConfirmAllOptions(false);
        prefs.SetLanguages("deu,fra");
        prefs.SetUseLocalTemplates(true);
        prefs.SetRemoteTemplatesHref("file:///srv");
        prefs.SetTemplatesFolder("tpl");
        prefs.SetAutoDependencies(false);
        prefs.SetRootIndex("start.html");
        prefs.SetRootTransformation("start.xsl");
        prefs.SetAutoLaunch(true);
        prefs.SetLaunchPml(true);
        prefs.SetPrepareForHosting(true);
        prefs.SetHost("http://host");
        prefs.SetTargetPlatform("Talvo");
        prefs.SetExclude(kSetA, true);
        prefs.SetLocal(kSetA, false);
        prefs.SetHref(kSetA, "http://remote/base");
        // A byte above ASCII has to come back as it was, without conversion to another encoding.
        // Only the folder of this set is given, so its other values show what a new entry starts
        // with.
        prefs.SetFolder(kSetB, "/srv/\xC4rger");
        std::string err;
        ASSERT_TRUE(prefs.Save(&err)) << err;
    }
    const CPersist prefs;
    EXPECT_EQ(prefs.GetLoadError(), "");
    EXPECT_EQ(prefs.GetUserLevel(), 3u);
    EXPECT_EQ(prefs.GetOutputFolder(), "/home/Me/Reports & more");
    EXPECT_FALSE(prefs.GetShowAllOptions());
    EXPECT_FALSE(prefs.GetMustConfirmAllOptions());
    EXPECT_EQ(prefs.GetLanguages(), "deu,fra");
    EXPECT_TRUE(prefs.GetUseLocalTemplates());
    EXPECT_EQ(prefs.GetRemoteTemplatesHref(), "file:///srv");
    EXPECT_EQ(prefs.GetTemplatesFolder(), "tpl");
    EXPECT_FALSE(prefs.GetAutoDependencies());
    EXPECT_EQ(prefs.GetRootIndex(), "start.html");
    EXPECT_EQ(prefs.GetRootTransformation(), "start.xsl");
    EXPECT_TRUE(prefs.GetAutoLaunch());
    EXPECT_TRUE(prefs.GetLaunchPml());
    EXPECT_TRUE(prefs.GetPrepareForHosting());
    EXPECT_EQ(prefs.GetHost(), "http://host");
    EXPECT_EQ(prefs.GetTargetPlatform(), "Talvo");
    // The target was saved as "Talvo" and is returned in that spelling, yet it counts as the Talvo
    // target.
    EXPECT_TRUE(prefs.IsTalvoTarget());
    EXPECT_EQ(prefs.GetPmlPath(), "/opt/mirabus/bin/pemlin");
    // Guards the lookups below, since at throws when a label is missing.
    ASSERT_EQ(prefs.GetSets().size(), 2u);
    // A set's options are a pair: first tells whether the set is excluded, second is its link.
    const CPersist::SetOptions& a = prefs.GetSets().at(kSetA);
    EXPECT_TRUE(a.first);
    EXPECT_FALSE(a.second.IsLocal());
    EXPECT_EQ(a.second.GetHref(), "http://remote/base");
    EXPECT_EQ(a.second.GetFolder(), "");
    const CPersist::SetOptions& b = prefs.GetSets().at(kSetB);
    EXPECT_FALSE(b.first);
    EXPECT_TRUE(b.second.IsLocal());
    EXPECT_EQ(b.second.GetFolder(), "/srv/\xC4rger");
    // The set's subkey holds exactly the four values under the label as its name.
    EXPECT_EQ(subKeys(kSets), (std::vector<std::string>{kSetA, kSetB}));
    EXPECT_EQ(stored(kSets + "\\" + kSetA, "Exclude"), std::make_pair(reg::kTypeDword, dword(1)));
    EXPECT_EQ(stored(kSets + "\\" + kSetA, "Local"), std::make_pair(reg::kTypeDword, dword(0)));
    EXPECT_EQ(stored(kSets + "\\" + kSetA, "Href"),
              std::make_pair(reg::kTypeText, std::string("http://remote/base")));
    EXPECT_EQ(stored(kSets + "\\" + kSetA, "Folder"),
              std::make_pair(reg::kTypeText, std::string(1, '\0')));
    // The label is not stored as a value when the subkey's name can carry it unchanged.
    EXPECT_EQ(stored(kSets + "\\" + kSetA, "Label").first, 0u);
}

// A missing value must not end the reading. The stored values here have gaps before, between and
// after them, and each one present is read while each one missing keeps its default.
TEST_F(PersistTest, AnOlderKeyWithoutSomeValuesStillReadsTheRest) {
    storeSettledLevel();
    setText(kPrefs, "OutputFolder", "/out");
    // No LaunchPml, as an older version wrote it; the values after it are there.
    setDword(kPrefs, "PrepareForHosting", 1);
    setText(kPrefs, "Host", "http://host");
    setText(kPrefs, "TargetPlatform", "talvo");
    setDword(kSets + "\\" + kSetA, "Exclude", 0);
    setDword(kSets + "\\" + kSetA, "Local", 0);
    setText(kSets + "\\" + kSetA, "Href", "http://remote");
    // A set with only one value is still a set: it appears in the map, and its missing values are
    // those of a new entry.
    setDword(kSets + "\\" + kSetB, "Local", 1);  // Exclude, Href and Folder missing

    CPersist prefs;
    EXPECT_EQ(prefs.GetLoadError(), "");  // missing values are no fault
    EXPECT_FALSE(prefs.Load());           // but not everything was read
    EXPECT_EQ(prefs.GetOutputFolder(), "/out");
    EXPECT_FALSE(prefs.GetLaunchPml());
    EXPECT_TRUE(prefs.GetPrepareForHosting());
    EXPECT_EQ(prefs.GetHost(), "http://host");
    EXPECT_TRUE(prefs.IsTalvoTarget());
    EXPECT_EQ(prefs.GetRootIndex(), "index.html");  // missing: the default
    // A set read from the registry keeps its stored local flag.
    EXPECT_FALSE(prefs.GetLocal(kSetA));
    EXPECT_EQ(prefs.GetHref(kSetA), "http://remote");
    EXPECT_TRUE(prefs.GetLocal(kSetB));
    EXPECT_FALSE(prefs.GetExclude(kSetB));
    // Asking for a label that is not in the map adds it, so the count also shows that both labels
    // were found and not made by the getters.
    EXPECT_EQ(prefs.GetSets().size(), 2u);
}

// A value of the wrong type is treated as missing, but unlike a missing one it is reported by
// name. Reading then goes on with the later values and the sets.
TEST_F(PersistTest, ValuesOfTheWrongTypeAreNamedAndSkipped) {
    struct Case {
        const char* name;
        bool storeAsText;
        const char* message;
    };
    const Case cases[] = {
        {"UserLevel", true,
         "The preference \"UserLevel\" is not a number (REG_DWORD) and is not read."},
        {"AutoLaunch", true,
         "The preference \"AutoLaunch\" is not a number (REG_DWORD) and is not read."},
        {"OutputFolder", false,
         "The preference \"OutputFolder\" is not a text (REG_SZ) and is not read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty key, so a wrong value from the case before cannot add its
        // own message.
        key(quirram::kSnapInKey).deleteTree("Preferences");
        // Comes before the wrong value, because the first case replaces the level stored here by a
        // text.
        storeSettledLevel();
        if (c.storeAsText) {
            // The text is a valid numeral, which shows that the stored type decides and that
            // nothing is converted.
            setText(kPrefs, c.name, "1");
        } else {
            setDword(kPrefs, c.name, 1);
        }
        setText(kPrefs, "TargetPlatform", "talvo");  // after it: still read
        setText(kSets + "\\" + kSetA, "Href", "http://remote");
        std::string err;
        CPersist prefs;
        EXPECT_FALSE(prefs.Load(&err));
        EXPECT_EQ(err, c.message);
        // The same message is available from the caller's string and from the object, so a load
        // made in the constructor can be asked about later.
        EXPECT_EQ(prefs.GetLoadError(), c.message);
        EXPECT_TRUE(prefs.IsTalvoTarget());
        EXPECT_EQ(prefs.GetHref(kSetA), "http://remote");
        EXPECT_FALSE(prefs.GetAutoLaunch());
        EXPECT_EQ(prefs.GetOutputFolder(), "");
    }
    // A set's value of the wrong type names the set.
    key(quirram::kSnapInKey).deleteTree("Preferences");
    setText(kSets + "\\" + kSetA, "Local", "yes");
    // Only this one value is stored. The others are merely missing and add nothing, so the whole
    // error text is this message.
    EXPECT_EQ(CPersist().GetLoadError(), std::string("The preference \"Local\" of set \"") + kSetA +
                                             "\" is not a number (REG_DWORD) and is not read.");
}

// The limit counts stored bytes: 254 characters and a NUL make 255 and are read, while 255
// characters and a NUL make 256 and are not.
TEST_F(PersistTest, TextsUpTo255BytesLoad) {
    struct Case {
        size_t length;
        bool nul;
        bool read;
    };
    // A stored NUL counts toward the length.
    const Case cases[] = {
        {255, false, true}, {254, true, true}, {255, true, false}, {256, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.nul ? " with NUL" : ""));
        const std::string text(c.length, 'h');
        setText(kPrefs, "Host", c.nul ? text + '\0' : text);
        std::string err;
        CPersist prefs;
        // A text that is too long is dropped whole, not cut to fit, so the getter gives the
        // default, an empty host.
        EXPECT_EQ(prefs.GetHost(), c.read ? text : "");
        EXPECT_EQ(
            prefs.GetLoadError(),
            c.read ? "" : "The preference \"Host\" is longer than 255 bytes and is not read.");
    }
}

// Save applies the same limit as Load, so it does not store what it could not read back. A value
// that is too long is left out and its old one kept, while the other values of the same save are
// written.
TEST_F(PersistTest, ATextTooLongToLoadAgainIsNotSaved) {
    {
        CPersist prefs;
        prefs.SetOutputFolder("/old");
        prefs.SetHref(kSetA, "http://old");
        ASSERT_TRUE(prefs.Save());
    }
    {
        CPersist prefs;
        // One byte over the limit, while the host below is exactly at it, so the two test both
        // sides of the boundary.
        prefs.SetOutputFolder(std::string(256, 'o'));
        prefs.SetHost(std::string(255, 'h'));  // the longest that loads
        prefs.SetHref(kSetA, std::string(300, 'r'));
        prefs.SetFolder(kSetA, "/new");
        std::string err;
        EXPECT_FALSE(prefs.Save(&err));
        // One message for each refused value, joined by a line break without one at the end, the
        // general preferences before those of the sets.
        EXPECT_EQ(err, std::string("The preference \"OutputFolder\" is longer than 255 bytes and "
                                   "is not saved; the stored value is kept.\n"
                                   "The preference \"Href\" of set \"") +
                           kSetA +
                           "\" is longer than 255 bytes and is not saved; the stored value is "
                           "kept.");
    }
    const CPersist prefs;
    EXPECT_EQ(prefs.GetLoadError(), "");
    EXPECT_EQ(prefs.GetOutputFolder(), "/old");
    EXPECT_EQ(prefs.GetHost(), std::string(255, 'h'));
    EXPECT_EQ(prefs.GetSets().at(kSetA).second.GetHref(), "http://old");
    // The folder of the same set is saved although its href was refused: the refusal is for single
    // values, not for whole sets.
    EXPECT_EQ(prefs.GetSets().at(kSetA).second.GetFolder(), "/new");
}

// Registry key names ignore case, so two such labels would fall into one subkey if each were used
// as a name unchanged. Both must come back complete, and saving again must find the same subkeys
// and not add new ones.
TEST_F(PersistTest, LabelsThatDifferOnlyInCaseStayTwoSets) {
    const std::string upper = "ABC 9F:FF:FF:01:02:03:04:05-6";
    const std::string lower = "abc 9F:FF:FF:01:02:03:04:05-6";
    // The backslash would separate two keys in a path, and the label is longer than a key name may
    // be. It still has to be returned in full as a label.
    const std::string odd = "a\\b\tc " + std::string(300, 'x');  // no key name can hold it
    setDword(kSets + "\\stale 90:00:00:00:00:00:00:00-0", "Exclude", 1);
    // The second pass starts by loading what the first one saved, so it also tests that a loaded
    // label leads back to its own subkey.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        CPersist prefs;
        prefs.SetHref(upper, "http://upper");
        prefs.SetHref(lower, "http://lower");
        prefs.SetLocal(lower, false);
        prefs.SetExclude(odd, true);
        std::string err;
        ASSERT_TRUE(prefs.Save(&err)) << err;
        // Four subkeys: the three labels set here and the stale one stored before the loop.
        EXPECT_EQ(subKeys(kSets).size(), 4u);  // the same subkeys again at the second save
    }
    const CPersist prefs;
    EXPECT_EQ(prefs.GetLoadError(), "");
    ASSERT_EQ(prefs.GetSets().size(), 4u);
    EXPECT_EQ(prefs.GetSets().at(upper).second.GetHref(), "http://upper");
    // The local flag was turned off for the lower-case label only, so a mix-up of the two sets
    // would show here.
    EXPECT_TRUE(prefs.GetSets().at(upper).second.IsLocal());
    EXPECT_EQ(prefs.GetSets().at(lower).second.GetHref(), "http://lower");
    EXPECT_FALSE(prefs.GetSets().at(lower).second.IsLocal());
    EXPECT_TRUE(prefs.GetSets().at(odd).first);
    // A set stored earlier and not in the map stays as it is.
    EXPECT_TRUE(prefs.GetSets().at("stale 90:00:00:00:00:00:00:00-0").first);
}

// Reading an option of an unknown label makes an entry for it: not excluded, local, with empty
// href and folder. The map size of 1 after the first getter shows that the entry stays.
TEST_F(PersistTest, AnUnknownSetGetsTheNewEntryValues) {
    CPersist prefs;
    EXPECT_TRUE(prefs.GetLocal(kSetA));
    ASSERT_EQ(prefs.GetSets().size(), 1u);
    EXPECT_FALSE(prefs.GetSets().at(kSetA).first);
    EXPECT_EQ(prefs.GetSetLink(kSetA).GetHref(), "");
    EXPECT_EQ(prefs.GetFolder(kSetA), "");
    drf::CLink link("http://h", "f", false);
    // Stores the whole link, so its local flag, false here, takes the place of the true that a new
    // entry starts with.
    prefs.SetSetLink(kSetB, link);
    EXPECT_FALSE(prefs.GetLocal(kSetB));
    EXPECT_EQ(prefs.GetFolder(kSetB), "f");
}

// Only case is ignored. A trailing space makes another text, since nothing is trimmed, and an
// empty target is not Talvo.
TEST_F(PersistTest, TalvoTargetIgnoresCase) {
    const std::pair<const char*, bool> cases[] = {{"talvo", true},   {"TALVO", true},
                                                  {"Talvo", true},   {"xml", false},
                                                  {"talvo ", false}, {"", false}};
    CPersist prefs;
    for (const auto& [target, talvo] : cases) {
        SCOPED_TRACE(target);
        prefs.SetTargetPlatform(target);
        EXPECT_EQ(prefs.IsTalvoTarget(), talvo);
    }
}

// Each registry write goes through the whole hive under its lock: a save that wrote every
// value of hundreds of sets again took half a minute. A value that holds its bytes already is
// left alone, so a save costs the writes of what changed, not of how many sets there are.
TEST_F(PersistTest, ASaveWritesOnlyWhatChanged) {
    auto label = [](int i) { return "set" + std::to_string(i) + " 9F:FF:FF:01:02:03:04:05-6"; };
    // The registry's write locks of a save of `sets` sets, of which one may change.
    auto locksOfSave = [&](int sets, bool change) {
        // Made before the counting file system is put in place, so the locks taken by the load are
        // not counted.
        CPersist prefs;
        for (int i = 0; i < sets; ++i) {
            // From the second save on, these are the values already stored, so setting them again
            // must cause no write.
            prefs.SetHref(label(i), "http://h/" + std::to_string(i));
        }
        if (change) {
            prefs.SetExclude(label(sets / 2), true);
        }
        // The hook keeps a pointer to this local object. It is reset right after the save and
        // before the check, so the registry never uses it once it is gone.
        platform::base::FaultFileSystem counting;
        reg::hooks::setFileSystem(&counting);
        std::string err;
        const bool saved = prefs.Save(&err);
        reg::hooks::setFileSystem(nullptr);
        EXPECT_TRUE(saved) << err;
        return counting.calls(platform::base::FsCall::Flock);
    };
    // A save again with nothing changed, then with one value changed, after a first save.
    auto savesAgain = [&](int sets) {
        // Removes what a run with another number of sets left, so each measurement starts with a
        // first save of its own.
        reg::Key::root(reg::Hive::LocalMachine).deleteTree(kPrefs);
        storeSettledLevel();  // no load changes a value of its own
        locksOfSave(sets, false);
        // The compiler may run these two calls in either order, and the counts are the same: once
        // the exclusion is stored, it is loaded with the rest and is no longer a change.
        return std::make_pair(locksOfSave(sets, false), locksOfSave(sets, true));
    };
    const auto few = savesAgain(3);
    // Compares both counts for 120 sets with those for 3. Equal pairs mean that the cost does not
    // grow with the number of sets, without tying the test to a certain number of locks.
    EXPECT_EQ(savesAgain(120), few);
    const CPersist again;
    EXPECT_EQ(again.GetSets().size(), 120u);
    // Half of 120 is 60, the set whose exclusion was changed. Its neighbour 59 and the last href
    // show that the values skipped in writing are still stored.
    EXPECT_TRUE(again.GetSets().at(label(60)).first);
    EXPECT_FALSE(again.GetSets().at(label(59)).first);
    EXPECT_EQ(again.GetSets().at(label(119)).second.GetHref(), "http://h/119");
    EXPECT_EQ(stored(kSets + "\\" + label(60), "Exclude"),
              std::make_pair(reg::kTypeDword, dword(1)));
}

// A failed write must leave the earlier state complete, and must not lose the changes held by the
// object, so that the same object can save them later.
TEST_F(PersistTest, ASaveThatCannotBeWrittenKeepsNoneOfIt) {
    {
        CPersist prefs;
        prefs.SetOutputFolder("/old");
        prefs.SetHost("http://old");
        ASSERT_TRUE(prefs.Save());
    }
    CPersist prefs;
    prefs.SetLanguages("deu");
    prefs.SetOutputFolder("/new");
    prefs.SetHost("http://new");
    prefs.SetExclude(kSetA, true);
    // The whole save is one write of the hive file: half a save is never stored.
    reg::hooks::failWritesAfter(0);
    std::string err;
    EXPECT_FALSE(prefs.Save(&err));
    // Switched off at once, so that the loads and the second save below work normally.
    reg::hooks::failWritesAfter(-1);
    // A search from position 0 that returns 0 means that the message starts with this text. The
    // cause follows the colon and is left open.
    EXPECT_EQ(err.rfind("The preferences cannot be saved to HKLM\\" + kPrefs + ": ", 0), 0u)
        << err;
    const CPersist again;
    EXPECT_EQ(again.GetLoadError(), "");
    EXPECT_EQ(again.GetOutputFolder(), "/old");
    // The languages had no earlier text, so an empty result shows that not even a value new to the
    // key was stored.
    EXPECT_EQ(again.GetLanguages(), "");
    EXPECT_EQ(again.GetHost(), "http://old");
    EXPECT_TRUE(again.GetSets().empty());
    // Written at the next save.
    ASSERT_TRUE(prefs.Save());
    // The object that failed still held its changes, and saving it again stores them without
    // setting them anew.
    EXPECT_EQ(CPersist().GetOutputFolder(), "/new");
}

TEST_F(PersistTest, ASaveOfManySetsWritesTheHiveFileOnce) {
    // The first save of a large catalog's sets replaced the whole hive file, flushed to disk,
    // for every value: 770 sets took most of a minute.
    auto label = [](int i) { return "set" + std::to_string(i) + " 9F:FF:FF:01:02:03:04:05-6"; };
    // Loads before the counting begins, so only the work of the save is measured.
    CPersist prefs;
    for (int i = 0; i < 300; ++i) {
        prefs.SetExclude(label(i), i % 3 == 0);
        prefs.SetHref(label(i), "http://h/" + std::to_string(i));
    }
    platform::base::FaultFileSystem counting;
    reg::hooks::setFileSystem(&counting);
    const bool saved = prefs.Save();
    // Put back before the ASSERT, which would leave the function on failure and let the hook point
    // to a destroyed object.
    reg::hooks::setFileSystem(nullptr);
    ASSERT_TRUE(saved);
    // The hive is replaced by renaming a finished file over it, so one rename is one write of the
    // whole file, here for 300 sets.
    EXPECT_EQ(counting.calls(platform::base::FsCall::Rename), 1);
    const CPersist again;
    ASSERT_EQ(again.GetSets().size(), 300u);
    // 297 is divisible by 3 and was therefore excluded.
    EXPECT_TRUE(again.GetSets().at(label(297)).first);
    EXPECT_EQ(again.GetSets().at(label(299)).second.GetHref(), "http://h/299");
}

// When the hive cannot be parsed, the preferences fall back to their defaults and say why. Saving
// must fail too: writing a new hive from the defaults would destroy whatever else the damaged file
// holds.
TEST_F(PersistTest, ADamagedHiveIsReportedAndLeftAlone) {
    // No key has been opened yet in this test, so the folder for the file is made by hand.
    std::filesystem::create_directories(dir_ / "registry");
    // Broken in two places: the key line has no closing bracket, and "zz" is not a hexadecimal
    // number.
    const std::string damaged =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\r\n\"x\"=dword:zz\r\n";
    testsupport::writeFile(hiveFile(), damaged);
    CPersist prefs;
    EXPECT_EQ(prefs.GetUserLevel(), 1u);
    EXPECT_EQ(prefs.GetRootIndex(), "index.html");
    // Looks for the text anywhere in the error, so further details around it do not matter.
    EXPECT_NE(prefs.GetLoadError().find("The preferences cannot be read from HKLM\\" + kPrefs +
                                        ": The registry is corrupted."),
              std::string::npos)
        << prefs.GetLoadError();
    std::string err;
    EXPECT_FALSE(prefs.Save(&err));
    EXPECT_NE(err.find("The preferences cannot be saved to HKLM\\" + kPrefs + ": "),
              std::string::npos)
        << err;
    // Compares the file byte for byte, which also rules out a rewrite that merely looks alike.
    EXPECT_EQ(testsupport::readFile(hiveFile()), damaged);
}

// The path is read from the snap-in key, outside the preferences. When missing it is empty; with
// the wrong type it is empty as well, and the load error uses a wording of its own.
TEST_F(PersistTest, UsageHintEditorPathFromTheSnapInKey) {
    EXPECT_EQ(CPersist().GetPmlPath(), "");
    setDword(quirram::kSnapInKey, "Pemlin", 1);
    const CPersist wrongType;
    EXPECT_EQ(wrongType.GetPmlPath(), "");
    EXPECT_EQ(wrongType.GetLoadError(),
              "The usage-hint editor path \"Pemlin\" cannot be read: it is not a text (REG_SZ).");
    // Replaces the number by a text under the same name. The 16 bytes are the 15 characters of the
    // path and its NUL, which the getter leaves out.
    setText(quirram::kSnapInKey, "Pemlin", std::string("/usr/bin/pemlin\0", 16));
    EXPECT_EQ(CPersist().GetPmlPath(), "/usr/bin/pemlin");
}
