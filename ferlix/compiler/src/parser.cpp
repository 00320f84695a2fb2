// The format-file parser: a table-driven LALR(1) parse of the grammar, whose reductions build
// the formats and whose error recovery drops tokens until one fits.
#include "ferlix/compiler/parser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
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

using Elements = std::vector<TextElement>;

// What a stack entry keeps of a token: its text is needed only for a syntax error, which is
// reported before the token could be pushed. Set whole by each shift.
struct Terminal {
    // In the token's order, so that a shift copies them as two blocks.
    uint32_t line;
    uint32_t column;
    int32_t symbol;
    uint32_t integer;
    double real;
};

// What a stack entry of a nonterminal carries, in the member its symbol's type of value uses:
// the grammar fixes which, so no tag is kept. A member keeps what it held until a reduction
// writes it again (a list or a string keeps its room), and once an error has stopped the
// building nothing reads it. A token's entry keeps its Terminal beside it, so that a shift
// only copies that. What is read one at a time (a format, an argument, the list of arguments,
// a format string's pieces) stands outside the stack.
struct Slot {
    std::string text;     // a name, a path; a condition's field
    Elements elements;    // a text expression, an item, a list of items, a format string
    double number = 0.0;  // a scale, an offset, a number
    int32_t integer = 0;  // a relation, a unit mode or index; a condition's relation
    int32_t value = 0;    // a condition's value
};

// The stack's slots, in room for the deepest stack, made as the stack first grows so that a
// shallow file makes few.
class Slots {
public:
    Slots() = default;
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    ~Slots() { std::destroy_n(data(), made_); }

    Slot* data() { return std::launder(reinterpret_cast<Slot*>(room_)); }
    size_t made() const { return made_; }
    /// Makes slots up to count, at most kStackLimit.
    void make(size_t count) {
        for (; made_ < count; ++made_) {
            new (room_ + made_ * sizeof(Slot)) Slot();
        }
    }

private:
    alignas(Slot) std::byte room_[kStackLimit * sizeof(Slot)];
    size_t made_ = 0;
};

class Parser {
public:
    Parser(Scanner& scanner, SymbolTable& symbols, Diagnostics& diagnostics, FormatBuilder& builder)
        : scanner_(scanner), symbols_(symbols), diagnostics_(diagnostics), builder_(builder) {}

    // One loop over the tokens, the state (as its row of the tables) and the depth kept at
    // hand. A token that fits nothing is reported and dropped, and the state stays; a
    // reduction gives the same token again to the state it leaves. The end of the input, the
    // accepting reduction or a fatal report ends it.
    void run() {
        scanner_.reset();
        const PackedAction* const actions = ParseTables::get().packed();
        Slot* const slots = slots_.data();
        TokenRecord token;
        uint32_t row = ParseTables::rowOf(0);
        size_t depth = 0;
        size_t room = 0;  // entries with a slot, at most kStackLimit
        bool reporting = true;
        while (!stopped()) {
            scanner_.next(token);
            if (stopped()) {
                return;
            }
            const auto symbol = static_cast<uint32_t>(token.code);
            const bool known = symbol < static_cast<uint32_t>(kSymbolCount);
            for (;;) {
                PackedAction a = known ? actions[row + symbol] : PackedAction{};
                const ParseAction::Kind kind = a.kind();
                if (kind == ParseAction::Error) {
                    syntaxError(token, reporting);
                    reporting = false;
                    break;  // the token is dropped, the state stays
                }
                if (kind != ParseAction::Reduce) {
                    if (kind == ParseAction::ShiftReduce) {
                        reporting = true;
                    }
                    if (depth == room && !makeRoom(room)) {
                        break;
                    }
                    pushedIn_[depth] = row;
                    terminals_[depth] = {token.line, token.column, token.symbol, token.integer,
                                         token.real};
                    ++depth;
                    if (kind == ParseAction::Shift) {
                        row = a.row();
                        break;
                    }
                } else {
                    reporting = true;
                }
                // Pops the rule's symbols, runs its action and gives its left-hand side to
                // the parser, as long as that completes a rule at once. No rule is empty, so
                // the left-hand side takes the place of the first popped entry, which already
                // holds the state it is pushed in.
                for (;;) {
                    const uint32_t length = a.length();
                    const size_t base = depth - length;
                    row = pushedIn_[base];
                    const int rule = a.rule();
                    if (rule == 0) {
                        return;  // accepted
                    }
                    // A rule that keeps its first value leaves it where it stands.
                    if (!keepsFirst(rule)) {
                        act(rule, &slots[base], &terminals_[base], length);
                    }
                    depth = base + 1;
                    a = actions[row + a.lhs()];
                    if (a.kind() == ParseAction::Shift) {
                        row = a.row();
                        break;
                    }
                }
                if (kind != ParseAction::Reduce || stopped()) {
                    break;
                }
            }
            if (symbol == static_cast<uint32_t>(Token::End)) {
                return;
            }
        }
    }

private:
    bool building() const { return diagnostics_.worstSeverity() < 2; }
    bool stopped() const { return diagnostics_.worstSeverity() >= kSeverityFatal; }

