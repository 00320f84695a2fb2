// Conversion between the suite's 8-bit Latin-1 strings and the UTF-8 that the toolkit shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::base {

/// Each Latin-1 byte as its UTF-8 form (bytes below 0x80 stay as they are).
std::string latin1ToUtf8(std::string_view latin1);

/// Decodes the UTF-8 sequence at utf8[*at] into *cp and moves *at past it. A malformed
/// sequence (overlong, a surrogate, beyond U+10FFFF, cut short) gives false and moves *at past
/// its first byte only, whose tail is then judged on its own.
bool nextUtf8(std::string_view utf8, std::size_t* at, char32_t* cp);

/// Appends the UTF-8 form of a code point (at most U+10FFFF) to out.
void appendUtf8(std::string& out, char32_t cp);

/// UTF-8 text as Latin-1 bytes. A character above U+00FF, and each byte of a malformed
/// sequence, becomes '?'. When lossless is given it is set to false if that happened.
std::string utf8ToLatin1(std::string_view utf8, bool* lossless = nullptr);

/// The first character of UTF-8 text that Latin-1 cannot hold, which utf8ToLatin1 would turn
/// into '?' (U+FFFD for a malformed sequence); none when the whole text converts.
std::optional<char32_t> firstBeyondLatin1(std::string_view utf8);

/// Whether the bytes are well-formed UTF-8 (ASCII is).
bool isUtf8(std::string_view text);

/// A path's bytes as the desktop shows the name, for a text that names it (a title, a message):
/// well-formed UTF-8 as it stands, and each byte that starts no character as U+FFFD. The result
/// is well-formed UTF-8, so it reads the same in a text that also carries Latin-1 bytes.
std::string pathAsShown(std::string_view path);

/// A name from the file system (a path, a folder or a file name) as the suite's 8-bit text,
/// the one rule wherever such a name is written as text: a name that is well-formed UTF-8 is
/// read as UTF-8 (a character above U+00FF becomes '?'); any other is 8-bit text already.
std::string fileNameToText(std::string_view name);
/// The same rule applied to the name where it stands, which saves a copy of the many that stay.
void fileNameToTextInPlace(std::string& name);

}  // namespace platform::base
