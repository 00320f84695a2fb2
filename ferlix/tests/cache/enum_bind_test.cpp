// Tests of the members an enumeration element takes from its set when it binds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dorvan/dorvan.h"
#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_text.h"

namespace {

namespace fs = std::filesystem;

// The same id as the pid attribute in the head of the file that Bind writes.
const unsigned char kProgramId[8] = {0x80, 0x01, 0x23, 0x00, 0x00, 0x00, 0x00, 0x00};

// Every set resolves to the one type file of the test.
class OneFile : public fmtBindContext {
public:
    // Takes a handle that the caller opened and still has to close; the scope asked for makes no
    // difference.
    explicit OneFile(uint32_t file) : file_(file) {}
    const unsigned char* GetProgramId() const override { return kProgramId; }
    uint32_t TypeFileFor(int32_t) override { return file_; }

private:
    uint32_t file_;
};

// One type file to write and what binding to it should give. A case that expects an error still
// lists the members taken before the error.
struct Case {
    const char* name;
    // May be empty, in which case the enum node has no limits of its own.
    const char* range;    // the enum node's min and max attributes
    std::string members;  // the set's <m> elements
    iFmtCode expected;
    std::vector<std::pair<int, std::string>> members_taken;  // value and name, in their order
};

// The name goes into the XML as it is, so it must not contain characters that need escaping there.
std::string Member(int value, const std::string& name) {
    return "<m v=\"" + std::to_string(value) + "\" name=\"" + name + "\"/>";
}

// Gives each test an empty folder for the type files it writes and removes it afterwards.
class EnumBindTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ferlix-enum-bind-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binds "%m" to a type whose root is an enumeration of that range over that set.
    iFmtCode Bind(const Case& c, fmtTextEnum& e) {
        // A new file name for each call, so no case can meet the file of an earlier one.
        const fs::path path = dir / (std::to_string(++files) + ".typ");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the library opens the file. The node's set="3:1" names scope 3 and index 1, matching the
        // head's scope and the enumset's idx.
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<types version=\"2.0\">\n"
                               "<head pid=\"80:01:23:00:00:00:00:00\" scope=\"3\" data=\"2.05\""
                               " stamp=\"2025-06-02 14:10:00\"/>\n"
                               "<nvt idx=\"1\" name=\"UNVT_mode\"><enum set=\"3:1\" "
                            << c.range
                            << "/></nvt>\n"
                               "<enumset idx=\"1\" name=\"mode_t\">"
                            << c.members << "</enumset>\n</types>\n";
        uint32_t file = 0;
        EXPECT_EQ(VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 1, &file), 0);
        uint16_t index = 0;
        uint32_t tree = 0;
        EXPECT_EQ(VeskGetNVTByName(file, "UNVT_mode", &index, &tree), 0);
        OneFile context(file);
        // The 1 is the idx that the file gives UNVT_mode.
        iFmtCode rc = e.BindTypeTree(context, tree, 1);
        // Tree and file are released before the caller looks at e, so the names it checks later
        // must be held by the element itself and not by the open file.
        VeskFreeTypeTree(tree);
        VeskCloseFile(file);
        return rc;
    }

    fs::path dir;
    int files = 0;
};

// A set of 40 members listed from the highest value down, each name 120 bytes and its own: more
// names than fit the room a binding keeps on its stack.
struct LargeSet {
    // The <m> elements as text, from value 39 down to 0, so a binding that kept the file's order
    // would fail.
    std::string members;
    std::vector<std::pair<int, std::string>> taken;  // all of them, in value order
};

// Builds the expected list first and then writes the same names into the set in reverse order.
LargeSet MakeLargeSet() {
    LargeSet set;
    for (int v = 0; v < 40; ++v) {
        std::string name = "M" + std::to_string(v) + "_";
        // Pads to exactly 120 bytes: for 7 the prefix "M7_" takes 3 and 117 times 'h' follow. The
        // fill letter repeats after 26 values, but the number in the prefix keeps the names apart.
        name += std::string(120 - name.size(), static_cast<char>('a' + v % 26));
        set.taken.emplace_back(v, name);
    }
    for (int v = 39; v >= 0; --v) {
        set.members += Member(v, set.taken[static_cast<std::size_t>(v)].second);
    }
    return set;
}

