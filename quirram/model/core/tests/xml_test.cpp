// Tests of the XML document writer: escaping, layout, documents and saving.
#include "quirram/model/core/xml.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/fault_file_system.h"
#include "platform/base/scoped_env.h"
#include "quirram/model/core/recording_report.h"
#include "quirram/model/core/utilities.h"
#include "test_support.h"

using quirram::CRecordingReport;
using Line = CRecordingReport::Line;

namespace {

// A clock that stands still at 0, so a document made in any test of the fixture bears the same
// second and its text can be compared whole. It is a plain function because its address is handed
// to xml::SetClock.
std::time_t epoch() {
    return 0;
}

// The generator comment of a document made at the fixed clock (tests run with TZ=UTC).
const char kGenerator[] =
    "<!-- created by Report Generator 4.40.08 at Thu Jan 01 00:00:00 1970 -->\r\n";
// Whole documents are expected with CR LF line ends, while an element written alone through
// written() ends its lines in "\n". Expected strings below follow one form or the other, depending
// on which call made the text.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";

// The clock belongs to the xml namespace and not to a document, so it outlives a test unless it is
// given back. TearDown passes nullptr for that reason. A test that compares the generator line has
// to use this fixture, while tests of elements alone can do with plain TEST.
class XmlTest : public ::testing::Test {
protected:
    void SetUp() override { xml::SetClock(&epoch); }
    void TearDown() override { xml::SetClock(nullptr); }
};

// Write appends to the string it is given, so each call starts from a fresh one. Leaving out the
// second argument gives "\n" line ends.
std::string written(const xml::CElement& e) {
    std::string out;
    e.Write(out);
    return out;
}

}  // namespace

TEST(XmlEscape, TextAndAttributes) {
    struct Case {
        const char* name;
        // The raw text is a std::string and not a pointer because one case holds a zero byte, at
        // which a C string would stop.
        std::string raw;
        const char* text;
        const char* attribute;
    };
    // Text and attribute rules differ in three ways that the pairs show. Byte 0xE9 becomes
    // "&#xE9;" in text and stays one byte in an attribute, an apostrophe is escaped in text alone,
    // and tab, line feed and carriage return are kept in text but written as references in an
    // attribute. The controls case is four bytes from a literal of given length plus one zero
    // byte, hence five question marks.
    const Case cases[] = {
        {"markup", "<&\"", "&lt;&amp;&quot;", "&lt;&amp;&quot;"},
        // Inside a double-quoted attribute an apostrophe needs no escaping; ">" is escaped for
        // the instructions, where "?>" would end them.
        {"apostrophe and greater", "'>", "&apos;&gt;", "'&gt;"},
        {"plain ascii", "Temp 0..100 C", "Temp 0..100 C", "Temp 0..100 C"},
        // The document is Latin-1: attribute values keep their bytes.
        {"latin-1 byte", "caf\xe9", "caf&#xE9;", "caf\xe9"},
        {"top bytes", "\x80\xff", "&#x80;&#xFF;", "\x80\xff"},
        {"delete", "\x7f", "&#x7F;", "\x7f"},
        {"tab and line feed", "a\tb\nc", "a\tb\nc", "a&#x09;b&#x0A;c"},
        {"carriage return", "a\rb", "a\rb", "a&#x0D;b"},
        {"forbidden controls", std::string("\x01\x0b\x0c\x1f", 4) + std::string(1, '\0'), "?????",
         "?????"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xml::EscapeText(c.raw), c.text);
        EXPECT_EQ(xml::EscapeAttribute(c.raw), c.attribute);
        // The escaped value of a CData must agree with the free function, so both are held to the
        // same expected text.
        EXPECT_EQ(xml::CData("n", c.raw).GetEscapedValue(), c.text);
    }
    // A null value has no text to escape and gives an empty string.
    EXPECT_EQ(xml::CData("n", nullptr).GetEscapedValue(), "");
}

// Long texts are escaped eight bytes at a time: every byte at every place of a run escapes as it
// does alone.
TEST(XmlEscape, EachByteWithinLongRuns) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // Each text has 24 bytes, at + 1 + (23 - at), which is three steps of eight. Places 0 to
        // 19 cover the first two steps and half of the third.
        for (size_t at = 0; at < 20; ++at) {
            SCOPED_TRACE(testing::Message() << "byte " << b << " at " << at);
            const std::string before(at, 'a');
            const std::string after(23 - at, 'z');
            const std::string raw = before + one + after;
            // The letters around the byte need no escaping, so the expected text is the byte's own
            // escape set between them. For "&" at place 9 that is nine "a", then "&amp;", then
            // fourteen "z". ASSERT ends the test at the first mismatch instead of reporting
            // thousands of them.
            ASSERT_EQ(xml::EscapeText(raw), before + xml::EscapeText(one) + after);
            ASSERT_EQ(xml::EscapeAttribute(raw), before + xml::EscapeAttribute(one) + after);
        }
    }
    // Texts of every length up to past two runs of sixteen, whose last bytes are tested as one
    // word: every byte at every place, and nothing past the text's end comes out.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // Sizes run to 40, which is two runs of sixteen and eight bytes more, so each possible
        // length of the remainder comes up after none, one and two full runs.
        for (size_t size = 1; size <= 40; ++size) {
            for (size_t at = 0; at < size; ++at) {
                SCOPED_TRACE(testing::Message() << "byte " << b << " at " << at << " of " << size);
                const std::string before(at, 'a');
                // The filler behind the byte makes up the rest of the size, none at all when the
                // byte is last. With size 17 and at 16 the tested byte stands alone past the first
                // run of sixteen.
                const std::string after(size - 1 - at, 'z');
                const std::string raw = before + one + after;
                ASSERT_EQ(xml::EscapeText(raw), before + xml::EscapeText(one) + after);
                ASSERT_EQ(xml::EscapeAttribute(raw), before + xml::EscapeAttribute(one) + after);
            }
        }
    }
    // Written as in text mode, a line feed of a long value becomes CR LF wherever it stands.
    for (size_t at = 0; at < 20; ++at) {
        SCOPED_TRACE(at);
        const std::string value = std::string(at, 'v') + "\n" + std::string(19 - at, 'w');
        std::string crlf;
        // Escaping leaves a line feed in text as it is, so the change to CR LF has to come from
        // writing with true. The value has 20 bytes wherever the line feed stands, and the end of
        // the element's own line changes in the same way.
        xml::CElement("e", value).Write(crlf, true);
        EXPECT_EQ(crlf,
                  "<e>" + std::string(at, 'v') + "\r\n" + std::string(19 - at, 'w') + "</e>\r\n");
    }
}

TEST(XmlElement, ChildrenAndAttributesMadeInPlaceAsAdded) {
    // The same tree is built twice, once from finished elements and attributes and once from their
    // arguments. The first tree serves as the measure for the second, and the literal below pins
    // both, so they cannot drift together.
    xml::CElement added("r");
    // The prefix is set before children are added because a child takes its parent's prefix when
    // it is added. That is why the front child reports "p" at the end.
    added.SetNamespace("p");
    added.AddChild(xml::CElement("text", "a&b"));
    added.AddChild(xml::CElement("number", -7));
    added.AddChild(xml::CElement("floating", 0.25));
    // A null value and an empty one are different things. The first is written as <p:absent/> and
    // the second as <p:empty></p:empty>.
    added.AddChild(xml::CElement("absent", nullptr));
    added.AddChild(xml::CElement("empty", ""));
    added.SetAttribute(xml::CAttribute("z", 3u));
    added.SetAttribute(xml::CAttribute("a", "1"));
    added.SetAttribute(xml::CAttribute("m", "x"));
    // Setting a name a second time replaces the value and adds no second attribute. The names
    // given as z, a, m, a come out as a, m, z.
    added.SetAttribute(xml::CAttribute("a", "replaced"));

    xml::CElement made("r");
    made.SetNamespace("p");
    made.AddChild("text", "a&b");
    made.AddChild("number", -7);
    made.AddChild("floating", 0.25);
    made.AddChild("absent");
    made.AddChild("empty", "");
    made.SetAttribute("z", 3u);
    made.SetAttribute("a", "1");
    made.SetAttribute("m", "x");
    made.SetAttribute("a", "replaced");

    // SetIndent reaches the children already there and puts them one tab deeper, so it comes after
    // the last AddChild.
    added.SetIndent(0);
    made.SetIndent(0);
    EXPECT_EQ(written(made), written(added));
    EXPECT_EQ(written(made),
              "<p:r a=\"replaced\" m=\"x\" z=\"3\">\n\t<p:text>a&amp;b</p:text>\n"
              "\t<p:number>-7</p:number>\n\t<p:floating>0.25</p:floating>\n\t<p:absent/>\n"
              "\t<p:empty></p:empty>\n</p:r>\n");
    EXPECT_FALSE(made.IsEmpty());
    EXPECT_EQ(made.GetChildren().front().GetNamespace(), "p");
}

