// The single-byte charsets: their names, and each byte's character as the C library's own
// converter has it.
#include "pemlin/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>

namespace pemlin {
namespace {

/// The character of one byte as iconv reads it from the charset; none where it refuses it.
std::optional<char32_t> iconvChar(iconv_t cd, unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* from = in;
    char* to = reinterpret_cast<char*>(out);
    size_t left = 1;
    size_t room = sizeof out;
    // With null arguments iconv goes back to its initial state, so a byte that it refused before
    // has no effect on this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1)) {
        return std::nullopt;
    }
    // The bytes come lowest first whatever the host's order: byte 0x80 of CP1252 gives AC 20 00
    // 00, put together as 0x20AC.
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(Charset, EachByteIsTheCharacterThatTheCLibraryReads) {
    struct Case {
        Charset charset;
        const char* iconvName;
    } cases[] = {
        {Charset::Latin1, "ISO-8859-1"},
        {Charset::UsAscii, "ANSI_X3.4-1968"},
        {Charset::Windows1252, "CP1252"},
        {Charset::Latin9, "ISO-8859-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iconvName);
        // The LE in the name fixes the byte order and keeps iconv from writing a byte order mark,
        // which would fill the four bytes of room before the character.
        const iconv_t cd = iconv_open("UTF-32LE", c.iconvName);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        int characters = 0;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            SCOPED_TRACE(b);
            const std::optional<char32_t> expected = iconvChar(cd, byte);
            // Both sides are optionals, so a byte that iconv refuses must have no character in
            // charOf either.
            EXPECT_EQ(charOf(c.charset, byte), expected);
            if (expected) {
                ++characters;
                // The way back gives the same byte, and no other character takes it.
                EXPECT_EQ(byteOf(c.charset, *expected), byte);
            }
        }
        iconv_close(cd);
        // US-ASCII ends at 0x7F; Windows-1252 leaves five bytes without a character (0x81, 0x8D,
        // 0x8F, 0x90, 0x9D), so 256 - 5 = 251. The count also shows that the loop did compare
        // characters.
        EXPECT_EQ(characters, c.charset == Charset::UsAscii       ? 128
                              : c.charset == Charset::Windows1252 ? 251
                                                                  : 256);
    }
}

// Latin-9 has other characters at bytes 0xA4 and 0xBE, so the Latin-1 ones there have no byte.
// 0x100 and 0x10000 would turn into byte 0 if the code point were cut to 8 or 16 bits.
TEST(Charset, CharactersThatACharsetCannotHold) {
    struct Case {
        Charset charset;
        char32_t cp;
    } cases[] = {
        {Charset::UsAscii, 0x80},     {Charset::UsAscii, 0xE9},
        {Charset::Latin1, 0x20AC},    {Charset::Windows1252, 0x81},
        {Charset::Windows1252, 0x9D}, {Charset::Windows1252, 0x2713},
        {Charset::Latin9, 0xA4},      {Charset::Latin9, 0xBE},
        {Charset::Latin9, 0x100},     {Charset::Windows1252, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(charsetName(c.charset));
        SCOPED_TRACE(static_cast<unsigned>(c.cp));
        EXPECT_EQ(byteOf(c.charset, c.cp), std::nullopt);
    }
}

TEST(Charset, NamesAreTakenWithoutCase) {
    struct Case {
        const char* name;
        std::optional<Charset> charset;
    } cases[] = {
        {"US-ASCII", Charset::UsAscii},
        {"us-ascii", Charset::UsAscii},
        {"ASCII", Charset::UsAscii},
        {"ANSI_X3.4-1968", Charset::UsAscii},
        {"windows-1252", Charset::Windows1252},
        {"WINDOWS-1252", Charset::Windows1252},
        {"cp1252", Charset::Windows1252},
        {"iso-8859-15", Charset::Latin9},
        {"ISO_8859-15", Charset::Latin9},
        {"Latin-9", Charset::Latin9},
        {"ISO-8859-1", Charset::Latin1},
        {"L1", Charset::Latin1},
        {"ISO-8859-2", std::nullopt},
        {"UTF-8", std::nullopt},
        {"ASCII ", std::nullopt},
        {"windows-1250", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole name has to match: a trailing blank, as in "ASCII ", makes it unknown.
        EXPECT_EQ(charsetNamed(c.name), c.charset);
    }
}

TEST(Charset, BytesAsUtf8) {
    EXPECT_EQ(charsetToUtf8("a\x80\xe9\x9f", Charset::Windows1252),
              "a\xe2\x82\xac\xc3\xa9\xc5\xb8");
    // In Latin-9 0xA4 is the euro sign and 0xBD is U+0153, unlike in Latin-1.
    EXPECT_EQ(charsetToUtf8("\xa4\xbd", Charset::Latin9), "\xe2\x82\xac\xc5\x93");
    // A byte without a character becomes U+FFFD instead of being dropped.
    EXPECT_EQ(charsetToUtf8("x\x81", Charset::Windows1252), "x\xef\xbf\xbd");
    EXPECT_EQ(charsetToUtf8("", Charset::UsAscii), "");
}

}  // namespace
}  // namespace pemlin
