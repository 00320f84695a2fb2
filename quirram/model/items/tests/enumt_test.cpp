// Enumeration types: loads, report elements, the common-prefix rule and script classes.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "item_fixture.h"
#include "quirram/model/core/xml.h"

using namespace itemstest;

namespace {

// "value:name" of each member in value order.
std::string members(const drf::CEnumt& e) {
    // The separator goes in front of each entry but the first, so an enumeration without members
    // gives an empty string, which is what the failed loads below are compared with.
    std::string out;
    for (const auto& [value, member] : e.GetMembers()) {
        out += (out.empty() ? "" : " ") + std::to_string(value) + ":" + member.GetName();
    }
    return out;
}

// The "NAME = value" lines of a module, in order.
std::vector<std::string> assignments(const std::string& text) {
    std::vector<std::string> out;
    // A match takes the newline on both sides of the line, so of two directly adjoining
    // assignments the second would be lost. The blank line between members, as in
    // ModuleByteForByte, leaves the next match its own newline. The first character may be neither
    // a space nor "#", which shuts out comments and deeper lines. "    ALM_OFF = 0" gives
    // "ALM_OFF=0".
    std::regex line(R"(\n    ([^ #\n][^ \n]*) = (-?\d+)\n)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it) {
        out.push_back((*it)[1].str() + "=" + (*it)[2].str());
    }
    return out;
}

}  // namespace

// A failed load still leaves an object that can be queried, with the name "*", no header and no
// members. The reports are compared once after the loop, so their order is that of the cases.
TEST(Enumerations, LoadByIndex) {
    ServiceOn service;
    // The recorder isn't passed to the enumerations, so it must exist before the loads whose lines
    // it is to hold.
    quirram::CRecordingReport report;
    drf::CTypeFile file(samplePath("standard/stdtypes.typ"));
    struct Case {
        uint32_t index;
        bool loaded;
        const char* name;
        const char* header;
        const char* members;
    } const cases[] = {
        {1, true, "switch_t", "switch_t.h", "-1:SW_NUL 0:SW_OFF 1:SW_ON"},
        {3, true, "alarm_kind_t", "alarm_kind_t.h",
         "-1:AL_NUL 0:AL_NONE 1:AL_LOW 2:AL_HIGH 3:AL_FAULT"},
        // Two members of one value: the one read last is kept.
        {6, true, "unit_system_t", "unit_system_t.h", "0:US_METRIC 1:US_IMPERIAL"},
        // Deleted: reported, and not an item without name.
        {4, false, "*", "", ""},
        {99, false, "*", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        drf::CEnumt e(nullptr, file, c.index);
        EXPECT_EQ(e.IsLoaded(), c.loaded);
        EXPECT_EQ(e.GetName(), c.name);
        EXPECT_EQ(e.GetHeaderFile(), c.header);
        EXPECT_EQ(members(e), c.members);
        // A failed load doesn't keep the requested index: 3 stays 3, but the request for 99 reads
        // back as 0.
        EXPECT_EQ(e.GetIndex(), c.loaded ? static_cast<int32_t>(c.index) : 0);
    }
    const std::string path = samplePath("standard/stdtypes.typ");
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{
                  "Warning: Cannot load enumeration 4 from " + path + ": Item not found.",
                  "Warning: Cannot load enumeration 99 from " + path + ": Item not found."}));
}

TEST(Enumerations, LoadByName) {
    ServiceOn service;
    quirram::CRecordingReport report;
    drf::CTypeFile file(samplePath("standard/stdtypes.typ"));
    drf::CEnumt hvac(nullptr, file, std::string("hvac_t"));
    EXPECT_TRUE(hvac.IsLoaded());
    EXPECT_EQ(hvac.GetIndex(), 2);
    EXPECT_EQ(hvac.GetMembers().size(), 6u);
    EXPECT_EQ(hvac.GetMembers().at(0).GetComment().GetText(), "Automatic");

    drf::CEnumt missing(nullptr, file, std::string("no_such_t"));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.GetLoadError(), "Cannot load enumeration no_such_t from " +
                                          samplePath("standard/stdtypes.typ") +
                                          ": Item not found.");
    EXPECT_EQ(report.lines.size(), 1u);
}

