// The recursive-descent format-file parser that the table-driven one replaced, kept unchanged
// as the peer the compile benchmark measures the parser against.
#include "recursive_parser.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ferlix/compiler/diagnostics.h"
#include "ferlix/compiler/format_builder.h"
#include "ferlix/compiler/messages.h"
#include "ferlix/compiler/program_id_text.h"
#include "ferlix/compiler/scanner.h"
#include "ferlix/compiler/symbol_table.h"

namespace bench::recursive {

using namespace ferlix::compiler;

namespace {

using TokenSet = uint64_t;

// Token codes must stay below 64: a larger shift count does not fit the 64-bit set and is
// undefined.
constexpr TokenSet bit(Token t) {
    return TokenSet{1} << static_cast<int>(t);
}

// The fold needs at least one token, since an empty pack has no value for the | operator.
template <typename... T>
constexpr TokenSet set(T... tokens) {
    return (bit(tokens) | ...);
}

// Keywords of the language may also name fields, so a path accepts them beside plain identifiers.
// A format's own name does not: parseBody takes only an Ident there.
constexpr TokenSet kPathName = set(Token::Ident, Token::KwTime, Token::KwDate, Token::KwText,
                                   Token::KwReal, Token::KwInt, Token::KwDiscrete, Token::KwSet);
constexpr TokenSet kConversion = set(Token::ConvChar, Token::ConvDecimal, Token::ConvString,
                                     Token::ConvFloat, Token::ConvEnum, Token::ConvHex);
constexpr TokenSet kLiteral = set(Token::Text, Token::Bar);
constexpr TokenSet kItemStart = set(Token::LeftParen, Token::KwTime, Token::KwDate);
// An argument may leave out its path and begin with an operator, as in "*2", which gives an empty
// field with a multiplier of 2.
constexpr TokenSet kArgStart = kPathName | set(Token::Star, Token::Plus, Token::Minus);
// The lone semicolon makes an empty statement legal. "set" is missing on purpose of the header
// rule: parseFile adds it for the first token alone, so a "set" at the start of a later statement
// is a syntax error.
constexpr TokenSet kStatementStart = set(Token::Star, Token::Plus, Token::Ident, Token::Semicolon);
constexpr TokenSet kNumber = set(Token::Integer, Token::Real);

bool in(TokenSet tokens, Token t) {
    return (tokens & bit(t)) != 0;
}

// take accepts a token while depth_ is below this, so 132 unreduced symbols fit and the next token
// ends the parse with a fatal report.
constexpr size_t kStackLimit = 132;

// Ends the parse: the end of the input in error, a fatal report or a stack overflow.
struct ParseStop {};

// One argument of a format string before it is bound to its conversion.
struct Argument {
    // "value*1.8+32(3:5)" gives field "value", multiplier 1.8, adder 32, unitMode 3 and unitIndex
    // 5. Parts that are left out keep the defaults below, and so do the multiplier and adder of a
    // bare path.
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

// Has roughly one method for each grammar rule. A method looks at the next token with peek,
// insists on one of a set with expect, and accepts it with take. Syntax errors do not return
// through the methods: expect skips tokens until the rule can go on, and only ParseStop leaves the
// recursion early.
class Parser {
public:
    Parser(Scanner& scanner, SymbolTable& symbols, Diagnostics& diagnostics, FormatBuilder& builder)
        : scanner_(scanner), symbols_(symbols), diagnostics_(diagnostics), builder_(builder) {}

    // Meant for one call per Parser: the scanner is reset here, but the lookahead and the depth
    // start from their member initializers only. A stopped parse returns normally, so the caller
    // learns of failure from the diagnostics.
    void run() {
        scanner_.reset();
        try {
            parseFile();
        } catch (const ParseStop&) {
        }
    }

private:
    // The depth of the symbols a table-driven parser would hold on its stack, so that
    // nesting is limited the same way and recursion stays bounded.
    class Frame {
    public:
        explicit Frame(Parser& parser) : parser_(parser), base_(parser.depth_) {}
        // Leaving a rule replaces all it accepted by one symbol. For the path "a.b" entered at
        // depth 10, three takes raise the depth to 13, and the destructor puts it back to 11.
        ~Frame() { parser_.depth_ = base_ + 1; }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        // A left-recursive list reduced to its own symbol (plus what stands before it).
        void collapse(size_t symbols) { parser_.depth_ = base_ + symbols; }

