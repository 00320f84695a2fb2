// Configuration property types: loads, values, the inheriting form, report elements and classes.
#include <gtest/gtest.h>

#include "item_fixture.h"
#include "quirram/model/types/tree_calls.h"

using namespace itemstest;

// Covers a plain type, one with an empty value, an inheriting one, an obsolete one and an index
// that is not there. The last shows that a failed load by index gets the name "*" and four empty
// values.
TEST(ConfigurationPropertyTypes, LoadByIndex) {
    ServiceOn service;
    quirram::CRecordingReport report;
    drf::CTypeFile file(samplePath("standard/stdtypes.typ"));
    struct Case {
        uint32_t index;
        bool loaded;
        const char* name;
        bool inheriting;
        bool obsolete;
        // In the compact form bytes are joined by "-" and "*n" repeats a byte n times:
        // "42-C8-00*2" is 42 C8 00 00, and "7F*2-FF*2" is 7F 7F FF FF.
        const char* values;  // minimum, maximum, invalid, default as compact byte strings
    } const cases[] = {
        {1, true, "SCPT_sendPeriod", false, false, "00*2 FF-FE FF*2 00*2"},
        {3, true, "SCPT_limitHigh", false, false, "C3-88-93-33 7F*2-FF*2  42-C8-00*2"},
        {7, true, "SCPT_setpointShare", true, false, "   "},
        {11, true, "SCPT_oldDelay", false, true, "   00*2"},
        {10, false, "*", false, false, "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        drf::CCpt cpt(nullptr, file, c.index);
        EXPECT_EQ(cpt.IsLoaded(), c.loaded);
        EXPECT_EQ(cpt.GetName(), c.name);
        EXPECT_EQ(cpt.IsInheriting(), c.inheriting);
        EXPECT_EQ(cpt.IsObsolete(), c.obsolete);
        // An empty value adds nothing between the blanks, so three blanks alone mean four empty
        // values, "   00*2" means only a default, and the double blank in the row of index 3 is
        // its empty invalid value.
        EXPECT_EQ(cpt.GetMinimum().GetCompactText() + " " + cpt.GetMaximum().GetCompactText() +
                      " " + cpt.GetInvalid().GetCompactText() + " " +
                      cpt.GetDefault().GetCompactText(),
                  c.values);
    }
    // The whole list is compared, so the four good loads must not log anything.
    EXPECT_EQ(
        texts(report),
        (std::vector<std::string>{"Warning: Cannot load configuration property type 10 from " +
                                  samplePath("standard/stdtypes.typ") + ": Item not found."}));
}

// The values do not come from the type tree: a load that fails on the tree still holds them,
// though the item is neither loaded nor named.
TEST(ConfigurationPropertyTypes, LoadByNameWithAnUnreadableTreeKeepsItsValues) {
    ServiceOn service;
    quirram::CRecordingReport report;
    drf::CTypeFile file(samplePath("standard/stdtypes.typ"));
    drf::CCpt good(nullptr, file, std::string("SCPT_gain"));
    EXPECT_TRUE(good.IsLoaded());
    EXPECT_EQ(good.GetIndex(), 9);

    drf::TypeTreeCalls calls;
    // Makes the reading of the tree fail while the lookup of the item in the file still works. The
    // lambda captures nothing, as a plain function pointer requires.
    calls.scan = [](VeskTypeTree, uint16_t*, uint32_t*) -> VeskErrorCode { return 21; };
    drf::SetTypeTreeCalls(&calls);
    drf::CCpt bad(nullptr, file, std::string("SCPT_sendPeriod"));
    // Put back before the checks, so that neither a later load nor another test uses the
    // replacement, which is a local of this test.
    drf::SetTypeTreeCalls(nullptr);
    EXPECT_FALSE(bad.IsLoaded());
    // The name is taken over only after the tree was read, so it stays empty even though the load
    // was by name.
    EXPECT_EQ(bad.GetName(), "");
    EXPECT_EQ(bad.GetDefault().GetCompactText(), "00*2");
    EXPECT_EQ(bad.GetInvalid().GetCompactText(), "FF*2");
    // Fatal, because the next check reads the first line.
    ASSERT_EQ(report.lines.size(), 1u);
    // rfind with position 0 matches only at the start, so the answer 0 means the line begins with
    // this text. The reason behind the last colon is left open.
    EXPECT_EQ(report.lines[0].text.rfind("Warning: Cannot load configuration property type "
                                         "SCPT_sendPeriod from " +
                                             samplePath("standard/stdtypes.typ") +
                                             ": Reading type tree failed: ",
                                         0),
              0u);
}

// Three elements compared in full: a type with its own format, an inheriting one, and one without
// a default whose set has no format file.
TEST(ConfigurationPropertyTypes, ReportElementsByteForByte) {
    quirram::CRecordingReport report;
    OddSamples s;
    // Drops what building the samples logged, so the comparison at the end sees only the lines of
    // the three elements.
    report.lines.clear();
    struct Case {
        // A pointer, so that one table can hold items of both the standard and the odd set.
        SampleSet* set;
        uint32_t index;
        const char* element;
    } const cases[] = {
        // Values formatted by the type's own format.
        {&s.standard, 1,
         "<cpt id=\"SCPT_sendPeriod\" idx=\"1\" stlp_std=\"yes\">\n"
         "<obsolete>no</obsolete>\n"
         "<min>0.0 s</min>\n"
         "<max>6553.4 s</max>\n"
         "<invalid>6553.5 s</invalid>\n"
         "<default>0.0 s</default>\n"
         "<size>2</size>\n"
         "<scalar>\n"
         "<nc-type>unsigned long</nc-type>\n"
         "<min>0</min>\n"
         "<max>65535</max>\n"
         "<scaling>\n"
         "<a>1</a>\n"
         "<b>-1</b>\n"
         "<c>0</c>\n"
         "<s>0.1</s>\n"
         "</scaling>\n"
         "</scalar>\n"
         "<name id=\"0-50\"/>\n"
         "<unit id=\"0-13\"/>\n"
         "<p-name>SCPT_sendPeriod</p-name>\n"
         "<formats>\n"
         "<format id=\"SCPT_sendPeriod\">text(&quot;%f s&quot;)</format>\n"
         "</formats>\n"
         "<refs>\n"
         "<ref href=\"http://std.example/0000000000000000-0/fps.xml\">SFPT_openLoopSensor</ref>\n"
         "<ref href=\"http://std.example/0000000000000000-0/fps.xml\">SFPT_tempSensor</ref>\n"
         "<ref href=\"http://reports.example/800abc0000000000-3/fps.xml\">UFPTmembers</ref>\n"
         "</refs>\n"
         "</cpt>\n"},
        // Inheriting: byte strings, the mark, no type and no check of formats.
        {&s.odd, 1,
         "<cpt id=\"UCPT_inherits\" idx=\"1\" stlp_std=\"no\">\n"
         "<obsolete>no</obsolete>\n"
         "<min>00</min>\n"
         "<max>FF</max>\n"
         "<inheriting>yes</inheriting>\n"
         "</cpt>\n"},
        // No default value: no element.
        {&s.odd, 2,
         "<cpt id=\"UCPT_noDefault\" idx=\"2\" stlp_std=\"no\">\n"
         "<obsolete>no</obsolete>\n"
         "<min>00*2</min>\n"
         "<max>00-FF</max>\n"
         "<size>2</size>\n"
         "<scalar>\n"
         "<nc-type>unsigned long</nc-type>\n"
         "<min>0</min>\n"
         "<max>65535</max>\n"
         "<scaling>\n"
         "<a>1</a>\n"
         "<b>0</b>\n"
         "<c>0</c>\n"
         "<s>1</s>\n"
         "</scaling>\n"
         "</scalar>\n"
         "<p-name>UCPT_noDefault</p-name>\n"
         "</cpt>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The first case shows the scaling: the maximum FF-FE is raw 65534, and with a 1, b -1 and
        // c 0 it becomes 65534 times 0.1, written "6553.4 s". The invalid value FF-FF is 65535 and
        // gives "6553.5 s".
        EXPECT_EQ(elementText(c.set->cpts.at(c.index), *c.set), c.element);
    }
    // The odd set has no format file.
    const std::string oddFmt = s.odd.GetFormatter().GetFormatPath();
    // All three lines come from UCPT_noDefault: one for each value it has, which then appear as
    // bytes ("00*2" and "00-FF"), and one for the check of its formats. Its missing default causes
    // no warning. The inheriting type writes bytes without trying a format, so it logs nothing
    // although it is in the same set.
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{
                  "Warning: Cannot format UCPT_noDefault.min: Cannot open format file " + oddFmt +
                      ": No such file or directory. (now using alternative formatting policy)",
                  "Warning: Cannot format UCPT_noDefault.max: Cannot open format file " + oddFmt +
                      ": No such file or directory. (now using alternative formatting policy)",
                  "Warning: Cannot validate the formats of type UCPT_noDefault: Cannot open "
                  "format file " +
                      oddFmt + ": No such file or directory."}));
}

