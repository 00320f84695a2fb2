// Tests of the choice of a format among the variants of a type.
#include <gtest/gtest.h>

#include "format_choice.h"

namespace {

using ferlix::ChoiceKind;
using ferlix::ChoiceSettings;
using ferlix::ChooseFormat;
using ferlix::FormatCandidate;

// Builds small groups of format candidates and checks which one the chooser picks, along with the
// category scores, qualifier tokens and preference keys behind that choice. Each candidate here
// has programId[0] set to 0x90 and mode 0, so the groups differ only in their names. The table
// drives whole choices through ChooseFormat, while the later tests call the scoring and key
// helpers directly.
std::vector<FormatCandidate> Group(std::initializer_list<const char*> names) {
    std::vector<FormatCandidate> out;
    for (const char* n : names) {
        FormatCandidate c;
        c.name = n;
        c.programId[0] = 0x90;
        c.programIdMode = 0;
        out.push_back(c);
    }
    return out;
}

ChoiceSettings Settings(const char* measure, std::map<std::string, int32_t> weights = {},
                        std::set<std::string> preferred = {}) {
    ChoiceSettings s;
    s.measurement = measure;
    s.categoryWeights = std::move(weights);
    s.preferredFormats = std::move(preferred);
    return s;
}

TEST(FormatChoice, Table) {
    const auto temp = Group({"SNVT_temp_f", "SNVT_temp_f#SI", "SNVT_temp_f#US"});
    struct Case {
        const char* name;
        std::vector<FormatCandidate> group;
        // Positions within the group, where -1 means that the group has no such format.
        int def, si, us;
        ChoiceSettings settings;
        const char* expected;
    };
    // Scores decide several rows: with kPa 4 and bar 2, "p#SI_kPa" gets 1 + 4 = 5 and "p#SI_bar" 1
    // + 2 = 3. "x#SI_a_b" and "x#SI_c" both score 1, so the name with fewer unmatched tokens wins.
    const Case cases[] = {
        {"one format", Group({"x#US"}), -1, -1, -1, Settings("0"), "x#US"},
        {"star wins", temp, 0, 1, 2, Settings("1"), "SNVT_temp_f"},
        {"SI by name", temp, -1, -1, -1, Settings("0"), "SNVT_temp_f#SI"},
        {"US by name", temp, -1, -1, -1, Settings("1"), "SNVT_temp_f#US"},
        {"plus US default", temp, -1, -1, 2, Settings("1"), "SNVT_temp_f#US"},
        {"plus US, SI system", temp, -1, -1, 2, Settings("0"), "SNVT_temp_f#SI"},
        {"unreadable measure is SI", temp, -1, -1, -1, Settings(""), "SNVT_temp_f#SI"},
        {"preference beats scores", temp, -1, -1, -1,
         Settings("0", {{"x", 2}}, {"#9000000000000000[0].SNVT_temp_f#US"}), "SNVT_temp_f#US"},
        {"category weights", Group({"p#SI_bar", "p#SI_kPa", "p#US_psi"}), -1, -1, -1,
         Settings("0", {{"kPa", 4}, {"bar", 2}}), "p#SI_kPa"},
        {"fewer unmatched tokens", Group({"x#SI_a_b", "x#SI_c"}), -1, -1, -1, Settings("0"),
         "x#SI_c"},
        {"equal ties: earlier", Group({"x#SI_a", "x#SI_b"}), -1, -1, -1, Settings("0"), "x#SI_a"},
        {"neutral category", Group({"x", "x#hot"}), -1, -1, -1, Settings("0", {{"hot", 2}}),
         "x#hot"},
        {"all zero: first", Group({"y#US_a", "y#US_b"}), -1, -1, -1, Settings("0"), "y#US_a"},
        {"neutral without categories", Group({"x#a", "x"}), -1, -1, -1, Settings("0"), "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int i = ChooseFormat(c.group, c.def, c.si, c.us, c.settings);
        // Must stop the test here, since -1 cast to size_t would index far outside the group.
        ASSERT_GE(i, 0);
        EXPECT_EQ(c.group[static_cast<std::size_t>(i)].name, c.expected);
    }
    EXPECT_EQ(ChooseFormat({}, -1, -1, -1, Settings("0")), -1);
}

TEST(FormatChoice, ScoresAndTokens) {
    const std::map<std::string, int32_t> w = {{"kPa", 4}, {"abs", 2}};
    // One for the matching kind plus each token's weight: 1 + 4 + 2.
    EXPECT_EQ(ferlix::CategoryScore("p#SI_kPa__abs_", ChoiceKind::SI, w), 7);
    // A repeated token counts again: 1 + 4 + 4.
    EXPECT_EQ(ferlix::CategoryScore("p#SI_kPa_kPa", ChoiceKind::SI, w), 9);
    EXPECT_EQ(ferlix::CategoryScore("p#SI_kPa", ChoiceKind::US, w), 0);
    // Without the underscore "SIkPa" is still not neutral, so it scores 0 rather than 1.
    EXPECT_EQ(ferlix::CategoryScore("p#SIkPa", ChoiceKind::Neutral, w), 0);
    EXPECT_EQ(ferlix::CategoryScore("p", ChoiceKind::Neutral, w), 1);
    EXPECT_EQ(ferlix::CategoryScore("p#kpa", ChoiceKind::Neutral, w), 1);  // case counts
    const std::vector<std::string> tokens = {"kPa", "abs"};
    // Leading, doubled and trailing underscores yield no empty tokens.
    EXPECT_EQ(ferlix::QualifierTokens("_kPa__abs_"), tokens);
    const unsigned char pid[8] = {0x90, 0, 0, 0, 0xAB, 0, 0, 1};
    EXPECT_EQ(ferlix::PreferredFormatKey(pid, 3, "x#SI"), "#90000000AB000001[3].x#SI");
}

TEST(FormatChoice, HeavyWeightsDoNotOverflow) {
    // Both scores pass INT32_MAX: 1 + 2147483647 for "a" alone, and 4294967295 for the pair, which
    // must win.
    const std::map<std::string, int32_t> w = {{"a", INT32_MAX}, {"b", INT32_MAX}};
    auto g = Group({"x#SI_a_b", "x#SI_a"});
    EXPECT_EQ(ferlix::CategoryChoice(g, ChoiceKind::SI, w), 0);
}

}  // namespace