    private:
        Parser& parser_;
        size_t base_;
    };

    // From severity 2 up, parsing goes on so that later errors are still found, but nothing more
    // is handed to the builder. What it received before stays with it.
    bool building() const { return diagnostics_.worstSeverity() < 2; }

    void fetch(size_t at) {
        TokenRecord& token = tokens_[at];
        scanner_.next(token);
        // The scanner's text lasts until its next token, and a token may be looked past.
        texts_[at].assign(token.text);
        // The record must refer to the copy, because the scanner's own text is gone once a second
        // token is fetched.
        token.text = texts_[at];
        // The scanner can make a fatal report while it reads, so the check follows every fetch and
        // not just the parser's own reports.
        if (diagnostics_.worstSeverity() >= kSeverityFatal) {
            throw ParseStop{};
        }
    }

    // The reference is to slot 0, which the next take or drop changes. Callers that need the code
    // after accepting the token copy it first.
    const TokenRecord& peek() {
        if (lookahead_ == 0) {
            fetch(0);
            lookahead_ = 1;
        }
        return tokens_[0];
    }

    // Fills slot 1 and leaves slot 0 alone, so a reference from peek stays good. One place needs
    // it: telling a time or date item from a field of that name.
    const TokenRecord& peekSecond() {
        peek();
        if (lookahead_ == 1) {
            fetch(1);
            lookahead_ = 2;
        }
        return tokens_[1];
    }

    // Needs at least one token looked at. It leaves depth_ and reporting_ alone, so tokens skipped
    // by expect cost no depth and do not bring back error messages.
    void drop() {
        if (lookahead_ == 2) {
            std::swap(tokens_[0], tokens_[1]);
            std::swap(texts_[0], texts_[1]);
            // Swapping strings can change where their characters lie, as short ones are usually
            // kept inside the string object, so both records are pointed at their texts again.
            tokens_[0].text = texts_[0];
            tokens_[1].text = texts_[1];
        }
        --lookahead_;
    }

    // Accepts the peeked token and returns it.
    TokenRecord take() {
        peek();
        if (depth_ >= kStackLimit) {
            diagnostics_.report(kSeverityFatal, "Parsing stack overflow");
            throw ParseStop{};
        }
        ++depth_;
        // Accepting a token ends the recovery from an error, so the next syntax error is written
        // out again.
        reporting_ = true;
        // Use the returned record for its code, symbol, numbers and position only. Its text still
        // refers to a slot of texts_ that drop or the next fetch rewrites; textOf goes by the
        // symbol instead.
        TokenRecord token = std::move(tokens_[0]);
        drop();
        return token;
    }

    // Accepts a field name; "set" as a name has switched the scanner to set mode, which
    // only a set statement would leave, so it is left here.
    std::string takeName() {
        const TokenRecord token = take();
        if (token.code == Token::KwSet) {
            // This comes before the next token is fetched, since take reads nothing beyond the
            // name. Whatever follows, such as a dot or a relation, is then scanned in the ordinary
            // mode.
            scanner_.leaveSetMode();
        }
        return textOf(token);
    }

    std::string textOf(const TokenRecord& token) const {
        return std::string(symbols_.text(token.symbol));
    }

    // Drops tokens until one of the set comes; the end of the input instead ends the parse.
    const TokenRecord& expect(TokenSet tokens) {
        for (;;) {
            const TokenRecord& token = peek();
            if (in(tokens, token.code)) {
                return token;
            }
            // At the end of the input this throws, which is what keeps the loop finite. When End
            // itself is in the set, it was returned above.
            syntaxError(token);
            drop();
        }
    }

