// Tests of the type-tree reader: every node kind of the samples, the walk's end, malformed
// trees, failing calls and the lifetime of nodes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quirram/model/core/recording_report.h"
#include "quirram/model/types/aggregate.h"
#include "quirram/model/types/array_node.h"
#include "quirram/model/types/scalar.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type.h"
#include "quirram/model/types/type_factory.h"
#include "tree_support.h"

using quirram::CRecordingReport;
using typestest::describe;
using typestest::TypeFile;
using Line = CRecordingReport::Line;

namespace {

// A type's index in its file, with the size and the tree text expected for it. The text comes from
// describe, which prints the nodes in the order they were read, so a member out of place fails the
// comparison.
struct NodeCase {
    const char* file;
    uint16_t index;
    uint32_t size;
    const char* tree;
};

// Every node kind, with the details the library gives for it ("*" marks an array element).
const NodeCase kSampleTrees[] = {
    {"standard/stdtypes.typ", 1, 2, "SNVT_amp=k5(-32768..32767,1/-1/0)"},
    {"standard/stdtypes.typ", 2, 4, "SNVT_temp_f=float(-273.170013..9.99999968E+37)"},
    {"standard/stdtypes.typ", 3, 2, "SNVT_temp=k6(0..65534,inv=65535,1/-1/-2740)"},
    {"standard/stdtypes.typ", 4, 2, "SNVT_count=k6(0..65535)"},
    {"standard/stdtypes.typ", 5, 2, "SNVT_lev_percent=k5(-32768..32767,5/-3/0)"},
    {"standard/stdtypes.typ", 6, 2,
     "SNVT_switch_state=struct2{value=k2(0..200,5/-1/0);state=enum(0:1,-1..1)}"},
    {"standard/stdtypes.typ", 7, 7,
     "SNVT_time_stamp=struct6{year=k6(0..3000);month=k2(0..12);day=k2(0..31);hour=k2(0..23);"
     "minute=k2(0..59);second=k2(0..59)}"},
    {"standard/stdtypes.typ", 8, 31, "SNVT_str_asc=array(31,*ascii=k1(0..127))"},
    {"standard/stdtypes.typ", 9, 2,
     "SNVT_alarm_word=struct5{active=bitf(1@0,unsigned,0..1);ack=bitf(1@1,unsigned,0..1);"
     "priority=bitf(3@2,unsigned,0..7);code=bitf(3@5,signed,-4..3);kind=enum(0:3,-1..3)}"},
    {"standard/stdtypes.typ", 10, 4, "SNVT_elapsed_sec=k15(0..4294967294,inv=4294967295)"},
    {"standard/stdtypes.typ", 11, 8, "SNVT_energy_d=double(0..1000000000000000)"},
    {"standard/stdtypes.typ", 12, 8,
     "SNVT_count64=u64(0..18446744073709551614,inv=18446744073709551615)"},
    {"standard/stdtypes.typ", 13, 8,
     "SNVT_offset64=k17(-9223372036854775808..9223372036854775807)"},
    {"standard/stdtypes.typ", 14, 2,
     "SNVT_setting=union2{raw=k6(0..65535);parts=struct2{lo=k2(0..255);hi=k2(0..255)}}"},
    {"standard/stdtypes.typ", 15, 7,
     "SNVT_flow_point=struct3{flow=ref(0:22);temp=ref(0:2);trend=k3(-100..100)}"},
    {"standard/stdtypes.typ", 16, 1, "SNVT_grade=k4(0..200,5/-1/0)"},
    {"standard/stdtypes.typ", 17, 1, "SNVT_hvac_mode=enum(0:2,-1..4)"},
    {"standard/stdtypes.typ", 18, 4, "SNVT_power_s32=k13(-2147483648..2147483647,1/-1/0)"},
    {"standard/stdtypes.typ", 25, 11,
     "SNVT_reading=struct2{point=ref(0:15);age=k15(0..4294967295)}"},
    {"hollen/hollen.typ", 3, 5,
     "UNVT_pumpState=struct5{sw=ref(0:6);speed=k6(0..6000);dryRun=bitf(1@0,unsigned,0..1);"
     "overTemp=bitf(1@1,unsigned,0..1);fault=bitf(2@6,unsigned,0..3)}"},
    {"tessaro/tessaro.typ", 3, 12,
     "UNVT_sceneSet=array(4,*entry=struct2{number=k2(0..250);level=ref(0:5)})"},
};

TEST(TypeReader, ReadsEveryKindOfTheSamples) {
    for (const NodeCase& c : kSampleTrees) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.index));
        TypeFile file(typestest::samplePath(c.file));
        // A handle of 0 means the file did not open, and nothing after this line would tell why.
        ASSERT_NE(file.handle(), 0u);
        drf::CType type;
        // Set before the read, because the type passes its file name on to the root node, as the
        // last check of the loop shows.
        type.SetFileName("nvs.xml");
        std::string err;
        ASSERT_TRUE(file.readNvt(c.index, type, &err)) << err;
        // The size covers the whole type. Index 7 has a two-byte year and five single bytes, so 7.
        // Index 25 holds a reference to that file's index 15, itself 7 bytes, and a four-byte
        // number, so 11.
        EXPECT_EQ(type.GetSize(), c.size);
        EXPECT_EQ(describe(type), c.tree);
        EXPECT_EQ(type.GetRoot()->GetFileName(), "nvs.xml");
    }
}