// Texts from named strings, temporaries and views are kept as they were given; a named one stays
// as it was.
TEST(XmlElement, TextsTakeTemporariesAndCopyTheRest) {
    // Forty characters are well past the 18 that the comment-size test below treats as fitting
    // within an element. The constant also serves as an untouched copy to hold against the named
    // string afterwards.
    const std::string longText(40, 'y');
    std::string named = longText;
    xml::CElement e("e");
    xml::CElement* fromNamed = e.AddChild("c", named);
    xml::CElement* fromTemporary = e.AddChild("c", std::string(40, 'x'));
    // The view covers three characters of a longer string and no zero byte follows them, so the
    // length has to come from the view. Reading on to a terminator would give all forty.
    xml::CElement* fromView = e.AddChild("c", std::string_view(named).substr(0, 3));
    e.SetAttribute(std::string("id"), named);
    EXPECT_EQ(named, longText);
    EXPECT_EQ(fromNamed->GetValueString(), longText);
    EXPECT_EQ(fromTemporary->GetValueString(), std::string(40, 'x'));
    EXPECT_EQ(fromView->GetValueString(), "yyy");
    EXPECT_EQ(e.FindAttribute("id")->GetValueString(), longText);
}

// Long names and values share the tree's blocks, rounded up to the sizes kept: every length,
// copied, freed and made again in blocks that other lengths left, keeps its own bytes.
TEST(XmlElement, TextsOfEveryLengthSurviveCopiesAndReusedBlocks) {
    // The letters repeat every 23 places, so bytes that were shifted or came from another text
    // show up as a difference, which a run of one letter would hide. Counting from 'a' the text
    // goes to 'w' and starts over.
    const auto text = [](size_t size, char first) {
        std::string t;
        for (size_t i = 0; i < size; ++i) {
            t += static_cast<char>(first + i % 23);
        }
        return t;
    };
    // Every length kept within the object, and the block sizes around their steps.
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= xml::OptionalText::kLocal + 2; ++size) {
        sizes.push_back(size);
    }
    // These lengths lie on, just under and just over steps of the blocks, with 600 well beyond the
    // rest. Names are made one and two characters longer than the values, so the neighbouring
    // lengths are used as well.
    for (size_t size : {23, 24, 25, 31, 33, 63, 64, 65, 255, 503, 504, 511, 600}) {
        sizes.push_back(size);
    }
    // One round has only new blocks to fill. The later rounds build their texts after the trees of
    // an earlier one were freed, which is when stale bytes or a wrong length could show.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        xml::CElement root("r");
        for (size_t size : sizes) {
            // Name, value and attribute name have lengths size + 1, size and size + 2, so one node
            // mixes three block sizes. The added one also keeps the name from being empty at size
            // 0, where it is "a".
            xml::CElement* child = root.AddChild(text(size + 1, 'a'), text(size, 'A'));
            child->SetAttribute(text(size + 2, 'b'), text(size, 'B'));
        }
        const xml::CElement copy = root;
        // The original tree is freed while its copy lives. If the copy shared a text with it, the
        // checks that follow would read freed memory.
        root = xml::CElement();
        size_t i = 0;
        for (const xml::CElement& child : copy.GetChildren()) {
            // Children come back in the order they were added, so the running index finds the size
            // each one was made with.
            const size_t size = sizes[i++];
            SCOPED_TRACE(testing::Message() << "size " << size);
            EXPECT_EQ(child.GetNameView(), text(size + 1, 'a'));
            EXPECT_EQ(child.GetValueString(), text(size, 'A'));
            EXPECT_STREQ(child.GetValue(), text(size, 'A').c_str());
            const xml::CAttribute* attribute = child.FindAttribute(text(size + 2, 'b'));
            ASSERT_NE(attribute, nullptr);
            EXPECT_EQ(attribute->GetValueView(), text(size, 'B'));
        }
        // The loop over the children checks just those it meets, so lost children would pass
        // unseen without this count.
        EXPECT_EQ(i, sizes.size());
    }
}

// Texts kept within the object and texts in blocks, assigned over one another by copy and by
// move, each keep their own bytes.
TEST(XmlData, TextsKeepTheirBytesThroughAssignments) {
    // The sizes 18 and 19 lie on either side of the step that the comment-size test also uses,
    // with 0 and 1 below and 40 above. Taking each against each gives 25 pairs, so short replaces
    // long, long replaces short and equal sizes meet.
    const std::vector<size_t> sizes = {0, 1, 18, 19, 40};
    const auto text = [](size_t size, char c) { return std::string(size, c); };
    for (size_t from : sizes) {
        for (size_t to : sizes) {
            SCOPED_TRACE(testing::Message() << from << " over " << to);
            const xml::CData source(text(from, 'n'), text(from, 'v'));
            xml::CData target(text(to, 'N'), text(to, 'V'));
            // One text goes through copy assignment, move assignment and move construction in a
            // row. The source is read again after the copy to show that it kept its value.
            target = source;
            EXPECT_EQ(target.GetNameView(), text(from, 'n'));
            EXPECT_STREQ(target.GetValue(), text(from, 'v').c_str());
            EXPECT_EQ(source.GetValueView(), text(from, 'v'));
            // This target has no value at all before the move, so assigning must also work where
            // there is no old value to give up.
            xml::CData other(text(to, 'o'), nullptr);
            other = std::move(target);
            EXPECT_EQ(other.GetNameView(), text(from, 'n'));
            EXPECT_EQ(other.GetValueView(), text(from, 'v'));
            const xml::CData moved(std::move(other));
            EXPECT_STREQ(moved.GetName(), text(from, 'n').c_str());
        }
    }
}

TEST(XmlData, NamesValuesAndNumbers) {
    // A value can be null, empty or filled. HasValue answers false for the first two alike, so a
    // caller that needs to tell them apart has to look at GetValue, as the written form does with
    // <e/> and <e></e>.
    const xml::CData none;
    EXPECT_EQ(none.GetName(), nullptr);
    EXPECT_EQ(none.GetValue(), nullptr);
    EXPECT_FALSE(none.HasValue());
    xml::CData empty("n", "");
    EXPECT_NE(empty.GetValue(), nullptr);
    EXPECT_FALSE(empty.HasValue());
    empty.SetValue("v");
    EXPECT_TRUE(empty.HasValue());
    // Setting null takes the value away again and does not leave an empty text behind.
    empty.SetValue(nullptr);
    EXPECT_EQ(empty.GetValue(), nullptr);

    struct Case {
        const char* name;
        // Cases made as CAttribute or CElement are held as CData, so what is compared is the name
        // and value that the three kinds have in common.
        xml::CData data;
        const char* value;
    };
    // The integers sit at the edges of their types or beyond 32 bits, so taking a wrong overload
    // would cut or change the sign of the number. For doubles, 2.0 / 3.0 shows fourteen
    // significant digits with the last one rounded up to 7, and 1e20 shows the capital E.
    const Case cases[] = {
        {"int64", xml::CData("n", int64_t{-9000000000}), "-9000000000"},
        {"uint64", xml::CData("n", UINT64_MAX), "18446744073709551615"},
        {"int", xml::CAttribute("n", -1), "-1"},
        {"unsigned", xml::CAttribute("n", 4294967295u), "4294967295"},
        {"double", xml::CData("n", 0.1), "0.1"},
        {"large double", xml::CData("n", 1e20), "1E+20"},
        {"fourteen digits", xml::CElement("n", 2.0 / 3.0), "0.66666666666667"},
        {"element int", xml::CElement("n", 0), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.data.GetValue(), c.value);
        EXPECT_STREQ(c.data.GetName(), "n");
    }
}

