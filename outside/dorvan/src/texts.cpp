// Fixed texts of the library: result-code messages, the language table, Windows-1252 output.
#include "texts.h"

#include <cstring>

#include "platform/base/error_text.h"
#include "util.h"

namespace dorvan {

namespace {

// The position of each text is its result code, so entries may not be moved and a new code goes at
// the end, together with the upper bound in errorMessage. Texts with a closing full stop and those
// without are joined differently by recordErrorText.
const char* const kMessages[] = {
    "No error.",
    "Bad parameter.",
    "Wrong file type.",
    "Bad checksum.",
    "Item not found.",
    "VESK_ERR_FILE_INFO",
    "System error.",
    "Truncated.",
    "Catalog is stale.",
    "Wrong version.",
    "Wrong format version.",
    "VESK_ERR_NEW",
    "Write error.",
    "Access denied.",
    "Disk full.",
    "VESK_ERR_DUPLICATE",
    "Not a VESK catalog.",
    "Not a string resource file.",
    "Not a type file.",
    "Not a functional profile file.",
    "Not a format file.",
    "Type tree error.",
    "Tree walk incomplete.",
    "Bad sequence.",
    "VESK_ERR_NOT_SELECTED",
    "No more nodes (tree walk complete).",
    "Internal error.",
    "Not implemented.",
    "String service failure.",
};

const Language kLanguages[] = {
    {"enu", "English (United States)"},
    {"eng", "English (United Kingdom)"},
    {"deu", "German"},
    {"fra", "French"},
    {"ita", "Italian"},
    {"esp", "Spanish"},
    {"nld", "Dutch"},
    {"sve", "Swedish"},
    {"dan", "Danish"},
    {"fin", "Finnish"},
    {"nor", "Norwegian"},
    {"ptg", "Portuguese"},
    {"ptb", "Portuguese (Brazil)"},
    {"plk", "Polish"},
    {"csy", "Czech"},
    {"rus", "Russian"},
    {"jpn", "Japanese"},
    {"chs", "Chinese (Simplified)"},
    {"cht", "Chinese (Traditional)"},
    {"kor", "Korean"},
};

// Code points of the bytes 0x80..0x9F in Windows-1252 (0 where the byte is unassigned).
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes and code points agree below 0x80 and from 0xA0 to 0xFF; the rest needs the table, where
// the index gives the byte: 0x20AC stands at index 0 and becomes 0x80.
char encode1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp)
            return static_cast<char>(0x80 + i);
    // Code points 0x80..0x9F end here too, as the table holds none of them.
    return '?';
}

}  // namespace

const char* errorMessage(int32_t code) {
    // The bound is the last index of kMessages and must grow with it.
    if (code < 0 || code > 28)
        return nullptr;
    return kMessages[code];
}

int32_t detailed(int32_t code, std::string text) {
    // Outside an exported call there is no detail to fill: the text is dropped and the code still
    // goes back.
    if (CallDetail* d = callDetail()) {
        d->code = code;
        d->text = std::move(text);
    }
    return code;
}

std::string shownPath(std::string_view path) {
    // Room for the message and the clause around it.
    constexpr size_t kMost = 150;
    if (path.size() <= kMost)
        return std::string(path);
    // The end is kept because it holds the file name. A path of 200 bytes loses its first 53 and
    // comes out as three dots and 147 bytes, 150 in all.
    return "..." + std::string(path.substr(path.size() - (kMost - 3)));
}

int32_t systemError(int reason) {
    lastSystemReason() = reason;
    return VESK_ERR_SYSTEM;
}

int32_t writeError(int reason) {
    lastSystemReason() = reason;
    return VESK_ERR_WRITE;
}

int32_t tooLargeError() {
    lastSystemReason() = kReasonTooLarge;
    return VESK_ERR_INTERNAL;
}

std::string errorText(int32_t code, int reason) {
    if (code == VESK_ERR_SYSTEM || code == VESK_ERR_WRITE) {
        // Reason 0 and kReasonRecord match none of these cases and fall through to the fixed
        // message.
        if (reason > 0)
            return platform::base::systemErrorText(reason) + ".";
        if (reason == kReasonFifo)
            return "Is a FIFO, not a regular file.";
        if (reason == kReasonDevice)
            return "Is a device, not a regular file.";
    }
    // The shift by 20 turns the limit from bytes into MiB.
    if (code == VESK_ERR_INTERNAL && reason == kReasonTooLarge)
        return "File too large: more than " + std::to_string(kMaxFileSize >> 20) + " MiB.";
    const char* msg = errorMessage(code);
    // A code outside the table gives an empty text here, since a std::string cannot be built from
    // null.
    return msg != nullptr ? msg : "";
}

std::string recordErrorText(int32_t code, std::string_view detail) {
    std::string text = errorMessage(code) ? errorMessage(code) : "";
    // The messages that are constant names have no full stop to end them.
    text += !text.empty() && text.back() == '.' ? " " : ": ";
    text += detail;
    // A text over the limit keeps 249 bytes and gains three dots, which makes exactly 252.
    if (text.size() > kErrorTextMax)
        text = text.substr(0, kErrorTextMax - 3) + "...";
    return text;
}

const Language* languages(uint32_t& count) {
    count = sizeof kLanguages / sizeof kLanguages[0];
    return kLanguages;
}

// The table's codes are packed for each comparison, so the key must come from packLanguageKey or
// have its layout. Key 0, the answer for a malformed code, matches no entry.
bool knownLanguage(uint32_t key) {
    for (const Language& l : kLanguages)
        if (packLanguageKey(l.code) == key)
            return true;
    return false;
}

std::string toWindows1252(std::string_view s) {
    std::string out;
    appendWindows1252(out, s);
    return out;
}

void appendWindows1252(std::string& out, std::string_view s) {
    // Most texts are plain ASCII, which needs no decoding: they go out as they are, and the
    // first byte beyond ASCII starts the decoding from there.
    // Eight bytes are looked at together while none of them has its top bit.
    size_t i = 0;
    for (uint64_t word; i + 8 <= s.size(); i += 8) {
        // The copy allows a read at any alignment, and the mask is the same for each byte, so byte
        // order does not matter.
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    // Steps through what the word loop left: a tail shorter than eight bytes, or the ASCII bytes
    // ahead of the first one with its top bit set.
    while (i < s.size() && static_cast<uint8_t>(s[i]) < 0x80)
        ++i;
    out.append(s.data(), i);
    if (i == s.size())
        return;
    // Every byte written below uses up at least one byte of input, so this room is enough.
    out.reserve(out.size() + s.size() - i);
    while (i < s.size()) {
        auto b = static_cast<uint8_t>(s[i]);
        uint32_t cp;
        size_t len;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up, costs one mark and one
            // byte.
            out.push_back('?');
            ++i;
            continue;
        }
        // The sequence would run past the end; one mark stands for the one to three bytes left.
        if (i + len > s.size()) {
            out.push_back('?');
            break;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            auto c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is given up, so the byte that broke the sequence is decoded
            // afresh: C3 41 becomes "?A".
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(encode1252(cp));
        i += len;
    }
}

}  // namespace dorvan
