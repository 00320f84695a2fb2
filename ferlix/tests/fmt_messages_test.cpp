// Tests of the language module: names, loading, fallback and the conversion check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_messages.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

// Each test writes small text files named ferlix plus a language code plus .strings into a folder
// of its own, loads one by folder and code, and compares the message texts that the lookups then
// return. The loaded module is state of the whole process, not of the fixture, so it has to be
// unloaded between cases and at the end of a test, or German texts could show up where English
// ones are expected. The registry tests further down reuse this folder for their hives and let a
// stored value pick the module.
class LanguageModuleTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs running at the same time, and tests
        // within one program, out of each other's folders.
        dir = fs::temp_directory_path() /
              ("ferlix-lang-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        ferlix::UnloadLanguageModule();
        fs::remove_all(dir);
    }
    void Write(const std::string& name, const std::string& content) {
        // Binary mode keeps line ends and non-ASCII bytes as given. The temporary stream closes at
        // the end of the statement, so the file is complete before a load reads it.
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    fs::path dir;
};

TEST_F(LanguageModuleTest, LanguageNamesAreLettersOnly) {
    // Only the upper-case file exists, so the accepted "deu" shows that the case of the name does
    // not matter.
    Write("ferlixDEU.strings", "1126\tFormatierung erfolgreich.\n");
    const std::pair<const char*, bool> cases[] = {
        {"DEU", true},        {"deu", true},     {"", false},       {"D", false},
        {"../x", false},      {"DE U", false},   {"/tmp/x", false}, {"de1", false},
        {"TOOLONGXX", false}, {"D\xe9U", false}, {"x.so", false},
    };
    for (auto [name, ok] : cases) {
        SCOPED_TRACE(name);
        ferlix::UnloadLanguageModule();
        EXPECT_EQ(ferlix::LoadLanguageModule(dir.string(), name), ok);
        // Code 0 is looked up under message id 1126, which is why the one-line module is enough to
        // tell the two languages apart.
        EXPECT_EQ(GetCodeMessage(0),
                  ok ? "Formatierung erfolgreich." : "Format operation succeeded.");
    }
}

TEST_F(LanguageModuleTest, TranslatedTextsReplaceTheBuiltInOnes) {
    Write("ferlixDEU.strings",
          "# German texts\r\n"
          "1126\tFormatierung erfolgreich.\r\n"
          "1103\t    Dateifehler:\n"
          "1157\tUngültiger Wert: '%ld', Bereich %ld bis %ld\n");
    ASSERT_TRUE(ferlix::LoadLanguageModule(dir.string(), "DEU"));
    EXPECT_EQ(GetCodeMessage(0), "Formatierung erfolgreich.");
    // Blanks after the tab belong to the text and survive loading, while the line end, CR LF or
    // LF, does not.
    EXPECT_EQ(ferlix::GetMessageText(1103), "    Dateifehler:");
    EXPECT_EQ(ferlix::GetMessageText(1157), "Ungültiger Wert: '%ld', Bereich %ld bis %ld");
    // Ids the module does not translate keep their English text.
    EXPECT_EQ(ferlix::GetMessageText(1113), "Format type not found.");
    ferlix::UnloadLanguageModule();
    EXPECT_EQ(GetCodeMessage(0), "Format operation succeeded.");
}

