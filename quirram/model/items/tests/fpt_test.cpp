// Functional profiles: loads, members, key rules, report elements, resolution and classes.
#include <gtest/gtest.h>

#include "item_fixture.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/serpa/naming.h"

using namespace itemstest;

namespace {

// Writes the network variables as "index:name", then " |", then the properties as
// "index:name>target". The bar is written in any case, so a profile without members gives " |",
// the value expected of a failed load.
std::string memberNames(const drf::CFpt& fpt) {
    std::string out;
    for (const auto& [i, m] : fpt.GetNvMembers()) {
        out += (out.empty() ? "" : " ") + std::to_string(i) + ":" + m.GetName();
    }
    out += " |";
    for (const auto& [i, m] : fpt.GetCpMembers()) {
        out += " " + std::to_string(i) + ":" + m.GetName() + ">" + m.GetAppliesToName();
    }
    return out;
}

}  // namespace

// One constructor takes an index or a key, depending on its last argument, and another takes the
// name. Key 0 belongs to a real profile, SFPT_nodeObject, and is also what a failed load leaves
// behind; IsLoaded tells the two apart, the key can't. A failed profile has an empty name, where a
// failed enumeration has "*".
TEST(FunctionalProfiles, LoadByIndexKeyAndName) {
    ServiceOn service;
    quirram::CRecordingReport report;
    const std::string path = samplePath("standard/stdtypes.fpt");
    drf::CFptFile file(path);
    struct Case {
        uint32_t number;
        bool byKey;
        bool loaded;
        const char* name;
        uint32_t key;
        const char* principal;
        // A property that applies to no single variable shows the profile's name as its target, as
        // cpLimits does with SFPT_tempSensor.
        const char* members;
    } const cases[] = {
        {3, false, true, "SFPT_tempSensor", 3, "nvoTemp",
         "1:nvoTemp 2:nvoRaw | 1:cpSendPeriod>nvoTemp 2:cpOffset>nvoTemp "
         "3:cpLimits>SFPT_tempSensor"},
        {4, true, true, "SFPT_switch", 4, "nvoValue",
         "1:nviValue 2:nvoValue | 1:cpDefaultOutput>nvoValue"},
        {0, true, true, "SFPT_nodeObject", 0, "",
         "1:nviRequest 2:nvoStatus | 1:cpLocation>SFPT_nodeObject"},
        {6, false, false, "", 0, "", " |"},  // deleted
        {99, true, false, "", 0, "", " |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        drf::CFpt fpt(nullptr, file, c.number, c.byKey);
        EXPECT_EQ(fpt.IsLoaded(), c.loaded);
        EXPECT_EQ(fpt.GetName(), c.name);
        EXPECT_EQ(fpt.GetKey(), c.key);
        EXPECT_EQ(fpt.GetPrincipalName(), c.principal);
        EXPECT_EQ(memberNames(fpt), c.members);
    }
    drf::CFpt meter(nullptr, file, std::string("SFPT_meter"));
    EXPECT_TRUE(meter.IsLoaded());
    EXPECT_EQ(meter.GetIndex(), 8);
    EXPECT_EQ(meter.GetKey(), 8u);
    // The message says "with key" for a lookup by key, so 6 is to be read as an index and 99 as a
    // key.
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{
                  "Warning: Cannot load functional profile 6 from " + path + ": Item not found.",
                  "Warning: Cannot load functional profile with key 99 from " + path +
                      ": Item not found."}));
}

