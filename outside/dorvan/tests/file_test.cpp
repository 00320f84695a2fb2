// Opening resource files: kinds, headers, versions, item counts, validation and handles.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include "support.h"

using namespace dorvan_test;

// Each row opens one sample as one requested kind and states the exact code expected, so the
// answer depends on the pairing and not on the file alone. The same stdtypes.typ opens as
// VESK_FILE_TYPE or VESK_FILE_ANY but gives a different error for each of the other kinds. The
// mismatch codes are not uniform: a format file asked for as a type file answers
// VESK_ERR_BAD_CHECKSUM, and the catalog is refused even under VESK_FILE_ANY.
TEST(File, OpenAnswersTheKindsCode) {
    Scratch s;
    struct Row {
        std::string path;
        VeskFileType kind;
        uint32_t mode;
        VeskErrorCode rc;
    };
    // Modes 0 and 1 both open the type file, while mode 2 and kind 6 are refused as bad
    // parameters. A missing path and a path that is a directory share VESK_ERR_SYSTEM.
    const Row rows[] = {
        {sample("standard/stdtypes.typ"), VESK_FILE_TYPE, 1, VESK_OK},
        {sample("standard/stdtypes.typ"), VESK_FILE_TYPE, 0, VESK_OK},
        {sample("standard/stdtypes.typ"), VESK_FILE_ANY, 1, VESK_OK},
        {sample("standard/stdtypes.typ"), VESK_FILE_FPT, 1, VESK_ERR_NOT_FPT_FILE},
        {sample("standard/stdtypes.typ"), VESK_FILE_LANGUAGE, 1, VESK_ERR_NOT_STRING_FILE},
        {sample("standard/stdtypes.typ"), VESK_FILE_FORMAT, 1, VESK_ERR_NOT_FORMAT_FILE},
        {sample("standard/stdtypes.typ"), VESK_FILE_CATALOG, 1, VESK_ERR_WRONG_FILE_TYPE},
        {sample("standard/stdtypes.typ"), 6, 1, VESK_ERR_BAD_PARAMETER},
        {sample("standard/stdtypes.typ"), VESK_FILE_TYPE, 2, VESK_ERR_BAD_PARAMETER},
        {sample("standard/stdtypes.fpt"), VESK_FILE_TYPE, 1, VESK_ERR_NOT_TYPE_FILE},
        {sample("standard/stdtypes.fpt"), VESK_FILE_FPT, 1, VESK_OK},
        {sample("standard/stdtypes.enu"), VESK_FILE_LANGUAGE, 1, VESK_OK},
        {sample("standard/stdtypes.fmt"), VESK_FILE_FORMAT, 1, VESK_OK},
        {sample("standard/stdtypes.fmt"), VESK_FILE_ANY, 1, VESK_OK},
        {sample("standard/stdtypes.fmt"), VESK_FILE_TYPE, 1, VESK_ERR_BAD_CHECKSUM},
        {sample("vesk.cat"), VESK_FILE_ANY, 1, VESK_ERR_WRONG_FILE_TYPE},
        {sample("missing.typ"), VESK_FILE_TYPE, 1, VESK_ERR_SYSTEM},
        {sample("standard"), VESK_FILE_TYPE, 1, VESK_ERR_SYSTEM},
    };
    for (const Row& r : rows) {
        // The trace gives path and kind but not mode, so rows that differ only in mode print alike
        // when one of them fails.
        SCOPED_TRACE(r.path + " kind " + std::to_string(r.kind));
        VeskFileHandle h = 0;
        EXPECT_EQ(VeskOpenFile(r.path.c_str(), r.kind, 0, r.mode, &h), r.rc);
        // Holds the rule that a handle is non-zero exactly when the open succeeded. h starts at 0
        // for each row, so a refused open that stored a handle would show here.
        EXPECT_EQ(h != 0, r.rc == VESK_OK);
        if (h) {
            EXPECT_EQ(VeskCloseFile(h), VESK_OK);
        }
    }
    // A null output pointer and a null path are each refused as parameters, even though the other
    // arguments would be acceptable.
    EXPECT_EQ(VeskOpenFile(sample("standard/stdtypes.typ").c_str(), VESK_FILE_TYPE, 0, 0, nullptr),
              VESK_ERR_BAD_PARAMETER);
    VeskFileHandle h = 0;
    EXPECT_EQ(VeskOpenFile(nullptr, VESK_FILE_TYPE, 0, 0, &h), VESK_ERR_BAD_PARAMETER);
}

