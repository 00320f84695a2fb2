// XML as text: runs, Latin-1 with character references, encodings, declared entities.
#include "pemlin/xml_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/base/case.h"
#include "platform/base/format.h"
#include "platform/base/latin1.h"

namespace pemlin::xmltext {

namespace {

// A text that ends before the whole prefix fits compares unequal, but `at` may be at most
// text.size(), because substr throws beyond that.
bool startsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

/// The end of the construct that opens at `at` and closes with close (the whole text when
/// it does not close).
size_t endOf(std::string_view xml, size_t at, std::string_view close) {
    // Callers pass a position just past the opening characters, so these cannot serve as part of
    // the close: "<!-->" searched from 4 finds no "-->" and runs on to the end of the text.
    const size_t end = xml.find(close, at);
    return end == std::string_view::npos ? xml.size() : end + close.size();
}

/// The end of "<!..." markup: its closing '>' outside quotes and outside an internal subset.
size_t endOfDeclaration(std::string_view xml, size_t at) {
    char quote = 0;
    int depth = 0;
    for (size_t i = at + 2; i < xml.size(); ++i) {
        const char c = xml[i];
        if (quote) {
            // Inside quotes nothing but the same quote character counts, so a '>' or ']' in a
            // quoted literal does not end the declaration.
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            // A stray ']' leaves the depth at zero; below zero, no later '>' would match the test
            // for depth 0.
            depth -= depth > 0;
        } else if (c == '>' && depth == 0) {
            return i + 1;
        } else if (depth > 0 && startsWith(xml, i, "<!--")) {
            // A comment in the subset is jumped over as a whole, since an apostrophe in it would
            // otherwise open a quote. The -1 makes up for the loop's ++i.
            i = endOf(xml, i + 4, "-->") - 1;
        }
    }
    return xml.size();
}

// Names the place for the error message of toCharset, which asks only about parts where it cannot
// write a reference.
const char* partName(Part part) {
    switch (part) {
        case Part::Markup:
            return "a name";
        case Part::Comment:
            return "a comment";
        case Part::Processing:
            return "a processing instruction";
        case Part::Doctype:
            return "the document type declaration";
        default:
            return "the text";
    }
}

// The decimal form is plain ASCII whatever the character: U+20AC becomes "&#8364;".
std::string reference(char32_t cp) {
    return platform::base::format("&#%u;", static_cast<unsigned>(cp));
}

// Writes the low 16 bits of unit and drops the rest, so a code point from 0x10000 up has to be
// split into surrogates by the caller.
void appendUnit16(std::string& out, uint32_t unit, bool big) {
    const char hi = static_cast<char>((unit >> 8) & 0xFF);
    const char lo = static_cast<char>(unit & 0xFF);
    out += big ? hi : lo;
    out += big ? lo : hi;
}

void appendUnit32(std::string& out, uint32_t unit, bool big) {
    for (int k = 0; k < 4; ++k) {
        // The shifts run 24, 16, 8, 0 for big-endian and 0, 8, 16, 24 for little-endian.
        const int shift = big ? 24 - 8 * k : 8 * k;
        out += static_cast<char>((unit >> shift) & 0xFF);
    }
}

}  // namespace

// Cuts xml into runs and hands them over in document order, without gaps or overlaps, so joining
// them gives xml back. Each run is a view into xml, which unresolvedReference needs to work out
// offsets. Nothing is rejected: a construct that does not close reaches to the end. The callback
// has no way to stop the walk, so callers keep a flag of their own.
void scan(std::string_view xml, const std::function<void(Part, std::string_view)>& run) {
    size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            // find gives npos when no '<' follows, and as the largest size_t it loses to
            // xml.size() in the min.
            const size_t end = std::min(xml.find('<', i), xml.size());
            run(Part::Text, xml.substr(i, end - i));
            i = end;
            continue;
        }
        size_t end;
        // The longer openings come first: a comment and a CDATA section also begin with "<!" and
        // would otherwise be taken for a declaration.
        if (startsWith(xml, i, "<!--")) {
            end = endOf(xml, i + 4, "-->");
            run(Part::Comment, xml.substr(i, end - i));
        } else if (startsWith(xml, i, "<![CDATA[")) {
            end = endOf(xml, i + 9, "]]>");
            run(Part::Cdata, xml.substr(i, end - i));
        } else if (startsWith(xml, i, "<?")) {
            end = endOf(xml, i + 2, "?>");
            run(Part::Processing, xml.substr(i, end - i));
        } else if (startsWith(xml, i, "<!")) {
            end = endOfDeclaration(xml, i);
            run(Part::Doctype, xml.substr(i, end - i));
        } else {
            // A tag: markup, with the text of each quoted value as a run of its own.
            size_t from = i;
            // Stands when no '>' outside quotes is found: the tag then takes the rest of the text.
            end = xml.size();
            for (size_t k = i + 1; k < xml.size(); ++k) {
                if (xml[k] == '>') {
                    end = k + 1;
                    break;
                }
                if (xml[k] == '"' || xml[k] == '\'') {
                    // The opening quote belongs to the markup before the value and the closing
                    // quote to the markup after it: <a b="c"> gives the runs <a b=", then c, then
                    // ">.
                    run(Part::Markup, xml.substr(from, k + 1 - from));
                    const size_t close = std::min(xml.find(xml[k], k + 1), xml.size());
                    run(Part::Value, xml.substr(k + 1, close - k - 1));
                    from = close;
                    // Continuing from the closing quote keeps a '>' inside the value from ending
                    // the tag. With no closing quote the loop ends here, and the value has already
                    // taken the rest.
                    k = close < xml.size() ? close : xml.size();
                }
            }
            if (from < end) {
                run(Part::Markup, xml.substr(from, end - from));
            }
        }
        i = end;
    }
}