// The expected members come out sorted by value, one for each value, and limited to the type's
// range. A name that is too long matters just when the walk over the range reaches it.
TEST_F(EnumBindTest, MembersOfTheWalkedRangeInValueOrder) {
    // Longer than a binding accepts, unlike the 120 bytes of the large set.
    const std::string longName(300, 'L');
    // A library status is reported as the resource file error plus that status.
    const iFmtCode truncated =
        static_cast<iFmtCode>(int{FMT_RESOURCE_FILE_ERROR} + int{VESK_ERR_TRUNCATED});
    const LargeSet large = MakeLargeSet();
    // Past those, a name too long inside the range: the members below its value go in.
    std::vector<std::pair<int, std::string>> belowLong = large.taken;
    // In that case 41 "x" is below the long name at 42 and is taken, while 43 "after" is above it
    // and is not, although the file lists 43 first.
    belowLong.emplace_back(41, "x");
    const Case cases[] = {
        {"many long names", "min=\"0\" max=\"39\"", large.members, FMT_OK, large.taken},
        {"many long names, then one too long inside the range", "min=\"0\" max=\"45\"",
         large.members + Member(43, "after") + Member(42, longName) + Member(41, "x"), truncated,
         belowLong},
        {"in value order",
         "min=\"0\" max=\"2\"",
         "<m v=\"0\" name=\"OFF\"/><m v=\"1\" name=\"ON\"/><m v=\"2\" name=\"AUTO\"/>",
         FMT_OK,
         {{0, "OFF"}, {1, "ON"}, {2, "AUTO"}}},
        {"listed out of order",
         "min=\"0\" max=\"3\"",
         "<m v=\"3\" name=\"D\"/><m v=\"0\" name=\"A\"/><m v=\"2\" name=\"C\"/>",
         FMT_OK,
         {{0, "A"}, {2, "C"}, {3, "D"}}},
        {"two of one value: the first",
         "min=\"0\" max=\"2\"",
         "<m v=\"1\" name=\"FIRST\"/><m v=\"0\" name=\"ZERO\"/><m v=\"1\" name=\"SECOND\"/>",
         FMT_OK,
         {{0, "ZERO"}, {1, "FIRST"}}},
        {"outside the type's range",
         "min=\"1\" max=\"2\"",
         "<m v=\"-1\" name=\"NEG\"/><m v=\"0\" name=\"LOW\"/><m v=\"1\" name=\"IN\"/>"
         "<m v=\"3\" name=\"HIGH\"/><m v=\"127\" name=\"TOP\"/>",
         FMT_OK,
         {{1, "IN"}}},
        {"no range: the whole byte",
         "",
         "<m v=\"127\" name=\"TOP\"/><m v=\"-128\" name=\"BOTTOM\"/><m v=\"0\" name=\"MID\"/>",
         FMT_OK,
         {{-128, "BOTTOM"}, {0, "MID"}, {127, "TOP"}}},
        {"an empty range",
         "min=\"5\" max=\"4\"",
         "<m v=\"4\" name=\"A\"/><m v=\"5\" name=\"B\"/>",
         FMT_OK,
         {}},
        {"an empty set", "min=\"0\" max=\"3\"", "", FMT_OK, {}},
        {"a name too long outside the range",
         "min=\"0\" max=\"1\"",
         Member(5, longName) + "<m v=\"0\" name=\"A\"/>",
         FMT_OK,
         {{0, "A"}}},
        {"a name too long behind a first of its value",
         "min=\"0\" max=\"1\"",
         "<m v=\"1\" name=\"B\"/>" + Member(1, longName) + "<m v=\"0\" name=\"A\"/>",
         FMT_OK,
         {{0, "A"}, {1, "B"}}},
        {"a name too long inside the range",
         "min=\"0\" max=\"2\"",
         "<m v=\"2\" name=\"C\"/>" + Member(1, longName) + "<m v=\"0\" name=\"A\"/>",
         truncated,
         {{0, "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new element for each case, so no members are left over from the one before.
        fmtTextEnum e;
        EXPECT_EQ(Bind(c, e), c.expected);
        // The set's name is expected even where the binding ends with an error.
        EXPECT_EQ(e.GetEnumName(), "mode_t");
        fmtStringVector names;
        // The list can be read after a truncated binding too; it then has the members below the
        // long name.
        ASSERT_EQ(e.GetEnumList(names), FMT_OK);
        // Stops on a different count, since the loop below indexes the expected members by the
        // position in names.
        ASSERT_EQ(names.size(), c.members_taken.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto& [value, name] = c.members_taken[i];
            EXPECT_EQ(names[i], name);
            // The name stands for that value.
            unsigned char raw = static_cast<unsigned char>(value);
            fmtDataCtrl r;
            r.SetRawDataP(&raw);
            r.SetRawDataLength(1);
            // Formatting the byte must give the name back, which shows that each name was stored
            // with its own value and not just in the right order.
            ASSERT_EQ(e.Format(r, nullptr), FMT_OK);
            EXPECT_EQ(r.FormatStringData(), name);
        }
    }
}

}  // namespace
