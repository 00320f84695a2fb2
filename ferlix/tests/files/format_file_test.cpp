// Tests of format files: groups by type, lookups by name and by index, the sample files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "engine_locale.h"
#include "ferlix/compiler/compile.h"
#include "ferlix/fmt_text.h"
#include "files_fixture.h"
#include "format_choice.h"
#include "format_file_builder.h"

namespace {

using files_test::SamplesTest;
namespace fs = std::filesystem;

// Reads the names in the group's own order and keeps repeats, so a comparison with an expected
// vector checks both the order and how often an equal name occurs.
std::vector<std::string> Names(const fmtTypeGroup& group) {
    std::vector<std::string> names;
    for (const fmtTypeGroup::Node& node : group.Formats()) {
        names.push_back(node.spec->GetFormatName().str());
    }
    return names;
}

// Copies the list into a plain vector, so that whole lists can be compared with one EXPECT_EQ and
// printed when they differ.
std::vector<std::string> Strings(const fmtStringVector& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        out.push_back(list[i]);
    }
    return out;
}

// Counts what the compiler hands out, to compare with what the file keeps.
class CountingBuilder : public ferlix::compiler::FormatBuilder {
public:
    // The program ID and selector are dropped because only the names are compared with the file.
    void setProgramId(const ferlix::compiler::ProgramId&) override {}
    void setSelector(int32_t) override {}
    // A multiset counts an equal name as often as it arrives. GetSpecCount counts repeats as well,
    // so with a plain set the two numbers would differ for a file that defines one name twice.
    void addFormat(ferlix::compiler::FormatDraft&& f) override { names.insert(f.name); }
    std::multiset<std::string> names;
};

// Each helper gives a file built on the fixture's manager, which it receives by reference. The
// test body owns the file through a local pointer, so the file is gone before TearDown resets the
// manager.
class FormatFileTest : public SamplesTest {
protected:
    // The standard sample compiled against its type file.
    std::unique_ptr<fmtFile> Standard() {
        auto file = std::make_unique<fmtFile>(9, *manager);
        auto result = ferlix::CompileFormatFile(Path("standard/stdtypes.fmt"), *file);
        // EXPECT is used because ASSERT can't return from a function that gives a value. A failed
        // compile prints its listing and the test goes on with whatever the file holds.
        EXPECT_TRUE(result.ok) << result.listing;
        file->SetFormatFileName(Path("standard/stdtypes.fmt").c_str());
        // Compiling needs no type file, but binding does: a lookup by name or index reads the type
        // from here, and without a usable path it fails with a code.
        file->SetTypeFileName(Path("standard/stdtypes.typ").c_str());
        return file;
    }
    // The formats bind against the standard type file whatever the text says. A test that only
    // looks at groups can use any type name, while one that creates a spec needs a type which that
    // file defines.
    std::unique_ptr<fmtFile> FromText(const std::string& text) {
        auto file = std::make_unique<fmtFile>(9, *manager);
        auto result = ferlix::CompileFormatText(text, *file);
        EXPECT_TRUE(result.ok) << result.listing;
        file->SetTypeFileName(Path("standard/stdtypes.typ").c_str());
        return file;
    }
};

TEST_F(FormatFileTest, VariantsOfATypeShareOneGroupInNameOrder) {
    // The formats arrive as US, plain, SI, so the expected order can't come from arrival. The
    // plain name sorts first as a prefix of the others, then "SI" before "US".
    auto file = FromText(
        "SNVT_temp_f#US: text(\"%f F\");\n"
        "SNVT_temp_f: text(\"%f\");\n"
        "SNVT_temp_f#SI: text(\"%f C\");\n"
        "SNVT_amp: int;\n");
    // The part before "#" is the group's key: three variants share SNVT_temp_f and SNVT_amp stands
    // alone, which makes two groups for four specs.
    ASSERT_EQ(file->GetTypeGroups().size(), 2u);
    const fmtTypeGroup& group = file->GetTypeGroups().at("SNVT_temp_f");
    EXPECT_EQ(Names(group),
              (std::vector<std::string>{"SNVT_temp_f", "SNVT_temp_f#SI", "SNVT_temp_f#US"}));
    EXPECT_EQ(group.Default(), nullptr);
    EXPECT_EQ(file->GetSpecCount(), 4u);
}

TEST_F(FormatFileTest, MarksSetTheGroupDefaults) {
    // Covers both marks: "*" sets the group's default, "+" a default for SI or US. The "+" on
    // SNVT_temp#other comes after the other two and must displace neither of them, and the last
    // SNVT_temp#SI has no mark at all.
    auto file = FromText(
        "*SNVT_amp: int;\n"
        "*SNVT_amp#mA: real;\n"
        "+SNVT_temp#US: int;\n"
        "+SNVT_temp#SI: int;\n"
        "+SNVT_temp#other: int;\n"
        "SNVT_temp#SI: real;\n");
    const fmtTypeGroup& amp = file->GetTypeGroups().at("SNVT_amp");
    // The second "*" replaces the first.
    ASSERT_NE(amp.Default(), nullptr);
    EXPECT_EQ(amp.Default()->spec->GetFormatName().str(), "SNVT_amp#mA");
    const fmtTypeGroup& temp = file->GetTypeGroups().at("SNVT_temp");
    ASSERT_NE(temp.SiDefault(), nullptr);
    ASSERT_NE(temp.UsDefault(), nullptr);
    // Two formats are named SNVT_temp#SI, so the name alone would prove nothing. The marked one is
    // int and the unmarked one real, and the kind shows that the mark stayed with its own format.
    EXPECT_EQ(temp.SiDefault()->spec->GetFormatType(), FMT_INT);
    EXPECT_EQ(temp.UsDefault()->spec->GetFormatName().str(), "SNVT_temp#US");
    // An equal name goes after the one already there.
    EXPECT_EQ(Names(temp), (std::vector<std::string>{"SNVT_temp#SI", "SNVT_temp#SI", "SNVT_temp#US",
                                                     "SNVT_temp#other"}));
    EXPECT_EQ(temp.Formats().front().spec->GetFormatType(), FMT_INT);
}