// Counts the reader's node reads and tree releases, and can claim one structure member more
// or fail one detail call.
struct CallSpy {
    // Static, because the call table holds plain function pointers, which cannot carry an object
    // along with them.
    static inline int reads = 0;
    static inline int frees = 0;
    static inline int extraMembers = 0;
    static inline int failScalarDetails = 0;

    static VeskErrorCode readNode(VeskTypeTree t, uint32_t* kind, uint16_t* offset, uint16_t* size,
                                  char* name, uint32_t* length, uint8_t* ns, uint32_t* ni,
                                  uint8_t* cs, uint32_t* ci, uint8_t* us, uint32_t* ui) {
        // Counted before the library is asked, so reads that fail or find no more nodes count as
        // well.
        ++reads;
        return VeskReadTypeTreeNode(t, kind, offset, size, name, length, ns, ni, cs, ci, us, ui);
    }
    static VeskErrorCode freeTree(VeskTypeTree t) {
        // Counts the reader's requests. The tests that free a tree themselves call the library
        // directly and leave this count alone.
        ++frees;
        return VeskFreeTypeTree(t);
    }
    static VeskErrorCode structUnion(VeskTypeTree t, uint16_t* count) {
        VeskErrorCode rc = VeskGetStructUnionDetails(t, count);
        *count = static_cast<uint16_t>(*count + extraMembers);
        // The library's code is returned unchanged, so with extra members the reader sees a
        // successful call and a count the tree cannot satisfy.
        return rc;
    }
    static VeskErrorCode scalarDetails(VeskTypeTree t, int32_t* lo, int32_t* hi, int16_t* a,
                                       int16_t* b, int16_t* c) {
        // Any value but zero is returned as the library's code before the library is called, so
        // the reader's output variables are left unwritten.
        if (failScalarDetails != 0) {
            return failScalarDetails;
        }
        return VeskGetScalarDetails(t, lo, hi, a, b, c);
    }
};

// Puts the counting functions between the reader and the library for the length of one test. Tests
// that need no counting use the plain suite and call the library directly.
class SpiedReader : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters are static and would otherwise carry over from the test before.
        CallSpy::reads = CallSpy::frees = CallSpy::extraMembers = CallSpy::failScalarDetails = 0;
        calls_.readNode = &CallSpy::readNode;
        calls_.freeTree = &CallSpy::freeTree;
        calls_.structUnionDetails = &CallSpy::structUnion;
        calls_.scalarDetails = &CallSpy::scalarDetails;
        drf::SetTypeTreeCalls(&calls_);
    }
    // Must be undone after each test: the table is a member of the fixture and goes away with it,
    // and later tests in the same program expect the library's own calls.
    void TearDown() override { drf::SetTypeTreeCalls(nullptr); }

    drf::TypeTreeCalls calls_;
};

