// Tests of the format-file grammar: what each production builds, and the error recovery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferlix/compiler/program_id_text.h"
#include "test_support.h"

namespace ferlix::compiler {
namespace {

using testing::compile;
using testing::messagesOf;
using K = ElementKind;

// Feeds small format files to the compiler and compares the built formats, the listing's messages
// and the builder calls with what the grammar should give. The helpers up to timeOrDate() make
// expected elements, which elementsOf() and the case tables compare with those built from one text
// expression. Later groups cover recovery after errors, where building stops but reading goes on,
// and the limit of the parser's stack. The second half checks messages and status line together
// through listingOf(), with generated texts at the exact depths where the stack still holds and
// where it overflows.
TextElement constant(std::string text) {
    TextElement e;
    e.kind = K::Const;
    e.text = std::move(text);
    return e;
}

// The element that "|" in a format string gives; it carries no text and takes no argument.
TextElement separator() {
    TextElement e;
    e.kind = K::LocaleSeparator;
    return e;
}

// The defaults are what an element holds when its argument leaves that part out: scale 1, offset 0
// and unit 255:0. A conversion without an argument therefore equals conversion(kind).
TextElement conversion(K kind, std::string field = "", double multiplier = 1.0, double adder = 0.0,
                       int32_t unitMode = 255, int32_t unitIndex = 0) {
    TextElement e;
    e.kind = kind;
    e.field = std::move(field);
    e.multiplier = multiplier;
    e.adder = adder;
    e.unitMode = unitMode;
    e.unitIndex = unitIndex;
    return e;
}

// Both branches are lists of elements, so conditionals nest by putting one into the branch of
// another.
TextElement conditional(std::string field, Relation relation, int32_t value,
                        std::vector<TextElement> whenTrue, std::vector<TextElement> whenFalse) {
    TextElement e;
    e.kind = K::Conditional;
    e.conditionField = std::move(field);
    e.relation = relation;
    e.conditionValue = value;
    e.whenTrue = std::move(whenTrue);
    e.whenFalse = std::move(whenFalse);
    return e;
}

// The fields are kept as a list in the order written, not bound to named parts, so their number
// tells a time of two from one of four.
TextElement timeOrDate(K kind, std::vector<std::string> fields) {
    TextElement e;
    e.kind = kind;
    e.fields = std::move(fields);
    return e;
}

// Compiles "T: text <expression>;" and gives the elements, expecting a clean compile.
std::vector<TextElement> elementsOf(const std::string& expression) {
    const auto compiled = compile("T: text " + expression + ";");
    EXPECT_TRUE(compiled.result.ok) << compiled.listing;
    // A failed EXPECT does not leave the function, so this check keeps the access to formats[0] in
    // range. The empty result then fails the caller's comparison too.
    if (compiled.builder.formats.size() != 1) {
        ADD_FAILURE() << "no format for " << expression;
        return {};
    }
    return compiled.builder.formats[0].elements;
}

TEST(Header, ProgramIdAndSelectors) {
    // The selector words are accepted in upper and in lower case, but a combination must be one of
    // those listed.
    const struct {
        const char* selector;
        int32_t value;
    } cases[] = {
        {"standard", 0},
        {"device_class", 1},
        {"DEVICE_CLASS and SUB_CLASS", 2},
        {"manufacturer", 3},
        {"MANUFACTURER and DEVICE_CLASS", 4},
        {"manufacturer and device_class and sub_class", 5},
        {"MANUFACTURER and DEVICE_CLASS and SUB_CLASS and MODEL", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        // The program ID mixes upper and lower case digits and has an octet with a leading zero,
        // "0a", to show that neither matters to the value.
        const auto compiled = compile(std::string("set program_id 9F:FF:FF:05:01:0a:04:00;\n") +
                                      "set selector " + c.selector + ";\nSNVT_x: int;\n");
        EXPECT_TRUE(compiled.result.ok) << compiled.listing;
        EXPECT_EQ(compiled.builder.programId,
                  (ProgramId{0x9F, 0xFF, 0xFF, 0x05, 0x01, 0x0A, 0x04, 0x00}));
        EXPECT_EQ(compiled.builder.selector, c.value);
        // Also pins the order: the builder hears of the program ID and the selector before the
        // first format.
        EXPECT_EQ(compiled.builder.calls,
                  (std::vector<std::string>{"programId", "selector", "format SNVT_x"}));
    }
}

TEST(Header, ProgramIdAloneKeepsTheSelector) {
    const auto compiled = compile("set program_id 90:00:00:00:00:00:00:00;\nSNVT_x: int;");
    EXPECT_TRUE(compiled.result.ok) << compiled.listing;
    // No selector call at all, rather than a call with a default value.
    EXPECT_EQ(compiled.builder.calls, (std::vector<std::string>{"programId", "format SNVT_x"}));
}

TEST(Header, BadProgramIdIsACompileError) {
    // In turn: too few octets, too many, an octet of three digits, an empty last octet, a wrong
    // separator, no separator, no digit, and a hex prefix.
    const char* const cases[] = {
        "1:2:3",
        "90:00:00:00:00:00:00:00:00",
        "1FF:00:00:00:00:00:00:00",
        "90:00:00:00:00:00:00:",
        "90-00-00-00-00-00-00-00",
        "9000000000000000",
        "x",
        "0x90:00:00:00:00:00:00:00",
    };
    for (const char* id : cases) {
        SCOPED_TRACE(id);
        const auto compiled = compile(std::string("set program_id ") + id +
                                      ";\nset selector standard;\nSNVT_x: int;");
        EXPECT_FALSE(compiled.result.ok);
        EXPECT_EQ(compiled.result.worstSeverity, 3);
        // A bad ID gives one message and no syntax error after it, so the statements that follow
        // still parse. Column 16 is where the ID starts, after the 15 characters of "set
        // program_id ".
        EXPECT_EQ(messagesOf(compiled.listing),
                  std::vector<std::string>{std::string("Error:Invalid program ID >> ") + id +
                                           " << at col 16 on line 1."});
        // The error turns building off for the whole file: the selector and the format are correct
        // but never reach the builder.
        EXPECT_TRUE(compiled.builder.calls.empty());
    }
}

// Each byte as a digit: only 0-9, a-f and A-F are digits, with their values.
TEST(Header, ProgramIdDigitsAreTheHexDigits) {
    const std::string_view digits = "0123456789abcdef";
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        // Seven whole octets and the first digit of the eighth; the byte under test becomes the
        // last digit, so for a valid one id[7] is its value.
        std::string text = "00:00:00:00:00:00:00:0";
        text += byte;
        ProgramId id{};
        const bool parsed = parseProgramIdText(text, id);
        // Just A to F are moved to lower case. For 'C', code 67, plus 32 gives 'c', found at place
        // 12, which is the digit's value.
        const size_t lower = digits.find(static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c));
        const bool digit = c != 0 && lower != std::string_view::npos;
        ASSERT_EQ(parsed, digit) << "byte " << c;
        if (digit) {
            EXPECT_EQ(id[7], lower) << "byte " << c;
        }
    }
}

TEST(Statements, EndOfInputCases) {
    // A file needs at least one statement, and an empty one is enough: ";" compiles, while a file
    // of comments or a header alone does not. The semicolon closes a statement, so "b: int" at the
    // end of the file is unfinished.
    const struct {
        const char* name;
        const char* text;
        bool ok;
        std::vector<std::string> messages;
    } cases[] = {
        {"empty file", "", false, {"Unexpected END-OF-FILE."}},
        {"comments only", "! one\n! two\n", false, {"Unexpected END-OF-FILE."}},
        {"only a semicolon", ";", true, {}},
        {"header without statements",
         "set program_id 90:00:00:00:00:00:00:00;",
         false,
         {"Unexpected END-OF-FILE."}},
        {"last statement without semicolon", "a: int;\nb: int", false, {"Unexpected END-OF-FILE."}},
        {"unterminated format string", "a: text (\"abc", false, {"Unexpected END-OF-FILE."}},
        {"empty statements", ";;a: int;;", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto compiled = compile(c.text);
        EXPECT_EQ(compiled.result.ok, c.ok);
        EXPECT_EQ(messagesOf(compiled.listing), c.messages);
    }
}

TEST(Statements, MarksKindsAndFields) {
    // "*" sets isDefault and "+" sets isMeasureDefault, and neither becomes part of the name.
    // "float" is another word for real and "integer" for int. Words such as "set", "time" and
    // "text" are field names where a path is expected.
    const auto compiled = compile(
        "*SNVT_x: int;\n"
        "+SNVT_x#SI: real value.high;\n"
        "SNVT_x#US: float;\n"
        "UCPT_y: discrete set.time.text;\n"  // field names spelled like keywords
        "UCPT_z: integer a;\n");
    ASSERT_TRUE(compiled.result.ok) << compiled.listing;
    const auto& f = compiled.builder.formats;
    ASSERT_EQ(f.size(), 5u);
    const struct {
        const char* name;
        SpecKind kind;
        const char* field;
        bool isDefault;
        bool isMeasureDefault;
        uint32_t line;
    } expected[] = {
        {"SNVT_x", SpecKind::Int, "", true, false, 1},
        {"SNVT_x#SI", SpecKind::Real, "value.high", false, true, 2},
        {"SNVT_x#US", SpecKind::Real, "", false, false, 3},
        {"UCPT_y", SpecKind::Discrete, "set.time.text", false, false, 4},
        {"UCPT_z", SpecKind::Int, "a", false, false, 5},
    };
    for (size_t i = 0; i < f.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(f[i].name, expected[i].name);
        EXPECT_EQ(f[i].kind, expected[i].kind);
        EXPECT_EQ(f[i].field, expected[i].field);
        EXPECT_EQ(f[i].isDefault, expected[i].isDefault);
        EXPECT_EQ(f[i].isMeasureDefault, expected[i].isMeasureDefault);
        EXPECT_EQ(f[i].line, expected[i].line);
        // Elements come from text expressions, so the other kinds have none.
        EXPECT_TRUE(f[i].elements.empty());
    }
}

// Keeps a copy of each format and leaves the one it was given as it was.
class CopyingBuilder final : public FormatBuilder {
public:
    void setProgramId(const ProgramId&) override {}
    void setSelector(int32_t) override {}
    // A named rvalue reference is an lvalue, so this copies the format and leaves the parser's
    // draft full. Had the parser relied on the builder to empty it, the next format would still
    // hold its members.
    void addFormat(FormatDraft&& format) override { formats.push_back(format); }
    std::vector<FormatDraft> formats;
};

TEST(Statements, EachFormatIsWholeWhateverTheBuilderLeftOfTheLast) {
    // Every member in turn is set in one format and not in the next.
    const std::string text =
        "*A: text (\"%d|x\", a.b*2+1(3:4));\n"
        "+B: real c.d;\n"
        "C: int;\n"
        "D: text (e == 1 ? (\"y\") : (\"z\"));\n"
        "*E: discrete f;\n"
        "F: text time(h, m);\n"
        "G: real;\n";
    const auto taken = compile(text);
    ASSERT_TRUE(taken.result.ok) << taken.listing;
    ASSERT_EQ(taken.builder.formats.size(), 7u);
    CopyingBuilder copying;
    CompileHost host;
    // The same text again, this time with a builder that empties nothing.
    ASSERT_TRUE(compileText(text, "test.fmt", copying, host).ok);
    // Without a reset between statements, B would keep the elements of A here, and C the field of
    // B.
    EXPECT_EQ(copying.formats, taken.builder.formats);
    EXPECT_TRUE(taken.builder.formats[1].elements.empty());
    EXPECT_EQ(taken.builder.formats[2].field, "");
    EXPECT_FALSE(taken.builder.formats[3].isDefault);
    EXPECT_FALSE(taken.builder.formats[4].isMeasureDefault);
}

TEST(Statements, SetAsAFieldNameLeavesTheRestOfTheFileReadable) {
    // "set" is also the word that opens a header statement. Taken as a field name at the end of
    // one format and inside an argument of the next, it must not change how the text behind it is
    // read.
    const auto compiled = compile("a: int set;\nb: text (\"%d\", x.set);\nc: int;\n");
    EXPECT_TRUE(compiled.result.ok) << compiled.listing;
    ASSERT_EQ(compiled.builder.formats.size(), 3u);
    EXPECT_EQ(compiled.builder.formats[0].field, "set");
    EXPECT_EQ(compiled.builder.formats[1].elements[0].field, "x.set");
}

TEST(Statements, TraceLinePerFormat) {
    testing::RecordingBuilder builder;
    testing::RecordingHost host;
    compileText("a: text (\"x\"); b: real; c: int; d: discrete;", "t.fmt", builder, host);
    std::vector<std::string> lines;
    for (const auto& [level, line] : host.lines) {
        // Keeps the lines of the formats and passes over the banner, the input line and the
        // status. With a start position of 0, rfind() matches at the beginning of the line or not
        // at all.
        if (level == 1 && line.rfind("    '", 0) == 0) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"    'text': 'a'", "    'real': 'b'",
                                               "    'int': 'c'", "    'discrete': 'd'"}));
}

