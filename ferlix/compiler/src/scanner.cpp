// The format-file scanner.
#include "ferlix/compiler/scanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "ferlix/compiler/diagnostics.h"
#include "ferlix/compiler/input_source.h"
#include "ferlix/compiler/symbol_table.h"
#include "platform/base/short_bytes.h"

namespace ferlix::compiler {

using platform::base::copyShort;

namespace {

constexpr uint64_t kMaxNumber = 0xFFFFFFFFu;  // literals are 32-bit values
constexpr uint64_t kMaxExponent = 0x7FFFFFFFu;

constexpr bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// Control characters other than the white space ones and the end-of-input byte: dropped
// inside identifiers and set words.
bool isDroppedControl(int c) {
    return (c >= 1 && c <= 3) || (c >= 5 && c <= 7) || (c >= 14 && c <= 31);
}

// Skipped between tokens in main and set mode: every control character and the blank.
constexpr bool isSkipped(int c) {
    return (c >= 0 && c < 32) || c == ' ';
}

// Blanks and line breaks that end a set word and are consumed with it.
bool endsSetWord(int c) {
    return c == ' ' || (c >= 8 && c <= 13) || c == 0;
}

Token conversionOf(int c) {
    switch (c) {
        case 'c':
        case 'C':
            return Token::ConvChar;
        case 'd':
        case 'D':
            return Token::ConvDecimal;
        case 's':
        case 'R':
            return Token::ConvString;
        case 'f':
        case 'F':
            return Token::ConvFloat;
        case 'm':
        case 'M':
            return Token::ConvEnum;
        case 'x':
        case 'X':
            return Token::ConvHex;
        default:
            return Token::End;
    }
}

constexpr size_t kLongestKeyword = 12;

// The keywords, found without a comparison per candidate: a word's length and its first and
// last letters pick the one keyword it can be, and its first twelve bytes, folded to lower
// case eight at a time, are compared with that keyword's in two words.
struct Keyword {
    const char* text;
    Token code;
    bool setOnly;  // a keyword in set mode only, an identifier elsewhere
};

constexpr Keyword kKeywords[] = {
    {"int", Token::KwInt, false},
    {"integer", Token::KwInt, false},
    {"real", Token::KwReal, false},
    {"float", Token::KwReal, false},
    {"text", Token::KwText, false},
    {"time", Token::KwTime, false},
    {"date", Token::KwDate, false},
    {"discrete", Token::KwDiscrete, false},
    {"set", Token::KwSet, false},
    {"and", Token::KwAnd, true},
    {"model", Token::KwModel, true},
    {"selector", Token::KwSelector, true},
    {"standard", Token::KwStandard, true},
    {"sub_class", Token::KwSubClass, true},
    {"program_id", Token::KwProgramId, true},
    {"device_class", Token::KwDeviceClass, true},
    {"manufacturer", Token::KwManufacturer, true},
};

constexpr size_t kSlotCount = 32;

constexpr size_t keywordSlot(size_t length, unsigned char first, unsigned char last) {
    return (length + first * 5 + last) % kSlotCount;
}

// Little-endian words of up to eight bytes, as the bytes of the text are loaded.
constexpr uint64_t wordOf(const char* text, size_t from, size_t length) {
    uint64_t w = 0;
    for (size_t i = from; i < length && i < from + 8; ++i) {
        w |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i - from));
    }
    return w;
}

