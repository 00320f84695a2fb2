// The format-file parser: a table-driven LALR(1) parse of the grammar, whose reductions build
// the formats and whose error recovery drops tokens until one fits.
#include "ferlix/compiler/parser.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ferlix/compiler/diagnostics.h"
#include "ferlix/compiler/format_builder.h"
#include "ferlix/compiler/messages.h"
#include "ferlix/compiler/program_id_text.h"
#include "ferlix/compiler/scanner.h"
#include "ferlix/compiler/symbol_table.h"
#include "grammar_tables.h"

namespace ferlix::compiler {

namespace {

constexpr size_t kStackLimit = 132;

// One argument of a format string before it is bound to its conversion.
struct Argument {
    std::string field;
    double multiplier = 1.0;
    double adder = 0.0;
    int32_t unitMode = 255;
    int32_t unitIndex = 0;
};

struct Condition {
    std::string field;
    Relation relation = Relation::Equal;
    int32_t value = 0;
};

using Elements = std::vector<TextElement>;

// A list of one, moved in: a braced list would copy the element.
template <typename T>
std::vector<T> single(T&& item) {
    std::vector<T> list;
    list.push_back(std::move(item));
    return list;
}

// What a stack entry keeps of a token: its text is needed only for a syntax error, which is
// reported before the token could be pushed.
struct Terminal {
    int32_t symbol = 0;
    uint32_t line = 0;
    uint32_t column = 0;
    uint32_t integer = 0;
    double real = 0.0;
};

// What a stack entry of a nonterminal carries: what a reduction built (nothing once an error
// has stopped the building). A token's entry keeps its Terminal beside it, out of the variant,
// so that a shift only copies it.
using Value = std::variant<std::monostate, std::string, Elements, Condition, Argument,
                           std::vector<Argument>, double, int32_t, std::unique_ptr<FormatDraft>>;

// The entries a reduction pops, by position in the rule: the value of a nonterminal, the
// Terminal of a token.
class Values {
public:
    Values(Value* values, const Terminal* terminals, size_t count)
        : values_(values), terminals_(terminals), count_(count) {}
    Value& operator[](size_t i) { return values_[i]; }
    const Terminal& terminal(size_t i) const { return terminals_[i]; }
    size_t size() const { return count_; }

private:
    Value* values_;
    const Terminal* terminals_;
    size_t count_;
};

class Parser {
public:
    Parser(Scanner& scanner, SymbolTable& symbols, Diagnostics& diagnostics, FormatBuilder& builder)
        : scanner_(scanner),
          symbols_(symbols),
          diagnostics_(diagnostics),
          builder_(builder),
          tables_(ParseTables::get()) {}

    void run() {
        scanner_.reset();
        TokenRecord token;  // one record for all tokens keeps its text's room
        while (!accepted_ && diagnostics_.worstSeverity() < kSeverityFatal) {
            scanner_.next(token);
            if (diagnostics_.worstSeverity() >= kSeverityFatal) {
                break;
            }
            const bool end = token.code == Token::End;
            giveToken(token);
            if (end) {
                break;
            }
        }
    }

private:
    bool building() const { return diagnostics_.worstSeverity() < 2; }
    bool stopped() const { return diagnostics_.worstSeverity() >= kSeverityFatal; }

    // A shift that would hold more than the stack's entries ends the parse.
    bool roomToShift() {
        if (depth_ < kStackLimit) {
            return true;
        }
        diagnostics_.report(kSeverityFatal, "Parsing stack overflow");
        return false;
    }

    void giveToken(const TokenRecord& token) {
        const int symbol = static_cast<int>(token.code);
        const bool known = symbol >= 0 && symbol < kSymbolCount;
        for (;;) {
            const ParseAction action = known ? tables_.at(state_, symbol) : ParseAction{};
            switch (action.kind) {
                case ParseAction::Error:
                    syntaxError(token);
                    return;  // the token is dropped, the state stays
                case ParseAction::Shift:
                    if (roomToShift()) {
                        shift(token);
                        state_ = action.value;
                    }
                    return;
                case ParseAction::ShiftReduce:
                    reporting_ = true;
                    if (roomToShift()) {
                        shift(token);
                        reduce(action.value);
                    }
                    return;
                case ParseAction::Reduce:
                    reporting_ = true;
                    reduce(action.value);
                    if (stopped() || accepted_) {
                        return;
                    }
                    break;  // the same token again, in the state the reduction left
            }
        }
    }