TEST_F(LanguageModuleTest, ModulesThatChangeConversionsAreRefused) {
    struct Case {
        const char* name;
        const char* line;
        bool loads;
    };
    // The texts are printf-style formats filled with the engine's own arguments, so a translation
    // must use the same conversions as the English text. %% prints a percent sign and takes no
    // argument, hence it does not count.
    const Case cases[] = {
        {"same conversions", "1158\t Feld: '%s'\n", true},
        {"percent sign is no conversion", "1160\t Daten: %ld %%\n", true},
        {"other conversions", "1157\tWert %s %n %ld\n", false},
        {"conversion where English has none", "1126\tErfolg %d\n", false},
        {"missing conversion", "1161\t Feld: Daten: %f\n", false},
        {"id outside the engine's", "99999\tx\n", false},
        {"malformed line", "abc\tnot an id\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ferlix::UnloadLanguageModule();
        // The good line comes first, so a refusal also has to drop what was already read: one bad
        // line costs the whole module.
        Write("ferlixDEU.strings", std::string("1126\tFormatierung erfolgreich.\n") + c.line);
        EXPECT_EQ(ferlix::LoadLanguageModule(dir.string(), "DEU"), c.loads);
        EXPECT_EQ(GetCodeMessage(0),
                  c.loads ? "Formatierung erfolgreich." : "Format operation succeeded.");
        EXPECT_EQ(ferlix::GetMessageText(1157), "Invalid data value: '%ld', range is %ld to %ld");
    }
}

TEST_F(LanguageModuleTest, Escapes) {
    Write("ferlixFRA.strings",
          "# French\n"
          "1100\t\\r\\n\n"
          "1104\tFichier d'entr\xe9"
          "e:\n");
    ASSERT_TRUE(ferlix::LoadLanguageModule(dir.string(), "FRA"));
    // The file holds the four characters \r\n as typed; loading turns them into the two control
    // characters.
    EXPECT_EQ(ferlix::GetMessageText(1100), "\r\n");
    // The literal is split because e is a hex digit and would otherwise be taken into the \xe9
    // escape. The lone byte, not valid UTF-8, must come through unchanged.
    EXPECT_EQ(ferlix::GetMessageText(1104),
              "Fichier d'entr\xe9"
              "e:");
}

TEST_F(LanguageModuleTest, MissingOrRefusedModuleKeepsBuiltInTexts) {
    // This file is what "." would lead to, so that refusal must come from the name check and not
    // from a file that is absent.
    Write("ferlix..strings", "1126\tx\n");
    EXPECT_FALSE(ferlix::LoadLanguageModule(dir.string(), "DEU"));
    EXPECT_FALSE(ferlix::LoadLanguageModule(dir.string(), "."));
    EXPECT_FALSE(ferlix::LoadLanguageModule(dir.string(), ""));
    EXPECT_EQ(GetCodeMessage(0), "Format operation succeeded.");
}

}  // namespace

namespace {

// The language chosen in the registry, with hives in a folder of this test's own.
class RegistryLanguageTest : public LanguageModuleTest {
protected:
    void SetUp() override {
        LanguageModuleTest::SetUp();
        const char* old = std::getenv("MIRABUS_REGISTRY");
        saved = old != nullptr ? old : "";
        // The hives lie inside the test's folder, so the base class removes them along with it;
        // this needs the base SetUp to have run first.
        setenv("MIRABUS_REGISTRY", (dir / "registry").c_str(), 1);
        Write("ferlixDEU.strings", "1126\tFormatierung erfolgreich.\n");
    }
    void TearDown() override {
        setenv("MIRABUS_REGISTRY", saved.c_str(), 1);
        LanguageModuleTest::TearDown();
    }
    void SetLanguage(const std::string& value, uint32_t type = platform::registry::kTypeText) {
        namespace reg = platform::registry;
        reg::Key key;
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine)
                      .create("SOFTWARE\\Mirabus", reg::kAllAccess, key),
                  reg::kSuccess);
        ASSERT_EQ(key.setValue("Language", type, value), reg::kSuccess);
    }
    std::string saved;
};

TEST_F(RegistryLanguageTest, AbsentValueKeepsBuiltInTexts) {
    ferlix::AttachLanguageModuleFrom(dir.string());
    EXPECT_EQ(GetCodeMessage(0), "Format operation succeeded.");
}

TEST_F(RegistryLanguageTest, TheRegistryChoosesTheModule) {
    struct Case {
        std::string value;
        uint32_t type;
        const char* text;
    };
    // The explicit length of 4 stores the terminating NUL with the text, while the second case
    // stores three bytes without one; both must select DEU.
    const Case cases[] = {
        {std::string("DEU\0", 4), platform::registry::kTypeText, "Formatierung erfolgreich."},
        {"DEU", platform::registry::kTypeBinary, "Formatierung erfolgreich."},  // type unchecked
        {"FRA", platform::registry::kTypeText, "Format operation succeeded."},  // no module
        {"../DEU", platform::registry::kTypeText, "Format operation succeeded."},
        {"DEU/../DEU", platform::registry::kTypeText, "Format operation succeeded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The cases overwrite one registry value in turn, so the German texts of an earlier case
        // must be gone before a case that expects English.
        ferlix::UnloadLanguageModule();
        SetLanguage(c.value, c.type);
        ferlix::AttachLanguageModuleFrom(dir.string());
        EXPECT_EQ(GetCodeMessage(0), c.text);
    }
}

}  // namespace