    // Gives the next entries their slots; a shift that would hold more than the stack's
    // entries ends the parse instead.
    bool makeRoom(size_t& room) {
        if (room == kStackLimit) {
            diagnostics_.report(kSeverityFatal, "Parsing stack overflow");
            return false;
        }
        slots_.make(std::min(kStackLimit, room + 16));
        room = slots_.made();
        return true;
    }

    // The rules whose value is their first symbol's, unchanged: the chains, the dropped
    // trailing commas of the grammar, the pieces of a format string, which gather in one
    // list of their own, and the format, which is read in one place.
    static bool keepsFirst(int rule) { return kKeepsFirst[static_cast<size_t>(rule)]; }
    static constexpr auto kKeepsFirst = [] {
        std::array<bool, 128> keeps{};
        for (const int rule : {19, 28, 30, 31, 42, 43, 44, 45, 52, 53, 57, 60, 69, 74}) {
            keeps[static_cast<size_t>(rule)] = true;
        }
        return keeps;
    }();

    void syntaxError(const TokenRecord& token, bool reporting) {
        diagnostics_.raiseSeverity(kSeverityError);
        if (token.code == Token::End) {
            writeError("Unexpected END-OF-FILE.");
        } else if (reporting) {
            std::string text = "Syntax error when reading >> ";
            text += token.text;
            text += " << at col " + std::to_string(token.column) + " on line " +
                    std::to_string(token.line) + ".";
            writeError(text);
        }
        // Saved by an editor that marks UTF-8, the file's first name holds the mark's bytes:
        // the error alone would not tell why.
        if (!byteOrderMarkNoted_ && scanner_.startsWithByteOrderMark()) {
            byteOrderMarkNoted_ = true;
            const std::string note =
                "... The file starts with a UTF-8 byte order mark (bytes EF BB BF), which is "
                "read as part of its first name: save the file without it.";
            diagnostics_.writeListing(note + "\n");
            diagnostics_.trace(4, note);
        }
    }

    void writeError(const std::string& text) {
        diagnostics_.writeListing("\n\n" + text + "\n");
        diagnostics_.trace(4, text);
    }

    std::string_view textOf(const Terminal& token) const { return symbols_.text(token.symbol); }

    // The set statements end set mode; so does "set" as a field name, which entered it.
    static bool leavesSetMode(int rule) { return (rule >= 5 && rule <= 12) || rule == 82; }