    void syntaxError(const TokenRecord& token) {
        // Raised for each dropped token, even when no message is written, so that building() turns
        // false at the first error.
        diagnostics_.raiseSeverity(kSeverityError);
        if (token.code == Token::End) {
            writeError("Unexpected END-OF-FILE.");
            throw ParseStop{};
        }
        // One message covers a run of dropped tokens. If "x y" stands where a colon is due, "x" is
        // reported, "y" is dropped in silence, and accepting the colon turns messages on again.
        // The end of the input is reported regardless.
        if (reporting_) {
            writeError("Syntax error when reading >> " + std::string(token.text) + " << at col " +
                       std::to_string(token.column) + " on line " + std::to_string(token.line) +
                       ".");
            reporting_ = false;
        }
    }

    // Writes the text to the listing and the trace only; syntaxError has raised the severity
    // beforehand.
    void writeError(const std::string& text) {
        diagnostics_.writeListing("\n\n" + text + "\n");
        diagnostics_.trace(4, text);
    }

    // file: [header] statements END
    void parseFile() {
        // The token is only looked at here, so parseHeader or parseStatements finds it again as
        // its first.
        const TokenRecord& first = expect(kStatementStart | bit(Token::KwSet));
        if (first.code == Token::KwSet) {
            parseHeader();
        }
        parseStatements();
    }

    // header: "set" "program_id" IDENT ";" ["set" "selector" ... ";"]
    void parseHeader() {
        Frame frame(*this);
        parseProgramId();
        expect(bit(Token::Semicolon));
        take();
        // A second "set" can only bring the selector, and only after a program ID; the header has
        // no other order.
        if (peek().code == Token::KwSet) {
            parseSelector();
            expect(bit(Token::Semicolon));
            take();
        }
    }

    void parseProgramId() {
        Frame frame(*this);
        take();  // "set"
        expect(bit(Token::KwProgramId));
        take();
        expect(bit(Token::Ident));
        const TokenRecord word = take();
        // Must come before the semicolon is fetched, so that it and what follows are read outside
        // set mode. A second "set" switches the mode on again.
        scanner_.leaveSetMode();
        if (!building()) {
            return;
        }
        const std::string text = textOf(word);
        ProgramId id{};
        // A malformed ID is reported but does not stop the parse: the caller goes on at the
        // semicolon, without setProgramId having been called.
        if (!parseProgramIdText(text, id)) {
            diagnostics_.report(kSeverityError, "Invalid program ID >> " + text + " << at col " +
                                                    std::to_string(word.column) + " on line " +
                                                    std::to_string(word.line));
            return;
        }
        builder_.setProgramId(id);
    }

    bool takeAnd() {
        if (peek().code != Token::KwAnd) {
            return false;
        }
        take();
        return true;
    }

    void takeWord(Token word) {
        expect(bit(word));
        take();
    }

    // The words after the first can only be added in a fixed order, and each one raises the
    // selector by one. Standard gives 0; device class 1, with subclass 2; manufacturer 3, then
    // with device class 4, subclass 5 and model 6.
    void parseSelector() {
        Frame frame(*this);
        take();  // "set"
        takeWord(Token::KwSelector);
        const TokenRecord& first =
            expect(set(Token::KwDeviceClass, Token::KwStandard, Token::KwManufacturer));
        int32_t selector = 0;
        // The code is read before any take, because first refers to the lookahead slot that take
        // gives up. The default case is the manufacturer, the one token left that expect lets
        // through.
        switch (first.code) {
            case Token::KwStandard:
                take();
                selector = 0;
                break;
            case Token::KwDeviceClass:
                take();
                selector = 1;
                if (takeAnd()) {
                    takeWord(Token::KwSubClass);
                    selector = 2;
                }
                break;
            default:
                take();
                selector = 3;
                if (takeAnd()) {
                    takeWord(Token::KwDeviceClass);
                    selector = 4;
                    if (takeAnd()) {
                        takeWord(Token::KwSubClass);
                        selector = 5;
                        if (takeAnd()) {
                            takeWord(Token::KwModel);
                            selector = 6;
                        }
                    }
                }
                break;
        }
        // takeAnd may already have fetched the semicolon, but the token after it has not been
        // read, so the statements are scanned in the ordinary mode.
        scanner_.leaveSetMode();
        if (building()) {
            builder_.setSelector(selector);
        }
    }

