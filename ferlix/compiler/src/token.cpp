// Printable names of the format-file tokens.
#include "ferlix/compiler/token.h"

namespace ferlix::compiler {

// Turns a token into constant text by using its numeric value as an index into a fixed table, with
// a range check first, so the caller has nothing to free.
const char* tokenName(Token token) {
    // Order must match the values of Token: value 9 gives "==", quotes included. A missing entry
    // at the end would compile and leave a null pointer.
    static const char* const kNames[kTokenCount] = {
        "MALFORMED",
        "END",
        "\":\"",
        "\";\"",
        "\"(\"",
        "\")\"",
        "\",\"",
        "\".\"",
        "\"?\"",
        "\"==\"",
        "\"!=\"",
        "QUOTE",
        "\"*\"",
        "\"+\"",
        "\"-\"",
        "BAR",
        "\"text\"",
        "\"real\"",
        "\"int\"",
        "\"discrete\"",
        "\"time\"",
        "\"date\"",
        "IDENT",
        "TEXT",
        "INTEGER",
        "REAL",
        "\"%c\"",
        "\"%d\"",
        "\"%s\"",
        "\"%f\"",
        "\"%m\"",
        "\"%x\"",
        "\"set\"",
        "\"and\"",
        "\"program_id\"",
        "\"selector\"",
        "\"device_class\"",
        "\"sub_class\"",
        "\"manufacturer\"",
        "\"model\"",
        "\"standard\"",
    };
    const auto index = static_cast<int32_t>(token);
    if (index < 0 || index >= kTokenCount) {
        // Differs from the entry at value 8, whose question mark carries its own quotes.
        return "?";
    }
    return kNames[index];
}

}  // namespace ferlix::compiler
