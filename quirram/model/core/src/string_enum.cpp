// Walks the tokens of a delimited text (language lists, byte lists, byte-string notation).
#include "quirram/model/core/string_enum.h"

#include "platform/base/numbers.h"

namespace {

// Hands out the tokens of a delimited text one by one and converts number texts strictly. Next
// consumes text_ from the front, so the const queries walk a copy and leave the position of the
// original alone; they therefore see only the tokens not yet taken.
const char kWhite[] = " \t\r\n\v\f";

void trimBoth(std::string& s) {
    size_t b = s.find_first_not_of(kWhite);
    if (b == std::string::npos) {
        s.clear();
        return;
    }
    size_t e = s.find_last_not_of(kWhite);
    s = s.substr(b, e - b + 1);
}

// The whole text must be the number; a minus sign is refused for unsigned values rather than
// wrapped round to a large one.
bool wholeNumber(const std::string& text, size_t end, bool rangeError) {
    return !text.empty() && end == text.size() && !rangeError;
}

// Looks past leading white space, so " -1" counts as negative too.
bool negative(const std::string& text) {
    size_t i = text.find_first_not_of(kWhite);
    return i != std::string::npos && text[i] == '-';
}

}  // namespace

CStringEnum::CStringEnum() : delimiters_(",;") {}

CStringEnum::CStringEnum(std::string text, const std::string& delimiters) : text_(std::move(text)) {
    SetDelimiters(delimiters);
}

void CStringEnum::SetDelimiters(const std::string& delimiters) {
    delimiters_ = delimiters;
    // A blank among the delimiters also switches on trimming, of the remaining text and of each
    // token.
    trim_ = delimiters_.find(' ') != std::string::npos;
}

// Adjacent delimiters give an empty token but a closing one gives none: "a,,b," yields a, an empty
// token and b. On false the token is left as it was.
bool CStringEnum::Next(std::string& token) {
    if (trim_) {
        trimBoth(text_);
    }
    if (text_.empty()) {
        return false;
    }
    // Any single character of the set ends a token; the set is not matched as one string.
    size_t at = text_.find_first_of(delimiters_);
    if (at == std::string::npos) {
        token = std::move(text_);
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
    CStringEnum copy(*this);
    std::string token;
    while (copy.Next(token)) {
        if (token == text) {
            return true;
        }
    }
    return false;
}

// The index counts from 0 at the first token not yet taken; past the end, token stays unchanged.
bool CStringEnum::GetAt(size_t index, std::string& token) const {
    CStringEnum copy(*this);
    std::string t;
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

// Joins with the first delimiter of the set, so with the default set a and then b give "a,b". The
// first token gets no delimiter before it.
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
    size_t end = 0;
    bool range = false;
    const int32_t v = platform::base::parseInt32(text, &end, base, &range);
    // Trailing characters fail the whole text, so "12x" is refused and value keeps its old
    // content.
    if (!wholeNumber(text, end, range)) {
        return false;
    }
    value = v;
    return true;
}

bool CStringEnum::ToULong(const std::string& text, uint32_t& value, int base) {
    size_t end = 0;
    bool range = false;
    const uint32_t v = platform::base::parseUInt32(text, &end, base, &range);
    if (negative(text) || !wholeNumber(text, end, range)) {
        return false;
    }
    value = v;
    return true;
}