    // statements: { format ";" | ";" }, at least one, up to the end of the input
    void parseStatements() {
        Frame frame(*this);
        // The end of the input is accepted only after one statement or a lone semicolon. An empty
        // file, or one with just a header, ends in the unexpected end-of-file error.
        bool any = false;
        for (;;) {
            const TokenRecord& token =
                expect(any ? kStatementStart | bit(Token::End) : kStatementStart);
            if (token.code == Token::End) {
                return;  // accepted
            }
            if (token.code == Token::Semicolon) {
                take();
            } else {
                FormatDraft format = parseFormat();
                expect(bit(Token::Semicolon));
                take();
                // Checked after the semicolon, so an error anywhere in the statement keeps its
                // format from the builder.
                if (building()) {
                    builder_.addFormat(std::move(format));
                }
            }
            any = true;
            // All statements so far count as one symbol, so the length of a file does not use up
            // the depth limit.
            frame.collapse(1);
        }
    }

    // format: ["*" | "+"] name ":" kind ...
    FormatDraft parseFormat() {
        Frame frame(*this);
        bool isDefault = false;
        bool isMeasureDefault = false;
        const Token mark = peek().code;
        if (mark == Token::Star) {
            take();
            isDefault = true;
        } else if (mark == Token::Plus) {
            take();
            isMeasureDefault = true;
        }
        FormatDraft format = parseBody();
        // The marks are set afterwards because parseBody makes the draft. They exclude each other:
        // after "*", a "+" is a syntax error, as parseBody wants the name next.
        format.isDefault = isDefault;
        format.isMeasureDefault = isMeasureDefault;
        return format;
    }

    FormatDraft parseBody() {
        Frame frame(*this);
        FormatDraft format;
        expect(bit(Token::Ident));
        const TokenRecord name = take();
        format.name = textOf(name);
        format.line = name.line;
        expect(bit(Token::Colon));
        take();
        const Token kind =
            expect(set(Token::KwText, Token::KwReal, Token::KwInt, Token::KwDiscrete)).code;
        take();
        unsigned traceId = msg::kTraceText;
        switch (kind) {
            case Token::KwText:
                format.kind = SpecKind::Text;
                format.elements = parseTextExpr();
                break;
            case Token::KwReal:
                format.kind = SpecKind::Real;
                traceId = msg::kTraceReal;
                break;
            case Token::KwInt:
                format.kind = SpecKind::Int;
                traceId = msg::kTraceInt;
                break;
            default:
                format.kind = SpecKind::Discrete;
                traceId = msg::kTraceDiscrete;
                break;
        }
        // The field is optional for real, int and discrete formats: "name: real;" leaves it empty.
        // A text format has its fields in its elements.
        if (format.kind != SpecKind::Text && in(kPathName, peek().code)) {
            format.field = parsePath();
        }
        if (building()) {
            diagnostics_.traceQuoted(1, traceId, format.name);
        }
        return format;
    }

    // path: name { "." name }
    std::string parsePath() {
        // The depth is not collapsed in the loop, so each further name adds two symbols, the dot
        // and itself, and a very long path reaches the stack limit.
        Frame frame(*this);
        expect(kPathName);
        std::string path = takeName();
        while (peek().code == Token::Dot) {
            take();
            expect(kPathName);
            path += '.';
            path += takeName();
        }
        return path;
    }