constexpr size_t lengthOf(const char* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

struct KeywordSlot {
    uint64_t low = 0;     // bytes 0..7
    uint64_t high = 0;    // bytes 8..15
    uint8_t length = 0;   // 0: no keyword
    uint8_t keyword = 0;  // index into kKeywords
};

constexpr std::array<KeywordSlot, kSlotCount> makeKeywordSlots() {
    std::array<KeywordSlot, kSlotCount> slots{};
    for (size_t k = 0; k < std::size(kKeywords); ++k) {
        const char* text = kKeywords[k].text;
        const size_t n = lengthOf(text);
        KeywordSlot& slot = slots[keywordSlot(n, static_cast<unsigned char>(text[0]),
                                              static_cast<unsigned char>(text[n - 1]))];
        if (slot.length != 0) {
            throw "two keywords share a slot";  // stops the constant evaluation
        }
        slot = {wordOf(text, 0, n), wordOf(text, 8, n), static_cast<uint8_t>(n),
                static_cast<uint8_t>(k)};
    }
    return slots;
}
constexpr std::array<KeywordSlot, kSlotCount> kKeywordSlots = makeKeywordSlots();

// The eight bytes with "A".."Z" made lower case and every other byte as it was.
constexpr uint64_t foldedWord(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    const uint64_t seven = w & ~kHigh;  // each byte's low seven bits, so no carry crosses
    const uint64_t atLeastA = seven + kOnes * (0x80 - 'A');
    const uint64_t aboveZ = seven + kOnes * (0x80 - 'Z' - 1);
    const uint64_t upper = (atLeastA & ~aboveZ & ~w) & kHigh;
    return w | (upper >> 2);
}

uint64_t load64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Per-byte classes, so the hot loops test one table entry instead of a chain of compares.
constexpr uint8_t kWordChar = 1;     // continues an identifier: isIdentifierChar or a digit
constexpr uint8_t kPlainText = 2;    // stored as it is inside a format string
constexpr uint8_t kPunctuation = 4;  // a whole token of the main mode by itself
constexpr uint8_t kSimple = 8;       // read as one column on the same line, not the end
constexpr uint8_t kBlank = 16;       // skipped between tokens, and simple
constexpr uint8_t kSetWord = 32;     // stored as it is in a set word, and simple

constexpr std::array<uint8_t, 256> makeClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = 0;
        if (isIdentifierChar(c) || isDigit(c)) {
            k |= kWordChar;
        }
        // Everything that changes the line or column otherwise than by one, or that the
        // format-string loop handles itself.
        if (c != '"' && c != '|' && c != '\\' && c != '\n' && c != '\r' && c != 0 && c != '%' &&
            c != '\t' && c != 4) {
            k |= kPlainText;
        }
        if (c != 4 && c != '\t' && c != '\n' && c != 0) {
            k |= kSimple;
            if (isSkipped(c)) {
                k |= kBlank;
            }
        }
        if (c > ' ' && c != ';' && c != '\\') {
            k |= kSetWord;
        }
        switch (c) {
            case '(':
            case ')':
            case ',':
            case ':':
            case ';':
            case '?':
            case '*':
            case '+':
            case '-':
                k |= kPunctuation;
                break;
            default:
                break;
        }
        classes[static_cast<size_t>(c)] = k;
    }
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = makeClasses();

uint8_t classOf(int c) {
    return kClasses[static_cast<unsigned char>(c)];
}

Token punctuationToken(int c) {
    switch (c) {
        case '(':
            return Token::LeftParen;
        case ')':
            return Token::RightParen;
        case ',':
            return Token::Comma;
        case ':':
            return Token::Colon;
        case ';':
            return Token::Semicolon;
        case '?':
            return Token::Question;
        case '*':
            return Token::Star;
        case '+':
            return Token::Plus;
        default:
            return Token::Minus;
    }
}

}  // namespace

void Scanner::reset() {
    blockLength_ = 0;
    blockPosition_ = 0;
    fastLimit_ = 0;
    ended_ = false;
    firstBlock_ = true;
    byteOrderMark_ = false;
    lastRead_ = LastRead::None;
    line_ = 0;
    column_ = 0;
    linePending_ = true;
    savedLine_ = 0;
    savedColumn_ = 0;
    savedLinePending_ = true;
    mode_ = ScanMode::Main;
    hasPendingConversion_ = false;
    beginToken();
}

inline int Scanner::readChar() {
    // Most bytes move one column on the current line: those take the short way.
    if (blockPosition_ < fastLimit_) {
        const auto c = static_cast<unsigned char>(block_[blockPosition_]);
        if ((kClasses[c] & kSimple) != 0) {
            ++blockPosition_;
            ++column_;
            lastRead_ = LastRead::Simple;
            return c;
        }
    }
    const int c = readCharSlowly();
    fastLimit_ = ended_ || linePending_ ? 0 : blockLength_;
    return c;
}

// Apart from the character path, which runs at every line's end: a block is read seldom.
bool Scanner::readBlock() {
    blockLength_ = input_.read(block_, kBlockSize);
    blockPosition_ = 0;
    if (firstBlock_) {
        firstBlock_ = false;
        byteOrderMark_ = blockLength_ >= 3 && std::memcmp(block_, "\xEF\xBB\xBF", 3) == 0;
    }
    return blockLength_ != 0;
}

