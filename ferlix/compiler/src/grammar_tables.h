// The format-file grammar and the LALR(1) parse tables derived from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace ferlix::compiler {

/// Symbols: the terminal codes of Token (0..40), then the nonterminals.
enum Nonterminal : int {
    kStart = 41,  // start: file END
    kFile,
    kHeader,
    kSetPid,
    kSetSel,
    kStatements,
    kFormat,
    kBody,
    kTextExpr,
    kItemList,
    kItem,
    kFString,
    kConvs,
    kConv1,
    kConv,
    kLits,
    kLit,
    kArgs,
    kArg,
    kFieldExpr,
    kPath,
    kCond,
    kRelop,
    kName,
    kPName,
    kScale,
    kOffset,
    kUnitMode,
    kUnitIndex,
    kNumber,
    kSymbolCount
};

/// The most symbols a rule has on its right-hand side.
inline constexpr int kMaxRuleLength = 10;

struct GrammarRule {
    constexpr GrammarRule(int left, std::initializer_list<int> right)
        : lhs(left), length(static_cast<int>(right.size())) {
        int i = 0;
        for (const int symbol : right) {
            rhs.at(static_cast<size_t>(i++)) = symbol;
        }
    }
    int lhs;
    int length;
    std::array<int, kMaxRuleLength> rhs{};
};

/// The grammar's rules by number; rule 0 is start: file END.
std::span<const GrammarRule> grammarRules();

/// One parser action.
struct ParseAction {
    enum Kind : uint8_t { Error, Shift, ShiftReduce, Reduce };
    Kind kind = Error;
    int value = 0;  ///< Shift: the next state; ShiftReduce, Reduce: the rule
};

/// An action in one word, as the parser reads it: the kind in the low bits; above them a
/// shift's next state as its row (see ParseTables::rowOf), or a reduction's rule together with
/// the rule's length and left-hand side, so that a reduction reads no other table.
struct PackedAction {
    uint32_t word = 0;

    static constexpr int kRuleShift = 2;
    static constexpr int kLengthShift = 9;
    static constexpr int kLhsShift = 13;

    ParseAction::Kind kind() const { return static_cast<ParseAction::Kind>(word & 3u); }
    /// Shift: the row of the next state.
    uint32_t row() const { return word >> kRuleShift; }
    /// ShiftReduce, Reduce: the rule, the symbols it pops, its left-hand side.
    int rule() const { return static_cast<int>((word >> kRuleShift) & 0x7fu); }
    uint32_t length() const { return (word >> kLengthShift) & 0xfu; }
    uint32_t lhs() const { return word >> kLhsShift; }
};

/// The tables: per state an action for each symbol it lists and a default action for every
/// other symbol (the state's most common reduction, else an error). A state whose only action
/// is one reduction is not kept: shifting into it is a ShiftReduce. They are derived from the
/// grammar while the compiler builds the library, so a process finds them ready.
class ParseTables {
public:
    static const ParseTables& get();

    /// The action of a state for a symbol; an error for either out of range.
    ParseAction action(int state, int symbol) const;
    /// A state's row: where its actions start among packed().
    static constexpr uint32_t rowOf(int state) {
        return static_cast<uint32_t>(state) * kSymbolCount;
    }
    /// Every state's actions, packed, by row plus symbol: the parser's lookups, unchecked, for
    /// the rows these tables gave (the first state's is 0) and symbols below kSymbolCount.
    const PackedAction* packed() const { return actions_; }
    int stateCount() const { return states_; }
    /// The pairs of every state's list, its default pair included.
    int pairCount() const { return pairs_; }
    /// Conflicts the construction met (the grammar has none).
    int conflictCount() const { return conflicts_; }

private:
    constexpr ParseTables(const PackedAction* actions, int states, int pairs, int conflicts)
        : actions_(actions), states_(states), pairs_(pairs), conflicts_(conflicts) {}

    const PackedAction* actions_;  // [rowOf(state) + symbol], defaults filled in
    int states_;
    int pairs_;
    int conflicts_;
};

}  // namespace ferlix::compiler