TEST_F(FormatFileTest, SpecsCarryTheFilesProgramIdAndSelector) {
    auto file = FromText(
        "set program_id 80:01:23:00:00:00:00:00;\nset selector MANUFACTURER;\n"
        "UNVT_x: int;\n");
    const unsigned char pid[8] = {0x80, 0x01, 0x23, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(file->GetProgramId(), pid, 8), 0);
    EXPECT_EQ(file->GetProgramSelector(), PIDM_MANUFACTURER);
    // This refers to the file's own spec, not to a copy, and is valid only as long as the file is.
    // No lookup has run, so the ID and selector must have reached the spec while the file was
    // built.
    const fmtSpec& spec = *file->GetTypeGroups().at("UNVT_x").Formats().front().spec;
    EXPECT_EQ(std::memcmp(spec.GetProgramId(), pid, 8), 0);
    EXPECT_EQ(spec.GetProgramIdMode(), PIDM_MANUFACTURER);
}

TEST_F(FormatFileTest, ProgramIdText) {
    struct Case {
        const char* text;
        iFmtCode code;
    };
    // A valid text has exactly eight hexadecimal parts, each fitting in a byte. One digit is
    // enough and either case will do. Seven parts, nine parts, 1FF and a letter that is no hex
    // digit are refused.
    const Case cases[] = {
        {"90:0:a:FF:1:2:3:4", FMT_OK},
        {"90:00:00:00:00:00:00", FMT_INVALID_PROGRAM_ID},
        {"1FF:0:0:0:0:0:0:0", FMT_INVALID_PROGRAM_ID},
        {"x", FMT_INVALID_PROGRAM_ID},
        {"90:00:00:00:00:00:00:00:00", FMT_INVALID_PROGRAM_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fmtFile file(9, *manager);
        const unsigned char before[8] = {};
        EXPECT_EQ(file.SetProgramIdText(c.text), c.code);
        if (c.code != FMT_OK) {
            // A refused text must change nothing, even where its beginning could be read: after
            // the text with seven parts, the first byte must not have become 0x90.
            EXPECT_EQ(std::memcmp(file.GetProgramId(), before, 8), 0);
        }
    }
    fmtFile file(9, *manager);
    ASSERT_EQ(file.SetProgramIdText("90:0:a:FF:1:2:3:4"), FMT_OK);
    const unsigned char want[8] = {0x90, 0, 0x0a, 0xff, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(file.GetProgramId(), want, 8), 0);
}

TEST_F(FormatFileTest, FindsFormatsByName) {
    auto file = Standard();
    struct Case {
        const char* asked;
        iFmtCode code;
        const char* found;
    };
    // A bare type name asks for the group's choice, while a trailing "#" asks for the format of
    // exactly that name, so SNVT_temp_f gives the SI variant and "SNVT_temp_f#" the plain one. A
    // leading "#", ID and bracketed selector are passed over up to the dot, and such a prefix with
    // no name after it finds nothing.
    const Case cases[] = {
        {"SNVT_temp_f#", FMT_OK, "SNVT_temp_f"},
        {"SNVT_temp_f", FMT_OK, "SNVT_temp_f#SI"},  // the choice under SI
        {"SNVT_temp_f#US", FMT_OK, "SNVT_temp_f#US"},
        {"#8000000000000000[0].SNVT_temp_f#US", FMT_OK, "SNVT_temp_f#US"},
        {"SNVT_amp", FMT_OK, "SNVT_amp"},  // marked "*"
        {"SNVT_temp_f#XX", FMT_FORMAT_NOT_FOUND, nullptr},
        {"SNVT_nothing", FMT_FORMAT_NOT_FOUND, nullptr},
        {"", FMT_FORMAT_NOT_FOUND, nullptr},
        {"#8000000000000000[0]", FMT_FORMAT_NOT_FOUND, nullptr},
        {"SCPT_limitHigh#US", FMT_OK, "SCPT_limitHigh#US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // A new pointer for each case, so that a spec from the case before can't be taken for the
        // result of a failed lookup.
        std::unique_ptr<fmtSpec> spec;
        EXPECT_EQ(file->CreateFormatSpec(c.asked, &spec), c.code);
        if (c.found == nullptr) {
            EXPECT_EQ(spec, nullptr);
            continue;
        }
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->GetFormatName().str(), c.found);
    }
}

TEST_F(FormatFileTest, ChoiceFollowsTheMeasurementSystem) {
    auto file = Standard();
    std::unique_ptr<fmtSpec> spec;
    // The measurement system belongs to settings shared by the whole engine, not to the file. The
    // file was built under SI and must still answer for US, so the choice can't be fixed when the
    // file is compiled.
    files_test::UseMeasurement("1");
    ASSERT_EQ(file->CreateFormatSpec("SNVT_temp_f", &spec), FMT_OK);
    EXPECT_EQ(spec->GetFormatName().str(), "SNVT_temp_f#US");
    EXPECT_TRUE(spec->isDefault());  // the group's choice is default in its own right
    ASSERT_EQ(file->CreateFormatSpec("SNVT_temp_f#SI", &spec), FMT_OK);
    // A format asked for by its full name is default only if it is also the group's present
    // choice. Under US that is the US variant, so the SI one says no.
    EXPECT_FALSE(spec->isDefault());
    files_test::UseMeasurement("0");
    // Index 2 is SNVT_temp_f in the standard type file. The lookup by index must follow the switch
    // back to SI just as the lookup by name does.
    ASSERT_EQ(file->CreateFormatSpec(2, true, &spec), FMT_OK);
    EXPECT_EQ(spec->GetFormatName().str(), "SNVT_temp_f#SI");
}

// Types asked for by index in any order, again and after a lookup by name, give their own
// formats each time: once bound, a type is found by its index without a new binding.
TEST_F(FormatFileTest, LookupsByIndexInAnyOrder) {
    auto file = Standard();
    std::unique_ptr<fmtSpec> spec;
    // Binds one type by name first. Index 5 below asks for the same type, which covers the path
    // from a binding by name to a lookup by index.
    ASSERT_EQ(file->CreateFormatSpec("SNVT_lev_percent", &spec), FMT_OK);
    // Each of the six types is asked for twice, the second time in another order. An index
    // remembered for the wrong type would show up as a wrong name in the second half.
    const std::pair<int, const char*> asked[] = {
        {10, "SNVT_elapsed_sec"}, {4, "SNVT_count"},        {17, "SNVT_hvac_mode"},
        {1, "SNVT_amp"},          {6, "SNVT_switch_state"}, {5, "SNVT_lev_percent"},
        {4, "SNVT_count"},        {10, "SNVT_elapsed_sec"}, {1, "SNVT_amp"},
        {17, "SNVT_hvac_mode"},   {5, "SNVT_lev_percent"},  {6, "SNVT_switch_state"},
    };
    for (const auto& [index, type] : asked) {
        SCOPED_TRACE(index);
        spec.reset();
        ASSERT_EQ(file->CreateFormatSpec(index, true, &spec), FMT_OK);
        // Only the type is compared, since which variant comes back is a matter of the choice,
        // tested elsewhere.
        EXPECT_EQ(spec->GetFormatName().TypeName(), type);
    }
}

// The choice by marks and measurement system, asked for by the type name alone and seen first
// in the type's list.
TEST_F(FormatFileTest, ChoiceByMarksAndMeasurement) {
    struct Case {
        const char* what;
        const char* text;
        const char* measure;
        const char* chosen;
    };
    // The cases go down the order of precedence. "*" wins over everything, then the "+" mark of
    // the system in use. With a mark for the other system only, that marked format is passed over:
    // the fifth case takes the unmarked SNVT_temp#US and the sixth SNVT_temp#a. With no marks the
    // first in name order wins, though it arrived second.
    const Case cases[] = {
        {"only format", "SNVT_temp#b: int;\n", "1", "SNVT_temp#b"},
        {"default beats SI mark", "SNVT_temp#a: int;\n*SNVT_temp#b: int;\n+SNVT_temp#SI: int;\n",
         "0", "SNVT_temp#b"},
        {"US mark", "+SNVT_temp#SI: int;\n+SNVT_temp#US: int;\nSNVT_temp#a: int;\n", "1",
         "SNVT_temp#US"},
        {"SI mark", "+SNVT_temp#SI: int;\n+SNVT_temp#US: int;\nSNVT_temp#a: int;\n", "0",
         "SNVT_temp#SI"},
        {"SI mark only, US wanted", "+SNVT_temp#SI: int;\nSNVT_temp#US: int;\n", "1",
         "SNVT_temp#US"},
        {"US mark only, SI wanted", "SNVT_temp#a: int;\n+SNVT_temp#US: int;\n", "0", "SNVT_temp#a"},
        {"no marks", "SNVT_temp#b: int;\nSNVT_temp#a: int;\n", "0", "SNVT_temp#a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files_test::UseMeasurement(c.measure);
        auto file = FromText(c.text);
        std::unique_ptr<fmtSpec> spec;
        ASSERT_EQ(file->CreateFormatSpec("SNVT_temp", &spec), FMT_OK);
        EXPECT_EQ(spec->GetFormatName().str(), c.chosen);
        EXPECT_TRUE(spec->isDefault());
        // The same format asked for by its full name must also report itself as default, because
        // it is the group's choice at this moment.
        ASSERT_EQ(file->CreateFormatSpec(c.chosen, &spec), FMT_OK);
        EXPECT_TRUE(spec->isDefault());
        std::unique_ptr<fmtStringVector> list;
        ASSERT_EQ(file->GetFormatListForType("SNVT_temp", &list), FMT_OK);
        // The list is in name order except that the choice is moved to the front. In the second
        // case name order alone would begin with SNVT_temp#SI, but SNVT_temp#b has to lead.
        EXPECT_EQ(Strings(*list).front(), c.chosen);
    }
    // The settings outlive the test, so SI is put back for whatever runs next. Tests on this
    // fixture don't depend on it, because SetUp sets SI as well.
    files_test::UseMeasurement("0");
}

// One file asked again and again while the settings change between the questions: each answer
// follows the settings of its own moment, weights, measurement system and preferred formats.
TEST_F(FormatFileTest, ChoiceFollowsSettingsChangedBetweenLookups) {
    // No format carries a mark, so the choice rests on the settings alone. Two SI variants are
    // needed to let a preference decide between formats of the same measurement system.
    auto file =
        FromText("SNVT_temp#SI_bar: int;\nSNVT_temp#SI_kPa: int;\nSNVT_temp#US_psi: int;\n");
    // Gives an empty string when the lookup fails, so the comparison in the loop reports the step
    // instead of reading through a null pointer.
    auto choose = [&file]() {
        std::unique_ptr<fmtSpec> spec;
        EXPECT_EQ(file->CreateFormatSpec("SNVT_temp", &spec), FMT_OK);
        return spec ? spec->GetFormatName().str() : std::string();
    };
    // The preferences of settings of the test's own, made current.
    auto preferences = [](const std::string& list) {
        fmtLocaleSettingsList& settings = ferlix::EngineLocaleSettings();
        fmtLocaleSettingsIt mine;
        // The lambda runs for several steps, so the named settings are looked up first and added
        // only when they aren't there yet. A failed ASSERT in here ends the lambda, not the test.
        if (settings.GetLocaleSettings("mine", mine) != FMT_OK) {
            ASSERT_EQ(settings.AddLocaleSettings("mine", mine), FMT_OK);
        }
        // The settings must be the current ones to have an effect on lookups. This is repeated at
        // each call because a step that changes the measurement system in between runs Init on the
        // whole list.
        ASSERT_EQ(settings.SetCurrentLocaleSettings(mine), FMT_OK);
        ASSERT_EQ(mine->SetCategoryPreferenceList(list), FMT_OK);
    };
    std::unique_ptr<fmtSpec> any;
    // Needed only for its program ID and selector, which go into the key. Every spec takes them
    // from its file, so the bar format serves to build the key of the kPa one.
    ASSERT_EQ(file->CreateFormatSpec("SNVT_temp#SI_bar", &any), FMT_OK);
    const std::string kPaKey = ferlix::PreferredFormatKey(
        any->GetProgramId(), any->GetProgramIdMode(), "SNVT_temp#SI_kPa");
    struct Step {
        const char* what;
        const char* measure;     // null: as it is
        const char* preference;  // null: as it is
        const char* chosen;
    };
    // The steps build on each other, so their order matters. "SI once more" expects bar although
    // kPa was given a weight two steps before: setting the measurement system anew also ends the
    // effect of that preference.
    const Step steps[] = {
        {"SI", "0", nullptr, "SNVT_temp#SI_bar"},
        {"SI again", nullptr, nullptr, "SNVT_temp#SI_bar"},
        {"a weight for kPa", nullptr, "kPa", "SNVT_temp#SI_kPa"},
        {"US", "1", nullptr, "SNVT_temp#US_psi"},
        {"SI once more", "0", nullptr, "SNVT_temp#SI_bar"},
        {"kPa preferred", nullptr, "", "SNVT_temp#SI_kPa"},
        {"no preference", nullptr, "bar", "SNVT_temp#SI_bar"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.measure != nullptr) {
            files_test::UseMeasurement(step.measure);
        }
        if (step.preference != nullptr) {
            // An empty preference is replaced by a semicolon and the key of the kPa format. That
            // names one exact format, whereas a plain "kPa" or "bar" is a weight matched against
            // the formats.
            preferences(*step.preference == '\0' ? ";" + kPaKey : std::string(step.preference));
        }
        // Asked twice on purpose: the first lookup has to notice the changed settings, and the
        // second, with nothing changed since, has to give the same answer.
        EXPECT_EQ(choose(), step.chosen);
        EXPECT_EQ(choose(), step.chosen);
    }
    files_test::UseMeasurement("0");
}

TEST_F(FormatFileTest, FindsFormatsByTypeIndex) {
    auto file = Standard();
    struct Case {
        int index;
        bool isNvt;
        iFmtCode code;
        const char* found;
    };
    // Network variable types and configuration types are numbered separately, which is why each
    // case carries isNvt. An index the type file doesn't have gives FMT_ENTRY_NOT_FOUND, while a
    // type that exists but has no format in this file gives FMT_NO_FORMAT.
    const Case cases[] = {
        {2, true, FMT_OK, "SNVT_temp_f#SI"},       {1, true, FMT_OK, "SNVT_amp"},
        {6, true, FMT_OK, "SNVT_switch_state"},    {3, false, FMT_OK, "SCPT_limitHigh#SI"},
        {999, true, FMT_ENTRY_NOT_FOUND, nullptr}, {-1, true, FMT_ENTRY_NOT_FOUND, nullptr},
        {13, true, FMT_NO_FORMAT, nullptr},  // SNVT_offset64 has no format
        {7, false, FMT_NO_FORMAT, nullptr},  // SCPT_setpointShare neither
    };
    // Failures are repeated too, so a failed first lookup must not leave anything behind that
    // changes the answer of the second.
    for (int round = 0; round < 2; ++round) {  // the second round comes from the index cache
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.index << (c.isNvt ? " nvt" : " cpt") << round);
            std::unique_ptr<fmtSpec> spec;
            EXPECT_EQ(file->CreateFormatSpec(c.index, c.isNvt, &spec), c.code);
            if (c.found == nullptr) {
                EXPECT_EQ(spec, nullptr);
                continue;
            }
            ASSERT_NE(spec, nullptr);
            EXPECT_EQ(spec->GetFormatName().str(), c.found);
            // The copy must carry the index and kind it was asked by, since a caller who came by
            // index has no other link back to the type.
            EXPECT_EQ(spec->GetTypeIndex(), c.index);
            EXPECT_EQ(spec->GetIsNvt(), c.isNvt);
        }
    }
}

