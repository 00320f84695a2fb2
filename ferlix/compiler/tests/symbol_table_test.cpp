// Tests of the symbol table: dense indexes, exact lookups and the capacity limit.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace ferlix::compiler {
namespace {

// Checks that interning hands out indexes from 0 in order of first appearance, returns the same
// index for the same bytes, and refuses new texts with -1 once the table is full. The direct tests
// build a host, then a Diagnostics on it, then a table that reports into that Diagnostics, and
// call start() before the first intern(). The last test reaches the same limit through a whole
// compile and reads the result and listing instead.
TEST(SymbolTable, SameTextSameIndexAndCaseMatters) {
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    EXPECT_EQ(symbols.intern("SNVT_temp"), 0);
    EXPECT_EQ(symbols.intern("snvt_temp"), 1);
    EXPECT_EQ(symbols.intern("SNVT_temp"), 0);
    EXPECT_EQ(symbols.intern(""), 2);
    EXPECT_EQ(symbols.text(1), "snvt_temp");
    // An index outside the table yields an empty text, just as index 2 does for the interned empty
    // string, so the text alone cannot tell the two apart.
    EXPECT_EQ(symbols.text(7), "");
    EXPECT_EQ(symbols.text(-1), "");
    symbols.end();
    EXPECT_EQ(symbols.size(), 0u);
    EXPECT_EQ(symbols.text(0), "");
    EXPECT_EQ(diagnostics.worstSeverity(), 0);
}

// Many texts, some long, keep their indexes and their texts as the table grows.
TEST(SymbolTable, TextsStayInPlaceAsTheTableGrows) {
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    std::vector<std::string> texts;
    std::vector<std::string_view> views;
    for (int i = 0; i < 5000; ++i) {
        std::string text = "name" + std::to_string(i);
        if (i % 97 == 0) {
            // For example, i = 2910 gives "name2910" plus 2910 x's, 2918 characters in all.
            text += std::string(static_cast<size_t>(i % 3000), 'x');  // some need a chunk alone
        }
        ASSERT_EQ(symbols.intern(text), i);
        views.push_back(symbols.text(i));
        texts.push_back(std::move(text));
    }
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(symbols.intern(texts[static_cast<size_t>(i)]), i);
        EXPECT_EQ(symbols.text(i), texts[static_cast<size_t>(i)]);
        // Equal data pointers show that views taken while the table was still growing were not
        // invalidated by later insertions.
        EXPECT_EQ(symbols.text(i).data(), views[static_cast<size_t>(i)].data());
    }
    EXPECT_EQ(symbols.size(), 5000u);
    // Here start() runs without end() before it and must still empty the table: "name1" had index
    // 1 and now gets 0.
    symbols.start();
    EXPECT_EQ(symbols.intern("name1"), 0);
    EXPECT_EQ(diagnostics.worstSeverity(), 0);
}

TEST(SymbolTable, OneCharacterTextsKeepTheirIndexesUntilTheEnd) {
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    EXPECT_EQ(symbols.intern("("), 0);
    EXPECT_EQ(symbols.intern("(("), 1);
    // Where char is signed this byte is negative, so a lookup by character value has to treat it
    // as unsigned.
    EXPECT_EQ(symbols.intern(std::string_view("\xff", 1)), 2);
    EXPECT_EQ(symbols.intern("("), 0);
    EXPECT_EQ(symbols.intern(std::string_view("\xff", 1)), 2);
    symbols.end();
    symbols.start();
    EXPECT_EQ(symbols.intern(";"), 0);
    // An index left over from the first run would give 0 here.
    EXPECT_EQ(symbols.intern("("), 1);
    EXPECT_EQ(symbols.text(1), "(");
}

TEST(SymbolTable, AFullTableTakesNoNewOneCharacterText) {
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics, 1);
    symbols.start();
    EXPECT_EQ(symbols.intern("a"), 0);
    EXPECT_EQ(symbols.intern("b"), -1);
    // Asking again shows that the refused text was not recorded by the first attempt.
    EXPECT_EQ(symbols.intern("b"), -1);
    EXPECT_EQ(symbols.intern("a"), 0);
}

TEST(SymbolTable, FullTableIsFatal) {
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    symbols.start();
    for (size_t i = 0; i < SymbolTable::kCapacity; ++i) {
        ASSERT_EQ(symbols.intern("s" + std::to_string(i)), static_cast<int32_t>(i));
    }
    EXPECT_EQ(symbols.intern("s0"), 0);  // known texts are still found
    EXPECT_EQ(diagnostics.worstSeverity(), 0);
    EXPECT_EQ(symbols.intern("one more"), -1);
    EXPECT_EQ(diagnostics.worstSeverity(), 4);
    EXPECT_EQ(testing::unixLines(diagnostics.listing()), "Fatal Error:Symbol table is full.\n");
}

TEST(SymbolTable, StartResetsTheSeverity) {
    CompileHost host;
    Diagnostics diagnostics(host);
    SymbolTable symbols(diagnostics);
    diagnostics.raiseSeverity(3);
    symbols.start();
    EXPECT_EQ(diagnostics.worstSeverity(), 0);
}

TEST(SymbolTable, CompileWithTooManyNamesEndsAbnormally) {
    std::string text;
    // The inclusive bound makes kCapacity + 1 distinct names, so the names alone overflow the
    // table.
    for (size_t i = 0; i <= SymbolTable::kCapacity; ++i) {
        text += "n" + std::to_string(i) + ": int;\n";
    }
    const auto compiled = testing::compile(text);
    EXPECT_FALSE(compiled.result.ok);
    EXPECT_EQ(compiled.result.worstSeverity, 4);
    EXPECT_EQ(testing::messagesOf(compiled.listing),
              std::vector<std::string>{"Fatal Error:Symbol table is full."});
    // The status line is sought in the whole listing because messagesOf drops the last line.
    EXPECT_NE(compiled.listing.find("\nAbnormal termination.\n"), std::string::npos);
}

}  // namespace
}  // namespace ferlix::compiler
