// Splits format-file text into statements and the comment and blank lines between them, by the
// token rules of the format-file compiler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drf::detail {

/// One piece of a format file. Concatenating the raw bytes of every piece gives the text back
/// exactly.
struct FmtPiece {
    enum class Kind {
        Trivia,     ///< a blank line or a comment line
        Statement,  ///< a statement up to its ";" and the rest of that line when only a comment
        Tail,       ///< the end-of-input byte and whatever follows it, which no reader sees
    };
    Kind kind = Kind::Trivia;
    /// The exact bytes, line end included: a view of the text split, valid while it is.
    std::string_view raw;
    /// Statements: the text as the compiler reads it, without its comments and the ";", its
    /// lines joined and its leading white space dropped. A view of the text split, or of the
    /// piece's own copy when the statement had to be joined; valid while both are.
    std::string_view Text() const { return joined ? std::string_view(joinedText) : plainText; }
    /// Statements that stand as written on one line (most): the text, a view of the text split.
    std::string_view plainText;
    /// The others: the text joined from its lines, with `joined` set.
    std::string joinedText;
    bool joined = false;
    /// Statements: the comment that follows the ";" on the same line, trimmed ("! Celsius"); a
    /// view of the text split.
    std::string_view comment;
    /// Statements: what follows the ";" on its line within the piece (blanks and the comment),
    /// without the line end, so that messages can quote the statement as it stands; a view of
    /// the text split.
    std::string_view afterSemicolon;
    /// Statements: the first token is the keyword "set" (any case).
    bool isSet = false;
    /// Statements: false when the input ended before the ";".
    bool terminated = true;
    /// The number of the last line the piece touches, counting from 1.
    uint32_t line = 0;
};

/// Splits the text. A "!" or a lone "=" starts a comment only outside quotes and escapes and
/// when not part of "!=" or "=="; a set statement runs to its ";" whatever it holds; a byte 4
/// ends the input as the compiler's scanner has it. The pieces' views borrow from `content`.
std::vector<FmtPiece> SplitStatements(std::string_view content);

/// The line end of a raw piece: "\r\n", "\n" or empty.
std::string_view LineEndOf(std::string_view raw);

}  // namespace drf::detail