TEST_F(FormatFileTest, EveryCallGivesADistinctCopy) {
    auto file = Standard();
    std::unique_ptr<fmtSpec> a;
    std::unique_ptr<fmtSpec> b;
    ASSERT_EQ(file->CreateFormatSpec("SNVT_count", &a), FMT_OK);
    ASSERT_EQ(file->CreateFormatSpec("SNVT_count", &b), FMT_OK);
    EXPECT_NE(a.get(), b.get());
    // The file's own spec is reached through the group, to show that callers never receive it: a
    // change to their copy then can't reach the file or another caller.
    const fmtSpec* own = file->GetTypeGroups().at("SNVT_count").Formats().front().spec.get();
    EXPECT_NE(a.get(), own);
    // Binding is recorded on the file's own node and not just on the copies, so it is done once
    // for all later lookups.
    EXPECT_TRUE(file->GetTypeGroups().at("SNVT_count").Formats().front().bound);
    EXPECT_EQ(a->GetFormatType(), FMT_INT);
}

TEST_F(FormatFileTest, AFormatOfATypeTheTypeFileLacksStaysUnbound) {
    // The compiler accepts a type name unknown to the type file. The failure comes only when a
    // lookup tries to bind the format, and it must not keep SNVT_count in the same file from
    // binding.
    auto file = FromText("SNVT_missing: int;\nSNVT_count: int;\n");
    std::unique_ptr<fmtSpec> spec;
    // The access library's "Item not found." reaches the caller as its code.
    EXPECT_EQ(file->CreateFormatSpec("SNVT_missing", &spec), MapVeskStatus(0, 4));
    EXPECT_EQ(spec, nullptr);
    EXPECT_FALSE(file->GetTypeGroups().at("SNVT_missing").Formats().front().bound);
    EXPECT_EQ(file->CreateFormatSpec("SNVT_count", &spec), FMT_OK);
    // Without a type file nothing binds, and the failure is a code.
    file->SetTypeFileName(Path("standard/nothing.typ").c_str());
    // SNVT_missing is asked for again because it is still unbound; SNVT_count was bound by the
    // lookup above and would not test this. Only failure is required here, not a particular code.
    EXPECT_NE(file->CreateFormatSpec("SNVT_missing", &spec), FMT_OK);
}

