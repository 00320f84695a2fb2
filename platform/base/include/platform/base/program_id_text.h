// The two text forms of the 8-byte program ID: "9F:FF:FF:01:02:03:04:05" and "9FFFFF0102030405".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::base {

using ProgramIdBytes = std::array<uint8_t, 8>;

/// Lengths of the colon text and of the plain text.
inline constexpr std::size_t kProgramIdColonLength = 23;
inline constexpr std::size_t kProgramIdPlainLength = 16;

/// The eight bytes as two upper-case hex digits each, joined by ':' (23 characters).
std::string programIdColonText(const ProgramIdBytes& bytes);

/// The eight bytes as 16 upper-case hex digits.
std::string programIdPlainText(const ProgramIdBytes& bytes);

/// The eight bytes as 16 lower-case hex digits, as keys and folder names spell them.
std::string programIdLowerText(const ProgramIdBytes& bytes);

/// Reads a whole text of either form: 16 characters are the plain form, 23 the colon form with
/// ':' after every byte but the last. Digits may be of either case. Any other text (another
/// length, a non-hex digit, a wrong separator, blanks) gives nullopt.
std::optional<ProgramIdBytes> readProgramIdText(std::string_view text);

/// The value 0..15 of a hex digit of either case; -1 for any other character.
int hexDigitValue(char c) noexcept;

}  // namespace platform::base
