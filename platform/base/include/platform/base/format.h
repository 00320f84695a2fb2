// Checked printf-style formatting of table texts: every conversion is matched to its argument.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::base {

/// One argument of a formatted text. Integers keep their signedness, text is borrowed.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Floating, Text, Char };

    FormatArg(char c) noexcept : kind_(Kind::Char), i_(static_cast<unsigned char>(c)) {}
    template <std::signed_integral T>
    FormatArg(T v) noexcept : kind_(Kind::Signed), i_(static_cast<int64_t>(v)) {}
    template <std::unsigned_integral T>
    FormatArg(T v) noexcept : kind_(Kind::Unsigned), i_(static_cast<int64_t>(v)) {}
    FormatArg(bool v) noexcept : kind_(Kind::Signed), i_(v ? 1 : 0) {}
    FormatArg(double v) noexcept : kind_(Kind::Floating), d_(v) {}
    FormatArg(float v) noexcept : kind_(Kind::Floating), d_(v) {}
    /// A null pointer formats as "(null)".
    FormatArg(const char* s) noexcept : kind_(Kind::Text), s_(s ? s : "(null)") {}
    FormatArg(std::string_view s) noexcept : kind_(Kind::Text), s_(s) {}
    FormatArg(const std::string& s) noexcept : kind_(Kind::Text), s_(s) {}

    Kind kind() const noexcept { return kind_; }
    int64_t integer() const noexcept { return i_; }
    double floating() const noexcept { return d_; }
    std::string_view text() const noexcept { return s_; }

private:
    Kind kind_;
    int64_t i_ = 0;
    double d_ = 0;
    std::string_view s_;
};

/// Formats like printf in the C locale, with the 32-bit rules of the original platform: %d and
/// %ld take the low 32 bits (so "%lx" of -1 is "ffffffff"), %lld and %llx take 64 bits, %hd 16,
/// %hhd 8. Accepted: flags "-+ #0", a width and a precision of at most 4096 written as digits,
/// the length modifiers hh h l ll j z t (j z t as 64 bits) and L (floating), the conversions d i u
/// o x X c s f F e E g G a A and "%%". A text argument is used up to its first NUL byte.
///
/// A conversion that is malformed or unsupported (%n, %p, '*', wide texts), whose argument is
/// missing or of another class (text for a number, a number for %s, an integer for %f), renders
/// as "?". Arguments left over are an error too. Returns false on any such error and, when err is
/// given, describes the first one. out receives the text in every case.
bool formatChecked(std::string& out, std::string_view format, std::span<const FormatArg> args,
                   std::string* err = nullptr);

/// The conversions of a format in order, each as its length modifier and letter ("s", "ld",
/// "02X" loses its flags, width and precision and gives "X"); "%%" is none. False when a
/// conversion is one that formatChecked refuses (%n, %p, '*', unknown or incomplete ones).
bool conversionSequence(std::string_view format, std::vector<std::string>* conversions);

/// Called with the format and the description of the first error whenever format() meets one.
/// Tests install a hook that fails the test; the default does nothing. Null restores it.
using FormatErrorHook = void (*)(std::string_view format, std::string_view problem);
void setFormatErrorHook(FormatErrorHook hook) noexcept;

/// formatChecked that reports errors to the hook and returns the text.
std::string formatArgs(std::string_view format, std::initializer_list<FormatArg> args);

template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
    return formatArgs(fmt, {FormatArg(args)...});
}

}  // namespace platform::base
