// Tests of the access-library errors and the version text.
#include "quirram/model/core/vesk_error.h"

#include <cstdio>
#include <string>

#include <dorvan/dorvan.h>
#include <gtest/gtest.h>

#include "quirram/model/core/version.h"

TEST(VeskError, ASystemErrorSaysTheReasonTheLibraryGivesForTheCallJustMade) {
    VeskCatalogHandle handle = 0;
    ASSERT_EQ(VeskOpenCatalog("/nonexistent/catalog", 1, &handle), VESK_ERR_SYSTEM);
    EXPECT_EQ(drf::CVeskError(VESK_ERR_SYSTEM).GetText(), "No such file or directory.");
    // Once another call has run, there is no reason left to give.
    uint8_t low = 0, high = 0;
    ASSERT_EQ(VeskSupportedFormats(3, &low, &high), VESK_OK);
    EXPECT_EQ(drf::CVeskError(VESK_ERR_SYSTEM).GetText(), "System error.");
}

TEST(VeskError, AFileRefusedForARecordNamesTheRecordTheLibraryGives) {
    const std::string path = ::testing::TempDir() + "vesk_error_record.typ";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "<types version=\"2.0\"><head pid=\"80:00:00:00:00:00:00:00\" scope=\"3\"/>\n"
            "<nvt idx=\"7\" name=\"UNVT_x\"><array n=\"2\"/></nvt></types>",
            f);
        std::fclose(f);
    }
    VeskFileHandle file = 0;
    ASSERT_EQ(VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 0, &file), VESK_ERR_TYPE_TREE);
    std::remove(path.c_str());
    EXPECT_EQ(drf::CVeskError(VESK_ERR_TYPE_TREE).GetText(),
              "Type tree error. Network variable type 7 \"UNVT_x\", line 2: in <array>, there is "
              "no element node: an array has exactly one.");
    // Another code, or any call after, has the message alone.
    EXPECT_EQ(drf::CVeskError(VESK_ERR_BAD_CHECKSUM).GetText(), "Bad checksum.");
    uint8_t low = 0, high = 0;
    ASSERT_EQ(VeskSupportedFormats(3, &low, &high), VESK_OK);
    EXPECT_EQ(drf::CVeskError(VESK_ERR_TYPE_TREE).GetText(), "Type tree error.");
}

TEST(VeskError, AWrongVersionNamesTheFileAndTheVersionTheLibraryFound) {
    const std::string path = ::testing::TempDir() + "vesk_error_version.typ";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "<types version=\"5.0\"><head pid=\"80:00:00:00:00:00:00:00\" scope=\"3\"/>"
            "</types>",
            f);
        std::fclose(f);
    }
    VeskFileHandle file = 0;
    ASSERT_EQ(VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 0, &file), VESK_ERR_WRONG_VERSION);
    std::remove(path.c_str());
    EXPECT_EQ(drf::CVeskError(VESK_ERR_WRONG_VERSION).GetText(),
              "Wrong version. The format version of " + path +
                  " is \"5.0\": this library reads versions 1 to 3.");
    uint8_t low = 0, high = 0;
    ASSERT_EQ(VeskSupportedFormats(3, &low, &high), VESK_OK);
    EXPECT_EQ(drf::CVeskError(VESK_ERR_WRONG_VERSION).GetText(), "Wrong version.");
}

TEST(VeskError, MessagesOfEveryCode) {
    const char* messages[] = {
        "No error.",
        "Bad parameter.",
        "Wrong file type.",
        "Bad checksum.",
        "Item not found.",
        "VESK_ERR_FILE_INFO",
        "System error.",
        "Truncated.",
        "Catalog is stale.",
        "Wrong version.",
        "Wrong format version.",
        "VESK_ERR_NEW",
        "Write error.",
        "Access denied.",
        "Disk full.",
        "VESK_ERR_DUPLICATE",
        "Not a VESK catalog.",
        "Not a string resource file.",
        "Not a type file.",
        "Not a functional profile file.",
        "Not a format file.",
        "Type tree error.",
        "Tree walk incomplete.",
        "Bad sequence.",
        "VESK_ERR_NOT_SELECTED",
        "No more nodes (tree walk complete).",
        "Internal error.",
        "Not implemented.",
        "String service failure.",
    };
    for (int32_t code = 0; code <= 28; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(drf::CVeskError(code).GetText(), messages[code]);
    }
    struct Unknown {
        int32_t code;
        const char* text;
    };
    const Unknown unknown[] = {
        {29, "Unknown error, code 29."},
        {-1, "Unknown error, code -1."},
        {INT32_MIN, "Unknown error, code -2147483648."},
        {1000, "Unknown error, code 1000."},
    };
    for (const Unknown& u : unknown) {
        SCOPED_TRACE(u.code);
        EXPECT_EQ(drf::CVeskError(u.code).GetText(), u.text);
    }
}