    // textexpr: "(" itemlist ")" | item. The forms share their opening parentheses, so the
    // choice is made where they part.
    Elements parseTextExpr() {
        Frame frame(*this);
        const TokenRecord& first = expect(kItemStart);
        if (first.code != Token::LeftParen) {
            return parseTimeOrDate();
        }
        take();
        const TokenRecord& second = expect(bit(Token::Quote) | bit(Token::LeftParen) | kPathName);
        if (second.code == Token::Quote) {
            return parseFormatItemRest();
        }
        if (second.code == Token::KwTime || second.code == Token::KwDate) {
            // "(time(h, mi))" starts a list with a time item, while "(time == 1 ? ..." tests a
            // field called "time". Only the token after the word tells them apart.
            if (peekSecond().code == Token::LeftParen) {
                return parseItemListRest(parseTimeOrDate());
            }
            return parseConditionalRest(parseCondition());
        }
        if (second.code != Token::LeftParen) {
            return parseConditionalRest(parseCondition());
        }
        take();
        const TokenRecord& third = expect(bit(Token::Quote) | bit(Token::LeftParen) | kPathName);
        if (third.code == Token::Quote) {
            return parseItemListRest(parseFormatItemRest());
        }
        if (third.code == Token::LeftParen) {
            // After three parentheses the first opens the list, the second its conditional item
            // and the third the condition, as in "(((a == 1) ? x : y), z)".
            return parseItemListRest(parseConditionalRest(parseParenCondition()));
        }
        // Either "((a == 1) ? ..." or "((a == 1 ? ...), ...)": the token after the number
        // tells.
        Condition condition = parseCondition();
        if (expect(set(Token::RightParen, Token::Question)).code == Token::RightParen) {
            // This parenthesis closes the condition, and parseConditionalRest takes the one that
            // closes the whole expression. In the other form, parseConditionalRest closes the item
            // and parseItemListRest closes the list.
            take();
            return parseConditionalRest(std::move(condition));
        }
        return parseItemListRest(parseConditionalRest(std::move(condition)));
    }

    // The rest of an item list whose first item is parsed: { "," [item] } ")"
    Elements parseItemListRest(Elements list) {
        // The depth at entry already counts the opening parenthesis and the first item, as the
        // argument was parsed before this frame began. That is why the loop collapses to 0: a
        // comma and its item merge into the list already counted.
        Frame frame(*this);
        for (;;) {
            if (expect(set(Token::Comma, Token::RightParen)).code == Token::RightParen) {
                take();
                return list;
            }
            take();
            // An item may be missing, so "(x,,y,)" holds two. The comma or parenthesis found
            // instead is not taken here; the loop looks at it again.
            if (in(kItemStart, expect(kItemStart | set(Token::Comma, Token::RightParen)).code)) {
                Elements item = parseItem();
                // Items are joined into one flat list: "(date(y, m, d), time(h, mi))" yields a
                // Date element followed by a Time element, with no nesting.
                for (TextElement& element : item) {
                    list.push_back(std::move(element));
                }
            }
            frame.collapse(0);
        }
    }

    // item: "(" cond "?" ... | "(" fstring ... | time(...) | date(...)
    Elements parseItem() {
        Frame frame(*this);
        if (expect(kItemStart).code != Token::LeftParen) {
            return parseTimeOrDate();
        }
        take();
        if (expect(bit(Token::Quote) | bit(Token::LeftParen) | kPathName).code == Token::Quote) {
            return parseFormatItemRest();
        }
        // An item cannot itself be a list, so a second parenthesis here can only open a condition,
        // unlike in parseTextExpr.
        return parseConditionalRest(parseCondition());
    }

    // After "(" cond: "?" textexpr ":" textexpr ")"
    Elements parseConditionalRest(Condition condition) {
        Frame frame(*this);
        expect(bit(Token::Question));
        take();
        TextElement element;
        element.kind = ElementKind::Conditional;
        element.conditionField = std::move(condition.field);
        element.relation = condition.relation;
        element.conditionValue = condition.value;
        // Nesting is paid for in depth. An inner expression in this branch stands on three
        // symbols, "(", the condition and "?"; one in the false branch stands on five, with the
        // first expression and ":" added.
        element.whenTrue = parseTextExpr();
        expect(bit(Token::Colon));
        take();
        element.whenFalse = parseTextExpr();
        expect(bit(Token::RightParen));
        take();
        Elements list;
        list.push_back(std::move(element));
        return list;
    }