int Scanner::readCharSlowly() {
    savedLine_ = line_;
    savedColumn_ = column_;
    savedLinePending_ = linePending_;
    lastRead_ = LastRead::None;
    if (ended_) {
        return kEndChar;
    }
    if (blockPosition_ >= blockLength_ && !readBlock()) {
        ended_ = true;
        return kEndChar;
    }
    const auto c = static_cast<unsigned char>(block_[blockPosition_]);
    if (c == 4) {
        // The EOT byte ends the input exactly as the end of the file does.
        ended_ = true;
        return kEndChar;
    }
    ++blockPosition_;
    lastRead_ = LastRead::Saved;
    if (linePending_) {
        ++line_;
        column_ = 0;
        linePending_ = false;
    }
    if (c == '\t') {
        column_ = column_ - column_ % 8 + 8;
    } else {
        ++column_;
    }
    if (c == '\n' || (c == 0 && mode_ != ScanMode::FormatString)) {
        linePending_ = true;
    }
    return c;
}

void Scanner::unreadChar() {
    switch (lastRead_) {
        case LastRead::None:
            return;  // the end of the input stays the end
        case LastRead::Simple:
            // A short-way byte kept the line and moved one column.
            --blockPosition_;
            --column_;
            break;
        case LastRead::Saved:
            --blockPosition_;
            line_ = savedLine_;
            column_ = savedColumn_;
            linePending_ = savedLinePending_;
            fastLimit_ = linePending_ ? 0 : blockLength_;
            break;
    }
    lastRead_ = LastRead::None;  // at most one character goes back
}

void Scanner::beginToken() {
    length_ = 0;
    overflowed_ = false;
    positioned_ = false;
    escapedNul_ = false;
}

void Scanner::beginNumber() {
    integerPart_ = 0;
    fractionDigits_ = 0;
    fractionCount_ = 0;
    exponent_ = 0;
    exponentNegative_ = false;
    numberOverflow_ = false;
}

void Scanner::store(char c) {
    storeAt(c, line_, column_);
}

void Scanner::storeAt(char c, uint32_t line, uint32_t column) {
    if (!positioned_) {
        tokenLine_ = line;
        tokenColumn_ = column;
        positioned_ = true;
    }
    if (overflowed_) {
        return;  // the rest of an over-long token is skipped
    }
    if (length_ == kMaxTokenLength) {
        tokenTooLong();
        return;
    }
    text_[length_++] = c;
}

void Scanner::takeRun(uint8_t kind) {
    // Bytes of the class move one column each and stay on the line, so a run is copied
    // straight from the block. It stops short of the length limit, which store() reports.
    if (overflowed_) {
        return;
    }
    size_t position = blockPosition_;
    size_t length = length_;
    const size_t end = blockLength_;
    while (position < end && length < kMaxTokenLength &&
           (kClasses[static_cast<unsigned char>(block_[position])] & kind) != 0) {
        text_[length++] = block_[position++];
    }
    if (position == blockPosition_) {
        return;
    }
    column_ += static_cast<uint32_t>(position - blockPosition_);
    blockPosition_ = position;
    length_ = length;
    lastRead_ = LastRead::None;  // nothing of the run can go back; only the byte after it may
}

void Scanner::skipRun(uint8_t kind) {
    // As takeRun, for bytes that are passed over; only after a byte that kept the line.
    if (linePending_) {
        return;
    }
    size_t position = blockPosition_;
    while (position < blockLength_ &&
           (kClasses[static_cast<unsigned char>(block_[position])] & kind) != 0) {
        ++position;
    }
    if (position == blockPosition_) {
        return;
    }
    column_ += static_cast<uint32_t>(position - blockPosition_);
    blockPosition_ = position;
    lastRead_ = LastRead::None;
}

void Scanner::tokenTooLong() {
    diagnostics_.report(kSeverityError, "Maximum token length exceeded");
    std::string beginning = "... Token beginning: ";
    beginning.append(text_, length_);
    beginning += '\n';
    diagnostics_.writeListing(beginning);
    diagnostics_.trace(4, beginning);
    const std::string where = "... Token begins in col " + std::to_string(tokenColumn_) +
                              " on line " + std::to_string(tokenLine_) + ".\n";
    diagnostics_.writeListing(where);
    diagnostics_.trace(4, where);
    length_ = kMaxTokenLength - 1;
    overflowed_ = true;
}