TEST_F(FormatFileTest, FormatListsPutTheChoiceFirst) {
    auto file = Standard();
    std::unique_ptr<fmtStringVector> list;
    ASSERT_EQ(file->GetFormatListForType("SNVT_temp_f", &list), FMT_OK);
    // The SI variant is taken out of its place in name order and put first, and the remaining two
    // keep their order.
    EXPECT_EQ(Strings(*list),
              (std::vector<std::string>{"SNVT_temp_f#SI", "SNVT_temp_f", "SNVT_temp_f#US"}));
    // An unknown type gives FMT_SPEC_NOT_FOUND here, while CreateFormatSpec reports
    // FMT_FORMAT_NOT_FOUND for an unknown name. Callers have to tell the two apart.
    EXPECT_EQ(file->GetFormatListForType("SNVT_none", &list), FMT_SPEC_NOT_FOUND);
    ASSERT_EQ(file->GetFormatList(&list), FMT_OK);
    EXPECT_EQ(list->size(), file->GetSpecCount());
    std::vector<std::string> all = Strings(*list);
    // Types in name order: SCPT_gain comes before SNVT_amp, whose "*" format leads its type.
    auto at = [&](const std::string& n) {
        // A name that isn't in the list gives the list's size, one past the last valid position.
        return std::find(all.begin(), all.end(), n) - all.begin();
    };
    EXPECT_LT(at("SCPT_gain"), at("SNVT_amp"));
    EXPECT_EQ(at("SNVT_amp") + 1, at("SNVT_amp#mA"));
    EXPECT_EQ(at("SNVT_temp_f#SI") + 1, at("SNVT_temp_f"));
}

