// Records found by name in files of thousands of records: the live one of the lowest index.
#include <string>

#include "support.h"

using namespace dorvan_test;

namespace {

// Writes documents of thousands of records to a scratch folder, opens them through the library and
// asks for records by name. One document holds three kinds of type records, the other holds
// profiles. Three helpers give the type lookups one signature, so a table can run them by function
// pointer; each returns the index found and hands the error code back through a pointer. Every
// generated name is looked up first, then the duplicates, deleted records and near misses.
constexpr int kRecords = 5000;

std::string typeFile() {
    std::string body;
    for (int n = 1; n <= kRecords; ++n) {
        const std::string i = std::to_string(n);
        body += "<nvt idx=\"" + i + "\" name=\"UNVT_t" + i + "\"><ulong/></nvt>";
        body += "<cpt idx=\"" + i + "\" name=\"UCPT_c" + i + "\"><ulong/></cpt>";
        body += "<enumset idx=\"" + i + "\" name=\"e" + i + "_t\"><m v=\"0\" name=\"E" + i +
                "\"/></enumset>";
    }
    // One name thrice: deleted at the lowest index, then live twice.
    for (int n = kRecords + 1; n <= kRecords + 3; ++n) {
        const std::string i = std::to_string(n);
        // Only 5001 gets the attribute, while 5002 and 5003 stay live, so a right lookup passes
        // over the first match and stops at 5002, not at 5003.
        const std::string deleted = n == kRecords + 1 ? " deleted=\"1\"" : "";
        body += "<nvt idx=\"" + i + "\" name=\"UNVT_dup\"" + deleted + "><ulong/></nvt>";
        body += "<cpt idx=\"" + i + "\" name=\"UCPT_dup\"" + deleted + "><ulong/></cpt>";
        body += "<enumset idx=\"" + i + "\" name=\"dup_t\"" + deleted +
                "><m v=\"0\" name=\"D\"/></enumset>";
    }
    // A name only deleted records carry.
    const std::string gone = std::to_string(kRecords + 4);
    body += "<nvt idx=\"" + gone + "\" name=\"UNVT_gone\" deleted=\"1\"><ulong/></nvt>";
    return typesDoc(body);
}

// The index starts at 0, which no record here uses, so a failed lookup that writes nothing returns
// 0, as the table of cases expects.
uint16_t nvtIndex(const File& f, const char* name, VeskErrorCode* rc) {
    uint16_t index = 0;
    *rc = VeskGetNVTByName(f.h(), name, &index, nullptr);
    return index;
}

uint16_t cptIndex(const File& f, const char* name, VeskErrorCode* rc) {
    uint16_t index = 0;
    *rc =
        VeskGetCPTByName(f.h(), name, &index, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return index;
}

uint16_t enumIndex(const File& f, const char* name, VeskErrorCode* rc) {
    uint16_t index = 0;
    *rc = VeskSelectEnumSetByTag(f.h(), name, &index);
    return index;
}

TEST(RecordNames, EachNameFindsTheLiveRecordOfTheLowestIndex) {
    Scratch s;
    File f(s.write("big.typ", typeFile()), VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    VeskErrorCode rc = 0;
    for (int n = 1; n <= kRecords; ++n) {
        const std::string i = std::to_string(n);
        // The assertion ends the test at the first wrong index, which spares thousands of repeated
        // failures.
        ASSERT_EQ(nvtIndex(f, ("UNVT_t" + i).c_str(), &rc), n);
        ASSERT_EQ(rc, VESK_OK);
        ASSERT_EQ(cptIndex(f, ("UCPT_c" + i).c_str(), &rc), n);
        ASSERT_EQ(rc, VESK_OK);
        ASSERT_EQ(enumIndex(f, ("e" + i + "_t").c_str(), &rc), n);
        ASSERT_EQ(rc, VESK_OK);
    }
    struct Case {
        const char* name;
        uint16_t (*find)(const File&, const char*, VeskErrorCode*);
        VeskErrorCode rc;
        uint16_t index;
    };
    // The misses are close to real names: "UNVT_t" is a prefix of 5000 names, "unvt_t1" differs in
    // case, "UNVT_t1" exists but as another kind, and index 5001 exists among the CPTs but is not
    // named "UCPT_c5001".
    const Case cases[] = {
        {"UNVT_dup", nvtIndex, VESK_OK, kRecords + 2},
        {"UCPT_dup", cptIndex, VESK_OK, kRecords + 2},
        {"dup_t", enumIndex, VESK_OK, kRecords + 2},
        {"UNVT_gone", nvtIndex, VESK_ERR_NOT_FOUND, 0},
        {"unvt_t1", nvtIndex, VESK_ERR_NOT_FOUND, 0},
        {"UNVT_t", nvtIndex, VESK_ERR_NOT_FOUND, 0},
        {"UCPT_c5001", cptIndex, VESK_ERR_NOT_FOUND, 0},
        {"UNVT_t1", cptIndex, VESK_ERR_NOT_FOUND, 0},
        {"", enumIndex, VESK_ERR_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.find(f, c.name, &rc), c.index);
        EXPECT_EQ(rc, c.rc);
    }
}

TEST(RecordNames, ProfilesByNameInAFileOfThousands) {
    std::string body;
    for (int n = 1; n <= kRecords; ++n) {
        const std::string i = std::to_string(n);
        body += "<fpt idx=\"" + i + "\" key=\"" + i + "\" name=\"UFPT_p" + i + "\"/>";
    }
    // A second live record with the name of record 1; the loop below still expects 1 for it, not
    // 5001.
    body += "<fpt idx=\"5001\" key=\"6001\" name=\"UFPT_p1\"/>";
    body += "<fpt idx=\"5002\" key=\"6002\" name=\"UFPT_old\" deleted=\"1\"/>";
    Scratch s;
    File f(s.write("big.fpt",
                   "<profiles version=\"2.0\"><head pid=\"80:00:00:00:00:00:00:00\" scope=\"0\" "
                   "data=\"1.00\"/>" +
                       body + "</profiles>"),
           VESK_FILE_FPT);
    ASSERT_EQ(f.rc(), VESK_OK);
    // The lambda returns a value, so it must use EXPECT: an ASSERT returns without one and would
    // not compile here.
    auto find = [&](const std::string& name, VeskErrorCode expected) {
        uint16_t profile = 0;
        EXPECT_EQ(VeskGetFPTByName(f.h(), name.c_str(), &profile, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  expected)
            << name;
        return profile;
    };
    for (int n = 1; n <= kRecords; ++n)
        ASSERT_EQ(find("UFPT_p" + std::to_string(n), VESK_OK), n);
    EXPECT_EQ(find("UFPT_old", VESK_ERR_NOT_FOUND), 0);
    EXPECT_EQ(find("UFPT_p5001", VESK_ERR_NOT_FOUND), 0);
}

}  // namespace
