// Fails any test in which the model formats a text whose arguments do not fit its conversions.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/base/format.h"

namespace {

void failOnFormatError(std::string_view format, std::string_view problem) {
    ADD_FAILURE() << "format \"" << format << "\": " << problem;
}

class FormatChecks : public ::testing::Environment {
public:
    void SetUp() override { platform::base::setFormatErrorHook(&failOnFormatError); }
    void TearDown() override { platform::base::setFormatErrorHook(nullptr); }
};

const auto* const kFormatChecks = ::testing::AddGlobalTestEnvironment(new FormatChecks);

}  // namespace
