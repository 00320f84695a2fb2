// Tests of the Latin-1 case rules.
#include "platform/base/case.h"

#include <gtest/gtest.h>

#include <map>

using namespace platform::base;

TEST(Case, FoldsAsciiAndLatin1LettersOnly) {
    struct Row {
        unsigned char upper, lower;
    } rows[] = {{'A', 'a'}, {'Z', 'z'}, {0xC0, 0xE0}, {0xC9, 0xE9}, {0xDE, 0xFE}};
    for (auto r : rows) {
        SCOPED_TRACE(int(r.upper));
        // Where char is signed, 0xE0 would come back as -32 and not equal 224, so the result is
        // made unsigned first.
        EXPECT_EQ(static_cast<unsigned char>(toLowerLatin1(char(r.upper))), r.lower);
        EXPECT_EQ(static_cast<unsigned char>(toUpperLatin1(char(r.lower))), r.upper);
    }
    // Signs and letters without a partner in Latin-1 stay as they are both ways.
    for (unsigned char c : {'@', '[', '`', '{', '0', '_', char(0xD7), char(0xF7), char(0xDF),
                            char(0xFF), char(0xBF), char(0x80)}) {
        SCOPED_TRACE(int(c));
        // 0xD7 and 0xF7 are 0x20 apart like a pair of letters but are the signs for times and
        // divide, so a plain range check would change them wrongly. 0xDF and 0xFF are small
        // letters whose capitals are not in Latin-1.
        EXPECT_EQ(static_cast<unsigned char>(toLowerLatin1(char(c))), c);
        EXPECT_EQ(static_cast<unsigned char>(toUpperLatin1(char(c))), c);
    }
}

TEST(Case, WholeTexts) {
    EXPECT_EQ(toLower("Mirabus Path \xC9t\xC9"), "mirabus path \xE9t\xE9");
    EXPECT_EQ(toUpper("software\\mirabus \xE9"), "SOFTWARE\\MIRABUS \xC9");
    EXPECT_EQ(toLower(""), "");
}

TEST(Case, CompareIgnoresCase) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    } rows[] = {
        {"Software\\Mirabus", "SOFTWARE\\MIRABUS", 0},
        {"\xC9t\xE9", "\xE9T\xC9", 0},
        {"", "", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"ab", "ABC", -1},  // a proper prefix sorts first
        {"z", "\xE0", -1},  // high bytes are unsigned
        {"x\xD7", "x\xF7", -1},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " / " + r.b);
        int c = compareNoCase(r.a, r.b);
        // Reduces the result to -1, 0 or 1, since the size of the number carries no meaning.
        EXPECT_EQ((c > 0) - (c < 0), r.sign);
        EXPECT_EQ(equalsNoCase(r.a, r.b), r.sign == 0);
    }
}

TEST(Case, OrderedMapFindsAnySpelling) {
    std::map<std::string, int, LessNoCase> m;
    m.emplace("Mirabus Path", 1);
    // The second spelling counts as the same key, so nothing is inserted, and the map keeps the
    // first spelling and its value 1.
    EXPECT_FALSE(m.emplace("MIRABUS PATH", 2).second);
    ASSERT_EQ(m.count("mirabus path"), 1u);
    EXPECT_EQ(m.begin()->first, "Mirabus Path");
    // Looking up with a string_view compiles only because LessNoCase is a transparent comparator;
    // no std::string is built for the search.
    EXPECT_EQ(m.find(std::string_view("mIRABUS pATH"))->second, 1);
}
