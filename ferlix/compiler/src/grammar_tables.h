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
        if (state < 0 || state >= stateCount() || symbol < 0 || symbol >= kSymbolCount) {
            return {};
        }
        return actions_[static_cast<size_t>(state) * kSymbolCount + static_cast<size_t>(symbol)];
    }
    int stateCount() const { return static_cast<int>(defaults_.size()); }
    /// The pairs of every state's list, its default pair included.
    int pairCount() const;
    /// Conflicts the construction met (the grammar has none).
    int conflictCount() const { return conflicts_; }

private:
    ParseTables();

    std::vector<std::vector<ParseAction>> listed_;  // [state][symbol], Error where not listed
    std::vector<ParseAction> defaults_;
    std::vector<ParseAction> actions_;  // [state * kSymbolCount + symbol], defaults filled in
    int conflicts_ = 0;
};

}  // namespace ferlix::compiler