// One unreadable member doesn't fail the enumeration: the load goes on with the members behind it,
// and the unread one stays in the map with a default name and value.
TEST(Enumerations, AMemberThatCannotBeReadStandsAsAPlaceholderAndIsReported) {
    // The library holds names up to the item's name buffer: a longer one cannot be read.
    testsupport::TempDir dir;
    const std::string path = dir / "long.typ";
    testsupport::writeFile(path,
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<types version=\"2.0\">\n"
                           "  <head pid=\"80:0A:BC:00:00:00:00:00\" scope=\"3\" data=\"1.00\"/>\n"
                           "  <enumset idx=\"1\" name=\"mode_t\" hfile=\"mode_t.h\">\n"
                           "    <m v=\"0\" name=\"MD_OFF\"/>\n"
                           "    <m v=\"1\" name=\"MD_" +
                               std::string(200, 'x') +
                               "\"/>\n"
                               "    <m v=\"2\" name=\"MD_ON\"/>\n"
                               "  </enumset>\n"
                               "</types>\n");
    quirram::CRecordingReport report;
    drf::CTypeFile file(path);
    drf::CEnumt e(nullptr, file, 1);
    EXPECT_TRUE(e.IsLoaded());
    // The placeholder has the value -1 and the name "*". It thus sorts before 0, and nothing
    // stands at value 1, which the file gave to the unread member.
    EXPECT_EQ(members(e), "-1:* 0:MD_OFF 2:MD_ON");
    // The number in the message is the position counted from one: member 2 is the one with the
    // value 1.
    EXPECT_EQ(texts(report), (std::vector<std::string>{"Warning: Cannot load member 2 of "
                                                       "enumeration mode_t from " +
                                                       path + ": Truncated."}));
}

// An overlong header is treated differently from an overlong member name: it is shortened to 126
// characters without a failed load, where the name would be refused as "Truncated".
TEST(Enumerations, HeaderFileIsReadIntoABufferOfItsOwn) {
    drf::CTypeFile file(fixturePath("odd.typ"));
    drf::CEnumt whole(nullptr, file, 6);
    EXPECT_EQ(whole.GetHeaderFile().size(), 115u);
    // The library cuts a header longer than the name buffer at that buffer's capacity.
    drf::CEnumt cut(nullptr, file, 9);
    EXPECT_TRUE(cut.IsLoaded());
    EXPECT_EQ(cut.GetHeaderFile(), std::string(126, 'h'));
}

// The element refers to each comment by id and the texts are gathered apart in the strings list,
// so both outputs are needed to see that the ids agree.
TEST(Enumerations, ReportElementByteForByte) {
    Samples s;
    std::string strings;
    EXPECT_EQ(
        elementText(s.standard.enums.at(1), s.standard, &strings),
        "<enumt id=\"switch_t\" idx=\"1\">\n"
        "<h-file>switch_t.h</h-file>\n"
        "<members>\n"
        "<e-member id=\"SW_NUL\">\n"
        "<value>-1</value>\n"
        "<comment id=\"0-72\"/>\n"
        "</e-member>\n"
        "<e-member id=\"SW_OFF\">\n"
        "<value>0</value>\n"
        "<comment id=\"0-70\"/>\n"
        "</e-member>\n"
        "<e-member id=\"SW_ON\">\n"
        "<value>1</value>\n"
        "<comment id=\"0-71\"/>\n"
        "</e-member>\n"
        "</members>\n"
        "<refs>\n"
        "<ref href=\"http://std.example/0000000000000000-0/nvs.xml\">SNVT_switch_state</ref>\n"
        "</refs>\n"
        "</enumt>\n");
    // The strings stand in the order in which the members were written, by value from -1, and not
    // by their own numbers: 72 comes before 70.
    EXPECT_EQ(strings,
              "<strings>\n"
              "<string id=\"0-72\">Value is invalid.</string>\n"
              "<string id=\"0-70\">Switch is off.</string>\n"
              "<string id=\"0-71\">Switch is on.</string>\n"
              "</strings>\n");
}

TEST(Enumerations, HiddenOnesWriteNoElementAndHiddenMembersNone) {
    OddSamples s;
    drf::CEnumt& hidden = s.odd.enums.at(8);
    EXPECT_TRUE(hidden.IsHidden());
    xml::CElement items("items");
    xml::CElement strings("strings");
    // Starts as null so that the check below proves WriteXml sets it. A hidden enumeration gets no
    // element of its own, so the parent comes back, and the call still succeeds.
    xml::CElement* out = nullptr;
    EXPECT_TRUE(hidden.WriteXml(s.odd, items, strings, nullptr, &out, nullptr));
    EXPECT_EQ(out, &items);
    EXPECT_TRUE(items.GetChildren().empty());

    // Enumeration 5 itself is visible. Its hidden member is left out of the report, yet the module
    // of the same enumeration writes it, as ODD_HIDDEN in the next test.
    std::string text = elementText(s.odd.enums.at(5), s.odd);
    EXPECT_EQ(text.find("ODD~HIDDEN"), std::string::npos);
    EXPECT_NE(text.find("<e-member id=\"ODD_PLAIN\">"), std::string::npos);
}

