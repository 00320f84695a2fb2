// The format-file grammar and the LALR(1) parse tables derived from it.
#include "grammar_tables.h"

#include <bit>
#include <utility>

#include "ferlix/compiler/token.h"

namespace ferlix::compiler {

namespace {

constexpr int t(Token token) {
    return static_cast<int>(token);
}

using enum Token;

constexpr GrammarRule kRules[] = {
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

constexpr int kRuleCount = static_cast<int>(std::size(kRules));

using Bits = uint64_t;  // a set of terminals, or of nonterminals by their distance from the first
static_assert(kTokenCount <= 64 && kSymbolCount - kTokenCount <= 64);

constexpr int kNonterminalCount = kSymbolCount - kTokenCount;
constexpr int kMaxLength = 16;  // an item is rule * kMaxLength + dot
static_assert(kMaxRuleLength < kMaxLength);

// Room of the construction; a grammar that outgrows it stops the build.
constexpr int kMaxStates = 192;  // LR(0) states, before folding
constexpr int kMaxKernel = 16;   // items in one state's kernel
constexpr int kMaxFlows = 4096;  // look-ahead flows of all states

constexpr bool isNonterminal(int symbol) {
    return symbol >= kTokenCount;
}

constexpr Bits nonterminalBit(int symbol) {
    return Bits{1} << (symbol - kTokenCount);
}

constexpr int ruleOf(int item) {
    return item / kMaxLength;
}

constexpr int dotOf(int item) {
    return item % kMaxLength;
}

// The symbol after the dot, or -1.
constexpr int next(int item) {
    const GrammarRule& r = kRules[ruleOf(item)];
    const int dot = dotOf(item);
    return dot < r.length ? r.rhs[static_cast<size_t>(dot)] : -1;
}

// The items of a state that its gotos reach, in ascending order.
struct Kernel {
    int size = 0;
    std::array<int, kMaxKernel> items{};
};

// Room of the look-aheads: one set for each kernel item, and one for the rules of each
// nonterminal that a state's closure starts (alike for all of them).
constexpr int kMaxSets = kMaxStates * (kMaxKernel + kNonterminalCount);

constexpr int kernelSet(int state, int k) {
    return state * kMaxKernel + k;
}

constexpr int startSet(int state, int nonterminal) {
    return kMaxStates * kMaxKernel + state * kNonterminalCount + nonterminal - kTokenCount;
}

// Look-aheads that one set passes on to another: within a closure, and along a goto.
struct Flow {
    int16_t from = 0;
    int16_t to = 0;
};
static_assert(kMaxSets <= INT16_MAX);

// While the tables are built an action is two bytes, its kind above its value.
constexpr int kKindShift = 14;
constexpr int kValueMask = (1 << kKindShift) - 1;

struct Built {
    int states = 0;
    int pairs = 0;
    int conflicts = 0;
    std::array<uint16_t, static_cast<size_t>(kMaxStates) * kSymbolCount> actions{};
};

// Called only where the grammar outgrows the construction's room: at compile time that is an
// error.
void outgrown() {}

// The rules of each nonterminal stand together, in the order of the nonterminals, so that a
// closure takes its rules in ascending order by walking its nonterminals.
constexpr bool rulesGroupedByLhs() {
    for (int r = 1; r < kRuleCount; ++r) {
        if (kRules[r].lhs < kRules[r - 1].lhs || kRules[r].lhs > kRules[r - 1].lhs + 1) {
            return false;
        }
    }
    return kRules[0].lhs == kStart && kRules[kRuleCount - 1].lhs == kSymbolCount - 1;
}
static_assert(rulesGroupedByLhs());

// The construction (FIRST of a rule is FIRST of its first symbol) and the parser (the left-hand
// side takes the place of the first popped entry) count on it.
constexpr bool noRuleIsEmpty() {
    for (const GrammarRule& r : kRules) {
        if (r.length == 0) {
            return false;
        }
    }
    return true;
}
static_assert(noRuleIsEmpty());

// The LR(0) states of the grammar with LALR(1) look-aheads, found by propagating look-aheads
// along the gotos until nothing changes; then the actions, the default reductions and the
// states that only reduce folded into the shifts that reach them.
consteval Built buildTables() {
    Built out;

    // FIRST of each symbol (no rule is empty); the nonterminals whose rules a closure takes in
    // with a nonterminal's (the nonterminal itself among them); each nonterminal's rules.
    std::array<Bits, kSymbolCount> first{};
    std::array<Bits, kSymbolCount> corner{};
    std::array<int, kSymbolCount + 1> rulesFrom{};  // a nonterminal's first rule
    for (int s = 0; s < kSymbolCount; ++s) {
        first[static_cast<size_t>(s)] = isNonterminal(s) ? 0 : Bits{1} << s;
        corner[static_cast<size_t>(s)] = isNonterminal(s) ? nonterminalBit(s) : 0;
    }
    for (int r = kRuleCount - 1; r >= 0; --r) {
        rulesFrom[static_cast<size_t>(kRules[r].lhs)] = r;
    }
    rulesFrom[kSymbolCount] = kRuleCount;
    for (bool changed = true; changed;) {
        changed = false;
        for (const GrammarRule& r : kRules) {
            const auto lhs = static_cast<size_t>(r.lhs);
            const auto head = static_cast<size_t>(r.rhs[0]);
            const Bits before = first[lhs] | corner[lhs];
            first[lhs] |= first[head];
            corner[lhs] |= corner[head];
            changed |= (first[lhs] | corner[lhs]) != before;
        }
    }

    // The LR(0) collection: kernels, shifts, and how look-aheads flow; each set's own
    // look-aheads (the FIRST of what follows a nonterminal in a rule) are given as found.
    std::array<Kernel, kMaxStates> kernels{};
    std::array<std::array<ParseAction, kSymbolCount>, kMaxStates> rows{};
    std::array<bool, kMaxStates> shifts{};
    std::array<int16_t, kRuleCount * kMaxLength> byFirst{};  // latest state + 1 by first item
    std::array<int16_t, kMaxStates> sameFirst{};  // the state + 1 before it with that first item
    std::array<Bits, kMaxSets> la{};
    std::array<Flow, kMaxFlows> flows{};
    std::array<int16_t, kMaxFlows> overSymbol{};  // of a goto's flow, until its target is known
    int flowCount = 0;
    auto flow = [&](int from, int to) {
        if (flowCount == kMaxFlows) {
            outgrown();
        }
        flows[static_cast<size_t>(flowCount++)] = {static_cast<int16_t>(from),
                                                   static_cast<int16_t>(to)};
    };
    kernels[0].size = 1;  // start: . file END
    byFirst[0] = 1;
    int count = 1;
    std::array<Kernel, kSymbolCount> moved{};
    std::array<int, kSymbolCount> touched{};
    for (int s = 0; s < count; ++s) {
        const Kernel kernel = kernels[static_cast<size_t>(s)];
        Bits closed = 0;
        for (int k = 0; k < kernel.size; ++k) {
            const int item = kernel.items[static_cast<size_t>(k)];
            const GrammarRule& r = kRules[ruleOf(item)];
            const auto dot = static_cast<size_t>(dotOf(item));
            if (static_cast<int>(dot) < r.length && isNonterminal(r.rhs[dot])) {
                const int b = r.rhs[dot];
                closed |= corner[static_cast<size_t>(b)];
                if (static_cast<int>(dot) + 1 < r.length) {
                    la[static_cast<size_t>(startSet(s, b))] |=
                        first[static_cast<size_t>(r.rhs[dot + 1])];
                } else {
                    flow(kernelSet(s, k), startSet(s, b));
                }
            }
        }

        // The closure's items in ascending order, each moved over its symbol.
        const int firstGoto = flowCount;
        int touchedCount = 0;
        auto move = [&](int item, int from) {
            const int x = next(item);
            if (x < 0) {
                return;
            }
            Kernel& m = moved[static_cast<size_t>(x)];
            if (m.size == 0) {
                touched[static_cast<size_t>(touchedCount++)] = x;
            } else if (m.size == kMaxKernel) {
                outgrown();
            }
            overSymbol[static_cast<size_t>(flowCount)] = static_cast<int16_t>(x);
            flow(from, m.size);  // the place in the target's kernel, until the target is known
            m.items[static_cast<size_t>(m.size++)] = item + 1;
        };
        int k = 0;
        for (Bits left = closed; left != 0; left &= left - 1) {
            const int lhs = kTokenCount + std::countr_zero(left);
            for (int r = rulesFrom[static_cast<size_t>(lhs)];
                 r < rulesFrom[static_cast<size_t>(lhs) + 1]; ++r) {
                const GrammarRule& rule = kRules[r];
                if (isNonterminal(rule.rhs[0])) {
                    if (rule.length > 1) {
                        la[static_cast<size_t>(startSet(s, rule.rhs[0]))] |=
                            first[static_cast<size_t>(rule.rhs[1])];
                    } else {
                        flow(startSet(s, lhs), startSet(s, rule.rhs[0]));
                    }
                }
                // Kernel items of earlier rules first; one of rule r has its dot further on.
                for (; k < kernel.size && ruleOf(kernel.items[static_cast<size_t>(k)]) < r; ++k) {
                    move(kernel.items[static_cast<size_t>(k)], kernelSet(s, k));
                }
                move(r * kMaxLength, startSet(s, lhs));
            }
        }
        for (; k < kernel.size; ++k) {
            move(kernel.items[static_cast<size_t>(k)], kernelSet(s, k));
        }

        // New states are numbered by the symbol they are reached over.
        for (int i = 1; i < touchedCount; ++i) {
            for (int j = i;
                 j > 0 && touched[static_cast<size_t>(j - 1)] > touched[static_cast<size_t>(j)];
                 --j) {
                std::swap(touched[static_cast<size_t>(j - 1)], touched[static_cast<size_t>(j)]);
            }
        }
        std::array<ParseAction, kSymbolCount>& row = rows[static_cast<size_t>(s)];
        shifts[static_cast<size_t>(s)] = touchedCount > 0;
        for (int i = 0; i < touchedCount; ++i) {
            const int x = touched[static_cast<size_t>(i)];
            Kernel& m = moved[static_cast<size_t>(x)];
            const auto head = static_cast<size_t>(m.items[0]);
            int found = byFirst[head] - 1;
            for (; found >= 0; found = sameFirst[static_cast<size_t>(found)] - 1) {
                const Kernel& other = kernels[static_cast<size_t>(found)];
                bool same = other.size == m.size;
                for (int j = 1; same && j < m.size; ++j) {
                    same = other.items[static_cast<size_t>(j)] == m.items[static_cast<size_t>(j)];
                }
                if (same) {
                    break;
                }
            }
            if (found < 0) {
                if (count == kMaxStates) {
                    outgrown();
                }
                kernels[static_cast<size_t>(count)] = m;
                sameFirst[static_cast<size_t>(count)] = byFirst[head];
                found = count++;
                byFirst[head] = static_cast<int16_t>(count);
            }
            row[static_cast<size_t>(x)] = {ParseAction::Shift, found};
            m.size = 0;
        }
        for (int f = firstGoto; f < flowCount; ++f) {
            Flow& goes = flows[static_cast<size_t>(f)];
            const int target = row[static_cast<size_t>(overSymbol[static_cast<size_t>(f)])].value;
            goes.to = static_cast<int16_t>(kernelSet(target, goes.to));
        }
    }

    for (bool changed = true; changed;) {
        changed = false;
        for (int f = 0; f < flowCount; ++f) {
            const Flow goes = flows[static_cast<size_t>(f)];
            Bits& to = la[static_cast<size_t>(goes.to)];
            const Bits more = la[static_cast<size_t>(goes.from)] & ~to;
            changed |= more != 0;
            to |= more;
        }
    }

    // Reductions, the state's most common one as its default (the earliest rule among
    // equals). No rule is empty, so only kernel items reduce.
    std::array<ParseAction, kMaxStates> defaults{};
    std::array<bool, kMaxStates> lists{};  // the state lists an action
    for (int s = 0; s < count; ++s) {
        std::array<ParseAction, kSymbolCount>& row = rows[static_cast<size_t>(s)];
        std::array<int, kMaxKernel> reducing{};  // rules, ascending
        std::array<int, kMaxKernel> uses{};      // terminals each reduces on
        std::array<Bits, kMaxKernel> on{};       // and those terminals
        int n = 0;
        auto usesOf = [&](int rule) -> int& {
            int i = 0;
            while (reducing[static_cast<size_t>(i)] != rule) {
                ++i;
            }
            return uses[static_cast<size_t>(i)];
        };
        const Kernel& kernel = kernels[static_cast<size_t>(s)];
        for (int k = 0; k < kernel.size; ++k) {
            const int item = kernel.items[static_cast<size_t>(k)];
            const int rule = ruleOf(item);
            if (dotOf(item) != kRules[rule].length) {
                continue;
            }
            reducing[static_cast<size_t>(n)] = rule;
            on[static_cast<size_t>(n)] = la[static_cast<size_t>(kernelSet(s, k))];
            uses[static_cast<size_t>(n++)] = 0;
            for (Bits terms = la[static_cast<size_t>(kernelSet(s, k))]; terms != 0;
                 terms &= terms - 1) {
                ParseAction& a = row[static_cast<size_t>(std::countr_zero(terms))];
                if (a.kind == ParseAction::Shift) {
                    ++out.conflicts;  // the shift stands
                } else if (a.kind == ParseAction::Reduce) {
                    ++out.conflicts;  // the earlier rule stands
                    if (rule < a.value) {
                        --usesOf(a.value);
                        a.value = rule;
                        ++usesOf(rule);
                    }
                } else {
                    a = {ParseAction::Reduce, rule};
                    ++usesOf(rule);
                }
            }
        }
        bool listsAny = shifts[static_cast<size_t>(s)];
        if (n > 0) {
            int best = reducing[0];
            for (int i = 1; i < n; ++i) {
                if (uses[static_cast<size_t>(i)] > usesOf(best)) {
                    best = reducing[static_cast<size_t>(i)];
                }
            }
            defaults[static_cast<size_t>(s)] = {ParseAction::Reduce, best};
            for (int i = 0; i < n; ++i) {
                for (Bits terms = on[static_cast<size_t>(i)]; terms != 0; terms &= terms - 1) {
                    ParseAction& a = row[static_cast<size_t>(std::countr_zero(terms))];
                    if (a.kind == ParseAction::Reduce && a.value == best) {
                        a = {};
                    }
                    listsAny |= a.kind != ParseAction::Error;
                }
            }
        }
        lists[static_cast<size_t>(s)] = listsAny;
    }

    // A state that does nothing but reduce is folded into the shifts that reach it.
    std::array<int, kMaxStates> renumber{};
    int kept = 0;
    for (int s = 0; s < count; ++s) {
        const bool keep = s == 0 || defaults[static_cast<size_t>(s)].kind != ParseAction::Reduce ||
                          lists[static_cast<size_t>(s)];
        renumber[static_cast<size_t>(s)] = keep ? kept++ : -1;
    }
    size_t at = 0;
    for (int s = 0; s < count; ++s) {
        if (renumber[static_cast<size_t>(s)] < 0) {
            continue;
        }
        const ParseAction fallback = defaults[static_cast<size_t>(s)];
        ++out.pairs;  // the default pair
        for (ParseAction a : rows[static_cast<size_t>(s)]) {
            if (a.kind == ParseAction::Shift) {
                const auto target = static_cast<size_t>(a.value);
                a = renumber[target] >= 0
                        ? ParseAction{ParseAction::Shift, renumber[target]}
                        : ParseAction{ParseAction::ShiftReduce, defaults[target].value};
            }
            out.pairs += a.kind != ParseAction::Error ? 1 : 0;
            const ParseAction taken = a.kind != ParseAction::Error ? a : fallback;
            if (taken.value < 0 || taken.value > kValueMask) {
                ++out.conflicts;  // cannot be kept: the grammar has outgrown the table
            }
            out.actions[at++] =
                static_cast<uint16_t>((taken.kind << kKindShift) | (taken.value & kValueMask));
        }
    }
    out.states = kept;
    return out;
}

constexpr Built kBuilt = buildTables();

// The actions packed as the parser reads them: a shift's state as its row, a reduction with its
// rule's length and left-hand side.
static_assert(kRuleCount <= 0x80 && kMaxRuleLength <= 0xf);

constexpr PackedAction pack(uint16_t code) {
    const auto kind = static_cast<uint32_t>(code >> kKindShift);
    const int value = code & kValueMask;
    if (kind == ParseAction::Error) {
        return {};
    }
    if (kind == ParseAction::Shift) {
        return {ParseTables::rowOf(value) << PackedAction::kRuleShift | kind};
    }
    const GrammarRule& r = kRules[value];
    return {static_cast<uint32_t>(r.lhs) << PackedAction::kLhsShift |
            static_cast<uint32_t>(r.length) << PackedAction::kLengthShift |
            static_cast<uint32_t>(value) << PackedAction::kRuleShift | kind};
}

constexpr auto kPacked = [] {
    std::array<PackedAction, static_cast<size_t>(kBuilt.states) * kSymbolCount> actions{};
    for (size_t i = 0; i < actions.size(); ++i) {
        actions[i] = pack(kBuilt.actions[i]);
    }
    return actions;
}();

}  // namespace

std::span<const GrammarRule> grammarRules() {
    return kRules;
}

const ParseTables& ParseTables::get() {
    static constexpr ParseTables tables(kPacked.data(), kBuilt.states, kBuilt.pairs,
                                        kBuilt.conflicts);
    return tables;
}

ParseAction ParseTables::action(int state, int symbol) const {
    if (state < 0 || state >= states_ || symbol < 0 || symbol >= kSymbolCount) {
        return {};
    }
    const PackedAction a = actions_[rowOf(state) + static_cast<uint32_t>(symbol)];
    switch (a.kind()) {
        case ParseAction::Shift:
            return {ParseAction::Shift, static_cast<int>(a.row() / kSymbolCount)};
        case ParseAction::ShiftReduce:
        case ParseAction::Reduce:
            return {a.kind(), a.rule()};
        default:
            return {};
    }
}

}  // namespace ferlix::compiler