TEST(XmlData, FloatingValuesReadAsPrintfWritesThem) {
    // Values where the shortest form, the exponent switch or the rounding could differ.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.5,
                                  0.1,
                                  1e-5,
                                  1e-4,
                                  1e13,
                                  1e14,
                                  99999999999999.5,
                                  123456789012345.0,
                                  1e100,
                                  -2.5e-300,
                                  5e-324,
                                  1.7976931348623157e308,
                                  0.000123456789012345,
                                  3.0517578125e-05,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // Each of them again at once, and once more after the others: a value asked before gets
    // its own text, 0.0 and -0.0 each theirs.
    const size_t listed = values.size();
    // The list is walked forwards and backwards in turns. With its 20 entries, i = 9 adds entries
    // 9 and 10 and i = 10 adds 10 and 9, so one value is asked for twice in a row, and others
    // return after a gap. The length was taken beforehand because the vector grows inside the
    // loop.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < listed; ++i) {
            values.push_back(values[i]);
            values.push_back(values[listed - 1 - i]);
        }
    }
    // And a deterministic sweep over many magnitudes and bit patterns.
    uint64_t state = 0x9E3779B97F4A7C15u;
    // A fixed start value and three shifts make the same sequence in each run, so a failure can be
    // repeated. The shifts turn no nonzero state into zero, so the sequence cannot get stuck
    // there.
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double d;
        // Copying the bits makes doubles of all magnitudes, with subnormals and NaNs among them.
        std::memcpy(&d, &state, sizeof d);
        values.push_back(d);
        // The low 32 bits divided by 1000 give ordinary numbers with up to three decimals, from
        // -2147483.648 to 2147483.647, which random bit patterns would hardly hit.
        values.push_back(static_cast<double>(static_cast<int32_t>(state)) / 1000.0);
    }
    for (double d : values) {
        char expected[64];
        // The longest result has a sign, fourteen digits, a point and an exponent such as E-308,
        // 21 characters in all, so 64 leave ample room.
        std::snprintf(expected, sizeof expected, "%.14G", d);
        // The bits are shown on failure because two different doubles can have the same fourteen
        // digits.
        ASSERT_EQ(xml::NumberText(d), expected)
            << "bits " << std::hex << std::bit_cast<uint64_t>(d);
    }
}

TEST(XmlElement, Layout) {
    struct Case {
        const char* name;
        xml::CElement element;
        std::string expected;
    };
    xml::CElement withAttribute("e");
    withAttribute.SetAttribute(xml::CAttribute("id", "1"));
    xml::CElement withChild("e");
    withChild.AddChild(xml::CElement("c", "x"));
    xml::CElement valueAndChild("e", "v");
    valueAndChild.AddChild(xml::CElement("c"));
    xml::CElement commented("e");
    // XML allows no "--" inside a comment and no dash directly before its end. The double dash is
    // therefore parted, and the final dash gets a space of its own, which together with the usual
    // space before "-->" makes two.
    commented.SetComment("a -- b -");
    // With a null name there is no tag to write, so the value is dropped, while the comment still
    // comes out on its own line.
    xml::CElement nameless(nullptr, "lost");
    nameless.SetComment("kept");
    xml::CElement emptyValue("e", "");
    // A value stays on the line of its tags up to 160 characters and moves to its own line, one
    // tab deeper, from 161 on. With children present even the single letter "v" gets a line of its
    // own.
    const Case cases[] = {
        {"no attributes, children or value", xml::CElement("e"), "<e/>\n"},
        {"one attribute", withAttribute, "<e id=\"1\"/>\n"},
        {"empty value", emptyValue, "<e></e>\n"},
        {"value inline", xml::CElement("e", "a<b"), "<e>a&lt;b</e>\n"},
        {"160 characters inline", xml::CElement("e", std::string(160, 'x')),
         "<e>" + std::string(160, 'x') + "</e>\n"},
        {"161 characters on their own line", xml::CElement("e", std::string(161, 'x')),
         "<e>\n\t" + std::string(161, 'x') + "\n</e>\n"},
        {"children", withChild, "<e>\n\t<c>x</c>\n</e>\n"},
        {"value and children", valueAndChild, "<e>\n\tv\n\t<c/>\n</e>\n"},
        {"comment made safe", commented, "<!-- a - - b -  -->\n<e/>\n"},
        {"nameless element writes only its comment", nameless, "<!-- kept -->\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, and SetIndent changes an element, so each is written from a copy.
        xml::CElement e = c.element;
        e.SetIndent(0);
        EXPECT_EQ(written(e), c.expected);
    }
}

// A child of each shape between two siblings comes out the same whether its parent is written
// alone, within a document, or within a document that is freed as it is written: at its
// parent's depth plus one, and its own indentation where the parent is written alone.
TEST_F(XmlTest, ChildrenOfEveryShapeBetweenSiblings) {
    struct Case {
        const char* name;
        xml::CElement child;
        std::string atDepthOne;  // line ends "\n"
    };
    xml::CElement attributesOnly("c");
    // The attributes are set as b, then a, and expected as a, then b, so the order by name is
    // checked for a child as well. The quote in the value makes sure that escaping happens on this
    // path too.
    attributesOnly.SetAttribute("b", "2");
    attributesOnly.SetAttribute("a", "x\"y");
    xml::CElement attributesAndValue("c", "a<b");
    attributesAndValue.SetAttribute("id", std::string(20, 'i'));
    const std::string longName = "a_name_of_twenty_bytes";
    xml::CElement keyed("c", "v");
    // A marked key is bookkeeping of the element and must leave no trace in the output, so this
    // child has to look just like one without it.
    keyed.MarkKey("0-1");
    xml::CElement commented("c", "v");
    commented.SetComment("note");
    xml::CElement lineFeedName("c\nd", "v");
    const Case cases[] = {
        {"nothing", xml::CElement("c"), "\t<c/>\n"},
        {"attributes only", attributesOnly, "\t<c a=\"x&quot;y\" b=\"2\"/>\n"},
        {"empty value", xml::CElement("c", ""), "\t<c></c>\n"},
        {"value and attribute", attributesAndValue,
         "\t<c id=\"" + std::string(20, 'i') + "\">a&lt;b</c>\n"},
        {"name past sixteen bytes", xml::CElement(longName, "v"),
         "\t<" + longName + ">v</" + longName + ">\n"},
        {"line feed in the name", lineFeedName, "\t<c\nd>v</c\nd>\n"},
        {"160 characters inline", xml::CElement("c", std::string(160, 'x')),
         "\t<c>" + std::string(160, 'x') + "</c>\n"},
        {"161 characters on their own line", xml::CElement("c", std::string(161, 'x')),
         "\t<c>\n\t\t" + std::string(161, 'x') + "\n\t</c>\n"},
        {"marked key", keyed, "\t<c>v</c>\n"},
        {"comment", commented, "\t<!-- note -->\n\t<c>v</c>\n"},
    };
    const auto crlf = [](std::string text) {
        // After the insert the line feed stands one place further on, at at + 1, so the search
        // goes on from at + 2. In "a\nb\n" the first is found at 1 and the next at 4. Searching
        // from an earlier place would find the same line feed again without end.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
            text.insert(at, 1, '\r');
        }
        return text;
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper takes a CElement so that it can fill both a plain element and a document. The
        // tested child is added as a copy and can be used again, and its siblings are one with a
        // value and one without.
        const auto fill = [&](xml::CElement& parent) {
            parent.AddChild("s", "1");
            parent.AddChild(c.child);
            parent.AddChild("t");
        };
        const std::string inner = "\t<s>1</s>\n" + c.atDepthOne + "\t<t/>\n";

        xml::CElement alone("p");
        fill(alone);
        // An element written alone uses its stored indentation, which has to be set once the
        // children are in. The document below needs no such call, because ToText places elements
        // by their depth.
        alone.SetIndent(0);
        EXPECT_EQ(written(alone), "<p>\n" + inner + "</p>\n");

        xml::CXml doc("p", nullptr);
        fill(doc);
        // The text is taken before SaveAndClear, which empties the document. The file must then
        // equal it byte for byte.
        const std::string text = doc.ToText();
        EXPECT_EQ(text, std::string(kDeclaration) + kGenerator + crlf("<p>\n" + inner + "</p>\n"));
        const std::string path = dir / "doc.xml";
        EXPECT_TRUE(doc.SaveAndClear(path, nullptr, true, true));
        EXPECT_EQ(testsupport::readFile(path), text);
    }
    // Added after the indentation was set, a child keeps its own (none) when its parent is
    // written alone.
    xml::CElement parent("p");
    parent.SetIndent(0);
    parent.AddChild("c", "v");
    parent.AddChild("d");
    EXPECT_EQ(written(parent), "<p>\n<c>v</c>\n<d/>\n</p>\n");
}

