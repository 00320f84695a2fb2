// A language file's texts as read: by language and index, whatever order the file lists them in.
#include <gtest/gtest.h>

#include <string>

#include "../src/reader.h"
#include "../src/util.h"

namespace {

TEST(LanguageTexts, FoundByLanguageAndIndexInAnyOrder) {
    const std::string content =
        "<strings version=\"2.0\"><head pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/>"
        "<lang code=\"enu\"><s i=\"20\">twenty</s><s i=\"3\">three</s><s i=\"7\"></s></lang>"
        "<lang code=\"deu\"><s i=\"3\">drei</s></lang>"
        "<lang code=\"ENU\"><s i=\"5\">f\xC3\xBC"
        "nf</s><s i=\"40\">forty</s></lang>"
        "</strings>";
    dorvan::Document doc;
    ASSERT_EQ(dorvan::parseDocumentText(content, doc), VESK_OK);
    ASSERT_EQ(doc.strings.size(), 2u);
    struct Row {
        const char* code;
        uint32_t index;
        bool found;
        std::string text;
    };
    const Row rows[] = {
        {"enu", 3, true, "three"},   {"enu", 5, true, "f\xFCnf"}, {"enu", 7, true, ""},
        {"enu", 20, true, "twenty"}, {"enu", 40, true, "forty"},  {"enu", 4, false, ""},
        {"enu", 41, false, ""},      {"deu", 3, true, "drei"},    {"deu", 20, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.code) + " " + std::to_string(r.index));
        const dorvan::LanguageTexts* lang = doc.language(dorvan::packLanguageKey(r.code));
        ASSERT_NE(lang, nullptr);
        const dorvan::LanguageTexts::Entry* e = lang->find(r.index);
        ASSERT_EQ(e != nullptr, r.found);
        if (e) {
            EXPECT_EQ(doc.text(*e), r.text);
        }
    }
    EXPECT_EQ(doc.language(dorvan::packLanguageKey("fra")), nullptr);
}

}  // namespace
