// Checked printf-style formatting: each conversion is parsed, matched to its argument and
// rendered through a rebuilt, known-good conversion in the C locale.
#include "platform/base/format.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "c_locale.h"

namespace platform::base {

namespace {

// Formats text from a printf-style string while checking each conversion against the argument
// given for it. formatChecked copies plain text and, for each conversion, runs parseSpec to fill a
// Spec and render to append the value; numbers go to snprintf through rebuilt and appendPrintf,
// texts and characters to appendText. A conversion that cannot be rendered leaves a '?' and the
// rest is still formatted, with the first problem reported. formatArgs hands that problem to the
// hook, and conversionSequence uses the same parser to list conversions without arguments.
constexpr int kMaxWidth = 4096;

// Atomic, so the hook may be set while other threads are formatting; null means problems are not
// reported.
std::atomic<FormatErrorHook> gHook{nullptr};

// The order is used as an index into kLength in conversionSequence, so both must change together.
enum class Length { Char, Short, Default, Long, LongLong, LongDouble };

struct Spec {
    std::string flags;
    int width = -1;
    // -1 marks a precision that was not written, unlike 0, which "%.0f" asks for.
    int precision = -1;
    Length length = Length::Default;
    char conversion = 0;
};

bool isFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

// Reads a run of digits at most kMaxWidth; false when the number is larger.
bool readNumber(std::string_view f, std::size_t& i, int& out) {
    // Checking after each digit keeps v at 40969 or less, so it cannot overflow on a long run of
    // digits. No digits at all gives 0, so "%.f" has precision 0 as in printf.
    long v = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        v = v * 10 + (f[i] - '0');
        if (v > kMaxWidth)
            return false;
        ++i;
    }
    out = static_cast<int>(v);
    return true;
}

// Parses the conversion that starts after a '%' at i; i ends after it. Returns an error text,
// or null when the conversion is well formed and supported.
const char* parseSpec(std::string_view f, std::size_t& i, Spec& s) {
    // A leading 0 is taken as a flag, not as width: "%08x" gives flags "0" and width 8.
    while (i < f.size() && isFlag(f[i]))
        s.flags.push_back(f[i++]);
    if (i < f.size() && f[i] == '*')
        return "'*' width is not supported";
    if (!readNumber(f, i, s.width))
        return "width too large";
    if (i < f.size() && f[i] == '.') {
        ++i;
        if (i < f.size() && f[i] == '*')
            return "'*' precision is not supported";
        if (!readNumber(f, i, s.precision))
            return "precision too large";
    }
    if (i < f.size()) {
        switch (f[i]) {
            case 'h':
                ++i;
                s.length = Length::Short;
                if (i < f.size() && f[i] == 'h')
                    ++i, s.length = Length::Char;
                break;
            case 'l':
                ++i;
                s.length = Length::Long;
                if (i < f.size() && f[i] == 'l')
                    ++i, s.length = Length::LongLong;
                break;
            // j, z and t are all treated as 64-bit, the same as ll.
            case 'j':
            case 'z':
            case 't':
                ++i;
                s.length = Length::LongLong;
                break;
            case 'L':
                ++i;
                s.length = Length::LongDouble;
                break;
            default:
                break;
        }
    }
    if (i >= f.size())
        return "conversion is incomplete";
    s.conversion = f[i++];
    switch (s.conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (s.length == Length::LongDouble)
                return "unsupported length modifier";
            return nullptr;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (s.length == Length::Char || s.length == Length::Short ||
                s.length == Length::LongLong) {
                return "unsupported length modifier";
            }
            return nullptr;
        case 'c':
        case 's':
            if (s.length != Length::Default)
                return "wide characters are not supported";
            return nullptr;
        case 'n':
            return "%n is not allowed";
        case 'p':
            return "%p is not supported";
        default:
            return "unknown conversion";
    }
}

// The conversion rebuilt from parsed parts only, so nothing of the caller's text reaches printf.
std::string rebuilt(const Spec& s, const char* length) {
    std::string out = "%" + s.flags;
    if (s.width >= 0)
        out += std::to_string(s.width);
    if (s.precision >= 0)
        out += "." + std::to_string(s.precision);
    out += length;
    out.push_back(s.conversion);
    return out;
}

template <class T>
void appendPrintf(std::string& out, const std::string& conversion, T value) {
    // snprintf follows the thread's locale, which could print 1,5 for 1.5; the destructor restores
    // the old locale on every return.
    detail::ScopedCLocale cLocale;
    char small[128];
    int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
    if (n < 0)
        return;
    // n leaves out the closing null, so 127 characters still fit in small and 128 need the second
    // pass.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), conversion.c_str(), value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

void appendText(std::string& out, const Spec& s, std::string_view text) {
    // Ends the text at its first null, as printf does for %s; a null character given to %c thus
    // yields only its padding.
    auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    if (s.precision >= 0 && text.size() > static_cast<std::size_t>(s.precision)) {
        text = text.substr(0, static_cast<std::size_t>(s.precision));
    }
    // For "%-5s" and "ab" pad is 3, placed after the text; the test before the subtraction keeps
    // the unsigned result from wrapping.
    std::size_t pad = s.width > 0 && static_cast<std::size_t>(s.width) > text.size()
                          ? static_cast<std::size_t>(s.width) - text.size()
                          : 0;
    bool left = s.flags.find('-') != std::string::npos;
    if (!left)
        out.append(pad, ' ');
    out.append(text);
    if (left)
        out.append(pad, ' ');
}

// Renders one well-formed conversion; returns an error text when the argument does not fit.
const char* render(std::string& out, const Spec& s, const FormatArg& a) {
    using K = FormatArg::Kind;
    const bool integral = a.kind() == K::Signed || a.kind() == K::Unsigned || a.kind() == K::Char;
    switch (s.conversion) {
        case 's':
            if (a.kind() != K::Text)
                return "argument for %s is not a text";
            appendText(out, s, a.text());
            return nullptr;
        case 'c': {
            if (!integral)
                return "argument for %c is not a character";
            char c = static_cast<char>(a.integer());
            appendText(out, s, std::string_view(&c, 1));
            return nullptr;
        }
        case 'd':
        case 'i': {
            if (!integral)
                return "argument for an integer conversion is not an integer";
            // The value is cut to the size its length names, with l counted as 32 bits: 300 under
            // %hhd prints 44, and 4294967295 under %d prints -1.
            int64_t v = a.integer();
            switch (s.length) {
                case Length::Char:
                    v = static_cast<signed char>(v);
                    break;
                case Length::Short:
                    v = static_cast<int16_t>(v);
                    break;
                case Length::LongLong:
                    break;
                default:
                    v = static_cast<int32_t>(v);
                    break;
            }
            // After the cut each integer is passed as long long with ll, so the type and the
            // conversion always agree.
            appendPrintf(out, rebuilt(s, "ll"), static_cast<long long>(v));
            return nullptr;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            if (!integral)
                return "argument for an integer conversion is not an integer";
            // Narrowing also removes the sign extension: -1 under %x gives ffffffff rather than
            // sixteen f's, and 255 under %hhu.
            auto v = static_cast<uint64_t>(a.integer());
            switch (s.length) {
                case Length::Char:
                    v = static_cast<unsigned char>(v);
                    break;
                case Length::Short:
                    v = static_cast<uint16_t>(v);
                    break;
                case Length::LongLong:
                    break;
                default:
                    v = static_cast<uint32_t>(v);
                    break;
            }
            appendPrintf(out, rebuilt(s, "ll"), static_cast<unsigned long long>(v));
            return nullptr;
        }
        default:
            if (a.kind() != K::Floating)
                return "argument for a floating conversion is not a number";
            appendPrintf(out, rebuilt(s, ""), a.floating());
            return nullptr;
    }
}

}  // namespace

bool formatChecked(std::string& out, std::string_view f, std::span<const FormatArg> args,
                   std::string* err) {
    out.clear();
    const char* first = nullptr;
    std::size_t firstAt = 0;
    auto note = [&](const char* problem, std::size_t at) {
        if (!first)
            first = problem, firstAt = at;
    };
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < f.size()) {
        auto pct = f.find('%', i);
        if (pct == std::string_view::npos) {
            out.append(f.substr(i));
            break;
        }
        out.append(f.substr(i, pct - i));
        i = pct + 1;
        if (i < f.size() && f[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        Spec s;
        if (const char* bad = parseSpec(f, i, s)) {
            // The whole conversion becomes one '?', up to and with its conversion letter.
            i = f.find_first_not_of("-+ #0123456789.*hlLjzt", pct + 1);
            // For "%*d!" the search stops at d, so the text goes on with the '!'; next is not
            // moved, as no argument was used.
            i = i == std::string_view::npos ? f.size() : i + 1;
            note(bad, pct);
            out.push_back('?');
            continue;
        }
        if (next >= args.size()) {
            note("missing argument", pct);
            out.push_back('?');
            continue;
        }
        // The argument counts as used even if it does not fit, which keeps later conversions
        // paired with their own arguments.
        if (const char* bad = render(out, s, args[next++])) {
            note(bad, pct);
            out.push_back('?');
        }
    }
    // Extra arguments are an error although the text is complete; the offset is the end of the
    // format.
    if (next < args.size())
        note("more arguments than conversions", f.size());
    // err is left untouched on success. "a%d" without arguments gives "missing argument at offset
    // 1".
    if (first && err)
        *err = std::string(first) + " at offset " + std::to_string(firstAt);
    return first == nullptr;
}

// Returns false at the first malformed conversion, with the ones before it still in the list.
bool conversionSequence(std::string_view f, std::vector<std::string>* conversions) {
    conversions->clear();
    std::size_t i = 0;
    while ((i = f.find('%', i)) != std::string_view::npos) {
        ++i;
        if (i < f.size() && f[i] == '%') {
            ++i;
            continue;
        }
        Spec s;
        if (parseSpec(f, i, s))
            return false;
        static constexpr const char* kLength[] = {"hh", "h", "", "l", "ll", "L"};
        // The length is part of the entry but flags, width and precision are not: "%-5ld" gives
        // "ld", and "%zu" gives "llu".
        conversions->push_back(std::string(kLength[static_cast<int>(s.length)]) + s.conversion);
    }
    return true;
}

void setFormatErrorHook(FormatErrorHook hook) noexcept {
    gHook.store(hook);
}

std::string formatArgs(std::string_view f, std::initializer_list<FormatArg> args) {
    std::string out, err;
    if (!formatChecked(out, f, std::span<const FormatArg>(args.begin(), args.size()), &err)) {
        // The hook is loaded once, so the pointer tested is the one called.
        if (FormatErrorHook hook = gHook.load())
            hook(f, err);
    }
    return out;
}

}  // namespace platform::base
