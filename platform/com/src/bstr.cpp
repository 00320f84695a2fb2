// BSTR allocation and the Latin-1 and UTF-8 bridges.
#include <cstdlib>
#include <cstring>

#include "platform/com/bstr.h"

namespace platform::com {

namespace {
// Stores UTF-16 text in a malloc block made of a 32-bit byte count, the characters and a closing
// zero, and hands out a pointer to the first character. SysAllocStringLen builds that layout, and
// the converters from Latin-1 and UTF-8 get their blocks through it. Freeing and measuring step
// back from the text pointer to the count, so they work only on pointers with this layout. The
// caller owns a returned string and must allow for null, which a failed allocation gives.
constexpr uint32_t kMaxChars = 0x3FFFFFF0;  // keeps the byte count in 32 bits

char* base(BSTR s) {
    return reinterpret_cast<char*>(s) - sizeof(uint32_t);
}
}  // namespace

// With a null text the characters stay unset, apart from the closing zero, and the caller must
// fill them; bstrFromLatin1 relies on this.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    if (length > kMaxChars) {
        return nullptr;
    }
    size_t bytes = size_t(length) * sizeof(OLECHAR);
    char* mem = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (!mem) {
        return nullptr;
    }
    uint32_t count = static_cast<uint32_t>(bytes);
    // The count is in bytes and leaves out the terminator: three characters store 6.
    std::memcpy(mem, &count, sizeof count);
    BSTR s = reinterpret_cast<BSTR>(mem + sizeof(uint32_t));
    if (text && length) {
        std::memcpy(s, text, bytes);
    }
    s[length] = 0;
    return s;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) {
        return nullptr;
    }
    uint32_t n = 0;
    while (text[n]) {
        ++n;
    }
    return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text) {
    if (text) {
        std::free(base(text));
    }
}

uint32_t SysStringByteLen(BSTR text) {
    if (!text) {
        return 0;
    }
    uint32_t count;
    std::memcpy(&count, base(text), sizeof count);
    return count;
}

uint32_t SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

BSTR bstrFromLatin1(std::string_view text) {
    // Tested before the cast below, which would cut a larger size to 32 bits.
    if (text.size() > kMaxChars) {
        return nullptr;
    }
    BSTR s = SysAllocStringLen(nullptr, static_cast<uint32_t>(text.size()));
    if (s) {
        for (size_t i = 0; i < text.size(); ++i) {
            // Without the unsigned char step, 0xE9 could be sign-extended to 0xFFE9 instead of
            // giving 0x00E9.
            s[i] = static_cast<unsigned char>(text[i]);
        }
    }
    return s;
}

std::string latin1FromBstr(BSTR text) {
    uint32_t n = SysStringLen(text);
    std::string out(n, '\0');
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

BSTR bstrFromUtf8(std::string_view t) {
    std::u16string out;
    out.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        // A malformed sequence yields one U+FFFD and skips a single byte, so decoding resumes at
        // the very next byte.
        char32_t cp = 0xFFFD;
        size_t len = 1;
        // Continuation bytes that the lead byte announces; 9 marks a byte that cannot start a
        // sequence.
        size_t need = c < 0x80         ? 0
                      : (c >> 5) == 6  ? 1
                      : (c >> 4) == 14 ? 2
                      : (c >> 3) == 30 ? 3
                                       : 9;
        if (need == 0) {
            cp = c;
        } else if (need <= 3 && i + need < t.size()) {
            // The mask keeps the payload bits of the lead byte: E2 82 AC starts as 2, then becomes
            // 0x82, then 0x20AC.
            char32_t v = c & (0x3F >> need);
            bool ok = true;
            for (size_t k = 1; k <= need; ++k) {
                unsigned char cc = static_cast<unsigned char>(t[i + k]);
                if ((cc & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                v = v << 6 | (cc & 0x3F);
            }
            static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
            // Overlong forms such as C0 80, surrogate code points and values beyond Unicode are
            // refused.
            if (ok && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
                len = need + 1;
            }
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return SysAllocStringLen(out.data(), static_cast<uint32_t>(out.size()));
}

std::string utf8FromBstr(BSTR text) {
    uint32_t n = SysStringLen(text);
    std::string out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        // A surrogate is joined only with a matching second half inside the string; one on its own
        // becomes U+FFFD below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace platform::com
