// Tests of the parse tables that the format-file grammar gives.
#include <gtest/gtest.h>

#include "ferlix/compiler/token.h"
#include "grammar_tables.h"

namespace ferlix::compiler {
namespace {

TEST(GrammarTables, TheGrammarGivesTablesOfTheLanguagesSize) {
    const ParseTables& tables = ParseTables::get();
    EXPECT_EQ(grammarRules().size(), 92u);
    EXPECT_EQ(tables.conflictCount(), 0);
    EXPECT_EQ(tables.stateCount(), 92);
    EXPECT_EQ(tables.pairCount(), 508);
}

}  // namespace
}  // namespace ferlix::compiler
