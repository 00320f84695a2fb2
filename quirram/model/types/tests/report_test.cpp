// Tests of the type nodes' report elements and of their reference resolution.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quirram/model/core/recording_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/links/link.h"
#include "quirram/model/links/report_set.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/types/aggregate.h"
#include "quirram/model/types/enum_node.h"
#include "quirram/model/types/link_resolver.h"
#include "quirram/model/types/reference.h"
#include "quirram/model/types/scalar.h"
#include "quirram/model/types/type.h"
#include "tree_support.h"

using quirram::CRecordingReport;
using typestest::TypeFile;
using Line = CRecordingReport::Line;

namespace {

// A set that is reported (or excluded) with its report location.
class FakeSet : public drf::IReportSet {
public:
    bool IsExcluded() const override { return excluded; }
    const drf::CLink& GetLocation() const override { return location; }
    // The writers get their formatter as an argument here, so no test should reach this. Ending
    // the program makes an unexpected call impossible to overlook.
    CFormatter& GetFormatter() override { std::abort(); }

    // Not excluded by default, so the shared set below counts as reported without further setup.
    bool excluded = false;
    drf::CLink location;
};

const FakeSet kReported;

// The type's elements in an "nvt" element, as the report file would hold them.
std::string typeXml(drf::CType& type, xml::CElement* strings = nullptr, bool* ok = nullptr,
                    const drf::IReportSet& set = kReported) {
    xml::CElement item("nvt");
    // Takes the string entries when the caller has no interest in them, as the writer needs a
    // table in any case.
    xml::CElement ownStrings("strings");
    bool written =
        type.WriteXml(set, item, strings ? *strings : ownStrings, nullptr, nullptr, nullptr);
    // The result is optional, since most callers compare only the text.
    if (ok != nullptr) {
        *ok = written;
    }
    // The expected texts start at column zero, with one tab for each level below.
    item.SetIndent(0);
    std::string out;
    item.Write(out);
    return out;
}

// The s element is derived from two of the others: a times ten to the power of b, so 1 and -1 give
// 0.1. The c value has no part in it, as the bit fields further down show too, where 2 and 1 give
// 20 beside a c of -3.
const char kScalarXml[] =
    "<nvt>\n"
    "\t<size>2</size>\n"
    "\t<scalar>\n"
    "\t\t<nc-type>unsigned long</nc-type>\n"
    "\t\t<min>0</min>\n"
    "\t\t<max>1000</max>\n"
    "\t\t<invalid>65535</invalid>\n"
    "\t\t<scaling>\n"
    "\t\t\t<a>1</a>\n"
    "\t\t\t<b>-1</b>\n"
    "\t\t\t<c>5</c>\n"
    "\t\t\t<s>0.1</s>\n"
    "\t\t</scaling>\n"
    "\t</scalar>\n"
    "\t<p-name>UNVT_scalar</p-name>\n"
    "</nvt>\n";

// The element's element carries the count last; the array's own labels follow it.
const char kArrayXml[] =
    "<nvt>\n"
    "\t<size>3</size>\n"
    "\t<scalar>\n"
    "\t\t<nc-type>unsigned char</nc-type>\n"
    "\t\t<min>1</min>\n"
    "\t\t<max>9</max>\n"
    "\t\t<scaling>\n"
    "\t\t\t<a>1</a>\n"
    "\t\t\t<b>0</b>\n"
    "\t\t\t<c>0</c>\n"
    "\t\t\t<s>1</s>\n"
    "\t\t</scaling>\n"
    "\t\t<array-size>3</array-size>\n"
    "\t</scalar>\n"
    "\t<p-name>UNVT_list</p-name>\n"
    "</nvt>\n";

// The two %s places take the links of the enumeration and of the reference member. The size adds
// up as 1 for the character, 1 for the two bit fields of 3 and 5 bits, 1 for the enumeration, 2
// for the referenced type, 4 for the float and 8 for the double, which makes 17.
const char kRecordXml[] =
    "<nvt>\n"
    "\t<size>17</size>\n"
    "\t<aggregate cat=\"struct\">\n"
    "\t\t<members>\n"
    "\t\t\t<member>\n"
    "\t\t\t\t<scalar>\n"
    "\t\t\t\t\t<nc-type>signed char</nc-type>\n"
    "\t\t\t\t\t<min>-128</min>\n"
    "\t\t\t\t\t<max>127</max>\n"
    "\t\t\t\t\t<scaling>\n"
    "\t\t\t\t\t\t<a>1</a>\n"
    "\t\t\t\t\t\t<b>0</b>\n"
    "\t\t\t\t\t\t<c>0</c>\n"
    "\t\t\t\t\t\t<s>1</s>\n"
    "\t\t\t\t\t</scaling>\n"
    "\t\t\t\t</scalar>\n"
    "\t\t\t\t<p-name>s</p-name>\n"
    "\t\t\t</member>\n"
    "\t\t\t<member>\n"
    "\t\t\t\t<bitfield>\n"
    "\t\t\t\t\t<signed>no</signed>\n"
    "\t\t\t\t\t<width>3</width>\n"
    "\t\t\t\t\t<offset>0</offset>\n"
    "\t\t\t\t\t<min>0</min>\n"
    "\t\t\t\t\t<max>7</max>\n"
    "\t\t\t\t\t<scaling>\n"
    "\t\t\t\t\t\t<a>1</a>\n"
    "\t\t\t\t\t\t<b>0</b>\n"
    "\t\t\t\t\t\t<c>0</c>\n"
    "\t\t\t\t\t\t<s>1</s>\n"
    "\t\t\t\t\t</scaling>\n"
    "\t\t\t\t</bitfield>\n"
    "\t\t\t\t<p-name>x</p-name>\n"
    "\t\t\t</member>\n"
    "\t\t\t<member>\n"
    "\t\t\t\t<bitfield>\n"
    "\t\t\t\t\t<signed>yes</signed>\n"
    "\t\t\t\t\t<width>5</width>\n"
    "\t\t\t\t\t<offset>3</offset>\n"
    "\t\t\t\t\t<min>-16</min>\n"
    "\t\t\t\t\t<max>15</max>\n"
    "\t\t\t\t\t<scaling>\n"
    "\t\t\t\t\t\t<a>2</a>\n"
    "\t\t\t\t\t\t<b>1</b>\n"
    "\t\t\t\t\t\t<c>-3</c>\n"
    "\t\t\t\t\t\t<s>20</s>\n"
    "\t\t\t\t\t</scaling>\n"
    "\t\t\t\t</bitfield>\n"
    "\t\t\t\t<p-name>y</p-name>\n"
    "\t\t\t</member>\n"
    "\t\t\t<member>\n"
    "\t\t\t\t<enum>\n"
    "\t\t\t\t\t<min>0</min>\n"
    "\t\t\t\t\t<max>2</max>\n"
    "\t\t\t\t\t<idx>1</idx>\n"
    "\t\t\t\t\t<selector>0</selector>\n"
    "%s"
    "\t\t\t\t</enum>\n"
    "\t\t\t\t<p-name>mode</p-name>\n"
    "\t\t\t</member>\n"
    "\t\t\t<member>\n"
    "%s"
    "\t\t\t\t<p-name>lvl</p-name>\n"
    "\t\t\t</member>\n"
    "\t\t\t<member>\n"
    "\t\t\t\t<float>\n"
    "\t\t\t\t\t<min>-1000</min>\n"
    "\t\t\t\t\t<max>1000.5</max>\n"
    "\t\t\t\t</float>\n"
    "\t\t\t\t<p-name>f</p-name>\n"
    "\t\t\t</member>\n"
    "\t\t\t<member>\n"
    "\t\t\t\t<float>\n"
    "\t\t\t\t\t<nc-type>double float</nc-type>\n"
    "\t\t\t\t\t<min>2</min>\n"
    "\t\t\t\t\t<max>1</max>\n"
    "\t\t\t\t</float>\n"
    "\t\t\t\t<p-name>d</p-name>\n"
    "\t\t\t</member>\n"
    "\t\t</members>\n"
    "\t</aggregate>\n"
    "\t<p-name>UNVT_record</p-name>\n"
    "</nvt>\n";

std::string recordXml(const std::string& enumRef, const std::string& lvlRef) {
    std::string text = kRecordXml;
    // Each search finds the first place still open, so the enumeration's link has to go in before
    // the reference's. An empty text removes the place without leaving a blank line.
    text.replace(text.find("%s"), 2, enumRef);
    text.replace(text.find("%s"), 2, lvlRef);
    return text;
}

// Nothing has been resolved in these types, so the record is expected without links in both
// places.
TEST(TypeReport, ElementsOfEachNodeClass) {
    const std::pair<uint16_t, std::string> cases[] = {
        {1, kScalarXml},
        {2, kArrayXml},
        {3, recordXml("", "")},
    };
    TypeFile file(typestest::fixturePath("report.typ"));
    for (const auto& [index, expected] : cases) {
        // Marks a failure with the type's index, since the long texts alone do not tell which case
        // they belong to.
        SCOPED_TRACE(index);
        drf::CType type;
        ASSERT_TRUE(file.readNvt(index, type));
        EXPECT_EQ(typeXml(type), expected);
    }
}

// Only the parts peculiar to this type are looked for. The maximum is the largest unsigned 64-bit
// number and has to appear with all its digits, neither rounded nor turned negative.
TEST(TypeReport, UnionOfWordAndUnsigned64) {
    TypeFile file(typestest::fixturePath("report.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(4, type));
    std::string xml = typeXml(type);
    EXPECT_NE(xml.find("<aggregate cat=\"union\">"), std::string::npos);
    EXPECT_NE(xml.find("\t\t\t\t\t<nc-type>unsigned int64</nc-type>\n"
                       "\t\t\t\t\t<min>0</min>\n"
                       "\t\t\t\t\t<max>18446744073709551615</max>\n"
                       "\t\t\t\t\t<invalid>7</invalid>\n"),
              std::string::npos)
        << xml;
}

TEST(TypeReport, ReversedFloatLimitsWarnWhenWritten) {
    TypeFile file(typestest::fixturePath("report.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(3, type));
    // Created after the read, so it holds only what writing reports. The double member has a
    // minimum of 2 and a maximum of 1, while the float member's limits are in order and stay
    // silent.
    CRecordingReport report;
    typeXml(type);
    EXPECT_EQ(
        report.lines,
        (std::vector<Line>{{1, "d: minimum value (2.000000) exceeds maximum value (1.000000)"}}));
}

TEST(TypeReport, LabelsFollowTheNodesElementAndEnterTheStringTableOnce) {
    // The name differs from node to node, the unit is the same, and the comment has index 0, which
    // stands for none. So one shared string, two separate ones and a missing one are all covered.
    auto labelled = [](uint32_t first) {
        drf::NodeLabels labels;
        labels.pName = "v";
        labels.name = drf::CRscString(0, first);
        labels.comment = drf::CRscString(0, 0);
        labels.unit = drf::CRscString(3, 9);
        return labels;
    };
    drf::CScalar one(drf::kUnsignedChar, labelled(5));
    drf::CScalar two(drf::kUnsignedChar, labelled(6));
    xml::CElement parent("member");
    xml::CElement strings("strings");
    xml::CElement* own = nullptr;
    // The fifth argument receives the element written for the node itself, not one of the label
    // elements that follow it. The second call passes null, as the caller need not ask for it.
    one.WriteXml(kReported, parent, strings, nullptr, &own, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetNameString(), "scalar");
    two.WriteXml(kReported, parent, strings, nullptr, nullptr, nullptr);
    std::vector<std::string> names;
    for (const xml::CElement& child : parent.GetChildren()) {
        // An id joins the string's scope and index with a hyphen, so the unit 3:9 becomes 3-9. The
        // p-name carries plain text and has no id.
        const xml::CAttribute* id = child.FindAttribute("id");
        names.push_back(child.GetNameString() + (id ? "#" + id->GetValueString() : ""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"scalar", "name#0-5", "unit#3-9", "p-name", "scalar",
                                               "name#0-6", "unit#3-9", "p-name"}));
    std::vector<std::string> entries;
    for (const xml::CElement& child : strings.GetChildren()) {
        entries.push_back(child.FindAttribute("id")->GetValueString() + "=" +
                          child.GetValueString());
    }
    // Two nodes with a name and a unit each refer to four strings, but the shared unit is entered
    // once, which leaves three entries in order of first use.
    EXPECT_EQ(entries, (std::vector<std::string>{"0-5=^0:5", "3-9=^3:9", "0-6=^0:6"}));

    // The element of an array writes no labels of its own.
    xml::CElement bare("member");
    // The same node is used again with only this flag changed, so the missing labels can have no
    // other cause.
    one.SetArrayElement(true);
    one.WriteXml(kReported, bare, strings, nullptr, nullptr, nullptr);
    ASSERT_EQ(bare.GetChildren().size(), 1u);
    EXPECT_EQ(bare.GetChildren().front().GetNameString(), "scalar");
}

TEST(TypeReport, PartlyReadTreesWriteWhatTheyHold) {
    TypeFile file(typestest::fixturePath("malformed.typ"));
    drf::CType array;
    // The array node itself was read, but its element was not. Its size and name are therefore
    // still written, without an element describing the contents.
    EXPECT_FALSE(file.readNvt(3, array));
    EXPECT_EQ(typeXml(array),
              "<nvt>\n\t<size>4</size>\n\t<p-name>UNVT_element19</p-name>\n</nvt>\n");

    drf::CType none;
    // Here the root itself failed, so there is no node to write: only the size comes out, and the
    // call answers false.
    EXPECT_FALSE(file.readNvt(1, none));
    // Starts as true so that the false below can only come from the write.
    bool ok = true;
    EXPECT_EQ(typeXml(none, nullptr, &ok), "<nvt>\n\t<size>1</size>\n</nvt>\n");
    EXPECT_FALSE(ok);
}

// Answers every reference with a link into a report folder, or refuses all of them.
class FakeResolver : public drf::ILinkResolver {
public:
    bool ResolveLink(drf::CSet&, uint32_t kind, uint32_t fileKind, uint32_t scope, uint32_t index,
                     uint32_t& counter, drf::CCrossReference& crossReference,
                     drf::CReportable** referee, std::string* err) override {
        // Each request is kept as kind/file kind, then scope:index. The words after it tell which
        // of the optional outputs the caller supplied, so the tests can check how each node class
        // asks.
        calls.push_back(std::to_string(kind) + "/" + std::to_string(fileKind) + " " +
                        std::to_string(scope) + ":" + std::to_string(index) +
                        (referee ? " referee" : "") + (err ? " text" : ""));
        // A refusal touches neither the counter nor the cross reference, and gives its text only
        // where the caller has room for it.
        if (!accept) {
            if (err != nullptr) {
                *err = "no";
            }
            return false;
        }
        ++counter;
        drf::CLink link("http://reports", "0000000000000000-0");
        // Kind 3 is how the enumeration node asks; other kinds get the link of the scalar type.
        // The two answers differ so that a link written in the wrong place would be noticed.
        link.SetItem(kind == 3 ? "mode_t" : "UNVT_scalar");
        link.SetFile(kind == 3 ? "enums.xml" : "nvs.xml");
        // Only the target side is filled in. Where the link starts from is left as the caller had
        // it.
        crossReference.GetTo() = link;
        if (referee != nullptr) {
            *referee = &item;
        }
        return true;
    }

    // Joins both interfaces in one object, so that a reference node which is handed a reportable
    // item can also get at the type behind it.
    struct Item : drf::CReportable, drf::ITypeOwner {
        const drf::CType& GetType() const override { return type; }
        bool HasScriptClass() const override { return hasClass; }
        drf::CType type;
        bool hasClass = true;
    };

    bool accept = true;
    std::vector<std::string> calls;
    Item item;
};

drf::CSet& someSet() {
    // The nodes only pass the set on to the resolver.
    alignas(16) static char storage[64];
    return *reinterpret_cast<drf::CSet*>(storage);
}

TEST(TypeReport, ResolvedReferencesGiveTheirRefs) {
    TypeFile file(typestest::fixturePath("report.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(3, type));
    FakeResolver resolver;
    // Gives the referee a real type of two bytes, which the check of the referee's size below
    // relies on.
    ASSERT_TRUE(file.readNvt(1, resolver.item.type));
    drf::CCrossReference crossReference;
    uint32_t counter = 0;
    EXPECT_TRUE(type.ResolveReferences(resolver, someSet(), counter, crossReference));
    // Two of the record's seven members point elsewhere, the enumeration and the reference, and
    // each adds one.
    EXPECT_EQ(counter, 2u);
    // The enumeration wants only a link and an error text. The reference also needs the object it
    // points to, but asks for no text.
    EXPECT_EQ(resolver.calls, (std::vector<std::string>{"3/3 0:1 text", "1/3 0:1 referee"}));
    const auto& members = dynamic_cast<const drf::CAggregate&>(*type.GetRoot()).GetMembers();
    // Member 4 is lvl, the fifth in the record. A cast to a reference type throws if the node is
    // of another class, so a changed member order fails the test here.
    const auto& reference = dynamic_cast<const drf::CReference&>(*members[4]);
    EXPECT_EQ(reference.GetReferee(), &resolver.item);
    ASSERT_NE(reference.GetRefereeType(), nullptr);
    EXPECT_EQ(reference.GetRefereeType()->GetSize(), 2u);
    // The enumeration's link stands inside its own element, five tabs deep. The reference has no
    // element of its own, so its link sits directly in the member, four tabs deep.
    EXPECT_EQ(
        typeXml(type),
        recordXml("\t\t\t\t\t<ref href=\"http://reports/0000000000000000-0/enums.xml\">mode_t"
                  "</ref>\n",
                  "\t\t\t\t<ref href=\"http://reports/0000000000000000-0/nvs.xml\">UNVT_scalar"
                  "</ref>\n"));
}

TEST(TypeReport, UnresolvedReferencesWarn) {
    TypeFile file(typestest::fixturePath("report.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(3, type));
    FakeResolver resolver;
    // Each request is now refused, so both nodes have to report the failure themselves.
    resolver.accept = false;
    CRecordingReport report;
    drf::CCrossReference crossReference;
    uint32_t counter = 0;
    // A structure answers true whatever its members answer.
    EXPECT_TRUE(type.ResolveReferences(resolver, someSet(), counter, crossReference));
    // Refused requests must not be counted as links.
    EXPECT_EQ(counter, 0u);
    // The two node classes word their warnings differently, and both texts are compared in full.
    // The order is that of the members, with the enumeration before the reference.
    EXPECT_EQ(report.lines,
              (std::vector<Line>{
                  {1,
                   "Warning: Fail to resolved reference for enumeration mode to 0:1: No such "
                   "referee."},
                  {1, "Warning: Fail to resolve reference for lvl to 0:1: no such referee"}}));
    const auto& members = dynamic_cast<const drf::CAggregate&>(*type.GetRoot()).GetMembers();
    EXPECT_EQ(dynamic_cast<const drf::CReference&>(*members[4]).GetReferee(), nullptr);
    // After a failed resolution the report is the same as for a type that was never resolved: the
    // links are left out and everything else stays.
    EXPECT_EQ(typeXml(type), recordXml("", ""));

    // A lone scalar has nothing to resolve; an array answers its element's answer.
    drf::CType scalar;
    ASSERT_TRUE(file.readNvt(1, scalar));
    EXPECT_FALSE(scalar.ResolveReferences(resolver, someSet(), counter, crossReference));
    // A type that was never read has no root to ask, and it answers false like the lone scalar.
    EXPECT_FALSE(drf::CType().ResolveReferences(resolver, someSet(), counter, crossReference));
}

}  // namespace