TEST_F(SpiedReader, ReadsOneNodePastTheTreeToEndTheWalk) {
    TypeFile file(typestest::samplePath("standard/stdtypes.typ"));
    VeskTypeTree tree = 0;
    ASSERT_EQ(VeskGetNVT(file.handle(), 7, &tree), 0);
    uint16_t size = 0;
    uint32_t nodes = 0;
    // The scan gives the number of nodes from the library itself, so the expected count of reads
    // does not come from the reader under test.
    ASSERT_EQ(VeskScanTypeTree(tree, &size, &nodes), 0);
    drf::CType type;
    // The false leaves the tree with the caller. That is why no release is counted below and the
    // test frees the tree itself.
    EXPECT_TRUE(type.Read(nullptr, file.id(), tree, false, nullptr));
    // The structure and its six members, then the read that answers "no more nodes".
    EXPECT_EQ(CallSpy::reads, static_cast<int>(nodes) + 1);
    EXPECT_EQ(CallSpy::frees, 0);
    VeskFreeTypeTree(tree);
}

TEST_F(SpiedReader, FreesTheTreeWhenAskedWhateverTheResult) {
    TypeFile file(typestest::fixturePath("malformed.typ"));
    // Index 1 fails at its root and index 4 reads to the end, so both ways out of the read are
    // covered.
    for (uint16_t index : {1, 4}) {
        SCOPED_TRACE(index);
        // Reset inside the loop so that each index has to show exactly one release of its own.
        CallSpy::frees = 0;
        VeskTypeTree tree = 0;
        // A new tree for each round, since the read below gives the last one back.
        ASSERT_EQ(VeskGetNVT(file.handle(), index, &tree), 0);
        drf::CType type;
        type.Read(nullptr, file.id(), tree, true, nullptr);
        EXPECT_EQ(CallSpy::frees, 1);
        EXPECT_EQ(VeskFreeTypeTree(tree), VESK_ERR_BAD_PARAMETER);  // already released
    }
}

// A fault comes either from the fixture file, with both settings at zero, or from the spy, which
// spoils index 4 or 5 on the way to the reader.
struct MalformedCase {
    const char* name;
    uint16_t index;
    int extraMembers;
    int failScalarDetails;
    const char* err;
    const char* tree;
};

// Each fault ends the read with the library's message; what was read stays attached, and no
// member or element is ever null.
const MalformedCase kMalformed[] = {
    {"unknown root kind", 1, 0, 0, "Reading type tree failed: Not a type file.", "(none)"},
    {"unknown member kind", 2, 0, 0, "Reading type tree failed: Not a type file.",
     "UNVT_member19=struct3{a=k2(0..255)}"},
    {"unknown element kind", 3, 0, 0, "Reading type tree failed: Not a type file.",
     "UNVT_element19=array(4,none)"},
    {"unknown kind in a nested structure", 6, 0, 0, "Reading type tree failed: Not a type file.",
     "UNVT_nested=struct2{}"},
    {"structure short of members", 4, 1, 0, "Reading type tree failed: Type tree error.",
     "UNVT_pair=struct3{a=k2(0..255);b=k2(0..255)}"},
    {"structure declaring far more members than it holds", 4, 60000, 0,
     "Reading type tree failed: Type tree error.",
     "UNVT_pair=struct60002{a=k2(0..255);b=k2(0..255)}"},
    {"failing member details", 4, 0, VESK_ERR_TYPE_TREE,
     "Reading type tree failed: Type tree error.", "UNVT_pair=struct2{}"},
    {"failing element details", 5, 0, VESK_ERR_BAD_SEQUENCE,
     "Reading type tree failed: Bad sequence.",
     "UNVT_list=array(3,*e=k6(-9223372036854775808..9223372036854775807))"},
};

TEST_F(SpiedReader, MalformedTreesFailWithTheLibraryMessage) {
    TypeFile file(typestest::fixturePath("malformed.typ"));
    ASSERT_NE(file.handle(), 0u);
    for (const MalformedCase& c : kMalformed) {
        SCOPED_TRACE(c.name);
        // Both settings are written for each case, so a fault from the last one cannot leak into
        // the next. With 60000 extra members the two real ones become 60002, which still fits in
        // 16 bits.
        CallSpy::extraMembers = c.extraMembers;
        CallSpy::failScalarDetails = c.failScalarDetails;
        drf::CType type;
        std::string err;
        EXPECT_FALSE(file.readNvt(c.index, type, &err));
        EXPECT_EQ(err, c.err);
        // The declared count is kept even when members are missing, so struct3 may list a single
        // member. A structure leaves out the member that failed, while an array keeps an element
        // whose details failed, shown with the full signed 64-bit range.
        EXPECT_EQ(describe(type), c.tree);
    }
}

