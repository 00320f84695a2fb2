// Single-byte encodings as tables of their characters.
#include "pemlin/charset.h"

#include <algorithm>
#include <iterator>

#include "platform/base/case.h"
#include "platform/base/latin1.h"

namespace pemlin {

namespace {

// Several names may lead to one charset; the way back, charsetName, gives a single name for each.
struct Named {
    std::string_view name;
    Charset charset;
};

// The names that the registry of character sets lists for each, and the usual short ones.
constexpr Named kNames[] = {
    {"ISO-8859-1", Charset::Latin1},
    {"ISO_8859-1", Charset::Latin1},
    {"ISO_8859-1:1987", Charset::Latin1},
    {"iso-ir-100", Charset::Latin1},
    {"latin1", Charset::Latin1},
    {"l1", Charset::Latin1},
    {"IBM819", Charset::Latin1},
    {"CP819", Charset::Latin1},
    {"csISOLatin1", Charset::Latin1},
    {"US-ASCII", Charset::UsAscii},
    {"ASCII", Charset::UsAscii},
    {"ANSI_X3.4-1968", Charset::UsAscii},
    {"ANSI_X3.4-1986", Charset::UsAscii},
    {"iso-ir-6", Charset::UsAscii},
    {"ISO_646.irv:1991", Charset::UsAscii},
    {"ISO646-US", Charset::UsAscii},
    {"us", Charset::UsAscii},
    {"IBM367", Charset::UsAscii},
    {"cp367", Charset::UsAscii},
    {"csASCII", Charset::UsAscii},
    {"windows-1252", Charset::Windows1252},
    {"cp1252", Charset::Windows1252},
    {"cswindows1252", Charset::Windows1252},
    {"ISO-8859-15", Charset::Latin9},
    {"ISO_8859-15", Charset::Latin9},
    {"Latin-9", Charset::Latin9},
    {"latin9", Charset::Latin9},
    {"csISO885915", Charset::Latin9},
};

// windows-1252 at 0x80-0x9F; 0 where the byte is no character.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

// Where ISO-8859-15 differs from Latin-1.
constexpr struct {
    // Each pair is read in both directions, by charOf and by byteOf, so the two stay inverse as
    // long as both use this table.
    unsigned char byte;
    char16_t cp;
} kLatin9[] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
};

}  // namespace

// Case is ignored but blanks are not trimmed: "LATIN1" is found, " latin1" is not. A name outside
// the table, such as "UTF-8", gives nothing.
std::optional<Charset> charsetNamed(std::string_view name) {
    const auto found = std::find_if(std::begin(kNames), std::end(kNames), [&](const Named& n) {
        return platform::base::equalsNoCase(n.name, name);
    });
    if (found == std::end(kNames)) {
        return std::nullopt;
    }
    return found->charset;
}

// Each name returned here is also in kNames, so charsetNamed turns it back into the same charset.
// A new charset needs its own case, or it would be called ISO-8859-1.
const char* charsetName(Charset charset) {
    switch (charset) {
        case Charset::UsAscii:
            return "US-ASCII";
        case Charset::Windows1252:
            return "windows-1252";
        case Charset::Latin9:
            return "ISO-8859-15";
        default:
            return "ISO-8859-1";
    }
}

// Bytes below 0x80 are the same character in all four charsets, so only the upper half depends on
// the charset. In windows-1252, 0x80 gives U+20AC and 0x81 gives nothing.
std::optional<char32_t> charOf(Charset charset, unsigned char byte) {
    if (byte < 0x80) {
        return byte;
    }
    switch (charset) {
        case Charset::UsAscii:
            return std::nullopt;
        case Charset::Windows1252:
            if (byte < 0xA0) {
                const char16_t cp = kWindows1252High[byte - 0x80];
                return cp ? std::optional<char32_t>(cp) : std::nullopt;
            }
            // From 0xA0 up windows-1252 agrees with Latin-1, where a byte's value is its code
            // point.
            return byte;
        case Charset::Latin9:
            for (const auto& entry : kLatin9) {
                if (entry.byte == byte) {
                    return entry.cp;
                }
            }
            return byte;
        default:
            return byte;
    }
}

// The inverse of charOf: a character is given a byte only if charOf reads that byte back as the
// same character. Nothing is returned for a character that the charset cannot hold, and the caller
// must deal with that.
std::optional<unsigned char> byteOf(Charset charset, char32_t cp) {
    if (cp < 0x80) {
        return static_cast<unsigned char>(cp);
    }
    switch (charset) {
        case Charset::UsAscii:
            return std::nullopt;
        case Charset::Windows1252:
            if (cp >= 0xA0 && cp <= 0xFF) {
                return static_cast<unsigned char>(cp);
            }
            // U+0080 to U+009F also come here and find no match, since the table holds none of
            // them. The index gives the byte: U+0192 stands at index 3 and becomes 0x83.
            for (unsigned char b = 0; b < 32; ++b) {
                if (kWindows1252High[b] != 0 && kWindows1252High[b] == cp) {
                    return static_cast<unsigned char>(0x80 + b);
                }
            }
            return std::nullopt;
        case Charset::Latin9:
            for (const auto& entry : kLatin9) {
                if (entry.cp == cp) {
                    return entry.byte;
                }
                // Without this test U+00A4 would pass the range check below and be written as
                // 0xA4, which reads back as U+20AC.
                if (entry.byte == cp) {
                    return std::nullopt;  // the place of a replaced character
                }
            }
            return cp <= 0xFF ? std::optional<unsigned char>(static_cast<unsigned char>(cp))
                              : std::nullopt;
        default:
            return cp <= 0xFF ? std::optional<unsigned char>(static_cast<unsigned char>(cp))
                              : std::nullopt;
    }
}

// Cannot fail: a byte that is no character of the charset becomes U+FFFD, so that byte cannot be
// recovered from the result. The reserved size is only a lower bound, as one byte may grow to
// three: windows-1252 0x80 becomes E2 82 AC.
std::string charsetToUtf8(std::string_view bytes, Charset charset) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            platform::base::appendUtf8(out, charOf(charset, byte).value_or(U'\uFFFD'));
        }
    }
    return out;
}

}  // namespace pemlin
