// The format-file grammar and the LALR(1) parse tables derived from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

struct GrammarRule {
    int lhs;
    std::vector<int> rhs;
};

/// The grammar's rules by number; rule 0 is start: file END.
const std::vector<GrammarRule>& grammarRules();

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
/// is one reduction is not kept: shifting into it is a ShiftReduce.
class ParseTables {
public:
    /// Built once from the grammar, on first use.
    static const ParseTables& get();

    ParseAction action(int state, int symbol) const {
        if (state < 0 || state >= states_ || symbol < 0 || symbol >= kSymbolCount) {
            return {};
        }
        const uint16_t code =
            actions_[static_cast<size_t>(state) * kSymbolCount + static_cast<size_t>(symbol)];
        return {static_cast<ParseAction::Kind>(code >> kKindShift), code & kValueMask};
    }
    int stateCount() const { return states_; }
    /// The shape of a rule of grammarRules(), in a table of its own that a reduction reads
    /// without reaching the rule's symbols.
    RuleShape shape(int rule) const { return shapes_[static_cast<size_t>(rule)]; }
    /// The pairs of every state's list, its default pair included.
    int pairCount() const;
    /// Conflicts the construction met (the grammar has none).
    int conflictCount() const { return conflicts_; }

private:
    ParseTables();

    std::vector<std::vector<ParseAction>> listed_;  // [state][symbol], Error where not listed
    std::vector<ParseAction> defaults_;
    // An action in two bytes, its kind above its value, so that the whole table stays in the
    // nearest cache: states and rules number far below the value's limit.
    static constexpr int kKindShift = 14;
    static constexpr int kValueMask = (1 << kKindShift) - 1;

    std::vector<uint16_t> actions_;  // [state * kSymbolCount + symbol], defaults filled in
    std::vector<RuleShape> shapes_;  // by rule
    int states_ = 0;
    int conflicts_ = 0;
};

}  // namespace ferlix::compiler