void Scanner::next(TokenRecord& token) {
    if (hasPendingConversion_) {
        hasPendingConversion_ = false;
        beginToken();
        storeAt('%', pendingLine_, pendingColumn_);
        store(pendingLetter_);
        finish(pendingConversion_, token);
        return;
    }
    beginToken();
    // Tests in the order of how often each mode comes, rather than a jump through a table.
    Token code;
    if (mode_ == ScanMode::Main) {
        code = scanMain();
    } else if (mode_ == ScanMode::FormatString) {
        code = scanFormatString();
    } else {
        code = scanSet();
    }
    finish(code, token);
}

Token Scanner::scanMain() {
    for (;;) {
        const int c = readChar();
        if (c == kEndChar) {
            return Token::End;
        }
        if (isSkipped(c)) {
            skipRun(kBlank);
            continue;
        }
        if ((classOf(c) & kPunctuation) != 0) {
            store(static_cast<char>(c));
            return punctuationToken(c);
        }
        switch (c) {
            case '"':
                store('"');
                mode_ = ScanMode::FormatString;
                return Token::Quote;
            case '!':
            case '=': {
                store(static_cast<char>(c));
                int d = readChar();
                if (d == '=') {
                    store('=');
                    return text_[0] == '!' ? Token::NotEqual : Token::Equal;
                }
                // A lone "!" or "=" opens a comment to the end of the line.
                while (d != kEndChar && d != '\n' && d != 0) {
                    skipRun(kSimple);
                    d = readChar();
                }
                if (d == kEndChar) {
                    return Token::End;
                }
                beginToken();
                continue;
            }
            case '.': {
                store('.');
                const int d = readChar();
                if (isDigit(d)) {
                    beginNumber();
                    return scanFraction(d);
                }
                unreadChar();
                return Token::Dot;
            }
            default:
                if (isDigit(c)) {
                    beginNumber();
                    return scanNumber(c);
                }
                return scanIdentifier(c);
        }
    }
}

Token Scanner::scanIdentifier(int c) {
    // The usual identifier lies whole in the block and ends at a byte that is not part of
    // it: it is taken from the block at once, and the byte after it is left unread.
    if ((classOf(c) & kWordChar) != 0) {
        const size_t start = blockPosition_ - 1;
        size_t end = blockPosition_;
        while (end < blockLength_ &&
               (kClasses[static_cast<unsigned char>(block_[end])] & kWordChar) != 0) {
            ++end;
        }
        const size_t length = end - start;
        if (end < blockLength_ && length <= kMaxTokenLength && block_[end] != '\\' &&
            !isDroppedControl(static_cast<unsigned char>(block_[end]))) {
            copyShort(text_, block_ + start, length);
            length_ = length;
            tokenLine_ = line_;
            tokenColumn_ = column_;
            positioned_ = true;
            column_ += static_cast<uint32_t>(length - 1);
            blockPosition_ = end;
            lastRead_ = LastRead::None;
            return keywordOrIdent();
        }
    }
    for (;;) {
        if (c == '\\') {
            const int d = readChar();
            if (d == kEndChar) {
                break;
            }
            escapedNul_ = escapedNul_ || d == 0;
            store(static_cast<char>(d));
        } else if (c != kEndChar && (classOf(c) & kWordChar) != 0) {
            store(static_cast<char>(c));
            takeRun(kWordChar);
        } else if (isDroppedControl(c)) {
            // dropped; the identifier goes on
        } else {
            unreadChar();
            break;
        }
        c = readChar();
    }
    if (!hasText()) {
        return Token::End;  // a lone backslash at the end of the input
    }
    return keywordOrIdent();
}

void Scanner::addDigit(uint64_t& accumulator, int c) {
    if (overflowed_) {
        return;
    }
    accumulator = accumulator * 10 + static_cast<uint64_t>(c - '0');
    if (accumulator > kMaxNumber) {
        numberOverflow_ = true;
        accumulator = kMaxNumber + 1;  // stays out of range without wrapping
    }
}

