// Enumerations and their selection; functional profiles and their members.
#include <cstring>

#include "support.h"

using namespace dorvan_test;

// Selecting an enumeration stores the choice on the file handle; the member calls that follow take
// no enumeration index and read from that choice.
TEST(Enum, SelectThenReadMembersInStoredOrder) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    // The header buffer has no length argument of its own. The length passed for the name limits
    // both, so header must be at least as large as the size given in len.
    char name[127], header[127];
    uint32_t len = sizeof name;
    uint32_t count = 0;
    ASSERT_EQ(VeskSelectEnumSet(f.h(), 2, name, &len, header, &count), VESK_OK);
    EXPECT_STREQ(name, "hvac_t");
    EXPECT_STREQ(header, "hvac_t.h");
    EXPECT_EQ(count, 6u);
    // The count is asked for a second time through its own call, which must agree with the one
    // that the selection returned.
    uint16_t members = 0;
    ASSERT_EQ(VeskGetEnumMemberCount(f.h(), &members), VESK_OK);
    EXPECT_EQ(members, 6);
    struct Row {
        int8_t value;
        const char* name;
        uint32_t comment;
    };
    // Listed in the order the file stores them. The third number is the index that the member's
    // comment text is expected to have.
    const Row rows[] = {{-1, "HVAC_NUL", 72}, {0, "HVAC_AUTO", 73}, {1, "HVAC_HEAT", 74},
                        {2, "HVAC_COOL", 75}, {3, "HVAC_FAN", 76},  {4, "HVAC_OFF", 77}};
    // Member indexes start at 1 and the table at 0, hence rows[i - 1] below.
    for (uint16_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        int8_t value = 0;
        // Starts at 9 so that the expected 0 can only come from the call.
        uint8_t cs = 9;
        uint32_t ci = 0;
        // The length is passed by address, so it is set back to the full buffer size before each
        // call.
        len = sizeof name;
        ASSERT_EQ(VeskGetEnumMemberByIndex(f.h(), i, &value, name, &len, &cs, &ci), VESK_OK);
        EXPECT_EQ(value, rows[i - 1].value);
        EXPECT_STREQ(name, rows[i - 1].name);
        EXPECT_EQ(cs, 0);
        EXPECT_EQ(ci, rows[i - 1].comment);
    }
    // Index 0 and, below, index 7 lie just outside the valid range of 1 to 6. The output pointers
    // are all null, so only the result code counts.
    EXPECT_EQ(VeskGetEnumMemberByIndex(f.h(), 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_NOT_FOUND);
    EXPECT_EQ(VeskGetEnumMemberByIndex(f.h(), 7, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_NOT_FOUND);
}

// Looks members up by value in the selected enumeration, with values both inside and outside the
// 8-bit range.
TEST(Enum, MemberByValue) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    uint16_t index = 0;
    ASSERT_EQ(VeskSelectEnumSetByTag(f.h(), "unit_system_t", &index), VESK_OK);
    EXPECT_EQ(index, 6);
    // The value is 32 bits wide, although members are 8-bit, so that out-of-range values can be
    // asked for. Cut to 8 bits, 256 would become 0 and wrongly answer US_SI; it has to be
    // compared, or refused, at full width.
    struct Row {
        int32_t value;
        VeskErrorCode rc;
        const char* name;
    };
    // Two members share the value 0: the first one answers.
    const Row rows[] = {{0, VESK_OK, "US_SI"},
                        {1, VESK_OK, "US_IMPERIAL"},
                        {2, VESK_ERR_NOT_FOUND, ""},
                        {-129, VESK_ERR_NOT_FOUND, ""},
                        {256, VESK_ERR_NOT_FOUND, ""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        char name[260] = "";
        uint32_t len = sizeof name;
        EXPECT_EQ(VeskGetEnumMember(f.h(), r.value, name, &len, nullptr, nullptr), r.rc);
        // The name is compared only after success; the empty names in the failing rows are just
        // fillers.
        if (r.rc == VESK_OK) {
            EXPECT_STREQ(name, r.name);
        }
    }
}

TEST(Enum, MemberByValueOverTheWholeRange) {
    // Members at both ends of the range and either side of each 64-value boundary, one value
    // twice: every value asked answers its first member, and every other value none.
    Scratch s;
    // The members are stored out of numeric order, and -1 appears first as NUL and later as AGAIN,
    // so a lookup that sorted them or kept the last duplicate would give a different answer.
    const std::string path =
        s.write("edge.typ",
                "<types version=\"2.0\"><head pid=\"8000000000000000\" scope=\"0\" "
                "stamp=\"2025-03-14 09:30:00\"/><enumset idx=\"1\" name=\"edge_t\">"
                "<m v=\"127\" name=\"TOP\"/><m v=\"-128\" name=\"BOTTOM\"/>"
                "<m v=\"-1\" name=\"NUL\"/><m v=\"63\" name=\"LOW\"/><m v=\"64\" name=\"HIGH\"/>"
                "<m v=\"-65\" name=\"MINUS\"/><m v=\"-1\" name=\"AGAIN\"/></enumset></types>");
    File f(path, VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    ASSERT_EQ(VeskSelectEnumSet(f.h(), 1, nullptr, nullptr, nullptr, nullptr), VESK_OK);
    // Six pairs for seven stored members: AGAIN is left out because NUL comes first and must be
    // the one that answers for -1.
    const std::pair<int32_t, const char*> members[] = {
        {127, "TOP"}, {-128, "BOTTOM"}, {-1, "NUL"}, {63, "LOW"}, {64, "HIGH"}, {-65, "MINUS"}};
    // Runs past both ends of the 8-bit range on purpose. For example, 255 cut to 8 bits would be
    // -1 and 191 would be -65, both of which are members, yet each must be reported as not found.
    for (int32_t value = -300; value <= 300; ++value) {
        SCOPED_TRACE(value);
        // Stays null when no member has this value, and then decides which result code is
        // expected. The values in the table differ, so at most one entry can match.
        const char* expected = nullptr;
        for (const auto& [v, name] : members)
            if (v == value)
                expected = name;
        char name[32] = "";
        uint32_t len = sizeof name;
        ASSERT_EQ(VeskGetEnumMember(f.h(), value, name, &len, nullptr, nullptr),
                  expected ? VESK_OK : VESK_ERR_NOT_FOUND);
        if (expected) {
            EXPECT_STREQ(name, expected);
        }
    }
}

// Follows the selection through its states: none at first, then set on one handle, then cleared by
// a select that fails.
TEST(Enum, SelectionBelongsToTheHandleAndAFailedSelectClearsIt) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    // A second handle on the same file, used below to show that a selection made through one
    // handle is not seen through the other.
    File other(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    // An arbitrary start value that shows whether a failing call writes to its output.
    uint16_t count = 77;
    EXPECT_EQ(VeskGetEnumMemberCount(f.h(), &count), VESK_ERR_NOT_SELECTED);
    EXPECT_EQ(count, 77);  // untouched on failure
    ASSERT_EQ(VeskSelectEnumSet(f.h(), 1, nullptr, nullptr, nullptr, nullptr), VESK_OK);
    EXPECT_EQ(VeskGetEnumMemberCount(f.h(), &count), VESK_OK);
    EXPECT_EQ(count, 3);
    // The other handle has had nothing selected, although f has a selection at this point.
    EXPECT_EQ(VeskGetEnumMemberCount(other.h(), &count), VESK_ERR_NOT_SELECTED);
    // The deleted enumeration cannot be selected, and the earlier selection is gone.
    EXPECT_EQ(VeskSelectEnumSet(f.h(), 4, nullptr, nullptr, nullptr, nullptr), VESK_ERR_NOT_FOUND);
    // Asking for a member now gives "not selected" and not "not found": the failed select above
    // did not leave enumeration 1 in place.
    EXPECT_EQ(VeskGetEnumMember(f.h(), 0, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_NOT_SELECTED);
    EXPECT_EQ(VeskSelectEnumSetByTag(f.h(), "retired_t", nullptr), VESK_ERR_NOT_FOUND);
    // Tags are compared with regard to case, since hvac_t exists in this file and HVAC_T is not
    // found.
    EXPECT_EQ(VeskSelectEnumSetByTag(f.h(), "HVAC_T", nullptr), VESK_ERR_NOT_FOUND);
    File fpt(sample("standard/stdtypes.fpt"), VESK_FILE_FPT);
    // A file of the wrong kind has its own code, so a caller can tell it from an index that does
    // not exist.
    EXPECT_EQ(VeskSelectEnumSet(fpt.h(), 1, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WRONG_FILE_TYPE);
}

TEST(Enum, HeaderTextIsCutToTheNameBufferWithoutFailing) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    // "occupancy_t" fits 12 bytes exactly; its header "occupancy_t.h" does not and is cut.
    char name[12], header[32];
    // The 12 bytes hold the 11 characters of the name and the closing NUL. The header is held to
    // the same 12 although its own buffer has 32, which is why ".h" is missing below.
    uint32_t len = sizeof name;
    ASSERT_EQ(VeskSelectEnumSet(f.h(), 5, name, &len, header, nullptr), VESK_OK);
    EXPECT_STREQ(name, "occupancy_t");
    EXPECT_STREQ(header, "occupancy_t");
    len = 4;
    // With 4 bytes there is room for three characters and the NUL. Here the name itself does not
    // fit, and unlike a shortened header this is reported; the part that fits is still written.
    EXPECT_EQ(VeskSelectEnumSet(f.h(), 5, name, &len, nullptr, nullptr), VESK_ERR_TRUNCATED);
    EXPECT_STREQ(name, "occ");
}

// Reaches profiles by index, by key and by name, and checks that the three ways agree on details
// and on misses.
TEST(Profile, ByIndexKeyAndName) {
    File f(sample("standard/stdtypes.fpt"), VESK_FILE_FPT);
    ASSERT_EQ(f.rc(), VESK_OK);
    uint16_t key = 0;
    char name[127];
    uint32_t len = sizeof name;
    uint8_t ns = 9, cs = 9, nvA = 0, nvB = 0, cpA = 0, cpB = 0, principal = 0;
    uint32_t ni = 0, ci = 0;
    ASSERT_EQ(VeskGetFPT(f.h(), 3, &key, name, &len, &ns, &ni, &cs, &ci, &nvA, &nvB, &cpA, &cpB,
                         &principal),
              VESK_OK);
    EXPECT_EQ(key, 3);
    EXPECT_STREQ(name, "SFPT_tempSensor");
    EXPECT_EQ(ni, 102u);
    EXPECT_EQ(ci, 103u);
    // The member counts come in pairs, and members are numbered across both. This profile has 1 +
    // 1 network variables and 1 + 2 properties, which is why the member tests below find no
    // network variable 3 and no property 4.
    EXPECT_EQ(nvA, 1);
    EXPECT_EQ(nvB, 1);
    EXPECT_EQ(cpA, 1);
    EXPECT_EQ(cpB, 2);
    EXPECT_EQ(principal, 1);

    uint16_t index = 0;
    len = sizeof name;
    // A lookup by key returns the index, where the lookup by index returned the key.
    ASSERT_EQ(VeskGetFPTByKey(f.h(), 4, &index, name, &len, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, &principal),
              VESK_OK);
    EXPECT_EQ(index, 4);
    EXPECT_STREQ(name, "SFPT_switch");
    EXPECT_EQ(principal, 2);
    // A lookup by name returns both index and key. Outputs the caller does not want may be passed
    // as null.
    ASSERT_EQ(VeskGetFPTByName(f.h(), "SFPT_meter", &index, &key, nullptr, nullptr, nullptr,
                               nullptr, &nvA, &nvB, &cpA, &cpB, nullptr),
              VESK_OK);
    EXPECT_EQ(index, 8);
    EXPECT_EQ(key, 8);
    EXPECT_EQ(nvA, 1);
    EXPECT_EQ(nvB, 2);
    EXPECT_EQ(cpA, 0);
    EXPECT_EQ(cpB, 1);

    struct Row {
        const char* name;
        VeskErrorCode rc;
    };
    // The calls run while this table is being filled, and the loop below only compares the stored
    // codes. A deleted profile and one that never existed must give the same answer, whichever way
    // they are looked up.
    const Row misses[] = {
        {"deleted by index",
         VeskGetFPT(f.h(), 6, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"deleted by key",
         VeskGetFPTByKey(f.h(), 6, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"deleted by name",
         VeskGetFPTByName(f.h(), "SFPT_retired", nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"no such index", VeskGetFPT(f.h(), 9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"no such key",
         VeskGetFPTByKey(f.h(), 999, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"inherit of a deleted profile", VeskGetFPTInherit(f.h(), 6, nullptr)},
    };
    for (const Row& r : misses) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.rc, VESK_ERR_NOT_FOUND);
    }
}

// Reads each flag from one profile where it is set and one where it is not, so a call that
// returned a constant would fail.
TEST(Profile, InheritAndObsoleteFlags) {
    File std_(sample("standard/stdtypes.fpt"), VESK_FILE_FPT);
    File hollen(sample("hollen/hollen.fpt"), VESK_FILE_FPT);
    // Starts outside 0 and 1. After that, each expected value differs from the one left by the
    // call before, so a call that wrote nothing would be noticed.
    uint8_t flag = 9;
    ASSERT_EQ(VeskGetFPTObsolete(std_.h(), 7, &flag), VESK_OK);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(VeskGetFPTObsolete(std_.h(), 3, &flag), VESK_OK);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(VeskGetFPTInherit(hollen.h(), 3, &flag), VESK_OK);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(VeskGetFPTInherit(hollen.h(), 1, &flag), VESK_OK);
    EXPECT_EQ(flag, 0);
    File types(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    EXPECT_EQ(VeskGetFPTInherit(types.h(), 1, &flag), VESK_ERR_WRONG_FILE_TYPE);
}

// Checks each member through three calls: the basic one for name and type, one for the member
// number, and the extended one for flags, length and value bytes.
TEST(Profile, NetworkVariableMembers) {
    File f(sample("standard/stdtypes.fpt"), VESK_FILE_FPT);
    // The position in the profile and the member number are separate values: nvoRaw is the second
    // member of profile 3 but carries the number 4.
    struct Row {
        uint16_t profile, member;
        const char* name;
        int32_t mandatory;
        uint8_t typeScope;
        uint16_t typeIndex;
        uint16_t number;
        uint8_t flags;
        uint16_t length;
    };
    const Row rows[] = {
        {3, 1, "nvoTemp", 1, 0, 2, 1, 0x20, 0},   // output, acknowledged
        {3, 2, "nvoRaw", 0, 0, 3, 4, 0x48, 2},    // polled, unacknowledged, own number
        {4, 1, "nviValue", 1, 0, 6, 1, 0x80, 0},  // input
        {4, 2, "nvoValue", 1, 0, 6, 2, 0x10, 0},  // unacknowledged-repeated
        {2, 1, "nvoValue", 1, 0, 0, 1, 0x00, 0},  // no type
    };
    for (const Row& r : rows) {
        // The trace holds the profile as well as the name, because nvoValue occurs in both profile
        // 4 and profile 2.
        SCOPED_TRACE(std::to_string(r.profile) + "/" + r.name);
        char name[63];
        uint32_t len = sizeof name;
        // These start values differ from what every row expects, so an output that was not written
        // fails the comparison.
        int32_t mandatory = 9;
        uint8_t ts = 9;
        uint16_t ti = 9, number = 0, length = 9;
        ASSERT_EQ(VeskGetFPTNV(f.h(), r.profile, r.member, name, &len, &mandatory, nullptr, nullptr,
                               nullptr, nullptr, &ts, &ti, nullptr, nullptr, nullptr, nullptr),
                  VESK_OK);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(mandatory, r.mandatory);
        EXPECT_EQ(ts, r.typeScope);
        EXPECT_EQ(ti, r.typeIndex);
        ASSERT_EQ(VeskGetFPTNVMemberNumber(f.h(), r.profile, r.member, &number), VESK_OK);
        EXPECT_EQ(number, r.number);
        uint8_t flags = 0;
        // Null from the start, because a member without stored values is expected to leave min
        // null, and the clean-up below frees whatever is not null.
        VeskByteArray min = nullptr, max = nullptr, inv = nullptr;
        ASSERT_EQ(
            VeskGetFPTNVEx(f.h(), r.profile, r.member, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, &flags, &length, &min, &max, &inv),
            VESK_OK);
        EXPECT_EQ(flags, r.flags);
        EXPECT_EQ(length, r.length);
        // The minimum bytes are present exactly when the length is above zero, as for nvoRaw with
        // length 2.
        EXPECT_EQ(min != nullptr, r.length > 0);
        // Guarded because only a member with stored values has bytes to look at; its length of 2
        // makes elements 0 and 1 valid.
        if (max) {
            EXPECT_EQ(max[0], 0xFF);
            EXPECT_EQ(max[1], 0xFE);
        }
        // The arrays belong to the caller and are freed one by one, with null ones passed over.
        for (VeskByteArray a : {min, max, inv})
            if (a)
                VeskFreeByteArray(a);
    }
    // Profile 3 has two network variables, so 3 is the first index past the end. The call after it
    // tries 0, which is just below the first valid index.
    EXPECT_EQ(VeskGetFPTNV(f.h(), 3, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_NOT_FOUND);
    EXPECT_EQ(VeskGetFPTNVMemberNumber(f.h(), 3, 0, nullptr), VESK_ERR_NOT_FOUND);
}

// The counterpart for configuration properties, with the array dimensions as an extra call that
// may have nothing to report.
TEST(Profile, ConfigurationPropertyMembers) {
    File f(sample("standard/stdtypes.fpt"), VESK_FILE_FPT);
    struct Row {
        uint16_t profile, member;
        const char* name;
        uint16_t appliesTo;
        uint8_t flags;
        uint16_t length;
        VeskErrorCode dimsRc;
        uint16_t dimMin, dimMax;
    };
    // Flags add up: 0x02 alone is "modify offline", so 0x03 for cpDefaultOutput is that bit plus
    // 0x01 for "disabled". Only cpLimits is an array, with bounds 1 and 4; the other rows expect
    // VESK_ERR_NOT_FOUND from the dimensions call, with zeros as fillers.
    const Row rows[] = {
        {3, 1, "cpSendPeriod", 1, 0x02, 2, VESK_ERR_NOT_FOUND, 0, 0},  // modify offline
        {3, 2, "cpOffset", 1, 0x00, 2, VESK_ERR_NOT_FOUND, 0, 0},
        {3, 3, "cpLimits", 0, 0x00, 0, VESK_OK, 1, 4},
        {4, 1, "cpDefaultOutput", 2, 0x03, 0, VESK_ERR_NOT_FOUND, 0, 0},  // offline, disabled
        {8, 1, "cpMaxPower", 3, 0x34, 0, VESK_ERR_NOT_FOUND, 0, 0},       // device, maker, const
        {5, 1, "cpMode", 1, 0x08, 0, VESK_ERR_NOT_FOUND, 0, 0},           // reset
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        char name[63];
        uint32_t len = sizeof name;
        ASSERT_EQ(VeskGetFPTCP(f.h(), r.profile, r.member, nullptr, name, &len, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
                  VESK_OK);
        EXPECT_STREQ(name, r.name);
        // 99 is not an expected value in any row, so both outputs must have been written by the
        // call.
        uint16_t applies = 99, length = 99;
        uint8_t flags = 0;
        VeskByteArray def = nullptr;
        ASSERT_EQ(VeskGetFPTCPEx(f.h(), r.profile, r.member, &applies, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &flags,
                                 &length, &def, nullptr, nullptr, nullptr),
                  VESK_OK);
        EXPECT_EQ(applies, r.appliesTo);
        EXPECT_EQ(flags, r.flags);
        EXPECT_EQ(length, r.length);
        if (r.member == 1 && r.profile == 3) {
            // Stops the test before the next line reads through a null pointer. The expected
            // length of 2 makes def[1] the last byte.
            ASSERT_NE(def, nullptr);
            EXPECT_EQ(def[1], 0x32);
        }
        uint16_t dmin = 9, dmax = 9;
        EXPECT_EQ(VeskGetFPTCPArrayDetails(f.h(), r.profile, r.member, &dmin, &dmax, nullptr),
                  r.dimsRc);
        // Without dimensions there is nothing to compare, and the result code above has already
        // been checked.
        if (r.dimsRc == VESK_OK) {
            EXPECT_EQ(dmin, r.dimMin);
            EXPECT_EQ(dmax, r.dimMax);
        }
    }
    uint16_t number = 0;
    ASSERT_EQ(VeskGetFPTCPMemberNumber(f.h(), 3, 3, &number), VESK_OK);
    EXPECT_EQ(number, 3);
    // Profile 3 has three properties, so 3 is the last valid member and 4 the first that is
    // refused.
    EXPECT_EQ(VeskGetFPTCPMemberNumber(f.h(), 3, 4, &number), VESK_ERR_NOT_FOUND);
}
