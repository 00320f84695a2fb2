// Type trees: walk order and offsets, array copies, find, node details, grafts, overrides.
#include <cfloat>
#include <cstring>
#include <vector>

#include "support.h"

using namespace dorvan_test;

namespace {

// One node as a walk reports it. Tests compare whole vectors of these, so a wrong kind, offset,
// name or order shows up as one mismatch. The offset counts bytes from the start of the whole
// type, not from the enclosing structure or array.
struct Step {
    uint32_t kind;
    uint16_t offset;
    std::string name;
    bool operator==(const Step& o) const {
        return kind == o.kind && offset == o.offset && name == o.name;
    }
};

// GoogleTest finds this operator by argument-dependent lookup and uses it to print mismatching
// steps. It has to stay in the same namespace as Step; without it a failure would show the raw
// bytes of the objects.
std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << "{" << s.kind << ", " << s.offset << ", " << s.name << "}";
}

// Reads nodes until the walk ends; `onNode` may call detail functions on each one.
template <typename F>
std::vector<Step> walk(VeskTypeTree t, F onNode) {
    // The walk starts wherever the tree stands, not at the root. A fresh tree starts at its root,
    // a scan goes back there, and a find moves the start to the found node. Several tests below
    // use a find to begin partway through.
    std::vector<Step> out;
    // The bound ends the loop even if the library never reports the end of the walk. The test then
    // fails on the comparison of the steps rather than hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        uint32_t kind = 0;
        uint16_t offset = 0;
        char name[128];
        // The call receives the address of this length, so it is set afresh for each read. A name
        // that doesn't fit the buffer is reported as VESK_ERR_TRUNCATED, which the check below
        // would count as a failure and a reason to stop.
        uint32_t len = sizeof name;
        VeskErrorCode rc = VeskReadTypeTreeNode(t, &kind, &offset, nullptr, name, &len, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
        if (rc == VESK_ERR_WALK_COMPLETE)
            break;
        // An EXPECT and a separate break are used because GoogleTest's ASSERT macros return
        // without a value and so can't stand in a function that returns a vector. After an
        // unexpected code the caller gets the steps read so far.
        EXPECT_EQ(rc, VESK_ERR_WALK_INCOMPLETE);
        if (rc != VESK_ERR_WALK_INCOMPLETE)
            break;
        out.push_back({kind, offset, name});
        // The callback runs before the next read, while this node is still the current one. That
        // is what lets detail calls, grafts and the array mode in the callbacks act on it. The
        // reference passed in stays valid because nothing is added to the vector until the
        // callback returns.
        onNode(out.back());
    }
    return out;
}

// For tests that only compare the steps. The callback does nothing, so the array mode stays as it
// was.
std::vector<Step> walk(VeskTypeTree t) {
    return walk(t, [](const Step&) {});
}

// The structure fills 12 bytes: a at 0, three elements of arr at 1 to 3, x and y sharing byte 4,
// mode at 5, lvl at 6 and 7, and f at 8 to 11. The reference states its own size of 2, which is
// how f gets its offset without the referenced type being looked up. Records are fetched by idx,
// so their order in the text doesn't matter. Changing a member here shifts the offsets expected by
// the DemoTree tests.
const char* kDemo =
    "<nvt idx=\"3\" name=\"UNVT_demo\"><struct ns=\"0:12\">"
    "<uchar name=\"a\"/>"
    "<array name=\"arr\" n=\"3\"><uchar name=\"e\"/></array>"
    "<bitf name=\"x\" width=\"3\" bit=\"0\"/>"
    "<bitf name=\"y\" width=\"5\" bit=\"3\" signed=\"1\" min=\"-16\" max=\"15\"/>"
    "<enum name=\"mode\" set=\"0:4\" min=\"0\" max=\"2\"/>"
    "<ref name=\"lvl\" to=\"0:1\" size=\"2\"/>"
    "<float name=\"f\" min=\"-1000\" max=\"1000\"/>"
    "</struct></nvt>"
    "<nvt idx=\"1\" name=\"SNVT_level\"><long a=\"1\" b=\"-1\" us=\"0:11\"/></nvt>";

// GoogleTest builds a new fixture for each test, so the walk position or array mode left by one
// test doesn't reach the next.
class DemoTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The file is opened here rather than as a plain member because its document must be
        // written first, and File can be neither copied nor assigned. The pointer lets it be built
        // late.
        file_ = std::make_unique<File>(scratch_.write("demo.typ", typesDoc(kDemo)), VESK_FILE_TYPE);
        ASSERT_EQ(file_->rc(), VESK_OK);
        ASSERT_EQ(VeskGetNVT(file_->h(), 3, &tree_), VESK_OK);
    }
    // This runs before the members are destroyed, so the tree is freed while its file is still
    // open.
    void TearDown() override { VeskFreeTypeTree(tree_); }
    // Members are destroyed in reverse order, so with the folder declared first the file handle is
    // closed before the folder is removed. Keep this order.
    Scratch scratch_;
    std::unique_ptr<File> file_;
    VeskTypeTree tree_ = 0;
};

}  // namespace

