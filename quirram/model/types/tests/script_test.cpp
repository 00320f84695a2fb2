// Tests of the nodes' script fields: argument lines, bitfield groups, sizes, nested classes and
// arrays, and modules of every root kind checked by python3.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "python_harness.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/serpa/context.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/types/link_resolver.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type.h"
#include "script_frame.h"
#include "tree_support.h"

using typestest::Datapoint;
using typestest::ScriptSet;
using typestest::TypeFile;

namespace {

// Reads types from fixture and sample type files, generates Python text for them and compares
// fragments, byte sizes and errors with fixed expectations. Field tests use either
// memberArguments, for a root written as a member, or writeDatapoint, for a whole class. Module
// tests may first resolve references through SampleResolver, which has to happen between reading
// and writing a type. Those that run python3 write the modules into a temporary folder, add a stub
// base package and then compile and import them. The set below gives all of them scope 0.
const ScriptSet kStandardSet("8000000000000000", "/types/standard/stdtypes.typ", 0);

// The argument lines of a root node written as a member.
std::vector<std::string> memberArguments(drf::CType& type, int* size = nullptr) {
    // The file exists only to own the segments and is never written, so its root need not exist.
    // Only the arguments segment is returned; what the type prints elsewhere is dropped.
    serpa::CFile file("/nonexistent", "talvo/resources", "m");
    auto* imports = file.AddSegmentBack(true);
    auto* nested = file.AddSegmentBack(false);
    auto* arguments = file.AddSegmentBack(false);
    auto* body = file.AddSegmentBack(false);
    auto* methods = file.AddSegmentBack(false);
    serpa::CGeneratorContext context(&kStandardSet, &file, imports, nested, arguments, body,
                                     methods, 0, 1);
    context.Push("m");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(type.GetRoot()->WriteScriptMember(context, nullptr));
    if (size != nullptr) {
        *size = context.size;
    }
    return arguments->GetLines();
}

// One expected result: the index of the type in script.typ, the bytes the context must count, and
// the argument lines in order. The lines are compared as a whole vector, so an extra or missing
// line fails as well as a changed one.
struct ArgumentCase {
    uint16_t index;
    int size;
    std::vector<std::string> lines;
};

// Limits are printed scaled, as raw * factor + adder. With scaling (0.1, 5), raw 0 gives 5 and raw
// 1000 gives 105; with (0.5, 1), raw 1000 gives 501. The largest unsigned 32-bit value,
// 4294967295, times 0.01 gives 42949672.95, which six significant digits would cut short. The
// single-precision maximum is the float nearest to 1e38, printed with enough digits to read back
// unchanged.
TEST(ScriptFields, ScaledArguments) {
    const ArgumentCase cases[] = {
        {1, 2, {"size=2,", "signed=False,", "scaling=(0.1, 0),", "minimum=0,", "maximum=100"}},
        // The adder applies to a raw 0 like to any other limit.
        {2, 2, {"size=2,", "signed=False,", "scaling=(0.1, 5),", "minimum=5,", "maximum=105"}},
        {3, 2, {"size=2,", "signed=True,", "invalid=-1,", "minimum=-100,", "maximum=100"}},
        {4,
         2,
         {"size=2,", "signed=True,", "scaling=(0.1, 0),", "invalid=-0.1,", "minimum=-10,",
          "maximum=10"}},
        // Every digit stays.
        {5,
         4,
         {"size=4,", "signed=False,", "scaling=(0.01, 0),", "minimum=0,", "maximum=42949672.95"}},
        {6,
         8,
         {"size=8,", "signed=True,", "minimum=-9223372036854775808,",
          "maximum=9223372036854775807"}},
        {7,
         8,
         {"size=8,", "signed=False,", "invalid=18446744073709551615,", "minimum=0,",
          "maximum=18446744073709551615,"}},
        {8, 8, {"size=8,", "signed=False,", "scaling=(0.5, 1),", "minimum=1,", "maximum=501,"}},
        {17, 4, {"single=True,", "minimum=-1.5,", "maximum=9.9999996802856925E+37"}},
    };
    TypeFile file(typestest::fixturePath("script.typ"));
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.index);
        // A fresh type for each case, so nothing from the previous read can show up in the lines
        // or the size.
        drf::CType type;
        ASSERT_TRUE(file.readNvt(c.index, type));
        int size = 0;
        EXPECT_EQ(memberArguments(type, &size), c.lines);
        EXPECT_EQ(size, c.size);
    }
}

