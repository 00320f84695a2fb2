// Tests of the Latin-1 and UTF-8 conversions.
#include "platform/base/latin1.h"

#include <gtest/gtest.h>

using namespace platform::base;

// Runs byte strings through the conversions and compares the exact bytes that come back. Every
// Latin-1 byte must survive the trip to UTF-8 and back, while characters above U+00FF and
// malformed UTF-8 turn into '?' and clear the lossless flag. The later tests hold the scan for the
// first such character, and the file name helpers, to the same kinds of input.
TEST(Latin1, EveryByteRoundTrips) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    std::string utf8 = latin1ToUtf8(all);
    // Bytes below 0x80 stay one byte and the other 128 become two, so 256 characters take 384
    // bytes.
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
        // Starts at the wrong answer, so a call that never writes the flag fails.
        bool lossless = true;
        EXPECT_EQ(utf8ToLatin1(r.utf8, &lossless), r.latin1);
        EXPECT_FALSE(lossless);
    }
}

TEST(Latin1, FirstCharacterBeyondLatin1) {
    struct Row {
        const char* name;
        std::string utf8;
        // The earliest character above U+00FF, so the euro sign wins over the omega after it;
        // malformed input counts as U+FFFD.
        std::optional<char32_t> first;
    } rows[] = {
        {"empty", "", std::nullopt},
        {"latin-1 letters", "h\xC3\xB4te \xC3\xBF", std::nullopt},
        {"euro sign after latin-1", "caf\xC3\xA9 5\xE2\x82\xAC \xCE\xA9", U'\u20AC'},
        {"emoji", "a\xF0\x9F\x98\x80", U'\U0001F600'},
        {"malformed", "a\xC3", U'\uFFFD'},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(firstBeyondLatin1(r.utf8), r.first);
        bool lossless = false;
        utf8ToLatin1(r.utf8, &lossless);
        // Both functions must agree: a conversion is lossless exactly when nothing beyond Latin-1
        // is found.
        EXPECT_EQ(lossless, !r.first.has_value());
    }
}

TEST(Latin1, FileNamesAsText) {
    struct Row {
        const char* name;
        std::string fileName;
        bool utf8;
        // Only valid UTF-8 is converted. Other names keep their bytes, so "a\xC3" stays as it is,
        // where utf8ToLatin1 would give "a?".
        std::string text;
    } rows[] = {
        {"ascii", "/tmp/out 1", true, "/tmp/out 1"},
        {"utf-8 e acute", "/tmp/r\xC3\xA9sum\xC3\xA9", true, "/tmp/r\xE9sum\xE9"},
        {"utf-8 beyond Latin-1", "/tmp/\xE2\x82\xAC", true, "/tmp/?"},
        // A name in an 8-bit code page is text already.
        {"latin-1 bytes", "/tmp/r\xE9sum\xE9", false, "/tmp/r\xE9sum\xE9"},
        {"truncated sequence", "a\xC3", false, "a\xC3"},
        {"empty", "", true, ""},
        // Long enough that the bytes are tested eight at a time, with the one that decides
        // in the words and in the tail.
        {"long ascii", "/tmp/reports/9000000500000000-1/nvs.xml", true,
         "/tmp/reports/9000000500000000-1/nvs.xml"},
        {"long utf-8 in a word", "/tmp/r\xC3\xA9sum\xC3\xA9/reports/nvs.xml", true,
         "/tmp/r\xE9sum\xE9/reports/nvs.xml"},
        {"long utf-8 in the tail", "/tmp/reports/nvs/r\xC3\xA9", true, "/tmp/reports/nvs/r\xE9"},
        {"long latin-1 in the tail", "/tmp/reports/nvs/r\xE9", false, "/tmp/reports/nvs/r\xE9"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(isUtf8(r.fileName), r.utf8);
        EXPECT_EQ(fileNameToText(r.fileName), r.text);
        // The in-place form must also shorten the string, as each two-byte letter becomes one
        // byte.
        std::string inPlace = r.fileName;
        fileNameToTextInPlace(inPlace);
        EXPECT_EQ(inPlace, r.text);
    }
}
