// The format-file scanner: bytes to tokens in the main, format-string and set modes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ferlix/compiler/token.h"

namespace ferlix::compiler {

class Diagnostics;
class InputSource;
class SymbolTable;

enum class ScanMode { Main, FormatString, Set };

/// A character of an identifier besides the digits: letters, the bytes from 127 up and
/// "%_#$&'/<>[]^{|}~@`". Takes a byte value 0..255.
constexpr bool isIdentifierChar(int c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 127) {
        return true;
    }
    switch (c) {
        case '%':
        case '_':
        case '#':
        case '$':
        case '&':
        case '\'':
        case '/':
        case '<':
        case '>':
        case '[':
        case ']':
        case '^':
        case '{':
        case '|':
        case '}':
        case '~':
        case '@':
        case '`':
            return true;
        default:
            return false;
    }
}

/// Reads its source in 256-byte blocks and produces one token per next() call. The quote
/// switches between main and format-string mode, the keyword "set" enters set mode, and only
/// the parser leaves it (leaveSetMode). Borrows the source, the symbol table and the
/// diagnostics; all must outlive the scanner.
///
/// Errors go through the diagnostics: a token longer than 256 characters and a number outside
/// the 32-bit range (or a real that overflows to infinity or underflows to zero) are errors
/// (level 3); a malformed real ("1E ") is fatal and gives the code Token::Malformed.
class Scanner {
public:
    static constexpr size_t kBlockSize = 256;
    static constexpr size_t kMaxTokenLength = 256;

    Scanner(InputSource& input, SymbolTable& symbols, Diagnostics& diagnostics)
        : input_(input), symbols_(symbols), diagnostics_(diagnostics) {}

    /// Back to the start state: main mode, line 0, nothing read.
    void reset();

    /// Scans the next token into the record. After the end of the input it keeps giving End.
    void next(TokenRecord& token);

    ScanMode mode() const { return mode_; }
    /// Called by the parser when a set statement is complete, or when "set" served as a name.
    void leaveSetMode() { mode_ = ScanMode::Main; }
    /// True once the input was read and its first bytes are a UTF-8 byte order mark, which the
    /// language reads as identifier characters.
    bool startsWithByteOrderMark() const { return byteOrderMark_; }

private:
    static constexpr int kEndChar = -1;

    int readChar();
    int readCharSlowly();
    /// Reads the next block; false at the end of the input.
    [[gnu::noinline]] bool readBlock();
    void unreadChar();

    void beginToken();
    void beginNumber();
    void store(char c);
    void storeAt(char c, uint32_t line, uint32_t column);
    void takeRun(uint8_t kind);
    void skipRun(uint8_t kind);
    bool hasText() const { return length_ > 0 || overflowed_; }
    void tokenTooLong();

    Token scanMain();
    Token scanIdentifier(int c);
    Token scanNumber(int c);
    Token scanFraction(int c);
    Token scanExponent(int c);
    /// After a carriage return: true, with the line feed read, when one follows it. A format
    /// file with CRLF line ends so reads as the same file with LF ends.
    bool lineFeedFollows();
    Token scanFormatString();
    Token scanSet();
    Token keywordOrIdent();
    void addDigit(uint64_t& accumulator, int c);
    void finish(Token code, TokenRecord& token);
    void checkNumber(TokenRecord& token);

    InputSource& input_;
    SymbolTable& symbols_;
    Diagnostics& diagnostics_;

    // Reading
    char block_[kBlockSize] = {};
    size_t blockLength_ = 0;
    size_t blockPosition_ = 0;
    bool ended_ = false;
    bool firstBlock_ = true;
    bool byteOrderMark_ = false;
    // Bytes up to here may be read the short way: 0 after the end or before a new line.
    size_t fastLimit_ = 0;
    // What the last read did, so that unreadChar can take it back.
    enum class LastRead : uint8_t { None, Simple, Saved };
    LastRead lastRead_ = LastRead::None;
    uint32_t line_ = 0;
    uint32_t column_ = 0;
    bool linePending_ = true;
    uint32_t savedLine_ = 0;
    uint32_t savedColumn_ = 0;
    bool savedLinePending_ = true;

    ScanMode mode_ = ScanMode::Main;

    // The token being scanned
    char text_[kMaxTokenLength + 1] = {};
    size_t length_ = 0;
    bool overflowed_ = false;
    uint32_t tokenLine_ = 0;
    uint32_t tokenColumn_ = 0;
    bool positioned_ = false;
    bool escapedNul_ = false;  // an escaped NUL byte ends the word for the keyword lookup

    // Number accumulators
    uint64_t integerPart_ = 0;
    uint64_t fractionDigits_ = 0;
    uint32_t fractionCount_ = 0;
    uint64_t exponent_ = 0;
    bool exponentNegative_ = false;
    bool numberOverflow_ = false;

    // A conversion that ended a literal text and is given by the next call
    Token pendingConversion_ = Token::End;
    bool hasPendingConversion_ = false;
    char pendingLetter_ = 0;
    uint32_t pendingLine_ = 0;
    uint32_t pendingColumn_ = 0;
};

}  // namespace ferlix::compiler