TEST(TypeReader, UnknownKindGivesNoNode) {
    TypeFile file(typestest::fixturePath("malformed.typ"));
    VeskTypeTree tree = 0;
    ASSERT_EQ(VeskGetNVT(file.handle(), 1, &tree), 0);
    ASSERT_EQ(VeskScanTypeTree(tree, nullptr, nullptr), 0);
    // The out node starts as a real node, so finding null afterwards proves that the reader
    // cleared it and did not just leave it alone.
    drf::NodePtr node = drf::CTypeFactory::Instance().Create(drf::kSignedChar, {});
    EXPECT_EQ(drf::ReadTypeNode(nullptr, file.id(), tree, &node, false).GetCode(),
              VESK_ERR_NOT_TYPE_FILE);
    EXPECT_EQ(node, nullptr);
    // Past the end the code is the library's and the out node is left as it was.
    node = drf::CTypeFactory::Instance().Create(drf::kSignedChar, {});
    // The walk has moved past the tree's single node although its kind was unknown, so this second
    // read is the one that finds the end.
    EXPECT_EQ(drf::ReadTypeNode(nullptr, file.id(), tree, &node, false).GetCode(),
              VESK_ERR_WALK_COMPLETE);
    EXPECT_NE(node, nullptr);
    VeskFreeTypeTree(tree);
}

// The caller may pass no place for the error text. The failed read must still hand the file name
// to the root it managed to attach.
TEST(TypeReader, FailureWithoutTextStillNamesTheRootsFile) {
    TypeFile file(typestest::fixturePath("malformed.typ"));
    drf::CType type;
    type.SetFileName("nvs.xml");
    EXPECT_FALSE(file.readNvt(2, type, nullptr));
    ASSERT_NE(type.GetRoot(), nullptr);
    EXPECT_EQ(type.GetRoot()->GetFileName(), "nvs.xml");
}

TEST(TypeReader, NodesGoWithTheLastTypeHoldingThem) {
    drf::CTypeFactory& factory = drf::CTypeFactory::Instance();
    // The factory is shared by the whole program, so the checks compare with this starting count
    // and do not assume zero.
    size_t before = factory.GetLiveCount();
    {
        TypeFile file(typestest::samplePath("standard/stdtypes.typ"));
        drf::CType copy;
        {
            drf::CType type;
            ASSERT_TRUE(file.readNvt(14, type));
            EXPECT_EQ(factory.GetLiveCount(), before + 5);  // union, raw, parts, lo, hi
            // Copying a type shares its nodes: the count stays at five here and after the first
            // type has gone out of scope.
            copy = type;
        }
        EXPECT_EQ(factory.GetLiveCount(), before + 5);
        EXPECT_EQ(copy.GetRoot()->GetKind(), drf::kUnionKind);
    }
    // Both types are gone by now, and the last of them took all five nodes along.
    EXPECT_EQ(factory.GetLiveCount(), before);
}

TEST(TypeReader, NodesMayOutliveTheirFactory) {
    drf::NodePtr node;
    {
        // A factory of its own, so that it can be destroyed at the end of the block while node
        // still holds one of its nodes.
        drf::CTypeFactory factory;
        node = factory.Create(drf::kUnsignedChar, drf::NodeLabels{});
        ASSERT_NE(node, nullptr);
        drf::NodePtr copy = node;
        // An unknown kind gives null and is not counted, so the live count stays at one.
        EXPECT_EQ(factory.Create(99, drf::NodeLabels{}), nullptr);
        EXPECT_EQ(factory.GetLiveCount(), 1u);
        // A second pointer to the same node is not a second node, so dropping it changes nothing
        // in the count.
        copy.reset();
        EXPECT_EQ(factory.GetLiveCount(), 1u);
        drf::NodePtr gone = factory.Create(drf::kStructKind, drf::NodeLabels{});
        EXPECT_EQ(factory.GetLiveCount(), 2u);
        // This was the only pointer to the structure node, so the count falls at once.
        gone.reset();
        EXPECT_EQ(factory.GetLiveCount(), 1u);
    }
    // The factory's count goes with the last node (the sanitizer runs check that it does).
    EXPECT_EQ(node->GetKind(), drf::kUnsignedChar);
    node.reset();
}