// Reads every version and time field of the standard type file and compares each with the value
// held in the sample, so changing that sample's head means changing these numbers too.
TEST(File, VersionAndTimeStamp) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    // Each variable starts with a value other than the one expected, 9 where 0 is due and 0 where
    // something else is, so an output the call leaves unwritten fails its check.
    uint8_t fmaj = 0, fmin = 9, dmin = 0, month = 0, day = 0, hour = 0, minute = 0, second = 9,
            scope = 9;
    uint16_t dmaj = 0, year = 0;
    VeskByteArray pid = nullptr;
    ASSERT_EQ(VeskGetFileVersion(f.h(), &fmaj, &fmin, &dmaj, &dmin, &year, &month, &day, &hour,
                                 &minute, &second, &scope, &pid),
              VESK_OK);
    EXPECT_EQ(fmaj, 2);
    EXPECT_EQ(fmin, 0);
    EXPECT_EQ(dmaj, 4);
    EXPECT_EQ(dmin, 20);
    EXPECT_EQ(year, 2025);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 14);
    EXPECT_EQ(hour, 9);
    EXPECT_EQ(minute, 30);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(scope, 0);
    // Must be an ASSERT: the memcmp below would otherwise read through a null pointer.
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(std::memcmp(pid, kStdPid, 8), 0);
    // The program ID is an array issued by the library, so it goes back through VeskFreeByteArray,
    // and while the file is open: after a close the same call would be refused.
    VeskFreeByteArray(pid);
    // Every output may be null.
    EXPECT_EQ(VeskGetFileVersion(f.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_OK);
}

