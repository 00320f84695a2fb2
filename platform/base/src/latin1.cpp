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

std::string utf8ToLatin1(std::string_view utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    auto cont = [&](std::size_t k) {
        return k < n && (static_cast<unsigned char>(utf8[k]) & 0xC0) == 0x80;
    };
    while (i < n) {
        auto u = static_cast<unsigned char>(utf8[i]);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            ++i;
            continue;
        }
        // Length and smallest code point of the sequence this lead byte starts.
        std::size_t len = 0;
        uint32_t cp = 0, min = 0;
        if (u >= 0xC2 && u <= 0xDF) {
            len = 2, cp = u & 0x1F, min = 0x80;
        } else if (u >= 0xE0 && u <= 0xEF) {
            len = 3, cp = u & 0x0F, min = 0x800;
        } else if (u >= 0xF0 && u <= 0xF4) {
            len = 4, cp = u & 0x07, min = 0x10000;
        }
        bool ok = len != 0;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if (!cont(i + k)) {
                ok = false;
            } else {
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            }
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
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

}  // namespace platform::base