// An unreadable member does not fail the profile. It keeps its place with default data, so the
// members behind it keep their numbers.
TEST(FunctionalProfiles, MembersThatCannotBeReadKeepTheirDefaultsAndAreReported) {
    // The library holds names up to the member's name buffer: a longer one cannot be read.
    testsupport::TempDir dir;
    const std::string path = dir / "long.fpt";
    // Shared by both kinds of member: with their prefixes the names come to 203 and 202
    // characters, too long for the name buffer.
    const std::string name(200, 'x');
    testsupport::writeFile(
        path,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<profiles version=\"2.0\">\n"
        "  <head pid=\"80:0A:BC:00:00:00:00:00\" scope=\"3\" data=\"1.00\"/>\n"
        "  <fpt idx=\"1\" key=\"20001\" name=\"UFPT_long\">\n"
        "    <nv name=\"nvo" +
            name +
            "\" mandatory=\"1\" type=\"0:1\" dir=\"out\"/>\n"
            "    <nv name=\"nvoShort\" mandatory=\"1\" type=\"0:1\" dir=\"out\"/>\n"
            "    <cp name=\"cp" +
            name +
            "\" mandatory=\"0\" type=\"0:1\" applies=\"0\"/>\n"
            "  </fpt>\n"
            "</profiles>\n");
    quirram::CRecordingReport report;
    drf::CFptFile file(path);
    drf::CFpt fpt(nullptr, file, 1, false);
    EXPECT_TRUE(fpt.IsLoaded());
    // Two entries, because the unread first one is kept; nvoShort is therefore still number 2.
    EXPECT_EQ(fpt.GetNvMembers().size(), 2u);
    EXPECT_EQ(fpt.GetNvMembers().at(2).GetName(), "nvoShort");
    EXPECT_EQ(fpt.GetCpMembers().size(), 1u);
    // Network variables and properties are numbered apart, each from 1, so both lines speak of
    // member 1.
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{
                  "Warning: Cannot load network variable member 1 of functional profile 1 from " +
                      path + ": Truncated.",
                  "Warning: Cannot load configuration property member 1 of functional profile 1 "
                  "from " +
                      path + ": Truncated."}));
}

// Each case checks the getters and then the written element, which turns the service number into
// words: 3 gives "acknowledged", 1 gives "unacknowledged".
TEST(FunctionalProfiles, NetworkVariableMembers) {
    Samples s;
    struct Case {
        uint32_t key;
        uint32_t member;
        bool input;
        bool polled;
        uint32_t service;
        const char* dir;
        const char* serviceText;
    } const cases[] = {
        {0, 1, true, false, 0, "input", "any"},
        {0, 2, false, false, 3, "output", "acknowledged"},
        {3, 2, false, true, 1, "output", "unacknowledged"},
        {4, 2, false, false, 2, "output", "unacknowledged, repeated"},
    };
    for (const Case& c : cases) {
        // Packs key and member into one number: 302 is member 2 of the profile with key 3.
        SCOPED_TRACE(c.key * 100 + c.member);
        const drf::CFpt& fpt = s.standard.fpts.at(c.key);
        const drf::CFpt::CNvMember& m = fpt.GetNvMembers().at(c.member);
        EXPECT_EQ(m.IsInput(), c.input);
        EXPECT_EQ(m.IsPolled(), c.polled);
        EXPECT_EQ(m.GetService(), c.service);
        xml::CElement parent("f-nvs");
        xml::CElement strings("strings");
        m.WriteXml(s.standard, parent, strings, fpt.GetName(), nullptr, nullptr, nullptr);
        std::string text;
        parent.Write(text);
        // The text runs up to the closing tag, so direction and service must be the last children,
        // in this order.
        EXPECT_NE(text.find(std::string("<dir>") + c.dir + "</dir>\n<service>" + c.serviceText +
                            "</service>\n</f-nv>"),
                  std::string::npos)
            << text;
    }
}

