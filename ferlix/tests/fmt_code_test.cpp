// Tests of the result codes, their messages, the status mapping and the language keys.
#include <gtest/gtest.h>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_messages.h"

namespace {

// An earlier nonzero code wins over the status, as 13 with status 4 stays 13. With code 0, a
// mapped status gives 202 plus itself, so 4 becomes 206 and 28 becomes 230. Unmapped ones such as
// 10, 22, 25 or -1 give 0, so a result of 0 does not prove that the status was 0.
TEST(FmtCode, MapVeskStatus) {
    struct Case {
        int32_t code, status, expected;
    };
    const Case cases[] = {
        {0, 0, 0},  {0, 1, 203},  {0, 4, 206},  {0, 9, 211},  {0, 10, 0},   {0, 21, 223},
        {0, 22, 0}, {0, 24, 226}, {0, 25, 0},   {0, 26, 228}, {0, 27, 229}, {0, 28, 230},
        {0, 29, 0}, {0, -1, 0},   {0, 1000, 0}, {13, 4, 13},  {13, 0, 13},  {206, 22, 206},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << "," << c.status);
        EXPECT_EQ(MapVeskStatus(c.code, c.status), c.expected);
    }
}

// Sweeps a run of consecutive statuses, including negative ones and values that the table above
// leaves out.
TEST(FmtCode, StatusMappingNeverGivesTheReadOnlyCode) {
    for (int32_t s = -5; s < 40; ++s) {
        EXPECT_NE(MapVeskStatus(0, s), FMT_SETTINGS_READ_ONLY) << s;
    }
}

// The ids do not follow the codes in step: 9 gives 1140 and 17 gives 1127. Code 18, larger ones
// and negative ones share 1130.
TEST(FmtCode, MessageIds) {
    const std::pair<int32_t, unsigned> cases[] = {
        {0, 1126},  {1, 1113},  {2, 1114},   {3, 1115},  {4, 1116},  {5, 1117},
        {6, 1118},  {7, 1119},  {8, 1120},   {9, 1140},  {10, 1121}, {11, 1122},
        {12, 1123}, {13, 1124}, {14, 1125},  {15, 1128}, {16, 1129}, {17, 1127},
        {18, 1130}, {40, 1130}, {206, 1130}, {-1, 1130},
    };
    for (auto [code, id] : cases) {
        EXPECT_EQ(GetCodeMessageId(code), id) << code;
    }
}

// Codes 16 and 17 keep the ids that GetCodeMessageId gives them, while 15, 0 and 206 share the
// general 1134.
TEST(FmtCode, UnformatDetailIds) {
    const std::pair<int32_t, unsigned> cases[] = {
        {9, 1131},  {12, 1132}, {16, 1129}, {17, 1127}, {18, 1133},  {19, 1141},
        {37, 1142}, {38, 1143}, {15, 1134}, {0, 1134},  {206, 1134},
    };
    for (auto [code, id] : cases) {
        EXPECT_EQ(GetUnformatDetailId(code), id) << code;
    }
}

// The language module is unloaded first because the comparison is with the built-in texts. The
// leading spaces belong to the messages.
TEST(FmtCode, MessagesAreExact) {
    ferlix::UnloadLanguageModule();
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Format operation succeeded."},
        {9, "Format specifier is not valid for the type/field."},
        {12, "Array index exceeds array size."},
        {15, "Illegal data on format:"},
        {16, "    Specified data is illegal or out of range."},
        {17, "    Specified format does not support data pokes."},
        {18, "    Error occurred translating data."},
        {227, "    Error occurred translating data."},
    };
    for (auto [code, text] : cases) {
        EXPECT_EQ(GetCodeMessage(code), text) << code;
    }
    EXPECT_STREQ(ferlix::BuiltinMessageText(1157),
                 "Invalid data value: '%ld', range is %ld to %ld");
    EXPECT_STREQ(ferlix::BuiltinMessageText(1143), "    RAW input string too short to set value.");
}

// The first three letters are lower-cased and packed from the top byte down, with the low byte
// zero: e, n, u are 65, 6E, 75. Missing letters stay zero, and text after the third letter has no
// effect.
TEST(FmtCode, LanguageKeys) {
    EXPECT_EQ(PackLanguageKey("ENU"), 0x656E7500u);
    EXPECT_EQ(PackLanguageKey("enu"), 0x656E7500u);
    EXPECT_EQ(PackLanguageKey("EnUx,deu"), 0x656E7500u);
    EXPECT_EQ(PackLanguageKey("de"), 0x64650000u);
    EXPECT_EQ(PackLanguageKey(""), 0u);
    EXPECT_EQ(PackLanguageKey(nullptr), 0u);
    // Filling the buffer with x makes the comparison fail unless the terminator is written as the
    // fourth byte.
    char buf[4] = {'x', 'x', 'x', 'x'};
    UnpackLanguageKey(PackLanguageKey("DEU"), buf);
    EXPECT_STREQ(buf, "deu");
}

}  // namespace
