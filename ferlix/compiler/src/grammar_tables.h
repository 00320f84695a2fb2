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

/// What a reduction needs of its rule: the left-hand side and the number of symbols it pops.
struct RuleShape {
    int16_t lhs = 0;
    int16_t length = 0;
};

/// One parser action.
struct ParseAction {
    enum Kind : uint8_t { Error, Shift, ShiftReduce, Reduce };
    Kind kind = Error;
    int value = 0;  ///< Shift: the next state; ShiftReduce, Reduce: the rule
};

/// The tables: per state an action for each symbol it lists and a default action for every
/// other symbol (the state's most common reduction, else an error). A state whose only action
/// is one reduction is not kept: shifting into it is a ShiftReduce. They are derived from the
/// grammar while the compiler builds the library, so a process finds them ready.
class ParseTables {
public:
    static const ParseTables& get();

    /// The action of a state for a symbol; an error for either out of range.
    ParseAction action(int state, int symbol) const {
        if (state < 0 || state >= states_ || symbol < 0 || symbol >= kSymbolCount) {
            return {};
        }
        return at(state, symbol);
    }
    /// The same for a state these tables gave and a symbol below kSymbolCount, unchecked: the
    /// parser's lookups.
    ParseAction at(int state, int symbol) const {
        const uint16_t code =
            actions_[static_cast<size_t>(state) * kSymbolCount + static_cast<size_t>(symbol)];
        return {static_cast<ParseAction::Kind>(code >> kKindShift), code & kValueMask};
    }
    int stateCount() const { return states_; }
    /// The shape of a rule of grammarRules(), in a table of its own that a reduction reads
    /// without reaching the rule's symbols.
    RuleShape shape(int rule) const { return shapes_[static_cast<size_t>(rule)]; }
    /// The pairs of every state's list, its default pair included.
    int pairCount() const { return pairs_; }
    /// Conflicts the construction met (the grammar has none).
    int conflictCount() const { return conflicts_; }

    // An action in two bytes, its kind above its value, so that the whole table stays in the
    // nearest cache: states and rules number far below the value's limit.
    static constexpr int kKindShift = 14;
    static constexpr int kValueMask = (1 << kKindShift) - 1;

private:
    constexpr ParseTables(const uint16_t* actions, const RuleShape* shapes, int states, int pairs,
                          int conflicts)
        : actions_(actions),
          shapes_(shapes),
          states_(states),
          pairs_(pairs),
          conflicts_(conflicts) {}

    const uint16_t* actions_;  // [state * kSymbolCount + symbol], defaults filled in
    const RuleShape* shapes_;  // by rule
    int states_;
    int pairs_;
    int conflicts_;
};

}  // namespace ferlix::compiler
