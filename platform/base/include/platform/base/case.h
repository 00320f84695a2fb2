// Case rules for 8-bit Latin-1 text: ASCII and Latin-1 letters fold, nothing else does.
#pragma once

#include <string>
#include <string_view>

namespace platform::base {

/// Lower-case form of one byte: A-Z and the Latin-1 capitals 0xC0-0xDE (but not 0xD7, the
/// multiplication sign) map to their small letters; every other byte is returned unchanged.
char toLowerLatin1(char c) noexcept;

/// Upper-case form of one byte: the inverse of toLowerLatin1 (0xF7, 0xDF and 0xFF stay).
char toUpperLatin1(char c) noexcept;

/// The text with every byte lower-cased by toLowerLatin1.
std::string toLower(std::string_view text);

/// The text with every byte upper-cased by toUpperLatin1.
std::string toUpper(std::string_view text);

/// Compares two texts ignoring case, byte by byte on the lower-cased bytes taken as unsigned;
/// a proper prefix sorts first. Returns a negative number, zero or a positive number.
int compareNoCase(std::string_view a, std::string_view b) noexcept;

/// True when the texts are equal ignoring case.
bool equalsNoCase(std::string_view a, std::string_view b) noexcept;

/// Ordering for ordered containers keyed by text without case.
struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return compareNoCase(a, b) < 0;
    }
};

}  // namespace platform::base