    // The rules whose value is their first symbol's, unchanged: the chains, the dropped
    // trailing commas of the grammar, and the pieces of a format string, which gather in one
    // list of their own.
    static bool keepsFirst(int rule) {
        switch (rule) {
            case 19:
            case 28:
            case 30:
            case 31:
            case 42:
            case 43:
            case 44:
            case 45:
            case 52:
            case 53:
            case 57:
            case 60:
            case 69:
            case 74:
                return true;
            default:
                return false;
        }
    }

    void shift(const TokenRecord& token) {
        pushedIn_[depth_] = state_;
        terminals_[depth_] = terminalOf(token);
        ++depth_;
    }

    // Pops the rule's symbols, runs its action and gives its left-hand side to the parser. No
    // rule is empty, so the left-hand side takes the place of the first popped entry, which
    // already holds the state it is pushed in.
    void reduce(int rule) {
        for (;;) {
            const RuleShape r = tables_.shape(rule);
            const size_t base = depth_ - static_cast<size_t>(r.length);
            state_ = pushedIn_[base];
            if (rule == 0) {
                accepted_ = true;
                return;
            }
            // A rule that keeps its first value leaves it where it stands (after an error
            // nothing reads it).
            if (!keepsFirst(rule)) {
                act(rule, Values{&values_[base], &terminals_[base], static_cast<size_t>(r.length)});
            }
            depth_ = base + 1;
            const ParseAction go = tables_.at(state_, r.lhs);
            if (go.kind == ParseAction::Shift) {
                state_ = go.value;
                return;
            }
            reporting_ = true;
            rule = go.value;  // ShiftReduce: the nonterminal completes a rule at once
        }
    }

    static Terminal terminalOf(const TokenRecord& token) {
        return {token.symbol, token.line, token.column, token.integer, token.real};
    }

    void syntaxError(const TokenRecord& token) {
        diagnostics_.raiseSeverity(kSeverityError);
        if (token.code == Token::End) {
            writeError("Unexpected END-OF-FILE.");
        } else if (reporting_) {
            writeError("Syntax error when reading >> " + token.text + " << at col " +
                       std::to_string(token.column) + " on line " + std::to_string(token.line) +
                       ".");
        }
        reporting_ = false;
    }

    void writeError(const std::string& text) {
        diagnostics_.writeListing("\n\n" + text + "\n");
        diagnostics_.trace(4, text);
    }

    std::string textOf(const Terminal& token) const {
        return std::string(symbols_.text(token.symbol));
    }

    template <typename T>
    static T take(Value& v) {
        T* p = std::get_if<T>(&v);
        return p != nullptr ? std::move(*p) : T{};
    }

    // What a value holds, made an empty T first where it holds something else.
    template <typename T>
    static T& held(Value& v) {
        if (T* p = std::get_if<T>(&v)) {
            return *p;
        }
        return v.emplace<T>();
    }

