// Storing and reading hints, the control block and the marker comments of the usage hints.
#include <gtest/gtest.h>

#include <sstream>

#include "pemlin/phrases.h"
#include "pemlin/usage_file.h"
#include "pemlin/xml_file.h"
#include "platform/base/fault_file_system.h"
#include "test_support.h"

namespace pemlin {
namespace {

using namespace pemlin::testing;

// Exercises the functions that store, read and remove hints in a pugixml document, keep the
// control block up to date, and load and save the file. Most tests parse a small text, call one
// function with a StoreContext that names the document, the hints container, the user and the
// time, and then look at the nodes or at the serialised document. Failures are checked from two
// sides: the message has to give the reason, and the document or the file on disk has to be what
// it was before.
std::string serialise(const pugi::xml_document& dom) {
    std::ostringstream out;
    dom.save(out, "", pugi::format_raw);
    return out.str();
}

// parse_full keeps comments, processing instructions and the declaration, which default parsing
// drops; the tests on comments need them. A parse error is reported but does not stop the test,
// since EXPECT may be used in a function that returns a value.
pugi::xml_document parse(const std::string& text) {
    pugi::xml_document dom;
    EXPECT_TRUE(dom.load_string(text.c_str(), pugi::parse_full));
    return dom;
}

// A document with one hint "old" and a context ready for storeHint. The order of the members
// matters: the container is looked up in the document, and the context points to both. A copy
// would still point into the object it was copied from, so each test makes its own.
struct Store {
    pugi::xml_document dom = parse(usageWith("<hint id='old'>x</hint>"));
    pugi::xml_node container = dom.select_node("/usage/hints").node();
    usage::StoreContext ctx{&dom, &container, "kim", "Thu Dec 17 01:25:12 2026", {}};
};

// A file in the root folder gives "/" and not an empty text, which is kept for a path without any
// slash. A trailing slash ends the folder's own name: "/a/" gives "/a".
TEST(FolderOf, NamesTheFolderAFileIsIn) {
    const struct {
        const char* path;
        const char* folder;
    } kCases[] = {
        {"/usage.xml", "/"}, {"/a/usage.xml", "/a"}, {"a/b/usage.xml", "a/b"},
        {"usage.xml", ""},   {"/a/", "/a"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
    }
}

TEST(Timestamp, EnglishNamesWhateverTheLocale) {
    // The time is UTC: 1797470712 is 20804 days and 5112 seconds after the epoch, and 5112 seconds
    // are 01:25:12.
    EXPECT_EQ(usage::formatTimestamp(1797470712), "Thu Dec 17 01:25:12 2026");
    // The day has two digits with a leading zero, unlike ctime, which pads it with a blank.
    EXPECT_EQ(usage::formatTimestamp(0), "Thu Jan 01 00:00:00 1970");
}

TEST(StoreHint, RoundTripsTextWithItsLines) {
    struct Case {
        const char* name;
        std::string text;
        // What the editor gets back. It differs from the text stored where blanks around it are
        // trimmed, where a stray byte is read as Latin-1, so 0xE9 returns as the UTF-8 pair C3 A9,
        // and where a character beyond Latin-1 becomes a reference: U+20AC is 8364. In comments
        // and processing instructions XML knows no references, so there the character stays as it
        // is.
        std::string read;
    } cases[] = {
        {"one line", "plain", "plain"},
        {"two lines", "a\r\nb", "a\r\nb"},
        {"padding trimmed", "  \r\n a b \r\n\t", "a b"},
        {"inner indentation kept", "<p>\r\n   text\r\n</p>", "<p>\r\n   text\r\n</p>"},
        {"markup and entities", "x &amp; <b>y</b> &lt;", "x &amp; <b>y</b> &lt;"},
        {"cdata", "<![CDATA[a < b]]>", "<![CDATA[a < b]]>"},
        {"latin-1", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"a byte that is no UTF-8 stands for its Latin-1 character", "caf\xe9 \x80",
         "caf\xc3\xa9 \xc2\x80"},
        {"beyond Latin-1 in text", "5\xe2\x82\xac", "5&#8364;"},
        {"beyond Latin-1 in a comment and a processing instruction",
         "t <!-- \xce\xa9 --> <?p \xe2\x82\xac?>", "t <!-- \xce\xa9 --> <?p \xe2\x82\xac?>"},
        {"blank line", "a\r\n\r\nb", "a\r\n\r\nb"},
        {"blank between elements", "<b>a</b> <i>b</i>", "<b>a</b> <i>b</i>"},
        {"empty paragraph", "<p>\r\n   \r\n</p>", "<p>\r\n   \r\n</p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        // A null handle asks for a new hint; storeHint sets it to the element it made.
        pugi::xml_node hint;
        std::string err;
        ASSERT_TRUE(usage::storeHint(hint, c.text, "SNVT_temp", s.ctx, &err)) << err;
        EXPECT_EQ(usage::readHintText(hint), c.read);
    }
}

TEST(HintText, CharactersBeyondLatin1SurviveAnEdit) {
    // A file saved as UTF-8 by another tool: in text, the characters beyond Latin-1 come to the
    // editor as character references and go back unchanged.
    pugi::xml_document dom =
        parse(usageWith("<hint id='Lamps'>5 \xe2\x82\xac, \xe6\x97\xa5\xe6\x9c\xac, caf\xc3\xa9 "
                        "\xf0\x9f\x92\xa1</hint>"));
    pugi::xml_node hint = dom.select_node("//hint").node();
    const std::string shown = usage::readHintText(hint);
    // U+00E9 lies within Latin-1 and stays a character, while the others become decimal
    // references, such as U+65E5 as 26085 and U+1F4A1 as 128161.
    EXPECT_EQ(shown, "5 &#8364;, &#26085;&#26412;, caf\xc3\xa9 &#128161;");

    pugi::xml_node container = dom.select_node("/usage/hints").node();
    usage::StoreContext ctx{&dom, &container, "kim", "Thu Dec 17 01:25:12 2026", {}};
    std::string err;
    ASSERT_TRUE(usage::storeHint(hint, shown, "Lamps", ctx, &err)) << err;
    // In the document the references are real characters again. The trim takes off the line breaks
    // and tabs that storing puts around the text.
    EXPECT_EQ(usage::trim(usage::textContent(hint)),
              "5 \xe2\x82\xac, \xe6\x97\xa5\xe6\x9c\xac, caf\xc3\xa9 \xf0\x9f\x92\xa1");
    EXPECT_EQ(usage::readHintText(hint), shown);
}

TEST(StoreHint, StampsAndMovesTheHintToTheEnd) {
    Store s;
    pugi::xml_node hint = s.dom.select_node("//hint[@id='old']").node();
    // Puts another hint behind "old", so that "old" has to move to be the last one.
    s.container.append_child("hint").append_attribute("id").set_value("later");
    std::string err;
    ASSERT_TRUE(usage::storeHint(hint, "a\r\nb", "old", s.ctx, &err)) << err;
    // The handle passed in must refer to the stored element afterwards, because callers go on
    // using it.
    EXPECT_EQ(s.container.last_child(), hint);
    EXPECT_STREQ(hint.attribute("id").value(), "old");
    EXPECT_STREQ(hint.attribute("user").value(), "kim");
    EXPECT_STREQ(hint.attribute("modified").value(), "Thu Dec 17 01:25:12 2026");
    // In the document a line ends in a bare LF. Text lines are indented by three tabs and the
    // closing tag by two, which fits a hint inside usage/hints; readHintText takes this padding
    // away again.
    EXPECT_STREQ(hint.first_child().value(), "\n\t\t\ta\n\t\t\tb\n\t\t");
    // The old element is replaced, not left beside the new one.
    EXPECT_EQ(s.dom.select_nodes("//hint[@id='old']").size(), 1u);
}

TEST(StoreHint, AttributeTextIsEscaped) {
    const char* texts[] = {"it's", "a&b", "<x>", "\"q\"", "o'k&<'"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Store s;
        // The same text serves as user and as id, so both attributes are tried with quotes,
        // ampersands and angle brackets.
        s.ctx.user = text;
        pugi::xml_node hint;
        std::string err;
        ASSERT_TRUE(usage::storeHint(hint, "t", text, s.ctx, &err)) << err;
        EXPECT_STREQ(hint.attribute("id").value(), text);
        EXPECT_STREQ(hint.attribute("user").value(), text);
    }
}

TEST(StoreHint, EmptyTextRemovesTheHint) {
    // Blanks alone are no hint either, which the next load would drop.
    for (const char* text : {"", " \t", "\r\n\r\n", " \r\n\t\t\t\r\n\t\t"}) {
        SCOPED_TRACE(text);
        Store s;
        pugi::xml_node hint = s.dom.select_node("//hint").node();
        ASSERT_TRUE(usage::storeHint(hint, text, "old", s.ctx, nullptr));
        // The caller's handle is cleared with the element, so it cannot be used to reach a removed
        // node.
        EXPECT_FALSE(hint);
        EXPECT_FALSE(s.dom.select_node("//hint"));
        pugi::xml_node none;
        // With no hint to remove, blank text is a success that creates nothing. The error pointer
        // may be null.
        ASSERT_TRUE(usage::storeHint(none, text, "new", s.ctx, nullptr));
        EXPECT_FALSE(none);
        EXPECT_FALSE(s.dom.select_node("//hint"));
    }
    // An image alone is a hint.
    Store s;
    pugi::xml_node hint;
    ASSERT_TRUE(usage::storeHint(hint, " <img src='a.png'/> ", "new", s.ctx, nullptr));
    EXPECT_TRUE(hint);
}

TEST(StoreHint, MalformedContentIsRefusedAndChangesNothing) {
    const char* texts[] = {"<b>bold", "a </i> b", "<a href='x>t</a>", "<![CDATA[x"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Store s;
        pugi::xml_node hint = s.dom.select_node("//hint").node();
        // The whole document is compared, since a store that failed half way could leave a new
        // container, a moved hint or a changed stamp behind.
        const std::string before = serialise(s.dom);
        std::string err;
        EXPECT_FALSE(usage::storeHint(hint, text, "old", s.ctx, &err));
        EXPECT_NE(err.find("\r\nSource: "), std::string::npos) << err;
        // Read together with the check before it: the source part is present, and something stands
        // in front of it.
        EXPECT_GT(err.find("\r\nSource: "), 0u) << "the parser's reason comes first";
        EXPECT_EQ(serialise(s.dom), before);
        // The handle still refers to the original element, so the caller can try again with
        // corrected text.
        EXPECT_EQ(hint, s.dom.select_node("//hint").node());
    }
}

// The parser takes these in silence and would change them: "&nbsp;" came back as the text
// "&amp;nbsp;", "&#0;" vanished, and a doubled attribute, a control character, a character that
// XML has not (U+FFFE, U+FFFF) or a no-break space in a name made a file no other reader loads.
TEST(StoreHint, WhatTheParserTakesInSilenceIsRefused) {
    // The source part quotes only the line at fault: for "x" followed by a link, it shows the
    // link's line alone. U+FFFE and U+FFFF appear there as references. 1114112 is 0x110000, one
    // above the highest code point. The long literal is cut after \xb7 because a hex escape would
    // take the following "b" as one more digit.
    struct Case {
        const char* text;
        const char* err;  // "" when the text is stored
    } cases[] = {
        {"a&nbsp;b", "Reference to undefined entity 'nbsp'\r\nSource: a&nbsp;b"},
        {"x\r\n<a href='&copy;'>t</a>",
         "Reference to undefined entity 'copy'\r\nSource: <a href='&copy;'>t</a>"},
        {"&#0;", "Invalid character reference '&#0;'\r\nSource: &#0;"},
        {"&#xZZ;", "Invalid character reference '&#xZZ;'\r\nSource: &#xZZ;"},
        {"&#1114112;", "Invalid character reference '&#1114112;'\r\nSource: &#1114112;"},
        {"<b x='1' x='2'>y</b>", "Duplicate attribute 'x'\r\nSource: <b x='1' x='2'>y</b>"},
        {"a\x01z", "Invalid character U+0001\r\nSource: a\x01z"},
        {"<b>\r\n\x1f</b>", "Invalid character U+001F\r\nSource: \x1f</b>"},
        {"<a title='\x0c'/>", "Invalid character U+000C\r\nSource: <a title='\x0c'/>"},
        {"a \xef\xbf\xbf z", "Invalid character U+FFFF\r\nSource: a &#65535; z"},
        {"<!-- \xef\xbf\xbe -->t", "Invalid character U+FFFE\r\nSource: <!-- &#65534; -->t"},
        {"<b\xa0/>", "Invalid character U+00A0 in the name 'b\xa0'\r\nSource: <b\xa0/>"},
        {"<p><b c\xd7='1'/></p>",
         "Invalid character U+00D7 in the name 'c\xd7'\r\nSource: <p><b c\xd7='1'/></p>"},
        {"<?p\xa0 x?>", "Invalid character U+00A0 in the name 'p\xa0'\r\nSource: <?p\xa0 x?>"},
        {"<caf\xe9 na\xef"
         "ve='1' a\xb7"
         "b-c.d_e:f='2'>x\ty</caf\xe9>",
         ""},
        {"&amp; &lt; &gt; &quot; &apos; &#233; &#xE9;", ""},
        {"AT&T, a & b, a?x=1&y=2", ""},
        {"<![CDATA[&nbsp;]]> <!-- &nbsp; -->", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Store s;
        pugi::xml_node hint = s.dom.select_node("//hint").node();
        const std::string before = serialise(s.dom);
        std::string err;
        const bool stored = usage::storeHint(hint, c.text, "old", s.ctx, &err);
        // An empty message in the table stands for success, so one column gives both the expected
        // result and the expected text.
        EXPECT_EQ(stored, *c.err == '\0');
        // Also shows that a successful store leaves the message empty.
        EXPECT_EQ(err, c.err);
        if (!stored) {
            EXPECT_EQ(serialise(s.dom), before);
        }
    }
}

// Deeper than XML readers take, a saved file would be refused by them, and its indented save
// grows with the square of its depth.
TEST(StoreHint, ContentNestedDeeperThanReadersTakeIsRefused) {
    for (const bool withContainer : {true, false}) {
        SCOPED_TRACE(withContainer ? "container" : "container made");
        // usage, hints and hint take three levels, so with the limit of 256, 253 nested elements
        // just fit and 254 are one too many.
        for (const int levels : {kMaxXmlDepth - 3, kMaxXmlDepth - 2}) {  // below usage/hints/hint
            SCOPED_TRACE(levels);
            pugi::xml_document dom = parse(withContainer ? "<usage><hints/></usage>" : "<usage/>");
            // Null for the document without a hints element. The limit has to count the container
            // that would be made, so both forms give the same answer.
            pugi::xml_node container = dom.select_node("/usage/hints").node();
            usage::StoreContext ctx{&dom, &container, "kim", "now", {}};
            std::string text;
            for (int i = 0; i < levels; ++i) {
                text += "<b>";
            }
            for (int i = 0; i < levels; ++i) {
                text += "</b>";
            }
            pugi::xml_node hint;
            std::string err;
            const bool fits = levels == kMaxXmlDepth - 3;
            EXPECT_EQ(usage::storeHint(hint, text, "x", ctx, &err), fits) << err;
            // The prefix is expected exactly when the text does not fit; when it does, the message
            // is empty and the comparison is false.
            EXPECT_EQ(err.rfind("Elements nest more than 256 deep\r\nSource: ", 0) == 0, !fits)
                << err;
            // A refused new hint leaves the handle null.
            EXPECT_EQ(bool(hint), fits);
        }
    }
}

TEST(StoreHint, AFileWithoutContainerGetsOne) {
    pugi::xml_document dom = parse("<usage><control/></usage>");
    // A null container is allowed: storeHint adds a hints element below the root and puts the new
    // hint into it.
    pugi::xml_node container;
    usage::StoreContext ctx{&dom, &container, "kim", "now", {}};
    pugi::xml_node hint;
    ASSERT_TRUE(usage::storeHint(hint, "t", "x", ctx, nullptr));
    EXPECT_EQ(dom.select_node("/usage/hints/hint[@id='x']").node(), hint);
}

TEST(HintText, ElementOnlyHintsAreNotEmpty) {
    struct Case {
        const char* xml;
        // Comments and blanks do not count as content, but an element without text does, as does a
        // CDATA section. Judging by text alone would drop a hint that is only an image.
        bool empty;
    } cases[] = {
        {"<hint id='a'/>", true},
        {"<hint id='a'>   </hint>", true},
        {"<hint id='a'><!-- note --></hint>", true},
        {"<hint id='a'>t</hint>", false},
        {"<hint id='a'><img src='x.png' /></hint>", false},
        {"<hint id='a'><![CDATA[c]]></hint>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        pugi::xml_document dom;
        ASSERT_TRUE(dom.load_string(c.xml, pugi::parse_full));
        EXPECT_EQ(usage::isEmptyHint(dom.first_child()), c.empty);
    }
}

TEST(ControlBlock, TwoSavesLeaveOneOfEach) {
    pugi::xml_document dom = parse(usageWith(""));
    CXPathPhrases phrases;
    ASSERT_TRUE(usage::updateControl(dom, phrases, "kim", "first"));
    // The second call must replace what the first one wrote. The quote in the name shows that the
    // user's text is stored as it is.
    ASSERT_TRUE(usage::updateControl(dom, phrases, "o'kim", "second"));
    pugi::xml_node control = dom.select_node("/usage/control").node();
    std::vector<std::string> names;
    for (pugi::xml_node c : control.children()) {
        names.push_back(c.name());
    }
    // Title and version were there before and stay in front; the three entries of the editor
    // follow, once each.
    EXPECT_EQ(names, (std::vector<std::string>{"title", "version", "editor", "last-modified",
                                               "last-user"}));
    EXPECT_STREQ(control.child_value("editor"), "Usage Hint Editor 4.40.08");
    EXPECT_STREQ(control.child_value("last-modified"), "second");
    EXPECT_STREQ(control.child_value("last-user"), "o'kim");
}

TEST(ControlBlock, NoBlockIsNoError) {
    pugi::xml_document dom = parse("<usage><hints/></usage>");
    const std::string before = serialise(dom);
    // A file without a control block is left as it is and none is added, yet the call succeeds.
    EXPECT_TRUE(usage::updateControl(dom, CXPathPhrases(), "kim", "now"));
    EXPECT_EQ(serialise(dom), before);
    CXPathPhrases bad;
    bad.Control = "/usage[";
    // An XPath phrase that does not compile is an error, unlike one that finds nothing.
    EXPECT_FALSE(usage::updateControl(dom, bad, "kim", "now"));
}

TEST(MarkerComments, OnlyMarkedCommentsBelowTheRootGo) {
    pugi::xml_document dom = parse(
        "<!--{{Zmp-Generated}} before--><usage><!--{{Zmp-Generated}} a--><!--plain-->"
        "<hints><hint id='x'>t<!-- x {{Zmp-Generated}} --></hint></hints></usage>"
        "<!--{{Zmp-Generated}} after-->");
    // Passing the root element sets the bounds: comments beside the root are out of reach, while
    // those at any depth below it are looked at. The marker may stand anywhere in a comment, as
    // the one inside the hint shows.
    usage::removeMarkerComments(dom.document_element());
    // The declaration is not in the parsed text; pugixml writes one when saving a document that
    // has none.
    EXPECT_EQ(serialise(dom),
              "<?xml version=\"1.0\"?><!--{{Zmp-Generated}} before--><usage><!--plain-->"
              "<hints><hint id=\"x\">t</hint></hints></usage><!--{{Zmp-Generated}} after-->");
}

TEST(UsageFile, HintsSurviveSaveAndLoad) {
    TempDir dir;
    const std::string path = dir.str("usage.xml");
    writeFile(path, usageWith("\t\t<hint id=\"k\">caf\xe9</hint>\r\n"));
    pugi::xml_document dom;
    XmlForm form;
    ASSERT_TRUE(LoadXmlFile(path, dom, nullptr, &form));
    // The form records how the file was encoded, and handing it to SaveXmlFile keeps the file in
    // that encoding.
    EXPECT_EQ(form.encoding, pugi::encoding_latin1);
    EXPECT_FALSE(form.bom);
    pugi::xml_node container = dom.select_node("/usage/hints").node();
    usage::StoreContext ctx{&dom, &container, "o'kim", "now", {}};
    pugi::xml_node hint;
    ASSERT_TRUE(usage::storeHint(hint, "a & b\r\n<b>c</b>", "T::a'b", ctx, nullptr));
    std::string err;
    ASSERT_TRUE(SaveXmlFile(dom, path, form, &err)) << err;

    const std::string bytes = readFile(path);
    EXPECT_NE(bytes.find("caf\xe9"), std::string::npos) << "Latin-1 stays one byte";
    // The tree's LF comes out as CR LF, and the bare ampersand typed by the user is now escaped.
    EXPECT_NE(bytes.find("\r\n\t\t\ta &amp; b\r\n\t\t\t<b>c</b>\r\n\t\t</hint>"), std::string::npos)
        << bytes;
    // A save that both kept the stored line breaks and added its own would give blank lines.
    EXPECT_EQ(bytes.find("\n\n"), std::string::npos);
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        ASSERT_EQ(bytes[at - 1], '\r') << "every line ends in CR LF";
    }

    pugi::xml_document again;
    ASSERT_TRUE(LoadXmlFile(path, again, nullptr));
    pugi::xpath_variable_set vars;
    // The id goes in as an XPath variable because its quote would end a string literal in the
    // expression.
    vars.set("id", "T::a'b");
    pugi::xml_node back = again.select_node("//hint[@id=$id]", &vars).node();
    EXPECT_EQ(usage::readHintText(back), "a &amp; b\r\n<b>c</b>");
    EXPECT_STREQ(back.attribute("user").value(), "o'kim");
    // A hint that was not edited comes through as well, its single Latin-1 byte read back as
    // UTF-8.
    EXPECT_EQ(usage::readHintText(again.select_node("//hint[@id='k']").node()), "caf\xc3\xa9");
}

TEST(UsageFile, AFailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.str("usage.xml");
    const std::string old = usageWith("<hint id='a'>old</hint>");
    writeFile(path, old);
    // Differs from the file in its text, so a partial or completed write would show.
    pugi::xml_document dom = parse(usageWith("<hint id='a'>new</hint>"));
    struct Case {
        // The three calls stand for the stages of a save: writing the data, flushing it to disk
        // and putting the new file in place of the old one.
        platform::base::FsCall call;
        int error;
        const char* reason;
    } cases[] = {
        {platform::base::FsCall::Write, ENOSPC, "No space left on device"},
        {platform::base::FsCall::Fsync, EIO, "Input/output error"},
        {platform::base::FsCall::Rename, EACCES, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        platform::base::FaultFileSystem faults;
        faults.failFrom(c.call, 1, c.error);
        std::string err;
        // The encoding alone is passed here, in place of a form taken from a load.
        EXPECT_FALSE(SaveXmlFile(dom, path, pugi::encoding_latin1, &err, &faults));
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(readFile(path), old);
        // One entry means that usage.xml is alone in the folder, so the file written on the way
        // was removed after the failure.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << "no temporary file is left";
    }
}

TEST(UsageFile, LoadFailuresSayWhy) {
    TempDir dir;
    writeFile(dir.str("bad.xml"), "<usage>\n<hints></usage>");
    pugi::xml_document dom;
    std::string err;
    EXPECT_FALSE(LoadXmlFile(dir.str("none.xml"), dom, &err));
    // The general reason comes first, and the system's own text follows in brackets.
    EXPECT_EQ(err, "Failed loading " + dir.str("none.xml") +
                       ": File was not found (No such file or directory)");
    EXPECT_FALSE(LoadXmlFile(dir.str("bad.xml"), dom, &err));
    // Line and column count from 1: in the second line "<hints>" takes seven columns and "</" two
    // more, so the name that does not match begins at column 10. The message replaces the earlier
    // one in err.
    EXPECT_EQ(err, "Failed loading " + dir.str("bad.xml") +
                       ": Start-end tags mismatch at line 2, column 10");
}

}  // namespace
}  // namespace pemlin