// Written as in text mode, every line feed of a name or prefix becomes CR LF, wherever it stands.
TEST(XmlElement, LineFeedsOfNamesAreWrittenAsCrLf) {
    // Each expected text is given with CR LF, and the "\n" form is derived from it below, so one
    // table covers both ways of writing.
    const struct {
        const char* name;
        const char* prefix;
        const char* attribute;
        const char* expected;
    } cases[] = {
        {"a", "", "id", "<a id=\"1\"/>\r\n"},
        {"", "p", "id", "<p: id=\"1\"/>\r\n"},
        {"a\nb", "", "id", "<a\r\nb id=\"1\"/>\r\n"},
        {"\nab\n", "p\n", "\nid\n", "<p\r\n:\r\nab\r\n \r\nid\r\n=\"1\"/>\r\n"},
        {"a\n\n", "", "i\nd", "<a\r\n\r\n i\r\nd=\"1\"/>\r\n"},
        // Names of eight bytes and more are copied eight at a time.
        {"abcdefgh\nij", "", "id", "<abcdefgh\r\nij id=\"1\"/>\r\n"},
        {"abcdefghijklmnop\n", "", "id", "<abcdefghijklmnop\r\n id=\"1\"/>\r\n"},
        // Short names are tested as two words that overlap: a line feed in either, or in both.
        {"abc\nd", "", "id", "<abc\r\nd id=\"1\"/>\r\n"},
        {"\nbcdefg", "", "id", "<\r\nbcdefg id=\"1\"/>\r\n"},
        {"abcdefghijklmno\n", "", "id", "<abcdefghijklmno\r\n id=\"1\"/>\r\n"},
        {"abcdefg\nijklmnop", "", "id", "<abcdefg\r\nijklmnop id=\"1\"/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // An empty name is not the same as a null one. The element is still written, and with the
        // prefix "p" its tag reads "<p:". Without a prefix no colon appears.
        xml::CElement element(c.name);
        element.SetNamespace(c.prefix);
        element.SetAttribute(xml::CAttribute(c.attribute, 1));
        std::string crlf;
        element.Write(crlf, true);
        EXPECT_EQ(crlf, c.expected);
        std::string lf;
        element.Write(lf, false);
        std::string asLf = c.expected;
        // Erasing the carriage return leaves the line feed at the same place. The search can
        // resume there, since a line feed cannot begin another "\r\n".
        for (size_t at = asLf.find("\r\n"); at != std::string::npos; at = asLf.find("\r\n", at)) {
            asLf.erase(at, 1);
        }
        EXPECT_EQ(lf, asLf);
    }
}

// Names of every length, written with and without CR LF, with a line feed at every place, and
// the closing tag the same as the opening one.
TEST(XmlElement, NamesOfEveryLengthAsTheyAre) {
    for (size_t size = 1; size <= 20; ++size) {
        // The place runs one past the last letter on purpose. When at equals size no letter is
        // replaced, so each length is also tested without a line feed.
        for (size_t at = 0; at <= size; ++at) {
            SCOPED_TRACE(testing::Message() << "line feed at " << at << " of " << size);
            std::string name;
            for (size_t i = 0; i < size; ++i) {
                name += i == at ? '\n' : static_cast<char>('a' + i);
            }
            // This is the name as text mode shows it, one byte longer when it holds a line feed.
            // For size 3 and at 1 the name "a\nc" is shown as "a\r\nc", in the opening and in the
            // closing tag.
            std::string shown = name;
            if (at < size) {
                shown.replace(at, 1, "\r\n");
            }
            std::string crlf;
            xml::CElement(name, "v").Write(crlf, true);
            EXPECT_EQ(crlf, "<" + shown + ">v</" + shown + ">\r\n");
            std::string lf;
            xml::CElement(name, "v").Write(lf, false);
            EXPECT_EQ(lf, "<" + name + ">v</" + name + ">\n");
        }
    }
}

// Comments are copied eight bytes at a time where no dash or control character stands: a
// double dash is parted and a final dash set off wherever they fall.
TEST(XmlElement, CommentsOfEveryLengthPartTheirDashes) {
    // Two dashes need two places, so sizes start at 2 and the first dash stops one short of the
    // end. Going up to 26 moves the pair across the borders at 8, 16 and 24.
    for (size_t size = 2; size <= 26; ++size) {
        for (size_t at = 0; at + 1 < size; ++at) {
            SCOPED_TRACE(testing::Message() << "dashes at " << at << " of " << size);
            std::string comment(size, 'c');
            comment[at] = '-';
            comment[at + 1] = '-';
            // A space goes between the dashes, and another follows if a dash is last. "c--c"
            // becomes "c- -c", and "cc--" becomes "cc- - ".
            std::string expected = comment.substr(0, at + 1) + " " + comment.substr(at + 1);
            if (expected.back() == '-') {
                expected += ' ';
            }
            xml::CElement e("e");
            e.SetComment(comment);
            std::string out;
            e.Write(out, false);
            EXPECT_EQ(out, "<!-- " + expected + " -->\n<e/>\n");
        }
    }
}

// Line feeds and control characters stop the eight-byte copy of a comment wherever they fall,
// alone or with a dash behind them in the same word: the bytes before them go as they are, a
// line feed is written as the line ends are and a forbidden control character as "?".
TEST(XmlElement, CommentsOfEveryLengthKeepTheirLineFeedsAndControls) {
    struct Special {
        char byte;
        const char* lf;    // written with "\n" line ends
        const char* crlf;  // written with "\r\n" line ends
    };
    // The three bytes stand for three outcomes: a line feed follows the chosen line ends, a
    // forbidden control becomes "?", and a tab is a control character that is allowed and stays.
    const Special specials[] = {{'\n', "\n", "\r\n"}, {'\x01', "?", "?"}, {'\t', "\t", "\t"}};
    for (const Special& special : specials) {
        for (size_t size = 1; size <= 26; ++size) {
            for (size_t at = 0; at < size; ++at) {
                for (const bool dash : {false, true}) {
                    for (const bool crlf : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << "byte " << int(special.byte) << " at " << at << " of "
                                     << size << (dash ? " with a dash" : "")
                                     << (crlf ? " as CR LF" : ""));
                        std::string comment(size, 'c');
                        comment[at] = special.byte;
                        std::string expected = std::string(at, 'c') +
                                               (crlf ? special.crlf : special.lf) +
                                               std::string(size - at - 1, 'c');
                        // Three places on, the dash often shares an eight-byte word with the
                        // special byte, and at other places it falls into the next one. Near the
                        // end there is no room for it and the comment goes without.
                        const size_t dashAt = at + 3;
                        if (dash && dashAt < size) {
                            comment[dashAt] = '-';
                            // The place is counted from the end because a line feed written as CR
                            // LF makes the expected text one longer. With size 10, at 2 and the
                            // dash at 5, the expected text has 11 bytes and the dash belongs at 11
                            // - 5 = 6.
                            expected[expected.size() - (size - dashAt)] = '-';
                        }
                        // A single dash inside the comment is left alone, but as the last byte it
                        // still has to be set off from the end mark.
                        if (expected.back() == '-') {
                            expected += ' ';
                        }
                        xml::CElement e("e");
                        e.SetComment(comment);
                        std::string out;
                        e.Write(out, crlf);
                        const std::string eol = crlf ? "\r\n" : "\n";
                        ASSERT_EQ(out, "<!-- " + expected + " -->" + eol + "<e/>" + eol);
                    }
                }
            }
        }
    }
}

// Short element texts and attribute values are tested as words and written without a call:
// every byte at every place of every short length comes out as the escapes give it.
TEST(XmlElement, ShortTextsAndValuesOfEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        for (size_t size = 1; size <= 20; ++size) {
            for (size_t at = 0; at < size; ++at) {
                SCOPED_TRACE(testing::Message() << "byte " << b << " at " << at << " of " << size);
                const std::string raw =
                    std::string(at, 'a') + one + std::string(size - 1 - at, 'z');
                // The same bytes serve as value and as attribute, so one written line checks both
                // sets of rules. The expected text relies on the escape functions, whose own
                // results are pinned by the tests at the top.
                xml::CElement e("e", raw);
                e.SetAttribute("v", raw);
                std::string out;
                e.Write(out);
                ASSERT_EQ(out, "<e v=\"" + xml::EscapeAttribute(raw) + "\">" +
                                   xml::EscapeText(raw) + "</e>\n");
            }
        }
    }
}