TEST(ConfigurationPropertyTypes, AFormatThatFailsFallsBackToBytes) {
    quirram::CRecordingReport report;
    Samples s;
    report.lines.clear();
    std::string text = elementText(s.standard.cpts.at(8), s.standard);
    // The value is not lost when its format fails: the element holds the compact bytes in place of
    // the formatted text.
    EXPECT_NE(text.find("<default>00*2</default>\n"), std::string::npos);
    // Fatal, since the first line is read next.
    ASSERT_FALSE(report.lines.empty());
    // The warning names the value by its type and element. Only this start is compared, not the
    // reason that follows.
    EXPECT_EQ(report.lines[0].text.rfind("Warning: Cannot format SCPT_defaultOutput.default: ", 0),
              0u);
}

TEST(ConfigurationPropertyTypes, InheritingModuleByteForByte) {
    // The path given here is the one the module docstring prints. Fixing it keeps the text, and
    // the place where its line wraps, independent of where the samples lie.
    OddSamples s("/sets/odd.typ");
    Module m = moduleText(s.odd.cpts.at(1), s.odd);
    EXPECT_TRUE(m.ok);
    // Pins the frame of a module: docstring, imports, two blank lines, class. With no arguments
    // the super() call closes on the line after it opens. The pair 3, 1 matches the 3 at the end
    // of the package name and the index of the item, and the registration with add() comes last.
    EXPECT_EQ(m.text,
              "\"\"\"_inherits userdefined property type, originally defined in resource file\n"
              "set /sets/odd.typ.\"\"\"\n"
              "\n"
              "\n"
              "import talvo.resources.base\n"
              "from P800abc0000000000_3.userdefined import userdefined\n"
              "\n"
              "\n"
              "class _inherits(talvo.resources.base.Inheriting):\n"
              "    \"\"\"_inherits userdefined property type.  .\"\"\"\n"
              "\n"
              "    def __init__(self):\n"
              "        super().__init__(\n"
              "        )\n"
              "        self._original_name = 'UCPT_inherits'\n"
              "        self._property_scope, self._property_key = 3, 1\n"
              "        self._definition = userdefined.add(self)\n");
}