// Rewrites UTF-8 in a one-byte charset, run by run, because the way out for a character the
// charset lacks depends on where it stands. The result is built aside, so on failure *out keeps
// its old content.
bool toCharset(std::string_view utf8, Charset charset, Outside outside, std::string* out,
               std::string* err) {
    std::string result;
    result.reserve(utf8.size());
    bool ok = true;
    scan(utf8, [&](Part part, std::string_view piece) {
        // Once a character is refused, ok stops this loop in the current run and in the ones scan
        // still delivers, so err keeps describing the first such character.
        for (size_t i = 0; i < piece.size() && ok;) {
            char32_t cp = 0;
            // A byte that is no UTF-8 is taken for the Latin-1 character it would be.
            platform::base::nextUtf8(piece, &i, &cp);
            if (const std::optional<unsigned char> byte = byteOf(charset, cp)) {
                result += static_cast<char>(*byte);
                continue;
            }
            switch (part) {
                case Part::Text:
                case Part::Value:
                    result += reference(cp);
                    break;
                // A reference is not recognised inside CDATA, so the section is closed around it
                // and opened again: "<![CDATA[a€b]]>" becomes "<![CDATA[a]]>&#8364;<![CDATA[b]]>".
                case Part::Cdata:
                    result += "]]>" + reference(cp) + "<![CDATA[";
                    break;
                default:
                    // Names, comments and the like have no references in XML, so "&#8364;" written
                    // there is just those characters. This loses the original character, and so
                    // happens only when the caller asks for it.
                    if (outside == Outside::Reference) {
                        result += reference(cp);
                        break;
                    }
                    if (err) {
                        *err = platform::base::format(
                            "the character U+%04X in %s cannot be written in %s",
                            static_cast<unsigned>(cp), partName(part), charsetName(charset));
                    }
                    ok = false;
            }
        }
    });
    if (ok) {
        *out = std::move(result);
    }
    return ok;
}

bool toLatin1(std::string_view utf8, Outside outside, std::string* out, std::string* err) {
    return toCharset(utf8, Charset::Latin1, outside, out, err);
}

// The result is still UTF-8: é (U+00E9) stays as it is, while € turns into "&#8364;" in text,
// values and CDATA. Elsewhere characters above 0xFF are kept, as no reference could stand for them
// there.
std::string latin1References(std::string_view utf8) {
    std::string result;
    result.reserve(utf8.size());
    scan(utf8, [&](Part part, std::string_view piece) {
        for (size_t i = 0; i < piece.size();) {
            char32_t cp = 0;
            platform::base::nextUtf8(piece, &i, &cp);
            if (cp > 0xFF && (part == Part::Text || part == Part::Value)) {
                result += reference(cp);
            } else if (cp > 0xFF && part == Part::Cdata) {
                result += "]]>" + reference(cp) + "<![CDATA[";
            } else {
                platform::base::appendUtf8(result, cp);
            }
        }
    });
    return result;
}

