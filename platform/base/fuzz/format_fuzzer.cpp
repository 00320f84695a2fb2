// Fuzzes the checked formatter with any format against a fixed set of arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/format.h"

using platform::base::FormatArg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view carries its own length: the input may hold NUL bytes and has no terminator.
    std::string_view format(reinterpret_cast<const char*>(data), size);
    // Mixed kinds with extremes: 2^40 does not fit 32 bits, and -1e300 in fixed notation takes 301
    // digits.
    const FormatArg args[] = {FormatArg(-1),
                              FormatArg("text"),
                              FormatArg(2.5),
                              FormatArg('c'),
                              FormatArg(uint64_t{1} << 40),
                              FormatArg(-1e300)};
    std::string out;
    // n is 0, 3, then 6, so each format meets no arguments, the first three and all six.
    for (std::size_t n = 0; n <= std::size(args); n += 3) {
        platform::base::formatChecked(out, format, std::span<const FormatArg>(args, n));
    }
    std::vector<std::string> conversions;
    platform::base::conversionSequence(format, &conversions);
    return 0;
}
