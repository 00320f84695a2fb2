// Case rules for 8-bit Latin-1 text.
#include "platform/base/case.h"

namespace platform::base {

// Folds case in Latin-1 bytes without a locale: the two character functions move a letter by 0x20,
// as between 0xC9 and 0xE9, and the string functions and comparisons apply them byte by byte.
char toLowerLatin1(char c) noexcept {
    auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return static_cast<char>(u + 0x20);
    }
    return c;
}

char toUpperLatin1(char c) noexcept {
    auto u = static_cast<unsigned char>(c);
    // 0xF7 is the division sign, and 0xDF and 0xFF have no partner in Latin-1, so all three stay
    // as they are.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
        return static_cast<char>(u - 0x20);
    }
    return c;
}

std::string toLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = toLowerLatin1(c);
    return out;
}

std::string toUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = toUpperLatin1(c);
    return out;
}

int compareNoCase(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned values make 0xE9 sort after 'z'; a signed char would put it first.
        int x = static_cast<unsigned char>(toLowerLatin1(a[i]));
        int y = static_cast<unsigned char>(toLowerLatin1(b[i]));
        if (x != y)
            return x - y;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalsNoCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

}  // namespace platform::base