TEST(FormatStrings, ElementsOfTheString) {
    // Conversions may stand side by side, and "|" splits the text around it without becoming part
    // of a constant.
    EXPECT_EQ(
        elementsOf("(\"a%d|b%c%s%f%m%x\")"),
        (std::vector<TextElement>{constant("a"), conversion(K::Decimal), separator(), constant("b"),
                                  conversion(K::Char), conversion(K::String), conversion(K::Float),
                                  conversion(K::Enum), conversion(K::Hex)}));
    // "%%" and the escaped quotes are single characters of the text, and the pieces are joined
    // into one constant instead of a row of small ones.
    EXPECT_EQ(elementsOf("(\"100%% \\\"sure\\\"\")"),
              (std::vector<TextElement>{constant("100% \"sure\"")}));
    EXPECT_EQ(elementsOf("(\"|\")"), (std::vector<TextElement>{separator()}));
}

TEST(FormatStrings, EmptyStringIsASyntaxError) {
    const auto compiled = compile("T: text (\"\");");
    EXPECT_FALSE(compiled.result.ok);
    // A string needs at least one item, so its closing quote, at column 11, is the token that does
    // not fit. The rest of the line does not bring the parse back, hence the second message at the
    // end.
    EXPECT_EQ(messagesOf(compiled.listing),
              (std::vector<std::string>{"Syntax error when reading >> \" << at col 11 on line 1.",
                                        "Unexpected END-OF-FILE."}));
}