TEST(XmlElement, AttributesInNameOrderReplacedInPlace) {
    xml::CElement e("e");
    e.SetAttribute(xml::CAttribute("b", "2"));
    e.SetAttribute(xml::CAttribute("a", "1"));
    // Names are ordered by their bytes, and a capital comes before the small letters, so "B"
    // stands before "a".
    e.SetAttribute(xml::CAttribute("B", "0"));
    EXPECT_EQ(written(e), "<e B=\"0\" a=\"1\" b=\"2\"/>\n");
    e.SetAttribute(xml::CAttribute("b", "two & \"more\"\n"));
    EXPECT_EQ(written(e), "<e B=\"0\" a=\"1\" b=\"two &amp; &quot;more&quot;&#x0A;\"/>\n");
    e.SetAttributeFormatted("c", "%s-%u", "key", 3u);
    // An empty or null format makes an attribute whose value is null, yet it is still there and is
    // written as d="". FindAttribute gives null itself just for "g", which was not set.
    e.SetAttributeFormatted("d", "");
    e.SetAttributeFormatted("f", nullptr);
    EXPECT_STREQ(e.FindAttribute("c")->GetValue(), "key-3");
    EXPECT_EQ(e.FindAttribute("d")->GetValue(), nullptr);
    EXPECT_EQ(e.FindAttribute("f")->GetValue(), nullptr);
    EXPECT_EQ(e.FindAttribute("g"), nullptr);
    EXPECT_EQ(
        written(e),
        "<e B=\"0\" a=\"1\" b=\"two &amp; &quot;more&quot;&#x0A;\" c=\"key-3\" d=\"\" f=\"\"/>\n");
}

TEST(XmlElement, ChildrenTakeTheParentsPrefix) {
    xml::CElement root("r");
    root.SetNamespace("p");
    xml::CElement child("c");
    child.SetNamespace("q");
    // AddChild stores a copy and returns a pointer to it. The grandchild has to be added through
    // that pointer, since adding to the local child would not reach the tree. The child's own
    // prefix "q" gives way to the parent's "p", and the grandchild takes "p" from there.
    xml::CElement* stored = root.AddChild(child);
    stored->AddChild(xml::CElement("g"));
    root.SetIndent(0);
    EXPECT_EQ(written(root), "<p:r>\n\t<p:c>\n\t\t<p:g/>\n\t</p:c>\n</p:r>\n");
}

TEST(XmlElement, IndentStopsAtThirtyTabs) {
    xml::CElement root("d0");
    xml::CElement* at = &root;
    for (int depth = 1; depth <= 31; ++depth) {
        // Each step moves down to the stored child, so the tree is one chain of 31 levels below
        // the root. Levels 30 and 31 must then share the same thirty tabs.
        at = at->AddChild(xml::CElement("d" + std::to_string(depth)));
    }
    root.SetIndent(0);
    EXPECT_EQ(at->GetIndent(), 30);
    const std::string out = written(root);
    EXPECT_NE(out.find(std::string(30, '\t') + "<d31/>\n"), std::string::npos);
    EXPECT_NE(out.find(std::string(30, '\t') + "<d30>\n"), std::string::npos);
    EXPECT_EQ(out.find(std::string(31, '\t')), std::string::npos);
    // A negative indentation is taken as 0.
    root.SetIndent(-4);
    EXPECT_EQ(root.GetIndent(), 0);
}

TEST(XmlElement, StoredChildrenStayPutWhileSiblingsAreAdded) {
    xml::CElement root("r");
    // The pointer is used again after a hundred siblings have been added. Storage that moved its
    // elements as it grew would leave it dangling, and callers hold on to such pointers while they
    // fill a tree.
    xml::CElement* first = root.AddChild(xml::CElement("first"));
    for (int i = 0; i < 100; ++i) {
        root.AddChild(xml::CElement("sibling", i));
    }
    first->AddChild(xml::CElement("late", "ok"));
    root.SetIndent(0);
    // Looking with rfind from place 0 asks whether the text begins with the given string, without
    // searching the rest.
    EXPECT_EQ(written(root).rfind(
                  "<r>\n\t<first>\n\t\t<late>ok</late>\n\t</first>\n\t<sibling>0</sibling>\n", 0),
              0u);
}

// Freed nodes and attribute arrays are kept per thread for reuse: trees freed on another thread
// than the one that built them, and more nodes than are kept, must come out whole.
TEST(XmlElement, TreesOutliveTheirThreadAndAreFreedElsewhere) {
    // Child i has the value i, an attribute of 0 or 1 and a child of its own. A tree of one is
    // therefore the same as the start of a tree of any greater size.
    const auto build = [](int n) {
        xml::CElement root("r");
        for (int i = 0; i < n; ++i) {
            xml::CElement* child = root.AddChild(xml::CElement("c", i));
            child->SetAttribute(xml::CAttribute("n", i % 2));
            child->AddChild(xml::CElement("d"));
        }
        root.SetIndent(0);
        return root;
    };
    const std::string small = "<r>\n\t<c n=\"0\">\n\t\t0\n\t\t<d/>\n\t</c>\n</r>\n";
    xml::CElement big;
    std::string builtThere;
    // The thread is joined before its results are read, so the strings and the tree it fills by
    // reference need no lock. What remains is a tree built on a thread that has ended.
    std::thread([&] {
        big = build(10000);
        builtThere = written(build(1));
    }).join();
    EXPECT_EQ(builtThere, small);
    EXPECT_EQ(big.GetChildren().size(), 10000u);
    // The small tree without its last five bytes, "</r>\n", has to be the beginning of the big
    // one.
    EXPECT_EQ(written(big).rfind(small.substr(0, small.size() - 5), 0), 0u);
    std::string freedThere;
    std::thread([&] {
        // The move brings the tree to this second thread and the assignment of an empty element
        // frees it here, away from where its nodes were made. The small tree built next must not
        // be harmed by any of them.
        xml::CElement gone = std::move(big);
        gone = xml::CElement();
        freedThere = written(build(1));
    }).join();
    EXPECT_EQ(freedThere, small);
    // Building and freeing thousands of nodes again and again makes each round work with nodes
    // that the one before gave back. The last value, 4999, shows that the tree was built to its
    // end.
    for (int round = 0; round < 3; ++round) {
        xml::CElement again = build(5000);
        EXPECT_EQ(again.GetChildren().back().GetValueString(), "4999");
    }
    EXPECT_EQ(written(build(1)), small);
}

TEST(XmlElement, AddedCopiesAreIndependent) {
    xml::CElement root("r");
    xml::CElement child("c", "before");
    // MarkKey returns true the first time it sees a key and false from then on, so a caller can
    // use the answer to decide whether something is still to be written.
    EXPECT_TRUE(child.MarkKey("0-1"));
    EXPECT_FALSE(child.MarkKey("0-1"));
    xml::CElement* stored = root.AddChild(child);
    child.SetValue("after");
    EXPECT_TRUE(child.MarkKey("0-2"));
    // The stored copy took "0-1" along, so marking it again is no news there, while "0-2" was
    // marked on the original after the copy was made and must be absent.
    EXPECT_FALSE(stored->MarkKey("0-1"));
    EXPECT_STREQ(stored->GetValue(), "before");
    // The written keys go with the copy, so a shared string is written once.
    EXPECT_TRUE(stored->HasKey("0-1"));
    EXPECT_FALSE(stored->HasKey("0-2"));
    EXPECT_FALSE(root.IsEmpty());
    EXPECT_TRUE(xml::CElement("x").IsEmpty());

    // Copies and assignments take comment, prefix and keys along, and part from them.
    xml::CElement marked("m");
    marked.SetComment("note");
    marked.SetNamespace("p");
    marked.MarkKey("0-3");
    xml::CElement copy(marked);
    xml::CElement assigned("other");
    assigned = marked;
    // The source changes after both copies were made. If they shared its comment or prefix, the
    // checks below would see the new ones.
    marked.SetComment("changed");
    marked.SetNamespace("");
    for (const xml::CElement* e : {&copy, &assigned}) {
        EXPECT_EQ(e->GetComment(), "note");
        EXPECT_EQ(e->GetNamespace(), "p");
        EXPECT_TRUE(e->HasKey("0-3"));
        EXPECT_EQ(written(*e), "<!-- note -->\n<p:m/>\n");
    }
    // Under a parent without a prefix a child loses its own.
    xml::CElement plain("r");
    plain.AddChild(copy);
    plain.SetIndent(0);
    EXPECT_EQ(written(plain), "<r>\n\t<!-- note -->\n\t<m/>\n</r>\n");
}