// A format file reports scope 6 and the program ID of its set, taken from the type file beside it,
// while its own versions read 1.0 and 0.0. Its header has an empty title and zero for di and ci,
// yet the call still succeeds.
TEST(File, FormatFileTakesItsSiblingsSet) {
    File f(sample("hollen/vx200/vx200.fmt"), VESK_FILE_FORMAT);
    ASSERT_EQ(f.rc(), VESK_OK);
    uint8_t fmaj = 0, fmin = 9, dmin = 9, scope = 0, flag = 9, ds = 9, cs = 9;
    uint16_t dmaj = 9;
    uint32_t di = 9, ci = 9;
    VeskByteArray pid = nullptr;
    ASSERT_EQ(VeskGetFileVersion(f.h(), &fmaj, &fmin, &dmaj, &dmin, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, &scope, &pid),
              VESK_OK);
    EXPECT_EQ(fmaj, 1);
    EXPECT_EQ(fmin, 0);
    EXPECT_EQ(dmaj, 0);
    EXPECT_EQ(dmin, 0);
    EXPECT_EQ(scope, 6);
    EXPECT_EQ(std::memcmp(pid, kVxPid, 8), 0);
    // Starts as "x" so that the empty title expected below can only come from the call writing a
    // terminator into the buffer.
    char title[16] = "x";
    uint32_t tlen = sizeof title;
    ASSERT_EQ(VeskGetFileHdrInfo(f.h(), &flag, title, &tlen, nullptr, nullptr, nullptr, nullptr,
                                 &ds, &di, &cs, &ci),
              VESK_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_STREQ(title, "");
    EXPECT_EQ(di, 0u);
    EXPECT_EQ(ci, 0u);
    EXPECT_EQ(VeskEnableExtendedSNVTID(f.h()), VESK_OK);

    // Without a sibling type file the set is unknown: scope 0, program ID all zero.
    Scratch s;
    // A one-line format file with nothing beside it still opens; only the set information is
    // lacking.
    File lone(s.write("lone.fmt", "X: int;\n"), VESK_FILE_FORMAT);
    ASSERT_EQ(lone.rc(), VESK_OK);
    pid = nullptr;
    ASSERT_EQ(VeskGetFileVersion(lone.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, &scope, &pid),
              VESK_OK);
    const uint8_t zero[8] = {};
    // scope still held 6 from the first file, so reading 0 here proves the call wrote it and did
    // not merely leave it alone.
    EXPECT_EQ(scope, 0);
    EXPECT_EQ(std::memcmp(pid, zero, 8), 0);
}

// Covers both directions of the length arguments: each goes in as the buffer's capacity and comes
// back as the text's length without the terminator. The three texts are read in one call, then the
// first one is used to probe the limits.
TEST(File, HeaderTextsAndBuffers) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    char t1[512], t2[512], t3[512];
    uint32_t l1 = 511, l2 = 511, l3 = 511;
    uint8_t flag = 0, ds = 9, cs = 9;
    uint32_t di = 0, ci = 0;
    ASSERT_EQ(VeskGetFileHdrInfo(f.h(), &flag, t1, &l1, t2, &l2, t3, &l3, &ds, &di, &cs, &ci),
              VESK_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(t1, "Standard resource file set");
    EXPECT_EQ(l1, std::strlen(t1));
    EXPECT_STREQ(t2, "Types shared by every device");
    EXPECT_STREQ(t3, "http://types.example.invalid/standard");
    EXPECT_EQ(ds, 0);
    EXPECT_EQ(di, 1u);
    EXPECT_EQ(cs, 0);
    EXPECT_EQ(ci, 2u);

    // The capacity counts the terminating NUL: 27 bytes hold the 26 characters, 26 do not.
    const size_t n = std::strlen("Standard resource file set");
    char exact[64];
    // Capacity 27 is the smallest that holds the whole title, and the call returns 26, the length
    // without the NUL.
    uint32_t len = static_cast<uint32_t>(n + 1);
    EXPECT_EQ(VeskGetFileHdrInfo(f.h(), nullptr, exact, &len, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
              VESK_OK);
    EXPECT_EQ(len, n);
    // The length has to be set again before each call because the previous one overwrote it. With
    // capacity 26 there is room for 25 characters and the NUL, so the final "t" is lost.
    len = static_cast<uint32_t>(n);
    EXPECT_EQ(VeskGetFileHdrInfo(f.h(), nullptr, exact, &len, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_TRUNCATED);
    // Truncation is an error code that still delivers a result: the buffer holds a terminated
    // prefix and the length tells how much was written, not how much was needed.
    EXPECT_EQ(len, n - 1);
    EXPECT_STREQ(exact, "Standard resource file se");
    // A null buffer with a length asks for the length; a buffer without one is refused.
    len = 3;
    EXPECT_EQ(VeskGetFileHdrInfo(f.h(), nullptr, nullptr, &len, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
              VESK_OK);
    // The 3 passed in is ignored when the buffer is null: the answer is the full 26 with VESK_OK,
    // not a truncation. Adding one to it gives the capacity for a second call.
    EXPECT_EQ(len, n);
    EXPECT_EQ(VeskGetFileHdrInfo(f.h(), nullptr, exact, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_BAD_PARAMETER);
}

// The counts are upper bounds for an index and not numbers of records. With an NVT count of 25, a
// loop runs from 1 to 25 and still has to ask at each index whether a record is there.
TEST(File, InfoCountsAreHighestIndexInUse) {
    File types(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    uint16_t nvts = 0, cpts = 0, enums = 0;
    uint8_t scope = 9, ds = 9;
    uint32_t di = 0;
    ASSERT_EQ(VeskGetTypeFileInfo(types.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, &scope, &ds, &di, nullptr,
                                  nullptr, &nvts, &cpts, &enums),
              VESK_OK);
    EXPECT_EQ(nvts, 25);  // gaps at 21, 23 and 24; 20 is deleted but counts
    EXPECT_EQ(cpts, 12);
    EXPECT_EQ(enums, 6);
    EXPECT_EQ(scope, 0);
    EXPECT_EQ(di, 1u);
    File fpt(sample("standard/stdtypes.fpt"), VESK_FILE_FPT);
    uint16_t profiles = 0;
    ASSERT_EQ(VeskGetFPTFileInfo(fpt.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &profiles),
              VESK_OK);
    // Index 8 is the highest profile, although the profile at 6 is deleted, so deleted records
    // below the top do not lower this count either.
    EXPECT_EQ(profiles, 8);
    // Each info call belongs to its kind.
    EXPECT_EQ(VeskGetTypeFileInfo(fpt.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WRONG_FILE_TYPE);
    EXPECT_EQ(VeskGetFPTFileInfo(types.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
              VESK_ERR_WRONG_FILE_TYPE);
}

// Checks the four validators with live, deleted, missing and out-of-range indexes. Since the NVT
// count is 25, index 26 is the first one past the end, and index 0 is never a record. A handle of
// the wrong kind gives VESK_ERR_WRONG_FILE_TYPE and a zero handle VESK_ERR_BAD_PARAMETER, which
// keeps both apart from VESK_ERR_NOT_FOUND.
TEST(File, ValidateAnswersZeroOnlyForLiveRecords) {
    File types(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    File fpt(sample("standard/stdtypes.fpt"), VESK_FILE_FPT);
    struct Row {
        const char* name;
        // The validators share one signature, so a plain function pointer lets a single table and
        // loop drive them all.
        VeskErrorCode (*call)(VeskFileHandle, uint16_t);
        VeskFileHandle h;
        uint16_t index;
        VeskErrorCode rc;
    };
    // The rows copy raw handles out of types and fpt, so both objects have to outlive the loop.
    const Row rows[] = {
        {"nvt live", VeskValidateNVT, types.h(), 1, VESK_OK},
        {"nvt obsolete is live", VeskValidateNVT, types.h(), 19, VESK_OK},
        {"nvt deleted", VeskValidateNVT, types.h(), 20, VESK_ERR_NOT_FOUND},
        {"nvt gap", VeskValidateNVT, types.h(), 21, VESK_ERR_NOT_FOUND},
        {"nvt zero", VeskValidateNVT, types.h(), 0, VESK_ERR_NOT_FOUND},
        {"nvt past the end", VeskValidateNVT, types.h(), 26, VESK_ERR_NOT_FOUND},
        {"cpt live", VeskValidateCPT, types.h(), 12, VESK_OK},
        {"cpt deleted", VeskValidateCPT, types.h(), 10, VESK_ERR_NOT_FOUND},
        {"enum live", VeskValidateEnumSet, types.h(), 6, VESK_OK},
        {"enum deleted", VeskValidateEnumSet, types.h(), 4, VESK_ERR_NOT_FOUND},
        {"profile live", VeskValidateFPT, fpt.h(), 8, VESK_OK},
        {"profile deleted", VeskValidateFPT, fpt.h(), 6, VESK_ERR_NOT_FOUND},
        {"profile on a type file", VeskValidateFPT, types.h(), 1, VESK_ERR_WRONG_FILE_TYPE},
        {"nvt on a profile file", VeskValidateNVT, fpt.h(), 1, VESK_ERR_WRONG_FILE_TYPE},
        {"bad handle", VeskValidateNVT, 0, 1, VESK_ERR_BAD_PARAMETER},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.call(r.h, r.index), r.rc);
    }
}

// Levels 15 to 18 are accepted, and 14 and 19, the values just outside, are refused. The loop
// begins at 16 and then drops to 15, so declaring a lower level after a higher one on the same
// handle must also succeed.
TEST(File, ExtendedTypeDeclarations) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    for (uint32_t level : {16u, 15u, 17u, 18u})
        EXPECT_EQ(VeskExtendedDataTypeAware(f.h(), level), 0);
    EXPECT_EQ(VeskExtendedDataTypeAware(f.h(), 14), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskExtendedDataTypeAware(f.h(), 19), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskEnableExtendedSNVTID(f.h()), VESK_OK);
    EXPECT_EQ(VeskEnableExtendedSNVTID(0), VESK_ERR_BAD_PARAMETER);
}

// Language, type and profile files span formats 1 to 3, catalog and format files only 1.
// VESK_FILE_ANY names no single format and is refused just as the unknown kind 6 is.
TEST(File, SupportedFormats) {
    struct Row {
        VeskFileType kind;
        VeskErrorCode rc;
        uint8_t lo, hi;
    };
    const Row rows[] = {{VESK_FILE_LANGUAGE, 0, 1, 3},
                        {VESK_FILE_TYPE, 0, 1, 3},
                        {VESK_FILE_FPT, 0, 1, 3},
                        {VESK_FILE_CATALOG, 0, 1, 1},
                        {VESK_FILE_FORMAT, 0, 1, 1},
                        {VESK_FILE_ANY, 1, 0, 0},
                        {6, 1, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        uint8_t lo = 0, hi = 0;
        EXPECT_EQ(VeskSupportedFormats(r.kind, &lo, &hi), r.rc);
        // The range is compared only after success; for a refused kind this test demands nothing
        // of lo and hi.
        if (r.rc == 0) {
            EXPECT_EQ(lo, r.lo);
            EXPECT_EQ(hi, r.hi);
        }
    }
}

// Closing a file ends the life of the handle and of every tree and array obtained through it. Each
// later use has to come back as VESK_ERR_BAD_PARAMETER instead of touching released memory.
TEST(File, ClosedHandleIsStaleAndFreesWhatItIssued) {
    VeskFileHandle h = 0;
    ASSERT_EQ(VeskOpenFile(sample("standard/stdtypes.typ").c_str(), VESK_FILE_TYPE, 0, 0, &h), 0);
    VeskTypeTree tree = 0;
    VeskByteArray def = nullptr;
    ASSERT_EQ(VeskGetNVT(h, 1, &tree), VESK_OK);
    ASSERT_EQ(VeskGetCPT(h, 1, nullptr, nullptr, nullptr, nullptr, &def, nullptr), VESK_OK);
    ASSERT_NE(def, nullptr);
    // From here on h, tree and def are stale. The test hands them only to the library and never
    // reads through def itself, which would be undefined once the array is gone.
    EXPECT_EQ(VeskCloseFile(h), VESK_OK);
    EXPECT_EQ(VeskCloseFile(h), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskValidateNVT(h, 1), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskScanTypeTree(tree, nullptr, nullptr), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskFreeTypeTree(tree), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskFreeByteArray(def), VESK_ERR_BAD_PARAMETER);
    // An array the library never issued. It stays uninitialised because only its address matters:
    // the call has to refuse a pointer it does not know.
    uint8_t unknown[8];
    EXPECT_EQ(VeskFreeByteArray(unknown), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskFreeByteArray(nullptr), VESK_ERR_BAD_PARAMETER);
}

// Ownership is tracked per handle. File 0 gives up its array early and file 2 its tree, so when
// file 1 closes, the live items of the others are one tree and one array. Both must still be
// freeable afterwards, while everything from file 1 and everything already freed is refused.
TEST(File, ClosingOneHandleLeavesWhatOthersIssued) {
    // Three open files, each with a tree and an array; one array freed and one tree freed
    // early. Closing the middle file takes only what it issued.
    struct Issued {
        VeskFileHandle h = 0;
        VeskTypeTree tree = 0;
        VeskByteArray def = nullptr;
    };
    Issued files[3];
    for (Issued& f : files) {
        ASSERT_EQ(VeskOpenFile(sample("standard/stdtypes.typ").c_str(), VESK_FILE_TYPE, 0, 0, &f.h),
                  0);
        ASSERT_EQ(VeskGetNVT(f.h, 1, &f.tree), VESK_OK);
        ASSERT_EQ(VeskGetCPT(f.h, 1, nullptr, nullptr, nullptr, nullptr, &f.def, nullptr), VESK_OK);
    }
    EXPECT_EQ(VeskFreeByteArray(files[0].def), VESK_OK);
    EXPECT_EQ(VeskFreeTypeTree(files[2].tree), VESK_OK);
    // No new tree or array is requested after this point. A fresh allocation could be given the
    // address of a freed array, and the stale pointer would then look like a live one.
    EXPECT_EQ(VeskCloseFile(files[1].h), VESK_OK);
    EXPECT_EQ(VeskScanTypeTree(files[1].tree, nullptr, nullptr), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskFreeByteArray(files[1].def), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskFreeByteArray(files[0].def), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskFreeTypeTree(files[0].tree), VESK_OK);
    EXPECT_EQ(VeskFreeByteArray(files[2].def), VESK_OK);
    EXPECT_EQ(VeskFreeTypeTree(files[2].tree), VESK_ERR_BAD_PARAMETER);
    // Only the outer two handles remain; the middle one was closed above and a second close would
    // be refused.
    for (int i : {0, 2}) {
        EXPECT_EQ(VeskCloseFile(files[i].h), VESK_OK);
    }
}

TEST(File, TextsComeOutAsCodePageBytes) {
    // The files hold UTF-8; callers keep 8-bit code-page strings, and look names up in them.
    Scratch s;
    // When editing these literals, remember that a hex escape swallows every hex digit after it: a
    // letter from a to f directly behind one needs the string split there. In the title, C3 B6, C3
    // 9F and C3 A9 become the single bytes F6, DF and E9, and the three-byte snowman becomes one
    // question mark.
    File f(s.write("u.typ", typesDoc("<nvt idx=\"1\" name=\"UNVT_gr\xC3\xBC\xC3\x9F\"><struct>"
                                     "<uchar name=\"h\xC3\xB6he\"/><ulong name=\"\xE2\x82\xAC\"/>"
                                     "</struct></nvt>",
                                     "2.0",
                                     "<head pid=\"8000000000000000\" scope=\"0\" "
                                     "title=\"Gr\xC3\xB6\xC3\x9F\xC3\xA9 \xE2\x98\x83\"/>")),
           VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    char title[64];
    uint32_t len = sizeof title;
    ASSERT_EQ(VeskGetFileHdrInfo(f.h(), nullptr, title, &len, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
              VESK_OK);
    EXPECT_STREQ(title, "Gr\xF6\xDF\xE9 ?");  // the snowman has no place in the code page
    VeskTypeTree t = 0;
    uint16_t index = 0;
    // The lookup takes the name in code-page bytes, FC DF, although the file spells it C3 BC C3
    // 9F, so the comparison must happen after conversion or on converted names.
    ASSERT_EQ(VeskGetNVTByName(f.h(), "UNVT_gr\xFC\xDF", &index, &t), VESK_OK);
    EXPECT_EQ(index, 1);
    // Finding the node sets the position for the reads that follow: the first read returns the
    // found field and moves on, so the second returns its neighbour. Both fill in the name while
    // answering VESK_ERR_WALK_INCOMPLETE, so that code does not mean the read failed.
    ASSERT_EQ(VeskFindTypeTreeNode(t, 0, "h\xF6he"), VESK_OK);
    char name[16];
    len = sizeof name;
    ASSERT_EQ(VeskReadTypeTreeNode(t, nullptr, nullptr, nullptr, name, &len, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WALK_INCOMPLETE);
    EXPECT_STREQ(name, "h\xF6he");
    // Set again because len serves as the capacity going in and may have been replaced by a length
    // coming out.
    len = sizeof name;
    ASSERT_EQ(VeskReadTypeTreeNode(t, nullptr, nullptr, nullptr, name, &len, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WALK_INCOMPLETE);
    EXPECT_STREQ(name, "\x80");  // the euro sign's place in Windows-1252
    VeskFreeTypeTree(t);
}

TEST(File, HeadStampSpellings) {
    // The written form and every other spelling the scanner takes read alike; anything left
    // over or out of range refuses the head.
    struct Row {
        const char* stamp;
        VeskErrorCode rc;
        unsigned year, month, day, hour, minute, second;
    };
    // The accepted rows show what is lenient: missing zero padding, a leading space, and any
    // amount of space between day and hour, even none. "2024-03-0507:08:09" splits into day 05 and
    // hour 07, so a day takes at most two digits. In "20240-03-05" the year stops after four
    // digits and the left-over 0 stands where the dash is due. Trailing text is refused, even a
    // single space. Second 60 passes and 61 does not.
    const Row rows[] = {
        {"2024-03-05 07:08:09", VESK_OK, 2024, 3, 5, 7, 8, 9},
        {"0001-12-31 23:59:60", VESK_OK, 1, 12, 31, 23, 59, 60},
        {"2024-3-5 7:8:9", VESK_OK, 2024, 3, 5, 7, 8, 9},
        {" 2024-03-05  07:08:09", VESK_OK, 2024, 3, 5, 7, 8, 9},
        {"2024-03-0507:08:09", VESK_OK, 2024, 3, 5, 7, 8, 9},
        {"2024-03-05 07:08:09 ", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"2024-03-05 07:08:09x", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"2024-03-05T07:08:09", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"2024-03-05 07:08", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"2024-00-05 07:08:09", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"2024-03-32 07:08:09", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"2024-03-05 24:08:09", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"2024-03-05 07:60:09", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"2024-03-05 07:08:61", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"20240-03-05 07:08:09", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
        {"", VESK_ERR_FILE_INFO, 0, 0, 0, 0, 0, 0},
    };
    Scratch s;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("stamp \"") + r.stamp + "\"");
        // Every row rewrites the same t.typ, so the test also depends on an open reading the
        // current bytes and not those of the row before.
        const std::string path = s.write(
            "t.typ", typesDoc("", "2.0",
                              std::string("<head pid=\"80:00:00:00:00:00:00:00\" scope=\"0\" "
                                          "stamp=\"") +
                                  r.stamp + "\"/>"));
        File f(path, VESK_FILE_TYPE);
        ASSERT_EQ(f.rc(), r.rc);
        // A refused head yields no open file, so there are no fields to compare.
        if (r.rc != VESK_OK) {
            continue;
        }
        uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
        uint16_t year = 0;
        ASSERT_EQ(VeskGetFileVersion(f.h(), nullptr, nullptr, nullptr, nullptr, &year, &month, &day,
                                     &hour, &minute, &second, nullptr, nullptr),
                  VESK_OK);
        EXPECT_EQ(year, r.year);
        EXPECT_EQ(month, r.month);
        EXPECT_EQ(day, r.day);
        EXPECT_EQ(hour, r.hour);
        EXPECT_EQ(minute, r.minute);
        EXPECT_EQ(second, r.second);
    }
}

// Every row holds the document's single record at a chosen index, so the count tells which content
// was read: index 1 gives 1 and index 3 gives 3. The broken row in the middle must not be answered
// from the good content before it, nor may its failure stick to the good one after it.
TEST(File, ReopeningSeesTheBytesOnDiskNow) {
    // Each step rewrites the one file (the first two with bodies of the same length) and opens it
    // again; an open must never answer from an older reading of the same path.
    Scratch s;
    const std::string one = typesDoc("<nvt idx=\"1\" name=\"UNVT_aa\"><struct/></nvt>");
    const std::string two = typesDoc("<nvt idx=\"3\" name=\"UNVT_bb\"><struct/></nvt>");
    // Guards the setup: with different lengths the file size alone would reveal the change, and
    // the harder case would go untested.
    ASSERT_EQ(one.size(), two.size());
    struct Row {
        std::string content;
        VeskErrorCode rc;
        uint16_t nvts;
    };
    const Row rows[] = {
        {one, VESK_OK, 1}, {one, VESK_OK, 1}, {two, VESK_OK, 3}, {"<types", VESK_ERR_TRUNCATED, 0},
        {one, VESK_OK, 1},
    };
    for (const Row& r : rows) {
        const std::string path = s.write("t.typ", r.content);
        VeskFileHandle h = 0;
        VeskErrorCode rc = VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 1, &h);
        // Compares only success against failure and prints the actual code on a mismatch; the
        // particular error named in the row is not demanded here.
        EXPECT_EQ(rc == VESK_OK, r.rc == VESK_OK) << rc;
        if (rc != VESK_OK) {
            continue;
        }
        uint16_t nvts = 0;
        EXPECT_EQ(VeskGetTypeFileInfo(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &nvts, nullptr, nullptr),
                  VESK_OK);
        EXPECT_EQ(nvts, r.nvts);
        EXPECT_EQ(VeskCloseFile(h), VESK_OK);
    }
}

namespace {

// Returns the highest NVT index in use, which the tests below use as a fingerprint of the content
// that was read. The check inside is an EXPECT, so if the call fails the test is marked failed but
// goes on with whatever nvts holds, normally 0.
uint16_t nvtCount(VeskFileHandle h) {
    uint16_t nvts = 0;
    EXPECT_EQ(VeskGetTypeFileInfo(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &nvts, nullptr, nullptr),
              VESK_OK);
    return nvts;
}

// Returns the year of the file's time stamp. For the documents written by the tests below it
// follows the file's modification time, which is how a change of time alone becomes visible.
uint16_t fileYear(VeskFileHandle h) {
    uint16_t year = 0;
    EXPECT_EQ(VeskGetFileVersion(h, nullptr, nullptr, nullptr, nullptr, &year, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_OK);
    return year;
}

// Sets access and modification time to noon on 15 June of the given year. tm_year counts from 1900
// and tm_mon from 0, so 2001 is stored as 101 and June as 5. A date in mid-year keeps the year the
// same whatever time zone it is read in. The function returns void because ASSERT_EQ needs that,
// and a failure there leaves only this helper, not the calling test.
void setModified(const std::string& path, int year) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 12;
    const struct timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(File, ReopeningALongUnchangedFileSeesEveryLaterChange) {
    // A file that has stood unchanged for a while is opened, then changed so that its length
    // stays the same; each change must show at the next open.
    const std::string one = typesDoc("<nvt idx=\"1\" name=\"UNVT_aa\"><struct/></nvt>");
    const std::string two = typesDoc("<nvt idx=\"3\" name=\"UNVT_bb\"><struct/></nvt>");
    ASSERT_EQ(one.size(), two.size());
    struct Row {
        const char* name;
        // Makes the row's change, given the scratch directory and the path of the file already
        // opened once.
        std::function<void(const Scratch&, const std::string&)> change;
        uint16_t nvts;
        // Zero means the year is not checked; only the row that moves the time expects a
        // particular one.
        uint16_t year;
    };
    const Row rows[] = {
        {"rewritten in place", [&](const Scratch& s, const std::string&) { s.write("t.typ", two); },
         3, 0},
        {"replaced by a rename",
         [&](const Scratch& s, const std::string& path) {
             // The rename puts a different file of equal length at the old path, so whatever was
             // remembered about the first file no longer describes what the path leads to.
             std::filesystem::rename(s.write("new.typ", two), path);
         },
         3, 0},
        {"only its time moved",
         [&](const Scratch&, const std::string& path) { setModified(path, 2011); }, 1, 2011},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scratch s;
        const std::string path = s.write("t.typ", one);
        setModified(path, 2001);
        // Setting an old modification time is itself a fresh change to the file's status, and
        // utimensat cannot set that status time back. The pause lets it age as well, so the file
        // looks settled by either time when it is first opened.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        {
            // The inner block ends this File before the change is made, so the later open starts
            // with no object of this test still using the old content.
            File f(path, VESK_FILE_TYPE);
            ASSERT_EQ(f.rc(), VESK_OK);
            EXPECT_EQ(nvtCount(f.h()), 1);
            EXPECT_EQ(fileYear(f.h()), 2001);
        }
        r.change(s, path);
        File f(path, VESK_FILE_TYPE);
        ASSERT_EQ(f.rc(), VESK_OK);
        EXPECT_EQ(nvtCount(f.h()), r.nvts);
        if (r.year != 0) {
            EXPECT_EQ(fileYear(f.h()), r.year);
        }
    }
}

// Content read earlier from a settled file must not stand in for a file that is gone. Removal and
// then a directory under the same name are both tried, and both must give the system error.
TEST(File, ALongUnchangedFileThatGoesIsNotOpenedFromMemory) {
    Scratch s;
    const std::string path =
        s.write("t.typ", typesDoc("<nvt idx=\"1\" name=\"UNVT_aa\"><struct/></nvt>"));
    setModified(path, 2001);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    {
        File f(path, VESK_FILE_TYPE);
        ASSERT_EQ(f.rc(), VESK_OK);
    }
    std::filesystem::remove(path);
    File gone(path, VESK_FILE_TYPE);
    EXPECT_EQ(gone.rc(), VESK_ERR_SYSTEM);
    // Now the path exists again, so finding something there is not enough: it has to be a file
    // that can be read.
    std::filesystem::create_directory(path);
    File folder(path, VESK_FILE_TYPE);
    EXPECT_EQ(folder.rc(), VESK_ERR_SYSTEM);
}

TEST(File, ReopeningByAnySpellingSeesEveryLaterChange) {
    // A settled file opened by a spelling other than its own path, then replaced: the next open
    // by the same spelling, and the first by its own path, must read the new bytes.
    const std::string one = typesDoc("<nvt idx=\"1\" name=\"UNVT_aa\"><struct/></nvt>");
    const std::string two = typesDoc("<nvt idx=\"3\" name=\"UNVT_bb\"><struct/></nvt>");
    ASSERT_EQ(one.size(), two.size());
    struct Row {
        const char* name;
        std::function<std::string(const Scratch&)> spelling;
    };
    // Backslashes and a different letter case both have to lead to the same t.typ, even on a file
    // system that would itself treat them as other names.
    const Row rows[] = {
        {"as written", [](const Scratch& s) { return s / "t.typ"; }},
        {"with backslashes", [](const Scratch& s) { return s.path() + "\\t.typ"; }},
        {"in other case", [](const Scratch& s) { return s / "T.TYP"; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scratch s;
        const std::string path = s.write("t.typ", one);
        setModified(path, 2001);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        const std::string spelled = r.spelling(s);
        // Two opens in a row: the first has to find the file by this spelling, and the second
        // could be answered from what the first one learned. Both must see index 1 before the file
        // is replaced.
        for (int i = 0; i < 2; ++i) {
            File f(spelled, VESK_FILE_TYPE);
            ASSERT_EQ(f.rc(), VESK_OK);
            EXPECT_EQ(nvtCount(f.h()), 1);
        }
        std::filesystem::rename(s.write("new.typ", two), path);
        File again(spelled, VESK_FILE_TYPE);
        ASSERT_EQ(again.rc(), VESK_OK);
        EXPECT_EQ(nvtCount(again.h()), 3);
        // The file's own path is opened last, after the other spelling has read the new content,
        // so neither spelling may lead back to the old bytes. In the first row the two spellings
        // name the file in the same way.
        File own(path, VESK_FILE_TYPE);
        ASSERT_EQ(own.rc(), VESK_OK);
        EXPECT_EQ(nvtCount(own.h()), 3);
    }
}

// Each file gets its own record index, 1, 2 and 4, so a count reveals at once if one path was
// answered with the content of another.
TEST(File, AFirstOpenReadsTheFileWhateverWasOpenedBefore) {
    // Paths never opened before, beside and in place of ones that were: each first open reads
    // the disk, and a missing one fails.
    Scratch s;
    const std::string a =
        s.write("a.typ", typesDoc("<nvt idx=\"1\" name=\"UNVT_aa\"><struct/></nvt>"));
    {
        File f(a, VESK_FILE_TYPE);
        ASSERT_EQ(f.rc(), VESK_OK);
        EXPECT_EQ(nvtCount(f.h()), 1);
    }
    const std::string b =
        s.write("b.typ", typesDoc("<nvt idx=\"2\" name=\"UNVT_bb\"><struct/></nvt>"));
    File fb(b, VESK_FILE_TYPE);
    ASSERT_EQ(fb.rc(), VESK_OK);
    EXPECT_EQ(nvtCount(fb.h()), 2);
    File missing(s / "c.typ", VESK_FILE_TYPE);
    EXPECT_NE(missing.rc(), VESK_OK);
    // The same path failed to open just before; now that the file exists, the earlier failure must
    // not be repeated.
    s.write("c.typ", typesDoc("<nvt idx=\"4\" name=\"UNVT_cc\"><struct/></nvt>"));
    File fc(s / "c.typ", VESK_FILE_TYPE);
    ASSERT_EQ(fc.rc(), VESK_OK);
    EXPECT_EQ(nvtCount(fc.h()), 4);
    // The same bytes as a file read before, under a new name.
    std::filesystem::copy_file(a, s / "d.typ");
    File fd(s / "d.typ", VESK_FILE_TYPE);
    ASSERT_EQ(fd.rc(), VESK_OK);
    // The copy holds the record of a.typ, so 1 is right here whether or not equal content is
    // shared between paths.
    EXPECT_EQ(nvtCount(fd.h()), 1);
}

TEST(File, ALargeFileReadsWhole) {
    // Far beyond one read block, and an empty file, which reads nothing.
    Scratch s;
    std::string body;
    // Each entry takes at least 44 bytes, so 3000 of them come to more than 132,000 and clear the
    // 100,000 demanded below.
    for (int i = 1; i <= 3000; ++i)
        body += "<nvt idx=\"" + std::to_string(i) + "\" name=\"UNVT_n" + std::to_string(i) +
                "\"><struct/></nvt>\n";
    const std::string path = s.write("big.typ", typesDoc(body));
    ASSERT_GT(fs::file_size(path), 100000u);
    File f(path, VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    // The count is the highest index, and the highest index sits in the last entry, so 3000 shows
    // that the reading reached the end of the body.
    EXPECT_EQ(nvtCount(f.h()), 3000);
    File empty(s.write("empty.typ", ""), VESK_FILE_TYPE);
    EXPECT_EQ(empty.rc(), VESK_ERR_TRUNCATED);
}