// The warnings expected for one type, in the order they are reported. An empty list means the
// limits must pass in silence.
struct LimitCase {
    uint16_t index;
    std::vector<std::string> warnings;
};

TEST(TypeReader, WarnsAboutImplausibleLimits) {
    const char* const kTail =
        ". This value looks like it could have remained unedited following a previous change "
        "of the numeric type for this datum.";
    // A limit is suspicious when it is the extreme of another numeric type, such as 255 in a
    // two-byte value. Index 5 needs an unsigned comparison: read as signed, its minimum would be
    // -1 and would not exceed 1. Where both kinds of message apply, reversed limits come first,
    // and a suspicious maximum comes before a suspicious minimum.
    const LimitCase cases[] = {
        {1, {"Warning: UNVT_ulong255 has a suspicious maximum value of 255" + std::string(kTail)}},
        {2, {"Warning: UNVT_long128 has a suspicious minimum value of -128" + std::string(kTail)}},
        {3, {}},
        {4, {"UNVT_reversed: minimum value (5) exceeds maximum value (3)"}},
        {5,
         {"UNVT_u64reversed: minimum value (18446744073709551615) exceeds maximum value (1)",
          "Warning: UNVT_u64reversed has a suspicious minimum value of 1.844674407371E+19" +
              std::string(kTail)}},
        {6,
         {"Warning: UNVT_s64wide has a suspicious minimum value of -2147483648" +
          std::string(kTail)}},
        {7, {}},
        {8,
         {"Warning: UNVT_both has a suspicious maximum value of 65535" + std::string(kTail),
          "Warning: UNVT_both has a suspicious minimum value of -32768" + std::string(kTail)}},
    };
    TypeFile file(typestest::fixturePath("limits.typ"));
    ASSERT_NE(file.handle(), 0u);
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.index);
        // Created before the read, because the warnings are given while the nodes are being read.
        CRecordingReport report;
        drf::CType type;
        ASSERT_TRUE(file.readNvt(c.index, type));
        std::vector<Line> expected;
        for (const std::string& w : c.warnings) {
            expected.push_back({1, w});
        }
        EXPECT_EQ(report.lines, expected);
    }
}

TEST(TypeNode, DescribesItselfFromItsStrings) {
    struct Case {
        uint32_t name, comment, unit;
        const char* description;
    };
    // A string index of 0 means there is no such string. The parts that exist are joined by
    // spaces, with the unit in brackets, and the full stop is written even when nothing precedes
    // it.
    const Case cases[] = {
        {0, 0, 0, "."},          {5, 0, 0, "^0:5."},
        {5, 6, 0, "^0:5 ^0:6."}, {5, 6, 7, "^0:5 ^0:6 (^0:7)."},
        {0, 0, 7, "(^0:7)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Built anew for each case, because the node takes the labels over by move.
        drf::NodeLabels labels;
        labels.name = drf::CRscString(0, c.name);
        labels.comment = drf::CRscString(0, c.comment);
        labels.unit = drf::CRscString(0, c.unit);
        drf::CScalar node(drf::kUnsignedChar, std::move(labels));
        EXPECT_EQ(node.GetDescription(), c.description);
    }
}

TEST(TypeNode, KindNames) {
    // 0 and 19 lie just outside the known kinds. They must give a readable placeholder, since a
    // damaged file can hold such numbers.
    const std::pair<uint32_t, const char*> cases[] = {
        {1, "signed char"},     {4, "unsigned short"},   {6, "unsigned long"},
        {11, "bitfield"},       {13, "s32_type"},        {14, "reference"},
        {15, "unsigned quad"},  {16, "double float"},    {17, "signed int64"},
        {18, "unsigned int64"}, {0, ">>unknown type<<"}, {19, ">>unknown type<<"},
    };
    for (const auto& [kind, text] : cases) {
        EXPECT_EQ(drf::GetKindName(kind), text) << kind;
    }
}

}  // namespace