TEST_F(FormatFileTest, EverySampleCompilesCleanlyWithAllItsSpecs) {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".fmt") {
            continue;
        }
        ++files;
        const std::string format = entry.path().string();
        SCOPED_TRACE(format);
        fs::path type = entry.path();
        // Each sample has its type file beside it under the same name, differing only in the
        // extension.
        type.replace_extension(".typ");
        fmtFile file(9, *manager);
        ferlix::compiler::CompileResult result = ferlix::CompileFormatFile(format, file);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.worstSeverity, 0) << result.listing;
        EXPECT_TRUE(result.listingWritten);
        file.SetTypeFileName(type.string().c_str());

        std::ifstream in(format, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The same text is compiled a second time into a plain counter, so the expected number of
        // specs comes from the source and not from the file under test.
        CountingBuilder counter;
        ferlix::compiler::CompileHost host;
        ASSERT_TRUE(ferlix::compiler::compileText(text, "count", counter, host).ok);
        EXPECT_EQ(file.GetSpecCount(), counter.names.size());
        for (const std::string& name : counter.names) {
            SCOPED_TRACE(name);
            std::unique_ptr<fmtSpec> spec;
            // A 64-bit field is no base type of the engine: its format compiles but cannot bind.
            if (name == "SNVT_count64") {
                EXPECT_EQ(file.CreateFormatSpec(name.c_str(), &spec), FMT_INCOMPATIBLE_SPEC);
                continue;
            }
            // The added "#" asks for exactly this name. Without it a bare name such as SNVT_temp_f
            // would give the group's choice, SNVT_temp_f#SI, and the name check below would fail.
            // Names that already contain a "#" must be found with the extra one as well.
            EXPECT_EQ(file.CreateFormatSpec((name + "#").c_str(), &spec), FMT_OK);
            ASSERT_NE(spec, nullptr);
            EXPECT_EQ(spec->GetFormatName().str(), name);
        }
    }
    // Guards against an empty or wrong folder, for which the loop would check nothing and the test
    // would pass. Adding a sample means raising this number.
    EXPECT_EQ(files, 4);
}