TEST_F(DemoTree, PlainWalkGivesAbsoluteOffsetsInPreOrder) {
    uint16_t size = 0;
    uint32_t nodes = 0;
    ASSERT_EQ(VeskScanTypeTree(tree_, &size, &nodes), VESK_OK);
    // 1 for a, 3 for arr, 1 shared by x and y, 1 for mode, 2 for lvl and 4 for f make 12.
    EXPECT_EQ(size, 12);
    // The array's element type counts once, whatever the array's length: the root, its seven
    // members and e make nine.
    EXPECT_EQ(nodes, 9u);
    // In the default array mode the element type appears once, at the offset of the array's first
    // element. The next sibling x is at 4, past all three elements, and y has the same offset as x
    // because both are fields of one byte.
    const std::vector<Step> want = {{9, 0, "UNVT_demo"}, {2, 0, "a"},    {8, 1, "arr"},
                                    {2, 1, "e"},         {11, 4, "x"},   {11, 4, "y"},
                                    {7, 5, "mode"},      {14, 6, "lvl"}, {12, 8, "f"}};
    EXPECT_EQ(walk(tree_), want);
    // Past the end the walk stays complete; a scan starts it again.
    EXPECT_EQ(VeskReadTypeTreeNode(tree_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WALK_COMPLETE);
    // Once the walk has ended there is no current node, so even a detail call with a valid tree is
    // out of sequence.
    EXPECT_EQ(VeskGetStructUnionDetails(tree_, nullptr), VESK_ERR_BAD_SEQUENCE);
    ASSERT_EQ(VeskScanTypeTree(tree_, nullptr, nullptr), VESK_OK);
    EXPECT_EQ(walk(tree_), want);
}

TEST_F(DemoTree, ArrayModeOneGivesEveryElement) {
    // The mode is set between reading the array and reading its first child, so it applies to the
    // elements that follow. Setting it after e had been read would be too late for this walk.
    auto steps = walk(tree_, [&](const Step& s) {
        if (s.kind == VESK_NODE_ARRAY) {
            uint16_t count = 0;
            EXPECT_EQ(VeskGetArrayDetails(tree_, 1, &count), VESK_ERR_WALK_INCOMPLETE);
            EXPECT_EQ(count, 3);
        }
    });
    // In mode 1 the single e is replaced by one step for each element, named after the array with
    // its position and placed one byte apart: 1, 2 and 3. That gives eleven steps instead of nine,
    // and x stays at 4.
    const std::vector<Step> want = {{9, 0, "UNVT_demo"}, {2, 0, "a"},      {8, 1, "arr"},
                                    {2, 1, "arr[0]"},    {2, 2, "arr[1]"}, {2, 3, "arr[2]"},
                                    {11, 4, "x"},        {11, 4, "y"},     {7, 5, "mode"},
                                    {14, 6, "lvl"},      {12, 8, "f"}};
    EXPECT_EQ(steps, want);
    // The walk is over here, yet the answer is a bad parameter and not a bad sequence: an unknown
    // mode is refused before the missing current node matters.
    EXPECT_EQ(VeskGetArrayDetails(tree_, 2, nullptr), VESK_ERR_BAD_PARAMETER);
}

TEST_F(DemoTree, FindPositionsTheNextRead) {
    struct Row {
        const char* path;
        VeskErrorCode rc;
        std::vector<Step> next;  // the first reads after the find
    };
    // The empty path means the root. After a find the walk goes on in its usual order and leaves
    // the found node's subtree: from arr it reads e and then the sibling x. Paths start below the
    // root, so the root's own name isn't found. Names are case-sensitive, and an element position
    // such as arr[1] is not a path.
    const Row rows[] = {
        {"", VESK_OK, {{9, 0, "UNVT_demo"}, {2, 0, "a"}}},
        {"arr", VESK_OK, {{8, 1, "arr"}, {2, 1, "e"}, {11, 4, "x"}}},
        {"y", VESK_OK, {{11, 4, "y"}, {7, 5, "mode"}}},
        {"f", VESK_OK, {{12, 8, "f"}}},
        {"nope", VESK_ERR_NOT_FOUND, {}},
        {"Mode", VESK_ERR_NOT_FOUND, {}},
        {"arr[1]", VESK_ERR_NOT_FOUND, {}},
        {"a.b", VESK_ERR_NOT_FOUND, {}},
        {"UNVT_demo", VESK_ERR_NOT_FOUND, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        // There is no scan between the rows. Each find sets the position by itself, even when the
        // row before it left the walk partway through.
        ASSERT_EQ(VeskFindTypeTreeNode(tree_, 0, r.path), r.rc);
        for (const Step& want : r.next) {
            uint32_t kind = 0;
            uint16_t offset = 0;
            char name[64];
            uint32_t len = sizeof name;
            ASSERT_EQ(VeskReadTypeTreeNode(tree_, &kind, &offset, nullptr, name, &len, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr),
                      VESK_ERR_WALK_INCOMPLETE);
            // The extra parentheses keep the commas inside the braces from being taken as
            // separators of the macro's arguments.
            EXPECT_EQ((Step{kind, offset, name}), want);
        }
    }
    EXPECT_EQ(VeskFindTypeTreeNode(tree_, 1, "a"), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskFindTypeTreeNode(tree_, 0, nullptr), VESK_ERR_BAD_PARAMETER);
}

TEST_F(DemoTree, DetailCallsFitOnlyTheirKind) {
    // Before any read there is no current node.
    EXPECT_EQ(VeskGetScalarDetails(tree_, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_BAD_SEQUENCE);
    // Each node is tried with the calls for its own kind and for other kinds. With null outputs
    // only the returned code matters: a fitting call answers that the walk is incomplete, just as
    // a read does, and a call for another kind answers VESK_ERR_TYPE_TREE without ending the walk.
    walk(tree_, [&](const Step& s) {
        SCOPED_TRACE(s.name);
        // Kind 2 is the only plain scalar in this tree; a and the element e have it. Other scalar
        // kinds are covered by the test of the standard types.
        bool scalar = s.kind == 2;
        EXPECT_EQ(VeskGetScalarDetails(tree_, nullptr, nullptr, nullptr, nullptr, nullptr),
                  scalar ? VESK_ERR_WALK_INCOMPLETE : VESK_ERR_TYPE_TREE);
        EXPECT_EQ(VeskGetEnumDetails(tree_, nullptr, nullptr, nullptr, nullptr),
                  s.kind == 7 ? VESK_ERR_WALK_INCOMPLETE : VESK_ERR_TYPE_TREE);
        EXPECT_EQ(VeskGetStructUnionDetails(tree_, nullptr),
                  s.kind == 9 ? VESK_ERR_WALK_INCOMPLETE : VESK_ERR_TYPE_TREE);
        EXPECT_EQ(VeskGetBitfieldDetails(tree_, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr),
                  s.kind == 11 ? VESK_ERR_WALK_INCOMPLETE : VESK_ERR_TYPE_TREE);
        EXPECT_EQ(VeskGetFloatDetails(tree_, nullptr, nullptr),
                  s.kind == 12 ? VESK_ERR_WALK_INCOMPLETE : VESK_ERR_TYPE_TREE);
        // The tree has no double member, so this call is refused on each node.
        EXPECT_EQ(VeskGetDoubleFloatDetails(tree_, nullptr, nullptr), VESK_ERR_TYPE_TREE);
        EXPECT_EQ(VeskGetReferenceDetails(tree_, nullptr, nullptr),
                  s.kind == 14 ? VESK_ERR_WALK_INCOMPLETE : VESK_ERR_TYPE_TREE);
        // The array call is left out: mode 0 is what the walk does anyway.
    });
    EXPECT_EQ(VeskGetScalarDetails(0, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_BAD_PARAMETER);
}

TEST_F(DemoTree, BitfieldEnumFloatAndReferenceDetails) {
    // Starting at y skips the nodes that have nothing to check here. The walk then meets y, mode,
    // lvl and f, one for each branch below.
    ASSERT_EQ(VeskFindTypeTreeNode(tree_, 0, "y"), VESK_OK);
    walk(tree_, [&](const Step& s) {
        if (s.name == "y") {
            uint8_t width = 0, bit = 0;
            int32_t isSigned = 0, min = 0, max = 0;
            // The starting values differ from the expected ones, 0 for a and 9 for b and c, so the
            // checks pass only if the call really writes its outputs.
            int16_t a = 0, b = 9, c = 9;
            EXPECT_EQ(
                VeskGetBitfieldDetails(tree_, &width, &bit, &isSigned, &min, &max, &a, &b, &c),
                VESK_ERR_WALK_INCOMPLETE);
            EXPECT_EQ(width, 5);
            EXPECT_EQ(bit, 3);
            EXPECT_EQ(isSigned, 1);
            EXPECT_EQ(min, -16);
            EXPECT_EQ(max, 15);
            // The record gives y no a, b or c, so these are the defaults: 1, 0 and 0.
            EXPECT_EQ(a, 1);
            EXPECT_EQ(b, 0);
            EXPECT_EQ(c, 0);
        } else if (s.name == "mode") {
            uint8_t scope = 9;
            uint16_t index = 0;
            int32_t min = 9, max = 0;
            EXPECT_EQ(VeskGetEnumDetails(tree_, &scope, &index, &min, &max),
                      VESK_ERR_WALK_INCOMPLETE);
            EXPECT_EQ(scope, 0);
            EXPECT_EQ(index, 4);
            EXPECT_EQ(min, 0);
            EXPECT_EQ(max, 2);
        } else if (s.name == "lvl") {
            uint8_t scope = 9;
            uint16_t index = 0;
            EXPECT_EQ(VeskGetReferenceDetails(tree_, &scope, &index), VESK_ERR_WALK_INCOMPLETE);
            EXPECT_EQ(scope, 0);
            EXPECT_EQ(index, 1);
        } else if (s.name == "f") {
            float min = 0, max = 0;
            EXPECT_EQ(VeskGetFloatDetails(tree_, &min, &max), VESK_ERR_WALK_INCOMPLETE);
            EXPECT_FLOAT_EQ(min, -1000);
            EXPECT_FLOAT_EQ(max, 1000);
        }
    });
}

TEST(Tree, ScalarDetailsOfEveryScalarKind) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    struct Row {
        const char* type;
        uint32_t kind;
        int64_t min, max;
        int16_t a, b, c;
        bool hasInvalid;
        int64_t invalid;
    };
    // Each row is a type whose root is itself a scalar, so one read is enough to make it current.
    // Where a type has an invalid value it lies just outside the range: 65535 after a maximum of
    // 65534. For the unsigned 64-bit type the maximum 2^64 - 2 is written as -2 and the invalid
    // value 2^64 - 1 as -1.
    const Row rows[] = {
        {"SNVT_amp", 5, -32768, 32767, 1, -1, 0, false, 0},
        {"SNVT_temp", 6, 0, 65534, 1, -1, -2740, true, 65535},
        {"SNVT_count", 6, 0, 65535, 1, 0, 0, false, 0},
        {"SNVT_grade", 4, 0, 200, 5, -1, 0, false, 0},
        {"SNVT_elapsed_sec", 15, 0, 4294967294LL, 1, 0, 0, true, 4294967295LL},
        {"SNVT_power_s32", 13, INT32_MIN, INT32_MAX, 1, -1, 0, false, 0},
        {"SNVT_offset64", 17, INT64_MIN, INT64_MAX, 1, 0, 0, false, 0},
        // Unsigned 64-bit limits travel as their bit pattern.
        {"SNVT_count64", 18, 0, -2, 1, 0, 0, true, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        VeskTypeTree t = 0;
        ASSERT_EQ(VeskGetNVTByName(f.h(), r.type, nullptr, &t), VESK_OK);
        uint32_t kind = 0;
        ASSERT_EQ(VeskReadTypeTreeNode(t, &kind, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr),
                  VESK_ERR_WALK_INCOMPLETE);
        EXPECT_EQ(kind, r.kind);
        int64_t min64 = 0, max64 = 0, inv64 = 0;
        int16_t a = 0, b = 0, c = 0;
        uint8_t has = 9;
        // The 64-bit call serves the narrower scalar kinds too, so one set of checks covers all
        // the rows.
        EXPECT_EQ(VeskGetScalar64Details(t, &min64, &max64, &a, &b, &c), VESK_ERR_WALK_INCOMPLETE);
        EXPECT_EQ(min64, r.min);
        EXPECT_EQ(max64, r.max);
        EXPECT_EQ(a, r.a);
        EXPECT_EQ(b, r.b);
        EXPECT_EQ(c, r.c);
        EXPECT_EQ(VeskGetScalar64InvalidValue(t, &has, &inv64), VESK_ERR_WALK_INCOMPLETE);
        EXPECT_EQ(has != 0, r.hasInvalid);
        EXPECT_EQ(inv64, r.invalid);
        // The 32-bit calls give the low 32 bits.
        int32_t min32 = 0, max32 = 0, inv32 = 0;
        EXPECT_EQ(VeskGetScalarDetails(t, &min32, &max32, nullptr, nullptr, nullptr),
                  VESK_ERR_WALK_INCOMPLETE);
        // Going through uint32_t keeps just the low 32 bits, and the second cast reads them as
        // signed. A maximum of 4294967294 is 0xFFFFFFFE and comes back as -2; the 64-bit minimum
        // has only zeros in its low half and comes back as 0.
        EXPECT_EQ(min32, static_cast<int32_t>(static_cast<uint32_t>(r.min)));
        EXPECT_EQ(max32, static_cast<int32_t>(static_cast<uint32_t>(r.max)));
        EXPECT_EQ(VeskGetScalarInvalidValue(t, &has, &inv32), VESK_ERR_WALK_INCOMPLETE);
        EXPECT_EQ(inv32, static_cast<int32_t>(static_cast<uint32_t>(r.invalid)));
        VeskFreeTypeTree(t);
    }
}

TEST(Tree, EveryKindOfTheStandardSetAppearsWithItsSize) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    struct Row {
        uint16_t index;
        uint16_t size;
        uint32_t nodes;
    };
    const Row rows[] = {{2, 4, 1},  {6, 2, 3},  {7, 7, 7},  {8, 31, 2}, {9, 2, 6},
                        {11, 8, 1}, {14, 2, 5}, {15, 7, 4}, {25, 11, 3}};
    // Indexed by node kind, with slot 0 unused. The loop checks the kind against 19 before
    // writing, because the generic node's kind, 19, would fall past the end.
    bool seen[19] = {};
    for (uint16_t i = 1; i <= 25; ++i) {
        VeskTypeTree t = 0;
        // The numbering has gaps, for example at 20, so an index without a type is passed over
        // rather than counted as a failure.
        if (VeskGetNVT(f.h(), i, &t) != VESK_OK)
            continue;
        for (const Step& s : walk(t))
            if (s.kind < 19)
                seen[s.kind] = true;
        uint16_t size = 0;
        uint32_t nodes = 0;
        // The size and node count come from a scan of the whole tree, so it makes no difference
        // that the walk above has already reached the end.
        VeskScanTypeTree(t, &size, &nodes);
        for (const Row& r : rows) {
            if (r.index != i)
                continue;
            SCOPED_TRACE(i);
            EXPECT_EQ(size, r.size);
            EXPECT_EQ(nodes, r.nodes);
        }
        VeskFreeTypeTree(t);
    }
    // This is checked only after the last type, since no single type has to contain every kind.
    // The message names the kind that was missing.
    for (uint32_t k = 1; k <= 18; ++k)
        EXPECT_TRUE(seen[k]) << "kind " << k;
}

TEST(Tree, NamesStringsAndNullOutputs) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    VeskTypeTree t = 0;
    uint16_t index = 0;
    ASSERT_EQ(VeskGetNVTByName(f.h(), "SNVT_amp", &index, &t), VESK_OK);
    EXPECT_EQ(index, 1);
    uint8_t ns = 9, cs = 9, us = 9;
    uint32_t ni = 0, ci = 0, ui = 0;
    uint16_t size = 0;
    // Room for three characters and the terminating zero, so SNVT_amp is cut to SNV. The size and
    // the string numbers are still filled in, and the detail call further down shows that the node
    // became the current one despite the truncation code.
    char name[4];
    uint32_t len = sizeof name;
    // A short name buffer gets the name cut; the node is still read.
    EXPECT_EQ(
        VeskReadTypeTreeNode(t, nullptr, nullptr, &size, name, &len, &ns, &ni, &cs, &ci, &us, &ui),
        VESK_ERR_TRUNCATED);
    EXPECT_STREQ(name, "SNV");
    EXPECT_EQ(size, 2);
    EXPECT_EQ(ni, 20u);
    EXPECT_EQ(ci, 21u);
    EXPECT_EQ(ui, 10u);
    EXPECT_EQ(VeskGetScalarDetails(t, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WALK_INCOMPLETE);
    VeskFreeTypeTree(t);
    // Names match exactly; deleted records are not found; a null tree only checks existence.
    EXPECT_EQ(VeskGetNVTByName(f.h(), "snvt_amp", nullptr, nullptr), VESK_ERR_NOT_FOUND);
    EXPECT_EQ(VeskGetNVTByName(f.h(), "SNVT_retired", nullptr, nullptr), VESK_ERR_NOT_FOUND);
    EXPECT_EQ(VeskGetNVTByName(f.h(), nullptr, nullptr, nullptr), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskGetNVT(f.h(), 22, nullptr), VESK_OK);
    EXPECT_EQ(VeskGetNVT(f.h(), 20, nullptr), VESK_ERR_NOT_FOUND);
    uint8_t obsolete = 9;
    // Obsolete is not the same as deleted: type 19 is still there and can be asked about, while 20
    // above isn't found at all.
    EXPECT_EQ(VeskGetNVTObsolete(f.h(), 19, &obsolete), VESK_OK);
    EXPECT_EQ(obsolete, 1);
    EXPECT_EQ(VeskGetNVTObsolete(f.h(), 1, &obsolete), VESK_OK);
    EXPECT_EQ(obsolete, 0);
    File fpt(sample("standard/stdtypes.fpt"), VESK_FILE_FPT);
    // The handle is valid but belongs to a file of another kind, and that has a code of its own,
    // different from a bad parameter or a missing type.
    EXPECT_EQ(VeskGetNVT(fpt.h(), 1, &t), VESK_ERR_WRONG_FILE_TYPE);
}

TEST(Tree, GenericNodeIsALeafWithoutDetails) {
    Scratch s;
    // The generic node brings its own kind and size, and the size is all the walk needs to go on:
    // with 3 bytes for odd, u lands at offset 3. The structure has no name of its own, so the root
    // shows the record's name.
    File f(s.write("g.typ", typesDoc("<nvt idx=\"1\" name=\"UNVT_g\"><struct>"
                                     "<node name=\"odd\" k=\"19\" size=\"3\"/><uchar name=\"u\"/>"
                                     "</struct></nvt>")),
           VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    VeskTypeTree t = 0;
    ASSERT_EQ(VeskGetNVT(f.h(), 1, &t), VESK_OK);
    auto steps = walk(t, [&](const Step& st) {
        if (st.kind == 19) {
            EXPECT_EQ(VeskGetScalarDetails(t, nullptr, nullptr, nullptr, nullptr, nullptr),
                      VESK_ERR_TYPE_TREE);
        }
    });
    const std::vector<Step> want = {{9, 0, "UNVT_g"}, {19, 0, "odd"}, {2, 3, "u"}};
    EXPECT_EQ(steps, want);
    VeskFreeTypeTree(t);
}

TEST(Tree, GraftReplacesTheReferenceAndConsumesTheReferencedTree) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    VeskTypeTree t = 0;
    ASSERT_EQ(VeskGetNVTByName(f.h(), "SNVT_flow_point", nullptr, &t), VESK_OK);
    // No current node yet.
    VeskTypeTree spare = 0;
    // This tree is offered for grafts that are refused. A refused graft doesn't take it over, so
    // it can be offered again and is freed at the end of the test.
    ASSERT_EQ(VeskGetNVT(f.h(), 22, &spare), VESK_OK);
    EXPECT_EQ(VeskGraftReference(t, spare), VESK_ERR_BAD_SEQUENCE);
    // The root is not a reference.
    walk(t, [&](const Step& s) {
        if (s.kind == VESK_NODE_STRUCT) {
            EXPECT_EQ(VeskGraftReference(t, spare), VESK_ERR_BAD_SEQUENCE);
        }
    });
    EXPECT_EQ(VeskGraftReference(t, t), VESK_ERR_BAD_PARAMETER);

    // Resolve every reference the way the formatter does: read, graft, rescan.
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(VeskScanTypeTree(t, nullptr, nullptr), VESK_OK);
        // At most one reference is replaced per round, because a graft changes the tree in the
        // middle of its walk. The scan at the start of the next round goes back to the root, and
        // the loop ends with the first round that finds no reference left.
        bool grafted = false;
        walk(t, [&](const Step& s) {
            if (grafted || s.kind != VESK_NODE_REFERENCE)
                return;
            uint8_t scope = 9;
            uint16_t index = 0;
            ASSERT_EQ(VeskGetReferenceDetails(t, &scope, &index), VESK_ERR_WALK_INCOMPLETE);
            if (s.name == "temp") {
                // A type of the wrong size is refused and stays the caller's.
                VeskTypeTree wrong = 0;
                // Type 1 is two bytes long, while temp takes four, from offset 2 up to trend at 6.
                // Accepting it would shift the members behind it. The successful free shows that
                // the refused tree still belongs to the caller.
                ASSERT_EQ(VeskGetNVT(f.h(), 1, &wrong), VESK_OK);
                EXPECT_EQ(VeskGraftReference(t, wrong), VESK_ERR_TYPE_TREE);
                EXPECT_EQ(VeskFreeTypeTree(wrong), VESK_OK);
            }
            VeskTypeTree ref = 0;
            ASSERT_EQ(VeskGetNVT(f.h(), index, &ref), VESK_OK);
            ASSERT_EQ(VeskGraftReference(t, ref), VESK_OK);
            // After a successful graft the handle is no longer valid, so freeing it is refused.
            // Callers must free a tree after a failed graft and must not after a successful one.
            EXPECT_EQ(VeskFreeTypeTree(ref), VESK_ERR_BAD_PARAMETER);
            grafted = true;
        });
        if (!grafted)
            break;
    }
    ASSERT_EQ(VeskScanTypeTree(t, nullptr, nullptr), VESK_OK);
    // Kind 14 is gone, while the names and offsets are those of the structure's members. Only the
    // kind comes from the referenced types.
    const std::vector<Step> want = {
        {9, 0, "SNVT_flow_point"}, {6, 0, "flow"}, {12, 2, "temp"}, {3, 6, "trend"}};
    EXPECT_EQ(walk(t), want);
    // The grafted node keeps the reference's name and takes the referenced type's details and
    // strings where the reference has none of its own.
    ASSERT_EQ(VeskFindTypeTreeNode(t, 0, "temp"), VESK_OK);
    uint8_t ns = 9, us = 9;
    uint32_t ni = 0, ui = 0;
    ASSERT_EQ(VeskReadTypeTreeNode(t, nullptr, nullptr, nullptr, nullptr, nullptr, &ns, &ni,
                                   nullptr, nullptr, &us, &ui),
              VESK_ERR_WALK_INCOMPLETE);
    EXPECT_EQ(ni, 22u);  // SNVT_temp_f's name string
    EXPECT_EQ(ui, 11u);
    ASSERT_EQ(VeskFindTypeTreeNode(t, 0, "flow"), VESK_OK);
    walk(t, [&](const Step& s) {
        if (s.name != "flow")
            return;
        uint8_t has = 0;
        int32_t inv = 0;
        EXPECT_EQ(VeskGetScalarInvalidValue(t, &has, &inv), VESK_ERR_WALK_INCOMPLETE);
        EXPECT_EQ(has, 1);
        // The invalid value comes from the type that flow referred to, so a graft brings over more
        // than the kind and the limits.
        EXPECT_EQ(inv, 65535);
    });
    VeskFreeTypeTree(t);
    VeskFreeTypeTree(spare);
}

TEST(Tree, GraftsOfATypeIntoItselfStop) {
    // A manufacturer type whose root refers to a standard type of its own size can be grafted
    // with itself over and over; the library stops that instead of growing without end.
    Scratch s;
    File f(s.write("loop.typ",
                   typesDoc("<nvt idx=\"1\" name=\"UNVT_loop\"><ref to=\"0:1\" size=\"2\"/></nvt>",
                            "2.0",
                            "<head pid=\"80:01:23:00:00:00:00:00\" scope=\"3\" data=\"1.00\"/>")),
           VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    VeskTypeTree t = 0;
    ASSERT_EQ(VeskGetNVT(f.h(), 1, &t), VESK_OK);
    VeskErrorCode rc = VESK_OK;
    int grafts = 0;
    // The counter goes up only after a successful graft, since a refusal leaves the loop first. A
    // result of 256 therefore means that 256 grafts were accepted and the 257th was refused.
    for (; grafts < 1000; ++grafts) {
        // A graft needs a current node that is a reference. The scan and the single read make the
        // root current again, and since the grafted root is once more a reference, the next round
        // can graft onto it.
        VeskScanTypeTree(t, nullptr, nullptr);
        VeskReadTypeTreeNode(t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr);
        VeskTypeTree again = 0;
        ASSERT_EQ(VeskGetNVT(f.h(), 1, &again), VESK_OK);
        rc = VeskGraftReference(t, again);
        if (rc != VESK_OK) {
            // The refused tree is still the caller's and is freed here. Those from earlier rounds
            // were taken over by t.
            VeskFreeTypeTree(again);
            break;
        }
    }
    EXPECT_EQ(rc, VESK_ERR_TYPE_TREE);
    EXPECT_EQ(grafts, 256);
    VeskFreeTypeTree(t);
}

TEST(Tree, CptValuesAndOverride) {
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    VeskTypeTree t = 0;
    int32_t inheriting = 9;
    VeskByteArray min = nullptr, max = nullptr, def = nullptr, inv = nullptr;
    uint16_t len = 0;
    uint16_t index = 0;
    ASSERT_EQ(VeskGetCPTByNameEx(f.h(), "SCPT_sendPeriod", &index, &t, &inheriting, &min, &max,
                                 &def, &inv, &len),
              VESK_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(inheriting, 0);
    EXPECT_EQ(len, 2);
    // This has to be an ASSERT, because the lines below read through the pointers. Each array
    // holds len bytes, here 2, with the high byte first: the maximum is 0xFFFE.
    ASSERT_TRUE(min && max && def && inv);
    EXPECT_EQ(max[0], 0xFF);
    EXPECT_EQ(max[1], 0xFE);
    EXPECT_EQ(inv[1], 0xFF);
    // The tree's root carries the record's name.
    char name[64];
    uint32_t nlen = sizeof name;
    ASSERT_EQ(VeskReadTypeTreeNode(t, nullptr, nullptr, nullptr, name, &nlen, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WALK_INCOMPLETE);
    EXPECT_STREQ(name, "SCPT_sendPeriod");
    VeskFreeTypeTree(t);
    // The arrays are separate from the tree. Each one is freed on its own, and they outlive the
    // tree freed just above.
    for (VeskByteArray a : {min, max, def, inv})
        EXPECT_EQ(VeskFreeByteArray(a), VESK_OK);

    // Without the invalid value: the short form, and an absent value gives a null array.
    min = max = def = reinterpret_cast<VeskByteArray>(&len);
    ASSERT_EQ(VeskGetCPT(f.h(), 2, nullptr, nullptr, &min, &max, &def, &len), VESK_OK);
    EXPECT_NE(min, nullptr);
    EXPECT_NE(def, nullptr);
    ASSERT_EQ(VeskGetCPTEx(f.h(), 2, nullptr, nullptr, nullptr, nullptr, nullptr, &inv, &len),
              VESK_OK);
    // The pointer was not null before the call, as it still held the array freed above, so a null
    // here shows that the call writes the output even when the value is absent.
    EXPECT_EQ(inv, nullptr);
    // An inheriting type has no values and a length of 0.
    min = def = reinterpret_cast<VeskByteArray>(&len);
    ASSERT_EQ(VeskGetCPTByName(f.h(), "SCPT_setpointShare", nullptr, nullptr, &inheriting, &min,
                               nullptr, &def, &len),
              VESK_OK);
    EXPECT_EQ(inheriting, 1);
    // Both pointers were set to a non-null address before the call, so null means they were
    // written and not merely left alone.
    EXPECT_EQ(min, nullptr);
    EXPECT_EQ(def, nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(VeskGetCPT(f.h(), 10, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_NOT_FOUND);
    uint8_t obsolete = 0;
    EXPECT_EQ(VeskGetCPTObsolete(f.h(), 11, &obsolete), VESK_OK);
    EXPECT_EQ(obsolete, 1);

    // The override takes the leaf's limits from the raw values.
    ASSERT_EQ(VeskGetCPT(f.h(), 6, &t, nullptr, &min, &max, nullptr, &len), VESK_OK);
    ASSERT_EQ(VeskApplyValOverride(t, min, max), VESK_OK);
    // The override itself gives no current node on this fresh tree. The read makes the root, which
    // is the only leaf here, current for the detail call.
    VeskReadTypeTreeNode(t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
    int32_t lo = 0, hi = 0;
    ASSERT_EQ(VeskGetScalarDetails(t, &lo, &hi, nullptr, nullptr, nullptr),
              VESK_ERR_WALK_INCOMPLETE);
    EXPECT_EQ(lo, -2000);
    EXPECT_EQ(hi, 2000);
    uint8_t foreign[2] = {0, 0};
    // The override takes only arrays that came from the library. A pointer to the caller's own
    // memory is refused, even though it holds enough bytes for this type.
    EXPECT_EQ(VeskApplyValOverride(t, foreign, nullptr), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskApplyValOverride(0, min, max), VESK_ERR_BAD_PARAMETER);
    VeskFreeTypeTree(t);
}

TEST(Tree, OverrideDecodesBitfieldsFloatsAndStructMembers) {
    Scratch s;
    File f(s.write("o.typ", typesDoc("<cpt idx=\"1\" name=\"UCPT_o\" min=\"E00042C80000\" "
                                     "max=\"6001C3889333\"><struct>"
                                     "<bitf name=\"b\" width=\"3\" bit=\"0\" signed=\"1\"/>"
                                     "<uchar name=\"u\"/><float name=\"f\"/></struct></cpt>")),
           VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    VeskTypeTree t = 0;
    VeskByteArray min = nullptr, max = nullptr;
    ASSERT_EQ(VeskGetCPT(f.h(), 1, &t, nullptr, &min, &max, nullptr, nullptr), VESK_OK);
    // Each leaf takes its limits from its own place in the raw values. The minimum E0 00 42C80000
    // gives byte 0 to b, byte 1 to u and bytes 2 to 5 to f, and the maximum is split in the same
    // way.
    ASSERT_EQ(VeskApplyValOverride(t, min, max), VESK_OK);
    walk(t, [&](const Step& st) {
        SCOPED_TRACE(st.name);
        int32_t lo = 0, hi = 0;
        if (st.name == "b") {
            VeskGetBitfieldDetails(t, nullptr, nullptr, nullptr, &lo, &hi, nullptr, nullptr,
                                   nullptr);
            EXPECT_EQ(lo, -1);  // bits 111 at the top of 0xE0
            EXPECT_EQ(hi, 3);   // bits 011 at the top of 0x60
        } else if (st.name == "u") {
            VeskGetScalarDetails(t, &lo, &hi, nullptr, nullptr, nullptr);
            // The second bytes of the two values, 00 and 01.
            EXPECT_EQ(lo, 0);
            EXPECT_EQ(hi, 1);
        } else if (st.name == "f") {
            float flo = 0, fhi = 0;
            VeskGetFloatDetails(t, &flo, &fhi);
            // 42C80000 and C3889333 are read as IEEE single floats with the high byte first. The
            // minimum ends up above the maximum, which shows that each limit is decoded by itself
            // and the pair is neither sorted nor refused.
            EXPECT_FLOAT_EQ(flo, 100.0f);
            EXPECT_FLOAT_EQ(fhi, -273.15f);
        }
    });
    VeskFreeTypeTree(t);
}

// Trees of one record read it where the document holds it until they change: a change to one
// tree, even in the middle of its walk, is seen by that tree alone.
TEST(Tree, TreesOfOneRecordChangeApart) {
    Scratch s;
    File f(s.write("o.typ", typesDoc("<cpt idx=\"1\" name=\"UCPT_o\" min=\"E00042C80000\" "
                                     "max=\"6001C3889333\"><struct>"
                                     "<bitf name=\"b\" width=\"3\" bit=\"0\" signed=\"1\"/>"
                                     "<uchar name=\"u\"/><ref name=\"r\" to=\"0:1\" size=\"2\"/>"
                                     "</struct></cpt>"
                                     "<nvt idx=\"1\" name=\"SNVT_level\"><long/></nvt>")),
           VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    VeskTypeTree changed = 0, plain = 0;
    VeskByteArray min = nullptr, max = nullptr;
    ASSERT_EQ(VeskGetCPT(f.h(), 1, &changed, nullptr, &min, &max, nullptr, nullptr), VESK_OK);
    ASSERT_EQ(VeskGetCPT(f.h(), 1, &plain, nullptr, nullptr, nullptr, nullptr, nullptr), VESK_OK);
    // Works on the current node, which must be a scalar. Asking for a structure or a reference
    // would fail the check on the returned code.
    auto limits = [](VeskTypeTree t) {
        int32_t lo = 0, hi = 0;
        EXPECT_EQ(VeskGetScalarDetails(t, &lo, &hi, nullptr, nullptr, nullptr),
                  VESK_ERR_WALK_INCOMPLETE);
        return std::pair{lo, hi};
    };
    // Reads a single node, so the test can change the tree between two reads, which walk would
    // allow only from its callback.
    auto read = [](VeskTypeTree t) {
        char name[32];
        uint32_t len = sizeof name;
        EXPECT_EQ(VeskReadTypeTreeNode(t, nullptr, nullptr, nullptr, name, &len, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr),
                  VESK_ERR_WALK_INCOMPLETE);
        return std::string(name);
    };
    // Halfway through its walk, one tree takes the record's limits.
    EXPECT_EQ(read(changed), "UCPT_o");
    EXPECT_EQ(read(changed), "b");
    // The walk stands on b. The override keeps that position, so the next read gives u and not the
    // root, and u already shows its new limits.
    ASSERT_EQ(VeskApplyValOverride(changed, min, max), VESK_OK);
    EXPECT_EQ(read(changed), "u");
    EXPECT_EQ(limits(changed), (std::pair{0, 1}));
    // Its reference is grafted; the other tree keeps the reference.
    EXPECT_EQ(read(changed), "r");
    VeskTypeTree level = 0;
    ASSERT_EQ(VeskGetNVT(f.h(), 1, &level), VESK_OK);
    // The graft takes over level, which is why it isn't among the trees freed at the end.
    ASSERT_EQ(VeskGraftReference(changed, level), VESK_OK);
    ASSERT_EQ(VeskScanTypeTree(changed, nullptr, nullptr), VESK_OK);
    // Compared with the list below, only the last kind differs: r has become a long, kind 5, and
    // keeps its name and its offset of 2.
    const std::vector<Step> grafted = {{9, 0, "UCPT_o"}, {11, 0, "b"}, {2, 1, "u"}, {5, 2, "r"}};
    EXPECT_EQ(walk(changed), grafted);
    const std::vector<Step> kept = {{9, 0, "UCPT_o"}, {11, 0, "b"}, {2, 1, "u"}, {14, 2, "r"}};
    // This tree was made before the changes but is first read after them. Its u still has the
    // default range of an unsigned byte, 0 to 255, instead of the overridden 0 to 1.
    EXPECT_EQ(walk(plain,
                   [&](const Step& st) {
                       if (st.name == "u") {
                           EXPECT_EQ(limits(plain), (std::pair{0, 255}));
                       }
                   }),
              kept);
    // A tree made afterwards reads the record as the file has it.
    VeskTypeTree fresh = 0;
    ASSERT_EQ(VeskGetCPT(f.h(), 1, &fresh, nullptr, nullptr, nullptr, nullptr, nullptr), VESK_OK);
    EXPECT_EQ(walk(fresh,
                   [&](const Step& st) {
                       if (st.name == "u") {
                           EXPECT_EQ(limits(fresh), (std::pair{0, 255}));
                       }
                   }),
              kept);
    for (VeskTypeTree t : {changed, plain, fresh})
        EXPECT_EQ(VeskFreeTypeTree(t), VESK_OK);
}

// A tree made after others went reads only its own record, from its root, as the file has it:
// nothing of a freed tree's walk, array mode, override or graft carries over, whether the tree
// was freed or went with its file.
TEST(Tree, ATreeMadeAfterOthersWentReadsOnlyItsOwnRecord) {
    const std::string doc = typesDoc(
        "<cpt idx=\"1\" name=\"UCPT_o\" min=\"E00042C80000\" max=\"6001C3889333\"><struct>"
        "<bitf name=\"b\" width=\"3\" bit=\"0\" signed=\"1\"/><uchar name=\"u\"/>"
        "<array name=\"arr\" n=\"2\"><uchar name=\"e\"/></array>"
        "<ref name=\"r\" to=\"0:1\" size=\"2\"/></struct></cpt>"
        "<nvt idx=\"1\" name=\"SNVT_level\"><long/></nvt>");
    // The record untouched: one step for the array's element, although the first tree is put in
    // array mode 1, and r still a reference. It stands at 4 because the two elements take bytes 2
    // and 3.
    const std::vector<Step> asStored = {{9, 0, "UCPT_o"}, {11, 0, "b"}, {2, 1, "u"},
                                        {8, 2, "arr"},    {2, 2, "e"},  {14, 4, "r"}};
    struct Way {
        const char* name;
        bool closeFile;  // else each tree is freed
    };
    for (const Way& way : {Way{"freed", false}, Way{"gone with its file", true}}) {
        SCOPED_TRACE(way.name);
        Scratch s;
        const std::string path = s.write("o.typ", doc);
        // A plain handle rather than File, because one of the two ways closes it in the middle of
        // the test and a File would then close it a second time.
        VeskFileHandle first = 0;
        ASSERT_EQ(VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 1, &first), VESK_OK);
        // Every change a tree can take, left halfway through a walk in array mode 1.
        VeskTypeTree changed = 0, level = 0;
        VeskByteArray min = nullptr, max = nullptr;
        ASSERT_EQ(VeskGetCPT(first, 1, &changed, nullptr, &min, &max, nullptr, nullptr), VESK_OK);
        ASSERT_EQ(VeskApplyValOverride(changed, min, max), VESK_OK);
        // Starting the walk at r makes it the current node on the first read, so it can be grafted
        // from the callback.
        ASSERT_EQ(VeskFindTypeTreeNode(changed, 0, "r"), VESK_OK);
        walk(changed, [&](const Step& st) {
            if (st.name == "r") {
                ASSERT_EQ(VeskGetNVT(first, 1, &level), VESK_OK);
                ASSERT_EQ(VeskGraftReference(changed, level), VESK_OK);
            }
        });
        ASSERT_EQ(VeskScanTypeTree(changed, nullptr, nullptr), VESK_OK);
        walk(changed, [&](const Step& st) {
            if (st.name == "arr") {
                ASSERT_EQ(VeskGetArrayDetails(changed, 1, nullptr), VESK_ERR_WALK_INCOMPLETE);
            }
        });
        ASSERT_EQ(VeskScanTypeTree(changed, nullptr, nullptr), VESK_OK);
        // Three reads give the root, b and u, so the tree is given up just before the array, with
        // its walk unfinished.
        for (int n = 0; n < 3; ++n)
            ASSERT_EQ(VeskReadTypeTreeNode(changed, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                      VESK_ERR_WALK_INCOMPLETE);
        if (way.closeFile) {
            // Closing the file takes its trees with it, so changed must not be freed on this path.
            ASSERT_EQ(VeskCloseFile(first), VESK_OK);
        } else {
            ASSERT_EQ(VeskFreeTypeTree(changed), VESK_OK);
        }
        // A second opening of the same path. When the trees were freed one by one, the first
        // handle is still open at this point, and both exist side by side.
        File f(path, VESK_FILE_TYPE);
        ASSERT_EQ(f.rc(), VESK_OK);
        VeskTypeTree other = 0, again = 0;
        ASSERT_EQ(VeskGetNVT(f.h(), 1, &other), VESK_OK);
        // A different record comes first. A leftover position, name or member from the other tree
        // would show up as extra or wrong steps beside this single root.
        EXPECT_EQ(walk(other), (std::vector<Step>{{5, 0, "SNVT_level"}}));
        ASSERT_EQ(VeskFreeTypeTree(other), VESK_OK);
        ASSERT_EQ(VeskGetCPT(f.h(), 1, &again, nullptr, nullptr, nullptr, nullptr, nullptr),
                  VESK_OK);
        EXPECT_EQ(walk(again,
                       [&](const Step& st) {
                           if (st.name == "u") {
                               int32_t lo = 0, hi = 0;
                               EXPECT_EQ(
                                   VeskGetScalarDetails(again, &lo, &hi, nullptr, nullptr, nullptr),
                                   VESK_ERR_WALK_INCOMPLETE);
                               EXPECT_EQ(std::pair(lo, hi), std::pair(0, 255));
                           }
                       }),
                  asStored);
        EXPECT_EQ(VeskFreeTypeTree(again), VESK_OK);
        // On the other path the first handle was closed above and must not be closed twice.
        if (!way.closeFile) {
            EXPECT_EQ(VeskCloseFile(first), VESK_OK);
        }
    }
}

// The reader takes an element's attributes in one pass: the ones it knows are found behind any
// number of others, and of two with one name the first counts, as the tree itself answers.
TEST(TreeAttributes, FoundBehindOthersAndTheFirstOfTwoCounts) {
    std::string filler;
    // Produces x0="0" up to x19="19": twenty different names, none of which the cases use for a
    // value they check.
    for (int i = 0; i < 20; ++i)
        filler += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    struct Case {
        const char* name;
        std::string body;
        int32_t min;
        int32_t max;
        uint16_t offset;  // of the struct's second member
    };
    // Without a place of its own the long follows the one-byte u directly, at offset 1 and with no
    // alignment. An at attribute sets the offset instead. With at given as 2 and then 4 the member
    // is at 2, and with min given as -3 and then -9 the limit is -3.
    const Case cases[] = {
        {"few", "<long min=\"-5\" max=\"7\"/>", -5, 7, 1},
        {"behind twenty others", "<long" + filler + " min=\"-5\" max=\"7\"/>", -5, 7, 1},
        {"first of two", "<long min=\"-3\" max=\"4\" min=\"-9\" max=\"8\"/>", -3, 4, 1},
        {"placed behind others", "<long min=\"-5\" max=\"7\"" + filler + " at=\"3\"/>", -5, 7, 3},
        {"first of two places", "<long min=\"-5\" max=\"7\" at=\"2\" at=\"4\"/>", -5, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        std::string body = "<nvt idx=\"1\" name=\"UNVT_a\"><struct><uchar name=\"u\"/>" + c.body +
                           "</struct></nvt>";
        File file(scratch.write("a.typ", typesDoc(body)), VESK_FILE_TYPE);
        ASSERT_EQ(file.rc(), VESK_OK);
        VeskTypeTree tree = 0;
        ASSERT_EQ(VeskGetNVT(file.h(), 1, &tree), VESK_OK);
        std::vector<Step> steps = walk(tree, [&](const Step& s) {
            if (s.kind != VESK_NODE_LONG)
                return;
            int32_t min = 0, max = 0;
            EXPECT_EQ(VeskGetScalarDetails(tree, &min, &max, nullptr, nullptr, nullptr),
                      VESK_ERR_WALK_INCOMPLETE);
            EXPECT_EQ(min, c.min);
            EXPECT_EQ(max, c.max);
        });
        // The steps are the root, u and the long. The count must be certain before the third one
        // is read by its position.
        ASSERT_EQ(steps.size(), 3u);
        EXPECT_EQ(steps[2].offset, c.offset);
        VeskFreeTypeTree(tree);
    }
}
