// What one format statement compiles to, as plain values the engine turns into its specs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ferlix::compiler {

/// The format spec kind a statement makes: "text", "real" (or "float"), "int" (or "integer"),
/// "discrete".
enum class SpecKind { Text, Real, Int, Discrete };

/// The text element kinds a "text" statement is made of.
enum class ElementKind {
    Const,            ///< literal text of a format string
    LocaleSeparator,  ///< the vertical bar of a format string
    Decimal,          ///< "%d"
    Char,             ///< "%c"
    String,           ///< "%s"
    Float,            ///< "%f"
    Enum,             ///< "%m"
    Hex,              ///< "%x"
    Conditional,      ///< "(field == n ? a : b)"
    Time,             ///< time(hours, minutes[, seconds[, hundredths]])
    Date,             ///< date(year, month, day)
};

/// The comparison of a conditional element.
enum class Relation { Equal, NotEqual };

/// True for the conversion kinds (Decimal to Hex), the elements that take an argument.
inline bool isConversion(ElementKind kind) {
    return kind >= ElementKind::Decimal && kind <= ElementKind::Hex;
}

/// One text element. Which members mean something depends on the kind; the others keep
/// their defaults.
struct TextElement {
    ElementKind kind = ElementKind::Const;

    /// Const: the literal text (escapes already resolved).
    std::string text;

    /// Conversions: the argument bound to it. An empty field means the whole value; the
    /// multiplier and adder scale the field's value; unit mode 255 means no unit, else the
    /// unit text with unitIndex among the language strings of the set of scope unitMode.
    std::string field;
    double multiplier = 1.0;
    double adder = 0.0;
    int32_t unitMode = 255;
    int32_t unitIndex = 0;

    /// Time (two to four fields) and Date (three fields): the field paths in order.
    std::vector<std::string> fields;

    /// Conditional: "conditionField relation conditionValue"; whenTrue is used when it holds.
    std::string conditionField;
    Relation relation = Relation::Equal;
    int32_t conditionValue = 0;
    std::vector<TextElement> whenTrue;
    std::vector<TextElement> whenFalse;

    bool operator==(const TextElement&) const = default;
};

/// One compiled format statement.
struct FormatDraft {
    /// Full format name as written: the type name, optionally "#" and a qualifier.
    std::string name;
    SpecKind kind = SpecKind::Text;
    /// Real, Int, Discrete: the field path ("a.b.c"); empty for the whole value.
    std::string field;
    /// Marked "*": the default format of its type.
    bool isDefault = false;
    /// Marked "+": a default for a measurement system.
    bool isMeasureDefault = false;
    /// Text: the elements in order.
    std::vector<TextElement> elements;
    /// Line of the format name in the file.
    uint32_t line = 0;

    bool operator==(const FormatDraft&) const = default;
};

}  // namespace ferlix::compiler