// What each statement kind and element kind of the language becomes.
TEST_F(FormatFileTest, StatementsBecomeTheirSpecsAndElements) {
    auto file = FromText(
        "SNVT_a: real x.y;\n"
        "SNVT_b: int;\n"
        "SNVT_c: discrete state;\n"
        "SNVT_d: text(\"n=%d|%x %c%s%f%m.\", a*2+1(3:12), b);\n"
        "SNVT_e: text((f != 3 ? (\"on\") : (\"off %d\")));\n"
        "SNVT_f: text(date(y, m, d), time(h, mi));\n");
    // The return type is written out because a deduced one would drop the reference, and the casts
    // below need the file's own object with its full type.
    auto first = [&](const char* type) -> const fmtSpec& {
        return *file->GetTypeGroups().at(type).Formats().front().spec;
    };
    EXPECT_EQ(first("SNVT_a").GetFormatType(), FMT_REAL);
    EXPECT_EQ(first("SNVT_a").GetFieldName(), "x.y");
    EXPECT_EQ(first("SNVT_b").GetFormatType(), FMT_INT);
    EXPECT_EQ(first("SNVT_b").GetFieldName(), "");
    EXPECT_EQ(first("SNVT_c").GetFormatType(), FMT_DISCRETE);
    EXPECT_EQ(first("SNVT_c").GetFieldName(), "state");

    // A cast to a reference throws if the spec is of another class, so a wrong statement kind
    // fails the test here and not further on.
    const auto& d = dynamic_cast<const fmtSpecText&>(first("SNVT_d"));
    std::vector<fmtTextKind> kinds;
    for (const auto& e : d.GetElements()) {
        kinds.push_back(e->GetKind());
    }
    // The text splits into ten elements: "n=", %d, the "|" as a locale separator, %x, the space,
    // %c, %s, %f, %m and the final dot. Plain characters between placeholders become constant
    // elements of their own.
    EXPECT_EQ(kinds, (std::vector<fmtTextKind>{FMT_TEXT_CONST, FMT_TEXT_DECIMAL,
                                               FMT_TEXT_LOCALE_SEPARATOR, FMT_TEXT_HEX,
                                               FMT_TEXT_CONST, FMT_TEXT_CHAR, FMT_TEXT_STRING,
                                               FMT_TEXT_FLOAT, FMT_TEXT_ENUM, FMT_TEXT_CONST}));
    // The first argument, a*2+1(3:12), belongs to %d: field a, multiplier 2, adder 1, and the pair
    // in parentheses gives unit mode 3 and unit index 12.
    const fmtText& decimal = *d.GetElements()[1];
    EXPECT_EQ(decimal.GetFieldName(), "a");
    EXPECT_DOUBLE_EQ(decimal.GetMultiplier(), 2.0);
    EXPECT_DOUBLE_EQ(decimal.GetAdder(), 1.0);
    EXPECT_EQ(decimal.GetUnitMode(), 3);
    EXPECT_EQ(decimal.GetUnitIndex(), 12);
    // Only placeholders use up arguments. The separator between %d and %x takes none, so b goes to
    // element 3, and for %c at element 5 nothing is left.
    EXPECT_EQ(d.GetElements()[3]->GetFieldName(), "b");
    EXPECT_EQ(d.GetElements()[5]->GetFieldName(), "");  // beyond the arguments
    EXPECT_EQ(d.GetElements()[5]->GetUnitMode(), PIDM_NONE);
    EXPECT_EQ(d.GetElements()[0]->GetText(), "n=");

    const auto& e = dynamic_cast<const fmtSpecText&>(first("SNVT_e"));
    // The whole conditional is one element of the spec, and the elements of its two branches are
    // held in lists of its own.
    ASSERT_EQ(e.GetElements().size(), 1u);
    const auto& conditional = dynamic_cast<const fmtTextConditional&>(*e.GetElements()[0]);
    ASSERT_NE(dynamic_cast<const fmtConditionNotEqual*>(conditional.GetCondition()), nullptr);
    EXPECT_EQ(conditional.GetCondition()->GetFieldName(), "f");
    EXPECT_EQ(conditional.GetCondition()->GetValue(), 3);
    ASSERT_EQ(conditional.GetTrueList().size(), 1u);
    EXPECT_EQ(conditional.GetTrueList()[0]->GetText(), "on");
    // "off %d" gives two elements, the constant "off " and the decimal, so a branch is split up
    // just like a text at the top level.
    ASSERT_EQ(conditional.GetFalseList().size(), 2u);
    EXPECT_EQ(conditional.GetFalseList()[1]->GetKind(), FMT_TEXT_DECIMAL);

    const auto& f = dynamic_cast<const fmtSpecText&>(first("SNVT_f"));
    std::unique_ptr<fmtStringVector> fields;
    fmtStringVector* raw = nullptr;
    // GetFieldList isn't a const method, while the spec was reached through a const reference,
    // hence the cast. The list comes back as a raw pointer that the caller owns, and the next line
    // hands it to the unique_ptr.
    ASSERT_EQ(const_cast<fmtSpecText&>(f).GetFieldList(&raw), FMT_OK);
    fields.reset(raw);
    // The field list is flat: the three fields of the date and the two of the time follow one
    // another, although the spec has only two elements.
    EXPECT_EQ(Strings(*fields), (std::vector<std::string>{"y", "m", "d", "h", "mi"}));
    ASSERT_EQ(f.GetElements().size(), 2u);
    EXPECT_EQ(f.GetElements()[0]->GetKind(), FMT_TEXT_DATE);
    EXPECT_EQ(f.GetElements()[1]->GetKind(), FMT_TEXT_TIME);
}

}  // namespace

