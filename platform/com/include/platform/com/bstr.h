// Length-prefixed 16-bit strings (BSTR), their allocation functions and the 8-bit bridges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
/// Points at the first character; a 32-bit byte count stands before it and a NUL after it.
/// A null BSTR is the empty string everywhere.
using BSTR = OLECHAR*;

/// A new BSTR holding `text` up to its NUL; null for a null `text` or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
/// A new BSTR of `length` characters copied from `text` (left uninitialised, NUL-ended, when
/// `text` is null); null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
/// Frees a BSTR; null is allowed.
void SysFreeString(BSTR text);
/// Characters in `text`, 0 for null.
uint32_t SysStringLen(BSTR text);
/// Bytes in `text`, 0 for null.
uint32_t SysStringByteLen(BSTR text);

/// The 8-bit code page of the suite is Latin-1: each byte is one character.
/// A new BSTR from 8-bit text; null when memory runs out.
BSTR bstrFromLatin1(std::string_view text);
/// The 8-bit text of a BSTR; characters beyond Latin-1 become '?'.
std::string latin1FromBstr(BSTR text);
/// UTF-8 bridges for the command-line tools; bad UTF-8 bytes and lone surrogates become
/// U+FFFD.
BSTR bstrFromUtf8(std::string_view text);
std::string utf8FromBstr(BSTR text);

/// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    /// Copies 8-bit (Latin-1) text.
    explicit Bstr(std::string_view latin1) : s_(bstrFromLatin1(latin1)) {}
    explicit Bstr(std::u16string_view text)
        : s_(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) {}
    Bstr(const Bstr& o) : s_(o.s_ ? SysAllocStringLen(o.s_, SysStringLen(o.s_)) : nullptr) {}
    Bstr(Bstr&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    Bstr& operator=(Bstr o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    ~Bstr() { SysFreeString(s_); }

    /// Takes over a BSTR the caller owns.
    static Bstr attach(BSTR s) {
        Bstr b;
        b.s_ = s;
        return b;
    }
    BSTR detach() { return std::exchange(s_, nullptr); }
    BSTR get() const { return s_; }
    /// Frees what is held and returns the slot for an out parameter.
    BSTR* put() {
        SysFreeString(std::exchange(s_, nullptr));
        return &s_;
    }
    uint32_t length() const { return SysStringLen(s_); }
    std::u16string_view view() const { return {s_ ? s_ : u"", length()}; }
    std::string latin1() const { return latin1FromBstr(s_); }

private:
    BSTR s_ = nullptr;
};

}  // namespace platform::com
