// The texts of the converter's exceptions.
#include <gtest/gtest.h>

#include "brindo/jov_exception.h"
#include "brindo/util.h"

namespace brindo {
namespace {

// The constructor takes two numbers: the exception's own, 0 here, and the library's code, which is
// turned into text. GetErrorNumber returns the first, not 9999.
TEST(ExceptionTest, LibraryFailureReadsMessageColonLibraryTextAndTag) {
    // 9999 is a code the library has no text for.
    CBdoException e(0, 9999, CUtil::FormatId(134, "/x/Types"));
    EXPECT_EQ(e.GetText(), "Failure closing VESK catalog /x/Types: Unknown error DRF#-1 [BDO]");
    EXPECT_EQ(e.GetComponentCode(), 19u);
    EXPECT_EQ(e.GetErrorNumber(), 0);
}

TEST(ExceptionTest, KnownLibraryCodeGivesItsText) {
    CBdoException e(0, 4, "Failure");
    EXPECT_EQ(e.GetText(), "Failure: Item not found. [BDO]");
}

TEST(ExceptionTest, TextsByNumberAndDefaults) {
    struct Case {
        const char* name;
        // Held by value as the base class, so a derived exception is copied down to it and its
        // text and tag must not depend on the derived type.
        CJovException e;
        const char* text;
    };
    // A number other than 0 is added to the tag, also a negative one: -2 gives [BDO#-2]. Number 0
    // leaves the bare tag.
    const Case cases[] = {
        {"never set", CBdoException(), "uninitialized [BDO]"},
        {"with number", CBdoException(5, std::string("Bad")), "Bad [BDO#5]"},
        {"negative number", CBdoException(-2, std::string("Bad")), "Bad [BDO#-2]"},
        {"other component", CJovException(3), "uninitialized [???]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.e.GetText(), c.text);
    }
}

// Five bytes hold four characters and the terminating zero, so "abcdef" becomes "abcd". The help
// value stays as it was, and a null buffer of size 0 is accepted.
TEST(ExceptionTest, GetErrorMessageCutsToBufferAndStillSucceeds) {
    CBdoException e(0, std::string("abcdef"));
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    unsigned help = 77;
    EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof buffer, &help));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(help, 77u);
    EXPECT_TRUE(e.GetErrorMessage(nullptr, 0));
}

TEST(ExceptionTest, ReportErrorShowsFullTextWithGivenType) {
    CBdoException e(0, std::string("Broken"));
    std::string shown;
    int shownType = -1;
    const int answer = e.ReportError(
        [&](const std::string& text, const std::string&, int type) {
            shown = text;
            shownType = type;
            return kIdOk;
        },
        kMbIconExclamation, 1234);
    EXPECT_EQ(answer, kIdOk);
    EXPECT_EQ(shown, "Broken [BDO]");
    EXPECT_EQ(shownType, kMbIconExclamation);
}

}  // namespace
}  // namespace brindo
