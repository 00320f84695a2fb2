// Tests of the program ID texts: both forms out, either form back in.
#include "platform/base/program_id_text.h"

#include <gtest/gtest.h>

using namespace platform::base;

namespace {

// Writes eight-byte IDs as text and reads them back. This shared ID mixes hex letters with bytes
// below 0x10, so wrong case or a dropped leading zero shows in the fixed texts. The reader takes
// either case but only two exact layouts, 16 digits or eight pairs joined by colons, and answers
// nullopt for anything else. The digit lookup is tested separately at the edges of its ranges.
const ProgramIdBytes kId{0x9F, 0xFF, 0xFF, 0x01, 0x02, 0x0A, 0xB4, 0x00};

}  // namespace

TEST(ProgramIdText, BothFormsAreUpperCaseWithLeadingZeros) {
    EXPECT_EQ(programIdColonText(kId), "9F:FF:FF:01:02:0A:B4:00");
    EXPECT_EQ(programIdPlainText(kId), "9FFFFF01020AB400");
    EXPECT_EQ(programIdColonText(ProgramIdBytes{}), "00:00:00:00:00:00:00:00");
    EXPECT_EQ(programIdPlainText(ProgramIdBytes{}), "0000000000000000");
}

TEST(ProgramIdText, KeyFormIsLowerCase) {
    EXPECT_EQ(programIdLowerText(kId), "9fffff01020ab400");
}

TEST(ProgramIdText, EveryByteValueReadsBack) {
    for (unsigned v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        ProgramIdBytes bytes{};
        bytes.fill(static_cast<uint8_t>(v));
        // One byte differs from the rest, at an index that moves with v, so a swapped byte order
        // shows. For v = 3 all bytes are 03 except bytes[4], which is FC; 255 - v never equals v.
        bytes[7 - v % 8] = static_cast<uint8_t>(255 - v);
        const std::string colon = programIdColonText(bytes);
        const std::string plain = programIdPlainText(bytes);
        // Eight pairs and seven colons make 23 characters; the plain form has 16.
        EXPECT_EQ(colon.size(), kProgramIdColonLength);
        EXPECT_EQ(plain.size(), kProgramIdPlainLength);
        EXPECT_EQ(readProgramIdText(colon), bytes);
        EXPECT_EQ(readProgramIdText(plain), bytes);
    }
}

TEST(ProgramIdText, ReadsEitherFormInEitherCase) {
    const char* const texts[] = {
        "9F:FF:FF:01:02:0A:B4:00", "9f:ff:ff:01:02:0a:b4:00", "9f:Ff:fF:01:02:0A:b4:00",
        "9FFFFF01020AB400",        "9fffff01020ab400",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readProgramIdText(text), kId);
    }
}

TEST(ProgramIdText, RefusesEveryOtherText) {
    const struct {
        const char* why;
        // A std::string with an explicit length keeps the nul row at 16 characters; a C string
        // would end after 14 and be refused for its length alone.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"plain, one digit short", "9FFFFF01020AB40"},
        {"plain, one digit more", "9FFFFF01020AB4000"},
        {"colon, one digit short", "9F:FF:FF:01:02:0A:B4:0"},
        {"colon, one digit more", "9F:FF:FF:01:02:0A:B4:000"},
        {"colon, a trailing colon", "9F:FF:FF:01:02:0A:B4:00:"},
        {"colon form and a scope", "9F:FF:FF:01:02:0A:B4:00-6"},
        {"plain, a letter past F", "9FFFGF01020AB400"},
        {"colon, a letter past F", "9F:FF:FF:01:02:0A:B4:0G"},
        {"plain, a blank", "9FFFFF01020AB4 0"},
        {"colon, a blank digit", "9F:FF:FF:01: 2:0A:B4:00"},
        {"plain, a leading 0x", "0x9FFFFF01020AB4"},
        {"plain, a sign", "+FFFFF01020AB400"},
        {"plain, a nul byte", std::string("9FFFFF01020AB4\0"
                                          "0",
                                          16)},
        {"plain, colons in it", "9F:FF:FF:01:02:0"},
        {"colon, dashes", "9F-FF-FF-01-02-0A-B4-00"},
        {"colon, dots", "9F.FF.FF.01.02.0A.B4.00"},
        {"colon, a blank separator", "9F:FF:FF 01:02:0A:B4:00"},
        {"colon, separators shifted", "9FF:F:FF:01:02:0A:B4:00"},
        {"colon length, no separators", "9FFFFF01020AB40000000AB"},
        {"blanks around", " 9FFFFF01020AB400 "},
    };
    // Many rows have exactly 16 or 23 characters, so a length check alone cannot refuse them: the
    // digits and the place of each colon must be tested too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(readProgramIdText(c.text), std::nullopt);
    }
}

TEST(ProgramIdText, HexDigitValuesAndTheCharactersBesideTheirRanges) {
    // The refused characters include the direct neighbours of each range, such as '/' before '0'
    // and ':' after '9'. '\xC1' and '\xE6' are 'A' and 'f' with the top bit set, which a lookup
    // that masks to seven bits would accept.
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0},  {'9', 9},   {'a', 10}, {'f', 15},    {'A', 10},    {'F', 15},
        {'/', -1}, {':', -1},  {'@', -1}, {'G', -1},    {'`', -1},    {'g', -1},
        {' ', -1}, {'\0', -1}, {'x', -1}, {'\xC1', -1}, {'\xE6', -1},
    };
    for (const auto& c : cases) {
        // The cast prints the character's number, as some of these are not printable.
        EXPECT_EQ(hexDigitValue(c.c), c.value) << "character " << int{c.c};
    }
}
