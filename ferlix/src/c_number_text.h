// Numbers as the C library prints and reads them in the C locale, without switching locales.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ferlix {

/// Appends "%.*f" of v as the C library prints it in the C locale, with decimalPoint in place of
/// '.'. decimals is taken within 0..340 (beyond 340 no double shows another digit but zeros).
void AppendFixed(std::string& out, double v, int decimals, char decimalPoint = '.');

/// Appends "%.*g" of v the same way; precision is taken within 0..340 (0 counts as 1).
void AppendGeneral(std::string& out, double v, int precision, char decimalPoint = '.');

/// strtod in the C locale over text, which needs no terminator, with decimalPoint read as '.'
/// (the C point is read too). *used is the number of bytes read, 0 when no number was;
/// *overflow is set when the number lies beyond the double's range (the result is then
/// +-HUGE_VAL). Leading white space, a sign, hexadecimal numbers, "inf" and "nan" read as
/// strtod reads them.
double ReadDouble(std::string_view text, char decimalPoint, std::size_t* used,
                  bool* overflow = nullptr);

/// ReadDouble over a terminated text, whose length it needs only for the forms other than a
/// short plain decimal with the C point.
double ReadDoubleAt(const char* text, char decimalPoint, std::size_t* used,
                    bool* overflow = nullptr);

}  // namespace ferlix
