// A byte string in the compact notation of hex atoms, quoted texts and repeat factors.
#include "quirram/model/core/package.h"

#include <cstdint>

#include "platform/base/format.h"
#include "quirram/model/core/string_enum.h"

namespace {

// Expands the compact notation into plain hex digits and folds plain hex digits back into it, both
// read from text_. Parse takes tokens from a CStringEnum, mends each one, splits off its repeat
// factor, converts the atom and appends the result, stopping at the first failure. Compact does
// not call Parse: it counts equal neighbours among the raw character pairs, so it expects text
// that is plain hex already.
const char kHexDigits[] = "0123456789ABCDEFabcdef";

// No value of a type is larger than a type can be (16-bit sizes); a repeat factor that would go
// past that is refused rather than filling memory from a few bytes of notation.
const uint64_t kMaxRepeatedBytes = 0xFFFF;

bool opensAndCloses(const std::string& t, char quote) {
    return !t.empty() && t[0] == quote && t.find(quote, 1) != std::string::npos;
}

}  // namespace

bool CPackage::Parse(std::string& hex, std::string* err) const {
    hex.clear();
    if (text_.empty()) {
        return true;
    }
    // The delimiters split quoted texts too. "AB, CD" gives AB and CD, since a blank among the
    // delimiters makes the tokens come trimmed, while "AB--CD" gives an empty second token, which
    // fails below.
    CStringEnum tokens(text_, ".,;:- \t\n\r");
    std::string token;
    std::string failure;
    int number = 0;
    while (failure.empty() && tokens.Next(token)) {
        ++number;
        const bool single = opensAndCloses(token, '\'');
        const bool dbl = opensAndCloses(token, '"');
        const bool heldSingle = token.find('\'') != std::string::npos;
        const bool heldDouble = token.find('"') != std::string::npos;

        // Mend an unbalanced end: a stray closing quote or star goes, a missing one is added.
        if (!token.empty()) {
            const char last = token.back();
            // A star at the end has no factor after it, so AB* reads as AB once.
            if ((last == '\'' && !single) || (last == '"' && !dbl) || last == '*') {
                token.pop_back();
            }
        }
        // The added quote can take in a star: 'AB*3 becomes 'AB*3', where the star is text and no
        // repeat.
        if (heldSingle && !single) {
            token += '\'';
        } else if (!dbl && heldDouble) {
            token += '"';
        }

        const bool s = opensAndCloses(token, '\'');
        const bool d = !s && opensAndCloses(token, '"');
        const size_t star = token.rfind('*');
        bool repeated = false;
        if (star != std::string::npos) {
            if (s) {
                repeated = star > token.rfind('\'');
            } else if (d) {
                repeated = star > token.rfind('"');
            } else {
                // A star in first place has no atom before it, so *3 stays whole and is refused as
                // invalid characters.
                repeated = star > 0;
            }
        }
        std::string atom = repeated ? token.substr(0, star) : token;
        uint32_t factor = 1;
        if (repeated) {
            const std::string text = token.substr(star + 1);
            bool digits =
                !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            // The digit test refuses signs and blanks; ToULong then refuses what does not fit 32
            // bits.
            if (!digits || !CStringEnum::ToULong(text, factor, 10)) {
                failure = platform::base::format("Not a valid repeat factor: \"%s\"", text);
                break;
            }
        }
        if (atom.empty()) {
            failure = platform::base::format("Atom #%d is empty", number);
            break;
        }
        std::string value;
        if (s || d) {
            const char quote = s ? '\'' : '"';
            const size_t first = atom.find(quote);
            const size_t lastQuote = atom.rfind(quote);
            for (size_t i = first + 1; i < lastQuote; ++i) {
                value += platform::base::format("%02X", static_cast<unsigned char>(atom[i]));
            }
        } else {
            std::string bad;
            for (char c : atom) {
                if (std::string_view(kHexDigits).find(c) == std::string_view::npos) {
                    bad += c;
                }
            }
            if (!bad.empty()) {
                failure = platform::base::format("Atom \"%s\" contains invalid character(s) \"%s\"",
                                                 atom, bad);
                break;
            }
            // An odd number of digits gets a leading zero, so ABC becomes 0ABC; letter case stays
            // as written.
            value = (atom.size() % 2 != 0 ? "0" : "") + atom;
        }
        // The factor alone is bounded too: an empty text repeated would add nothing, for ever.
        if (factor > kMaxRepeatedBytes ||
            (factor > 1 &&
             (hex.size() + static_cast<uint64_t>(value.size()) * factor) / 2 > kMaxRepeatedBytes)) {
            // Two digits make a byte: 00*65535 alone just fits, while one byte before it makes
            // 65536 and fails. The factor is above 1 here, so star is a real position.
            failure =
                platform::base::format("Not a valid repeat factor: \"%s\"", token.substr(star + 1));
            break;
        }
        // A factor of 0 is accepted and adds nothing.
        for (uint32_t i = 0; !value.empty() && i < factor; ++i) {
            hex += value;
        }
    }
    if (!failure.empty()) {
        if (err != nullptr) {
            *err = failure;
        }
        // The output still holds the atoms read before the failing one, so it is of use only after
        // true.
        return false;
    }
    return true;
}

// Pairs are compared as text, so 00000041 gives 00*3-41, and ab and AB count as different.
bool CPackage::Compact(std::string& out) const {
    out.clear();
    std::string run;
    int count = 0;
    bool first = true;
    auto flush = [&] {
        if (count == 0) {
            return;
        }
        if (!first) {
            out += '-';
        }
        first = false;
        out += count == 1 ? run : platform::base::format("%s*%d", run, count);
    };
    for (size_t i = 0; i < text_.size(); i += 2) {
        std::string pair = text_.substr(i, 2);
        if (count > 0 && pair == run) {
            ++count;
            continue;
        }
        // The finished run must be written before run and count are overwritten.
        flush();
        run = std::move(pair);
        count = 1;
    }
    // No differing pair follows the last run, so it is written here; for empty text count is 0 and
    // nothing is added.
    flush();
    return true;
}
