// Conversion between Latin-1 and UTF-8.
#include "platform/base/latin1.h"

#include <cstdint>

namespace platform::base {

std::string latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at utf8[i] with its code point in *cp; 0 when
// the bytes there are no such sequence.
std::size_t decodeUtf8(std::string_view utf8, std::size_t i, uint32_t* cp) {
    const std::size_t n = utf8.size();
    auto u = static_cast<unsigned char>(utf8[i]);
    if (u < 0x80) {
        *cp = u;
        return 1;
    }
    // Length and smallest code point of the sequence this lead byte starts.
    std::size_t len = 0;
    uint32_t value = 0, min = 0;
    if (u >= 0xC2 && u <= 0xDF) {
        len = 2, value = u & 0x1F, min = 0x80;
    } else if (u >= 0xE0 && u <= 0xEF) {
        len = 3, value = u & 0x0F, min = 0x800;
    } else if (u >= 0xF0 && u <= 0xF4) {
        len = 4, value = u & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= n || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *cp = value;
    return len;
}

}  // namespace

std::string utf8ToLatin1(std::string_view utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = 0;
        std::size_t len = decodeUtf8(utf8, i, &cp);
        if (len == 0) {
            exact = false;
            out.push_back('?');  // one '?' for the bad lead byte; its tail is judged on its own
            ++i;
            continue;
        }
        if (cp <= 0xFF) {
            out.push_back(static_cast<char>(cp));
        } else {
            exact = false;
            out.push_back('?');
        }
        i += len;
    }
    if (lossless)
        *lossless = exact;
    return out;
}

bool isUtf8(std::string_view text) {
    uint32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = decodeUtf8(text, i, &cp);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string fileNameToText(std::string_view name) {
    return isUtf8(name) ? utf8ToLatin1(name) : std::string(name);
}

}  // namespace platform::base