// The counterpart of narrowEncoding and decodeWide. charset matters for encoding_latin1 alone,
// which stands for the one-byte charsets and ignores bom. When false is returned, *out has not
// been touched.
bool encode(std::string_view utf8, pugi::xml_encoding encoding, bool bom, std::string* out,
            std::string* err, Charset charset) {
    if (encoding == pugi::encoding_latin1) {
        return toCharset(utf8, charset, Outside::Refuse, out, err);
    }
    const bool big = encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf32_be;
    const bool wide16 = encoding == pugi::encoding_utf16_le || encoding == pugi::encoding_utf16_be;
    const bool wide32 = encoding == pugi::encoding_utf32_le || encoding == pugi::encoding_utf32_be;
    // What is neither Latin-1 nor one of the four wide encodings above is written as UTF-8, copied
    // without checking the bytes.
    if (!wide16 && !wide32) {
        *out = bom ? "\xEF\xBB\xBF" + std::string(utf8) : std::string(utf8);
        return true;
    }
    std::string result;
    // An upper bound: an ASCII byte grows the most, to one unit of 2 or 4 bytes, and the 4 extra
    // bytes hold the mark.
    result.reserve(utf8.size() * (wide16 ? 2 : 4) + 4);
    if (bom) {
        // Writing the mark as an ordinary unit puts its bytes in the right order: FE FF for
        // big-endian UTF-16, FF FE for little-endian.
        wide16 ? appendUnit16(result, 0xFEFF, big) : appendUnit32(result, 0xFEFF, big);
    }
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        char32_t cp = 0;
        // Unlike toCharset, this refuses a malformed byte instead of reading it as Latin-1; cp
        // then holds that byte for the message.
        if (!platform::base::nextUtf8(utf8, &i, &cp)) {
            if (err) {
                *err = platform::base::format("the byte 0x%02X at offset %u is no UTF-8",
                                              static_cast<unsigned>(cp), static_cast<unsigned>(at));
            }
            return false;
        }
        if (wide32) {
            appendUnit32(result, cp, big);
        } else if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            appendUnit16(result, 0xD800 + ((cp - 0x10000) >> 10), big);
            appendUnit16(result, 0xDC00 + ((cp - 0x10000) & 0x3FF), big);
        } else {
            appendUnit16(result, cp, big);
        }
    }
    *out = std::move(result);
    return true;
}

// Recognises UTF-16 and UTF-32 by their mark or by how a leading '<' is stored. encoding_auto
// means neither was seen, which leaves the bytes to narrowEncoding.
pugi::xml_encoding wideEncoding(std::string_view bytes, bool* bom) {
    struct Sign {
        std::string_view bytes;
        pugi::xml_encoding encoding;
        bool bom;
    };
    // The four-byte signs must stay ahead of the two-byte ones: FF FE 00 00 also begins with FF
    // FE, and '<' with three zeros also begins as UTF-16 does. The lengths are given because a
    // literal would otherwise end at its first zero byte.
    static const Sign kSigns[] = {
        {std::string_view("\x00\x00\xFE\xFF", 4), pugi::encoding_utf32_be, true},
        {std::string_view("\xFF\xFE\x00\x00", 4), pugi::encoding_utf32_le, true},
        {std::string_view("\x00\x00\x00<", 4), pugi::encoding_utf32_be, false},
        {std::string_view("<\x00\x00\x00", 4), pugi::encoding_utf32_le, false},
        {std::string_view("\xFE\xFF", 2), pugi::encoding_utf16_be, true},
        {std::string_view("\xFF\xFE", 2), pugi::encoding_utf16_le, true},
        {std::string_view("\x00<", 2), pugi::encoding_utf16_be, false},
        {std::string_view("<\x00", 2), pugi::encoding_utf16_le, false},
    };
    for (const Sign& sign : kSigns) {
        if (bytes.substr(0, sign.bytes.size()) == sign.bytes) {
            *bom = sign.bom;
            return sign.encoding;
        }
    }
    *bom = false;
    return pugi::encoding_auto;
}

