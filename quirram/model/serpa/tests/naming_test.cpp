// Tests of the naming rules: sub-packages, class names, identifiers and reserved words.
#include "quirram/model/serpa/naming.h"

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

using serpa::classNameForm;
using serpa::identifierForm;

namespace {

// Checks the form only: keywords pass, and letters outside ASCII are refused although Python would
// allow them. That matches what the naming functions may produce.
bool isPythonIdentifier(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) {
        return false;
    }
    for (char c : s) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

struct Case {
    const char* input;
    const char* expected;
};

}  // namespace

TEST(SubPackageWord, ByKindOfName) {
    const Case cases[] = {
        {"SNVT_temp", "datapoints"},
        {"xUNVTy", "datapoints"},
        {"SCPTmaxSendTime", "properties"},
        {"UCPTx", "properties"},
        {"SFPTopenLoopSensor", "profiles"},
        {"UFPTx", "profiles"},
        {"alarm_t", "enumerations"},
        {"", "enumerations"},
        // The first match in the rule's order wins.
        {"UFPT_SNVT", "datapoints"},
    };
    // The kind is taken from the name alone, so even the empty name gets a sub-package.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(serpa::subPackageWord(c.input), c.expected);
    }
}

TEST(ClassNameForm, PrefixesDigitsAndReservedWords) {
    // The underscore cases differ in where the "_" goes. "UNVT__a" loses its prefix and one "_",
    // which leaves "_a". "SNVT___a" still has "__a" at that point and is then shortened to "_a".
    // "SNVT" has nothing left and gets a "_" of its own.
    const Case cases[] = {
        {"SNVT_obj_status", "obj_status"},
        {"UFPTnodeObject", "nodeObject"},
        {"SNVT_1x", "_1x"},
        {"SCPT1x", "_1x"},
        {"SNVT1x", "_1x"},
        {"type", "type_"},
        {"UNVT__a", "_a"},
        {"SNVT___a", "_a"},
        {"plain", "plain"},
        {"SNVT", "_"},
        {"", "_"},
        // Keywords, soft keywords included, never stay as they are.
        {"class", "class_"},
        {"async", "async_"},
        {"UNVT_await", "await_"},
        {"match", "match_"},
        {"UCPTcase", "case_"},
        {"None", "None_"},
        // Names that are not identifiers are mended, so no module escapes its folder.
        {"../../etc/passwd", "_etc_passwd"},
        {"UNVT_a/b", "a_b"},
        {"UNVT_a\\b", "a_b"},
        {"..", "_"},
        {"UNVT_my type-2", "my_type_2"},
        {"UNVT_caf\xe9", "caf_"},
        {"UNVT_-x", "_x"},
        {"1st", "_1st"},
        {"UNVT_x~y", "x_y"},
        // Nor do the names that the module binds itself.
        {"UNVT_userdefined", "userdefined_"},
        {"SNVT_talvo", "talvo_"},
        {"UFPTtalvo", "talvo_"},
        {"standard", "standard_"},
        {"UNVT_P8001230000000000_3", "P8001230000000000_3_"},
        {"UNVT_talvo_x", "talvo_x"},
        {"Talvo", "Talvo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string name = classNameForm(c.input);
        EXPECT_EQ(name, c.expected);
        // Checked apart from the expected text, so a wrong expectation added to the table is
        // caught as well.
        EXPECT_TRUE(isPythonIdentifier(name));
        EXPECT_EQ(name.find(".."), std::string::npos);
    }
}

TEST(ModuleLevelNames, ThePackagesAndTheDefinitionObject) {
    // These cover the three fixed names and the package pattern, including letters among the hex
    // digits and a number of more than one digit after the "_".
    for (const char* name : {"talvo", "standard", "userdefined", "P8001230000000000_3",
                             "P9fffff0102030405_6", "P0000000000000000_12"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(serpa::isModuleLevelName(name));
    }
    // Each pattern-like entry breaks one rule: no number after the "_", no "_" at all, a letter
    // after the number, a wrong separator, an uppercase hex digit, 15 digits instead of 16, or a
    // lowercase "p". The fixed names count only when they match exactly.
    for (const char* name : {"", "talvo_", "Standard", "P8001230000000000_", "P8001230000000000",
                             "P8001230000000000_3x", "P8001230000000000x3", "P800123000000000A_3",
                             "P800123000000000_3", "p8001230000000000_3", "base", "item"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(serpa::isModuleLevelName(name));
    }
}

TEST(UniqueName, SuffixesFromTwo) {
    std::set<std::string> used;
    // The order matters, as all cases share one set. "a_b_2" is asked for after the second "a_b"
    // has taken it, so it gets a suffix of its own. The empty name is treated like any other: free
    // at first, then "_2".
    const Case cases[] = {
        {"a_b", "a_b"}, {"a_b", "a_b_2"}, {"a_b", "a_b_3"}, {"a_b_2", "a_b_2_2"},
        {"x", "x"},     {"", ""},         {"", "_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(serpa::uniqueName(c.input, used), c.expected);
    }
    // Seven requests have to leave seven different names in the set.
    EXPECT_EQ(used.size(), 7u);
}

TEST(IdentifierForm, BracketsUnderscoresAndReservedWords) {
    // Starts the item numbers at 0 whatever other tests have used. The three nameless cases below
    // share the run, so their order fixes item_0, item_1 and item_2.
    serpa::CGeneratorRun run;
    // "print[2]" shows that the reserved word test comes after the bracket is cut, and "_a" that a
    // leading underscore gets an "m" in front.
    const Case cases[] = {
        {"_a", "m_a"},          {"v[3]", "v"},
        {"a[1][2]", "a_1_"},    {"print", "print_"},
        {"print[2]", "print_"}, {"await", "await_"},
        {"match", "match_"},    {"temp", "temp"},
        {"3phase", "m_3phase"}, {"nvo Temp-1", "nvo_Temp_1"},
        {"x.y", "x_y"},         {"", "item_0"},
        {"[7]", "item_1"},      {"", "item_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string name = identifierForm(c.input);
        EXPECT_EQ(name, c.expected);
        EXPECT_TRUE(isPythonIdentifier(name));
    }
}

TEST(IdentifierForm, EveryRunCountsFromZero) {
    {
        serpa::CGeneratorRun first;
        EXPECT_EQ(identifierForm(""), "item_0");
        EXPECT_EQ(identifierForm(""), "item_1");
        {
            // Covers the first run until the end of this block. The next number outside is item_2,
            // so the inner run has neither used up nor reset the outer count.
            serpa::CGeneratorRun inner;
            EXPECT_EQ(identifierForm(""), "item_0");
        }
        EXPECT_EQ(identifierForm(""), "item_2");
    }
    // The first run is gone by now; its count does not carry over to a run made later on the same
    // thread.
    serpa::CGeneratorRun second;
    EXPECT_EQ(identifierForm(""), "item_0");
}

TEST(GeneratorRun, AModuleFileHasOneOwnerPerRun) {
    struct Claim {
        const char* path;
        const char* owner;
        const char* holder;  // what the claim answers
    };
    // All claims in the table go to this one run, so each answer depends on the rows before it.
    // The first row takes the path, and the refused rows do not change its owner.
    serpa::CGeneratorRun run;
    const Claim claims[] = {
        {"P/datapoints/a_b.py", "UNVT_a-b of s", ""},
        {"P/datapoints/a_b.py", "UNVT_a-b of s", ""},  // the same item again
        {"P/datapoints/a_b.py", "UNVT_a.b of s", "UNVT_a-b of s"},
        {"P/datapoints/a_b.py", "UNVT_a-b of t", "UNVT_a-b of s"},  // another set, one package
        {"P/datapoints/A_b.py", "UNVT_A-b of s", ""},               // case tells files apart
        {"Q/datapoints/a_b.py", "UNVT_a.b of s", ""},
    };
    for (const Claim& c : claims) {
        // Path and owner together identify a row, because the same path comes up several times.
        SCOPED_TRACE(std::string(c.path) + " " + c.owner);
        EXPECT_EQ(run.ClaimModule(c.path, c.owner), c.holder);
    }
    {
        // An inner run claims alone; the outer one keeps what it had.
        serpa::CGeneratorRun inner;
        EXPECT_EQ(inner.ClaimModule("P/datapoints/a_b.py", "UNVT_a.b of s"), "");
    }
    // Asked after the inner run gave the path to "UNVT_a.b of s": the outer run still names its
    // own first owner.
    EXPECT_EQ(run.ClaimModule("P/datapoints/a_b.py", "UNVT_a.b of s"), "UNVT_a-b of s");
}

TEST(ReservedWords, BuiltinsOfTheListAndNoOthers) {
    for (const char* word : {"abs", "zip", "property", "super", "len", "False", "yield"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(serpa::isReservedWord(word));
    }
    // The lookup is case-sensitive and takes whole words only. "self" is merely a convention in
    // Python and not a keyword, so it is not in the list.
    for (const char* word : {"Type", "PRINT", "temp", "", "_", "self"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(serpa::isReservedWord(word));
    }
}

// Every keyword of the python3 at hand, soft ones included, is reserved.
TEST(ReservedWords, CoverThePythonKeywords) {
    testsupport::TempDir dir;
    std::string out = dir / "keywords.txt";
    // The list comes from the interpreter, so a newer Python with more keywords makes this test
    // fail until the table is extended. getattr copes with versions that have no softkwlist. "_"
    // is a soft keyword but is left out, because the rules use it as an ordinary name.
    int rc = testsupport::run(
        {"python3", "-I", "-c",
         "import keyword, sys\n"
         "words = keyword.kwlist + getattr(keyword, 'softkwlist', [])\n"
         "open(sys.argv[1], 'w').write('\\n'.join(w for w in words if w != '_'))\n",
         out});
    // Any failure of the script skips the test here, not just a missing interpreter.
    if (rc != 0) {
        GTEST_SKIP() << "python3 is not available";
    }
    std::istringstream words(testsupport::readFile(out));
    std::string word;
    int count = 0;
    while (std::getline(words, word)) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(serpa::isReservedWord(word));
        // Both forms must add exactly one "_", which also shows that no keyword is changed by the
        // prefix or underscore rules.
        EXPECT_EQ(classNameForm(word), word + "_");
        EXPECT_EQ(identifierForm(word), word + "_");
        ++count;
    }
    // Without this an empty or cut-off list would pass, since the loop would have little or
    // nothing to check.
    EXPECT_GE(count, 35);
}