    // The rule's action over the entries it pops (v and t by position in the rule, length of
    // them), leaving the left-hand side's value in the first. The scanner's modes change
    // whatever happened before; everything else is built only while no error has been
    // reported. The actions that only move numbers stand here; the rest are functions of their
    // own, called last, so that the usual reduction costs no stack frame.
    void act(int rule, Slot* v, const Terminal* t, uint32_t length) {
        if (!building()) {
            if (leavesSetMode(rule)) {
                scanner_.leaveSetMode();
            }
            return;
        }
        switch (rule) {
            case 5:
                scanner_.leaveSetMode();
                return setProgramId(t[2]);
            case 6:
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
            case 12: {
                scanner_.leaveSetMode();
                static constexpr int32_t kSelectors[] = {1, 0, 2, 3, 4, 5, 6};
                return builder_.setSelector(kSelectors[rule - 6]);
            }
            case 13:
            case 14:
                return builder_.addFormat(std::move(draft_));
            case 17:
                draft_.isDefault = true;
                return;
            case 18:
                draft_.isMeasureDefault = true;
                return;
            case 20:
            case 21:
            case 22:
            case 23:
            case 24:
            case 25:
            case 26:
                return body(rule, v, t[0]);
            case 27:
            case 34:
                // Lists change places rather than being freed, so their room is used again.
                v[0].elements.swap(v[1].elements);
                return;
            case 29:
                return appendItem(v);
            case 32:
                return conditional(v);
            case 33:
                return bindArguments(v);
            case 35:
            case 36:
            case 37:
            case 38:
                return timeOrDate(rule, v, length);
            case 39:
            case 40:
            case 41:
                return takePieces(v);
            case 46:
            case 47:
            case 48:
            case 49:
            case 50:
            case 51: {
                static constexpr ElementKind kKinds[] = {ElementKind::Decimal, ElementKind::Char,
                                                         ElementKind::String,  ElementKind::Float,
                                                         ElementKind::Enum,    ElementKind::Hex};
                return addPiece(kKinds[rule - 46]);
            }
            case 54:
                return addConstant(t[0]);
            case 55:
                return addPiece(ElementKind::LocaleSeparator);
            case 56:
                return pushArgument(false);
            case 58:
                return pushArgument(true);
            case 59:
                argument_.unitMode = v[2].integer;
                argument_.unitIndex = v[4].integer;
                return;
            case 61:
            case 62:
            case 63:
            case 64:
            case 65:
            case 66:
            case 67:
                return fieldExpression(rule, v);
            case 68:
                return appendPath(v);
            case 70:
            case 71:
                return condition(rule, v, t);
            case 72:
            case 73:
                v[0].integer =
                    static_cast<int32_t>(rule == 72 ? Relation::Equal : Relation::NotEqual);
                return;
            case 82:
                scanner_.leaveSetMode();
                [[fallthrough]];
            case 75:
            case 76:
            case 77:
            case 78:
            case 79:
            case 80:
            case 81:
                return nameText(v[0], t[0]);
            case 83:
            case 85:
                v[0].number = v[1].number;
                return;
            case 84:
            case 87:
                v[0].number = -v[2].number;
                return;
            case 86:
                v[0].number = -v[1].number;
                return;
            case 88:
            case 89:
                v[0].integer = static_cast<int32_t>(t[0].integer);
                return;
            case 90:
                v[0].number = t[0].real;
                return;
            case 91:
                v[0].number = static_cast<double>(t[0].integer);
                return;
            default:
                return;  // rules without a value
        }
    }

    [[gnu::noinline]] void appendItem(Slot* v) {
        for (TextElement& e : v[2].elements) {
            v[0].elements.push_back(std::move(e));
        }
    }

    [[gnu::noinline]] void conditional(Slot* v) {
        TextElement& e = oneElement(v[0].elements, ElementKind::Conditional);
        e.conditionField = std::move(v[1].text);
        e.relation = static_cast<Relation>(v[1].integer);
        e.conditionValue = v[1].value;
        e.whenTrue = std::move(v[3].elements);
        e.whenFalse = std::move(v[5].elements);
    }

    [[gnu::noinline]] void bindArguments(Slot* v) {
        bind(v[1].elements, arguments_);
        v[0].elements.swap(v[1].elements);
    }

    [[gnu::noinline]] static void timeOrDate(int rule, Slot* v, uint32_t length) {
        TextElement& e =
            oneElement(v[0].elements, rule == 38 ? ElementKind::Date : ElementKind::Time);
        for (size_t i = 2; i < length; i += 2) {
            e.fields.push_back(std::move(v[i].text));
        }
    }

    // The format string's pieces, in order: no other format string began since. The list
    // changes hands whole; the gathering one gets room for as many, and for the few pieces of
    // a usual format string at least.
    [[gnu::noinline]] void takePieces(Slot* v) {
        const size_t count = pieces_.size();
        v[0].elements.swap(pieces_);
        pieces_.clear();
        pieces_.reserve(std::max<size_t>(count, 4));
    }

    [[gnu::noinline]] void addPiece(ElementKind kind) { pieces_.emplace_back().kind = kind; }

    [[gnu::noinline]] void addConstant(const Terminal& text) {
        TextElement& e = pieces_.emplace_back();
        e.kind = ElementKind::Const;
        e.text = textOf(text);
    }

    [[gnu::noinline]] void pushArgument(bool first) {
        if (first) {
            arguments_.clear();
        }
        arguments_.push_back(std::move(argument_));
    }

