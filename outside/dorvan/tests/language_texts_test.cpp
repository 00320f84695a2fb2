// A language file's texts as read: by language and index, whatever order the file lists them in.
#include <gtest/gtest.h>

#include <string>

#include "../src/reader.h"
#include "../src/util.h"

namespace {

// Parses one file whose indexes are out of order and whose English texts are split over two
// elements, then looks each text up by language and index. Absent indexes and an absent language
// must give null.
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
    // Three <lang> elements make two languages: "enu" and "ENU" are one, and their texts are
    // joined.
    ASSERT_EQ(doc.strings.size(), 2u);
    struct Row {
        const char* code;
        uint32_t index;
        bool found;
        std::string text;
    };
    // Index 7 is there with an empty text, which is not the same as 4, which is missing. Index 20
    // exists in English only, so German must not find it. The two UTF-8 bytes C3 BC come out as
    // the single byte FC.
    const Row rows[] = {
        {"enu", 3, true, "three"},   {"enu", 5, true, "f\xFCnf"}, {"enu", 7, true, ""},
        {"enu", 20, true, "twenty"}, {"enu", 40, true, "forty"},  {"enu", 4, false, ""},
        {"enu", 41, false, ""},      {"deu", 3, true, "drei"},    {"deu", 20, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.code) + " " + std::to_string(r.index));
        const dorvan::LanguageTexts* lang = doc.language(dorvan::packLanguageKey(r.code));
        // Each row names a language the file has, so only the index may be missing.
        ASSERT_NE(lang, nullptr);
        const dorvan::LanguageTexts::Entry* e = lang->find(r.index);
        ASSERT_EQ(e != nullptr, r.found);
        if (e) {
            // An entry is turned into its text through the document it came from.
            EXPECT_EQ(doc.text(*e), r.text);
        }
    }
    // A language the file lacks gives null, not an empty set of texts.
    EXPECT_EQ(doc.language(dorvan::packLanguageKey("fra")), nullptr);
}

// Puts one variant of a text element at a time into an otherwise valid file and checks either the
// refusal or the single text that comes of it.
TEST(LanguageTexts, EachTextElementAsFilesMayWriteIt) {
    struct Row {
        const char* name;
        const char* lang;  // the body of one <lang code="enu">
        VeskErrorCode rc;
        uint32_t index;
        const char* text;
    };
    // The refused rows carry index 0 and an empty text as fillers, which are not compared.
    const Row rows[] = {
        {"index first", "<s i=\"9\">nine</s>", VESK_OK, 9, "nine"},
        {"index after another attribute", "<s x=\"1\" i=\"9\">nine</s>", VESK_OK, 9, "nine"},
        {"a longer name first", "<s ix=\"4\" i=\"9\">nine</s>", VESK_OK, 9, "nine"},
        // A text the reader does not know would be lost unread.
        {"another element before it", "<ss i=\"9\">no</ss><s i=\"9\">nine</s>",
         VESK_ERR_BAD_CHECKSUM, 0, ""},
        {"text in a CDATA section", "<s i=\"9\"><![CDATA[a<b]]></s>", VESK_OK, 9, "a<b"},
        {"escaped text", "<s i=\"9\">a&amp;b</s>", VESK_OK, 9, "a&b"},
        {"a child element", "<s i=\"9\"><b>x</b>nine</s>", VESK_ERR_BAD_CHECKSUM, 0, ""},
        {"no text", "<s i=\"9\"/>", VESK_OK, 9, ""},
        {"no index", "<s x=\"9\">nine</s>", VESK_ERR_BAD_CHECKSUM, 0, ""},
        {"index 0", "<s i=\"0\">zero</s>", VESK_ERR_BAD_CHECKSUM, 0, ""},
        {"index not a number", "<s i=\"9x\">nine</s>", VESK_ERR_BAD_CHECKSUM, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string content =
            std::string(
                "<strings version=\"2.0\"><head pid=\"80:00:00:00:00:00:00:00\" "
                "scope=\"0\"/><lang code=\"enu\">") +
            r.lang + "</lang></strings>";
        // A new document for each row, so that no text of an earlier row can be found in a later
        // one.
        dorvan::Document doc;
        ASSERT_EQ(dorvan::parseDocumentText(content, doc), r.rc);
        if (r.rc != VESK_OK)
            continue;
        const dorvan::LanguageTexts* lang = doc.language(dorvan::packLanguageKey("enu"));
        ASSERT_NE(lang, nullptr);
        // One entry and no more: in the row with ix="4" before i="9", the longer name must not
        // pass for the index.
        ASSERT_EQ(lang->entries.size(), 1u);
        const dorvan::LanguageTexts::Entry* e = lang->find(r.index);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(doc.text(*e), r.text);
    }
}

}  // namespace