namespace {

// A group keeps its formats in name order, equal names in the order they came, and finds the
// first of a name; a later mark replaces an earlier one.
TEST(TypeGroupTest, AddKeepsNameOrderAndArrivalOrderOfEqualNames) {
    const char* arrivals[] = {"T#b", "T#SI", "T#c", "T", "T#b", "T#SI", "T#a"};
    fmtTypeGroup group;
    for (int i = 0; i < static_cast<int>(std::size(arrivals)); ++i) {
        auto spec = std::make_unique<fmtSpecInt>(arrivals[i]);
        // The type index serves as an arrival number here, the only thing that tells formats of
        // equal name apart in the checks below.
        spec->SetTypeIndex(i);
        spec->SetMeasureDefault(std::strcmp(arrivals[i], "T#SI") == 0);
        group.Add(std::move(spec));
    }
    std::vector<std::pair<std::string, int32_t>> order;
    for (const fmtTypeGroup::Node& node : group.Formats()) {
        order.emplace_back(node.spec->GetFormatName().str(), node.spec->GetTypeIndex());
    }
    // Upper case sorts before lower case in byte order, so T#SI comes before T#a. The second
    // number shows the equal names in arrival order: 1 before 5, and 0 before 4.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"T", 3}, {"T#SI", 1}, {"T#SI", 5}, {"T#a", 6}, {"T#b", 0}, {"T#b", 4}, {"T#c", 2}};
    EXPECT_EQ(order, expected);
    ASSERT_NE(group.Find("T#SI"), nullptr);
    EXPECT_EQ(group.Find("T#SI")->spec->GetTypeIndex(), 1);
    EXPECT_EQ(group.Find("T#b")->spec->GetTypeIndex(), 0);
    // A group matches whole names only. The trailing "#" with its special meaning in
    // CreateFormatSpec has none at this level, so "T#" isn't the format T.
    EXPECT_EQ(group.Find("T#"), nullptr);
    EXPECT_EQ(group.Find("T#d"), nullptr);
    ASSERT_NE(group.SiDefault(), nullptr);
    // Both T#SI formats were marked, and the later one, number 5, holds the mark, while a search
    // by name still gives number 1.
    EXPECT_EQ(group.SiDefault()->spec->GetTypeIndex(), 5);

    // Moved, the group still places and finds by name.
    fmtTypeGroup moved(std::move(group));
    moved.Add(std::make_unique<fmtSpecInt>("T#bb"));
    // T, two T#SI, T#a and two T#b come before it, which makes six, so T#bb belongs at position 6
    // with T#c behind it.
    EXPECT_EQ(std::next(moved.Formats().begin(), 6)->spec->GetFormatName().str(), "T#bb");
    EXPECT_EQ(moved.Find("T#c")->spec->GetTypeIndex(), 2);
}

// The order is the names' byte order whatever their length: differing early or only past their
// first 16 bytes, shorter, Latin-1 letters above ASCII.
TEST(TypeGroupTest, NameOrderHoldsPastTheFirstBytes) {
    // UNVT_longTypeNam is exactly 16 bytes long, so these names end at that boundary, differ in
    // the sixteenth byte, or are alike up to it and differ later. UNVT_longTypeName#a arrives
    // twice, as numbers 1 and 5.
    const std::vector<std::string> arrivals = {"UNVT_longTypeName#b",
                                               "UNVT_longTypeName#a",
                                               "UNVT_longTypeName",
                                               "UNVT_longTypeName#ab",
                                               "UNVT_longTypeName#\xE9t\xE9",
                                               "UNVT_longTypeName#a",
                                               "UNVT_longTypeNam",
                                               "UNVT_lo",
                                               "UNVT_longTypeNaz",
                                               "UNVT_\xE9",
                                               "UNVT_longTypeN\xE9",
                                               "UNVT_longTypeName#Z",
                                               "UNVT_longTypeName#a_b_c_d_e_f"};
    fmtTypeGroup group;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        auto spec = std::make_unique<fmtSpecInt>(arrivals[i].c_str());
        spec->SetTypeIndex(static_cast<int32_t>(i));
        group.Add(std::move(spec));
    }
    std::vector<std::pair<std::string, int32_t>> expected;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        expected.emplace_back(arrivals[i], static_cast<int32_t>(i));
    }
    // The reference order comes from comparing std::string, which treats bytes as unsigned, so
    // \xE9 sorts above ASCII even where char is signed. The sort must be stable, or equal names
    // could lose their arrival order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, int32_t>> order;
    for (const fmtTypeGroup::Node& node : group.Formats()) {
        order.emplace_back(node.spec->GetFormatName().str(), node.spec->GetTypeIndex());
    }
    EXPECT_EQ(order, expected);
    for (const auto& [name, index] : expected) {
        SCOPED_TRACE(name);
        ASSERT_NE(group.Find(name), nullptr);
        EXPECT_EQ(group.Find(name)->spec->GetFormatName().str(), name);
    }
    EXPECT_EQ(group.Find("UNVT_longTypeName#a")->spec->GetTypeIndex(), 1);
    EXPECT_EQ(group.Find("UNVT_longTypeName#"), nullptr);
    // This is the beginning of a stored name, one that ends in "_f". A search that compared only
    // the length asked for would wrongly find it.
    EXPECT_EQ(group.Find("UNVT_longTypeName#a_b_c_d_e"), nullptr);
}

}  // namespace

