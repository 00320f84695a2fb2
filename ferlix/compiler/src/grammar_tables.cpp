// The format-file grammar and the LALR(1) parse tables derived from it.
#include "grammar_tables.h"

#include <algorithm>
#include <map>

#include "ferlix/compiler/token.h"

namespace ferlix::compiler {

namespace {

constexpr int t(Token token) {
    return static_cast<int>(token);
}

using Bits = uint64_t;  // a set of terminals
static_assert(kTokenCount <= 64);

constexpr int kMaxLength = 16;  // an item is rule * kMaxLength + dot

}  // namespace

const std::vector<GrammarRule>& grammarRules() {
    using enum Token;
    static const std::vector<GrammarRule> rules = {
        {kStart, {kFile, t(End)}},                                                            // 0
        {kFile, {kHeader, kStatements}},                                                      // 1
        {kFile, {kStatements}},                                                               // 2
        {kHeader, {kSetPid, t(Semicolon), kSetSel, t(Semicolon)}},                            // 3
        {kHeader, {kSetPid, t(Semicolon)}},                                                   // 4
        {kSetPid, {t(KwSet), t(KwProgramId), t(Ident)}},                                      // 5
        {kSetSel, {t(KwSet), t(KwSelector), t(KwDeviceClass)}},                               // 6
        {kSetSel, {t(KwSet), t(KwSelector), t(KwStandard)}},                                  // 7
        {kSetSel, {t(KwSet), t(KwSelector), t(KwDeviceClass), t(KwAnd), t(KwSubClass)}},      // 8
        {kSetSel, {t(KwSet), t(KwSelector), t(KwManufacturer)}},                              // 9
        {kSetSel, {t(KwSet), t(KwSelector), t(KwManufacturer), t(KwAnd), t(KwDeviceClass)}},  // 10
        {kSetSel,
         {t(KwSet), t(KwSelector), t(KwManufacturer), t(KwAnd), t(KwDeviceClass), t(KwAnd),
          t(KwSubClass)}},  // 11
        {kSetSel,
         {t(KwSet), t(KwSelector), t(KwManufacturer), t(KwAnd), t(KwDeviceClass), t(KwAnd),
          t(KwSubClass), t(KwAnd), t(KwModel)}},                // 12
        {kStatements, {kStatements, kFormat, t(Semicolon)}},    // 13
        {kStatements, {kFormat, t(Semicolon)}},                 // 14
        {kStatements, {kStatements, t(Semicolon)}},             // 15
        {kStatements, {t(Semicolon)}},                          // 16
        {kFormat, {t(Star), kBody}},                            // 17
        {kFormat, {t(Plus), kBody}},                            // 18
        {kFormat, {kBody}},                                     // 19
        {kBody, {kName, t(Colon), t(KwText), kTextExpr}},       // 20
        {kBody, {kName, t(Colon), t(KwReal), kPath}},           // 21
        {kBody, {kName, t(Colon), t(KwReal)}},                  // 22
        {kBody, {kName, t(Colon), t(KwInt), kPath}},            // 23
        {kBody, {kName, t(Colon), t(KwInt)}},                   // 24
        {kBody, {kName, t(Colon), t(KwDiscrete), kPath}},       // 25
        {kBody, {kName, t(Colon), t(KwDiscrete)}},              // 26
        {kTextExpr, {t(LeftParen), kItemList, t(RightParen)}},  // 27
        {kTextExpr, {kItem}},                                   // 28
        {kItemList, {kItemList, t(Comma), kItem}},              // 29
        {kItemList, {kItemList, t(Comma)}},                     // 30
        {kItemList, {kItem}},                                   // 31
        {kItem,
         {t(LeftParen), kCond, t(Question), kTextExpr, t(Colon), kTextExpr, t(RightParen)}},  // 32
        {kItem, {t(LeftParen), kFString, t(Comma), kArgs, t(RightParen)}},                    // 33
        {kItem, {t(LeftParen), kFString, t(RightParen)}},                                     // 34
        {kItem, {t(KwTime), t(LeftParen), kPath, t(Comma), kPath, t(RightParen)}},            // 35
        {kItem,
         {t(KwTime), t(LeftParen), kPath, t(Comma), kPath, t(Comma), kPath, t(RightParen)}},  // 36
        {kItem,
         {t(KwTime), t(LeftParen), kPath, t(Comma), kPath, t(Comma), kPath, t(Comma), kPath,
          t(RightParen)}},  // 37
        {kItem,
         {t(KwDate), t(LeftParen), kPath, t(Comma), kPath, t(Comma), kPath, t(RightParen)}},  // 38
        {kFString, {t(Quote), kLits, t(Quote)}},                                              // 39
        {kFString, {t(Quote), kConvs, kLits, t(Quote)}},                                      // 40
        {kFString, {t(Quote), kConvs, t(Quote)}},                                             // 41
        {kConvs, {kConvs, kConv1}},                                                           // 42
        {kConvs, {kConv1}},                                                                   // 43
        {kConv1, {kLits, kConv}},                                                             // 44
        {kConv1, {kConv}},                                                                    // 45
        {kConv, {t(ConvDecimal)}},                                                            // 46
        {kConv, {t(ConvChar)}},                                                               // 47
        {kConv, {t(ConvString)}},                                                             // 48
        {kConv, {t(ConvFloat)}},                                                              // 49
        {kConv, {t(ConvEnum)}},                                                               // 50
        {kConv, {t(ConvHex)}},                                                                // 51
        {kLits, {kLits, kLit}},                                                               // 52
        {kLits, {kLit}},                                                                      // 53
        {kLit, {t(Text)}},                                                                    // 54
        {kLit, {t(Bar)}},                                                                     // 55
        {kArgs, {kArgs, t(Comma), kArg}},                                                     // 56
        {kArgs, {kArgs, t(Comma)}},                                                           // 57
        {kArgs, {kArg}},                                                                      // 58
        {kArg, {kFieldExpr, t(LeftParen), kUnitMode, t(Colon), kUnitIndex, t(RightParen)}},   // 59
        {kArg, {kFieldExpr}},                                                                 // 60
        {kFieldExpr, {kPath, kScale, kOffset}},                                               // 61
        {kFieldExpr, {kPath, kScale}},                                                        // 62
        {kFieldExpr, {kPath, kOffset}},                                                       // 63
        {kFieldExpr, {kPath}},                                                                // 64
        {kFieldExpr, {kScale, kOffset}},                                                      // 65
        {kFieldExpr, {kScale}},                                                               // 66
        {kFieldExpr, {kOffset}},                                                              // 67
        {kPath, {kPath, t(Dot), kPName}},                                                     // 68
        {kPath, {kPName}},                                                                    // 69
        {kCond, {kPath, kRelop, t(Integer)}},                                                 // 70
        {kCond, {t(LeftParen), kPath, kRelop, t(Integer), t(RightParen)}},                    // 71
        {kRelop, {t(Equal)}},                                                                 // 72
        {kRelop, {t(NotEqual)}},                                                              // 73
        {kName, {t(Ident)}},                                                                  // 74
        {kPName, {t(Ident)}},                                                                 // 75
        {kPName, {t(KwTime)}},                                                                // 76
        {kPName, {t(KwDate)}},                                                                // 77
        {kPName, {t(KwText)}},                                                                // 78
        {kPName, {t(KwReal)}},                                                                // 79
        {kPName, {t(KwInt)}},                                                                 // 80
        {kPName, {t(KwDiscrete)}},                                                            // 81
        {kPName, {t(KwSet)}},                                                                 // 82
        {kScale, {t(Star), kNumber}},                                                         // 83
        {kScale, {t(Star), t(Minus), kNumber}},                                               // 84
        {kOffset, {t(Plus), kNumber}},                                                        // 85
        {kOffset, {t(Minus), kNumber}},                                                       // 86
        {kOffset, {t(Plus), t(Minus), kNumber}},                                              // 87
        {kUnitMode, {t(Integer)}},                                                            // 88
        {kUnitIndex, {t(Integer)}},                                                           // 89
        {kNumber, {t(Real)}},                                                                 // 90
        {kNumber, {t(Integer)}},                                                              // 91
    };
    return rules;
}

const ParseTables& ParseTables::get() {
    static const ParseTables tables;
    return tables;
}

int ParseTables::pairCount() const {
    int pairs = 0;
    for (const auto& row : listed_) {
        for (const ParseAction& a : row) {
            pairs += a.kind != ParseAction::Error ? 1 : 0;
        }
        ++pairs;  // the default pair
    }
    return pairs;
}

// The LR(0) states of the grammar with LALR(1) look-aheads, found by propagating look-aheads
// through the closures until nothing changes; then the actions, the default reductions and
// the states that only reduce folded into the shifts that reach them.
ParseTables::ParseTables() {
    const std::vector<GrammarRule>& rules = grammarRules();
    for (const GrammarRule& r : rules) {
        shapes_.push_back({static_cast<int16_t>(r.lhs), static_cast<int16_t>(r.rhs.size())});
    }
    auto length = [&](int item) { return static_cast<int>(rules[item / kMaxLength].rhs.size()); };
    auto next = [&](int item) {  // the symbol after the dot, or -1
        const GrammarRule& r = rules[static_cast<size_t>(item / kMaxLength)];
        const size_t dot = static_cast<size_t>(item % kMaxLength);
        return dot < r.rhs.size() ? r.rhs[dot] : -1;
    };

    // FIRST of each nonterminal (no rule is empty).
    std::vector<Bits> first(kSymbolCount, 0);
    for (int s = 0; s < kTokenCount; ++s) {
        first[static_cast<size_t>(s)] = Bits{1} << s;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const GrammarRule& r : rules) {
            const Bits before = first[static_cast<size_t>(r.lhs)];
            first[static_cast<size_t>(r.lhs)] |= first[static_cast<size_t>(r.rhs[0])];
            changed |= first[static_cast<size_t>(r.lhs)] != before;
        }
    }

