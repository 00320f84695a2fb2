// Splitting format-file text into statements by the compiler's token rules.
#include "fmt_statements.h"

#include <array>
#include <cstring>

#include "ferlix/compiler/scanner.h"
#include "platform/base/case.h"

namespace drf::detail {

namespace {

constexpr char kEndOfInput = 4;

// Skipped between tokens: every control character and the blank, except the line feed (which
// the splitter counts) and the end-of-input byte.
constexpr bool isBlank(char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 32 && c != '\n' && c != kEndOfInput;
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c) {
    return ferlix::compiler::isIdentifierChar(static_cast<unsigned char>(c));
}

// What the runs of a statement that go over whole are made of, or end at, by byte.
enum CharClass : uint8_t {
    kBlankRun = 1,          // blanks
    kNameRun = 2,           // the letters and digits of a word
    kFormatStringStop = 4,  // an escape, a line feed or a quote ends format-string text
    kSetStop = 8,           // a blank, a line feed, a ";" or an escape ends set-statement text
    kPlainStop = 16,        // what a statement read as it stands looks at outside quotes
    kQuotedStop = 32,       // and inside them
};

constexpr std::array<uint8_t, 256> kCharClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        uint8_t bits = 0;
        if (isBlank(c)) {
            bits |= kBlankRun | kSetStop;
        }
        if (ferlix::compiler::isIdentifierChar(byte) || isDigit(c)) {
            bits |= kNameRun;
        }
        if (c == '\\' || c == '\n' || c == '"') {
            bits |= kFormatStringStop;
        }
        if (c == '\n' || c == ';' || c == '\\') {
            bits |= kSetStop;
        }
        if (c == ';' || c == '\n' || c == '!' || c == '=' || c == '\\' || c == '"' || c == 's' ||
            c == 'S') {
            bits |= kPlainStop;
        }
        if (c == '"' || c == '\\' || c == '\n') {
            bits |= kQuotedStop;
        }
        classes[static_cast<size_t>(byte)] = bits;
    }
    return classes;
}();

bool hasClass(char c, uint8_t bits) {
    return (kCharClasses[static_cast<unsigned char>(c)] & bits) != 0;
}

// Characters of a word, beside which a joined line break must stay a blank.
bool isWordChar(char c) {
    return isIdentifierChar(c) || isDigit(c) || c == '\\' || c == '.';
}

std::string_view trimmed(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= 32) {
        ++first;
    }
    size_t last = text.size();
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) {
        --last;
    }
    return text.substr(first, last - first);
}

void trimBack(std::string& text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) {
        text.pop_back();
    }
}

class Splitter {
public:
    explicit Splitter(std::string_view in) : in_(in) {
        end_ = in.find(kEndOfInput);
        if (end_ == std::string_view::npos) {
            end_ = in.size();
        }
        // About a piece a line, and one for the tail: the list seldom moves as it grows.
        pieces_.reserve(countLines(in) + 2);
    }

    std::vector<FmtPiece> run() {
        while (pos_ < end_) {
            size_t start = pos_;
            size_t p = pos_;
            while (p < end_ && isBlank(in_[p])) {
                ++p;
            }
            if (p >= end_) {
                trivia(start, end_);
                break;
            }
            if (in_[p] == '\n') {
                trivia(start, p + 1);
                ++line_;
                continue;
            }
            if (commentAt(p)) {
                size_t lf = lineEnd(p);
                trivia(start, lf < end_ ? lf + 1 : end_);
                if (lf < end_) {
                    ++line_;
                }
                continue;
            }
            statement(start, p);
        }
        if (end_ < in_.size()) {
            trivia(end_, in_.size());
            pieces_.back().kind = FmtPiece::Kind::Tail;
        }
        return std::move(pieces_);
    }

private:
    enum class Mode { Main, FormatString, Set };

