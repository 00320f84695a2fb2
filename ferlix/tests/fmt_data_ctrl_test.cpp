// Tests of the request block, the XML fragment and the text helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "ferlix/fmt_data_ctrl.h"
#include "xml_text.h"

namespace {

// A new request has no type, no buffers and a zero value, but validation is on, so a caller who
// does not want it has to turn it off.
TEST(FmtDataCtrl, Defaults) {
    fmtDataCtrl r;
    EXPECT_EQ(r.GetFormatType(), FMT_NONE);
    EXPECT_EQ(r.GetRawDataP(), nullptr);
    EXPECT_EQ(r.GetRawDataLength(), 0);
    EXPECT_EQ(r.GetXMLStringP(), nullptr);
    EXPECT_EQ(r.GetLookaheadSpecP(), nullptr);
    EXPECT_EQ(r.GetFormatData().i, 0);
    EXPECT_TRUE(r.doValidation());
    EXPECT_TRUE(r.FormatStringData().empty());
}

// The listed types 0 to 3 and 8 are the ones that are not strings. Values outside the enumeration,
// such as -1 and 99, count as strings too, so a new numeric type has to be excluded explicitly.
TEST(FmtDataCtrl, IsStringType) {
    const std::pair<int32_t, bool> cases[] = {
        {0, false}, {1, false}, {2, false}, {3, false}, {8, false}, {4, true},
        {5, true},  {6, true},  {7, true},  {9, true},  {10, true}, {11, true},
        {13, true}, {14, true}, {-1, true}, {99, true},
    };
    fmtDataCtrl r;
    for (auto [type, str] : cases) {
        r.InitFor(static_cast<iFmtType>(type), 4, true);
        EXPECT_EQ(r.isStringType(), str) << type;
    }
}

// Reusing a request must not carry over the old raw pointer, input string or value, whereas the
// output text and the XML buffer survive so that results can build up over several calls.
TEST(FmtDataCtrl, InitClearsInputsAndKeepsOutputs) {
    fmtDataCtrl r;
    unsigned char raw[2] = {};
    char xml[8] = "";
    r.SetRawDataP(raw);
    r.SetUnFormatStringP("12");
    r.SetDataInt(5);
    r.SetXMLStringP(xml);
    r.FormatStringData() = "previous";
    r.InitFor(FMT_TEXT, 7, false);
    EXPECT_EQ(r.GetRawDataP(), nullptr);
    EXPECT_EQ(r.UnFormatStringP(), nullptr);
    EXPECT_EQ(r.GetFormatData().i, 0);
    EXPECT_EQ(r.GetRawDataLength(), 7);
    EXPECT_EQ(r.GetFormatType(), FMT_TEXT);
    EXPECT_FALSE(r.doValidation());
    EXPECT_EQ(r.FormatStringData(), "previous");
    EXPECT_EQ(r.GetXMLStringP(), xml);
}

// On a little-endian machine the integer is stored as 00 03 02 01. Setting true turns the first
// byte into 1 and leaves the 03 beside it, so the rest of the value is not cleared.
TEST(FmtDataCtrl, DiscreteSetsTheFirstByteOnly) {
    fmtDataCtrl r;
    r.SetDataInt(0x01020300);
    r.SetDataDiscrete(true);
    unsigned char bytes[4];
    fmtData d = r.GetFormatData();
    std::memcpy(bytes, &d, 4);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0x03);
}

// The maximum length leaves out the terminator, hence 10 for an 11-byte buffer. Six characters
// plus five would be 11 and are refused whole; six plus four fit exactly, and an empty addition
// still succeeds when the buffer is full.
TEST(FmtDataCtrl, AddXMLToStringFitsWithinTheLength) {
    char buffer[11] = "abcdef";
    fmtDataCtrl r;
    EXPECT_EQ(r.AddXMLToString("x"), FMT_EXCEEDS_SIZE);  // no buffer
    r.SetXMLStringP(buffer);
    r.SetMaxXMLStringLength(10);
    EXPECT_EQ(r.AddXMLToString("12345"), FMT_EXCEEDS_SIZE);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(r.AddXMLToString("1234"), FMT_OK);
    EXPECT_STREQ(buffer, "abcdef1234");
    EXPECT_EQ(r.AddXMLToString(""), FMT_OK);
}