    // Closure of a kernel with look-aheads.
    using Items = std::map<int, Bits>;
    auto closure = [&](const Items& kernel) {
        Items items = kernel;
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& [item, la] : Items(items)) {
                const int b = next(item);
                if (b < kTokenCount) {
                    continue;
                }
                const GrammarRule& r = rules[static_cast<size_t>(item / kMaxLength)];
                const size_t dot = static_cast<size_t>(item % kMaxLength);
                const Bits follow =
                    dot + 1 < r.rhs.size() ? first[static_cast<size_t>(r.rhs[dot + 1])] : la;
                for (size_t k = 0; k < rules.size(); ++k) {
                    if (rules[k].lhs != b) {
                        continue;
                    }
                    const int start = static_cast<int>(k) * kMaxLength;
                    auto [it, added] = items.try_emplace(start, 0);
                    const Bits before = it->second;
                    it->second |= follow;
                    changed |= added || it->second != before;
                }
            }
        }
        return items;
    };

    // The LR(0) collection: kernels (items without look-aheads) and their gotos.
    std::vector<Items> kernels = {Items{{0, 0}}};
    std::map<std::vector<int>, int> index;
    index[{0}] = 0;
    std::vector<std::map<int, int>> gotos;
    for (size_t s = 0; s < kernels.size(); ++s) {
        std::map<int, std::vector<int>> moved;
        for (const auto& [item, la] : closure(kernels[s])) {
            const int x = next(item);
            if (x >= 0) {
                moved[x].push_back(item + 1);
            }
        }
        gotos.emplace_back();
        for (auto& [x, kernel] : moved) {
            auto [it, added] = index.try_emplace(kernel, static_cast<int>(kernels.size()));
            if (added) {
                Items k;
                for (int item : kernel) {
                    k[item] = 0;
                }
                kernels.push_back(std::move(k));
            }
            gotos[s][x] = it->second;
        }
    }

    // Look-aheads: what each item may be followed by flows along the gotos.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t s = 0; s < kernels.size(); ++s) {
            for (const auto& [item, la] : closure(kernels[s])) {
                const int x = next(item);
                if (x < 0) {
                    continue;
                }
                Bits& target = kernels[static_cast<size_t>(gotos[s][x])][item + 1];
                const Bits before = target;
                target |= la;
                changed |= target != before;
            }
        }
    }

    // Actions, the state's most common reduction as its default.
    const size_t count = kernels.size();
    listed_.assign(count, std::vector<ParseAction>(kSymbolCount));
    defaults_.assign(count, ParseAction{});
    for (size_t s = 0; s < count; ++s) {
        std::vector<ParseAction>& row = listed_[s];
        for (const auto& [x, target] : gotos[s]) {
            row[static_cast<size_t>(x)] = {ParseAction::Shift, target};
        }
        std::map<int, int> uses;  // rule -> terminals it reduces on
        int onlyRule = -1;
        for (const auto& [item, la] : closure(kernels[s])) {
            if (item % kMaxLength != length(item)) {
                continue;
            }
            const int rule = item / kMaxLength;
            onlyRule = onlyRule < 0 ? rule : std::min(onlyRule, rule);
            uses.try_emplace(rule, 0);
            for (int term = 0; term < kTokenCount; ++term) {
                if ((la >> term & 1) == 0) {
                    continue;
                }
                ParseAction& a = row[static_cast<size_t>(term)];
                if (a.kind == ParseAction::Shift) {
                    ++conflicts_;  // the shift stands
                } else if (a.kind == ParseAction::Reduce) {
                    ++conflicts_;  // the earlier rule stands
                    if (rule < a.value) {
                        --uses[a.value];
                        a.value = rule;
                        ++uses[rule];
                    }
                } else {
                    a = {ParseAction::Reduce, rule};
                    ++uses[rule];
                }
            }
        }
        if (uses.empty()) {
            continue;
        }
        int best = onlyRule;
        for (const auto& [rule, n] : uses) {
            if (n > uses[best]) {
                best = rule;
            }
        }
        defaults_[s] = {ParseAction::Reduce, best};
        for (ParseAction& a : row) {
            if (a.kind == ParseAction::Reduce && a.value == best) {
                a = {};
            }
        }
    }

    // A state that does nothing but reduce is folded into the shifts that reach it.
    std::vector<int> renumber(count, -1);
    int kept = 0;
    for (size_t s = 0; s < count; ++s) {
        bool listsAny = false;
        for (const ParseAction& a : listed_[s]) {
            listsAny |= a.kind != ParseAction::Error;
        }
        if (s == 0 || listsAny || defaults_[s].kind != ParseAction::Reduce) {
            renumber[s] = kept++;
        }
    }
    std::vector<std::vector<ParseAction>> rows;
    std::vector<ParseAction> defaults;
    for (size_t s = 0; s < count; ++s) {
        if (renumber[s] < 0) {
            continue;
        }
        for (ParseAction& a : listed_[s]) {
            if (a.kind != ParseAction::Shift) {
                continue;
            }
            const size_t target = static_cast<size_t>(a.value);
            a = renumber[target] >= 0
                    ? ParseAction{ParseAction::Shift, renumber[target]}
                    : ParseAction{ParseAction::ShiftReduce, defaults_[target].value};
        }
        rows.push_back(std::move(listed_[s]));
        defaults.push_back(defaults_[s]);
    }
    listed_ = std::move(rows);
    defaults_ = std::move(defaults);
    states_ = static_cast<int>(listed_.size());
    for (size_t s = 0; s < listed_.size(); ++s) {
        for (const ParseAction& a : listed_[s]) {
            const ParseAction& taken = a.kind != ParseAction::Error ? a : defaults_[s];
            if (taken.value < 0 || taken.value > kValueMask) {
                ++conflicts_;  // cannot be kept: the grammar has outgrown the table
            }
            actions_.push_back(
                static_cast<uint16_t>((taken.kind << kKindShift) | (taken.value & kValueMask)));
        }
    }
}

}  // namespace ferlix::compiler