namespace {

/// The encoding named by the XML declaration at the start of bytes ("" without one).
std::string_view declaredEncoding(std::string_view bytes) {
    // The blank after "<?xml" tells the declaration from instructions such as "<?xml-stylesheet";
    // the size test comes before bytes[5] is read.
    if (!startsWith(bytes, 0, "<?xml") || bytes.size() < 6 ||
        std::string_view(" \t\r\n").find(bytes[5]) == std::string_view::npos) {
        return {};
    }
    const std::string_view decl = bytes.substr(0, std::min(bytes.find("?>"), bytes.size()));
    size_t at = decl.find("encoding");
    while (at != std::string_view::npos) {
        size_t i = at + 8;
        while (i < decl.size() && std::isspace(static_cast<unsigned char>(decl[i]))) {
            ++i;
        }
        if (i < decl.size() && decl[i] == '=') {
            ++i;
            while (i < decl.size() && std::isspace(static_cast<unsigned char>(decl[i]))) {
                ++i;
            }
            if (i < decl.size() && (decl[i] == '"' || decl[i] == '\'')) {
                const size_t close = decl.find(decl[i], i + 1);
                if (close != std::string_view::npos) {
                    return decl.substr(i + 1, close - i - 1);
                }
            }
            // An "encoding=" without a complete quoted value ends the search and counts the same
            // as no declared encoding.
            return {};
        }
        // This "encoding" had no '=' after it, so the next occurrence is tried.
        at = decl.find("encoding", at + 8);
    }
    return {};
}

std::string lineAndColumn(std::string_view text, size_t at) {
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return platform::base::format("line %d, column %d", line, column);
}

// The characters XML 1.0 allows: no surrogates, no U+FFFE or U+FFFF, and of the controls below
// 0x20 just tab, line feed and carriage return.
bool isXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Letters are judged by the C locale in force, through isalpha. isNameByte, used when expanding
// entities, has fixed ranges instead and takes in bytes from 0x80 up.
bool isNameChar(char c, bool first) {
    const auto u = static_cast<unsigned char>(c);
    const bool start = std::isalpha(u) || c == '_' || c == ':';
    return first ? start : start || std::isdigit(u) || c == '.' || c == '-';
}

/// The first reference of one run of text or of an attribute value that XML does not know.
std::string unresolvedIn(std::string_view run, size_t* at) {
    static constexpr std::string_view kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
    // *at is set at each '&' visited, so it means something only when a message is returned.
    for (size_t i = run.find('&'); i != std::string_view::npos; i = run.find('&', i + 1)) {
        *at = i;
        if (i + 1 < run.size() && run[i + 1] == '#') {
            size_t end = i + 2;
            // Letters are gathered along with digits so that a faulty reference such as "&#12a;"
            // is quoted whole in the message.
            while (end < run.size() && std::isalnum(static_cast<unsigned char>(run[end]))) {
                ++end;
            }
            const bool closed = end < run.size() && run[end] == ';';
            std::string_view digits = run.substr(i + 2, end - i - 2);
            // Only a small x marks hexadecimal, as in XML: "&#x20AC;" is read as 20AC in base 16,
            // while "&#X20AC;" fails as a decimal number.
            const bool hex = !digits.empty() && digits[0] == 'x';
            if (hex) {
                digits.remove_prefix(1);
            }
            uint32_t value = 0;
            const auto [last, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
            // from_chars stops quietly at the first foreign character, so last must have reached
            // the end. Overflow shows in ec, and zero is turned down by isXmlChar.
            if (!closed || digits.empty() || ec != std::errc() ||
                last != digits.data() + digits.size() || !isXmlChar(value)) {
                return platform::base::format("Invalid character reference '%s'",
                                              run.substr(i, end + (closed ? 1 : 0) - i));
            }
            continue;
        }
        size_t end = i + 1;
        while (end < run.size() && isNameChar(run[end], end == i + 1)) {
            ++end;
        }
        if (end == i + 1 || end >= run.size() || run[end] != ';') {
            continue;  // no reference: the parser keeps the '&' as text
        }
        const std::string_view name = run.substr(i + 1, end - i - 1);
        if (std::find(std::begin(kPredefined), std::end(kPredefined), name) ==
            std::end(kPredefined)) {
            return platform::base::format("Reference to undefined entity '%s'", name);
        }
    }
    return {};
}

}  // namespace

// Returns the reason for the first bad reference in text or attribute values, or "" with *at
// untouched. Entities declared in the document count as undefined too, since the declaration is
// not read; expandEntities is what replaces those.
std::string unresolvedReference(std::string_view xml, size_t* at) {
    // Most documents hold no such reference anywhere: then no run needs to be told apart.
    size_t anywhere = 0;
    // A hit here may lie in a comment, CDATA or the document type declaration, where '&' is plain
    // text. It therefore only leads to the search by runs, and its position is dropped.
    if (unresolvedIn(xml, &anywhere).empty()) {
        return {};
    }
    std::string reason;
    scan(xml, [&](Part part, std::string_view run) {
        if (!reason.empty() || (part != Part::Text && part != Part::Value)) {
            return;
        }
        size_t where = 0;
        reason = unresolvedIn(run, &where);
        if (!reason.empty()) {
            *at = static_cast<size_t>(run.data() - xml.data()) + where;
        }
    });
    return reason;
}

// Decides how bytes that are not UTF-16 or UTF-32 are to be read. encoding_auto means refusal,
// with the reason in *why. encoding_latin1 stands for any of the one-byte charsets, and *charset,
// written in that case alone, tells which; encode takes the same pair.
pugi::xml_encoding narrowEncoding(std::string_view bytes, std::string* why, Charset* charset) {
    const bool bom = startsWith(bytes, 0, "\xEF\xBB\xBF");
    const std::string_view name = declaredEncoding(bom ? bytes.substr(3) : bytes);
    const bool utf8 = name.empty() || platform::base::equalsNoCase(name, "UTF-8") ||
                      platform::base::equalsNoCase(name, "UTF8");
    if (bom && !utf8) {
        // Readers differ on which of the two wins.
        if (why) {
            *why = platform::base::format(
                "the file begins with the mark of UTF-8 but declares the encoding \"%s\"", name);
        }
        return pugi::encoding_auto;
    }
    if (const std::optional<Charset> named = charsetNamed(name)) {
        // Latin-1 skips the loop because it has a character for each of the 256 bytes; in the
        // others a high byte may have none.
        for (size_t i = 0; *named != Charset::Latin1 && i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte >= 0x80 && !charOf(*named, byte)) {
                if (why) {
                    *why = platform::base::format(
                        "the byte 0x%02X at %s is no character in %s, which the file declares",
                        static_cast<unsigned>(byte), lineAndColumn(bytes, i), charsetName(*named));
                }
                return pugi::encoding_auto;
            }
        }
        if (charset) {
            *charset = *named;
        }
        return pugi::encoding_latin1;
    }
    if (!utf8) {
        if (why) {
            *why = platform::base::format(
                "the file declares the encoding \"%s\", which the editor does not read (it reads "
                "UTF-8, UTF-16, UTF-32, ISO-8859-1, ISO-8859-15, windows-1252 and US-ASCII)",
                name);
        }
        return pugi::encoding_auto;
    }
    // The whole input is checked, not just its start, so a stray byte is reported with its place
    // instead of being read as something else. ASCII bytes take the short way past the decoder.
    for (size_t i = bom ? 3 : 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t at = i;
        char32_t cp = 0;
        if (!platform::base::nextUtf8(bytes, &i, &cp)) {
            if (why) {
                *why =
                    platform::base::format("the byte 0x%02X at %s is no UTF-8, which the file %s",
                                           static_cast<unsigned>(cp), lineAndColumn(bytes, at),
                                           bom            ? "begins with the mark of"
                                           : name.empty() ? "is without a declared encoding"
                                                          : "declares");
            }
            return pugi::encoding_auto;
        }
    }
    return pugi::encoding_utf8;
}

