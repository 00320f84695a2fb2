// Tests of the byte-string notation.
#include "quirram/model/core/package.h"

#include <string>

#include <gtest/gtest.h>

TEST(Package, Parse) {
    struct Case {
        const char* notation;
        bool ok;
        const char* hex;
        const char* err;
    };
    const Case cases[] = {
        {"", true, "", ""},
        {"'AB'*2", true, "41424142", ""},
        {"12,3", true, "1203", ""},
        {"1.2.3", true, "010203", ""},
        {"00*4", true, "00000000", ""},
        {"00*3-FF", true, "000000FF", ""},
        {"de ad;be:ef", true, "deadbeef", ""},
        {"\"hi\"", true, "6869", ""},
        {"'AB", true, "4142", ""},  // unclosed quote is closed
        {"\"AB", true, "4142", ""},
        {"'A*B'", true, "412A42", ""},  // a star inside the quotes is a character
        {"1*", true, "01", ""},         // a trailing star is dropped
        {"  0A  ", true, "0A", ""},
        {"'\xe9'", true, "E9", ""},
        {"00*x", false, "", "Not a valid repeat factor: \"x\""},
        {"00*-1", true, "0001", ""},  // "-" separates atoms, the star before it is dropped
        {"'A'*2x", false, "", "Not a valid repeat factor: \"2x\""},
        {"a,,b", false, "0a", "Atom #2 is empty"},
        {"*3", false, "", "Atom \"*3\" contains invalid character(s) \"*\""},
        {"12xz", false, "", "Atom \"12xz\" contains invalid character(s) \"xz\""},
        {"0A,g", false, "0A", "Atom \"g\" contains invalid character(s) \"g\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        std::string hex = "junk";
        std::string err;
        EXPECT_EQ(CPackage(c.notation).Parse(hex, &err), c.ok);
        EXPECT_EQ(hex, c.hex);
        EXPECT_EQ(err, c.err);
    }
}

TEST(Package, RepeatFactorsStayWithinTheLargestValue) {
    struct Case {
        const char* notation;
        bool ok;
        size_t hexLength;
    };
    const Case cases[] = {
        {"00*65535", true, 131070},
        {"00*65536", false, 0},
        {"'AB'*32767", true, 131068},
        {"'AB'*32768", false, 0},
        {"FF-00*65534", true, 131070},
        {"FF-00*65535", false, 2},
        {"00*4294967295", false, 0},
        {"00*4294967296", false, 0},
        // An empty text adds nothing, but its factor is bounded all the same.
        {"''*4294967295", false, 0},
        {"\"\"*4294967295", false, 0},
        {"''*65536", false, 0},
        {"''*65535", true, 0},
        {"''*3-FF", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        std::string hex;
        std::string err;
        EXPECT_EQ(CPackage(c.notation).Parse(hex, &err), c.ok);
        EXPECT_EQ(hex.size(), c.hexLength);
        if (!c.ok) {
            const std::string text(c.notation);
            EXPECT_EQ(err,
                      "Not a valid repeat factor: \"" + text.substr(text.rfind('*') + 1) + "\"");
        }
    }
}

TEST(Package, ParseWithoutFailureText) {
    std::string hex;
    EXPECT_FALSE(CPackage("zz").Parse(hex));
    EXPECT_TRUE(CPackage("zz0").Parse(hex, nullptr) == false);
}

TEST(Package, Compact) {
    struct Case {
        const char* hex;
        const char* compact;
    };
    const Case cases[] = {
        {"", ""},
        {"000000FF", "00*3-FF"},
        {"AB", "AB"},
        {"ABAB", "AB*2"},
        {"ABCD", "AB-CD"},
        {"ABab", "AB-ab"},  // pairs compare case-sensitively
        {"FF0000FF", "FF-00*2-FF"},
        {"00000000000000000000", "00*10"},
        {"ABC", "AB-C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        std::string out = "junk";
        EXPECT_TRUE(CPackage(c.hex).Compact(out));
        EXPECT_EQ(out, c.compact);
    }
}

TEST(Package, CompactThenParseGivesTheBytesBack) {
    const char* samples[] = {"000000FF", "0102030405", "FFFFFFFFFFFF00", "7F"};
    for (const char* hex : samples) {
        SCOPED_TRACE(hex);
        std::string compact;
        CPackage(hex).Compact(compact);
        std::string back;
        ASSERT_TRUE(CPackage(compact).Parse(back));
        EXPECT_EQ(back, hex);
    }
}
