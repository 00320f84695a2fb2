// XML as text: its runs, its single-byte forms with references, its wide encodings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pemlin/xml_text.h"

namespace pemlin::xmltext {
namespace {

// Joined together, the runs of a case give its input back. Quotes and the name before them belong
// to Markup, and just the content between the quotes is a Value. A construct still open at the end
// of the text keeps its part, as the last two cases show with an open value and an open comment.
TEST(XmlText, RunsCoverTheTextByWhatTheyArePartOf) {
    using Runs = std::vector<std::pair<Part, std::string>>;
    struct Case {
        const char* xml;
        Runs runs;
    } cases[] = {
        {"a<b c='v'>t</b>",
         {{Part::Text, "a"},
          {Part::Markup, "<b c='"},
          {Part::Value, "v"},
          {Part::Markup, "'>"},
          {Part::Text, "t"},
          {Part::Markup, "</b>"}}},
        {"<!--c--><![CDATA[<x>]]><?p q?>",
         {{Part::Comment, "<!--c-->"},
          {Part::Cdata, "<![CDATA[<x>]]>"},
          {Part::Processing, "<?p q?>"}}},
        {"<!DOCTYPE u [<!ENTITY e \"a>b\">]><u/>",
         {{Part::Doctype, "<!DOCTYPE u [<!ENTITY e \"a>b\">]>"}, {Part::Markup, "<u/>"}}},
        {"<a href=\"x", {{Part::Markup, "<a href=\""}, {Part::Value, "x"}}},
        {"t <!-- open", {{Part::Text, "t "}, {Part::Comment, "<!-- open"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Runs runs;
        // The run is a view, so it is copied into a std::string of its own; emplace_back is needed
        // because that conversion is explicit.
        scan(c.xml, [&](Part part, std::string_view run) { runs.emplace_back(part, run); });
        EXPECT_EQ(runs, c.runs);
    }
}

// A CDATA section takes no references, so a section that holds such a character is closed, the
// reference is written as text and a new section is opened: U+03A9 is 937, which gives &#937;
// between two empty sections. The lone byte E9 is no UTF-8 and comes out as the same byte.
TEST(XmlText, Latin1WithReferences) {
    struct Case {
        const char* utf8;
        const char* refuse;     // nullptr: Outside::Refuse fails with this reason below
        const char* reference;  // the result with Outside::Reference
        const char* reason;
    } cases[] = {
        {"caf\xc3\xa9 5\xe2\x82\xac", "caf\xe9 5&#8364;", "caf\xe9 5&#8364;", ""},
        {"<a t='\xce\xa9'/>", "<a t='&#937;'/>", "<a t='&#937;'/>", ""},
        {"<![CDATA[\xce\xa9]]>", "<![CDATA[]]>&#937;<![CDATA[]]>", "<![CDATA[]]>&#937;<![CDATA[]]>",
         ""},
        {"\xf0\x9f\x98\x80", "&#128512;", "&#128512;", ""},
        {"no UTF-8 \xe9", "no UTF-8 \xe9", "no UTF-8 \xe9", ""},
        {"<!-- \xce\xa9 -->", nullptr, "<!-- &#937; -->",
         "the character U+03A9 in a comment cannot be written in ISO-8859-1"},
        {"<\xce\xa9/>", nullptr, "<&#937;/>",
         "the character U+03A9 in a name cannot be written in ISO-8859-1"},
        {"<?p \xe2\x82\xac?>", nullptr, "<?p &#8364;?>",
         "the character U+20AC in a processing instruction cannot be written in ISO-8859-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // The marker text shows that a refused conversion leaves the output as it was, while a
        // successful one replaces it instead of appending.
        std::string out = "before";
        std::string err;
        EXPECT_EQ(toLatin1(c.utf8, Outside::Refuse, &out, &err), c.refuse != nullptr);
        EXPECT_EQ(out, c.refuse ? c.refuse : "before");
        EXPECT_EQ(err, c.reason);
        // With Outside::Reference the cases refused above succeed as well, and the reason may be
        // left out with nullptr.
        ASSERT_TRUE(toLatin1(c.utf8, Outside::Reference, &out, nullptr));
        EXPECT_EQ(out, c.reference);
    }
}

// One character can have a byte in one charset and need a reference in another. U+20AC is byte 80
// in windows-1252 and A4 in ISO-8859-15; there A4 is taken, so U+00A4 itself becomes &#164;.
// U+00BD lost its place to U+0153 in the same way, and in a name, where no reference can stand, it
// leads to a refusal.
TEST(XmlText, OtherCharsetsWithReferences) {
    struct Case {
        Charset charset;
        const char* utf8;
        const char* out;  // nullptr: refused with the reason
        const char* reason;
    } cases[] = {
        {Charset::UsAscii, "caf\xc3\xa9 5\xe2\x82\xac \xe2\x9c\x93", "caf&#233; 5&#8364; &#10003;",
         ""},
        {Charset::UsAscii, "<a t='\xc3\xa9'>\x7f</a>", "<a t='&#233;'>\x7f</a>", ""},
        {Charset::UsAscii, "<![CDATA[a\xc3\xa9]]>", "<![CDATA[a]]>&#233;<![CDATA[]]>", ""},
        {Charset::UsAscii, "no UTF-8 \xe9", "no UTF-8 &#233;", ""},
        {Charset::UsAscii, "<!-- caf\xc3\xa9 -->", nullptr,
         "the character U+00E9 in a comment cannot be written in US-ASCII"},
        {Charset::UsAscii, "<caf\xc3\xa9/>", nullptr,
         "the character U+00E9 in a name cannot be written in US-ASCII"},
        {Charset::UsAscii, "<?p \xc3\xa9?>", nullptr,
         "the character U+00E9 in a processing instruction cannot be written in US-ASCII"},
        {Charset::UsAscii, "<!DOCTYPE u [<!ENTITY e \"\xc3\xa9\">]>", nullptr,
         "the character U+00E9 in the document type declaration cannot be written in US-ASCII"},
        {Charset::Windows1252, "\xe2\x82\xac\xc3\xa9\xc5\xb8 \xc2\x81 \xe2\x9c\x93",
         "\x80\xe9\x9f &#129; &#10003;", ""},
        {Charset::Windows1252, "<!-- \xe2\x80\x9c\xe2\x80\x9d -->", "<!-- \x93\x94 -->", ""},
        {Charset::Windows1252, "<!-- \xc2\x81 -->", nullptr,
         "the character U+0081 in a comment cannot be written in windows-1252"},
        {Charset::Latin9, "\xe2\x82\xac \xc2\xa4 \xc5\x93 \xc3\xa9", "\xa4 &#164; \xbd \xe9", ""},
        {Charset::Latin9, "<\xc5\x93uvre/>", "<\xbduvre/>", ""},
        {Charset::Latin9, "<\xc2\xbd/>", nullptr,
         "the character U+00BD in a name cannot be written in ISO-8859-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out = "before";
        std::string err;
        EXPECT_EQ(toCharset(c.utf8, c.charset, Outside::Refuse, &out, &err), c.out != nullptr);
        EXPECT_EQ(out, c.out ? c.out : "before");
        EXPECT_EQ(err, c.reason);
    }
}

// What the editor shows: a reference only where XML reads it as the character.
TEST(XmlText, Latin1ReferencesOnlyWhereTheyStandForTheCharacter) {
    // Both columns are UTF-8: a character that ISO-8859-1 holds, such as U+00E9, stays as its two
    // bytes, and a lone byte E9 is turned into them. In a tag, attribute values get references
    // while the names around them keep their characters.
    struct Case {
        const char* utf8;
        const char* out;  // UTF-8
    } cases[] = {
        {"caf\xc3\xa9 5\xe2\x82\xac", "caf\xc3\xa9 5&#8364;"},
        {"<a t='\xce\xa9' u=\"\xc3\xa9\"/>", "<a t='&#937;' u=\"\xc3\xa9\"/>"},
        {"<![CDATA[a\xce\xa9]]>", "<![CDATA[a]]>&#937;<![CDATA[]]>"},
        {"\xf0\x9f\x98\x80", "&#128512;"},
        {"<!-- \xce\xa9 \xc3\xa9 --> \xce\xa9", "<!-- \xce\xa9 \xc3\xa9 --> &#937;"},
        {"<?p \xe2\x82\xac?>", "<?p \xe2\x82\xac?>"},
        {"<\xce\xa9 \xce\xb1='\xce\xa9'/>", "<\xce\xa9 \xce\xb1='&#937;'/>"},
        {"<!DOCTYPE u [<!ENTITY e \"\xce\xa9\">]>", "<!DOCTYPE u [<!ENTITY e \"\xce\xa9\">]>"},
        {"<!-- unclosed \xce\xa9", "<!-- unclosed \xce\xa9"},
        {"no UTF-8 \xe9 <!-- \xe9 -->", "no UTF-8 \xc3\xa9 <!-- \xc3\xa9 -->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(latin1References(c.utf8), c.out);
    }
}

TEST(XmlText, WideEncodingsRoundTrip) {
    // Characters of one, two, three and four bytes; the last, U+1F600, needs a surrogate pair in
    // UTF-16.
    const std::string utf8 = "<a>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80</a>";
    const pugi::xml_encoding encodings[] = {pugi::encoding_utf16_le, pugi::encoding_utf16_be,
                                            pugi::encoding_utf32_le, pugi::encoding_utf32_be};
    for (const pugi::xml_encoding encoding : encodings) {
        SCOPED_TRACE(static_cast<int>(encoding));
        for (const bool bom : {true, false}) {
            std::string bytes;
            std::string err;
            ASSERT_TRUE(encode(utf8, encoding, bom, &bytes, &err)) << err;
            // Starts as the opposite of what is expected, so the check below fails unless
            // wideEncoding writes it. Without a byte order mark the encoding has to be told from
            // the bytes of the text itself.
            bool found = !bom;
            EXPECT_EQ(wideEncoding(bytes, &found), encoding);
            EXPECT_EQ(found, bom);
            std::string back;
            ASSERT_TRUE(decodeWide(bytes, encoding, &back));
            EXPECT_EQ(back, utf8);
        }
    }
    std::string back;
    // The length is given because the bytes hold zeros. Read little-endian they are the units 003C
    // and D800, a high surrogate with nothing after it.
    EXPECT_FALSE(decodeWide(std::string("<\0\x00\xD8", 4), pugi::encoding_utf16_le, &back))
        << "a lone surrogate";
    // Three bytes: the unit 003C and half of another.
    EXPECT_FALSE(decodeWide(std::string("<\0x", 3), pugi::encoding_utf16_le, &back))
        << "a cut unit";
    bool bom = true;
    // Single-byte text is no wide encoding: the answer is encoding_auto, and the flag, set to true
    // beforehand, is cleared.
    EXPECT_EQ(wideEncoding("<?xml?>", &bom), pugi::encoding_auto);
    EXPECT_FALSE(bom);
}

}  // namespace
}  // namespace pemlin::xmltext