TEST(ConfigurationPropertyTypes, ValuesAndObsoleteNoteInTheModule) {
    OddSamples s("/sets/odd.typ");
    Module old = moduleText(s.odd.cpts.at(3), s.odd);
    // The note follows the full stop of the path directly, with no blank between them. The line
    // break in front shows that the path starts a new docstring line.
    EXPECT_NE(old.text.find("\n/sets/odd.typ.Note this resource is marked as obsolete."),
              std::string::npos);
    // Searching for the three lines as one text checks their order as well: values first, then the
    // name, then the obsolete mark.
    EXPECT_NE(old.text.find("        self._default_bytes = b'\\x01'\n"
                            "        self._original_name = 'UCPT_old'\n"
                            "        self._mark_obsolete()\n"),
              std::string::npos);
    Module noDefault = moduleText(s.odd.cpts.at(2), s.odd);
    // The same bytes the report shows as "00*2" and "00-FF", here as literals of two bytes each.
    EXPECT_NE(noDefault.text.find("        self._minimum_bytes = b'\\x00\\x00'\n"
                                  "        self._maximum_bytes = b'\\x00\\xff'\n"
                                  "        self._original_name = 'UCPT_noDefault'\n"),
              std::string::npos);
    // A type without a default must not get the attribute at all, not even with an empty literal.
    EXPECT_EQ(noDefault.text.find("_default_bytes"), std::string::npos);
}

TEST(ConfigurationPropertyTypes, InheritingAndHiddenTypesResolveNothing) {
    OddSamples s;
    uint32_t counter = 0;
    // Having no type of its own to resolve is a success, not a failure.
    EXPECT_TRUE(s.odd.cpts.at(1).ResolveReferences(s.catalog, s.odd, counter));
    // SCPT_limitHigh refers to SNVT_temp_f, which lists it among its references.
    std::string temp = elementText(s.standard.nvts.at(2), s.standard);
    // Matches only the text of the ref, so the address in front of it does not matter.
    EXPECT_NE(temp.find(">SCPT_limitHigh</ref>"), std::string::npos);
}