    // The rule's action over the values of its symbols, leaving the left-hand side's value in
    // the first (rules that keep their first value have none; a rule without a value leaves
    // what stood there, which nothing reads). The scanner's modes change whatever happened
    // before; everything else is built only while no error has been reported.
    void act(int rule, Values v) {
        if ((rule >= 5 && rule <= 12) || rule == 82) {
            // The set statements end set mode; so does "set" as a field name, which entered it.
            scanner_.leaveSetMode();
        }
        if (!building()) {
            return;
        }
        switch (rule) {
            case 5:
                setProgramId(v.terminal(2));
                return;
            case 6:
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
            case 12: {
                static constexpr int32_t kSelectors[] = {1, 0, 2, 3, 4, 5, 6};
                builder_.setSelector(kSelectors[rule - 6]);
                return;
            }
            case 13:
                addFormat(v[1]);
                return;
            case 14:
                addFormat(v[0]);
                return;
            case 17:
            case 18: {
                auto f = take<std::unique_ptr<FormatDraft>>(v[1]);
                if (f) {
                    (rule == 17 ? f->isDefault : f->isMeasureDefault) = true;
                }
                v[0] = std::move(f);
                return;
            }
            case 20:
            case 21:
            case 22:
            case 23:
            case 24:
            case 25:
            case 26:
                v[0] = body(rule, v);
                return;
            case 27:
                v[0] = std::move(v[1]);
                return;
            case 58:
                v[0] = single(take<Argument>(v[0]));
                return;
            case 29:
                append(held<Elements>(v[0]), v[2]);
                return;
            case 32:
                v[0] =
                    conditional(take<Condition>(v[1]), take<Elements>(v[3]), take<Elements>(v[5]));
                return;
            case 33:
                v[0] = bind(take<Elements>(v[1]), take<std::vector<Argument>>(v[3]));
                return;
            case 34:
                v[0] = std::move(v[1]);
                return;
            case 35:
            case 36:
            case 37:
            case 38: {
                TextElement* e = nullptr;
                Value out = oneElement(rule == 38 ? ElementKind::Date : ElementKind::Time, &e);
                for (size_t i = 2; i < v.size(); i += 2) {
                    e->fields.push_back(take<std::string>(v[i]));
                }
                v[0] = std::move(out);
                return;
            }
            case 39:
            case 40:
            case 41: {
                // The format string's pieces, in order: no other format string began since. They
                // go in a list of their own size; the gathering list keeps its room.
                v[0].emplace<Elements>(std::make_move_iterator(pieces_.begin()),
                                       std::make_move_iterator(pieces_.end()));
                pieces_.clear();
                return;
            }
            case 46:
            case 47:
            case 48:
            case 49:
            case 50:
            case 51: {
                static constexpr ElementKind kKinds[] = {ElementKind::Decimal, ElementKind::Char,
                                                         ElementKind::String,  ElementKind::Float,
                                                         ElementKind::Enum,    ElementKind::Hex};
                pieces_.emplace_back().kind = kKinds[rule - 46];
                return;
            }
            case 54: {
                TextElement& e = pieces_.emplace_back();
                e.kind = ElementKind::Const;
                e.text = textOf(v.terminal(0));
                return;
            }
            case 55:
                pieces_.emplace_back().kind = ElementKind::LocaleSeparator;
                return;
            case 56:
                held<std::vector<Argument>>(v[0]).push_back(take<Argument>(v[2]));
                return;
            case 59: {
                Argument& a = held<Argument>(v[0]);
                a.unitMode = take<int32_t>(v[2]);
                a.unitIndex = take<int32_t>(v[4]);
                return;
            }
            default:
                actArgumentsAndWords(rule, v);
                return;
        }
    }

    void actArgumentsAndWords(int rule, Values v) {
        switch (rule) {
            case 61:
            case 62:
            case 63:
            case 64: {
                Argument a;
                a.field = take<std::string>(v[0]);
                if (rule == 61 || rule == 62) {
                    a.multiplier = take<double>(v[1]);
                }
                if (rule == 61 || rule == 63) {
                    a.adder = take<double>(v[rule == 61 ? 2 : 1]);
                }
                v[0] = std::move(a);
                return;
            }
            case 65:
            case 66: {
                Argument a;
                a.multiplier = take<double>(v[0]);
                if (rule == 65) {
                    a.adder = take<double>(v[1]);
                }
                v[0] = std::move(a);
                return;
            }
            case 67: {
                Argument a;
                a.adder = take<double>(v[0]);
                v[0] = std::move(a);
                return;
            }
            case 68: {
                std::string& path = held<std::string>(v[0]);
                path += '.';
                path += take<std::string>(v[2]);
                return;
            }
            case 70:
            case 71: {
                const size_t at = rule == 71 ? 1 : 0;
                Condition c;
                c.field = take<std::string>(v[at]);
                c.relation = static_cast<Relation>(take<int32_t>(v[at + 1]));
                c.value = static_cast<int32_t>(v.terminal(at + 2).integer);
                v[0] = std::move(c);
                return;
            }
            case 72:
            case 73:
                v[0] = static_cast<int32_t>(rule == 72 ? Relation::Equal : Relation::NotEqual);
                return;
            case 75:
            case 76:
            case 77:
            case 78:
            case 79:
            case 80:
            case 81:
            case 82:
                v[0] = textOf(v.terminal(0));
                return;
            case 83:
            case 85:
                v[0] = take<double>(v[1]);
                return;
            case 84:
            case 87:
                v[0] = -take<double>(v[2]);
                return;
            case 86:
                v[0] = -take<double>(v[1]);
                return;
            case 88:
            case 89:
                v[0] = static_cast<int32_t>(v.terminal(0).integer);
                return;
            case 90:
                v[0] = v.terminal(0).real;
                return;
            case 91:
                v[0] = static_cast<double>(v.terminal(0).integer);
                return;
            default:
                return;  // rules without a value
        }
    }

