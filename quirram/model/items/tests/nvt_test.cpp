// Network variable types: loads, report elements, format checks, resolution and classes.
#include <gtest/gtest.h>

#include <regex>

#include "item_fixture.h"
#include "quirram/model/core/xml.h"

using namespace itemstest;

// The report stands before the first load, so it records the warnings that loading gives. A type
// that fails to load is still a usable object, with "*" for its name and file name and a size of
// 0.
TEST(NetworkVariableTypes, LoadByIndexAndByName) {
    ServiceOn service;
    quirram::CRecordingReport report;
    const std::string path = samplePath("standard/stdtypes.typ");
    drf::CTypeFile file(path);
    struct Case {
        uint32_t index;
        bool loaded;
        const char* name;
        bool obsolete;
        uint32_t size;
    } const cases[] = {
        {1, true, "SNVT_amp", false, 2},
        {6, true, "SNVT_switch_state", false, 2},
        {19, true, "SNVT_old_level", true, 1},
        {20, false, "*", false, 0},  // deleted
        {21, false, "*", false, 0},  // a gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        drf::CNvt nvt(nullptr, file, c.index);
        EXPECT_EQ(nvt.IsLoaded(), c.loaded);
        EXPECT_EQ(nvt.GetName(), c.name);
        EXPECT_EQ(nvt.IsObsolete(), c.obsolete);
        EXPECT_EQ(nvt.GetType().GetSize(), c.size);
        EXPECT_EQ(nvt.GetType().GetFileName(), c.loaded ? "nvs.xml" : "*");
    }
    // The other constructor searches by name and takes the index from the file, here 3.
    drf::CNvt byName(nullptr, file, std::string("SNVT_temp"));
    EXPECT_TRUE(byName.IsLoaded());
    EXPECT_EQ(byName.GetIndex(), 3);
    drf::CNvt missing(nullptr, file, std::string("SNVT_none"));
    EXPECT_FALSE(missing.IsLoaded());
    // The whole list is compared, so it also shows that the types that load, the obsolete one
    // included, give no warning. The failure names the type by whatever it was asked for, a number
    // or a name.
    EXPECT_EQ(
        texts(report),
        (std::vector<std::string>{
            "Warning: Cannot load network variable type 20 from " + path + ": Item not found.",
            "Warning: Cannot load network variable type 21 from " + path + ": Item not found.",
            "Warning: Cannot load network variable type SNVT_none from " + path +
                ": Item not found."}));
}

