// Tokens of the format-file language and the record the scanner hands to the parser.
#pragma once

#include <cstdint>
#include <string_view>

namespace ferlix::compiler {

/// Terminal codes; their numbers are part of the language's contract.
enum class Token : int32_t {
    Malformed = 0,  ///< a malformed real number; never reaches the parser
    End = 1,
    Colon = 2,
    Semicolon = 3,
    LeftParen = 4,
    RightParen = 5,
    Comma = 6,
    Dot = 7,
    Question = 8,
    Equal = 9,
    NotEqual = 10,
    Quote = 11,
    Star = 12,
    Plus = 13,
    Minus = 14,
    Bar = 15,
    KwText = 16,
    KwReal = 17,  ///< "real" or "float"
    KwInt = 18,   ///< "int" or "integer"
    KwDiscrete = 19,
    KwTime = 20,
    KwDate = 21,
    Ident = 22,  ///< identifier in main mode, word in set mode
    Text = 23,   ///< literal text inside a format string
    Integer = 24,
    Real = 25,
    ConvChar = 26,     ///< "%c"
    ConvDecimal = 27,  ///< "%d"
    ConvString = 28,   ///< "%s"
    ConvFloat = 29,    ///< "%f"
    ConvEnum = 30,     ///< "%m"
    ConvHex = 31,      ///< "%x"
    KwSet = 32,
    KwAnd = 33,
    KwProgramId = 34,
    KwSelector = 35,
    KwDeviceClass = 36,
    KwSubClass = 37,
    KwManufacturer = 38,
    KwModel = 39,
    KwStandard = 40,
};

inline constexpr int kTokenCount = 41;

/// Printable name of a token code, e.g. "IDENT" or "\"==\""; "?" for a code outside the enum.
const char* tokenName(Token token);

/// One token as the parser receives it.
struct TokenRecord {
    Token code = Token::End;
    uint32_t line = 0;     ///< line of the first stored character, 1 for the first line
    uint32_t column = 0;   ///< column of the first stored character, 1 for the first column
    int32_t symbol = 0;    ///< symbol-table index of the text (interned tokens), -1 on failure
    uint32_t integer = 0;  ///< value of an Integer token
    double real = 0.0;     ///< value of a Real token
    /// The stored characters (after escapes), at most 256. Points into the scanner: valid
    /// until its next call of next() or reset().
    std::string_view text;
};

}  // namespace ferlix::compiler
