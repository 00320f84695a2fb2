// Escaping of texts for the index page.
#include "quirram/model/report/html_text.h"

#include <cstdint>
#include <vector>

#include "quirram/model/sets/file_url.h"

namespace quirram {

namespace {

// Windows-1252 bytes 0x80-0x9F; the other bytes above 0x7F are Latin-1.
constexpr uint16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The characters of the text: UTF-8 when the whole text is well-formed UTF-8, else code page.
std::vector<uint32_t> Decode(std::string_view text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    bool utf8 = true;
    for (size_t i = 0; i < text.size() && utf8;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) {
            utf8 = false;
            break;
        }
        uint32_t cp = n == 1 ? c : (c & (0x7F >> n));
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d >> 6) != 2) {
                utf8 = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (utf8 && (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            utf8 = false;
        }
        if (utf8) {
            out.push_back(cp);
            i += n;
        }
    }
    if (utf8) {
        return out;
    }
    out.clear();
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252[c - 0x80] : c);
    }
    return out;
}

// Appends `prefix`, then `value` in at least `digits` upper-case hexadecimal digits.
void AppendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buf[8];
    int n = 0;
    do {
        buf[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 || n < digits);
    out += prefix;
    while (n > 0) {
        out += buf[--n];
    }
}

constexpr drf::AlnumSet kJsPlain(" -_.,:;/()*+=!?@#$~[]{}|^`");

void AppendHtmlChar(std::string& out, uint32_t c) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                out += '?';
            } else if (c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                AppendHex(out, "&#x", c, 1);
                out += ';';
            }
    }
}

// The bytes that stand in HTML as they are: a table, since every byte of an address asks.
struct HtmlPlainTable {
    bool plain[256] = {};
    constexpr HtmlPlainTable() {
        for (int c = 0x20; c < 0x7F; ++c) {
            plain[c] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
        }
    }
};
constexpr HtmlPlainTable kHtmlPlain;

constexpr bool HtmlPlain(unsigned char c) {
    return kHtmlPlain.plain[c];
}

void AppendJsChar(std::string& out, uint32_t c) {
    if (c < 0x80 && kJsPlain.Contains(static_cast<unsigned char>(c))) {
        out += static_cast<char>(c);
    } else if (c < 0x80) {
        AppendHex(out, "\\x", c, 2);
    } else if (c <= 0xFFFF) {
        AppendHex(out, "\\u", c, 4);
    } else {
        uint32_t v = c - 0x10000;
        AppendHex(out, "\\u", 0xD800 + (v >> 10), 4);
        AppendHex(out, "\\u", 0xDC00 + (v & 0x3FF), 4);
    }
}

// Escapes character by character. ASCII texts, the most, need no decoding, and their runs of
// plain characters go in one piece. No byte above 0x7F is plain: the first one met sends the
// whole text, from its start, through decoding instead.
template <typename Plain, typename Append>
void EscapeInto(std::string& out, std::string_view text, Plain plain, Append append) {
    const size_t start = out.size();
    out.reserve(start + text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* run = p;
        while (p < end && plain(static_cast<unsigned char>(*p))) {
            ++p;
        }
        out.append(run, static_cast<size_t>(p - run));
        if (p == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*p++);
        if (c >= 0x80) {
            out.resize(start);
            for (uint32_t d : Decode(text)) {
                append(out, d);
            }
            return;
        }
        append(out, c);
    }
}

template <typename Plain, typename Append>
std::string Escape(std::string_view text, Plain plain, Append append) {
    std::string out;
    EscapeInto(out, text, plain, append);
    return out;
}

constexpr auto kHtmlTest = [](unsigned char c) { return HtmlPlain(c); };
constexpr auto kHtmlAppend = [](std::string& out, uint32_t c) { AppendHtmlChar(out, c); };
constexpr auto kJsTest = [](unsigned char c) { return kJsPlain.Contains(c); };
constexpr auto kJsAppend = [](std::string& out, uint32_t c) { AppendJsChar(out, c); };

}  // namespace

// The tests and appenders go in as lambdas, not as pointers to functions, so that the test of
// each character is made in place rather than called.
std::string EscapeHtml(std::string_view text) {
    return Escape(text, kHtmlTest, kHtmlAppend);
}

void AppendEscapedHtml(std::string& out, std::string_view text) {
    EscapeInto(out, text, kHtmlTest, kHtmlAppend);
}

void AppendEscapedJs(std::string& out, std::string_view text) {
    EscapeInto(out, text, kJsTest, kJsAppend);
}

std::string EscapeJsString(std::string_view text) {
    return Escape(text, kJsTest, kJsAppend);
}

std::string EscapeHtmlComment(std::string_view text) {
    std::string out = EscapeHtml(text);
    // Escaped, the text holds no ">": only a "-" after a "-", or one at the end, needs a blank.
    if (out.find("--") == std::string::npos && (out.empty() || out.back() != '-')) {
        return out;
    }
    std::string spaced;
    spaced.reserve(out.size() + out.size() / 2 + 1);
    for (char c : out) {
        if ((c == '-' || c == '>') && !spaced.empty() && spaced.back() == '-') {
            spaced += ' ';
        }
        spaced += c;
    }
    if (!spaced.empty() && spaced.back() == '-') {
        spaced += ' ';
    }
    return spaced;
}

}  // namespace quirram
