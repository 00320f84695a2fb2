// Walks the tokens of a delimited text (language lists, byte lists, byte-string notation).
#include "quirram/model/string_enum.h"

#include <cstring>

namespace {

const char kWhite[] = " \t\r\n\v\f";

// Cuts both ends off in place. For "  ab " the first and last kept positions are 2 and 3, so two
// characters stay; a text of white space alone has no such positions and is emptied first.
void trimBoth(std::string& s) {
    size_t b = s.find_first_not_of(kWhite);
    if (b == std::string::npos) {
        s.clear();
        return;
    }
    size_t e = s.find_last_not_of(kWhite);
    s = s.substr(b, e - b + 1);
}

// Reads the whole text as strtol would at 32 bits: leading white space, a sign, "0x" in base 16,
// base 0 choosing 8, 10 or 16 from the prefix. A minus sign is refused for unsigned values
// rather than wrapped round.
bool readWhole(const std::string& text, bool isSigned, int base, int64_t& value) {
    size_t i = 0;
    const size_t n = text.size();
    // strchr also matches the null that ends kWhite, so a null byte in the text is excluded here
    // and later refused as a digit.
    while (i < n && std::strchr(kWhite, text[i]) != nullptr && text[i] != '\0') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (negative && !isSigned) {
        return false;
    }
    auto hexPrefix = [&] {
        return i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    };
    if (base == 0) {
        if (hexPrefix()) {
            base = 16;
        } else if (i < n && text[i] == '0') {
            base = 8;
        } else {
            base = 10;
        }
    }
    // A bare "0x" does not have its prefix skipped and is refused at the x, whose digit value 33
    // is not below 16.
    if (base == 16 && hexPrefix() && i + 2 < n) {
        i += 2;
    }
    if (base < 2 || base > 36 || i >= n) {
        return false;
    }
    // The limit applies to the magnitude, so a negative number may reach one further:
    // "-2147483648" passes while a signed "2147483648" fails.
    const uint64_t limit = isSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    uint64_t v = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'z') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'Z') {
            d = c - 'A' + 10;
        } else {
            return false;
        }
        if (d >= base) {
            return false;
        }
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checking after every digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot overflow however long the text is.
        if (v > limit) {
            return false;
        }
    }
    value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

}  // namespace

CStringEnum::CStringEnum() : delimiters_(",;") {}

CStringEnum::CStringEnum(std::string text, const std::string& delimiters) : text_(std::move(text)) {
    SetDelimiters(delimiters);
}

void CStringEnum::SetDelimiters(const std::string& delimiters) {
    delimiters_ = delimiters;
    // A space among the delimiters also switches on trimming in Next, so runs of spaces do not
    // produce empty tokens.
    trim_ = delimiters_.find(' ') != std::string::npos;
}

// Consumes text_ from the front. With "," the text "a,,b" gives "a", "" and "b", but "a," gives
// only "a", because an empty remainder ends the walk.
bool CStringEnum::Next(std::string& token) {
    if (trim_) {
        trimBoth(text_);
    }
    if (text_.empty()) {
        return false;
    }
    size_t at = text_.find_first_of(delimiters_);
    if (at == std::string::npos) {
        token = std::move(text_);
        // A moved-from string has no guaranteed content; clearing it makes the next call return
        // false.
        text_.clear();
    } else {
        token = text_.substr(0, at);
        text_.erase(0, at + 1);
    }
    if (trim_) {
        trimBoth(token);
    }
    return true;
}

bool CStringEnum::Contains(const std::string& text) const {
    // Next eats the text, so the lookups walk a copy and leave this object's position alone.
    CStringEnum copy(*this);
    std::string token;
    while (copy.Next(token)) {
        if (token == text) {
            return true;
        }
    }
    return false;
}

bool CStringEnum::GetAt(size_t index, std::string& token) const {
    CStringEnum copy(*this);
    std::string t;
    // Index 0 is the next unread token; on failure the caller's token stays unchanged.
    for (size_t i = 0; i <= index; ++i) {
        if (!copy.Next(t)) {
            return false;
        }
    }
    token = std::move(t);
    return true;
}

size_t CStringEnum::GetCount() const {
    CStringEnum copy(*this);
    std::string token;
    size_t count = 0;
    while (copy.Next(token)) {
        ++count;
    }
    return count;
}

// The first token goes in without a delimiter, and later ones follow the first delimiter of the
// set: with ",;", "a" and then "b" make "a,b".
void CStringEnum::Append(const std::string& token) {
    if (text_.empty()) {
        text_ = token;
        return;
    }
    if (!delimiters_.empty()) {
        text_ += delimiters_[0];
    }
    text_ += token;
}

bool CStringEnum::ToLong(const std::string& text, int32_t& value, int base) {
    int64_t v = 0;
    if (!readWhole(text, true, base, v)) {
        return false;
    }
    // readWhole has already held v to the signed 32-bit range, so the cast loses nothing; a
    // refused text leaves value untouched.
    value = static_cast<int32_t>(v);
    return true;
}

bool CStringEnum::ToULong(const std::string& text, uint32_t& value, int base) {
    int64_t v = 0;
    if (!readWhole(text, false, base, v)) {
        return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}
