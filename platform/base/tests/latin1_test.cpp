// Tests of the Latin-1 and UTF-8 conversions.
#include "platform/base/latin1.h"

#include <gtest/gtest.h>

using namespace platform::base;

TEST(Latin1, EveryByteRoundTrips) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    std::string utf8 = latin1ToUtf8(all);
    EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
    bool lossless = false;
    EXPECT_EQ(utf8ToLatin1(utf8, &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Latin1, KnownForms) {
    EXPECT_EQ(latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(latin1ToUtf8("\xFF"), "\xC3\xBF");
    EXPECT_EQ(latin1ToUtf8(""), "");
}

TEST(Latin1, Utf8ThatLatin1CannotHold) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string latin1;
    } rows[] = {
        {"euro sign", "\xE2\x82\xAC", "?"},
        {"emoji", "a\xF0\x9F\x98\x80z", "a?z"},
        {"lone continuation", "a\x80z", "a?z"},
        {"truncated sequence", "a\xC3", "a?"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"invalid lead", "\xFF", "?"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        bool lossless = true;
        EXPECT_EQ(utf8ToLatin1(r.utf8, &lossless), r.latin1);
        EXPECT_FALSE(lossless);
    }
}
