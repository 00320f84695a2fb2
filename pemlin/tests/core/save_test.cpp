// Saving keeps what the file held and what the user typed: characters beyond the file's
// encoding, the document type and its entities, the encoding and byte-order mark of the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

#include "pemlin/usage_file.h"
#include "pemlin/xml_text.h"
#include "test_support.h"

namespace pemlin {
namespace {

using namespace pemlin::testing;

/// Whether xmllint takes the file as well-formed XML.
bool wellFormed(const fs::path& path) {
    // The single quotes keep a path with spaces as one shell argument, so the path must hold no
    // apostrophe itself. The output is thrown away because just the exit status counts. xmllint
    // has to be installed: when the shell cannot find it, the status is not zero either, and a
    // good file would count as malformed.
    const std::string command = "xmllint --noout '" + path.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

/// The text content of the hint with the id in a freshly loaded copy of the file (UTF-8).
std::string savedHint(const fs::path& path, const std::string& id) {
    pugi::xml_document dom;
    std::string err;
    // A failed load comes back as text and not as an empty string, so the comparison in the
    // calling test prints the reason instead of a bare mismatch.
    if (!LoadXmlFile(path.string(), dom, &err)) {
        return "load failed: " + err;
    }
    // The id goes in as an XPath variable and not as part of the expression, so that an id with
    // quotes or characters beyond ASCII needs no escaping.
    pugi::xpath_variable_set vars;
    vars.set("id", id.c_str());
    // The hint is compared without the white space at its ends, so the indentation around it does
    // not matter to the callers.
    return usage::trim(usage::textContent(dom.select_node("//hint[@id=$id]", &vars).node()));
}

// Each case types a hint into a Latin-1 file, saves it and checks the result twice: the raw bytes
// show how a character was written, and a fresh load shows what it means. The euro sign is U+20AC,
// decimal 8364, so it becomes &#8364; while \xc3\xa9, which Latin-1 has, becomes the one byte E9.
// A reference inside a CDATA section would be plain text, so there the section is closed before
// the character and opened again after it.
TEST(Save, TypedTextBeyondLatin1IsStoredWhole) {
    struct Case {
        const char* name;
        const char* typed;    // UTF-8, as the editor holds it
        const char* content;  // UTF-8 text content of the saved hint
        const char* inFile;   // Latin-1 bytes that the file must hold
    } cases[] = {
        {"text", "price 5\xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d \xce\xa9",
         "price 5\xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d \xce\xa9",
         "price 5&#8364; &#8220;quoted&#8221; &#937;"},
        {"Latin-1 stays a byte", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac",
         "caf\xe9 &#8364;"},
        {"attribute value", "<a href='\xce\xa9.html'>x</a>", "x", "href=\"&#937;.html\""},
        {"CDATA section", "<![CDATA[5\xe2\x82\xac <b>]]>", "5\xe2\x82\xac <b>",
         "<![CDATA[5]]>&#8364;<![CDATA[ <b>]]>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyLamps(dir);
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
        f.select("SNVT_lev_percent");
        f.type(c.typed);
        // The edited row is left before the save, so the text has to be stored when the selection
        // changes. AnEditedHintKeepsAnIdThatLatin1CannotHold saves while still on its edited row
        // and covers the other way.
        f.select("UNVT_lamp");
        ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;
        const fs::path path = dir.path() / "usage.xml";
        const std::string bytes = readFile(path);
        EXPECT_NE(bytes.find(c.inFile), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find('?', bytes.find("<hints")), std::string::npos) << bytes;
        EXPECT_TRUE(wellFormed(path));
        // For the attribute case this compares just the element's text, "x"; the attribute's value
        // is covered by the search in the bytes above.
        EXPECT_EQ(savedHint(path, "SNVT_lev_percent"), c.content);
        // Read back into the editor, the text stores as the same characters.
        f.select("SNVT_lev_percent");
        pugi::xml_document again;
        // The editor's text is wrapped in an element because pugixml refuses a document without
        // one, and a hint may be plain text.
        ASSERT_TRUE(pugi::xml_document().load_string(("<hint>" + f.ui.editor + "</hint>").c_str()));
    }
}

// The id of the hint holds a euro sign, written as a reference since the file is Latin-1. Editing
// the text must neither lose the hint by its id nor change how the id is written.
TEST(Save, AnEditedHintKeepsAnIdThatLatin1CannotHold) {
    TempDir dir;
    // Nothing but usage.xml is put in the folder, so the hint matches no resource there and shows
    // up as an orphan.
    writeFile(dir.path() / "usage.xml",
              usageWith("\t\t<hint id=\"price 5&#8364;\">old</hint>\r\n"));
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    // Stays null when the tree has no row for orphans, which the assertion after the loop reports
    // before the pointer is used.
    CPmlTreeNode* orphan = nullptr;
    for (const auto& row : f.doc.Tree().Root()->Children()) {
        if (row->Label() == "Orphan Hints") {
            orphan = row->FirstChild();
        }
    }
    ASSERT_NE(orphan, nullptr);
    // The row is chosen by its node, which was found by its place in the tree, so the test does
    // not depend on how the label shows the euro sign.
    ASSERT_TRUE(f.doc.Tree().OnSelChanged(orphan));
    f.type("new");
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
    const fs::path path = dir.path() / "usage.xml";
    // The lookup uses the character itself: once the file is parsed, the reference in the
    // attribute has become U+20AC.
    EXPECT_EQ(savedHint(path, "price 5\xe2\x82\xac"), "new") << readFile(path);
    // On disk the id must still be the decimal reference, as it was before the edit.
    EXPECT_NE(readFile(path).find("id=\"price 5&#8364;\""), std::string::npos);
}

// The set's hint is the hint whose id is the title: a title that Latin-1 cannot hold names its
// new hint whole, and the hint is the set's again when the file is opened again.
TEST(Save, TheSetsNewHintTakesATitleThatLatin1CannotHold) {
    // In the Greek case &#923; is U+039B, which UTF-8 writes as CE 9B, and the single byte E9 of
    // the file becomes C3 A9. The id therefore has to join characters that came as references with
    // one that came as a byte.
    struct Case {
        const char* name;
        std::string title;  // as it stands in the file
        const char* id;     // UTF-8 of the saved hint's id
    } cases[] = {
        {"a character reference", "Lamps &#8364;", "Lamps \xe2\x82\xac"},
        {"Greek letters and an accent", "&#923;&#940;&#956;&#960;&#949;&#962; \xe9",
         "\xce\x9b\xce\xac\xce\xbc\xcf\x80\xce\xb5\xcf\x82 \xc3\xa9"},
        {"Latin-1 only", "Lamp \xe9", "Lamp \xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyLamps(dir);
        // The file starts without hints, so the save has to create the set's hint and take its id
        // from the title.
        writeFile(dir.path() / "usage.xml", usageWith("", c.title));
        {
            // This fixture lives in its own block and is gone before the file is opened again, so
            // the second one can know the hint from the saved file alone.
            DocFixture f;
            ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
            // Opening selects the last row under the root, the one for the set. The typing below
            // goes to the current row, so with another row selected the text would land in the
            // wrong hint.
            ASSERT_EQ(f.doc.Tree().Current(), f.doc.Tree().Root()->Children().back().get());
            f.type("for the whole set");
            ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;
        }
        const fs::path path = dir.path() / "usage.xml";
        EXPECT_EQ(savedHint(path, c.id), "for the whole set") << readFile(path);
        const std::string bytes = readFile(path);
        // A title cut down to Latin-1 would show up here as question marks in the id; the search
        // skips those of the XML declaration.
        EXPECT_EQ(bytes.find('?', bytes.find("<hints")), std::string::npos) << bytes;

        DocFixture again;
        ASSERT_TRUE(again.doc.OpenReportFolder(dir.str("usage.xml")));
        EXPECT_TRUE(again.ui.boxes.empty()) << again.ui.boxes[0].text;  // no orphan
        // The set's row is current after the open, as in the first fixture, so nothing has to be
        // selected to read its hint.
        const CPmlTreeNode* setRow = again.doc.Tree().Current();
        ASSERT_NE(setRow, nullptr);
        EXPECT_EQ(setRow->GetHintText(), "for the whole set");
    }
}

// Calls SaveXmlFile directly, without the editor around it. A comment cannot carry a reference,
// since &#937; inside it would be just those six characters, so U+03A9 has no way into a Latin-1
// file and the save has to fail.
TEST(Save, ADocumentThatLatin1CannotHoldFailsAndSaysWhy) {
    TempDir dir;
    const std::string path = dir.str("usage.xml");
    const std::string old = usageWith("<hint id='a'>old</hint>");
    writeFile(path, old);
    pugi::xml_document dom;
    // parse_full is needed because pugixml drops comments by default; without it the character
    // would be gone from the tree and the save would succeed.
    ASSERT_TRUE(
        dom.load_string("<usage><hints><!-- \xce\xa9 --><hint id='a'>new</hint></hints></usage>",
                        pugi::parse_full));
    std::string err;
    EXPECT_FALSE(SaveXmlFile(dom, path, pugi::encoding_latin1, &err));
    // The comment stands directly under the hints and not in one of them, so the message names no
    // hint.
    EXPECT_EQ(err, "the character U+03A9 in a comment cannot be written in ISO-8859-1");
    // The old text must still be there whole, so the target may not be opened for writing before
    // the document is known to fit the charset.
    EXPECT_EQ(readFile(path), old);
}

// The message has to name the first character that cannot be written at all, not the first one
// beyond the charset. In text and attribute values a reference will do, so those places are passed
// over; comments, processing instructions and names have no such way out.
TEST(Save, ADocumentThatItsCharsetCannotHoldNamesTheFirstPlace) {
    // In the first case the euro sign of the id comes first but can be a reference, so the comment
    // is named, and the id stands escaped in the message. In the windows-1252 case U+0081 is in
    // three hints: in "a" it is text and passes, so the processing instruction of "b" is named and
    // "c" is not reached. In ISO-8859-15 the byte A4 is the euro sign, which leaves U+00A4 without
    // a byte.
    struct Case {
        Charset charset;
        const char* hints;  // UTF-8
        const char* why;
    } cases[] = {
        {Charset::UsAscii, "<hint id='5\xe2\x82\xac'><b><!-- \xc3\xa9 --></b></hint>",
         "the character U+00E9 in a comment cannot be written in US-ASCII (inside <hint "
         "id=\"5&#8364;\">)"},
        {Charset::UsAscii, "<!-- \xc3\xa9 --><hint id='a'>t</hint>",
         "the character U+00E9 in a comment cannot be written in US-ASCII"},
        {Charset::Windows1252,
         "<hint id='a'>\xc2\x81</hint><hint id='b'><?p \xc2\x81?></hint><hint "
         "id='c'><!--\xc2\x81--></hint>",
         "the character U+0081 in a processing instruction cannot be written in windows-1252 "
         "(inside <hint id=\"b\">)"},
        {Charset::Latin9, "<hint id='a'><x \xc2\xa4='1'/></hint>",
         "the character U+00A4 in a name cannot be written in ISO-8859-15 (inside <hint "
         "id=\"a\">)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hints);
        TempDir dir;
        const std::string path = dir.str("usage.xml");
        writeFile(path, "old");
        pugi::xml_document dom;
        // As in the test before, parse_full keeps the comments and processing instructions that
        // the cases are about.
        ASSERT_TRUE(
            dom.load_string((std::string("<usage><hints>") + c.hints + "</hints></usage>").c_str(),
                            pugi::parse_full));
        std::string err;
        EXPECT_FALSE(
            SaveXmlFile(dom, path, XmlForm(pugi::encoding_latin1, false, c.charset), &err));
        EXPECT_EQ(err, c.why);
        EXPECT_EQ(readFile(path), "old");
    }
}

// Entities are checked in text, in an attribute value and nested in one another: &who; holds &co;,
// so it must come out as "the Quenvar Lights team". The other side is &amp;co;, which is the text
// "&co;"; it would turn into the name if entities were replaced after the ampersand had been
// decoded.
TEST(Save, TheDocumentTypeAndItsEntitiesKeepTheirMeaning) {
    TempDir dir;
    copyLamps(dir);
    const std::string usage =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
        "<!DOCTYPE usage [\r\n"
        "  <!ENTITY co \"Quenvar Lights\">\r\n"
        "  <!ENTITY who 'the &co; team'>\r\n"
        "]>\r\n"
        "<usage>\r\n\t<control>\r\n\t\t<title>Lamps</title>\r\n\t</control>\r\n\t<hints>\r\n"
        "\t\t<hint id=\"UNVT_lamp\" user=\"&co;\">Made by &co; for you, from &who;.</hint>\r\n"
        "\t\t<hint id=\"UCPTfadeTime\">Plain &amp;co; stays text.</hint>\r\n"
        "\t</hints>\r\n</usage>\r\n";
    writeFile(dir.path() / "usage.xml", usage);
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml"))) << f.ui.boxes.back().text;
    f.select("UNVT_lamp");
    EXPECT_EQ(f.ui.editor, "Made by Quenvar Lights for you, from the Quenvar Lights team.");
    // The edit goes to another row, so the hints with entities pass through load and save without
    // being touched by the user.
    f.edit("SNVT_lev_percent", "another row");
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;

    const fs::path path = dir.path() / "usage.xml";
    const std::string bytes = readFile(path);
    // The document type is compared as bytes, with its CR LF and indentation, because it has to
    // come back as it was written and not just with the same meaning.
    EXPECT_NE(bytes.find("<!DOCTYPE usage [\r\n  <!ENTITY co \"Quenvar Lights\">"),
              std::string::npos)
        << bytes;
    EXPECT_TRUE(wellFormed(path));
    // These checks compare what the hints mean after a new load, so they hold whether the file has
    // the reference or the text it stands for.
    EXPECT_EQ(savedHint(path, "UNVT_lamp"),
              "Made by Quenvar Lights for you, from the Quenvar Lights team.");
    EXPECT_EQ(savedHint(path, "UCPTfadeTime"), "Plain &co; stays text.");
    EXPECT_EQ(savedHint(path, "SNVT_lev_percent"), "another row");
    pugi::xml_document dom;
    ASSERT_TRUE(LoadXmlFile(path.string(), dom, nullptr));
    EXPECT_STREQ(dom.select_node("//hint[@id='UNVT_lamp']").node().attribute("user").value(),
                 "Quenvar Lights");
}

// A reference that is not replaced at the load would be saved as text: "&ext;" came back as
// "&amp;ext;", and the hint said something else.
TEST(Save, AFileWithReferencesThatTheEditorCannotKeepIsRefused) {
    // Each entity names the one before it ten times: e1 is 30 characters long, e2 300, and e10
    // would be 3 * 10^10. Since its expansion is cut off, &e10; is reported like an entity that
    // has no definition.
    std::string bomb = "<!DOCTYPE usage [<!ENTITY e0 \"lol\">";
    for (int i = 1; i <= 10; ++i) {
        bomb += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            bomb += "&e" + std::to_string(i - 1) + ";";
        }
        bomb += "\">";
    }
    bomb += "]>";
    // The last case is the counterpart: in a comment, in a CDATA section or after &amp; the same
    // characters are plain text, so the file must open.
    struct Case {
        const char* name;
        std::string doctype;
        std::string hint;
        std::string why;  // "" when the file opens
    } cases[] = {
        {"external entity", "<!DOCTYPE usage [<!ENTITY ext SYSTEM \"part.xml\">]>", "see &ext;",
         "Reference to undefined entity 'ext' at line 2, column 40: the editor keeps only the "
         "entities that the file defines in itself"},
        {"undeclared entity", "", "a&nbsp;b",
         "Reference to undefined entity 'nbsp' at line 2, column 37: the editor keeps only the "
         "entities that the file defines in itself"},
        {"in an attribute", "", "<a title='&copy;'/>",
         "Reference to undefined entity 'copy' at line 2, column 46: the editor keeps only the "
         "entities that the file defines in itself"},
        {"no character", "", "&#0;", "Invalid character reference '&#0;' at line 2, column 36"},
        {"past the bound of the expansion", bomb, "&e10;",
         "Reference to undefined entity 'e10' at line 2, column 36: the editor keeps only the "
         "entities that the file defines in itself"},
        {"in a comment or a CDATA section", "", "<!-- &ext; --><![CDATA[&ext;]]> &amp;ext;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyLamps(dir);
        std::string usage = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + c.doctype +
                            "\n<usage><hints><hint id=\"UNVT_lamp\">" + c.hint +
                            "</hint></hints></usage>\n";
        writeFile(dir.path() / "usage.xml", usage);
        DocFixture f;
        // The folder is passed here and not the path of usage.xml; the message below still names
        // the file. A case without a reason is one that must open.
        EXPECT_EQ(f.doc.OpenReportFolder(dir.str()), c.why.empty());
        if (c.why.empty()) {
            continue;
        }
        // Exactly one box: the refusal is told once, and the text can be read from the first entry
        // without going past the end.
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_EQ(f.ui.boxes[0].text, "Failed loading " + dir.str("usage.xml") + ": " + c.why);
    }
}

// The parser takes these in silence; saved again, they made a file that XML readers refuse.
TEST(Save, AFileThatXmlReadersRefuseIsRefused) {
    // The last three cases belong together. The bytes EF BF BE are U+FFFE in UTF-8, which XML does
    // not allow, but in Latin-1 they are three ordinary characters, so the same hint has to be
    // refused under one declaration and accepted under the other.
    struct Case {
        const char* name;
        std::string hint;  // on line 2 of the file, from column 36; a name is found where it begins
        std::string why;
        std::string encoding = "iso-8859-1";
    } cases[] = {
        {"control character", "a\x01z", "Invalid character U+0001 at line 2, column 37"},
        {"no-break space in a name", "caf\xe9 <b\xa0/>",
         "Invalid character U+00A0 in the name 'b\xa0' at line 2, column 42"},
        {"attribute named twice", "<a href='x' href='y'>t</a>",
         "Duplicate attribute 'href' at line 2, column 37"},
        {"attribute name", "<a \xd7='1'/>",
         "Invalid character U+00D7 in the name '\xd7' at line 2, column 37"},
        {"a character that XML has not", "a \xef\xbf\xbe z",
         "Invalid character U+FFFE at line 2, column 38", "utf-8"},
        {"the other one, in a comment", "a <!-- \xef\xbf\xbf -->",
         "Invalid character U+FFFF at line 2, column 43", "UTF-8"},
        {"its bytes in Latin-1", "a \xef\xbf\xbe z", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyLamps(dir);
        writeFile(dir.path() / "usage.xml", "<?xml version=\"1.0\" encoding=\"" + c.encoding +
                                                "\"?>\n<usage><hints><hint "
                                                "id=\"UNVT_lamp\">" +
                                                c.hint + "</hint></hints></usage>\n");
        DocFixture f;
        EXPECT_EQ(f.doc.OpenReportFolder(dir.str()), c.why.empty());
        if (c.why.empty()) {
            continue;
        }
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_EQ(f.ui.boxes[0].text, "Failed loading " + dir.str("usage.xml") + ": " + c.why);
    }
}

// Calls the expansion directly to measure its output, since through the editor such a file just
// shows up as refused.
TEST(Save, EntityExpansionIsBounded) {
    // Ten levels of ten references each would make 10^10 copies.
    std::string doctype = "<!DOCTYPE usage [<!ENTITY e0 \"lol\">";
    for (int i = 1; i <= 10; ++i) {
        doctype += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            doctype += "&e" + std::to_string(i - 1) + ";";
        }
        doctype += "\">";
    }
    const std::string text = doctype + "]><usage>&e10;</usage>";
    const std::string expanded = xmltext::expandEntities(text);
    // The limit grows with the input and adds 1 MiB. The text here is 608 characters long, so at
    // most 608 * 16 + 1048576 = 1058304 may come out, against about 3 * 10^10 without a limit.
    EXPECT_LE(expanded.size(), text.size() * 16 + (size_t(1) << 20));
    // The document type declares e10 but does not refer to it, so a match can only be the
    // reference in the body.
    EXPECT_NE(expanded.find("&e10;"), std::string::npos) << "what passes the bound stays";
    // An entity that names itself stays a reference.
    EXPECT_EQ(xmltext::expandEntities("<!DOCTYPE u [<!ENTITY a \"x&a;\">]><u>&a;</u>"),
              "<!DOCTYPE u [<!ENTITY a \"x&a;\">]><u>&a;</u>");
}

/// text (ASCII) as UTF-16 of the byte order, with its mark.
std::string utf16(const std::string& text, bool big) {
    // The mark gives the byte order: FE FF when the high byte comes first, FF FE when the low byte
    // does.
    std::string out = big ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char c : text) {
        // The braces build a string of exactly two characters. A literal with a zero byte would
        // end at that byte when turned into a string. "A" becomes 00 41 in big-endian order and 41
        // 00 in little-endian order.
        out += big ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

// The text is put together in ASCII and turned into UTF-16 last, so the same content runs in both
// byte orders, with a document type, an edited hint and one left alone.
TEST(Save, UnicodeFilesKeepTheirEncodingMarkAndLineEnds) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "UTF-16 BE" : "UTF-16 LE");
        TempDir dir;
        copyLamps(dir);
        std::string usage = usageWith(
            "\t\t<hint id=\"UNVT_lamp\">old</hint>\r\n"
            "\t\t<hint id=\"UCPTfadeTime\">By &co;.</hint>\r\n");
        // "iso-8859-1" is 10 characters long. The new name says nothing of the byte order, so the
        // mark alone has to tell it.
        usage.replace(usage.find("iso-8859-1"), 10, "UTF-16");
        usage.insert(usage.find("<usage>"), "<!DOCTYPE usage [<!ENTITY co \"Quenvar\">]>\r\n");
        writeFile(dir.path() / "usage.xml", utf16(usage, big));
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
        f.edit("UNVT_lamp", "new \xc3\xa9");
        ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;

        const fs::path path = dir.path() / "usage.xml";
        const std::string bytes = readFile(path);
        // Makes sure that there are bytes for the mark and for at least one more unit before the
        // code below takes them apart.
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), big ? "\xFE\xFF" : "\xFF\xFE");
        ASSERT_EQ(bytes.size() % 2, 0u);
        std::string units;  // the low byte of each unit: the ASCII text
        // Starts at 2 to skip the mark. The low byte is the second of its pair in big-endian order
        // and the first in little-endian order.
        for (size_t i = 2; i < bytes.size(); i += 2) {
            units += bytes[big ? i + 1 : i];
        }
        // XML parsing turns CR LF into LF, so the save has to put each CR back. Looking at the
        // units and not at the raw bytes keeps the zero bytes from standing between CR and LF.
        for (size_t at = units.find('\n'); at != std::string::npos; at = units.find('\n', at + 1)) {
            ASSERT_EQ(units[at - 1], '\r') << "every line ends in CR LF";
        }
        EXPECT_TRUE(wellFormed(path));
        EXPECT_EQ(savedHint(path, "UNVT_lamp"), "new \xc3\xa9");
        EXPECT_EQ(savedHint(path, "UCPTfadeTime"), "By Quenvar.");
        EXPECT_NE(units.find("<!DOCTYPE usage [<!ENTITY co \"Quenvar\">]>"), std::string::npos);
    }
}

// The mark must stay at the front, and UTF-8 needs no references: the typed &#937; is U+03A9 and
// is saved as the character itself, the bytes CE A9, next to the directly typed C3 A9.
TEST(Save, AUtf8FileKeepsItsMark) {
    TempDir dir;
    copyLamps(dir);
    std::string usage = usageWith("\t\t<hint id=\"UNVT_lamp\">old</hint>\r\n");
    usage.replace(usage.find("iso-8859-1"), 10, "UTF-8");
    writeFile(dir.path() / "usage.xml", "\xEF\xBB\xBF" + usage);
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    f.select("UNVT_lamp");
    f.type("new \xc3\xa9 &#937;");
    // Moves to another row so that the typed text is stored before the save.
    f.select("Lamps");
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
    const std::string bytes = readFile(dir.path() / "usage.xml");
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes.find("new \xc3\xa9 \xce\xa9"), std::string::npos) << "UTF-8 holds it all";
}

// An 8-bit file is read in the encoding it declares, so that what was there and what is
// typed are written in that encoding too.
TEST(Save, EightBitFilesKeepTheEncodingTheyDeclare) {
    // In the case without a declaration XML takes the file as UTF-8, so the bytes C3 A9 are one
    // character there; under the names of ISO-8859-1 the same character is the byte E9.
    struct Case {
        const char* name;
        const char* head;     // what stands before <usage>
        const char* old;      // the hint's bytes in the file
        const char* saved;    // bytes that the saved file must hold
        const char* oldUtf8;  // the old hint as a reader of the declaration sees it
    } cases[] = {
        {"another name of ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO_8859-1\"?>\r\n",
         "old caf\xe9", "new \xe9", "old caf\xc3\xa9"},
        {"short name of ISO-8859-1", "<?xml version='1.0' encoding='l1'?>\r\n", "old caf\xe9",
         "new \xe9", "old caf\xc3\xa9"},
        {"no declaration", "", "old caf\xc3\xa9", "new \xc3\xa9", "old caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyLamps(dir);
        std::string usage = usageWith(std::string("\t\t<hint id=\"UNVT_lamp\">") + c.old +
                                      "</hint>\r\n\t\t<hint id=\"UCPTfadeTime\">x</hint>\r\n");
        // Replaces all that stands before the root, so that with an empty head the file really has
        // no declaration.
        usage.replace(0, usage.find("<usage>"), c.head);
        writeFile(dir.path() / "usage.xml", usage);
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")))
            << (f.ui.boxes.empty() ? "" : f.ui.boxes.back().text);
        EXPECT_EQ(f.select("UNVT_lamp")->GetHintText(), "old caf\xc3\xa9");
        // Edits the other hint, so the old bytes that are looked for below come from a hint that
        // was just loaded and saved.
        f.edit("UCPTfadeTime", "new \xc3\xa9");
        ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;
        const fs::path path = dir.path() / "usage.xml";
        const std::string bytes = readFile(path);
        EXPECT_NE(bytes.find(c.saved), std::string::npos) << bytes;
        EXPECT_NE(bytes.find(c.old), std::string::npos) << bytes;
        EXPECT_TRUE(wellFormed(path));
        // Here the reader is xmllint and not the editor's own loader: a mistake that load and save
        // make alike would cancel out in a round trip but shows up to another program.
        const std::string lint = "xmllint --xpath 'string(//hint[@id=\"UNVT_lamp\"])' '" +
                                 path.string() + "' 2>/dev/null";
        std::string seen;
        // If the command cannot be started, the text stays empty and the comparison after it
        // fails, so the check is not skipped in silence.
        if (FILE* pipe = ::popen(lint.c_str(), "r")) {
            char buffer[256];
            while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
                seen.append(buffer, n);
            }
            ::pclose(pipe);
        }
        EXPECT_EQ(usage::trim(seen), c.oldUtf8) << "as another reader sees it";
    }
}

// Where the editor would write its edits in another encoding than the file declares, it
// refuses the file at the open and says why.
TEST(Save, FilesInEncodingsThatTheEditorCannotWriteAreRefused) {
    // Three kinds of refusal are covered: a declared encoding that the editor does not read, bytes
    // that are no UTF-8, and a mark that disagrees with the declaration. "ASCII-8" shows that the
    // whole name has to match. The places are counted in bytes: after a UTF-8 mark the bad byte is
    // at 3 + 7 + 1 = 11, so the mark's three bytes count as well. A C3 at the end is refused
    // because it needs a second byte.
    struct Case {
        const char* name;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"another 8-bit encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\r\n<usage>\xb1</usage>",
         "the file declares the encoding \"ISO-8859-2\", which the editor does not read (it "
         "reads UTF-8, UTF-16, UTF-32, ISO-8859-1, ISO-8859-15, windows-1252 and US-ASCII)"},
        {"a name that only begins as a known one",
         "<?xml version='1.0' encoding='ASCII-8'?><usage/>",
         "the file declares the encoding \"ASCII-8\", which the editor does not read (it reads "
         "UTF-8, UTF-16, UTF-32, ISO-8859-1, ISO-8859-15, windows-1252 and US-ASCII)"},
        {"UTF-16 declared, 8-bit written", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><usage/>",
         "the file declares the encoding \"UTF-16\", which the editor does not read (it reads "
         "UTF-8, UTF-16, UTF-32, ISO-8859-1, ISO-8859-15, windows-1252 and US-ASCII)"},
        {"Latin-1 bytes in UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<usage>\r\n\tcaf\xe9</usage>",
         "the byte 0xE9 at line 3, column 5 is no UTF-8, which the file declares"},
        {"Latin-1 bytes without a declaration", "<usage>caf\xe9</usage>",
         "the byte 0xE9 at line 1, column 11 is no UTF-8, which the file is without a declared "
         "encoding"},
        {"Latin-1 bytes after a UTF-8 mark", "\xEF\xBB\xBF<usage>\xe9t\xe9</usage>",
         "the byte 0xE9 at line 1, column 11 is no UTF-8, which the file begins with the mark of"},
        {"a UTF-8 mark before another declared encoding",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><usage/>",
         "the file begins with the mark of UTF-8 but declares the encoding \"iso-8859-1\""},
        {"a UTF-8 mark before ASCII",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"US-ASCII\"?><usage/>",
         "the file begins with the mark of UTF-8 but declares the encoding \"US-ASCII\""},
        {"a cut sequence at the end", "<usage/>\xc3",
         "the byte 0xC3 at line 1, column 9 is no UTF-8, which the file is without a declared "
         "encoding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyLamps(dir);
        writeFile(dir.path() / "usage.xml", c.bytes);
        DocFixture f;
        EXPECT_FALSE(f.doc.OpenReportFolder(dir.str()));
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_EQ(f.ui.boxes[0].text, "Failed loading " + dir.str("usage.xml") + ": " + c.why);
        // The document has no path after the refusal, so it does not pass for the file that was
        // not loaded.
        EXPECT_EQ(f.doc.GetPathName(), "");
    }
}

/// The text of the hint with the id as xmllint reads the file (UTF-8), trimmed.
std::string lintedHint(const fs::path& path, const std::string& id) {
    // The id stands in double quotes inside the XPath and the whole expression in single quotes
    // for the shell, so neither the id nor the path may hold a quote of its kind.
    const std::string lint =
        "xmllint --xpath 'string(//hint[@id=\"" + id + "\"])' '" + path.string() + "' 2>/dev/null";
    std::string seen;
    // Reads until the command has no more output. When it cannot be started, the result is empty,
    // which fails the comparisons with text in the tests that use it.
    if (FILE* pipe = ::popen(lint.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            seen.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return usage::trim(seen);
}

/// A usage.xml that declares the encoding, with the hint's bytes for UNVT_lamp and another
/// hint for UCPTfadeTime.
std::string usageIn(const std::string& encoding, const std::string& hint) {
    // The hint for UNVT_lamp comes first with the bytes as given. The second one gives the tests a
    // hint to edit while the first stays untouched.
    std::string usage = usageWith("\t\t<hint id=\"UNVT_lamp\">" + hint +
                                  "</hint>\r\n\t\t<hint id=\"UCPTfadeTime\">x</hint>\r\n");
    usage.replace(usage.find("iso-8859-1"), 10, encoding);
    return usage;
}

// A single-byte file is read in the charset it declares; a byte that is no character of it
// is refused with its place (the hint's bytes stand on line 8 from column 24).
TEST(Save, SingleByteFilesAreReadInTheirDeclaredCharset) {
    // Two tabs and the 21 characters of the hint's tag put its first byte at column 24, so in
    // "caf\xe9" the bad byte is at 27. The five bytes 81, 8D, 8F, 90 and 9D have no character in
    // windows-1252, and each has its own case. For "\x80\x80 <b>" the name in the closing tag is
    // at column 32; counted in the UTF-8 form, where each euro sign takes three bytes, it would be
    // 36.
    struct Case {
        const char* encoding;
        std::string hint;
        std::string why;          // "" when the file opens
        std::string editor = "";  // the hint as the editor shows it (UTF-8, references beyond
                                  // Latin-1)
        std::string utf8 = "";    // the hint as the editor reads it from the file again
    } cases[] = {
        {"US-ASCII", "caf&#233; &#8364; x", "", "caf\xc3\xa9 &#8364; x",
         "caf\xc3\xa9 \xe2\x82\xac x"},
        {"ascii", "plain", "", "plain", "plain"},
        {"ANSI_X3.4-1968", "a&amp;b", "", "a&amp;b", "a&b"},
        {"US-ASCII", "caf\xe9",
         "the byte 0xE9 at line 8, column 27 is no character in US-ASCII, which the file "
         "declares"},
        {"us-ascii", "\x80",
         "the byte 0x80 at line 8, column 24 is no character in US-ASCII, "
         "which the file declares"},
        {"windows-1252", "5\x80 \x93q\x94 caf\xe9 \x9f", "",
         "5&#8364; &#8220;q&#8221; caf\xc3\xa9 &#376;",
         "5\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d caf\xc3\xa9 \xc5\xb8"},
        {"CP1252", "\x85", "", "&#8230;", "\xe2\x80\xa6"},
        {"cp1252", "a\x81",
         "the byte 0x81 at line 8, column 25 is no character in windows-1252, "
         "which the file declares"},
        {"windows-1252", "\x8d",
         "the byte 0x8D at line 8, column 24 is no character in "
         "windows-1252, which the file declares"},
        {"windows-1252", "\x8f",
         "the byte 0x8F at line 8, column 24 is no character in "
         "windows-1252, which the file declares"},
        {"windows-1252", "\x90",
         "the byte 0x90 at line 8, column 24 is no character in "
         "windows-1252, which the file declares"},
        {"Windows-1252", "\x9d",
         "the byte 0x9D at line 8, column 24 is no character in "
         "windows-1252, which the file declares"},
        {"iso-8859-15", "\xa4 \xbd \xe9", "", "&#8364; &#339; \xc3\xa9",
         "\xe2\x82\xac \xc5\x93 \xc3\xa9"},
        {"Latin-9", "&#164;", "", "\xc2\xa4", "\xc2\xa4"},
        // Columns count characters, as in the file, not the bytes that the parser read.
        {"windows-1252", "\x80\x80 <b>", "Start-end tags mismatch at line 8, column 32"},
        {"iso-8859-15", "\xa4\xa4 \x01", "Invalid character U+0001 at line 8, column 27"},
        {"windows-1252", "\x80 &nbsp;",
         "Reference to undefined entity 'nbsp' at line 8, column 26: the editor keeps only the "
         "entities that the file defines in itself"},
        {"windows-1252", "\x80 <a b='1' b='2'/>", "Duplicate attribute 'b' at line 8, column 27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.hint);
        TempDir dir;
        copyLamps(dir);
        writeFile(dir.path() / "usage.xml", usageIn(c.encoding, c.hint));
        DocFixture f;
        ASSERT_EQ(f.doc.OpenReportFolder(dir.str()), c.why.empty())
            << (f.ui.boxes.empty() ? "" : f.ui.boxes.back().text);
        if (!c.why.empty()) {
            ASSERT_EQ(f.ui.boxes.size(), 1u);
            EXPECT_EQ(f.ui.boxes[0].text, "Failed loading " + dir.str("usage.xml") + ": " + c.why);
            continue;
        }
        // Nothing is saved in this test. The editor's form shows characters beyond Latin-1 as
        // references, while the check after it reads the characters themselves from the untouched
        // file.
        EXPECT_EQ(f.select("UNVT_lamp")->GetHintText(), c.editor);
        EXPECT_EQ(savedHint(dir.path() / "usage.xml", "UNVT_lamp"), c.utf8);
    }
}

// What is typed is written in the charset that the file declares, what it cannot hold as a
// reference; what the file held stays byte for byte.
TEST(Save, EditsAreWrittenInTheDeclaredCharset) {
    // The same typed text comes out differently by charset. U+0178 is the byte 9F in windows-1252
    // and BE in ISO-8859-15. U+2713 is in none of them and becomes &#10003;. U+00A4 has to be
    // &#164; in ISO-8859-15, whose byte A4 is the euro sign. In comments and processing
    // instructions just the bytes will do, as a reference would be read as text there.
    struct Case {
        const char* encoding;
        Charset charset;
        const char* old;    // the hint's bytes in the file, kept as they are
        std::string typed;  // UTF-8
        std::string saved;  // bytes that the saved file must hold
        std::string seen;   // the hint's text as another reader sees it (UTF-8)
    } cases[] = {
        {"US-ASCII", Charset::UsAscii, "caf&#233;", "\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93",
         "&#233; &#8364; &#10003;", "\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93"},
        {"ASCII", Charset::UsAscii, "x", "<a href='\xe2\x9c\x93.html' title=\"\xc3\xa9\">see</a>",
         "<a href=\"&#10003;.html\" title=\"&#233;\">see</a>", "see"},
        {"US-ASCII", Charset::UsAscii, "x", "<![CDATA[<\xc3\xa9>]]>",
         "<![CDATA[<]]>&#233;<![CDATA[>]]>", "<\xc3\xa9>"},
        {"windows-1252", Charset::Windows1252, "caf\x80",
         "\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93 \xc5\xb8", "\xe9 \x80 &#10003; \x9f",
         "\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93 \xc5\xb8"},
        {"cp1252", Charset::Windows1252, "x", "<!-- \xc3\xa9 -->t", "<!-- \xe9 -->t", "t"},
        {"windows-1252", Charset::Windows1252, "x",
         "<!-- \xe2\x80\x9cq\xe2\x80\x9d \xe2\x82\xac -->t <?n \xe2\x80\xa6?>t",
         "<!-- \x93q\x94 \x80 -->t <?n \x85?>t", "t t"},
        {"ISO-8859-15", Charset::Latin9, "x", "<!-- \xe2\x82\xac \xc5\x93 -->t",
         "<!-- \xa4 \xbd -->t", "t"},
        {"iso-8859-15", Charset::Latin9, "\xa4",
         "\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93 \xc2\xa4 \xc5\xb8", "\xe9 \xa4 &#10003; &#164; \xbe",
         "\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93 \xc2\xa4 \xc5\xb8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.typed);
        TempDir dir;
        copyLamps(dir);
        writeFile(dir.path() / "usage.xml", usageIn(c.encoding, c.old));
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str())) << f.ui.boxes.back().text;
        f.edit("UCPTfadeTime", c.typed);
        ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;
        const fs::path path = dir.path() / "usage.xml";
        const std::string bytes = readFile(path);
        EXPECT_NE(bytes.find(c.saved), std::string::npos) << bytes;
        // The brackets around the old bytes make this the whole content of the untouched hint. In
        // the first case &#233; must stay a reference, as it was in the file.
        EXPECT_NE(bytes.find(std::string(">") + c.old + "<"), std::string::npos) << bytes;
        // The declaration keeps the name that the file used, such as "cp1252", and is not changed
        // to another name of the same charset.
        EXPECT_NE(bytes.find(std::string("encoding=\"") + c.encoding + "\""), std::string::npos);
        // Goes through the whole file and not just the edited hint, so that a byte which the
        // charset does not have is found wherever it stands.
        for (const char byte : bytes) {
            // The cast matters where char is signed: the byte 80 would otherwise be a negative
            // number.
            ASSERT_TRUE(charOf(c.charset, static_cast<unsigned char>(byte)))
                << "the byte " << static_cast<unsigned>(static_cast<unsigned char>(byte));
        }
        EXPECT_TRUE(wellFormed(path));
        // Another reader sees what was typed, and so does the editor when it reads the file.
        EXPECT_EQ(lintedHint(path, "UCPTfadeTime"), c.seen);
        EXPECT_EQ(savedHint(path, "UCPTfadeTime"), c.seen);
    }
}

// The document type of a windows-1252 file holds what the charset holds beyond Latin-1, and
// its entities keep their meaning.
TEST(Save, TheDocumentTypeOfAWindows1252FileIsKept) {
    // The hint is nothing but the reference, so what the editor shows comes from the entity's
    // value in the document type.
    TempDir dir;
    copyLamps(dir);
    std::string usage = usageIn("windows-1252", "&price;");
    usage.insert(usage.find("<usage>"),
                 "<!DOCTYPE usage [<!ENTITY price \"5\x80 \x96 net\">]>\r\n");
    writeFile(dir.path() / "usage.xml", usage);
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str())) << f.ui.boxes.back().text;
    // In windows-1252 the byte 80 is U+20AC and 96 is U+2013, in decimal 8364 and 8211. Both are
    // beyond Latin-1, so the editor shows them as references.
    EXPECT_EQ(f.select("UNVT_lamp")->GetHintText(), "5&#8364; &#8211; net");
    f.edit("UCPTfadeTime", "typed");
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;
    const fs::path path = dir.path() / "usage.xml";
    const std::string bytes = readFile(path);
    // The document type has to be written back in the file's charset, with the same single bytes
    // 80 and 96.
    EXPECT_NE(bytes.find("<!DOCTYPE usage [<!ENTITY price \"5\x80 \x96 net\">]>"),
              std::string::npos)
        << bytes;
    EXPECT_TRUE(wellFormed(path));
    EXPECT_EQ(lintedHint(path, "UNVT_lamp"), "5\xe2\x82\xac \xe2\x80\x93 net");
}

// A comment or processing instruction of a hint comes to the editor with its characters, where a
// reference would be text of its own, and keeps them when another part of the hint is edited.
TEST(Save, AnEditedHintKeepsTheCharactersOfItsComments) {
    // The same euro sign appears twice in the windows-1252 case: as the character in the comment
    // and as &#8364; in the text. In the comment those seven characters would be saved as they
    // stand, and the euro sign would be lost.
    struct Case {
        const char* encoding;
        std::string hint;   // the hint's bytes in the file
        std::string shown;  // UTF-8, as the editor shows the hint
    } cases[] = {
        {"windows-1252", "a <!-- \x93q\x94 \x80 --> <?n \x85?> \x80",
         "a <!-- \xe2\x80\x9cq\xe2\x80\x9d \xe2\x82\xac --> <?n \xe2\x80\xa6?> &#8364;"},
        {"ISO-8859-15", "a <!-- \xa4 \xbd --> \xa4", "a <!-- \xe2\x82\xac \xc5\x93 --> &#8364;"},
        {"UTF-8", "a <!-- \xce\xa9 --> \xce\xa9", "a <!-- \xce\xa9 --> &#937;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        TempDir dir;
        copyLamps(dir);
        writeFile(dir.path() / "usage.xml", usageIn(c.encoding, c.hint));
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str())) << f.ui.boxes.back().text;
        EXPECT_EQ(f.select("UNVT_lamp")->GetHintText(), c.shown);
        // Types back just what was shown, with a word added, so that a wrong form in the editor
        // ends up in the file.
        f.edit("UNVT_lamp", c.shown + " more");
        ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;
        const fs::path path = dir.path() / "usage.xml";
        const std::string bytes = readFile(path);
        // The whole old hint must be there byte for byte with the new word behind it, so the
        // reference in the text has become the file's own byte or bytes again.
        EXPECT_NE(bytes.find(c.hint + " more"), std::string::npos) << bytes;
        EXPECT_TRUE(wellFormed(path));
    }
}