// The same property data is checked in three forms: the texts of its getters, the flag lines of
// the module and the report element.
TEST(FunctionalProfiles, PropertyRestrictionsDimensionsAndFlagLines) {
    OddSamples s;
    const drf::CFpt& fpt = s.odd.fpts.at(20004);
    struct Case {
        uint32_t member;
        const char* restrictions;
        const char* array;
        const char* flags;  // the flag lines of the member's script
    } const cases[] = {
        {1, "", "not permitted", ""},
        {2, "constant", "required with dimension 4",
         "\n            flags=talvo.resources.base.PropertyFlags.CONST,\n"},
        {3, "device specific, constant", "permitted with dimension 1..8",
         "\n            flags=talvo.resources.base.PropertyFlags.DEVICE_SPECIFIC |\n"
         "                talvo.resources.base.PropertyFlags.CONST,\n"
         "            mandatory=False\n"},
        {4,
         "device specific, manufacturer specific, reset after modification, constant, modify "
         "when offline, modify when disabled",
         "errornous data (8..1)",
         "\n            flags=talvo.resources.base.PropertyFlags.DEVICE_SPECIFIC |\n"
         "                talvo.resources.base.PropertyFlags.MFG |\n"
         "                talvo.resources.base.PropertyFlags.RESET |\n"
         "                talvo.resources.base.PropertyFlags.CONST |\n"
         "                talvo.resources.base.PropertyFlags.OFFLINE |\n"
         "                talvo.resources.base.PropertyFlags.DISABLE,\n"
         "            mandatory=False\n"},
    };
    Module m = moduleText(s.odd.fpts.at(20004), s.odd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const drf::CFpt::CCpMember& member = fpt.GetCpMembers().at(c.member);
        EXPECT_EQ(member.GetRestrictionsText(), c.restrictions);
        // A minimum above the maximum does not fail: 1..8 reads as a permitted range, while 8..1
        // gives an error text in place of one.
        EXPECT_EQ(member.GetArrayText(), c.array);
        // An empty entry skips the search, which would find an empty string at position 0 in any
        // text.
        if (*c.flags != '\0') {
            EXPECT_NE(m.text.find(c.flags), std::string::npos);
        }
    }
    std::string text = elementText(s.odd.fpts.at(20004), s.odd);
    EXPECT_NE(text.find("<applies>UFPTmembers</applies>\n<restrictions>constant</restrictions>\n"
                        "<array>required with dimension 4</array>\n"),
              std::string::npos);
}

