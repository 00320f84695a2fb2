// Printf-style text formatting that checks each argument against its conversion.
#include "quirram/model/format_text.h"

#include <cstdio>
#include <cstring>

#include "c_locale.h"

namespace quirram {

// Turns a printf-style format and a list of typed arguments into text, going by the kind stored in
// each argument rather than trusting the format. FormatTextV parses each conversion, takes
// arguments from left to right and builds a new specification for snprintf, or pads text itself
// through appendText. The accessors here convert between number kinds, and answer 0 for an
// argument that is not a number. Integers are cut to the width the format names before printing. A
// conversion that does not suit its argument is copied to the output as written.
int64_t FormatArg::asSigned() const {
    switch (kind_) {
        case Kind::kSigned:
            return i_;
        case Kind::kUnsigned:
            return static_cast<int64_t>(u_);
        case Kind::kFloat:
            // Out-of-range values would be undefined in a plain cast.
            if (!(f_ > -9.2e18 && f_ < 9.2e18)) {
                // The test is written as a negated range so that NaN, which fails both
                // comparisons, also ends here.
                return 0;
            }
            return static_cast<int64_t>(f_);
        default:
            return 0;
    }
}

// Negative integers wrap, so -1 becomes the value with all 64 bits set. Floats go through asSigned
// first, so they share its range limit and lose their fraction: -1.5 becomes -1 and then wraps the
// same way.
uint64_t FormatArg::asUnsigned() const {
    switch (kind_) {
        case Kind::kUnsigned:
            return u_;
        case Kind::kSigned:
            return static_cast<uint64_t>(i_);
        case Kind::kFloat:
            return static_cast<uint64_t>(asSigned());
        default:
            return 0;
    }
}

// Integers beyond 2^53 may be rounded, since a double cannot hold them all exactly.
double FormatArg::asFloat() const {
    switch (kind_) {
        case Kind::kFloat:
            return f_;
        case Kind::kSigned:
            return static_cast<double>(i_);
        case Kind::kUnsigned:
            return static_cast<double>(u_);
        default:
            return 0;
    }
}

namespace {

enum class Width { k8, k16, k32, k64 };

bool isFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Runs snprintf on one conversion; spec holds flags, width and precision without length.
template <typename T>
void appendPrintf(std::string& out, const std::string& spec, T value) {
    // Keeps the decimal point a "." whatever the process locale is. The previous locale returns
    // when this function ends.
    ScopedCLocale cLocale;
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, spec.c_str(), value);
    if (n < 0) {
        return;
    }
    // snprintf answers the full length needed even when the buffer is too small, so a larger n
    // means the text was cut and must be printed again.
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    // The extra byte is for the terminating null, which is not appended: a 600-character result
    // needs 601 bytes here and adds 600 to the output.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

// Keeps the low bits and reads them as signed: 300 at 8 bits becomes 44, and 255 becomes -1.
int64_t truncateSigned(int64_t v, Width w) {
    switch (w) {
        case Width::k8:
            return static_cast<int8_t>(v);
        case Width::k16:
            return static_cast<int16_t>(v);
        case Width::k32:
            return static_cast<int32_t>(v);
        default:
            return v;
    }
}

// Keeps the low bits and drops the rest, so a wrapped -1 at 16 bits becomes 65535.
uint64_t truncateUnsigned(uint64_t v, Width w) {
    switch (w) {
        case Width::k8:
            return static_cast<uint8_t>(v);
        case Width::k16:
            return static_cast<uint16_t>(v);
        case Width::k32:
            return static_cast<uint32_t>(v);
        default:
            return v;
    }
}

// Appends a text with printf's width, precision and "-" flag.
void appendText(std::string& out, std::string_view text, bool left, int width, int precision) {
    // A negative precision means no limit. The cut counts bytes, not characters.
    if (precision >= 0 && static_cast<size_t>(precision) < text.size()) {
        text = text.substr(0, static_cast<size_t>(precision));
    }
    // Comparing before subtracting keeps the unsigned difference from wrapping when the text is
    // wider than the field. Width 5 with "abc" gives a pad of 2.
    size_t pad = width > 0 && static_cast<size_t>(width) > text.size()
                     ? static_cast<size_t>(width) - text.size()
                     : 0;
    if (!left) {
        out.append(pad, ' ');
    }
    out.append(text);
    if (left) {
        out.append(pad, ' ');
    }
}

}  // namespace

// Arguments are used up in order through next, and surplus ones are ignored. A conversion that
// runs out of arguments is copied as written instead of failing the whole call.
std::string FormatTextV(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    size_t next = 0;
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // Remembers where the "%" stands so the conversion can be copied unchanged if it cannot be
        // carried out.
        const size_t start = i++;
        if (i < n && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string flags;
        while (i < n && isFlag(format[i])) {
            flags += format[i++];
        }
        // Width and precision may come from arguments ("*"); missing ones count as absent.
        int width = -1;
        bool widthFromArg = false;
        if (i < n && format[i] == '*') {
            widthFromArg = true;
            ++i;
        } else {
            int w = 0;
            bool any = false;
            while (i < n && isDigit(format[i])) {
                // Stops taking in digits once the value reaches 100000, which prevents int
                // overflow: 1234567 stays at 123456. The remaining digits are still skipped.
                w = w < 100000 ? w * 10 + (format[i] - '0') : w;
                any = true;
                ++i;
            }
            if (any) {
                width = w;
            }
        }
        int precision = -1;
        bool precisionFromArg = false;
        if (i < n && format[i] == '.') {
            ++i;
            // A "." without digits means precision 0, which differs from the -1 of no precision at
            // all.
            precision = 0;
            if (i < n && format[i] == '*') {
                precisionFromArg = true;
                ++i;
            } else {
                while (i < n && isDigit(format[i])) {
                    precision = precision < 100000 ? precision * 10 + (format[i] - '0') : precision;
                    ++i;
                }
            }
        }
        Width length = Width::k32;
        // Longer prefixes are tested before shorter ones, or "ll" would be read as "l" and "hh" as
        // "h". Near the end of the format substr just returns fewer characters, so the comparison
        // fails harmlessly.
        if (format.substr(i, 3) == "I64") {
            length = Width::k64;
            i += 3;
        } else if (format.substr(i, 3) == "I32") {
            i += 3;
        } else if (format.substr(i, 2) == "ll") {
            length = Width::k64;
            i += 2;
        } else if (format.substr(i, 2) == "hh") {
            length = Width::k8;
            i += 2;
        } else if (i < n && format[i] == 'h') {
            length = Width::k16;
            ++i;
        } else if (i < n && (format[i] == 'l' || format[i] == 'z' || format[i] == 't')) {
            // These leave the width at 32 bits, so "%ld" prints the low 32 bits of its argument.
            ++i;
        } else if (i < n && (format[i] == 'L' || format[i] == 'j' || format[i] == 'q')) {
            length = Width::k64;
            ++i;
        }
        // The format ended inside a conversion, as in "50%". The rest is shown as it is, and no
        // argument has been taken for it.
        if (i >= n) {
            out.append(format.substr(start));
            break;
        }
        const char conv = format[i++];
        const std::string_view whole = format.substr(start, i - start);

        // Arguments for "*" are taken in the order width, precision, value, so this block must
        // stay ahead of the next one.
        if (widthFromArg) {
            if (next >= args.size()) {
                out.append(whole);
                continue;
            }
            int64_t w = args[next++].asSigned();
            // A negative width means left alignment, as in printf: -8 adds the "-" flag and
            // becomes width 8.
            if (w < 0) {
                flags += '-';
                w = -w;
            }
            width = static_cast<int>(w > 100000 ? 100000 : w);
        }
        if (precisionFromArg) {
            if (next >= args.size()) {
                out.append(whole);
                continue;
            }
            int64_t p = args[next++].asSigned();
            // A negative precision argument counts as no precision.
            precision = p < 0 ? -1 : static_cast<int>(p > 100000 ? 100000 : p);
        }
        // Rebuilt from the parsed parts without the length, because the integer cases add "ll" to
        // match the 64-bit value they pass. "%-5hd" becomes "%-5lld", with the value already cut
        // to 16 bits.
        std::string spec = "%" + flags;
        if (width >= 0) {
            spec += std::to_string(width);
        }
        if (precision >= 0) {
            spec += "." + std::to_string(precision);
        }
        const bool left = flags.find('-') != std::string::npos;

        const bool known = std::strchr("diuoxXcsfFeEgGaAp", conv) != nullptr;
        if (!known || next >= args.size()) {
            // "%n", unknown conversions and missing arguments are shown, never acted on.
            out.append(whole);
            continue;
        }
        // From here the argument is used up even if its kind does not fit, so later conversions
        // keep their places: "%d %s" with the texts "a" and "b" gives "%d b".
        const FormatArg& arg = args[next++];
        switch (conv) {
            case 'd':
            case 'i':
                if (arg.kind() == FormatArg::Kind::kText) {
                    out.append(whole);
                    break;
                }
                // Cutting first gives 4294967295 as -1 under "%d", while "%I64d" prints it in
                // full.
                appendPrintf(out, spec + "lld",
                             static_cast<long long>(truncateSigned(arg.asSigned(), length)));
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                if (arg.kind() == FormatArg::Kind::kText) {
                    out.append(whole);
                    break;
                }
                appendPrintf(
                    out, spec + "ll" + conv,
                    static_cast<unsigned long long>(truncateUnsigned(arg.asUnsigned(), length)));
                break;
            case 'p':
                if (arg.kind() == FormatArg::Kind::kText) {
                    out.append(whole);
                    break;
                }
                // Ignores the flags, width and precision given: 255 prints as 000000FF, or with 16
                // digits under a 64-bit length. The value is not cut, so a large one can exceed 8
                // digits.
                appendPrintf(out, "%0" + std::to_string(length == Width::k64 ? 16 : 8) + "llX",
                             static_cast<unsigned long long>(arg.asUnsigned()));
                break;
            case 'c':
                if (arg.kind() == FormatArg::Kind::kText) {
                    out.append(whole);
                    break;
                }
                // Only the low byte counts, so 321 prints "A" like 65. Precision is passed as -1
                // so that "%.0c" does not drop the character.
                appendText(out, std::string(1, static_cast<char>(arg.asUnsigned() & 0xFF)), left,
                           width, -1);
                break;
            case 's':
                if (arg.kind() == FormatArg::Kind::kText) {
                    appendText(out, arg.text(), left, width, precision);
                } else if (arg.kind() == FormatArg::Kind::kFloat) {
                    // Prints up to 14 significant digits and leaves out the flags, width and
                    // precision of the "%s".
                    appendPrintf(out, "%.14G", arg.asFloat());
                } else if (arg.kind() == FormatArg::Kind::kSigned) {
                    // Width applies but precision does not, so "%.2s" with 12345 prints all five
                    // digits instead of a wrong number.
                    appendText(out, std::to_string(arg.asSigned()), left, width, -1);
                } else {
                    appendText(out, std::to_string(arg.asUnsigned()), left, width, -1);
                }
                break;
            default:  // floating conversions
                if (arg.kind() == FormatArg::Kind::kText) {
                    out.append(whole);
                    break;
                }
                // Integer arguments are accepted too and converted first: "%.1f" with 3 prints
                // 3.0. Any length prefix has been dropped, as the value is always passed as a
                // double.
                appendPrintf(out, spec + conv, arg.asFloat());
                break;
        }
    }
    return out;
}

}  // namespace quirram
