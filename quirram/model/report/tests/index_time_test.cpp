// Tests of the index page's time text: English names and C-locale digits whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "quirram/model/report/index_page.h"

namespace {

TEST(IndexTime, EnglishNamesInAnyLocale) {
    struct Case {
        std::time_t time;
        const char* text;
    };
    const Case cases[] = {
        {0, "Thu Jan 01 00:00:00 1970"},
        {1766046660, "Thu Dec 18 08:31:00 2025"},
        {951782400, "Tue Feb 29 00:00:00 2000"},
    };
    std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, locale) == nullptr) {
            continue;  // not generated on this machine
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.text);
            EXPECT_EQ(quirram::FormatIndexTime(c.time), c.text);
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