    static void append(Elements& list, Value& more) {
        if (auto* elements = std::get_if<Elements>(&more)) {
            for (TextElement& e : *elements) {
                list.push_back(std::move(e));
            }
        }
    }

    void addFormat(Value& format) {
        if (auto f = take<std::unique_ptr<FormatDraft>>(format)) {
            builder_.addFormat(std::move(*f));
        }
    }

    void setProgramId(const Terminal& word) {
        const std::string text = textOf(word);
        ProgramId id{};
        if (!parseProgramIdText(text, id)) {
            diagnostics_.report(kSeverityError, "Invalid program ID >> " + text + " << at col " +
                                                    std::to_string(word.column) + " on line " +
                                                    std::to_string(word.line));
            return;
        }
        builder_.setProgramId(id);
    }

    Value body(int rule, Values v) {
        const Terminal name = v.terminal(0);
        auto format = std::make_unique<FormatDraft>();
        format->name = textOf(name);
        format->line = name.line;
        unsigned traceId = msg::kTraceText;
        if (rule == 20) {
            format->kind = SpecKind::Text;
            format->elements = take<Elements>(v[3]);
        } else {
            static constexpr SpecKind kKinds[] = {SpecKind::Real, SpecKind::Int,
                                                  SpecKind::Discrete};
            static constexpr unsigned kTraces[] = {msg::kTraceReal, msg::kTraceInt,
                                                   msg::kTraceDiscrete};
            const int k = (rule - 21) / 2;
            format->kind = kKinds[k];
            traceId = kTraces[k];
            if (v.size() == 4) {
                format->field = take<std::string>(v[3]);
            }
        }
        diagnostics_.traceQuoted(1, traceId, format->name);
        return format;
    }

    // A list of one element of the kind, made where it stays; *made (when given) is that
    // element.
    static Value oneElement(ElementKind kind, TextElement** made = nullptr) {
        Value out(std::in_place_type<Elements>, 1);
        TextElement& e = std::get<Elements>(out).front();
        e.kind = kind;
        if (made != nullptr) {
            *made = &e;
        }
        return out;
    }

    static Value conditional(Condition condition, Elements whenTrue, Elements whenFalse) {
        TextElement* e = nullptr;
        Value out = oneElement(ElementKind::Conditional, &e);
        e->conditionField = std::move(condition.field);
        e->relation = condition.relation;
        e->conditionValue = condition.value;
        e->whenTrue = std::move(whenTrue);
        e->whenFalse = std::move(whenFalse);
        return out;
    }

    // Each conversion of the format string takes the next argument, in order.
    static Elements bind(Elements elements, std::vector<Argument> arguments) {
        auto argument = arguments.begin();
        for (TextElement& element : elements) {
            if (argument == arguments.end()) {
                break;
            }
            if (!isConversion(element.kind)) {
                continue;
            }
            element.field = std::move(argument->field);
            element.multiplier = argument->multiplier;
            element.adder = argument->adder;
            element.unitMode = argument->unitMode;
            element.unitIndex = argument->unitIndex;
            ++argument;
        }
        return elements;
    }

    Scanner& scanner_;
    SymbolTable& symbols_;
    Diagnostics& diagnostics_;
    FormatBuilder& builder_;
    const ParseTables& tables_;
    // The stack: per entry the state it was pushed in, and its value or its token. What an
    // entry does not use, and entries above the top, keep what they held, which nothing reads.
    size_t depth_ = 0;
    std::array<int, kStackLimit> pushedIn_{};
    std::array<Value, kStackLimit> values_;
    std::array<Terminal, kStackLimit> terminals_{};
    int state_ = 0;
    Elements pieces_;  // of the format string being read
    bool accepted_ = false;
    bool reporting_ = true;
};

}  // namespace

void parseFormatFile(Scanner& scanner, SymbolTable& symbols, Diagnostics& diagnostics,
                     FormatBuilder& builder) {
    Parser parser(scanner, symbols, diagnostics, builder);
    parser.run();
}

}  // namespace ferlix::compiler