    // A field, then a scale, then an offset, each where given.
    [[gnu::noinline]] void fieldExpression(int rule, Slot* v) {
        static constexpr bool kField[] = {true, true, true, true, false, false, false};
        static constexpr bool kScale[] = {true, true, false, false, true, true, false};
        static constexpr bool kOffset[] = {true, false, true, false, true, false, true};
        const auto k = static_cast<size_t>(rule - 61);
        Argument& a = argument_;
        size_t at = 0;
        if (kField[k]) {
            a.field = std::move(v[at++].text);
        } else {
            a.field.clear();
        }
        a.multiplier = kScale[k] ? v[at++].number : 1.0;
        a.adder = kOffset[k] ? v[at].number : 0.0;
        a.unitMode = 255;
        a.unitIndex = 0;
    }

    [[gnu::noinline]] static void appendPath(Slot* v) {
        std::string& path = v[0].text;
        path += '.';
        path += v[2].text;
    }

    [[gnu::noinline]] static void condition(int rule, Slot* v, const Terminal* t) {
        const size_t at = rule == 71 ? 1 : 0;
        if (at != 0) {
            v[0].text = std::move(v[at].text);
        }
        v[0].integer = v[at + 1].integer;
        v[0].value = static_cast<int32_t>(t[at + 2].integer);
    }

    [[gnu::noinline]] void nameText(Slot& slot, const Terminal& name) { slot.text = textOf(name); }

    [[gnu::noinline]] void setProgramId(const Terminal& word) {
        const std::string text(textOf(word));
        ProgramId id{};
        if (!parseProgramIdText(text, id)) {
            diagnostics_.report(kSeverityError, "Invalid program ID >> " + text + " << at col " +
                                                    std::to_string(word.column) + " on line " +
                                                    std::to_string(word.line));
            return;
        }
        builder_.setProgramId(id);
    }

    // The format being read, made anew in every member: what the builder took it from may
    // have left anything there.
    [[gnu::noinline]] void body(int rule, Slot* v, const Terminal& name) {
        FormatDraft& format = draft_;
        format.name = textOf(name);
        format.line = name.line;
        format.isDefault = false;
        format.isMeasureDefault = false;
        unsigned traceId = msg::kTraceText;
        if (rule == 20) {
            format.kind = SpecKind::Text;
            format.field.clear();
            format.elements.swap(v[3].elements);
        } else {
            static constexpr SpecKind kKinds[] = {SpecKind::Real, SpecKind::Int,
                                                  SpecKind::Discrete};
            static constexpr unsigned kTraces[] = {msg::kTraceReal, msg::kTraceInt,
                                                   msg::kTraceDiscrete};
            const int k = (rule - 21) / 2;
            format.kind = kKinds[k];
            traceId = kTraces[k];
            if (rule % 2 == 1) {  // with a field path
                format.field = std::move(v[3].text);
            } else {
                format.field.clear();
            }
            format.elements.clear();
        }
        diagnostics_.traceQuoted(1, traceId, format.name);
    }

    // Makes the list one element of the kind, where it stands, and gives that element.
    static TextElement& oneElement(Elements& list, ElementKind kind) {
        list.clear();
        TextElement& e = list.emplace_back();
        e.kind = kind;
        return e;
    }

    // Each conversion of the format string takes the next argument, in order.
    static void bind(Elements& elements, std::vector<Argument>& arguments) {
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
    }

    Scanner& scanner_;
    SymbolTable& symbols_;
    Diagnostics& diagnostics_;
    FormatBuilder& builder_;
    bool byteOrderMarkNoted_ = false;
    // The stack: per entry the state (its row) it was pushed in, its token and its slot. What
    // an entry does not use, and entries above the top, keep what they held, which nothing
    // reads.
    std::array<uint32_t, kStackLimit> pushedIn_;
    std::array<Terminal, kStackLimit> terminals_;
    Slots slots_;
    FormatDraft draft_;                // the format being read
    Argument argument_;                // the argument being read
    std::vector<Argument> arguments_;  // of the format string being read
    Elements pieces_;                  // of the format string being read
};

}  // namespace

void parseFormatFile(Scanner& scanner, SymbolTable& symbols, Diagnostics& diagnostics,
                     FormatBuilder& builder) {
    Parser parser(scanner, symbols, diagnostics, builder);
    parser.run();
}

}  // namespace ferlix::compiler