TEST(Arguments, BoundToConversionsInOrder) {
    // Arguments go to the conversions from left to right, and constants and separators are passed
    // over. A conversion without an argument keeps an empty field, an argument too many is dropped
    // without an error, and extra commas do not count as empty arguments.
    const struct {
        const char* name;
        const char* expression;
        std::vector<TextElement> expected;
    } cases[] = {
        {"two conversions, two arguments",
         "(\"%d-%d\", a, b)",
         {conversion(K::Decimal, "a"), constant("-"), conversion(K::Decimal, "b")}},
        {"two conversions, one argument",
         "(\"%d-%d\", a)",
         {conversion(K::Decimal, "a"), constant("-"), conversion(K::Decimal)}},
        {"one conversion, two arguments", "(\"%d\", a, b)", {conversion(K::Decimal, "a")}},
        {"no arguments",
         "(\"%d %x\")",
         {conversion(K::Decimal), constant(" "), conversion(K::Hex)}},
        {"trailing commas",
         "(\"%d%d\", a,, b,)",
         {conversion(K::Decimal, "a"), conversion(K::Decimal, "b")}},
        {"literals take no argument",
         "(\"x|%d\", a)",
         {constant("x"), separator(), conversion(K::Decimal, "a")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elementsOf(c.expression), c.expected);
    }
}

TEST(Arguments, ScaleOffsetAndUnit) {
    // The parts are a field, "*" with a scale, "+" or "-" with an offset, and a unit in
    // parentheses, and each may be missing. Thus "x*2+1.5(3:12)" is scale 2, offset 1.5, mode 3
    // and index 12, while "*1.8+32" has no field. A minus belongs to the offset: "x-0.5" adds
    // -0.5. The scale 4294967295 stays positive, unlike a condition's value of that size.
    const struct {
        const char* argument;
        TextElement expected;
    } cases[] = {
        {"x*2+1.5(3:12)", conversion(K::Float, "x", 2.0, 1.5, 3, 12)},
        {"x*-2", conversion(K::Float, "x", -2.0)},
        {"x+-1", conversion(K::Float, "x", 1.0, -1.0)},
        {"x-0.5", conversion(K::Float, "x", 1.0, -0.5)},
        {"a.b.c", conversion(K::Float, "a.b.c")},
        {"*1.8+32", conversion(K::Float, "", 1.8, 32.0)},
        {"*4294967295", conversion(K::Float, "", 4294967295.0)},
        {"-273.15", conversion(K::Float, "", 1.0, -273.15)},
        {"+1e2", conversion(K::Float, "", 1.0, 100.0)},
        {"x(0:7)", conversion(K::Float, "x", 1.0, 0.0, 0, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(elementsOf(std::string("(\"%f\", ") + c.argument + ")"),
                  std::vector<TextElement>{c.expected});
    }
}

TEST(TextExpressions, ItemsConditionsTimesAndDates) {
    // The expected conditional differs between the two rows in its relation alone, since
    // parentheses around the condition leave no trace in the elements.
    const auto onOff = [](Relation r) {
        return std::vector<TextElement>{
            conditional("s", r, 1, {constant("on")}, {constant("off")})};
    };
    // The items of a list are put one after the other into a single vector, so ("a"), ("%d", n)
    // gives two elements with no list element around them. "time" begins a time only before an
    // opening parenthesis and is a plain field otherwise. The condition value 4294967295 is kept
    // in 32 signed bits and so becomes -1.
    const struct {
        const char* name;
        const char* expression;
        std::vector<TextElement> expected;
    } cases[] = {
        {"single item", "(\"x\")", {constant("x")}},
        {"conditional", "(s == 1 ? (\"on\") : (\"off\"))", onOff(Relation::Equal)},
        {"conditional in parentheses", "((s != 1) ? (\"on\") : (\"off\"))",
         onOff(Relation::NotEqual)},
        {"list with a conditional first",
         "((s == 1 ? (\"on\") : (\"off\")), (\"!\"))",
         {conditional("s", Relation::Equal, 1, {constant("on")}, {constant("off")}),
          constant("!")}},
        {"list with a bracketed condition first",
         "(((s == 1) ? (\"on\") : (\"off\")), (\"!\"))",
         {conditional("s", Relation::Equal, 1, {constant("on")}, {constant("off")}),
          constant("!")}},
        {"list of format items",
         "((\"a\"), (\"%d\", n),)",
         {constant("a"), conversion(K::Decimal, "n")}},
        {"time as a field name",
         "(time == 0 ? (\"-\") : (\"%d\", time))",
         {conditional("time", Relation::Equal, 0, {constant("-")},
                      {conversion(K::Decimal, "time")})}},
        {"list starting with time",
         "(time(h, m), (\" \"), date(y, mo, d))",
         {timeOrDate(K::Time, {"h", "m"}), constant(" "), timeOrDate(K::Date, {"y", "mo", "d"})}},
        {"time of three", "time(h, m, s)", {timeOrDate(K::Time, {"h", "m", "s"})}},
        {"time of four",
         "time(a.h, a.m, a.s, a.c)",
         {timeOrDate(K::Time, {"a.h", "a.m", "a.s", "a.c"})}},
        {"date", "date(y, m, d)", {timeOrDate(K::Date, {"y", "m", "d"})}},
        {"nested conditional",
         "(a == 1 ? (\"one\") : (a == 2 ? (\"two\") : ((\"many \"), (\"%d\", a))))",
         {conditional("a", Relation::Equal, 1, {constant("one")},
                      {conditional("a", Relation::Equal, 2, {constant("two")},
                                   {constant("many "), conversion(K::Decimal, "a")})})}},
        {"condition value of 32 bits",
         "(s == 4294967295 ? (\"a\") : (\"b\"))",
         {conditional("s", Relation::Equal, -1, {constant("a")}, {constant("b")})}},
        {"list after a conditional in a branch",
         "(s == 1 ? ((\"a\"), (\"b\")) : (\"c\"))",
         {conditional("s", Relation::Equal, 1, {constant("a"), constant("b")}, {constant("c")})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elementsOf(c.expression), c.expected);
    }
}

TEST(ErrorRecovery, OneMessagePerRunAndNothingBuiltAfterIt) {
    // The errors are spread over separate statements with correct ones between them, to show that
    // reporting comes back while building does not.
    const auto compiled = compile(
        "a: int;\n"
        "b: int 5 6 7;\n"
        "c: int;\n"
        "d ; e: text (\"x\" y);\n"
        "f: int;\n");
    EXPECT_FALSE(compiled.result.ok);
    EXPECT_EQ(compiled.result.worstSeverity, 3);
    // Of 5, 6 and 7 just the first is reported. The semicolon then completes the statement, so the
    // next error, after "d", is reported again.
    EXPECT_EQ(messagesOf(compiled.listing),
              (std::vector<std::string>{
                  "Syntax error when reading >> 5 << at col 8 on line 2.",
                  "Syntax error when reading >> ; << at col 3 on line 4.",
                  "Syntax error when reading >> y << at col 18 on line 4.",
              }));
    // The first statement came before the error; nothing after it is built.
    EXPECT_EQ(compiled.builder.calls, std::vector<std::string>{"format a"});
    EXPECT_NE(compiled.listing.find("\nErrors detected.\n"), std::string::npos);
}

TEST(ErrorRecovery, DroppedTokensUntilOneFits) {
    // After "d" the parser waits for ":"; everything up to the next ":" is dropped, so the
    // rest is read as the format "d: text ...".
    const auto compiled = compile("d ; e f : text (\"x\");\ng: int;");
    // No second message: e and f are dropped silently, and what follows the colon is correct.
    EXPECT_EQ(messagesOf(compiled.listing),
              std::vector<std::string>{"Syntax error when reading >> ; << at col 3 on line 1."});
    EXPECT_EQ(compiled.result.worstSeverity, 3);
}

TEST(ErrorRecovery, StraySetStatementIsAnError) {
    // Header statements belong before the first format, so "set" is no longer accepted here.
    const auto compiled = compile("a: int;\nset selector standard;\nb: int;\n");
    EXPECT_FALSE(compiled.result.ok);
    // Stops the test before the first message is read from an empty list. How many messages follow
    // it is left open.
    ASSERT_FALSE(messagesOf(compiled.listing).empty());
    EXPECT_EQ(messagesOf(compiled.listing)[0],
              "Syntax error when reading >> set << at col 1 on line 2.");
}

TEST(ErrorRecovery, ScannerErrorsFailTheCompileButTheParseGoesOn) {
    const auto compiled = compile("a: text (\"%d\", x*99999999999);\nb: int 5;\n");
    EXPECT_FALSE(compiled.result.ok);
    EXPECT_EQ(messagesOf(compiled.listing),
              (std::vector<std::string>{
                  "Error:Number out of range >> 99999999999 << at col 18 on line 1.",
                  "Syntax error when reading >> 5 << at col 8 on line 2.",
              }));
    // Format a parses to its end, yet the scanner's error keeps it from the builder just as a
    // syntax error would.
    EXPECT_TRUE(compiled.builder.formats.empty());
}

TEST(ErrorRecovery, FatalScannerErrorEndsTheParse) {
    // "1e" starts an exponent but has no digits for it. The wrong "int 5" in the next line serves
    // to show whether reading goes on.
    const auto compiled = compile("a: text (\"%f\", x*1e);\nb: int 5;\n");
    EXPECT_EQ(compiled.result.worstSeverity, 4);
    // The single message proves that the parse stopped at once. The message's own text ends in a
    // full stop and the report adds another, hence the two.
    EXPECT_EQ(messagesOf(compiled.listing),
              std::vector<std::string>{"Fatal Error:Program error: Unknown token type.."});
    EXPECT_NE(compiled.listing.find("\nAbnormal termination.\n"), std::string::npos);
}

// Puts each conditional into the false branch of the one around it. For 1 level the text is: T:
// text (a == 1 ? ("x") : ("y"));
std::string nested(int levels) {
    std::string text = "T: text ";
    for (int i = 0; i < levels; ++i) {
        text += "(a == 1 ? (\"x\") : ";
    }
    text += "(\"y\")";
    // As many closing parentheses as levels opened, after the innermost item.
    for (int i = 0; i < levels; ++i) {
        text += ")";
    }
    return text + ";";
}

TEST(StackLimit, DeepNestingIsFatal) {
    // 200 is far beyond the limit and 20 well below it; the exact border is tested separately with
    // 41 and 42.
    const auto deep = compile(nested(200));
    EXPECT_EQ(deep.result.worstSeverity, 4);
    EXPECT_EQ(messagesOf(deep.listing),
              std::vector<std::string>{"Fatal Error:Parsing stack overflow."});
    // The stack overflows inside the statement, before its format is complete, so the builder gets
    // nothing.
    EXPECT_TRUE(deep.builder.formats.empty());

    const auto fair = compile(nested(20));
    EXPECT_TRUE(fair.result.ok) << fair.listing;
}

TEST(StackLimit, TheDeepestNestingThatFitsIsBuiltWhole) {
    // Levels of conditionals, each in the true branch of the one around it, its own condition
    // value and its false branch telling it apart.
    const int levels = 41;
    std::string x = "(\"x\")";
    // Builds from the inside out and counts down, so that number 1 ends up outermost: (c1 != 1 ?
    // (c2 != 2 ? ... : ("z2")) : ("z1")).
    for (int i = levels; i > 0; --i) {
        const std::string n = std::to_string(i);
        x = "(c" + n + " != " + n + " ? " + x + " : (\"z" + n + "\"))";
    }
    const std::vector<TextElement> outer = elementsOf(x);
    // Points into outer, which owns the whole tree and is not changed, so the pointer stays valid
    // as it moves inwards.
    const std::vector<TextElement>* level = &outer;
    for (int i = 1; i <= levels; ++i) {
        SCOPED_TRACE(i);
        // An ASSERT, because front() of an empty vector is undefined.
        ASSERT_EQ(level->size(), 1u);
        const TextElement& e = level->front();
        ASSERT_EQ(e.kind, K::Conditional);
        EXPECT_EQ(e.conditionField, "c" + std::to_string(i));
        EXPECT_EQ(e.relation, Relation::NotEqual);
        EXPECT_EQ(e.conditionValue, i);
        EXPECT_EQ(e.whenFalse, std::vector<TextElement>{constant("z" + std::to_string(i))});
        // One level inwards; after 41 steps this is the innermost item, checked below the loop.
        level = &e.whenTrue;
    }
    EXPECT_EQ(*level, std::vector<TextElement>{constant("x")});
}

TEST(StackLimit, LongListsDoNotCount) {
    std::string formatString = "T: text (\"";
    std::string arguments;
    // Each round adds a constant, a conversion and a separator to the string, and one argument for
    // the conversion. The arguments begin with a comma because they follow the closing quote.
    for (int i = 0; i < 500; ++i) {
        formatString += "x%d|";
        arguments += ", f" + std::to_string(i);
    }
    std::string items = "U: text (";
    for (int i = 0; i < 500; ++i) {
        // The last item leaves a comma before the closing parenthesis, which the grammar accepts.
        items += "(\"i\"), ";
    }
    std::string statements;
    for (int i = 0; i < 2000; ++i) {
        statements += "S" + std::to_string(i) + ": int;\n";
    }
    const auto compiled =
        compile(formatString + "\"" + arguments + ");\n" + items + ");\n" + statements);
    // Cut to 400 characters, so that a failure does not print thousands of lines.
    EXPECT_TRUE(compiled.result.ok) << compiled.listing.substr(0, 400);
    // Two text formats and 2000 statements.
    ASSERT_EQ(compiled.builder.formats.size(), 2002u);
    EXPECT_EQ(compiled.builder.formats[0].elements.size(), 1500u);
    // The last round starts at element 499 * 3 = 1497 with its constant, so its conversion is 1498
    // and must have the last argument, f499.
    EXPECT_EQ(compiled.builder.formats[0].elements[1498].field, "f499");
    EXPECT_EQ(compiled.builder.formats[1].elements.size(), 500u);
}

}  // namespace
}  // namespace ferlix::compiler

namespace ferlix::compiler {
namespace {

// A field path of n parts: "p.p.p".
std::string pathOf(int parts) {
    std::string path = "p";
    // Starts at 1, since the first part is there already; pathOf(3) gives "p.p.p".
    for (int i = 1; i < parts; ++i) {
        path += ".p";
    }
    return path;
}

// n conditionals, each nested in the true branch of the one around it.
std::string nestedInTrueBranch(const char* condition, int levels) {
    std::string x = "(\"x\")";
    for (int i = 0; i < levels; ++i) {
        // Wraps the text so far, so the first round is the innermost; 0 levels leave the plain
        // item. The condition comes from the caller, with or without its own parentheses.
        x = std::string("(") + condition + " ? " + x + " : (\"z\"))";
    }
    return "T: text " + x + ";";
}

// n lists, each nested as the second item of the one around it.
std::string nestedAsLaterItem(int levels) {
    std::string x = "(\"x\")";
    for (int i = 0; i < levels; ++i) {
        // A list cannot hold itself directly here: the inner text sits in the true branch of a
        // conditional that is the list's second item. One level therefore costs the stack a list
        // and a conditional.
        x = "((\"w\"), (c == 1 ? " + x + " : (\"q\")))";
    }
    return "T: text " + x + ";";
}

// The listing of a compile as its messages and its status line.
struct Listing {
    std::vector<std::string> messages;
    std::string status;
    // Compares messages and status together, so a single EXPECT_EQ covers both.
    bool operator==(const Listing&) const = default;
};

// Lets a failed comparison print the two listings as readable text.
std::ostream& operator<<(std::ostream& out, const Listing& l) {
    for (const std::string& m : l.messages) {
        out << m << " | ";
    }
    return out << l.status;
}

// Takes the status from the last line and the rest through messagesOf(). The listing must not be
// empty and must end in a line break, or the positions below are wrong.
Listing listingOf(const std::string& text) {
    const auto compiled = compile(text);
    Listing listing;
    listing.messages = messagesOf(compiled.listing);
    const std::string& all = compiled.listing;
    const size_t end = all.size() - 1;  // the final line break
    // The search starts before the final break and finds the one ahead of the last line. For
    // "a\nDone.\n" end is 7 and the earlier break is 1, so 5 characters from place 2 are taken:
    // "Done.".
    listing.status = all.substr(all.rfind('\n', end - 1) + 1, end - all.rfind('\n', end - 1) - 1);
    return listing;
}

const char* const kComplete = "Compilation complete.";
const char* const kErrors = "Errors detected.";
const char* const kAbnormal = "Abnormal termination.";
const char* const kOverflow = "Fatal Error:Parsing stack overflow.";

TEST(Listings, StackDepthAsATableParserHoldsIt) {
    struct Case {
        std::string name;
        std::string text;
        Listing expected;
    };
    // 41 and 42 conditions mark the border from both sides, as do 20 and 21 lists, so a grammar
    // change that makes a level take more or less of the stack fails here. Parentheses do not move
    // the border, since the condition is closed before its branches begin. Lists reach it at about
    // half the depth, each level being a list with a conditional in it.
    const Case cases[] = {
        // A path is left-recursive: it never grows the stack.
        {"path of 66 parts", "A: real " + pathOf(66) + ";", {{}, kComplete}},
        {"path of 400 parts", "A: int " + pathOf(400) + ";", {{}, kComplete}},
        {"argument path of 64 parts",
         "T: text (\"%d\", " + pathOf(64) + "*2+1(3:4));",
         {{}, kComplete}},
        {"condition path of 300 parts",
         "T: text (" + pathOf(300) + " == 1 ? (\"a\") : (\"b\"));",
         {{}, kComplete}},
        // Conditions with and without parentheses nest equally deep.
        {"41 conditions", nestedInTrueBranch("c == 1", 41), {{}, kComplete}},
        {"42 conditions", nestedInTrueBranch("c == 1", 42), {{kOverflow}, kAbnormal}},
        {"41 parenthesised conditions", nestedInTrueBranch("(c == 1)", 41), {{}, kComplete}},
        {"42 parenthesised conditions",
         nestedInTrueBranch("(c == 1)", 42),
         {{kOverflow}, kAbnormal}},
        {"20 lists in later items", nestedAsLaterItem(20), {{}, kComplete}},
        {"21 lists in later items", nestedAsLaterItem(21), {{kOverflow}, kAbnormal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listingOf(c.text), c.expected);
    }
}

// Gives the line a syntax error leaves in the listing. The column comes before the line, in the
// order of the message.
std::string syntax(const char* token, int column, int line) {
    return std::string("Syntax error when reading >> ") + token + " << at col " +
           std::to_string(column) + " on line " + std::to_string(line) + ".";
}

TEST(Listings, RecoveryAfterSyntaxErrors) {
    const std::string eof = "Unexpected END-OF-FILE.";
    struct Case {
        const char* name;
        const char* text;
        Listing expected;
    };
    // After an error the parser drops tokens silently until one fits, and a reduction turns
    // reporting on again. In "A: int 5 6; B: real 7;" the 5 at column 8 is reported and the 6 is
    // not; the semicolon completes the statement, so the 7 at column 21 is reported. The end of
    // the file is a message of its own that this silence does not hold back: "A: real x y" gives
    // both.
    const Case cases[] = {
        // Shifting ":" and "int" does not switch reporting on again; only a reduction does.
        {"shifts keep reporting off", "x y : z int;", {{syntax("y", 3, 1)}, kErrors}},
        // The statements end by default; the stray tokens are dropped up to the end.
        {"bad token between statements", "A: int; != x", {{syntax("!=", 9, 1)}, kErrors}},
        {"reduction between two errors",
         "A: int 5 6; B: real 7;",
         {{syntax("5", 8, 1), syntax("7", 21, 1)}, kErrors}},
        {"dropped up to the closing parenthesis",
         "A: text (\"x\" y z); B: int;",
         {{syntax("y", 14, 1)}, kErrors}},
        {"scale and path",
         "A: text (\"%d\", x**2);\nB: int;\nC: real x..y;\n",
         {{syntax("*", 18, 1), syntax(".", 11, 3)}, kErrors}},
        {"marks and empty statements",
         ";;A: int;;*B: real x y;+C: int;\nD: int: x;\n",
         {{syntax("y", 22, 1), syntax(":", 7, 2)}, kErrors}},
        {"stray tokens first",
         ") ( A: int;\nB int: real;\n",
         {{syntax(")", 1, 1), syntax("int", 3, 2)}, kErrors}},
        {"after the header",
         "set program_id 80:00:00:00:00:00:00:00 extra;\nA: int;\nB: int 1;\n",
         {{syntax("extra", 40, 1), syntax("1", 8, 3)}, kErrors}},
        {"selector word",
         "set program_id 80:00:00:00:00:00:00:00;\nset selector model;\nA: int;\n",
         {{syntax("model", 14, 2), eof}, kErrors}},
        {"arguments and items",
         "T: text (\"%d %d\", a, , b c);\nU: text ((\"a\") (\"b\"));\n",
         {{syntax("c", 26, 1), syntax("(", 16, 2), syntax(")", 21, 2)}, kErrors}},
        {"an error, then the end", "A: real x y", {{syntax("y", 11, 1), eof}, kErrors}},
        {"nothing fits after the condition",
         "A: text (c == ? (\"x\") : (\"y\"));\nB: int;\n",
         {{syntax("?", 15, 1), eof}, kErrors}},
        {"times and dates",
         "A: text (time(h, m, s, f, g));\nB: text (date(y, m));\nC: int;\n",
         {{syntax(",", 25, 1), syntax(")", 19, 2), eof}, kErrors}},
        // The parse takes up again at the next integer, one statement later.
        {"unit suffix",
         "A: text (\"%d\", x(3 12));\nB: text (\"%d\", x(3:12:1));\nC: int;\n",
         {{syntax("12", 20, 1), syntax(":", 19, 2)}, kErrors}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the whole list also catches a message too many, not just a missing one.
        EXPECT_EQ(listingOf(c.text), c.expected);
    }
}

}  // namespace
}  // namespace ferlix::compiler