// Writing the report element is what triggers the key checks. The border is 20000: key 15 without
// inheritance is too low for a user's profile and 20001 with inheritance too high, while 20004
// without inheritance passes silently.
TEST(FunctionalProfiles, KeyRules) {
    quirram::CRecordingReport report;
    OddSamples s;
    struct Case {
        uint32_t key;
        std::vector<std::string> lines;
    } const cases[] = {
        {15,
         {"Warning: Functional profile UFPTsmallKey uses key 15, without using inheritance. "
          "Consider inheriting rather than overriding, or adjust the FPT key to a value >= "
          "20000."}},
        // The key is printed as a number.
        {20001,
         {"Warning: Functional profile UFPTinherits uses key 20001 and inheritance. You cannot "
          "inherit from a UFPT; consider correcting the inheritance preference, or indicate the "
          "correct SFPT to inherit from by setting the key to < 20000."}},
        {20002,
         {"Warning: Standard functional profile SFPTuserKey specifies key 20002, which is within "
          "the range of FPT keys defined for user-defined profiles. Consider correcting the key "
          "to < 20000."}},
        {20003,
         {"Warning: Functional profile member UFPTnoPrincipal::cpShare implements a "
          "configuration propery SCPT_setpointShare, which is of an inheriting type, applying "
          "to the entire profile. However, the functional profile does not implement a "
          "principal NV from which this CP could inherit its type. "}},
        {20004, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Loading the samples and the previous case have left lines in the recorder; without the
        // clearing they would count for this case.
        report.lines.clear();
        elementText(s.odd.fpts.at(c.key), s.odd);
        EXPECT_EQ(texts(report), c.lines);
        for (const auto& line : report.lines) {
            EXPECT_EQ(line.level, 1);
        }
    }
    // Standard profiles below 20000 keep quiet, inheriting or not.
    report.lines.clear();
    // Calls the check by itself, so a line left here could only come from the key rules and not
    // from writing an element.
    for (auto& [key, fpt] : s.standard.fpts) {
        fpt.CheckKeyRules();
    }
    EXPECT_EQ(texts(report), std::vector<std::string>{});
}

TEST(FunctionalProfiles, FailedReferencesAreReportedAndTheMembersKept) {
    // Has to be declared before the samples: references are resolved while they are built, and the
    // lines compared first come from that.
    quirram::CRecordingReport report;
    OddSamples s;
    // The profile logs its inherited profile; a member's reference is the catalog's to log.
    EXPECT_EQ(texts(report),
              (std::vector<std::string>{
                  "Warning: ascii has a suspicious minimum value of 0. This value looks like it "
                  "could have remained unedited following a previous change of the numeric type "
                  "for this datum.",
                  "Warning: ascii has a suspicious minimum value of 0. This value looks like it "
                  "could have remained unedited following a previous change of the numeric type "
                  "for this datum.",
                  "Warning: Cannot resolve 'applies to' information: UFPTmembers::cpLost applies "
                  "to NV with index 9, no such NV found",
                  "Warning: Fail to resolve reference for UFPTinherits to 0:20001: no such "
                  "referee"}));
    drf::CFpt& fpt = s.odd.fpts.at(20004);
    // Six entries remain although some of them point to a missing type or variable; cpLost, for
    // one, applies to network variable 9, which is not there.
    EXPECT_EQ(fpt.GetCpMembers().size(), 6u);
    std::string text = elementText(fpt, s.odd);
    // An unresolved type is written as a name ending in "xxx" with no href, since there is no
    // entry to link to.
    EXPECT_NE(text.find("<f-cp id=\"cpUnknownType\" idx=\"6\">\n<member>6</member>\n"
                        "<mandatory>no</mandatory>\n<ref>SCPT_xxx</ref>\n"),
              std::string::npos);
    EXPECT_NE(text.find("<f-nv id=\"nviUntyped\" idx=\"2\">\n<member>2</member>\n"
                        "<mandatory>no</mandatory>\n<ref>SNVT_xxx</ref>\n"),
              std::string::npos);
    EXPECT_NE(text.find("<f-nv id=\"nvoLost\" idx=\"4\">\n<member>4</member>\n"
                        "<mandatory>no</mandatory>\n<ref>SNVT_xxx</ref>\n"),
              std::string::npos);
    Module m = moduleText(fpt, s.odd);
    // A property for a missing network variable stays at the profile; one without a type takes
    // the placeholder class instead of an import of a module that is not there.
    EXPECT_NE(m.text.find("        self.properties['cpLost'] = "), std::string::npos);
    EXPECT_NE(m.text.find("            name='cpUnknownType',\n            profile=self,\n"
                          "            number=6,\n"
                          "            datatype=talvo.resources.base.xxx,\n"),
              std::string::npos);
    EXPECT_EQ(m.text.find("import talvo.resources.properties._location"), std::string::npos);
    EXPECT_NE(m.text.find("            name='nvoLost',\n            profile=self,\n"
                          "            number=4,\n"
                          "            datatype=talvo.resources.base.xxx,\n"),
              std::string::npos);
    // The property of member 3 stands in that member's block, not at the profile.
    EXPECT_NE(m.text.find("            properties={\n                'cpNone':\n"),
              std::string::npos);
    EXPECT_EQ(m.text.find("self.properties['cpNone']"), std::string::npos);
}

TEST(FunctionalProfiles, InheritingProfileByteForByte) {
    quirram::CRecordingReport report;
    Samples s;
    // The map is keyed by profile key: key 4 finds the profile whose index is 3.
    drf::CFpt& fpt = s.hollen.fpts.at(4);
    ASSERT_NE(fpt.GetInheritedProfile(), nullptr);
    // Compares addresses: the link leads to the standard set's own entry of the same key, not to a
    // copy, so that entry must not go away while the link is in use.
    EXPECT_EQ(fpt.GetInheritedProfile(), &s.standard.fpts.at(4));
    std::string strings;
    // The profile's own property cpStroke is written in full, while the inherited side is just a
    // link to the standard profile, whose members are not repeated.
    EXPECT_EQ(elementText(fpt, s.hollen, &strings),
              "<fpt id=\"SFPT_switch\" idx=\"3\" key=\"4\" stlp_std=\"yes\">\n"
              "<obsolete>no</obsolete>\n"
              "<inheriting>\n"
              "\tyes\n"
              "<ref href=\"http://std.example/0000000000000000-0/fps.xml\">SFPT_switch</ref>\n"
              "</inheriting>\n"
              "<name id=\"3-53\"/>\n"
              "<f-cps>\n"
              "<f-cp id=\"cpStroke\" idx=\"1\">\n"
              "<member>1</member>\n"
              "<mandatory>no</mandatory>\n"
              "<ref href=\"http://reports.example/8001230000000000-3/cps.xml\">UCPT_valveStroke"
              "</ref>\n"
              "<applies>SFPT_switch</applies>\n"
              "<array>not permitted</array>\n"
              "</f-cp>\n"
              "</f-cps>\n"
              "</fpt>\n");
    Module m = moduleText(fpt, s.hollen);
    EXPECT_TRUE(m.ok);
    const std::string path = samplePath("hollen/hollen.typ");
    // Derived class and base are both called _switch, so the base is named through its full module
    // path. super().__init__() gets no arguments, as key and principal come from the base, and the
    // scope is then set to 3. finalize() comes last, after the property has been added. The prefix
    // SFPT is dropped from the class name but kept in _original_name.
    EXPECT_EQ(m.text,
              "\"\"\"_switch userdefined profile, originally defined in resource file set\n" +
                  path +
                  ".\"\"\"\n"
                  "\n"
                  "\n"
                  "import talvo.resources.base\n"
                  "from P8001230000000000_3.userdefined import userdefined\n"
                  "import talvo.resources.profiles._switch\n"
                  "import P8001230000000000_3.properties._valveStroke\n"
                  "\n"
                  "\n"
                  "class _switch(talvo.resources.profiles._switch._switch):\n"
                  "    \"\"\"_switch userdefined profile.  Hollen switch.  \"\"\"\n"
                  "\n"
                  "    def __init__(self):\n"
                  "        super().__init__()\n"
                  "        self._override_scope(3)\n"
                  "        self.properties['cpStroke'] = "
                  "talvo.resources.base.Profile.PropertyMember(\n"
                  "            doc=\"\"\" \"\"\",\n"
                  "            name='cpStroke',\n"
                  "            profile=self,\n"
                  "            number=1,\n"
                  "            datatype=P8001230000000000_3.properties._valveStroke._valveStroke,\n"
                  "            mandatory=False\n"
                  "        )\n"
                  "        self._original_name = 'SFPT_switch'\n"
                  "        self._definition = userdefined.add(self)\n"
                  "        self.finalize()\n");
}

TEST(FunctionalProfiles, PrincipalAndObsoleteInTheClass) {
    OddSamples s("/sets/odd.typ");
    // A profile that doesn't inherit passes its key, scope and principal to the base class itself,
    // unlike an inheriting one, which calls super().__init__() with nothing.
    Module members = moduleText(s.odd.fpts.at(20004), s.odd);
    EXPECT_NE(members.text.find("        super().__init__(\n            key=20004,\n"
                                "            scope=3,\n            principal='nvoA'\n        )\n"),
              std::string::npos);
    Module old = moduleText(s.odd.fpts.at(20006), s.odd);
    // The obsolete note is joined directly to the full stop after the path, with no space.
    EXPECT_NE(old.text.find("\n/sets/odd.typ.Note this resource is marked as obsolete."),
              std::string::npos);
    EXPECT_NE(old.text.find("        self._original_name = 'class_'\n"
                            "        self._mark_obsolete()\n"),
              std::string::npos);
    // A member named like a built-in is renamed where the class uses it.
    EXPECT_NE(old.text.find("self.datapoints['print_'] = "), std::string::npos);
}

TEST(FunctionalProfiles, HiddenProfilesLoadNoMembersAndWriteNothing) {
    OddSamples s;
    drf::CFpt& hidden = s.odd.fpts.at(20005);
    EXPECT_TRUE(hidden.IsHidden());
    // The profile counts as hidden, but it holds no members. So there is nothing to resolve, and
    // ResolveReferences below succeeds.
    EXPECT_TRUE(hidden.GetNvMembers().empty());
    EXPECT_EQ(elementText(hidden, s.odd), "");
    uint32_t counter = 0;
    EXPECT_TRUE(hidden.ResolveReferences(s.catalog, s.odd, counter));
}

TEST(FunctionalProfiles, MemberValuesUseTheFormatsOfTheSetThatHoldsTheirType) {
    quirram::CRecordingReport report;
    OddSamples s;
    // Drops the lines from loading the samples, since only those from writing the two elements are
    // examined at the end.
    report.lines.clear();
    // The odd set has no format file; its members' standard types are formatted by the
    // standard set's formatter, an inheriting property type by none.
    std::string members = elementText(s.odd.fpts.at(20004), s.odd);
    // The limits come out with their unit, as "0.0 A" and "10.0 A", which shows the standard
    // formatter at work although the profile belongs to the odd set.
    EXPECT_NE(members.find("<ref href=\"http://std.example/0000000000000000-0/nvs.xml\">SNVT_amp"
                           "</ref>\n<min>0.0 A</min>\n<max>10.0 A</max>\n"),
              std::string::npos);
    std::string share = elementText(s.odd.fpts.at(20003), s.odd);
    // No formatter applies here: the type inherits and the profile has no principal to inherit
    // from, so the default stays in its plain digits, "05".
    EXPECT_NE(share.find("SCPT_setpointShare</ref>\n<default>05</default>\n"), std::string::npos);
    // Other lines are to be expected, such as the key rule warning about cpShare, so the list is
    // searched for format failures and not compared with an empty one.
    for (const auto& line : report.lines) {
        EXPECT_EQ(line.text.find("Cannot format"), std::string::npos) << line.text;
    }
}

TEST(FunctionalProfiles, TheNewestCatalogIsTheOneRegisteredLast) {
    SampleCatalog first;
    EXPECT_EQ(drf::GetNewestCatalog(), &first);
    {
        // The inner block limits the life of this catalog. When it ends, the catalog is no longer
        // registered and the one before it is the newest again.
        SampleCatalog second;
        EXPECT_EQ(drf::GetNewestCatalog(), &second);
    }
    EXPECT_EQ(drf::GetNewestCatalog(), &first);
}

TEST(FunctionalProfiles, MembersWhoseTypeGetsNoModuleTakeThePlaceholder) {
    quirram::CRecordingReport report;
    serpa::CGeneratorRun run;
    OddSamples s("", "faults");
    Module m = moduleText(s.odd.fpts.at(20001), s.odd);
    // The checks below take pieces out of the text, so a failed module stops the test here and
    // shows its errors.
    ASSERT_TRUE(m.ok) << m.err;
    // An array as outermost type (nvoText) and hidden types (nvoHidden, cpHidden) get no module.
    for (const char* name : {"nvoText", "nvoHidden", "cpHidden", "cpHiddenOnNv"}) {
        SCOPED_TRACE(name);
        size_t at = m.text.find(std::string("name='") + name + "',");
        // Stops here if the name is absent: with npos as its start the next search would fail too,
        // and substr would throw.
        ASSERT_NE(at, std::string::npos);
        // Searching onwards from the name gives this member's type, because within a block the
        // name stands before the datatype.
        size_t type = m.text.find("datatype=", at);
        EXPECT_EQ(m.text.substr(type, m.text.find('\n', type) - type),
                  "datatype=talvo.resources.base.xxx,");
    }
    // Neither of these texts may appear anywhere in the module, an import line included.
    EXPECT_EQ(m.text.find("hid_den"), std::string::npos);
    EXPECT_EQ(m.text.find("str_asc"), std::string::npos);
    // An unnamed property is keyed by the name it is given.
    EXPECT_NE(m.text.find("                'item_0':\n"
                          "                talvo.resources.base.Profile.PropertyMember(\n"
                          "                    doc=\"\"\" \"\"\",\n"
                          "                    name='item_0',\n"),
              std::string::npos)
        << m.text;
    // The unnamed property checked before sits in the block of a network variable, this one at the
    // profile itself; they are named item_0 and item_1, so the names stay apart.
    EXPECT_NE(m.text.find("        self.properties['item_1'] = "
                          "talvo.resources.base.Profile.PropertyMember(\n"
                          "            doc=\"\"\" \"\"\",\n"
                          "            name='item_1',\n"),
              std::string::npos)
        << m.text;
}

TEST(FunctionalProfiles, AnInheritedProfileWithoutAModuleGivesTheBaseClass) {
    quirram::CRecordingReport report;
    serpa::CGeneratorRun run;
    OddSamples s("", "faults", "faults-std");
    struct Case {
        uint32_t key;
        const char* classLine;
        const char* import;  // the inherited class's module, or null
    };
    const Case cases[] = {
        // The standard profile of key 9 is hidden: it gets no module to import.
        {9, "class _inheritsHidden(talvo.resources.base.Profile):", nullptr},
        {10, "class _inheritsShown(talvo.resources.profiles._shown._shown):",
         "import talvo.resources.profiles._shown\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const drf::CFpt& profile = s.odd.fpts.at(c.key);
        // The link is there in both cases, even to the hidden profile. It is the lack of a module
        // that changes the base class, and HasScriptClass tells whether a profile has one.
        ASSERT_NE(profile.GetInheritedProfile(), nullptr);
        Module m = moduleText(s.odd.fpts.at(c.key), s.odd);
        ASSERT_TRUE(m.ok) << m.err;
        EXPECT_NE(m.text.find(c.classLine), std::string::npos) << m.text;
        // The first import of a standard profile must be the expected one; for null both sides are
        // npos, so there must be none.
        EXPECT_EQ(m.text.find("import talvo.resources.profiles."),
                  c.import != nullptr ? m.text.find(c.import) : std::string::npos)
            << m.text;
        // Still written as an inheriting profile.
        EXPECT_NE(m.text.find("        super().__init__()\n"
                              "        self._override_scope(3)\n"),
                  std::string::npos)
            << m.text;
    }
    EXPECT_FALSE(s.standard.fpts.at(9).HasScriptClass());
    EXPECT_TRUE(s.standard.fpts.at(10).HasScriptClass());
}

// Characters that can't stand in a name are replaced, so different members can end up alike; a
// later one then gets "_2". nvo-A takes nvo_A, so the real nvo_A becomes nvo_A_2, and the real
// nvo_A_2 has to move on to nvo_A_2_2. Without this a later entry would overwrite an earlier one
// in the dictionary.
TEST(FunctionalProfiles, MembersWhoseNamesMendAlikeKeepAnEntryEach) {
    quirram::CRecordingReport report;
    serpa::CGeneratorRun run;
    OddSamples s("", "faults");
    Module m = moduleText(s.odd.fpts.at(20003), s.odd);
    ASSERT_TRUE(m.ok) << m.err;
    // Each entry's key and the member's name, in the order of the members.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"self.datapoints['nvo_A'] = ", "nvo_A"},          // nvo-A
        {"'cpY_1':", "cpY_1"},                             // cpY-1, on nvo-A
        {"'cpY_1_2':", "cpY_1_2"},                         // cpY_1, on nvo-A
        {"self.datapoints['nvo_A_2'] = ", "nvo_A_2"},      // nvo_A
        {"self.datapoints['nvoB'] = ", "nvoB"},            // nvoB[1]
        {"self.datapoints['nvoB_2'] = ", "nvoB_2"},        // nvoB[2]
        {"self.datapoints['nvo_A_2_2'] = ", "nvo_A_2_2"},  // nvo_A_2
        {"self.datapoints['nvoCaf_'] = ", "nvoCaf_"},
        {"self.properties['cp_X'] = ", "cp_X"},      // cp-X
        {"self.properties['cp_X_2'] = ", "cp_X_2"},  // cp_X
    };
    size_t at = 0;
    for (const auto& [entry, name] : entries) {
        SCOPED_TRACE(entry);
        // The search goes on from the last hit, so the entries must appear in the listed order,
        // with the properties of nvo-A ahead of the next variable. The closing quote in "'cpY_1':"
        // keeps it from matching 'cpY_1_2'.
        at = m.text.find(entry, at);
        ASSERT_NE(at, std::string::npos) << m.text;
        // The first name after the entry is its own, and it must agree with the key.
        size_t named = m.text.find("name='", at);
        EXPECT_EQ(m.text.substr(named, m.text.find('\n', named) - named), "name='" + name + "',");
    }
}