namespace {

// Whatever the order the formats come in (in name order, reversed, types interleaved, equal
// names), a file groups them by type, each group in name order with equal names as they came.
TEST(TypeGroupTest, AnyArrivalOrderGivesTheSameGroups) {
    struct Case {
        const char* name;
        std::vector<std::string> arrivals;
    };
    const Case cases[] = {
        {"in name order", {"A", "A#a", "A#a", "A#b", "B", "B#x"}},
        {"reversed", {"B#x", "B", "A#b", "A#a", "A#a", "A"}},
        {"types interleaved", {"A#b", "B", "A", "B#x", "A#a", "C", "A#a", "B#a"}},
        {"equal names after a greater one", {"A#b", "A#a", "A#b", "A#a", "A"}},
        {"one type returning", {"A", "B", "A#a", "B#b", "A#a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmtFile file('\t');
        for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
            auto spec = std::make_unique<fmtSpecInt>(c.arrivals[i].c_str());
            spec->SetTypeIndex(static_cast<int32_t>(i));
            file.AddSpec(std::move(spec));
        }
        std::map<std::string, std::vector<std::pair<std::string, int32_t>>> expected;
        for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
            const std::string& name = c.arrivals[i];
            // The key is the part before "#", so "A#b" goes under "A". For a name without one,
            // find gives npos and substr returns the whole name.
            expected[name.substr(0, name.find('#'))].emplace_back(name, static_cast<int32_t>(i));
        }
        for (auto& [type, formats] : expected) {
            std::stable_sort(formats.begin(), formats.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        std::map<std::string, std::vector<std::pair<std::string, int32_t>>> groups;
        for (const auto& [type, group] : file.GetTypeGroups()) {
            for (const fmtTypeGroup::Node& node : group.Formats()) {
                groups[type].emplace_back(node.spec->GetFormatName().str(),
                                          node.spec->GetTypeIndex());
            }
        }
        // Comparing whole maps also catches a group that is missing or left over, not just a wrong
        // order inside a group.
        EXPECT_EQ(groups, expected);
        EXPECT_EQ(file.GetSpecCount(), c.arrivals.size());
        // A search finds the first of equal names: the one that came first.
        for (const auto& entry : expected) {
            // The group is the file's own, which the file lets be searched.
            auto& group = const_cast<fmtTypeGroup&>(file.GetTypeGroups().at(entry.first));
            const auto& formats = entry.second;
            for (std::size_t i = 0; i < formats.size(); ++i) {
                const std::string& name = formats[i].first;
                SCOPED_TRACE(name);
                std::size_t first = i;
                // Steps back to the first of the equal names, which is the one a search must give.
                // In the fourth case group A sorts to arrivals 4, 1, 3, 0, 2; for the A#a at
                // position 2 this goes back to position 1, arrival 1.
                while (first > 0 && formats[first - 1].first == name) {
                    --first;
                }
                ASSERT_NE(group.Find(name), nullptr);
                EXPECT_EQ(group.Find(name)->spec->GetTypeIndex(), formats[first].second);
            }
        }
    }
}

}  // namespace