    // cond: path relop INTEGER | "(" path relop INTEGER ")"
    Condition parseCondition() {
        if (expect(bit(Token::LeftParen) | kPathName).code == Token::LeftParen) {
            return parseParenCondition();
        }
        return parsePlainCondition();
    }

    Condition parseParenCondition() {
        Frame frame(*this);
        take();  // "("
        Condition condition = parsePlainCondition();
        expect(bit(Token::RightParen));
        take();
        return condition;
    }

    Condition parsePlainCondition() {
        Frame frame(*this);
        Condition condition;
        condition.field = parsePath();
        // The code is copied, as the following take gives up the slot the reference points to.
        const Token relation = expect(set(Token::Equal, Token::NotEqual)).code;
        take();
        condition.relation = relation == Token::Equal ? Relation::Equal : Relation::NotEqual;
        // No sign is accepted, so "a == -1" is a syntax error at the minus.
        expect(bit(Token::Integer));
        condition.value = static_cast<int32_t>(take().integer);
        return condition;
    }

    // After "(": fstring ["," args] ")", the arguments bound to the conversions in order.
    Elements parseFormatItemRest() {
        Frame frame(*this);
        Elements elements = parseFormatString();
        if (expect(set(Token::Comma, Token::RightParen)).code == Token::Comma) {
            take();
            std::vector<Argument> arguments = parseArguments();
            expect(bit(Token::RightParen));
            take();
            auto argument = arguments.begin();
            // Arguments go to conversions by position; other elements are passed over without
            // using one up. With the elements Float, Const, Decimal and the arguments a and b, a
            // goes to Float and b to Decimal. Surplus arguments are dropped without a report, and
            // conversions left over keep an empty field.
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
        take();
        return elements;
    }

    // fstring: QUOTE { literal | conversion } QUOTE, at least one element
    Elements parseFormatString() {
        Frame frame(*this);
        expect(bit(Token::Quote));
        take();
        Elements elements;
        // An empty string is a syntax error: its closing quote is not in this set and is dropped,
        // and the search for an element goes on behind it.
        expect(kLiteral | kConversion);
        do {
            const TokenRecord token = take();
            TextElement element;
            switch (token.code) {
                case Token::Text:
                    element.kind = ElementKind::Const;
                    element.text = textOf(token);
                    break;
                case Token::Bar:
                    element.kind = ElementKind::LocaleSeparator;
                    break;
                case Token::ConvDecimal:
                    element.kind = ElementKind::Decimal;
                    break;
                case Token::ConvChar:
                    element.kind = ElementKind::Char;
                    break;
                case Token::ConvString:
                    element.kind = ElementKind::String;
                    break;
                case Token::ConvFloat:
                    element.kind = ElementKind::Float;
                    break;
                case Token::ConvEnum:
                    element.kind = ElementKind::Enum;
                    break;
                // Only ConvHex is left, since expect and the loop condition let no other token in.
                default:
                    element.kind = ElementKind::Hex;
                    break;
            }
            elements.push_back(std::move(element));
            // The opening quote and the list so far make two symbols, so a long format string does
            // not run into the limit.
            frame.collapse(2);
        } while (in(kLiteral | kConversion, peek().code));
        expect(bit(Token::Quote));
        take();
        return elements;
    }

    // args: arg { "," [arg] }, up to the closing parenthesis (not taken)
    std::vector<Argument> parseArguments() {
        Frame frame(*this);
        std::vector<Argument> arguments;
        arguments.push_back(parseArgument());
        for (;;) {
            if (expect(set(Token::Comma, Token::RightParen)).code == Token::RightParen) {
                return arguments;
            }
            take();
            // A missing argument leaves no gap: "a,,b" gives two arguments, and b goes to the
            // second conversion.
            if (in(kArgStart, expect(kArgStart | set(Token::Comma, Token::RightParen)).code)) {
                arguments.push_back(parseArgument());
            }
            frame.collapse(1);
        }
    }

    // arg: [path] ["*" ["-"] number] [("+" ["-"] | "-") number] ["(" INTEGER ":" INTEGER ")"]
    Argument parseArgument() {
        Frame frame(*this);
        Argument argument;
        const Token first = expect(kArgStart).code;
        if (in(kPathName, first)) {
            argument.field = parsePath();
        }
        // The order is fixed: multiplier, adder, unit pair. In "a+32*2" the star is left over, and
        // parseArguments reports it.
        if (peek().code == Token::Star) {
            take();
            const bool negative = takeIf(Token::Minus);
            argument.multiplier = parseNumber(negative);
        }
        const Token sign = peek().code;
        if (sign == Token::Plus) {
            take();
            // A minus may follow the plus, so "a+-5" and "a-5" both give an adder of -5. After a
            // minus no second sign is accepted.
            const bool negative = takeIf(Token::Minus);
            argument.adder = parseNumber(negative);
        } else if (sign == Token::Minus) {
            take();
            argument.adder = parseNumber(true);
        }
        if (peek().code == Token::LeftParen) {
            take();
            expect(bit(Token::Integer));
            argument.unitMode = static_cast<int32_t>(take().integer);
            expect(bit(Token::Colon));
            take();
            expect(bit(Token::Integer));
            argument.unitIndex = static_cast<int32_t>(take().integer);
            expect(bit(Token::RightParen));
            take();
        }
        return argument;
    }

    bool takeIf(Token token) {
        if (peek().code != token) {
            return false;
        }
        take();
        return true;
    }

    // number: REAL | INTEGER (taken as unsigned 32-bit)
    double parseNumber(bool negative) {
        expect(kNumber);
        const TokenRecord token = take();
        const double value =
            token.code == Token::Real ? token.real : static_cast<double>(token.integer);
        // The sign is applied to the double, so a large unsigned integer is negated without
        // wrapping: 4294967295 becomes -4294967295.
        return negative ? -value : value;
    }

    // time "(" path "," path ["," path ["," path]] ")" | date "(" path "," path "," path ")"
    Elements parseTimeOrDate() {
        Frame frame(*this);
        // Callers come here only with time or date as the next token, so whatever is not time is a
        // date.
        const bool isTime = take().code == Token::KwTime;
        TextElement element;
        element.kind = isTime ? ElementKind::Time : ElementKind::Date;
        expect(bit(Token::LeftParen));
        take();
        element.fields.push_back(parsePath());
        expect(bit(Token::Comma));
        take();
        element.fields.push_back(parsePath());
        if (isTime) {
            // Time takes two to four paths, date exactly three. For "time(h, mi, s)" the first
            // round adds s and the second stops at the parenthesis, which is taken below.
            for (int more = 0; more < 2; ++more) {
                if (expect(set(Token::Comma, Token::RightParen)).code == Token::RightParen) {
                    break;
                }
                take();
                element.fields.push_back(parsePath());
            }
        } else {
            expect(bit(Token::Comma));
            take();
            element.fields.push_back(parsePath());
        }
        expect(bit(Token::RightParen));
        take();
        Elements list;
        list.push_back(std::move(element));
        return list;
    }

    // The four references are borrowed and must outlive the parser.
    Scanner& scanner_;
    SymbolTable& symbols_;
    Diagnostics& diagnostics_;
    FormatBuilder& builder_;
    TokenRecord tokens_[2];
    std::string texts_[2];  // the tokens' texts
    // How many of the tokens_ slots are filled, 0 to 2; slot 0 is the next token.
    int lookahead_ = 0;
    bool reporting_ = true;
    size_t depth_ = 0;
};

}  // namespace

// The caller starts the symbol table before this call and ends it afterwards. Nothing is returned:
// formats go to the builder as they are completed, and the worst severity in the diagnostics tells
// whether the text was accepted.
void parseFormatFile(Scanner& scanner, SymbolTable& symbols, Diagnostics& diagnostics,
                     FormatBuilder& builder) {
    Parser parser(scanner, symbols, diagnostics, builder);
    parser.run();
}

}  // namespace bench::recursive
