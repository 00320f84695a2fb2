// Tests of the parse tables that the format-file grammar gives.
#include <gtest/gtest.h>

#include <string>

#include "ferlix/compiler/token.h"
#include "grammar_tables.h"

namespace ferlix::compiler {
namespace {

// Pins the parse tables that ParseTables::get() returns, in two ways. Fixed counts catch a grammar
// change that alters the number of rules, states or pairs, or that brings in a conflict. A walk
// over the grid of states and symbols then checks that packed and unpacked actions agree, with
// grammarRules() as the measure of what a reduction must carry.
TEST(GrammarTables, TheGrammarGivesTablesOfTheLanguagesSize) {
    const ParseTables& tables = ParseTables::get();
    EXPECT_EQ(grammarRules().size(), 92u);
    EXPECT_EQ(tables.conflictCount(), 0);
    EXPECT_EQ(tables.stateCount(), 92);
    EXPECT_EQ(tables.pairCount(), 508);
}

// The packed actions the parser reads say what the unpacked ones say, and a reduction carries
// its rule's shape.
TEST(GrammarTables, PackedActionsAgreeWithTheActionsAndTheRules) {
    const ParseTables& tables = ParseTables::get();
    const auto rules = grammarRules();
    int shifts = 0;
    int reductions = 0;
    for (int state = 0; state < tables.stateCount(); ++state) {
        for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
            SCOPED_TRACE(std::to_string(state) + " " + std::to_string(symbol));
            const ParseAction a = tables.action(state, symbol);
            // The packed table is one flat array: a state's row starts at rowOf(state), and the
            // symbol is the offset within that row.
            const PackedAction p = tables.packed()[ParseTables::rowOf(state) + symbol];
            ASSERT_EQ(p.kind(), a.kind);
            switch (a.kind) {
                case ParseAction::Error:
                    EXPECT_EQ(p.word, 0u);
                    break;
                case ParseAction::Shift:
                    ++shifts;
                    ASSERT_LT(a.value, tables.stateCount());
                    // A packed shift holds the start of the next state's row, not the state's
                    // number.
                    EXPECT_EQ(p.row(), ParseTables::rowOf(a.value));
                    break;
                case ParseAction::ShiftReduce:
                case ParseAction::Reduce: {
                    ++reductions;
                    // An ASSERT, because the value indexes the rules on the next line.
                    ASSERT_LT(static_cast<size_t>(a.value), rules.size());
                    const GrammarRule& rule = rules[static_cast<size_t>(a.value)];
                    EXPECT_EQ(p.rule(), a.value);
                    EXPECT_EQ(p.length(), static_cast<uint32_t>(rule.length));
                    EXPECT_EQ(p.lhs(), static_cast<uint32_t>(rule.lhs));
                    break;
                }
            }
        }
    }
    // Without these two checks a table of nothing but errors would pass the loop.
    EXPECT_GT(shifts, 0);
    EXPECT_GT(reductions, 0);
    // Out of range is an error.
    EXPECT_EQ(tables.action(-1, 0).kind, ParseAction::Error);
    // The first state and the first symbol past the end, so the upper bounds are tested exactly.
    EXPECT_EQ(tables.action(tables.stateCount(), 0).kind, ParseAction::Error);
    EXPECT_EQ(tables.action(0, kSymbolCount).kind, ParseAction::Error);
}

}  // namespace
}  // namespace ferlix::compiler
