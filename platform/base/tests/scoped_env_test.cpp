// An environment variable set for a scope gets its earlier value, or none, back.
#include "platform/base/scoped_env.h"

#include <gtest/gtest.h>

namespace platform::base {
namespace {

TEST(ScopedEnv, RestoresTheEarlierValueOrNone) {
    ::unsetenv("SCOPED_ENV_TEST");
    {
        ScopedEnv outer("SCOPED_ENV_TEST", "outer");
        {
            ScopedEnv inner("SCOPED_ENV_TEST", "inner");
            EXPECT_STREQ(std::getenv("SCOPED_ENV_TEST"), "inner");
        }
        EXPECT_STREQ(std::getenv("SCOPED_ENV_TEST"), "outer");
    }
    EXPECT_EQ(std::getenv("SCOPED_ENV_TEST"), nullptr);
}

TEST(ScopedEnv, AnEmptyEarlierValueStaysSet) {
    ::setenv("SCOPED_ENV_TEST", "", 1);
    { ScopedEnv scoped("SCOPED_ENV_TEST", "x"); }
    ASSERT_NE(std::getenv("SCOPED_ENV_TEST"), nullptr);
    EXPECT_STREQ(std::getenv("SCOPED_ENV_TEST"), "");
    ::unsetenv("SCOPED_ENV_TEST");
}

}  // namespace
}  // namespace platform::base