// Refuses the whole input on the first unit that is no character, or when the length is no
// multiple of the unit width; *utf8 is then left as it was.
bool decodeWide(std::string_view bytes, pugi::xml_encoding encoding, std::string* utf8) {
    const bool big = encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf32_be;
    const size_t width =
        encoding == pugi::encoding_utf16_be || encoding == pugi::encoding_utf16_le ? 2 : 4;
    auto unit = [&](size_t at) {
        uint32_t value = 0;
        for (size_t k = 0; k < width; ++k) {
            // Takes the most significant byte first in either order: for 3D D8 in little-endian,
            // D8 is read and then 3D, giving 0xD83D. The caller makes sure that width bytes
            // remain.
            const auto byte = static_cast<unsigned char>(bytes[at + (big ? k : width - 1 - k)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    if (bytes.size() >= width && unit(0) == 0xFEFF) {
        i = width;
    }
    for (; i + width <= bytes.size(); i += width) {
        uint32_t cp = unit(i);
        // A pair is tried only when a second unit fits in the input, since unit does not check
        // bounds.
        if (width == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 2 * width <= bytes.size()) {
            const uint32_t low = unit(i + width);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Undoes the split made in encode: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The loop's own step skips one unit, so the low half is skipped here.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += width;
            }
        }
        // Catches a surrogate without its partner in UTF-16, and surrogates or values past the
        // last code point in UTF-32.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        platform::base::appendUtf8(out, cp);
    }
    if (i != bytes.size()) {
        return false;
    }
    *utf8 = std::move(out);
    return true;
}

namespace {

// References may nest eight entities deep. This is also what ends a cycle, such as an entity that
// refers to itself.
constexpr int kMaxDepth = 8;
// 1 MiB, the most one entity may expand to; expandEntities also allows it on top of its limit for
// the whole text.
constexpr size_t kMaxValue = size_t(1) << 20;

// Each byte from 0x80 up is accepted, so a name in UTF-8 is kept whole without decoding it.
bool isNameByte(char c, bool first) {
    const auto u = static_cast<unsigned char>(c);
    const bool start =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || u >= 0x80;
    return first ? start : start || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

/// The name at text[at] (empty when none).
std::string_view nameAt(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && isNameByte(text[end], end == at)) {
        ++end;
    }
    return text.substr(at, end - at);
}

size_t skipBlanks(std::string_view text, size_t at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
        ++at;
    }
    return at;
}

using Entities = std::map<std::string, std::string, std::less<>>;

/// The internal general entities of a document type declaration: <!ENTITY name "value">.
/// Parameter entities and external ones are not expanded; the first declaration of a name
/// holds.
Entities declaredEntities(std::string_view doctype) {
    Entities entities;
    // Without an internal subset in brackets there is nothing declared here to collect.
    const size_t open = doctype.find('[');
    if (open == std::string_view::npos) {
        return entities;
    }
    for (size_t i = open + 1; i < doctype.size();) {
        // Jumping over comments keeps a declaration that is commented out from counting.
        if (startsWith(doctype, i, "<!--")) {
            i = endOf(doctype, i + 4, "-->");
            continue;
        }
        if (!startsWith(doctype, i, "<!ENTITY")) {
            ++i;
            continue;
        }
        size_t at = skipBlanks(doctype, i + 8);
        const std::string_view name = nameAt(doctype, at);
        at = skipBlanks(doctype, at + name.size());
        // A parameter entity has '%' where the name should start, so its name comes out empty; an
        // external one has SYSTEM or PUBLIC where the quote should be. Both fail this test and are
        // skipped.
        if (!name.empty() && at < doctype.size() && (doctype[at] == '"' || doctype[at] == '\'')) {
            const size_t close = doctype.find(doctype[at], at + 1);
            if (close == std::string_view::npos) {
                break;
            }
            // emplace does nothing when the name is already there, which is how the first
            // declaration holds. The value is stored as written, with its references not yet
            // replaced.
            entities.emplace(std::string(name),
                             std::string(doctype.substr(at + 1, close - at - 1)));
            at = close + 1;
        }
        i = endOfDeclaration(doctype, i);
    }
    return entities;
}

/// The values of entities as far as expanded: a value that passed a limit is absent.
using Expanded = std::map<std::string, std::optional<std::string>, std::less<>>;

// Declared ahead because it and expandedValue call each other: a piece needs the values of its
// entities, and a value is itself a piece to expand.
bool expandIn(std::string_view piece, const Entities& entities, int depth, size_t limit,
              Expanded& done, std::string& out);

/// The value of an entity with the references in it replaced, once per entity.
const std::optional<std::string>& expandedValue(const Entities::const_iterator& entity,
                                                const Entities& entities, int depth,
                                                Expanded& done) {
    // The stored value is what keeps entities that each refer several times to the next from
    // multiplying the work.
    if (const auto found = done.find(entity->first); found != done.end()) {
        return found->second;
    }
    std::string value;
    std::optional<std::string> result;
    if (depth < kMaxDepth &&
        expandIn(entity->second, entities, depth + 1, kMaxValue, done, value)) {
        result = std::move(value);
    }
    // insert_or_assign, because in a cycle a deeper call may already have stored this entity as
    // absent. The reference returned stays valid, as later insertions do not move the elements of
    // a std::map.
    return done.insert_or_assign(entity->first, std::move(result)).first->second;
}

/// Replaces the references to entities in piece; false when a limit was passed (out then
/// holds piece with what could be expanded).
bool expandIn(std::string_view piece, const Entities& entities, int depth, size_t limit,
              Expanded& done, std::string& out) {
    bool whole = true;
    for (size_t i = 0; i < piece.size();) {
        if (piece[i] != '&') {
            const size_t end = std::min(piece.find('&', i), piece.size());
            out.append(piece.substr(i, end - i));
            i = end;
            continue;
        }
        const std::string_view name = nameAt(piece, i + 1);
        const size_t semicolon = i + 1 + name.size();
        const auto found = name.empty() || semicolon >= piece.size() || piece[semicolon] != ';'
                               ? entities.end()
                               : entities.find(name);
        // Not a declared entity, so only the '&' is copied and the rest follows as ordinary text.
        // "&amp;" and "&#60;" come through unchanged this way.
        if (found == entities.end()) {
            out += '&';
            ++i;
            continue;
        }
        const std::optional<std::string>& value = expandedValue(found, entities, depth, done);
        if (value && out.size() + value->size() <= limit) {
            out += *value;
        } else {
            // The reference is left as it was written and the walk goes on, so the output remains
            // complete though not fully expanded.
            out.append(piece.substr(i, semicolon + 1 - i));
            whole = false;
        }
        i = semicolon + 1;
    }
    // The size is tested again because plain text is appended without looking at the limit.
    return whole && out.size() <= limit;
}

/// An expanded value as attribute text: markup characters of the value stand for themselves.
std::string asAttributeText(std::string_view value) {
    std::string out;
    // Both quotes are replaced because the kind around the value is not known here. '&' is left
    // alone, since references such as "&amp;" are still in the text and must keep working.
    for (char c : value) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string expandEntities(std::string_view text) {
    if (text.find("<!ENTITY") == std::string_view::npos) {
        return std::string(text);
    }
    Entities entities;
    Expanded done;
    // Bounds the growth from many references to one large value: 1000 bytes of input may reach
    // 16000 + 1048576 = 1064576 bytes.
    const size_t limit = text.size() * 16 + kMaxValue;
    std::string out;
    out.reserve(text.size());
    bool inside = false;  // past the root's start: references count only in content
    scan(text, [&](Part part, std::string_view piece) {
        // Part::Doctype covers other "<!" markup as well, hence the look at the opening word. A
        // declaration after the first tag is ignored.
        if (part == Part::Doctype && !inside && piece.substr(0, 9) == "<!DOCTYPE") {
            entities = declaredEntities(piece);
        }
        if (part == Part::Markup) {
            inside = true;
        }
        // Comments, CDATA, instructions, tags and the document type declaration itself are copied
        // as they are; a reference in them is not one to expand.
        if (entities.empty() || (part != Part::Text && part != Part::Value)) {
            out.append(piece);
            return;
        }
        std::string expanded;
        // The result is not looked at, since a partly expanded piece is still usable text. With
        // the room used up the limit is 0, and references to values that are not empty stay as
        // written.
        expandIn(piece, entities, 0, limit > out.size() ? limit - out.size() : 0, done, expanded);
        // A value has to be escaped, or a quote from an entity would end the attribute. In text
        // the expansion goes in raw, so an entity may bring in elements.
        out += part == Part::Value ? asAttributeText(expanded) : expanded;
    });
    return out;
}

}  // namespace pemlin::xmltext
