// Printf-style text formatting that checks each argument against its conversion.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quirram {

/// One argument of FormatText: a signed or unsigned integer, a floating value or a text.
/// Texts are borrowed and must outlive the FormatText call.
class FormatArg {
public:
    enum class Kind { kNone, kSigned, kUnsigned, kFloat, kText };

    FormatArg() = default;
    template <std::signed_integral T>
    FormatArg(T v) : kind_(Kind::kSigned), i_(v) {}
    template <std::unsigned_integral T>
    FormatArg(T v) : kind_(Kind::kUnsigned), u_(v) {}
    FormatArg(bool v) : kind_(Kind::kSigned), i_(v ? 1 : 0) {}
    FormatArg(char v) : kind_(Kind::kSigned), i_(static_cast<unsigned char>(v)) {}
    FormatArg(double v) : kind_(Kind::kFloat), f_(v) {}
    FormatArg(float v) : kind_(Kind::kFloat), f_(v) {}
    FormatArg(const char* v) : kind_(Kind::kText), s_(v ? std::string_view(v) : "(null)") {}
    FormatArg(const std::string& v) : kind_(Kind::kText), s_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::kText), s_(v) {}

    Kind kind() const { return kind_; }
    int64_t asSigned() const;
    uint64_t asUnsigned() const;
    double asFloat() const;
    std::string_view text() const { return s_; }

private:
    Kind kind_ = Kind::kNone;
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double f_ = 0;
    std::string_view s_;
};

/// Formats like the C library's printf in the C locale, with the integer widths of a 32-bit
/// Windows build: no length modifier and "l" mean 32 bits, "h" 16, "hh" 8, "ll" and "I64" 64.
/// A conversion without an argument, "%n" and a text given to a numeric conversion are written
/// as they stand in the format; a number given to "%s" is written in decimal. Never reads past
/// the arguments given.
std::string FormatTextV(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::string FormatText(std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatTextV(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace quirram
