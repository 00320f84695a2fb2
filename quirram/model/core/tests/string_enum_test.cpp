// Tests of the token walker.
#include "quirram/model/core/string_enum.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> walk(CStringEnum e) {
    std::vector<std::string> tokens;
    std::string t;
    while (e.Next(t)) {
        tokens.push_back(t);
    }
    return tokens;
}

}  // namespace

TEST(StringEnum, Tokens) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"de, fr ;en", ", ;", {"de", "fr", "", "en"}},
        {"de, fr ;en", ",;", {"de", " fr ", "en"}},  // no blank delimiter: no trimming
        {"  a  ", " ", {"a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a"}},
        {",a", ",", {"", "a"}},
        {"", ",", {}},
        {"   ", ", ", {}},
        {"one", ",;", {"one"}},
        {"x\t;\ty", "; ", {"x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' by '" + c.delimiters + "'");
        EXPECT_EQ(walk(CStringEnum(c.text, c.delimiters)), c.expected);
    }
}

TEST(StringEnum, DefaultDelimitersDoNotTrim) {
    CStringEnum e;
    EXPECT_EQ(e.GetDelimiters(), ",;");
    EXPECT_TRUE(e.IsEmpty());
    e.SetText("eng; deu");
    EXPECT_EQ(walk(e), (std::vector<std::string>{"eng", " deu"}));
}

TEST(StringEnum, QueriesKeepTheText) {
    const CStringEnum e("a;b;c", ";");
    std::string t = "unchanged";
    EXPECT_FALSE(e.GetAt(5, t));
    EXPECT_EQ(t, "unchanged");
    EXPECT_FALSE(e.GetAt(3, t));
    EXPECT_TRUE(e.GetAt(2, t));
    EXPECT_EQ(t, "c");
    EXPECT_TRUE(e.GetAt(0, t));
    EXPECT_EQ(t, "a");
    EXPECT_EQ(e.GetCount(), 3u);
    EXPECT_TRUE(e.Contains("b"));
    EXPECT_FALSE(e.Contains("B"));
    EXPECT_FALSE(e.Contains("a;b"));
    EXPECT_EQ(e.GetText(), "a;b;c");
}

TEST(StringEnum, NextConsumes) {
    CStringEnum e("a;b", ";");
    std::string t;
    ASSERT_TRUE(e.Next(t));
    EXPECT_EQ(e.GetText(), "b");
    EXPECT_FALSE(e.Contains("a"));
    ASSERT_TRUE(e.Next(t));
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_FALSE(e.Next(t));
    EXPECT_EQ(t, "b");
}

TEST(StringEnum, AppendUsesTheFirstDelimiter) {
    CStringEnum e("", ";,");
    e.Append("eng");
    EXPECT_EQ(e.GetText(), "eng");
    e.Append("deu");
    e.Append("fra");
    EXPECT_EQ(e.GetText(), "eng;deu;fra");
    EXPECT_EQ(e.GetCount(), 3u);
}

TEST(StringEnum, NumbersAt32Bits) {
    struct Case {
        const char* text;
        int base;
        bool signedOk;
        int32_t signedValue;
        bool unsignedOk;
        uint32_t unsignedValue;
    };
    const Case cases[] = {
        {"0", 10, true, 0, true, 0},
        {"255", 10, true, 255, true, 255},
        {"ff", 16, true, 255, true, 255},
        {"FF", 16, true, 255, true, 255},
        {"0x1G", 16, false, 0, false, 0},
        {"0x10", 16, true, 16, true, 16},
        {"0x10", 0, true, 16, true, 16},
        {"010", 0, true, 8, true, 8},
        {"10", 0, true, 10, true, 10},
        {"+7", 10, true, 7, true, 7},
        {"-1", 10, true, -1, false, 0},  // a minus sign never wraps round to 4294967295
        {"  12", 10, true, 12, true, 12},
        {"12 ", 10, false, 0, false, 0},
        {"", 10, false, 0, false, 0},
        {"-", 10, false, 0, false, 0},
        {"12a", 10, false, 0, false, 0},
        {"2147483647", 10, true, 2147483647, true, 2147483647u},
        {"2147483648", 10, false, 0, true, 2147483648u},
        {"-2147483648", 10, true, INT32_MIN, false, 0},
        {"4294967295", 10, false, 0, true, 4294967295u},
        {"4294967296", 10, false, 0, false, 0},
        {"ffffffff", 16, false, 0, true, 0xffffffffu},
        {"101", 2, true, 5, true, 5},
        {"9", 8, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' base " + std::to_string(c.base));
        int32_t s = 99;
        uint32_t u = 99;
        EXPECT_EQ(CStringEnum::ToLong(c.text, s, c.base), c.signedOk);
        EXPECT_EQ(CStringEnum::ToULong(c.text, u, c.base), c.unsignedOk);
        EXPECT_EQ(s, c.signedOk ? c.signedValue : 99);
        EXPECT_EQ(u, c.unsignedOk ? c.unsignedValue : 99u);
    }
}
