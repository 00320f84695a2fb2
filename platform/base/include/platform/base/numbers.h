// Numbers to text and text to numbers in the C locale, with 32-bit integer rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::base {

/// strtol at 32 bits: skips leading white space, takes an optional sign and, for base 16 or 0,
/// an optional "0x"; base 0 also reads a leading "0" as octal. Base is 0 or 2..36.
/// A value outside int32_t gives INT32_MIN or INT32_MAX and sets *rangeError.
/// *end receives the number of bytes used: 0 when no digits were found (the result is then 0).
/// A bad base uses nothing and gives 0.
int32_t parseInt32(std::string_view text, std::size_t* end = nullptr, int base = 10,
                   bool* rangeError = nullptr) noexcept;

/// strtoul at 32 bits: as parseInt32, but a leading '-' negates modulo 2^32 ("-1" gives
/// 0xFFFFFFFF); a magnitude above UINT32_MAX gives UINT32_MAX and sets *rangeError.
uint32_t parseUInt32(std::string_view text, std::size_t* end = nullptr, int base = 10,
                     bool* rangeError = nullptr) noexcept;

/// strtod in the C locale ('.' is the decimal point whatever the process locale is).
/// Overflow gives +-HUGE_VAL and an underflow a value near zero; both set *rangeError.
double parseDouble(std::string_view text, std::size_t* end = nullptr,
                   bool* rangeError = nullptr) noexcept;

/// Decimal text of an integer.
std::string toText(int32_t value);
std::string toText(uint32_t value);
std::string toText(int64_t value);
std::string toText(uint64_t value);

/// Shortest text that reads back as the same double, in the C locale ("0.1", "1e+300", "inf").
std::string toText(double value);

}  // namespace platform::base