// All rows come from one set of scope 3, so the standard mark follows the name and not the scope.
// It is sensitive to case and needs no underscore: "SNVTlike" has it, "sNVT_lower" does not.
TEST(NetworkVariableTypes, StandardMarkAndHiddenNames) {
    OddSamples s;
    struct Case {
        uint32_t index;
        const char* start;  // of the element, empty for none
    } const cases[] = {
        {1, "<nvt id=\"UNVT_plain\" idx=\"1\" stlp_std=\"no\">"},
        {2, "<nvt id=\"sNVT_lower\" idx=\"2\" stlp_std=\"no\">"},
        {4, "<nvt id=\"SNVTlike\" idx=\"4\" stlp_std=\"yes\">"},
        {3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::string text = elementText(s.odd.nvts.at(c.index), s.odd);
        // Only as many characters as the expected start are compared. For the hidden type that is
        // none, which would match any text, so the next check asks for emptiness separately.
        EXPECT_EQ(text.substr(0, std::string(c.start).size()), c.start);
        EXPECT_EQ(text.empty(), *c.start == '\0');
    }
    // A hidden type writes no element but still takes part in resolution and answers true. The
    // counter is needed as an argument only.
    uint32_t counter = 0;
    EXPECT_TRUE(s.odd.nvts.at(3).ResolveReferences(s.catalog, s.odd, counter));
}

// The expected line is made by a function because the format file lies in a temporary folder whose
// path is known only once the samples exist. Lambdas without captures convert to the plain
// function pointer.
TEST(NetworkVariableTypes, AFormatFileWithoutFormatsSaysWhy) {
    quirram::CRecordingReport report;
    struct Case {
        const char* what;
        const char* content;  // null: no format file
        std::string (*line)(const std::string& fmt, const std::string& type);
    } const cases[] = {
        {"no format file", nullptr,
         [](const std::string& fmt, const std::string& type) {
             return "Warning: Cannot validate the formats of type " + type +
                    ": Cannot open format file " + fmt + ": No such file or directory.";
         }},
        // An empty file does not compile, and its listing says so.
        {"empty format file", "",
         [](const std::string& fmt, const std::string& type) {
             return "Warning: Cannot validate the formats of type " + type +
                    ": Compilation of format file failed. See the *.ls file, alongside to " + fmt +
                    ", for more details.";
         }},
        // A file that compiles and defines nothing for the type.
        {"formats of other types", "set program_id 80:0A:BC:00:00:00:00:00;\nUNVT_other: int;\n",
         [](const std::string& fmt, const std::string& type) {
             return "Warning: No format definition was found in " + fmt + " to match type " + type +
                    ".";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so that a format file written for one row cannot reach the
        // next.
        OddSamples s;
        const std::string fmt = s.odd.GetFormatter().GetFormatPath();
        // With null content nothing is written, and the row relies on the fixture having no format
        // file of its own, which SampleSet's copying passes over.
        if (c.content != nullptr) {
            testsupport::writeFile(fmt, c.content);
        }
        drf::CNvt& nvt = s.odd.nvts.at(1);
        // Drops what building the samples reported, so that only the warning from writing the
        // element is compared.
        report.lines.clear();
        elementText(nvt, s.odd);
        EXPECT_EQ(texts(report), std::vector<std::string>{c.line(fmt, nvt.GetName())});
    }
}

// The element keeps the raw limits, -32768 and 32767, beside the scaling, while the module test
// below expects them scaled. Name, comment and unit appear as ids only; their texts go to the
// separate strings element.
TEST(NetworkVariableTypes, ReportElementByteForByte) {
    quirram::CRecordingReport report;
    Samples s;
    report.lines.clear();
    std::string strings;
    EXPECT_EQ(elementText(s.standard.nvts.at(1), s.standard, &strings),
              "<nvt id=\"SNVT_amp\" idx=\"1\" stlp_std=\"yes\">\n"
              "<obsolete>no</obsolete>\n"
              "<size>2</size>\n"
              "<scalar>\n"
              "<nc-type>signed long</nc-type>\n"
              "<min>-32768</min>\n"
              "<max>32767</max>\n"
              "<scaling>\n"
              "<a>1</a>\n"
              "<b>-1</b>\n"
              "<c>0</c>\n"
              "<s>0.1</s>\n"
              "</scaling>\n"
              "</scalar>\n"
              "<name id=\"0-20\"/>\n"
              "<comment id=\"0-21\"/>\n"
              "<unit id=\"0-10\"/>\n"
              "<p-name>SNVT_amp</p-name>\n"
              "<formats>\n"
              "<format id=\"*SNVT_amp\">text(&quot;%f A&quot;)</format>\n"
              "<format id=\"SNVT_amp#mA\">text(&quot;%f mA&quot;, *1000)</format>\n"
              "</formats>\n"
              "</nvt>\n");
    EXPECT_EQ(strings,
              "<strings>\n"
              "<string id=\"0-20\">Current</string>\n"
              "<string id=\"0-21\">Electric current in tenths of an ampere.</string>\n"
              "<string id=\"0-10\">A</string>\n"
              "</strings>\n");
    // Both formats of the type pass their check without a warning.
    EXPECT_TRUE(report.lines.empty());
}

// The check runs while the element is written, so elementText is called for its warnings and its
// text is dropped. The rows are a type without formats, one whose format is refused for its base
// type, and one that gives no warning.
TEST(NetworkVariableTypes, FormatsAreCheckedOrTheirAbsenceReported) {
    quirram::CRecordingReport report;
    Samples s;
    const std::string fmt = s.standard.GetFormatter().GetFormatPath();
    struct Case {
        uint32_t index;
        std::vector<std::string> lines;
    } const cases[] = {
        {13,
         {"Warning: No format definition was found in " + fmt + " to match type SNVT_offset64."}},
        // The formats that apply are tried on a zero value of the type's size.
        {12,
         {"Warning: Format SNVT_count64 cannot be used with type SNVT_count64 (and test data "
          "that is 8 bytes of 0x00): Cannot retrieve format SNVT_count64# from format file " +
          fmt + ": illegal base type."}},
        {4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Without this, a row would also see the lines of the rows before it.
        report.lines.clear();
        elementText(s.standard.nvts.at(c.index), s.standard);
        EXPECT_EQ(texts(report), c.lines);
    }
}

// Resolution has already run in the constructor of Samples. What is checked is the way back:
// ResolveLink gives each referee the link of the item that refers to it.
TEST(NetworkVariableTypes, ResolutionLinksReferees) {
    Samples s;
    // SNVT_flow_point refers to SNVT_flow and SNVT_temp_f; SNVT_reading to SNVT_flow_point.
    std::string flow = elementText(s.standard.nvts.at(22), s.standard);
    // The match spans the whole refs element, so it also shows that there is exactly one referrer.
    // The check for SNVT_flow_point asks only that SNVT_reading is among them.
    EXPECT_NE(flow.find("<refs>\n<ref href=\"http://std.example/0000000000000000-0/nvs.xml\">"
                        "SNVT_flow_point</ref>\n</refs>\n"),
              std::string::npos);
    std::string point = elementText(s.standard.nvts.at(15), s.standard);
    EXPECT_NE(point.find("<ref href=\"http://std.example/0000000000000000-0/nvs.xml\">"
                         "SNVT_reading</ref>"),
              std::string::npos);
}

// The raw limits appear scaled here: with a factor of 0.1 and an offset of 0, -32768 becomes
// -3276.8 and 32767 becomes 3276.7. The set's path is spliced in because it depends on where the
// samples lie.
TEST(NetworkVariableTypes, ModuleByteForByte) {
    Samples s;
    Module m = moduleText(s.standard.nvts.at(1), s.standard);
    EXPECT_TRUE(m.ok);
    const std::string path = samplePath("standard/stdtypes.typ");
    EXPECT_EQ(m.text,
              "\"\"\"amp standard datapoint type, originally defined in resource file set\n" +
                  path +
                  ".  \"\"\"\n"
                  "\n"
                  "\n"
                  "import talvo.resources.base\n"
                  "from talvo.resources.standard import standard\n"
                  "\n"
                  "\n"
                  "class amp(talvo.resources.base.Scaled):\n"
                  "    \"\"\"amp standard datapoint type.  Current Electric current in tenths of "
                  "an\n"
                  "    ampere.  (A).\"\"\"\n"
                  "\n"
                  "    def __init__(self):\n"
                  "        super().__init__(\n"
                  "            size=2,\n"
                  "            signed=True,\n"
                  "            scaling=(0.1, 0),\n"
                  "            minimum=-3276.8,\n"
                  "            maximum=3276.7,\n"
                  "            scope=0,\n"
                  "            key=1\n"
                  "        )\n"
                  "        self._original_name = 'SNVT_amp'\n"
                  "        self._standard_datapoint_type = True\n"
                  "        self._definition = standard.add(self)\n"
                  "\n");
}

// The rows cover the four combinations of standard or user set and current or obsolete type, so
// neither line can depend on the other unnoticed.
TEST(NetworkVariableTypes, StandardAndObsoleteLines) {
    Samples s;
    struct Case {
        SampleSet* set;
        uint32_t index;
        bool standardLine;
        bool obsolete;
    } const cases[] = {
        {&s.standard, 4, true, false},
        {&s.standard, 19, true, true},
        {&s.hollen, 1, false, false},
        {&s.hollen, 6, false, true},
    };
    for (const Case& c : cases) {
        drf::CNvt& nvt = c.set->nvts.at(c.index);
        SCOPED_TRACE(nvt.GetName());
        Module m = moduleText(nvt, *c.set);
        EXPECT_EQ(m.text.find("self._standard_datapoint_type = True\n") != std::string::npos,
                  c.standardLine);
        EXPECT_EQ(m.text.find("self._mark_obsolete()\n") != std::string::npos, c.obsolete);
        // The note follows the blank that ends the first sentence, or the line break that the
        // docstring's wrapping put there (the path's length decides where lines break).
        static const std::regex note(R"(\.typ\.(  |\n)Note\s+this\s+resource)");
        // Wrapping may also break the line between the words of the note, so the pattern takes any
        // white space there.
        EXPECT_EQ(std::regex_search(m.text, note), c.obsolete);
    }
}

// HasScriptClass gives the answer in advance, without writing a module, and has to agree with what
// WriteScript then does. A default-constructed type has no class either.
TEST(NetworkVariableTypes, ArrayAsOutermostTypeHasNoClass) {
    Samples s;
    drf::CNvt& text = s.standard.nvts.at(8);
    EXPECT_FALSE(text.HasScriptClass());
    Module m = moduleText(text, s.standard);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.err, "\nNo outer weltor.\n");
    EXPECT_TRUE(s.standard.nvts.at(1).HasScriptClass());
    EXPECT_FALSE(drf::CNvt().HasScriptClass());
}

// Loading keeps hidden items in the maps, so at() finds them. The last check takes a visible
// property of the same set, which shows that the answer depends on the item and not on the set.
TEST(NetworkVariableTypes, HiddenTypesHaveNoClass) {
    quirram::CRecordingReport report;
    OddSamples s("", "faults");
    EXPECT_FALSE(s.odd.nvts.at(4).HasScriptClass());  // UNVT_hid~den
    EXPECT_FALSE(s.odd.cpts.at(2).HasScriptClass());  // UCPT_hid~den
    EXPECT_TRUE(s.odd.cpts.at(1).HasScriptClass());
}