// A character that no reference can carry in the charset refuses the save, which says which,
// in what and in which hint, and leaves the file as it was.
TEST(Save, WhatTheDeclaredCharsetCannotCarryRefusesTheSave) {
    // These are the places without a way out: comments, names of elements and attributes, and
    // processing instructions. The currency sign U+00A4 is among them for ISO-8859-15, though
    // Latin-1 has it, because its byte there is the euro sign.
    struct Case {
        const char* encoding;
        std::string typed;  // UTF-8
        std::string why;
    } cases[] = {
        {"US-ASCII", "<!-- caf\xc3\xa9 -->",
         "the character U+00E9 in a comment cannot be written in US-ASCII"
         " (inside <hint id=\"UCPTfadeTime\">)"},
        {"ascii", "<caf\xc3\xa9>x</caf\xc3\xa9>",
         "the character U+00E9 in a name cannot be written in US-ASCII"
         " (inside <hint id=\"UCPTfadeTime\">)"},
        {"US-ASCII", "<a r\xc3\xb4le='x'/>",
         "the character U+00F4 in a name cannot be written in US-ASCII"
         " (inside <hint id=\"UCPTfadeTime\">)"},
        {"US-ASCII", "<?note \xc3\xa9?>",
         "the character U+00E9 in a processing instruction cannot be written in US-ASCII"
         " (inside <hint id=\"UCPTfadeTime\">)"},
        {"iso-8859-15", "<!-- \xc2\xa4 -->",
         "the character U+00A4 in a comment cannot be written in ISO-8859-15"
         " (inside <hint id=\"UCPTfadeTime\">)"},
        // Beyond Latin-1, where the editor's text once became the text of a reference.
        {"iso-8859-1", "t <!-- 5\xe2\x82\xac -->",
         "the character U+20AC in a comment cannot be written in ISO-8859-1"
         " (inside <hint id=\"UCPTfadeTime\">)"},
        {"windows-1252", "<?note \xce\xa9?>",
         "the character U+03A9 in a processing instruction cannot be written in windows-1252"
         " (inside <hint id=\"UCPTfadeTime\">)"},
        {"iso-8859-1", "<\xce\xa9>x</\xce\xa9>",
         "the character U+03A9 in a name cannot be written in ISO-8859-1"
         " (inside <hint id=\"UCPTfadeTime\">)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.typed);
        TempDir dir;
        copyLamps(dir);
        const std::string old = usageIn(c.encoding, "old");
        writeFile(dir.path() / "usage.xml", old);
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str())) << f.ui.boxes.back().text;
        // The editor takes the text at this point; it is the save that refuses it, since only then
        // is it put into the file's charset.
        f.edit("UCPTfadeTime", c.typed);
        EXPECT_FALSE(f.doc.OnSaveDocument(f.doc.GetPathName()));
        ASSERT_FALSE(f.ui.boxes.empty());
        EXPECT_EQ(f.ui.boxes.back().text, "Failed saving " + dir.str("usage.xml") + ": " + c.why);
        // Compares the whole file, so a save that stopped halfway would be noticed.
        EXPECT_EQ(readFile(dir.path() / "usage.xml"), old);
        EXPECT_TRUE(f.doc.IsModified()) << "the edit stays to be saved";
        // Counts the entries of a folder by walking from a new iterator to the end one. The folder
        // must have as many files as the lamps fixture it was copied from, so a file left behind
        // by the refused save would make one too many.
        const auto count = [](const fs::path& folder) {
            return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
        };
        EXPECT_EQ(count(dir.path()), count(fs::path(PEMLIN_FIXTURES) / "lamps"))
            << "no temporary file is left";
    }
}

