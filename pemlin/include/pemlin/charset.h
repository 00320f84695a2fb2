// The single-byte encodings in which the editor reads and writes XML files: what each byte
// stands for, and which byte holds a character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pemlin {

/// A single-byte encoding: each byte is one character or none.
enum class Charset {
    Latin1,       ///< ISO-8859-1: each byte is the character of its own value
    UsAscii,      ///< the bytes below 0x80 only
    Windows1252,  ///< Latin-1 with printable characters at 0x80-0x9F, five bytes of which are none
    Latin9,       ///< ISO-8859-15: Latin-1 with eight characters replaced, the euro sign among them
};

/// The charset that an encoding name of an XML declaration names, case ignored; none for a
/// name of any other encoding.
std::optional<Charset> charsetNamed(std::string_view name);

/// The name that messages use ("ISO-8859-1", "US-ASCII", "windows-1252", "ISO-8859-15").
const char* charsetName(Charset charset);

/// The character that byte stands for; none where the charset gives the byte no character.
std::optional<char32_t> charOf(Charset charset, unsigned char byte);

/// The byte that holds cp; none when the charset cannot hold it.
std::optional<unsigned char> byteOf(Charset charset, char32_t cp);

/// Bytes in charset as UTF-8; a byte that is no character becomes U+FFFD.
std::string charsetToUtf8(std::string_view bytes, Charset charset);

}  // namespace pemlin