    static size_t countLines(std::string_view in) {
        size_t lines = 0;
        const char* p = in.data();
        const char* const end = p + in.size();
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) !=
               nullptr) {
            ++lines;
            ++p;
        }
        return lines;
    }

    // The end of the run from `i` of characters of the class, within the input.
    size_t runOf(size_t i, uint8_t bits) const {
        while (i < end_ && hasClass(in_[i], bits)) {
            ++i;
        }
        return i;
    }

    // The first character of the class from `i` on, or the end of the input.
    size_t runUntil(size_t i, uint8_t bits) const {
        while (i < end_ && !hasClass(in_[i], bits)) {
            ++i;
        }
        return i;
    }

    bool commentAt(size_t p) const {
        return (in_[p] == '!' || in_[p] == '=') && !(p + 1 < end_ && in_[p + 1] == '=');
    }

    size_t lineEnd(size_t p) const {
        size_t lf = in_.find('\n', p);
        return lf == std::string_view::npos || lf > end_ ? end_ : lf;
    }

    void trivia(size_t from, size_t to) {
        FmtPiece piece;
        piece.raw = in_.substr(from, to - from);
        piece.line = line_;
        pieces_.push_back(std::move(piece));
        pos_ = to;
    }

    // An escape: the backslash and the character after it, whatever it is.
    void escape(std::string& text, size_t& i) {
        text += in_[i++];
        if (i < end_) {
            if (in_[i] == '\n') {
                ++line_;
            }
            text += in_[i++];
        }
    }

    // The ";" that ends the statement from `i` when the compiler reads its text as it stands:
    // all on one line, without comments and escapes, and without the word "set", after which
    // the rest reads otherwise. Most statements are so; npos for the others.
    size_t plainEnd(size_t i) const {
        bool quoted = false;
        for (; i < end_; ++i) {
            const char c = in_[i];
            const uint8_t bits = kCharClasses[static_cast<unsigned char>(c)];
            if (quoted) {
                if ((bits & kQuotedStop) != 0) {
                    if (c != '"') {
                        return std::string_view::npos;
                    }
                    quoted = false;
                }
                continue;
            }
            if ((bits & kPlainStop) == 0) {
                continue;
            }
            switch (c) {
                case ';':
                    return i;
                case '"':
                    quoted = true;
                    break;
                case 's':
                case 'S':
                    // Any "set" at all, even within a longer word, is left to the full reading.
                    if (i + 2 < end_ && (in_[i + 1] | 0x20) == 'e' && (in_[i + 2] | 0x20) == 't') {
                        return std::string_view::npos;
                    }
                    break;
                default:
                    return std::string_view::npos;  // a line feed, a comment or an escape
            }
        }
        return std::string_view::npos;
    }

    void statement(size_t start, size_t first) {
        FmtPiece piece;
        piece.kind = FmtPiece::Kind::Statement;
        if (const size_t semicolon = plainEnd(first); semicolon != std::string_view::npos) {
            std::string_view plain = in_.substr(first, semicolon - first);
            while (!plain.empty() && static_cast<unsigned char>(plain.back()) <= 32) {
                plain.remove_suffix(1);
            }
            // Nothing to join: the text stays where it stands.
            piece.plainText = plain;
            finish(piece, start, semicolon);
            return;
        }
        piece.joined = true;
        std::string& text = piece.joinedText;
        // The text of most statements is no longer than what stands up to the first ";".
        if (const void* semicolon = std::memchr(in_.data() + first, ';', end_ - first)) {
            text.reserve(
                static_cast<size_t>(static_cast<const char*>(semicolon) - (in_.data() + first)));
        }
        Mode mode = Mode::Main;
        bool sawToken = false;
        bool join = false;
        size_t i = first;
        while (i < end_) {
            char c = in_[i];
            if (mode == Mode::FormatString) {
                if (c == '\\') {
                    escape(text, i);
                } else if (c == '\n') {
                    // A format string goes on over a line break; the break itself is no text.
                    ++line_;
                    ++i;
                } else if (c == '"') {
                    text += c;
                    ++i;
                    mode = Mode::Main;
                } else {
                    // The text up to the next escape, line break or quote goes over as it is.
                    size_t run = runUntil(i, kFormatStringStop);
                    text.append(in_.data() + i, run - i);
                    i = run;
                }
                continue;
            }
            if (c == '\n') {
                trimBack(text);
                join = true;
                ++line_;
                ++i;
                continue;
            }
            if (isBlank(c)) {
                size_t run = runOf(i, kBlankRun);
                if (!join) {
                    text.append(in_.data() + i, run - i);
                }
                i = run;
                continue;
            }
            if (join) {
                if (!text.empty() &&
                    (mode == Mode::Set || (isWordChar(text.back()) && isWordChar(c)))) {
                    text += ' ';
                }
                join = false;
            }
            if (c == ';') {
                finish(piece, start, i);
                return;
            }
            if (mode == Mode::Set) {
                if (c == '\\') {
                    escape(text, i);
                } else {
                    // Up to the next blank, line break, ";" or escape, which the loop sees.
                    size_t run = runUntil(i, kSetStop);
                    text.append(in_.data() + i, run - i);
                    i = run;
                }
                continue;
            }
            if (isIdentifierChar(c) || c == '\\') {
                // Only whether the word is "set" matters: its first letters and its length.
                char word[3];
                size_t wordLength = 0;
                auto keep = [&](char w) {
                    if (wordLength < sizeof word) {
                        word[wordLength] = w;
                    }
                    ++wordLength;
                };
                while (i < end_ && (hasClass(in_[i], kNameRun) || in_[i] == '\\')) {
                    if (in_[i] == '\\') {
                        size_t at = text.size();
                        escape(text, i);
                        if (text.size() > at + 1) {
                            keep(text.back());
                        }
                    } else {
                        // The letters and digits up to an escape or the word's end at once.
                        size_t run = runOf(i, kNameRun);
                        size_t k = i;
                        for (; k < run && wordLength < sizeof word; ++k) {
                            keep(in_[k]);
                        }
                        wordLength += run - k;
                        text.append(in_.data() + i, run - i);
                        i = run;
                    }
                }
                if (wordLength == sizeof word &&
                    platform::base::equalsNoCase(std::string_view(word, sizeof word), "set")) {
                    mode = Mode::Set;
                    if (!sawToken) {
                        piece.isSet = true;
                    }
                }
                sawToken = true;
                continue;
            }
            sawToken = true;
            if (isDigit(c) || (c == '.' && i + 1 < end_ && isDigit(in_[i + 1]))) {
                number(text, i);
                continue;
            }
            if (c == '!' || c == '=') {
                if (i + 1 < end_ && in_[i + 1] == '=') {
                    text += in_.substr(i, 2);
                    i += 2;
                } else {
                    // A comment runs to the end of the line; the line feed still joins.
                    trimBack(text);
                    i = lineEnd(i);
                }
                continue;
            }
            text += c;
            ++i;
            if (c == '"') {
                mode = Mode::FormatString;
            }
        }
        trimBack(text);
        piece.terminated = false;
        piece.raw = in_.substr(start, end_ - start);
        // The line feed that ends the last line starts no line of its own.
        piece.line = end_ > 0 && in_[end_ - 1] == '\n' ? line_ - 1 : line_;
        pieces_.push_back(std::move(piece));
        pos_ = end_;
    }

    void number(std::string& text, size_t& i) {
        auto digits = [&] {
            while (i < end_ && isDigit(in_[i])) {
                text += in_[i++];
            }
        };
        digits();
        if (i < end_ && in_[i] == '.') {
            text += in_[i++];
            digits();
        }
        if (i < end_ && (in_[i] == 'e' || in_[i] == 'E')) {
            text += in_[i++];
            if (i < end_ && (in_[i] == '+' || in_[i] == '-')) {
                text += in_[i++];
            }
            digits();
        }
    }

    void finish(FmtPiece& piece, size_t start, size_t semicolon) {
        trimBack(piece.joinedText);
        piece.line = line_;
        size_t j = semicolon + 1;
        while (j < end_ && isBlank(in_[j])) {
            ++j;
        }
        size_t to;
        if (j >= end_) {
            to = end_;
        } else if (in_[j] == '\n') {
            to = j + 1;
            ++line_;
        } else if (commentAt(j)) {
            size_t lf = lineEnd(j);
            piece.comment = trimmed(in_.substr(j, lf - j));
            to = lf < end_ ? lf + 1 : end_;
            if (lf < end_) {
                ++line_;
            }
        } else {
            // Another statement follows on the same line.
            to = semicolon + 1;
        }
        piece.raw = in_.substr(start, to - start);
        if (to > semicolon + 1) {
            std::string_view after = in_.substr(semicolon + 1, to - semicolon - 1);
            after.remove_suffix(LineEndOf(after).size());
            piece.afterSemicolon = after;
        }
        pieces_.push_back(std::move(piece));
        pos_ = to;
    }

    std::string_view in_;
    size_t end_ = 0;
    size_t pos_ = 0;
    uint32_t line_ = 1;
    std::vector<FmtPiece> pieces_;
};

}  // namespace

std::vector<FmtPiece> SplitStatements(std::string_view content) {
    return Splitter(content).run();
}

std::string_view LineEndOf(std::string_view raw) {
    if (raw.size() >= 2 && raw.substr(raw.size() - 2) == "\r\n") {
        return "\r\n";
    }
    if (!raw.empty() && raw.back() == '\n') {
        return "\n";
    }
    return {};
}

}  // namespace drf::detail