// Compares the whole text, so blank lines and indentation are pinned too. Unlike a member, the
// outermost type ends its arguments with scope and key, here 0 from the set and 1 from the call.
// The prefix is dropped for the class name `tenth` but stays in `_original_name`.
TEST(ScriptFields, OutermostScalarNamesScopeAndKey) {
    TypeFile file(typestest::fixturePath("script.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(1, type));
    Datapoint d = typestest::writeDatapoint(kStandardSet, "", "UNVT_tenth", type, 1);
    ASSERT_TRUE(d.ok) << d.err;
    EXPECT_EQ(d.text,
              "\n"
              "import talvo.resources.base\n"
              "from talvo.resources.standard import standard\n"
              "\n"
              "\n"
              "class tenth(talvo.resources.base.Scaled):\n"
              "    \"\"\"tenth standard datapoint type.  .\"\"\"\n"
              "\n"
              "    def __init__(self):\n"
              "        super().__init__(\n"
              "            size=2,\n"
              "            signed=False,\n"
              "            scaling=(0.1, 0),\n"
              "            minimum=0,\n"
              "            maximum=100,\n"
              "            scope=0,\n"
              "            key=1\n"
              "        )\n"
              "        self._original_name = 'UNVT_tenth'\n"
              "        self._definition = standard.add(self)\n"
              "\n");
}

// The group that each bitfield's accessors use, read from the written methods.
std::map<std::string, std::string> bitfieldGroups(const std::string& text) {
    std::map<std::string, std::string> groups;
    // Steps from setter to setter. Both search strings, `def __set_` and `self.___bf`, are ten
    // characters long, hence the two offsets of 10: `def __set_x(` yields the name `x`, and
    // `self.___bf00` yields the group `00`.
    for (size_t at = text.find("def __set_"); at != std::string::npos;
         at = text.find("def __set_", at + 1)) {
        size_t nameEnd = text.find('(', at);
        std::string name = text.substr(at + 10, nameEnd - at - 10);
        // The next `def ` bounds the search, so a setter that uses no group is left out instead of
        // picking up the group of a later method. For the last method `next` is npos, which any
        // found position is below.
        size_t next = text.find("def ", at + 1);
        size_t group = text.find("self.___bf", at);
        if (group != std::string::npos && group < next) {
            groups[name] = text.substr(group + 10, 2);
        }
    }
    return groups;
}

// Makes the bitfield named by `zeroWidth` read as width 0.
struct ZeroWidth {
    // Static because the replaced calls are plain functions without an object to carry state.
    // `field` is the name chosen by the test, `current` the node read last; both keep their values
    // between cases, so the test sets `field` again before each read.
    static inline std::string field;
    static inline std::string current;
    static VeskErrorCode readNode(VeskTypeTree t, uint32_t* kind, uint16_t* offset, uint16_t* size,
                                  char* name, uint32_t* length, uint8_t* ns, uint32_t* ni,
                                  uint8_t* cs, uint32_t* ci, uint8_t* us, uint32_t* ui) {
        VeskErrorCode rc =
            VeskReadTypeTreeNode(t, kind, offset, size, name, length, ns, ni, cs, ci, us, ui);
        // Remembers the name for bitfield(), which is given no name itself. This relies on a node
        // being read before its bitfield details are asked for.
        current = name;
        return rc;
    }
    static VeskErrorCode bitfield(VeskTypeTree t, uint8_t* width, uint8_t* offset, int32_t* s,
                                  int32_t* lo, int32_t* hi, int16_t* a, int16_t* b, int16_t* c) {
        VeskErrorCode rc = VeskGetBitfieldDetails(t, width, offset, s, lo, hi, a, b, c);
        // Overrides the width after the real call, so offset, sign and limits stay those of the
        // file.
        if (current == field) {
            *width = 0;
        }
        return rc;
    }
};

TEST(ScriptFields, BitfieldGroups) {
    struct Case {
        const char* zeroWidth;
        std::map<std::string, std::string> groups;
        int size;
    };
    // In the second case x drops out of the map because its accessors use no group. y then has to
    // open 01, and z, which needed a group of its own only because it overlaps x, now shares that
    // 01 with y. The size stays 5 in both cases, since the bytes of the structure do not change.
    const Case cases[] = {
        // x and y share a byte; z overlaps x; w follows another member.
        {"", {{"x", "00"}, {"y", "00"}, {"z", "01"}, {"w", "02"}}, 5},
        // A zero-width field ends its group: y no longer joins x's.
        {"x", {{"y", "01"}, {"z", "01"}, {"w", "02"}}, 5},
    };
    TypeFile file(typestest::fixturePath("script.typ"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeroWidth);
        // Only the two calls set below are replaced; the others keep what the default constructor
        // gives them.
        drf::TypeTreeCalls calls;
        calls.readNode = &ZeroWidth::readNode;
        calls.bitfieldDetails = &ZeroWidth::bitfield;
        ZeroWidth::field = c.zeroWidth;
        drf::SetTypeTreeCalls(&calls);
        drf::CType type;
        bool read = file.readNvt(9, type);
        // Restored before the assertion on purpose: ASSERT_TRUE leaves the test at once, and the
        // global pointer would otherwise still refer to `calls`, which dies with this iteration.
        drf::SetTypeTreeCalls(nullptr);
        ASSERT_TRUE(read);
        Datapoint d = typestest::writeDatapoint(kStandardSet, "", "UNVT_bits", type, 9);
        ASSERT_TRUE(d.ok) << d.err;
        EXPECT_EQ(bitfieldGroups(d.text), c.groups);
        EXPECT_EQ(d.size, c.size);
        // The size the context counted must also be the one that the class reports from its length
        // method.
        EXPECT_NE(d.text.find("        return 5\n"), std::string::npos);
    }
}

// The same 3 bytes appear on both sides: the structure of index 11 adds its members up to 3, and
// the union of index 10 counts 3 for its largest member instead of the sum of all.
TEST(ScriptFields, UnionTakesItsLargestMemberAndStructureTheSum) {
    TypeFile file(typestest::fixturePath("script.typ"));
    drf::CType either;
    ASSERT_TRUE(file.readNvt(10, either));
    Datapoint u = typestest::writeDatapoint(kStandardSet, "", "UNVT_either", either, 10);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.size, 3);
    // Only the nested structure has a length.
    EXPECT_NE(u.text.find("        def __len__(self):"), std::string::npos);
    // The line break and exactly four blanks tie the search to a method of the outer class. The
    // nested structure's method is indented by eight and does not match.
    EXPECT_EQ(u.text.find("\n    def __len__(self):"), std::string::npos);
    EXPECT_NE(u.text.find("        self.__pair = either.pairType(\n        )\n"),
              std::string::npos);

    drf::CType pair;
    ASSERT_TRUE(file.readNvt(11, pair));
    Datapoint s = typestest::writeDatapoint(kStandardSet, "", "UNVT_pair", pair, 11);
    EXPECT_EQ(s.size, 3);
    EXPECT_NE(s.text.find("\n    def __len__(self):\n"
                          "        \"\"\"Return the length of the type, in bytes.\"\"\"\n"
                          "        return 3\n"),
              std::string::npos);
}

TEST(ScriptFields, MemberNamedLikeItsClassIsRenamed) {
    TypeFile file(typestest::fixturePath("script.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(12, type));
    Datapoint d = typestest::writeDatapoint(kStandardSet, "", "UNVT_clash", type, 12);
    // Only the public property is renamed. The private field behind it stays `__clash`, as the
    // lambda shows, so the constructor and the accessors go on using the member's own name.
    EXPECT_NE(d.text.find("    # member renamed to 'clash_' to avoid shadowing of the class name.\n"
                          "    clash_ = property(\n"
                          "        lambda self: self.__clash._value,\n"),
              std::string::npos)
        << d.text;
}

// Python does not look up names of an enclosing class body from inside a method. A constructor
// must therefore reach an element class by its full path from the module level, such as
// `grid.rowType.cellType`; the bare `cellType` would raise a NameError when the class is
// instantiated.
TEST(ScriptFields, NestedArraysKeepTheirOuterPath) {
    TypeFile file(typestest::fixturePath("script.typ"));
    struct Case {
        uint16_t index;
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {14, "UNVT_grid", "                    grid.rowType.cellType(\n"},
        {15, "UNVT_deep", "                    deep.innerType.itemType(\n"},
    };
    for (const auto& [index, name, line] : cases) {
        drf::CType type;
        ASSERT_TRUE(file.readNvt(index, type));
        Datapoint d = typestest::writeDatapoint(kStandardSet, "", name, type, index);
        EXPECT_NE(d.text.find(line), std::string::npos) << d.text;
    }
}

TEST(ScriptFields, ArraysOfArraysBuildTheNestedClassOfTheItem) {
    TypeFile file(typestest::fixturePath("script.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(21, type));
    Datapoint d = typestest::writeDatapoint(kStandardSet, "", "UNVT_table", type, 21);
    ASSERT_TRUE(d.ok) << d.err;
    // The inner array gets no class of its own, so the class of the innermost item sits directly
    // in `table`, not one level deeper.
    EXPECT_NE(d.text.find("\n    class cellType(talvo.resources.base.Structure):\n"),
              std::string::npos);
    EXPECT_NE(d.text.find("        self.__rows = talvo.resources.base.Array(\n"
                          "            [\n"
                          "                talvo.resources.base.Array(\n"
                          "                    [\n"
                          "                        table.cellType(\n"
                          "                        ) for i in range(3)\n"
                          "                    ]\n"
                          "                ) for i in range(2)\n"
                          "            ]\n"
                          "        )\n"),
              std::string::npos)
        << d.text;
    // Both dimensions multiply: 2 rows of 3 cells make 6 items of one byte each. Counting an item
    // once per array would give a smaller number.
    EXPECT_EQ(d.size, 6);
}

TEST(ScriptFields, NamesOfOneClassBodyStayDistinct) {
    struct Case {
        uint16_t index;
        const char* name;
        std::vector<std::string> lines;
    };
    // Suffixes count up within one class body, and classes, fields and properties draw on the same
    // names. In `twins` three structures take entryType, entryType_2 and entryType_3, so the field
    // called entryType becomes entryType_4. In `twice` the field named like the class would become
    // `twice_`, but another member already has that name, so it moves on to `twice__2`.
    const Case cases[] = {
        // Element structures of one name, a member structure of that name, and a field named
        // like their class.
        {22,
         "UNVT_twins",
         {"\n    class entryType(talvo.resources.base.Structure):\n",
          "\n    class entryType_2(talvo.resources.base.Structure):\n",
          "\n    class entryType_3(talvo.resources.base.Structure):\n",
          "                twins.entryType(\n", "                twins.entryType_2(\n",
          "        self.__entry = twins.entryType_3(\n",
          "        self._register(('entryType_4', self.__entryType_4))\n"}},
        // Names made equal by mending, and bitfields that a second array repeats.
        {23,
         "UNVT_mended",
         {"        self._register(('a_b', self.__a_b))\n",
          "        self._register(('a_b_2', self.__a_b_2))\n", "    a_b_3 = property(\n",
          "    Bitfield_2 = property(\n"}},
        // A member renamed for its class's name keeps clear of the others.
        {25,
         "UNVT_twice",
         {"    twice_ = property(\n        lambda self: self.__twice_._value,\n",
          "    # member renamed to 'twice__2' to avoid shadowing of the class name.\n"
          "    twice__2 = property(\n        lambda self: self.__twice._value,\n"}},
    };
    TypeFile file(typestest::fixturePath("script.typ"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drf::CType type;
        ASSERT_TRUE(file.readNvt(c.index, type));
        Datapoint d = typestest::writeDatapoint(kStandardSet, "", c.name, type, c.index);
        ASSERT_TRUE(d.ok) << d.err;
        // Each line is looked up on its own, so the order of the members is not checked here.
        for (const std::string& line : c.lines) {
            EXPECT_NE(d.text.find(line), std::string::npos) << line << d.text;
        }
    }
}

// Uses the type of index 23 again, now for its groups. Numbering runs on through the whole class,
// arrays included: each of the four bitfields gets a new number, 00 to 03, although two of them
// stem from the same repeated declaration. Sharing a number would make two array items overwrite
// each other's bits.
TEST(ScriptFields, ArrayBitfieldsOpenGroupsOfTheirClass) {
    TypeFile file(typestest::fixturePath("script.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(23, type));
    Datapoint d = typestest::writeDatapoint(kStandardSet, "", "UNVT_mended", type, 23);
    ASSERT_TRUE(d.ok) << d.err;
    EXPECT_EQ(bitfieldGroups(d.text),
              (std::map<std::string, std::string>{
                  {"flag", "00"}, {"Bitfield", "01"}, {"Bitfield_2", "02"}, {"a_b_3", "03"}}));
    // Each group must be registered exactly once: found a first time, and not again from the next
    // position on. If the first search fails, first + 1 wraps to 0 and the second search merely
    // starts at the beginning.
    for (const char* group : {"___bf00", "___bf01", "___bf02", "___bf03"}) {
        std::string line = std::string("self._register(('") + group + "'";
        size_t first = d.text.find(line);
        EXPECT_NE(first, std::string::npos) << group;
        EXPECT_EQ(d.text.find(line, first + 1), std::string::npos) << group;
    }
    EXPECT_EQ(d.size, 8);
}

// The failure is reported in two places: the error text goes to the caller, and a remark goes into
// the generated class. The text is still returned, which lets the remark be checked although `ok`
// is false.
TEST(ScriptFields, ArrayCannotBeTheOutermostType) {
    TypeFile file(typestest::fixturePath("script.typ"));
    drf::CType type;
    ASSERT_TRUE(file.readNvt(16, type));
    Datapoint d = typestest::writeDatapoint(kStandardSet, "", "UNVT_list", type, 16);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.err, "\nNo outer weltor.\n");
    EXPECT_NE(d.text.find("    # No outer weltor defined.\n"), std::string::npos);
}

TEST(ScriptFields, ArrayWithoutElementFailsItsScript) {
    TypeFile file(typestest::fixturePath("malformed.typ"));
    drf::CType type;
    // The read reports the malformed array but leaves a root behind. Writing that root must fail
    // in turn and name the array, rather than print an array without items.
    EXPECT_FALSE(file.readNvt(3, type));
    std::string err;
    serpa::CFile module("/nonexistent", "talvo/resources", "m");
    auto* segment = module.AddSegmentBack(false);
    // One segment serves all five roles, since only the return value and the error are checked and
    // the mixed output is never looked at.
    serpa::CGeneratorContext context(&kStandardSet, &module, segment, segment, segment, segment,
                                     segment, 0, 3);
    EXPECT_FALSE(type.GetRoot()->WriteScriptMember(context, &err));
    EXPECT_EQ(err, "\nArray 'UNVT_element19' has no element type.\n");
}

// Resolves every reference of the standard samples into the set itself, as the catalog would.
class SampleResolver : public drf::ILinkResolver {
public:
    /// With `excluded`, the referees lie in a set left out of the report: the catalog then
    /// hands out a disabled link without href and folder.
    explicit SampleResolver(const TypeFile& file, bool excluded = false)
        : file_(file), excluded_(excluded) {}

    bool ResolveLink(drf::CSet&, uint32_t kind, uint32_t, uint32_t scope, uint32_t index, uint32_t&,
                     drf::CCrossReference& crossReference, drf::CReportable** referee,
                     std::string*) override {
        drf::CLink link("http://reports", drf::CLink::kStandardFolder);
        // Only scope 0 can be answered, because the items all come from the one file. Returning
        // false leaves the reference unresolved.
        if (scope != 0) {
            return false;
        }
        // Only the link changes for an excluded set. The item is still read and handed out as
        // referee below, so its size remains known to the type that refers to it.
        if (excluded_) {
            link = drf::CLink("", "");
            link.SetEnabled(false);
        }
        // Kind 3 looks up an enumeration by index and sets no referee, whereas other kinds are
        // taken as the index of a network variable type in the file.
        if (kind == 3) {
            // A hidden enumeration ("~") gets no module.
            const std::map<uint32_t, std::string> enumerations = {
                {1, "switch_t"}, {2, "hvac_t"}, {3, "alarm_kind_t"}, {4, "hidden~t"}};
            auto found = enumerations.find(index);
            if (found == enumerations.end()) {
                return false;
            }
            link.SetItem(found->second);
        } else {
            // The item is created on first use and read once; later references to the same index
            // find its root and skip the read. Pointers handed out as referee stay valid while
            // more items are added, because std::map does not move its nodes.
            Item& item = items_[index];
            if (!item.type.GetRoot() && !file_.readNvt(static_cast<uint16_t>(index), item.type)) {
                return false;
            }
            // Must follow the read, since it depends on the kind of the root. It is what makes a
            // reference to an array fall back to the base class instead of importing a module that
            // is never written.
            link.SetItem(item.type.GetRoot()->GetName());
            // As for the items: an array as outermost type gets no module.
            item.hasClass = item.type.GetRoot()->GetKind() != 8;
            if (referee != nullptr) {
                *referee = &item;
            }
        }
        crossReference.SetTo(link);
        return true;
    }

private:
    struct Item : drf::CReportable, drf::ITypeOwner {
        const drf::CType& GetType() const override { return type; }
        bool HasScriptClass() const override { return hasClass; }
        drf::CType type;
        bool hasClass = true;
    };
    // Held by reference and read from lazily, so the file must outlive the resolver.
    const TypeFile& file_;
    bool excluded_ = false;
    std::map<uint32_t, Item> items_;
};

drf::CSet& someSet() {
    alignas(16) static char storage[64];
    return *reinterpret_cast<drf::CSet*>(storage);
}

// Writes an enumeration module where its writer would put it, for the resolved imports.
void writeEnumeration(const std::string& root, const std::string& name) {
    serpa::CFile file(root, "talvo/resources", name);
    auto* segment = file.AddSegmentBack(false);
    segment->Print(0, "import talvo.resources.base");
    // The module keeps the name as given while the class takes its class form, the same split that
    // the generated imports expect. An empty body is enough, because the tests only import and
    // instantiate it.
    segment->Print(0, "class %s(talvo.resources.base.Enumeration):", serpa::classNameForm(name));
    segment->Print(+1, "pass");
    std::string err;
    ASSERT_TRUE(file.Write(kStandardSet, &err, serpa::kWriteAlways)) << err;
}

struct Written {
    std::vector<testsupport::PythonHarness::Module> modules;
    std::vector<std::string> refused;  // items whose outermost type cannot be a class
};

Written writeAll(const std::string& root, const std::string& typeFile, bool resolve) {
    Written out;
    TypeFile file(typeFile);
    // Created once outside the loop, so that the referees it owns outlive each type that points to
    // them and are read only once for all references.
    SampleResolver resolver(file);
    for (int index = 1; index < 30; ++index) {
        drf::CType type;
        VeskTypeTree tree = 0;
        // The tree is fetched directly instead of through readNvt, to tell a gap in the numbering
        // from a type that cannot be read. A gap is skipped; a failing read is an error.
        if (VeskGetNVT(file.handle(), static_cast<uint16_t>(index), &tree) != 0) {
            continue;
        }
        EXPECT_TRUE(type.Read(nullptr, file.id(), tree, true, nullptr)) << index;
        std::string name = type.GetRoot()->GetName();
        if (resolve) {
            drf::CCrossReference crossReference;
            uint32_t counter = 0;
            type.ResolveReferences(resolver, someSet(), counter, crossReference);
        }
        Datapoint d = typestest::writeDatapoint(kStandardSet, root, name, type, index);
        if (d.ok) {
            out.modules.push_back({d.module, d.className});
        } else {
            // An array as outermost type is the one failure allowed here. Any other error text
            // fails the test, even though the item is listed as refused as well.
            EXPECT_EQ(d.err, "\nNo outer weltor.\n") << name;
            out.refused.push_back(name);
        }
    }
    return out;
}

TEST(ScriptModules, EveryRootKindCompilesImportsAndInstantiates) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "no python3";
    }
    // Both passes matter: resolved types import the modules of their referees, which must then
    // exist, while unresolved ones have to work with the base package alone.
    for (bool resolve : {true, false}) {
        SCOPED_TRACE(resolve ? "resolved" : "unresolved");
        testsupport::TempDir root;
        testsupport::PythonHarness python(root.path());
        serpa::CGeneratorRun run;
        Written standard =
            writeAll(root.path(), typestest::samplePath("standard/stdtypes.typ"), resolve);
        Written fixtures = writeAll(root.path(), typestest::fixturePath("script.typ"), resolve);
        // The datapoint writer does not produce enumeration modules, so the imports of resolved
        // types would fail without these. The hidden enumeration is left out on purpose: an import
        // of it would break the check below.
        for (const char* e : {"switch_t", "hvac_t", "alarm_kind_t"}) {
            writeEnumeration(root.path(), e);
        }
        python.writeStubBase();
        EXPECT_EQ(standard.refused, (std::vector<std::string>{"SNVT_str_asc"}));
        EXPECT_EQ(fixtures.refused, (std::vector<std::string>{"UNVT_list"}));
        // Fixed counts keep the test from passing on too little: had writeAll skipped types, the
        // Python checks would simply have less to do. With the refused item, that makes 21 types
        // in the standard file and 25 in the fixture.
        EXPECT_EQ(standard.modules.size(), 20u);
        EXPECT_EQ(fixtures.modules.size(), 24u);
        EXPECT_EQ(python.compileAll(), std::vector<std::string>{});
        std::vector<testsupport::PythonHarness::Module> all = standard.modules;
        all.insert(all.end(), fixtures.modules.begin(), fixtures.modules.end());
        EXPECT_EQ(python.checkModules(all), std::vector<std::string>{});
    }
}

TEST(ScriptModules, ResolvedReferencesImportTheirReferees) {
    TypeFile file(typestest::samplePath("standard/stdtypes.typ"));
    SampleResolver resolver(file);
    drf::CType type;
    ASSERT_TRUE(file.readNvt(15, type));
    drf::CCrossReference crossReference;
    uint32_t counter = 0;
    type.ResolveReferences(resolver, someSet(), counter, crossReference);
    Datapoint d = typestest::writeDatapoint(kStandardSet, "", "SNVT_flow_point", type, 15);
    EXPECT_EQ(d.size, 7);  // 2 + 4 from the referees, 1 of its own
    EXPECT_NE(d.text.find("import talvo.resources.datapoints.flow\n"
                          "import talvo.resources.datapoints.temp_f\n"),
              std::string::npos)
        << d.text;
    EXPECT_NE(d.text.find("self.__flow = talvo.resources.datapoints.flow.flow(\n"),
              std::string::npos);

    // The same type read again but not resolved. Without referees their 2 + 4 bytes cannot be
    // counted, so only its own byte remains, and the field is built from the base class without an
    // import.
    drf::CType unresolved;
    ASSERT_TRUE(file.readNvt(15, unresolved));

    Datapoint u = typestest::writeDatapoint(kStandardSet, "", "SNVT_flow_point", unresolved, 15);
    EXPECT_EQ(u.size, 1);
    EXPECT_EQ(u.text.find("datapoints"), std::string::npos);
    EXPECT_NE(u.text.find("self.__flow = talvo.resources.base.Structure(\n"), std::string::npos);
}

TEST(ScriptModules, RefereesWithoutAModuleFallBackToTheBaseClass) {
    TypeFile file(typestest::fixturePath("script.typ"));
    SampleResolver resolver(file);
    drf::CType type;
    ASSERT_TRUE(file.readNvt(24, type));
    drf::CCrossReference crossReference;
    uint32_t counter = 0;
    type.ResolveReferences(resolver, someSet(), counter, crossReference);
    Datapoint d = typestest::writeDatapoint(kStandardSet, "", "UNVT_withoutModule", type, 24);
    ASSERT_TRUE(d.ok) << d.err;
    for (const char* line : {
             // An array as outermost type and a hidden enumeration get no module.
             "        self.__text = talvo.resources.base.Structure(\n",
             "        self.__hidden = talvo.resources.base.Enumeration(\n",
             "        self.__tenth = talvo.resources.datapoints.tenth.tenth(\n",
             "        self.__shown = talvo.resources.enumerations.switch_t.switch_t(\n",
         }) {
        EXPECT_NE(d.text.find(line), std::string::npos) << line << d.text;
    }
    EXPECT_EQ(d.text.find("import talvo.resources.datapoints.list"), std::string::npos);
    // Neither the import nor a comment may mention the hidden enumeration, so the whole text is
    // searched for its mended name.
    EXPECT_EQ(d.text.find("hidden_t"), std::string::npos);
    // The fields that fall back to a base class count in full, so all four add up to 8. The 2 is
    // that of the type `tenth`, as in ScaledArguments.
    EXPECT_EQ(d.size, 4 + 2 + 1 + 1);
}

TEST(ScriptModules, RefereesInAnExcludedSetFallBackToTheBaseClass) {
    // Missing Python skips only the last step of each case; the checks of the text and the size
    // still run.
    const bool python = testsupport::PythonHarness::available();
    struct Case {
        const char* file;
        uint16_t index;
        const char* name;
        int size;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"script.typ",
         24,
         "UNVT_withoutModule",
         4 + 2 + 1 + 1,
         {"        self.__tenth = talvo.resources.base.Structure(\n",
          "        self.__shown = talvo.resources.base.Enumeration(\n"}},
        {"standard",
         15,
         "SNVT_flow_point",
         7,
         {"        self.__flow = talvo.resources.base.Structure(\n",
          "        self.__temp = talvo.resources.base.Structure(\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name "standard" selects the sample file; any other name is taken as a fixture.
        const std::string path = std::string(c.file) == "standard"
                                     ? typestest::samplePath("standard/stdtypes.typ")
                                     : typestest::fixturePath(c.file);
        TypeFile file(path);
        SampleResolver resolver(file, true);
        drf::CType type;
        ASSERT_TRUE(file.readNvt(c.index, type));
        drf::CCrossReference crossReference;
        uint32_t counter = 0;
        type.ResolveReferences(resolver, someSet(), counter, crossReference);
        testsupport::TempDir root;
        Datapoint d = typestest::writeDatapoint(kStandardSet, root.path(), c.name, type, c.index);
        ASSERT_TRUE(d.ok) << d.err;
        for (const char* line : c.lines) {
            EXPECT_NE(d.text.find(line), std::string::npos) << line << d.text;
        }
        // No import from the excluded set, nor from a package without a name.
        EXPECT_EQ(d.text.find("datapoints"), std::string::npos) << d.text;
        EXPECT_EQ(d.text.find("enumerations"), std::string::npos) << d.text;
        EXPECT_EQ(d.text.find(" P."), std::string::npos) << d.text;
        // The referees' sizes still count.
        EXPECT_EQ(d.size, c.size);
        // The folder holds just this module and the stub base, so a leftover import of a referee's
        // module would fail when the class is checked.
        if (python) {
            testsupport::PythonHarness harness(root.path());
            harness.writeStubBase();
            EXPECT_EQ(harness.compileAll(), std::vector<std::string>{});
            EXPECT_EQ(harness.checkModules({{d.module, d.className}}), std::vector<std::string>{});
        }
    }
}

}  // namespace

namespace {

TEST(ScriptModules, LanguageTextsInDocstringsAreEscaped) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "no python3";
    }
    ASSERT_TRUE(drf::CRscString::SetServiceFolder(typestest::fixturePath("strings")));
    drf::CType type;
    {
        TypeFile file(typestest::fixturePath("strings/doc.typ"));
        ASSERT_TRUE(file.readNvt(1, type));
    }
    // The folder is static state shared with other tests, so it is replaced before the next
    // assertion can leave the test. The name text must already be held by the type at this point,
    // or the check below could not find it.
    drf::CRscString::SetServiceFolder("");
    // Makes sure the fixture really delivers quotes; without them the escaping would have nothing
    // to do and the test would prove little.
    ASSERT_EQ(type.GetRoot()->GetNameString().GetText(), "Quoted \"name\".");

    testsupport::TempDir root;
    testsupport::PythonHarness python(root.path());
    serpa::CGeneratorRun run;
    Datapoint d = typestest::writeDatapoint(kStandardSet, root.path(), "UNVT_doc", type, 1);
    ASSERT_TRUE(d.ok) << d.err;
    python.writeStubBase();
    // Three quotes in a text, or one right before the closing three, would end a docstring early,
    // and a bare `\N{x}` is a syntax error in Python. Either would already fail here.
    EXPECT_EQ(python.compileAll(), std::vector<std::string>{}) << d.text;
    EXPECT_EQ(python.checkModules({{d.module, d.className}}), std::vector<std::string>{});
    // The texts read back whole (re-flowed: two blanks after a full stop).
    testsupport::writeFile(root / "check.py", R"PY(import sys
sys.path.insert(0, sys.argv[1])
from talvo.resources.datapoints.doc import doc
assert doc.a.__doc__ == 'Quoted "name".  quote"', doc.a.__doc__
assert doc.b.__doc__ == 'three """ quotes and a \\N{x} escape.  (C:\\new\\).', doc.b.__doc__
assert doc.f.__doc__ == 'quote" three """ quotes and a \\N{x} escape.  (C:\\new\\)', doc.f.__doc__
assert doc.g.__doc__ == 'quote"', doc.g.__doc__
)PY");
    // With -I Python adds neither the script's folder nor PYTHONPATH to its search path, which is
    // why the script inserts the root itself from its first argument. A failed assertion gives a
    // nonzero exit code and prints the docstring it found.
    EXPECT_EQ(testsupport::run({"python3", "-I", "-B", root / "check.py", root.path()}), 0)
        << d.text;
}

}  // namespace