// Here the size includes the terminator, so six bytes hold five characters. When the text does not
// fit, the output is still terminated and an entity is not split: "ab&" needs seven characters,
// and only "ab" is left. Quotes pass through unescaped.
TEST(XmlText, Escape) {
    char buf[32];
    EXPECT_EQ(ferlix::EscapeXMLText("a<b&c", buf, sizeof buf), FMT_OK);
    EXPECT_STREQ(buf, "a&lt;b&amp;c");
    EXPECT_EQ(ferlix::EscapeXMLText("\"q\" 'x' >", buf, sizeof buf), FMT_OK);
    EXPECT_STREQ(buf, "\"q\" 'x' &gt;");
    char small[6];
    EXPECT_EQ(ferlix::EscapeXMLText("abcde", small, sizeof small), FMT_OK);
    EXPECT_STREQ(small, "abcde");
    EXPECT_EQ(ferlix::EscapeXMLText("abcdef", small, sizeof small), FMT_EXCEEDS_SIZE);
    EXPECT_EQ(small[5], '\0');
    EXPECT_EQ(ferlix::EscapeXMLText("ab&", small, sizeof small), FMT_EXCEEDS_SIZE);
    EXPECT_STREQ(small, "ab");
}

class XmlFieldTest : public testing::Test {
protected:
    // Text is appended after what the buffer already holds, so it has to start as an empty string.
    // One byte is kept back for the terminator.
    void SetUp() override {
        buffer[0] = '\0';
        r.SetXMLStringP(buffer);
        r.SetMaxXMLStringLength(sizeof buffer - 1);
    }
    char buffer[512];
    fmtDataCtrl r;
};

// A field without a name is called "value", and a second call appends its element after the first.
TEST_F(XmlFieldTest, FieldElement) {
    ASSERT_EQ(ferlix::AddXMLField(r, "temp", NVT_LONG, "a<b&c"), FMT_OK);
    ASSERT_EQ(ferlix::AddXMLField(r, "", NVT_UQUAD, "7"), FMT_OK);
    EXPECT_STREQ(buffer,
                 "<FIELD><NAME>temp</NAME><TYPE>LONG</TYPE><VALUE>a&lt;b&amp;c</VALUE></FIELD>"
                 "<FIELD><NAME>value</NAME><TYPE>UQUAD</TYPE><VALUE>7</VALUE></FIELD>");
}

// An element is added whole or not at all. The first oversized value grows to five characters for
// each ampersand, beyond the 511 available. The second element is 62 characters long against a
// limit of 40, and no opening tag may be left behind.
TEST_F(XmlFieldTest, FailuresAppendNothing) {
    EXPECT_EQ(ferlix::AddXMLField(r, "x", NVT_NONE, "1"), FMT_TYPE_NOT_FOUND);
    EXPECT_EQ(ferlix::AddXMLField(r, "x", static_cast<eNVTType>(14), "1"), FMT_TYPE_NOT_FOUND);
    EXPECT_STREQ(buffer, "");
    std::string tooLong(200, '&');  // 1000 characters once escaped
    EXPECT_EQ(ferlix::AddXMLField(r, "x", NVT_CHAR, tooLong.c_str()), FMT_EXCEEDS_SIZE);
    EXPECT_STREQ(buffer, "");
    r.SetMaxXMLStringLength(40);
    EXPECT_EQ(ferlix::AddXMLField(r, "x", NVT_CHAR, "1"), FMT_EXCEEDS_SIZE);
    EXPECT_STREQ(buffer, "");
}

TEST_F(XmlFieldTest, FieldNamesAreEscaped) {
    ASSERT_EQ(ferlix::AddXMLField(r, "a<b", NVT_CHAR, "1"), FMT_OK);
    EXPECT_STREQ(buffer, "<FIELD><NAME>a&lt;b</NAME><TYPE>CHAR</TYPE><VALUE>1</VALUE></FIELD>");
}

// Splitting adds to the vector without clearing it, drops empty parts and treats each character of
// the separator text as a separator. Replacing does not look again at what it inserted, so "aaa"
// becomes six letters instead of growing without end, and an empty search text changes nothing.
TEST(TextHelpers, SplitAndReplace) {
    std::vector<std::string> parts;
    ferlix::SplitText(",,SI,,US,", ",", &parts);
    ferlix::SplitText("a;b c", "; ", &parts);
    ferlix::SplitText("", ",", &parts);
    const std::vector<std::string> expected = {"SI", "US", "a", "b", "c"};
    EXPECT_EQ(parts, expected);

    std::string s = "HH:mm:ss";
    ferlix::ReplaceText(s, ":", ".");
    EXPECT_EQ(s, "HH.mm.ss");
    s = "aaa";
    ferlix::ReplaceText(s, "a", "aa");
    EXPECT_EQ(s, "aaaaaa");
    ferlix::ReplaceText(s, "", "x");
    EXPECT_EQ(s, "aaaaaa");
}

}  // namespace