// The expected prefix fits the first member each time. A member with another prefix swaps it, so
// LVL_HIGH becomes ALM_HIGH. If the result is taken, "_2" is added: LVL_OFF would be ALM_OFF,
// which exists, and becomes ALM_OFF_2. Each such swap leaves one warning, in member order.
TEST(Enumerations, CommonPrefixGivesEveryMemberOneValidDistinctName) {
    OddSamples s;
    struct Case {
        uint32_t index;
        std::vector<std::string> members;
        const char* prefix;
        const char* warnings;
    } const cases[] = {
        {1,
         {"ALM_OFF=0", "ALM_ON=1", "ALM_HIGH=2"},
         "ALM_",
         "\nWarning: No common name prefix ALM in enumeration alarm_t.LVL_HIGH (renamed to "
         "ALM_HIGH)"},
        // A leading "_" is skipped for the prefix and the name itself is left alone.
        {2, {"_X=0", "X_ONE=1"}, "X_", ""},
        // Names without "_" become the prefix and "_", kept apart from each other.
        {3,
         {"ALM_OFF=0", "ALM_=1", "ALM__2=2"},
         "ALM_",
         "\nWarning: No common name prefix ALM in enumeration bare_t.FOO (renamed to ALM_)"
         "\nWarning: No common name prefix ALM in enumeration bare_t.BAR (renamed to ALM__2)"},
        // A rename onto an existing name.
        {4,
         {"ALM_OFF=0", "ALM_OFF_2=1"},
         "ALM_",
         "\nWarning: No common name prefix ALM in enumeration clash_t.LVL_OFF (renamed to "
         "ALM_OFF_2)"},
        // Hidden, keyword, leading digit and unread names become identifiers by one rule.
        {5,
         {"ODD_HIDDEN=0", "ODD_=1", "ODD_1ST=2", "ODD__2=3", "ODD_PLAIN=4"},
         "ODD_",
         "\nWarning: No common name prefix ODD in enumeration odd_t.None (renamed to ODD_)"
         "\nWarning: No common name prefix ODD in enumeration odd_t.1ST (renamed to ODD_1ST)"
         "\nWarning: No common name prefix ODD in enumeration odd_t.* (renamed to ODD__2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // A copy, because writing the module renames the members of the enumeration it is given.
        drf::CEnumt e = s.odd.enums.at(c.index);
        Module m = moduleText(e, s.odd);
        EXPECT_TRUE(m.ok);
        EXPECT_EQ(assignments(m.text), c.members);
        EXPECT_NE(m.text.find(std::string("prefix='") + c.prefix + "'"), std::string::npos);
        // An empty string means that no member had to change its prefix. ODD~HIDDEN is mended to
        // ODD_HIDDEN without a warning, as it fits the prefix already.
        EXPECT_EQ(m.err, c.warnings);
        std::set<std::string> distinct(c.members.begin(), c.members.end());
        EXPECT_EQ(distinct.size(), e.GetMembers().size());
    }
}

TEST(Enumerations, RenamedMembersKeepTheirNewNames) {
    OddSamples s;
    drf::CEnumt& e = s.odd.enums.at(1);
    // Called for its side effect: the reference leads to the set's own entry, so the new names
    // stay there for the next user.
    moduleText(e, s.odd);
    EXPECT_EQ(members(e), "0:ALM_OFF 1:ALM_ON 2:ALM_HIGH");
    // A second module of the same enumeration renames nothing more.
    EXPECT_EQ(moduleText(e, s.odd).err, "");
}

TEST(Enumerations, ModuleByteForByte) {
    OddSamples s("c:\\sets\\odd.typ");
    Module m = moduleText(s.odd.enums.at(1), s.odd);
    // In the docstring the path's backslashes are doubled, since Python reads escapes there. In
    // the "#" comments the same characters, even a triple quote, stand unchanged, because Python
    // doesn't interpret comments. The 3 at the end of the imported package's name is the scope
    // passed to the base class.
    EXPECT_EQ(m.text,
              "\"\"\"alarm_t userdefined enumeration type, originally defined in resource file\n"
              "set c:\\\\sets\\\\odd.typ.\"\"\"\n"
              "\n"
              "\n"
              "import talvo.resources.base\n"
              "from P800abc0000000000_3.userdefined import userdefined\n"
              "\n"
              "\n"
              "class alarm_t(talvo.resources.base.Enumeration):\n"
              "    \"\"\"alarm_t userdefined enumeration.\"\"\"\n"
              "\n"
              "    # Quotes \"\"\" inside, a path C:\\new\\u00e9\\x41\\N{DASH} and a \"quoted\"\n"
              "    # end\".\n"
              "    ALM_OFF = 0\n"
              "\n"
              "    # Ends in a backslash and <markup> & \\.\n"
              "    ALM_ON = 1\n"
              "\n"
              "    # NOTE member LVL_HIGH was renamed to ALM_HIGH to obtain a common prefix\n"
              "    # throughout this enumeration.\n"
              "    ALM_HIGH = 2\n"
              "\n"
              "    def __init__(self):\n"
              "        super().__init__(\n"
              "            key=1,\n"
              "            scope=3,\n"
              "            prefix='ALM_'\n"
              "        )\n"
              "        self._original_name = 'alarm_t'\n"
              "        self._definition = userdefined.add(self)\n");
}