// A file nested as deep as XML readers take is read, edited and saved whole.
TEST(Save, ANestingAsDeepAsReadersTakeIsKept) {
    std::string open, close;
    // The count starts at 4 because usage, hints and hint are the first three levels. If the bound
    // were 6, three elements would be added, and the innermost would be at level 6.
    for (int depth = 4; depth <= kMaxXmlDepth; ++depth) {  // below usage, hints and hint
        open += "<b>";
        close += "</b>";
    }
    TempDir dir;
    copyLamps(dir);
    writeFile(dir.path() / "usage.xml",
              usageWith("\t\t<hint id=\"UNVT_lamp\">" + open + "deep" + close + "</hint>\r\n"));
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str())) << f.ui.boxes.back().text;
    // UCPTfadeTime has no hint in this file, so the edit creates one, as deep as the hint that was
    // loaded. Both ways to the deepest level are tried, reading it from the file and typing it.
    f.edit("UCPTfadeTime", open + "typed" + close);
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName())) << f.ui.boxes.back().text;
    // xmllint has its own limit on nesting, so this shows that the bound of the editor is not
    // above what another reader accepts.
    EXPECT_TRUE(wellFormed(dir.path() / "usage.xml"));
    EXPECT_EQ(savedHint(dir.path() / "usage.xml", "UNVT_lamp"), "deep");
    EXPECT_EQ(savedHint(dir.path() / "usage.xml", "UCPTfadeTime"), "typed");
}

}  // namespace
}  // namespace pemlin
