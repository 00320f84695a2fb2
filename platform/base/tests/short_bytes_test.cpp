// Tests of the short-text copy and comparison.
#include "platform/base/short_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::base {
namespace {

constexpr char kSource[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// Every length around the boundaries of the loads: exactly the bytes given are copied, none
// before or after them.
TEST(ShortBytes, CopiesExactlyTheBytes) {
    for (size_t n = 0; n <= 24; ++n) {
        SCOPED_TRACE(n);
        std::string to(32, '.');
        copyShort(to.data() + 2, kSource + 1, n);
        const std::string expected = ".." + std::string(kSource + 1, n) + std::string(30 - n, '.');
        EXPECT_EQ(to, expected);
    }
}

// A difference at any one position of any length is found, and equal bytes compare equal.
TEST(ShortBytes, FindsADifferenceAnywhere) {
    for (size_t n = 0; n <= 24; ++n) {
        SCOPED_TRACE(n);
        const std::string a(kSource, n);
        EXPECT_TRUE(equalShort(a.data(), kSource, n));
        for (size_t at = 0; at < n; ++at) {
            std::string b = a;
            b[at] = '#';
            EXPECT_FALSE(equalShort(a.data(), b.data(), n)) << "difference at " << at;
        }
    }
}

}  // namespace
}  // namespace platform::base
