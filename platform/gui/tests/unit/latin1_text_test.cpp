// Tests of the suite's Latin-1 texts crossing to the toolkit and back: a loss is never silent.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/gui.h"

namespace {

using namespace platform::gui;

// Takes each text from UTF-8 to wxString and on to Latin-1, where a character beyond that set
// becomes one question mark and clears the lossless flag, while utf8Of still returns the text
// whole.
TEST(Latin1Text, LossIsReportedAndUtf8CrossesWhole) {
    struct Case {
        const char* name;
        const char* utf8;
        std::string latin1;
        bool lossless;
    } cases[] = {
        {"ASCII", "price 5", "price 5", true},
        {"Latin-1", "caf\xc3\xa9 \xc2\xb5", "caf\xe9 \xb5", true},
        {"euro, quotes, omega", "5\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d \xce\xa9", "5? ?q? ?",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString text = wxString::FromUTF8(c.utf8);
        // Starts as the opposite of the expected value, so a fromWx that leaves the flag unwritten
        // fails the check.
        bool lossless = !c.lossless;
        EXPECT_EQ(fromWx(text, &lossless), c.latin1);
        EXPECT_EQ(lossless, c.lossless);
        EXPECT_EQ(utf8Of(text), c.utf8);
        if (c.lossless) {
            EXPECT_EQ(toWx(c.latin1), text);
        }
    }
}

}  // namespace
