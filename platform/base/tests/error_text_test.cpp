// The system's message for an error number.
#include "platform/base/error_text.h"

#include <cerrno>
#include <clocale>

#include <gtest/gtest.h>

namespace {

using platform::base::systemErrorText;

TEST(SystemErrorText, OneEnglishLineEvenUnderAnotherLocale) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {ENOTDIR, "Not a directory"},
        {123456, "Unknown error 123456"},
    };
    // A German locale, where the machine has one, must not translate the texts.
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old != nullptr ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(systemErrorText(c.code), c.text);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
