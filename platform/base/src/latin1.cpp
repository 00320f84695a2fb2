// Conversion between Latin-1 and UTF-8.
#include "platform/base/latin1.h"

#include <cstdint>
#include <cstring>

namespace platform::base {

// Converts between Latin-1 and UTF-8 and turns raw path bytes into displayable or Latin-1 text.
// nextUtf8 is the one strict decoder; the checking and converting functions loop over it, each
// with its own reaction to malformed bytes. appendUtf8 is the matching encoder. File names are
// decoded only if they hold non-ASCII bytes and are valid UTF-8, and otherwise pass through
// unchanged.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        // Without the cast a byte such as 0xE9 could be sign-extended into a huge code point; as
        // 0xE9 it becomes C3 A9.
        appendUtf8(out, static_cast<unsigned char>(c));
    }
    return out;
}

// *at must be below the size, since a byte is read before any length test. It moves by at least 1
// even on failure, so loops over it end.
bool nextUtf8(std::string_view utf8, std::size_t* at, char32_t* cp) {
    const std::size_t i = *at;
    const std::size_t n = utf8.size();
    const auto u = static_cast<unsigned char>(utf8[i]);
    if (u < 0x80) {
        *cp = u;
        *at = i + 1;
        return true;
    }
    // Length and smallest code point of the sequence this lead byte starts.
    std::size_t len = 0;
    uint32_t value = 0, min = 0;
    // C0 and C1 could only start overlong forms, and bytes above F4 only values past 0x10FFFF.
    if (u >= 0xC2 && u <= 0xDF) {
        len = 2, value = u & 0x1F, min = 0x80;
    } else if (u >= 0xE0 && u <= 0xEF) {
        len = 3, value = u & 0x0F, min = 0x800;
    } else if (u >= 0xF0 && u <= 0xF4) {
        len = 4, value = u & 0x07, min = 0x10000;
    }
    bool ok = len != 0;
    for (std::size_t k = 1; ok && k < len; ++k) {
        if (i + k >= n || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
            ok = false;
        } else {
            // C3 A9 starts with 3 and ends as 3 << 6 | 0x29, which is 0xE9.
            value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
    }
    // Refuses overlong forms such as E0 80 80, and the surrogates, which UTF-8 does not allow.
    if (ok && (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
        ok = false;
    *at = ok ? i + len : i + 1;
    *cp = ok ? value : u;
    return ok;
}

std::string utf8ToLatin1(std::string_view utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        if (nextUtf8(utf8, &i, &cp) && cp <= 0xFF) {
            out.push_back(static_cast<char>(cp));
        } else {
            // A valid E2 82 AC (U+20AC) gives one '?', a cut-off E2 82 gives two.
            exact = false;
            out.push_back('?');  // one '?' for a bad lead byte; its tail is judged on its own
        }
    }
    if (lossless)
        *lossless = exact;
    return out;
}

std::optional<char32_t> firstBeyondLatin1(std::string_view utf8) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (!nextUtf8(utf8, &i, &cp)) {
            // U+FFFD stands for malformed input; a real U+FFFD in the text gives the same answer.
            return U'\uFFFD';
        }
        if (cp > 0xFF) {
            return cp;
        }
    }
    return std::nullopt;
}

bool isUtf8(std::string_view text) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!nextUtf8(text, &i, &cp)) {
            return false;
        }
    }
    return true;
}

std::string pathAsShown(std::string_view path) {
    std::string shown;
    shown.reserve(path.size());
    for (std::size_t at = 0; at < path.size();) {
        char32_t c = 0;
        appendUtf8(shown, nextUtf8(path, &at, &c) ? c : char32_t{0xFFFD});
    }
    return shown;
}

namespace {

// Whether every byte is below 0x80, tested eight bytes at a time.
bool isAscii(std::string_view text) {
    const char* s = text.data();
    const char* const end = s + text.size();
    uint64_t high = 0;
    for (; end - s >= 8; s += 8) {
        uint64_t x;
        std::memcpy(&x, s, 8);
        // Collecting the bits with OR lets one test at the end cover the whole text; memcpy allows
        // any alignment.
        high |= x;
    }
    for (; s < end; ++s) {
        high |= static_cast<unsigned char>(*s);
    }
    return (high & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::string fileNameToText(std::string_view name) {
    // Most names are ASCII, which either reading leaves as it is.
    if (isAscii(name) || !isUtf8(name)) {
        return std::string(name);
    }
    // The bytes C3 A9 become E9; characters above U+00FF become '?'.
    return utf8ToLatin1(name);
}

void fileNameToTextInPlace(std::string& name) {
    if (!isAscii(name) && isUtf8(name)) {
        name = utf8ToLatin1(name);
    }
}

}  // namespace platform::base
