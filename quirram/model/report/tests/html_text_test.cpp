// Tests of the index page's escaping.
#include <gtest/gtest.h>

#include "quirram/model/report/html_text.h"
#include "quirram/model/sets/file_url.h"

namespace {

struct Case {
    const char* input;
    const char* html;
    const char* js;
};

TEST(HtmlText, EscapesForHtmlAndJavaScript) {
    const Case cases[] = {
        {"plain text 1.0", "plain text 1.0", "plain text 1.0"},
        {"a&b <i>", "a&amp;b &lt;i&gt;", "a\\x26b \\x3Ci\\x3E"},
        {"it's \"q\"", "it&#39;s &quot;q&quot;", "it\\x27s \\x22q\\x22"},
        {"back\\slash %41", "back\\slash %41", "back\\x5Cslash \\x2541"},
        {"caf\xc3\xa9", "caf&#xE9;", "caf\\u00E9"},                    // UTF-8 file name
        {"caf\xe9 \x80", "caf&#xE9; &#x20AC;", "caf\\u00E9 \\u20AC"},  // code-page text
        {"line\nbreak\x01", "line\nbreak?", "line\\x0Abreak\\x01"},
        {"</script>", "&lt;/script&gt;", "\\x3C/script\\x3E"},
        // Beyond the basic plane: a five-digit reference, a surrogate pair.
        {"\xf0\x9f\x98\x80!", "&#x1F600;!", "\\uD83D\\uDE00!"},
        {"\x7f\xc2\xa0", "&#x7F;&#xA0;", "\\x7F\\u00A0"},
        // ASCII only: escapes at either end, controls kept or replaced, nothing at all.
        {"&x\x7f", "&amp;x&#x7F;", "\\x26x\\x7F"},
        {"\t\r\x1f", "\t\r?", "\\x09\\x0D\\x1F"},
        // Escapes before the first byte above 0x7F, which has the whole text decoded.
        {"<a>\xe9", "&lt;a&gt;&#xE9;", "\\x3Ca\\x3E\\u00E9"},
        {"&\xc3\xa9&", "&amp;&#xE9;&amp;", "\\x26\\u00E9\\x26"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(quirram::EscapeHtml(c.input), c.html);
        EXPECT_EQ(quirram::EscapeJsString(c.input), c.js);
        // Appended, the text is read on its own: what stands before it is left as it is.
        std::string appended = "caf\xe9 | ";
        quirram::AppendEscapedHtml(appended, c.input);
        EXPECT_EQ(appended, std::string("caf\xe9 | ") + c.html);
        appended = "caf\xe9 | ";
        quirram::AppendEscapedJs(appended, c.input);
        EXPECT_EQ(appended, std::string("caf\xe9 | ") + c.js);
        // The index page puts these escapes in attributes without escaping them again.
        EXPECT_EQ(quirram::EscapeHtml(c.js), c.js);
    }
}

TEST(HtmlText, JavaScriptEscapesOfEveryByteArePlainHtml) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string js = quirram::EscapeJsString(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(quirram::EscapeHtml(js), js);
    }
}

TEST(HtmlText, CommentsNeverClose) {
    EXPECT_EQ(quirram::EscapeHtmlComment("a -- b"), "a - - b");
    EXPECT_EQ(quirram::EscapeHtmlComment("x->"), "x-&gt;");
    EXPECT_EQ(quirram::EscapeHtmlComment("end-"), "end- ");
    EXPECT_EQ(quirram::EscapeHtmlComment("Set 80:01-3"), "Set 80:01-3");
    EXPECT_EQ(quirram::EscapeHtmlComment("---"), "- - - ");
    EXPECT_EQ(quirram::EscapeHtmlComment("-"), "- ");
    EXPECT_EQ(quirram::EscapeHtmlComment("<!--x-->"), "&lt;!- -x- -&gt;");
    EXPECT_EQ(quirram::EscapeHtmlComment(""), "");
}

TEST(HtmlText, FileUrls) {
    EXPECT_EQ(drf::FileUrl("/tmp/out/8001230000000000-3/nvs.xml"),
              "file:///tmp/out/8001230000000000-3/nvs.xml");
    EXPECT_EQ(drf::FileUrl("/a b/c&d/e'f#g%h\xc3\xa9"), "file:///a%20b/c%26d/e%27f%23g%25h%C3%A9");
    EXPECT_EQ(drf::FileUrl("%/~x_-.y\x7f"), "file://%25/~x_-.y%7F");
    EXPECT_EQ(drf::FileUrl(""), "file://");
}

}  // namespace