Token Scanner::scanNumber(int c) {
    while (isDigit(c)) {
        store(static_cast<char>(c));
        addDigit(integerPart_, c);
        c = readChar();
    }
    if (c == '.') {
        store('.');
        c = readChar();
        if (isDigit(c)) {
            return scanFraction(c);
        }
        if (c == 'e' || c == 'E') {
            return scanExponent(c);
        }
        unreadChar();
        return Token::Real;
    }
    if (c == 'e' || c == 'E') {
        return scanExponent(c);
    }
    unreadChar();
    return Token::Integer;
}

Token Scanner::scanFraction(int c) {
    while (isDigit(c)) {
        store(static_cast<char>(c));
        if (!overflowed_) {
            addDigit(fractionDigits_, c);
            ++fractionCount_;
        }
        c = readChar();
    }
    if (c == 'e' || c == 'E') {
        return scanExponent(c);
    }
    unreadChar();
    return Token::Real;
}

Token Scanner::scanExponent(int c) {
    store(static_cast<char>(c));
    c = readChar();
    if (c == '+' || c == '-') {
        store(static_cast<char>(c));
        exponentNegative_ = c == '-';
        c = readChar();
    }
    if (!isDigit(c)) {
        unreadChar();
        return Token::Malformed;
    }
    while (isDigit(c)) {
        store(static_cast<char>(c));
        if (!overflowed_ && exponent_ <= kMaxExponent) {
            exponent_ = exponent_ * 10 + static_cast<uint64_t>(c - '0');
            if (exponent_ > kMaxExponent) {
                numberOverflow_ = true;
            }
        }
        c = readChar();
    }
    unreadChar();
    return Token::Real;
}

bool Scanner::lineFeedFollows() {
    if (readChar() == '\n') {
        return true;
    }
    unreadChar();
    return false;
}

Token Scanner::scanFormatString() {
    for (;;) {
        const int c = readChar();
        switch (c) {
            case kEndChar:
                length_ = 0;  // pending literal text is discarded
                return Token::End;
            case '"':
                if (hasText()) {
                    unreadChar();
                    return Token::Text;
                }
                store('"');
                mode_ = ScanMode::Main;
                return Token::Quote;
            case '|':
                if (hasText()) {
                    unreadChar();
                    return Token::Text;
                }
                store('|');
                return Token::Bar;
            case '\\': {
                int d = readChar();
                if (d == kEndChar) {
                    length_ = 0;
                    return Token::End;
                }
                if (d == '\r' && lineFeedFollows()) {
                    d = '\n';  // the escaped line break, whatever its line end
                }
                store(static_cast<char>(d));
                break;
            }
            case '\r':
                if (!lineFeedFollows()) {
                    store('\r');
                }
                break;
            case '\n':
            case 0:
                break;  // a format string may go on on the next line
            case '%': {
                const uint32_t line = line_;
                const uint32_t column = column_;
                for (;;) {
                    const int d = readChar();
                    if (d == kEndChar) {
                        length_ = 0;
                        return Token::End;
                    }
                    if (d == '\\' || d == '\n' || d == 0 || (d == '\r' && lineFeedFollows())) {
                        continue;  // dropped; the "%" still waits for its letter
                    }
                    const Token conversion = conversionOf(d);
                    if (conversion != Token::End) {
                        if (hasText()) {
                            // The text ends before the "%"; the conversion comes next.
                            hasPendingConversion_ = true;
                            pendingConversion_ = conversion;
                            pendingLetter_ = static_cast<char>(d);
                            pendingLine_ = line;
                            pendingColumn_ = column;
                            return Token::Text;
                        }
                        storeAt('%', line, column);
                        store(static_cast<char>(d));
                        return conversion;
                    }
                    if (d == '%') {
                        storeAt('%', line, column);
                    } else if (d == '"') {
                        unreadChar();  // a "%" right before the closing quote is dropped
                    } else {
                        storeAt('%', line, column);
                        store(static_cast<char>(d));
                    }
                    break;
                }
                break;
            }
            default:
                store(static_cast<char>(c));
                if ((classOf(c) & kPlainText) != 0) {
                    takeRun(kPlainText);
                }
                break;
        }
    }
}