// A comment is kept within the element's own blocks when short and in one of its own when
// long; either way a copy, a replacement or a removal leaves the others as they were.
TEST(XmlElement, CommentsOfEverySizeAreKeptAndReplaced) {
    struct Case {
        const char* name;
        size_t size;
    };
    const Case cases[] = {
        {"one byte", 1},       {"within the element", 18}, {"just past it", 19},
        {"a kept block", 511}, {"the largest kept", 512},  {"past the kept blocks", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Different first and last bytes make a lost end or a shift visible. At size 1 both writes
        // hit the same byte and the text is just "z".
        std::string text(c.size, 'n');
        text.front() = 'a';
        text.back() = 'z';
        xml::CElement e("e");
        e.SetComment(text);
        xml::CElement copy(e);
        EXPECT_EQ(e.GetComment(), text);
        EXPECT_EQ(written(e), "<!-- " + text + " -->\n<e/>\n");
        // The new comment has the same length as the old one, so it could well reuse the same
        // place. The copy made before must still show the old text.
        e.SetComment(std::string(c.size, 'r'));
        EXPECT_EQ(e.GetComment(), std::string(c.size, 'r'));
        EXPECT_EQ(copy.GetComment(), text);
        // Null removes the comment, which then reads as empty, and its whole line disappears from
        // the output.
        e.SetComment(nullptr);
        EXPECT_EQ(e.GetComment(), "");
        EXPECT_EQ(written(e), "<e/>\n");
        EXPECT_EQ(written(copy), "<!-- " + text + " -->\n<e/>\n");
    }
}

TEST(XmlProcessing, AttributesInTheOrderAdded) {
    xml::CProcessing p("xml-stylesheet");
    EXPECT_TRUE(p.IsEmpty());
    // Unlike an element's attributes these are not sorted, so type stays before href. An
    // instruction counts as empty until it has its first attribute.
    p.AddAttribute(xml::CAttribute("type", "text/xsl"));
    p.AddAttribute(xml::CAttribute("href", "R&D/t.xsl"));
    EXPECT_FALSE(p.IsEmpty());
    std::string out;
    p.Write(out);
    EXPECT_EQ(out, "<?xml-stylesheet type=\"text/xsl\" href=\"R&amp;D/t.xsl\"?>\n");
}

TEST_F(XmlTest, NewDocumentIsThreeLines) {
    xml::CXml doc("vesk", nullptr);
    EXPECT_EQ(doc.ToText(), std::string(kDeclaration) + kGenerator + "<vesk/>\r\n");
    // The baseline of a new document is 1, which matches the one instruction it starts with, the
    // declaration.
    EXPECT_EQ(doc.GetBaseline(), 1);
    EXPECT_TRUE(doc.HasContent());
    // The generator line is the comment of the root element, and a nameless element still writes
    // its comment. The two lines remain and just the root's tag is gone.
    xml::CXml unnamed;
    EXPECT_EQ(unnamed.ToText(), std::string(kDeclaration) + kGenerator);
}

// A document is written as SetIndent(0) places it, whatever its elements' own indentation
// is, up to the deepest that is written, and the elements keep their own for Write.
TEST_F(XmlTest, DocumentIsIndentedByDepthAndLeavesTheElementsOwn) {
    xml::CXml doc("r", nullptr);
    xml::CElement* at = &doc;
    for (int depth = 1; depth <= 32; ++depth) {
        // Only the innermost of the 32 levels gets a value. The others pass null, so that they
        // hold nothing but their child.
        at = at->AddChild("d" + std::to_string(depth), depth == 32 ? "v" : nullptr);
    }
    // The first child gets an indentation that does not fit its depth, and its own child gets 8 by
    // it. ToText must ignore both numbers and also leave them as they are, which the checks at the
    // end read back.
    doc.GetChildren().front().SetIndent(7);
    xml::CXml copy = doc;
    copy.SetIndent(0);
    std::string byDepth = copy.ToText();
    EXPECT_EQ(doc.ToText(), byDepth);
    EXPECT_NE(byDepth.find(std::string(30, '\t') + "<d32>v</d32>\r\n"), std::string::npos);
    EXPECT_NE(byDepth.find("\r\n\t<d1>\r\n\t\t<d2>\r\n"), std::string::npos);
    EXPECT_EQ(byDepth.find(std::string(31, '\t')), std::string::npos);
    EXPECT_EQ(doc.GetIndent(), 0);
    EXPECT_EQ(doc.GetChildren().front().GetIndent(), 7);
    EXPECT_EQ(doc.GetChildren().front().GetChildren().front().GetIndent(), 8);
    EXPECT_EQ(written(doc.GetChildren().front())
                  .rfind(std::string(7, '\t') + "<d1>\n" + std::string(8, '\t') + "<d2>\n", 0),
              0u);
}

// The clock is a plain function pointer and cannot carry state, so the test sets its time through
// a variable outside it.
std::time_t gNow = 0;
std::time_t settableClock() {
    return gNow;
}

// Documents of one second may share the text of their time, but a new second or a change of
// zone shows in the next document.
TEST_F(XmlTest, GeneratorTimeFollowsTheClockAndTheZone) {
    // This replaces the clock that SetUp put in place, and TearDown takes it out again.
    xml::SetClock(&settableClock);
    // Each call makes a new document, since the time is put into the root's comment when the
    // document is made.
    const auto made = [] { return xml::CXml("a", nullptr).GetComment(); };
    const std::string prefix = "created by Report Generator 4.40.08 at ";
    gNow = 0;
    EXPECT_EQ(made(), prefix + "Thu Jan 01 00:00:00 1970");
    // The second document of the same second may be given a text made before, and it has to read
    // the same.
    EXPECT_EQ(made(), prefix + "Thu Jan 01 00:00:00 1970");
    gNow = 1;
    EXPECT_EQ(made(), prefix + "Thu Jan 01 00:00:01 1970");
    {
        // The C library reads a new zone at tzset.
        platform::base::ScopedEnv zone("TZ", "EST5");
        tzset();
        // The zone EST5 lies five hours west of UTC, so second 1 is 19:00:01 on the evening
        // before. The clock still gives the same second as the last document, so the zone is the
        // one thing that changed.
        EXPECT_EQ(made(), prefix + "Wed Dec 31 19:00:01 1969");
    }
    // The variable was restored at the end of the block, but the C library goes on using the zone
    // it read until tzset is called again.
    tzset();
    EXPECT_EQ(made(), prefix + "Thu Jan 01 00:00:01 1970");
}

TEST_F(XmlTest, ContentAgainstTheBaseline) {
    xml::CXml doc("usage", nullptr);
    // For a fragment, HasContent asks whether children and attributes together exceed the
    // baseline. A document that is not a fragment has content whatever the baseline is, as the
    // value 50 further down shows.
    doc.SetFragment(true);
    EXPECT_FALSE(doc.HasContent());  // 0 children + attributes, baseline 1
    doc.SetBaseline(0);
    EXPECT_FALSE(doc.HasContent());
    doc.AddChild(xml::CElement("control"));
    EXPECT_TRUE(doc.HasContent());
    doc.SetBaseline(-1);  // 1 instruction + 1 child
    EXPECT_EQ(doc.GetBaseline(), 2);
    EXPECT_FALSE(doc.HasContent());
    // One child and one attribute make 2, which does not exceed the baseline of 2. The second
    // attribute makes 3, and that does.
    doc.SetAttribute(xml::CAttribute("a", "1"));
    EXPECT_FALSE(doc.HasContent());
    doc.SetAttribute(xml::CAttribute("b", "1"));
    EXPECT_TRUE(doc.HasContent());
    doc.SetFragment(false);
    doc.SetBaseline(50);
    EXPECT_TRUE(doc.HasContent());  // the declaration is always there
    // A fragment is written without its instructions.
    doc.SetFragment(true);
    EXPECT_EQ(doc.ToText().rfind("<!-- created by", 0), 0u);
}

TEST_F(XmlTest, GoldenDocumentIsWellFormed) {
    xml::CXml doc("vesk", nullptr);
    xml::CProcessing sheet("xml-stylesheet");
    sheet.AddAttribute(xml::CAttribute("href", "file:///r&d/<t>/nvs.xsl"));
    sheet.AddAttribute(xml::CAttribute("type", "text/xsl"));
    // An added instruction is written after the declaration and before the generator line,
    // although the generator comment was there first.
    doc.AddProcessing(sheet);
    doc.SetBaseline(-1);
    xml::CElement* control = doc.AddChild(xml::CElement("control"));
    control->AddChild(xml::CElement("title", "R&D <set> \"quoted\" 'single'"));
    control->AddChild(xml::CElement("empty"));
    xml::CElement* items = doc.AddChild(xml::CElement("items"));
    xml::CElement nvt("nvt");
    nvt.SetAttribute(xml::CAttribute("name", "a<b&\"c\"\x01 it's caf\xe9"));
    nvt.SetAttribute(xml::CAttribute("id", 7));
    nvt.SetComment("item -- 7 caf\xe9");  // comments keep Latin-1 bytes
    xml::CElement* stored = items->AddChild(nvt);
    // The literal is in two pieces because a hexadecimal escape takes in all hex digits that
    // follow, and the "C" after \xb0 would have become part of it.
    stored->AddChild(xml::CElement("desc",
                                   "Temp\x0b\xb0"
                                   "C\tnext"));
    stored->AddChild(xml::CElement("long", std::string(161, 'z')));
    const std::string expected =
        std::string(kDeclaration) +
        "<?xml-stylesheet href=\"file:///r&amp;d/&lt;t&gt;/nvs.xsl\" "
        "type=\"text/xsl\"?>\r\n" +
        kGenerator +
        "<vesk>\r\n"
        "\t<control>\r\n"
        "\t\t<title>R&amp;D &lt;set&gt; &quot;quoted&quot; &apos;single&apos;</title>\r\n"
        "\t\t<empty/>\r\n"
        "\t</control>\r\n"
        "\t<items>\r\n"
        "\t\t<!-- item - - 7 caf\xe9 -->\r\n"
        "\t\t<nvt id=\"7\" name=\"a&lt;b&amp;&quot;c&quot;? it's caf\xe9\">\r\n"
        "\t\t\t<desc>Temp?&#xB0;C\tnext</desc>\r\n"
        "\t\t\t<long>\r\n"
        "\t\t\t\t" +
        std::string(161, 'z') +
        "\r\n"
        "\t\t\t</long>\r\n"
        "\t\t</nvt>\r\n"
        "\t</items>\r\n"
        "</vesk>\r\n";
    testsupport::TempDir dir;
    const std::string path = dir / "golden.xml";
    std::string err;
    ASSERT_TRUE(doc.Save(path, &err, false, true)) << err;
    EXPECT_EQ(testsupport::readFile(path), expected);
    // Matching the expected text shows that the bytes are as planned, and xmllint shows that a
    // parser accepts them, Latin-1 bytes included.
    EXPECT_EQ(testsupport::xmllint(path), 0);
    // The check itself tells an ill-formed file.
    testsupport::writeFile(dir / "bad.xml", "<a>&</a>");
    EXPECT_NE(testsupport::xmllint(dir / "bad.xml"), 0);
}

TEST_F(XmlTest, SaveLogsAndReplacesTheFile) {
    // The report is not handed to the document. It has to stand before Save is called, because it
    // gathers the lines that are logged while it lives.
    CRecordingReport report;
    testsupport::TempDir dir;
    const std::string path = dir / "nvs.xml";
    testsupport::writeFile(path, "old");
    xml::CXml doc("vesk", nullptr);
    std::string err;
    ASSERT_TRUE(doc.Save(path, &err, false, true)) << err;
    EXPECT_EQ(testsupport::readFile(path), doc.ToText());
    const std::vector<Line> expected = {
        {0, "Start generating " + path},
        {0, "Completed generating " + path + " without error"},
    };
    EXPECT_EQ(report.lines, expected);
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// Saving while clearing writes the bytes that Save writes, and whether the file is written,
// kept, skipped or fails, the root is left without attributes and children and can be filled
// again.
TEST_F(XmlTest, SaveAndClearWritesAsSaveAndLeavesNoChildren) {
    const auto fill = [](xml::CXml& doc) {
        doc.SetAttribute("version", "2");
        xml::CElement* items = doc.AddChild("items");
        // The values grow from 0 to 39 characters, so the items use short texts as well as long
        // ones, and each has an attribute, a comment and a child to be freed along the way.
        for (int i = 0; i < 40; ++i) {
            xml::CElement* item = items->AddChild("item", std::string(i, 'v'));
            item->SetAttribute("id", i);
            item->SetComment("item " + std::to_string(i));
            item->AddChild("ref", "a&b")->SetAttribute("href", std::string(30, 'h'));
        }
        // An element without a name is not written, nor are its children.
        xml::CElement* unnamed = doc.AddChild(xml::CElement());
        unnamed->AddChild("hidden", std::string(50, 'x'));
        doc.AddChild("strings")->AddChild("string", "caf\xe9\n")->SetAttribute("id", "0-1");
    };
    testsupport::TempDir dir;
    const std::string existing = dir / "kept.xml";
    testsupport::writeFile(existing, "kept");
    struct Case {
        const char* name;
        std::string path;
        bool fragment;
        bool overwrite;
        bool saved;
        const char* contentAfter;  // null: as Save writes it
    };
    const Case cases[] = {
        {"written", dir / "nvs.xml", false, true, true, nullptr},
        {"existing file kept", existing, false, false, true, "kept"},
        {"fragment over its baseline written", dir / "frag.xml", true, true, true, nullptr},
        {"folder missing", dir / "missing/nvs.xml", false, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingReport report;
        xml::CXml doc("vesk", nullptr);
        fill(doc);
        doc.SetFragment(c.fragment);
        // The expected text comes from a copy because the document itself will be emptied. It is
        // made after SetFragment, so that for the fragment case it leaves out the instructions
        // too.
        const std::string expected = xml::CXml(doc).ToText();
        std::string err;
        EXPECT_EQ(doc.SaveAndClear(c.path, &err, false, c.overwrite), c.saved) << err;
        if (c.saved) {
            EXPECT_EQ(testsupport::readFile(c.path),
                      c.contentAfter != nullptr ? std::string(c.contentAfter) : expected);
        } else {
            EXPECT_EQ(err, "Failure writing to file " + c.path + ": " + GetSystemErrorText(ENOENT));
        }
        EXPECT_TRUE(doc.GetChildren().empty());
        EXPECT_EQ(doc.GetChildren().size(), 0u);
        EXPECT_EQ(doc.GetAttributes().begin(), doc.GetAttributes().end());
        EXPECT_EQ(doc.GetAttributes().size(), 0u);
        // Filling the root again shows that clearing left it usable, also after a save that
        // failed.
        doc.AddChild("again", "1");
        const std::string text = doc.ToText();
        EXPECT_NE(text.find("<vesk>\r\n\t<again>1</again>\r\n</vesk>\r\n"), std::string::npos)
            << text;
    }
    // A document with nothing over its baseline is not written, and still left without children.
    xml::CXml doc("usage", nullptr);
    doc.SetFragment(true);
    doc.SetBaseline(-1);
    doc.AddChild(xml::CElement());
    doc.SetAttribute("a", "1");
    // The baseline is taken again now that everything is in place: one instruction, one child and
    // one attribute make 3. Children and attributes alone make 2, which does not exceed it, so the
    // unforced save writes nothing.
    doc.SetBaseline(-1);
    EXPECT_TRUE(doc.SaveAndClear(dir / "none.xml", nullptr, false, true));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.xml"));
    EXPECT_TRUE(doc.GetChildren().empty());
    EXPECT_EQ(doc.GetAttributes().size(), 0u);
}

TEST_F(XmlTest, SaveSkipsWhatNeedNotBeWritten) {
    CRecordingReport report;
    testsupport::TempDir dir;
    const std::string existing = dir / "usage.xml";
    testsupport::writeFile(existing, "user's hints");
    struct Case {
        const char* name;
        bool fragment;
        bool force;
        bool overwrite;
        std::string path;
        bool fileAfter;
        std::string contentAfter;
    };
    // The first case is forced and still leaves the file alone, so force does not override the
    // wish not to overwrite. The second has 0 children and attributes against a baseline of 1.
    const Case cases[] = {
        {"existing file kept when not overwriting", false, true, false, existing, true,
         "user's hints"},
        {"fragment without content not written", true, false, true, dir / "frag.xml", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xml::CXml doc("usage", nullptr);
        doc.SetFragment(c.fragment);
        std::string err;
        // Skipping counts as success: the call returns true, gives no error text and, as checked
        // after the loop, logs no lines.
        EXPECT_TRUE(doc.Save(c.path, &err, c.force, c.overwrite));
        EXPECT_EQ(err, "");
        EXPECT_EQ(std::filesystem::exists(c.path), c.fileAfter);
        if (c.fileAfter) {
            EXPECT_EQ(testsupport::readFile(c.path), c.contentAfter);
        }
    }
    EXPECT_TRUE(report.lines.empty());
    // Forced, a fragment is written even without content.
    xml::CXml frag("usage", nullptr);
    frag.SetFragment(true);
    EXPECT_TRUE(frag.Save(dir / "frag.xml", nullptr, true, true));
    EXPECT_EQ(testsupport::readFile(dir / "frag.xml"), std::string(kGenerator) + "<usage/>\r\n");
}

// Not overwriting, a save writes only where nothing stands, and says so as any save does.
TEST_F(XmlTest, SaveThatKeepsFilesWritesOnlyWhereNothingStands) {
    struct Case {
        const char* name;
        const char* there;  // "file", "link", "folder", "dangling", "missing" or nothing
        bool saved;
        int error;  // of a save that fails
        bool faultOnCreate;
    };
    const Case cases[] = {
        {"nothing there: written", nullptr, true, 0, false},
        {"the user's file kept", "file", true, 0, false},
        {"a link to the user's file kept", "link", true, 0, false},
        {"a folder there", "folder", true, 0, false},
        {"a link that names no file fails", "dangling", false, ENOENT, false},
        {"a missing folder fails", "missing", false, ENOENT, false},
        {"a refused create fails", nullptr, false, EACCES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingReport report;
        testsupport::TempDir dir;
        std::string path = dir / "usage.xml";
        const std::string there = c.there != nullptr ? c.there : "";
        if (there == "file") {
            testsupport::writeFile(path, "user's hints");
        } else if (there == "link") {
            testsupport::writeFile(dir / "hints.xml", "user's hints");
            // The link names its target relative to its own folder, so it leads to the hints file
            // next to it.
            ASSERT_EQ(::symlink("hints.xml", path.c_str()), 0);
        } else if (there == "folder") {
            std::filesystem::create_directories(path);
        } else if (there == "dangling") {
            // The link points into a folder that does not exist, so creating the file through it
            // fails with ENOENT. The checks below make sure that the save did not create that
            // folder.
            ASSERT_EQ(::symlink("gone/hints.xml", path.c_str()), 0);
        } else if (there == "missing") {
            path = dir / "missing/usage.xml";
        }
        platform::base::FaultFileSystem faults;
        if (c.faultOnCreate) {
            faults.failFrom(platform::base::FsCall::Open, 1, c.error);
        }
        // The file system is set for the whole xml namespace and points at a local object. It is
        // reset right after the save, before any check, so that no later call can reach an object
        // that is gone.
        xml::SetFileSystem(&faults);
        xml::CXml doc("usage", nullptr);
        std::string err;
        // The save is forced but may not overwrite, so what already stands at the path alone
        // decides whether something is written.
        const bool saved = doc.Save(path, &err, true, false);
        xml::SetFileSystem(nullptr);
        EXPECT_EQ(saved, c.saved);
        if (c.there == nullptr && c.saved) {
            EXPECT_EQ(testsupport::readFile(path), doc.ToText());
            const std::vector<Line> expected = {
                {0, "Start generating " + path},
                {0, "Completed generating " + path + " without error"},
            };
            EXPECT_EQ(report.lines, expected);
        } else if (c.saved) {
            // A kept file is as silent as a skipped one. No start line is logged, which shows that
            // the decision falls before the generating is announced.
            EXPECT_EQ(err, "");
            EXPECT_TRUE(report.lines.empty());
            if (there == "file" || there == "link") {
                EXPECT_EQ(testsupport::readFile(path), "user's hints");
            }
        } else {
            const std::string message =
                "Failure writing to file " + path + ": " + GetSystemErrorText(c.error);
            EXPECT_EQ(err, message);
            const std::vector<Line> expected = {
                {0, "Start generating " + path},
                {1, "Error: " + message},
            };
            EXPECT_EQ(report.lines, expected);
            EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
            EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
            if (c.faultOnCreate) {
                EXPECT_FALSE(std::filesystem::exists(path));
            }
        }
    }
}

TEST_F(XmlTest, SaveFailureKeepsTheOldFileAndSaysWhy) {
    CRecordingReport report;
    testsupport::TempDir dir;
    const std::string path = dir / "missing/nvs.xml";
    xml::CXml doc("vesk", nullptr);
    std::string err;
    EXPECT_FALSE(doc.Save(path, &err, false, true));
    const std::string message =
        "Failure writing to file " + path + ": " + GetSystemErrorText(ENOENT);
    EXPECT_EQ(err, message);
    // An error is logged at level 1 and the ordinary progress lines at level 0. No completed line
    // follows a failure.
    const std::vector<Line> expected = {
        {0, "Start generating " + path},
        {1, "Error: " + message},
    };
    EXPECT_EQ(report.lines, expected);
    // The error text is optional, so a caller that passes null still gets false back.
    EXPECT_FALSE(doc.Save(path, nullptr, false, true));  // no text wanted
}

TEST_F(XmlTest, DanglingLinkFailsWithTheSystemsReason) {
    CRecordingReport report;
    testsupport::TempDir dir;
    const std::string path = dir / "nvs.xml";
    ASSERT_EQ(::symlink((dir / "gone/nvs.xml").c_str(), path.c_str()), 0);
    xml::CXml doc("vesk", nullptr);
    std::string err;
    EXPECT_FALSE(doc.Save(path, &err, false, true));
    EXPECT_EQ(err, "Failure writing to file " + path + ": " + GetSystemErrorText(ENOENT));
    std::error_code ec;
    // The link must still be a link afterwards. A save that renamed a new file over the path would
    // have replaced it and hidden the failure.
    EXPECT_TRUE(std::filesystem::is_symlink(path, ec));
}

TEST_F(XmlTest, FailedWriteKeepsTheOldFileWholeOrLeavesNone) {
    struct Case {
        const char* name;
        platform::base::FsCall call;
        int error;
        // Whether a file was there decides what a failure has to leave behind: the old content
        // unchanged, or an empty folder.
        const char* old;  // the file there before, or null for none
    };
    const Case cases[] = {
        {"disk full while writing", platform::base::FsCall::Write, ENOSPC, "previous report"},
        // Report files are not flushed to disk; a late write error shows at the close.
        {"close fails", platform::base::FsCall::Close, EIO, "previous report"},
        {"rename refused", platform::base::FsCall::Rename, EACCES, "previous report"},
        // A new file is written in place and removed again.
        {"new: folder not writable", platform::base::FsCall::Open, EACCES, nullptr},
        {"new: disk full while writing", platform::base::FsCall::Write, ENOSPC, nullptr},
        {"new: close fails", platform::base::FsCall::Close, EIO, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingReport report;
        testsupport::TempDir dir;
        const std::string path = dir / "nvs.xml";
        if (c.old != nullptr) {
            testsupport::writeFile(path, c.old);
        }
        platform::base::FaultFileSystem faults;
        faults.failFrom(c.call, 1, c.error);
        xml::SetFileSystem(&faults);
        xml::CXml doc("vesk", nullptr);
        std::string err;
        EXPECT_FALSE(doc.Save(path, &err, false, true));
        // The reset comes before the checks, since an ASSERT that fails leaves the test at once
        // and the pointer to the local object would stay in use.
        xml::SetFileSystem(nullptr);
        EXPECT_EQ(err, "Failure writing to file " + path + ": " + GetSystemErrorText(c.error));
        ASSERT_EQ(report.lines.size(), 2u);
        EXPECT_EQ(report.lines[1], (Line{1, "Error: " + err}));
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
            ++entries;
        }
        if (c.old != nullptr) {
            EXPECT_EQ(testsupport::readFile(path), c.old);
            EXPECT_EQ(entries, 1);  // no temporary file left behind
        } else {
            EXPECT_EQ(entries, 0);  // no half file left behind
        }
    }
}

TEST_F(XmlTest, SaveInCreatesTheFolder) {
    testsupport::TempDir dir;
    xml::CXml doc("vesk", nullptr);
    std::string err;
    ASSERT_TRUE(doc.SaveIn(dir / "out/9000000500000000-1", "nvs.xml", &err, false, true)) << err;
    EXPECT_EQ(testsupport::readFile(dir / "out/9000000500000000-1/nvs.xml"), doc.ToText());
    // A slash at the end of the folder name makes no difference to where the file goes.
    ASSERT_TRUE(doc.SaveIn(dir / "out/", "cps.xml", &err, false, true)) << err;
    EXPECT_TRUE(std::filesystem::exists(dir / "out/cps.xml"));

    // A plain file stands where a folder is needed, so the folder below it cannot be made. The
    // text is then the system's reason alone, without the "Failure writing to file" of a failed
    // save.
    testsupport::writeFile(dir / "blocker", "x");
    err.clear();
    EXPECT_FALSE(doc.SaveIn(dir / "blocker/sub", "nvs.xml", &err, false, true));
    EXPECT_EQ(err, GetSystemErrorText(ENOTDIR));
}

TEST_F(XmlTest, CopiedDocumentKeepsItsParts) {
    xml::CXml doc("vesk", nullptr);
    doc.AddChild(xml::CElement("control"));
    doc.SetFragment(true);
    doc.SetBaseline(0);
    xml::CXml copy = doc;
    EXPECT_EQ(copy.ToText(), doc.ToText());
    EXPECT_TRUE(copy.IsFragment());
    EXPECT_EQ(copy.GetBaseline(), 0);
    // The declaration still counts as one instruction in a fragment, although ToText leaves it
    // out, so the copy has to hold it as well.
    EXPECT_EQ(copy.GetProcessing().size(), 1u);
}
