// Tests of the language module: names, loading, fallback and the conversion check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_messages.h"

namespace {

namespace fs = std::filesystem;

class LanguageModuleTest : public testing::Test {
protected:
    void SetUp() override {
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
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    fs::path dir;
};

TEST(LanguageName, LettersOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"DEU", true},        {"deu", true},     {"ENGLISH", true}, {"", false},
        {"../x", false},      {"DE U", false},   {"/tmp/x", false}, {"de1", false},
        {"TOOLONGXX", false}, {"D\xe9U", false}, {"x.so", false},
    };
    for (auto [name, ok] : cases) {
        EXPECT_EQ(ferlix::IsValidLanguageName(name), ok) << name;
    }
    EXPECT_EQ(ferlix::LanguageModuleFileName("ferlix", "DEU"), "ferlixDEU.strings");
}

TEST_F(LanguageModuleTest, TranslatedTextsReplaceTheBuiltInOnes) {
    Write("ferlixDEU.strings",
          "# German texts\r\n"
          "1126\tFormatierung erfolgreich.\r\n"
          "1103\t    Dateifehler:\n"
          "1157\tUngültiger Wert: '%ld', Bereich %ld bis %ld\n");
    ASSERT_TRUE(ferlix::LoadLanguageModule(dir.string(), "DEU"));
    EXPECT_EQ(GetCodeMessage(0), "Formatierung erfolgreich.");
    EXPECT_EQ(ferlix::GetMessageText(1103), "    Dateifehler:");
    EXPECT_EQ(ferlix::GetMessageText(1157), "Ungültiger Wert: '%ld', Bereich %ld bis %ld");
    // Ids the module does not translate keep their English text.
    EXPECT_EQ(ferlix::GetMessageText(1113), "Format type not found.");
    ferlix::UnloadLanguageModule();
    EXPECT_EQ(GetCodeMessage(0), "Format operation succeeded.");
}

TEST_F(LanguageModuleTest, TextsWithOtherConversionsAreRefused) {
    Write("ferlixDEU.strings",
          "1157\tWert %s %n %ld\n"  // other conversions: refused
          "1158\t Feld: '%s'\n"     // same: taken
          "1126\tErfolg %d\n"       // a conversion where English has none: refused
          "1160\t Daten: %ld %%\n"  // "%%" is no conversion: taken
          "1161\t Feld: %s Daten: %f\n");
    ASSERT_TRUE(ferlix::LoadLanguageModule(dir.string(), "DEU"));
    EXPECT_EQ(ferlix::GetMessageText(1157), "Invalid data value: '%ld', range is %ld to %ld");
    EXPECT_EQ(ferlix::GetMessageText(1158), " Feld: '%s'");
    EXPECT_EQ(ferlix::GetMessageText(1126), "Format operation succeeded.");
    EXPECT_EQ(ferlix::GetMessageText(1160), " Daten: %ld %%");
    EXPECT_EQ(ferlix::GetMessageText(1161), " Feld: %s Daten: %f");
}

TEST_F(LanguageModuleTest, EscapesAndBadLines) {
    Write("ferlixFRA.strings",
          "1100\t\\r\\n\n"
          "abc\tnot an id\n"
          "\tno id\n"
          "1104 no tab\n"
          "99999\tunknown id\n"
          "1104\tFichier d'entr\xe9"
          "e:\n");
    ASSERT_TRUE(ferlix::LoadLanguageModule(dir.string(), "FRA"));
    EXPECT_EQ(ferlix::GetMessageText(1100), "\r\n");
    EXPECT_EQ(ferlix::GetMessageText(1104),
              "Fichier d'entr\xe9"
              "e:");
}

TEST_F(LanguageModuleTest, MissingOrRefusedModuleKeepsBuiltInTexts) {
    Write("ferlix..strings", "1126\tx\n");
    EXPECT_FALSE(ferlix::LoadLanguageModule(dir.string(), "DEU"));
    EXPECT_FALSE(ferlix::LoadLanguageModule(dir.string(), "."));
    EXPECT_FALSE(ferlix::LoadLanguageModule(dir.string(), ""));
    EXPECT_EQ(GetCodeMessage(0), "Format operation succeeded.");
}

TEST(PrintfConversions, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"Invalid data value: '%ld', range is %ld to %ld", "%ld|%ld|%ld|"},
        {"%s '%s.%s'", "%s|%s|%s|"},
        {"100%% sure", ""},
        {"%-5.2f%", "%-5.2f|%|"},
        {"no conversions", ""},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(ferlix::PrintfConversions(in), out) << in;
    }
}

}  // namespace
