// Tests of the tracer: mask, levels, the callback's arguments and line forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferlix/fmt_messages.h"
#include "ferlix/fmt_trace.h"

namespace {

// Shared by the tests below, so each clears it before counting lines.
std::vector<std::pair<int, std::string>> gLines;

void Collect(int first, const char* text) {
    gLines.emplace_back(first, text);
}

class TraceTest : public testing::Test {
protected:
    void SetUp() override {
        gLines.clear();
        // The expected lines are the built-in English texts, so a language module left loaded
        // would break the comparisons.
        ferlix::UnloadLanguageModule();
        tracer.SetCallback(&Collect);
    }
    fmtTrace tracer;
};

TEST_F(TraceTest, MaskSelectsLevels) {
    struct Case {
        int32_t mask;
        int level;
        bool passes;
    };
    // A line passes when mask and level share a bit: 6 & 2 is 2 and passes, while 4 & 3 is 0 and
    // is dropped.
    const Case cases[] = {{0, 1, false}, {0, 4, false}, {0, 7, false}, {1, 1, true}, {1, 2, false},
                          {1, 4, false}, {6, 2, true},  {6, 4, true},  {7, 4, true}, {4, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << "/" << c.level);
        gLines.clear();
        tracer.SetMask(c.mask);
        tracer.Trace(c.level, "line");
        ASSERT_EQ(gLines.size(), c.passes ? 1u : 0u);
        if (c.passes) {
            EXPECT_EQ(gLines[0].first, 0);  // never the level
            EXPECT_EQ(gLines[0].second, "line");
        }
    }
}

TEST_F(TraceTest, WithoutCallbackNothingHappens) {
    tracer.SetCallback(nullptr);
    tracer.SetMask(7);
    tracer.Trace(4, "x");
    tracer.Trace(4, 1103u, int32_t{2});
    EXPECT_TRUE(gLines.empty());
    // Output returns the length of its text, here 3, even when no callback takes it.
    EXPECT_EQ(tracer.Output("abc"), 3);
}

// A value is put in quotes after the message text and two strings are joined by a dot, while an id
// without arguments gives the text alone.
TEST_F(TraceTest, LineForms) {
    tracer.SetMask(7);
    tracer.Trace(4, 1103u, int32_t{2});
    tracer.Trace(1, 1136u, "SNVT_temp");
    tracer.Trace(1, 1102u, "a", "b");
    // An unsigned char is printed as the number 200, not as a character.
    tracer.Trace(1, 1102u, static_cast<unsigned char>(200));
    tracer.Trace(1, 1102u, uint32_t{4294967295u});
    tracer.Trace(1, 1102u, int32_t{-5});
    tracer.Trace(1, 1102u, 1.5f);
    tracer.Trace(1, 1109u);
    const char* expected[] = {
        "    File error is: '2'",    "    'text': 'SNVT_temp'",
        "Cannot open: 'a.b'",        "Cannot open: '200'",
        "Cannot open: '4294967295'", "Cannot open: '-5'",
        "Cannot open: '1.500000'",   "Warning:",
    };
    ASSERT_EQ(gLines.size(), std::size(expected));
    for (std::size_t i = 0; i < gLines.size(); ++i) {
        EXPECT_EQ(gLines[i].second, expected[i]);
    }
}

TEST_F(TraceTest, FloatLineIgnoresProcessLocale) {
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string behind old, so the name is copied before the
    // locale changes.
    std::string saved = old != nullptr ? old : "C";
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no German locale on this machine";
    }
    tracer.SetMask(1);
    tracer.Trace(1, 1102u, 2.25f);
    // Restored ahead of the assertions, since a failing ASSERT leaves the test and would pass the
    // German locale on to later tests.
    setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0].second, "Cannot open: '2.250000'");
}

TEST_F(TraceTest, LongLinesAreCut) {
    tracer.SetMask(1);
    std::string long_text(5000, 'x');
    tracer.Trace(1, long_text.c_str());
    // The limit covers the whole line: the 14 characters of the prefix count towards the 1023.
    tracer.Trace(1, 1102u, long_text.c_str());
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0].second.size(), 1023u);
    EXPECT_EQ(gLines[1].second.size(), 1023u);
    EXPECT_EQ(gLines[1].second.substr(0, 14), "Cannot open: '");
}

TEST(MessageText, MissingIdGivesEmptyTextAndAnErrorLine) {
    gLines.clear();
    fmtTrace& engine = fmtEngineTracer();
    engine.SetCallback(&Collect);
    engine.SetMask(4);
    EXPECT_EQ(ferlix::GetMessageText(1101), "");
    // The engine's tracer outlives this test, so mask and callback are reset before the ASSERT
    // below can return early.
    engine.SetMask(0);
    engine.SetCallback(nullptr);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_FALSE(gLines[0].second.empty());
}

}  // namespace