TEST(VeskError, LibraryCodesMeetTheirMessages) {
    EXPECT_EQ(drf::CVeskError(VESK_ERR_NOT_FOUND).GetText(), "Item not found.");
    EXPECT_EQ(drf::CVeskError(VESK_ERR_WALK_INCOMPLETE).GetText(), "Tree walk incomplete.");
    EXPECT_EQ(drf::CVeskError(VESK_ERR_WALK_COMPLETE).GetText(),
              "No more nodes (tree walk complete).");
    EXPECT_EQ(drf::CVeskError(VESK_ERR_STRING_SERVICE).GetText(), "String service failure.");
    // A failing call of the library, as the model sees it.
    VeskCatalogHandle catalog = 0;
    drf::CVeskError e;
    EXPECT_FALSE(e.Set(VeskOpenCatalog("/nonexistent/folder", 1, &catalog)).IsOk());
    EXPECT_GT(e.GetCode(), 0);
    EXPECT_LE(e.GetCode(), 28);  // one of the codes with a message of its own
}

TEST(VeskError, TextOutlivesTheObject) {
    std::string kept;
    {
        const drf::CVeskError last(28);
        kept = last.GetText();
    }
    EXPECT_EQ(kept, "String service failure.");
    EXPECT_EQ(drf::CVeskError(28).GetText(), "String service failure.");
    const std::string first = drf::CVeskError(40).GetText();
    const std::string second = drf::CVeskError(41).GetText();
    EXPECT_EQ(first, "Unknown error, code 40.");  // not overwritten by the next unknown code
    EXPECT_EQ(second, "Unknown error, code 41.");
}

TEST(VeskError, AcceptedCodes) {
    struct Case {
        int32_t code;
        bool ok, ok22, ok22or25;
    };
    const Case cases[] = {
        {0, true, true, true},    {22, false, true, true},   {25, false, false, true},
        {4, false, false, false}, {-1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const drf::CVeskError e(c.code);
        EXPECT_EQ(e.IsOk(), c.ok);
        EXPECT_EQ(e.IsOk(22), c.ok22);
        EXPECT_EQ(e.IsOk(22, 25), c.ok22or25);
    }
}

TEST(VeskError, SetAndTestInOneExpression) {
    drf::CVeskError e;
    EXPECT_EQ(e.GetCode(), 0);
    if (!e.Set(4).IsOk()) {
        EXPECT_EQ(static_cast<int32_t>(e), 4);
    } else {
        ADD_FAILURE() << "code 4 taken for success";
    }
    const drf::CVeskError copy(e);
    EXPECT_EQ(copy.GetCode(), 4);
}

TEST(Version, Text) {
    struct Case {
        uint32_t major, minor;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0.00"}, {4, 40, "4.40"},     {1, 5, "1.05"},
        {4, 8, "4.08"}, {10, 123, "10.123"}, {4294967295u, 4294967295u, "4294967295.4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(drf::CVersion(c.major, c.minor).GetText(), c.text);
    }
    EXPECT_EQ(drf::CVersion().GetText(), "0.00");
}

TEST(Version, SettersKeepTheTextCurrent) {
    drf::CVersion v(4, 40);
    v.SetMinor(8);
    EXPECT_EQ(v.GetText(), "4.08");
    v.SetMajor(10);
    EXPECT_EQ(v.GetText(), "10.08");
    v.Set(1, 5);
    EXPECT_EQ(v.GetText(), "1.05");
    drf::CVersion w;
    w = v;
    EXPECT_EQ(w.GetText(), "1.05");
    EXPECT_EQ(w.GetMajor(), 1u);
    EXPECT_EQ(w.GetMinor(), 5u);
    const drf::CVersion copy(w);
    EXPECT_EQ(copy.GetText(), "1.05");
}