Token Scanner::scanSet() {
    for (;;) {
        int c = readChar();
        if (c == kEndChar) {
            return Token::End;
        }
        if (c == ';') {
            store(';');
            return Token::Semicolon;
        }
        if (isSkipped(c)) {
            skipRun(kBlank);
            continue;
        }
        for (;;) {
            if (c == '\\') {
                const int d = readChar();
                if (d == kEndChar) {
                    break;
                }
                escapedNul_ = escapedNul_ || d == 0;
                store(static_cast<char>(d));
            } else if (c == ';' || c == kEndChar) {
                unreadChar();
                break;
            } else if (endsSetWord(c)) {
                break;
            } else if (!isDroppedControl(c)) {
                store(static_cast<char>(c));
                if ((classOf(c) & kSetWord) != 0) {
                    takeRun(kSetWord);
                }
            }
            c = readChar();
        }
        if (hasText()) {
            return keywordOrIdent();
        }
    }
}

Token Scanner::keywordOrIdent() {
    if (length_ > kLongestKeyword || overflowed_ || length_ == 0) {
        return Token::Ident;
    }
    // The word ends at an escaped NUL byte, if it has one: "int\<NUL>x" is still "int".
    size_t length = length_;
    if (escapedNul_) {
        length = static_cast<size_t>(std::find(text_, text_ + length_, '\0') - text_);
        if (length == 0) {
            return Token::Ident;
        }
    }
    const auto first = static_cast<unsigned char>(text_[0] | 0x20);
    const auto last = static_cast<unsigned char>(text_[length - 1] | 0x20);
    const KeywordSlot& slot = kKeywordSlots[keywordSlot(length, first, last)];
    if (slot.length != length) {
        return Token::Ident;
    }
    // The text's room holds more than sixteen bytes; those past the word are masked off.
    const uint64_t lowMask = length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    const uint64_t highMask = length > 8 ? (uint64_t{1} << (8 * (length - 8))) - 1 : 0;
    if ((foldedWord(load64(text_)) & lowMask) != slot.low ||
        (foldedWord(load64(text_ + 8)) & highMask) != slot.high) {
        return Token::Ident;
    }
    const Keyword& keyword = kKeywords[slot.keyword];
    if (keyword.setOnly && mode_ != ScanMode::Set) {
        return Token::Ident;
    }
    if (keyword.code == Token::KwSet) {
        mode_ = ScanMode::Set;
    }
    return keyword.code;
}

void Scanner::finish(Token code, TokenRecord& token) {
    if (!positioned_ || code == Token::End) {
        tokenLine_ = line_;
        tokenColumn_ = column_;
    }
    token.code = code;
    token.line = tokenLine_;
    token.column = tokenColumn_;
    token.text = std::string_view(text_, length_);
    token.symbol = 0;
    token.integer = 0;
    token.real = 0.0;
    switch (code) {
        case Token::End:
            token.text = {};
            break;
        case Token::Malformed:
            diagnostics_.report(kSeverityFatal, "Program error: Unknown token type.");
            break;
        case Token::Integer:
        case Token::Real:
            checkNumber(token);
            break;
        default:
            token.symbol = symbols_.intern(std::string_view(text_, length_));
            break;
    }
}

void Scanner::checkNumber(TokenRecord& token) {
    bool outOfRange = numberOverflow_;
    token.integer = static_cast<uint32_t>(integerPart_ & kMaxNumber);
    if (token.code == Token::Real) {
        double x = static_cast<double>(fractionDigits_);
        for (uint32_t i = 0; i < fractionCount_; ++i) {
            x *= 0.1;
        }
        x += static_cast<double>(integerPart_);
        // Stop as soon as the value cannot change any more, so a huge exponent costs at most
        // a few hundred steps.
        for (uint64_t i = 0; i < exponent_ && x != 0.0 && std::isfinite(x); ++i) {
            x *= exponentNegative_ ? 0.1 : 10.0;
        }
        const bool nonZero = integerPart_ != 0 || fractionDigits_ != 0;
        if (!std::isfinite(x) || (x == 0.0 && nonZero)) {
            outOfRange = true;
        }
        token.real = x;
    }
    if (outOfRange) {
        std::string text = "Number out of range >> ";
        text += token.text;
        text +=
            " << at col " + std::to_string(token.column) + " on line " + std::to_string(token.line);
        diagnostics_.report(kSeverityError, text);
    }
}

}  // namespace ferlix::compiler
