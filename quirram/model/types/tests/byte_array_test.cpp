// Tests of the byte values: taking them from the access library and writing them as script
// literals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvan/dorvan.h"
#include "python_harness.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/types/byte_array.h"
#include "tree_support.h"

namespace {

// Assign with true as its third argument takes over the library's array: it copies the bytes and
// gives the array back. The test proves the return indirectly, by freeing the same pointer again
// and expecting the library to refuse it.
TEST(ByteArray, TakesTheLibrarysBytesAndHandsThemBack) {
    typestest::TypeFile file(typestest::samplePath("standard/stdtypes.typ"));
    VeskByteArray minimum = nullptr;
    VeskByteArray maximum = nullptr;
    uint16_t length = 0;
    // Asserted rather than expected, because the steps below work on the pointers this call fills.
    ASSERT_EQ(VeskGetCPTEx(file.handle(), 1, nullptr, nullptr, &minimum, &maximum, nullptr, nullptr,
                           &length),
              0);
    ASSERT_EQ(length, 2);
    drf::CByteArray kept;
    kept.Assign(maximum, length, true);
    EXPECT_EQ(kept.GetBytes(), (std::vector<uint8_t>{0xFF, 0xFE}));
    EXPECT_EQ(VeskFreeByteArray(maximum), VESK_ERR_BAD_PARAMETER);  // already handed back
    // Taken before kept is assigned again, so the later check on copy shows that emptying kept
    // leaves the copy's two bytes alone.
    drf::CByteArray copy = kept;
    kept.Assign(minimum, 0, true);  // no bytes, but still handed back
    EXPECT_TRUE(kept.IsEmpty());
    EXPECT_EQ(VeskFreeByteArray(minimum), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(copy.GetCompactText(), "FF-FE");
    // A null pointer wins over the length: the four bytes claimed here are not read and the value
    // ends up empty.
    kept.Assign(nullptr, 4, true);
    EXPECT_TRUE(kept.IsEmpty());
}

TEST(ByteArray, CompactText) {
    // The text is upper-case hex pairs joined by hyphens, with a run of zero bytes folded into one
    // item. The second case has three zeros between 12 and AB, which become 00*3.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {std::vector<uint8_t>(20, 0), "00*20"},
        {{0x12, 0x00, 0x00, 0x00, 0xAB}, "12-00*3-AB"},
        {{0x7F}, "7F"},
    };
    for (const auto& [bytes, text] : cases) {
        std::vector<uint8_t> copy = bytes;
        drf::CByteArray array;
        array.Assign(copy.data(), copy.size(), false);
        EXPECT_EQ(array.GetCompactText(), text);
    }
}

// Gives the bytes 0, 1, 2 and so on. The cast would wrap to 0 after 255, but the longest request
// in these tests is 84 bytes.
std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    return bytes;
}

TEST(ByteArray, ValuesOfEveryLengthCopyMoveAndTakeOthers) {
    // Short values stand in the object, long ones on the heap: each way across that line.
    const size_t lengths[] = {1, 2, 15, 16, 17, 40, 0, 3, 64, 16};
    drf::CByteArray kept;
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> bytes = counting(n);
        for (uint8_t& b : bytes) {
            // Shifting by the length makes the contents differ between lengths and from the plain
            // counting in longer. Length 2 holds 2, 3 and length 3 holds 3, 4, 5, so bytes left
            // over from another value would show.
            b = static_cast<uint8_t>(b + n);
        }
        std::vector<uint8_t> given = bytes;
        kept.Assign(given.data(), given.size(), false);
        EXPECT_EQ(kept.GetBytes(), bytes);
        EXPECT_EQ(kept.IsEmpty(), n == 0);

        drf::CByteArray copy = kept;
        EXPECT_EQ(copy.GetBytes(), bytes);
        drf::CByteArray other;
        // At least 20 bytes and longer than the value under test, so the assignment below has to
        // replace a bigger value and leave none of its tail.
        std::vector<uint8_t> longer = counting(n + 20);
        other.Assign(longer.data(), longer.size(), false);
        other = copy;
        EXPECT_EQ(other.GetBytes(), bytes);
        copy.Assign(longer.data(), 1, false);
        EXPECT_EQ(other.GetBytes(), bytes);  // the copy's change stays its own
        EXPECT_EQ(kept.GetBytes(), bytes);

        // Moving out must leave the source empty, not merely valid, which is more than the
        // language asks of a moved-from object.
        drf::CByteArray moved = std::move(other);
        EXPECT_EQ(moved.GetBytes(), bytes);
        EXPECT_TRUE(other.IsEmpty());  // NOLINT(bugprone-use-after-move)
        drf::CByteArray target;
        target.Assign(longer.data(), longer.size(), false);
        target = std::move(moved);
        EXPECT_EQ(target.GetBytes(), bytes);
        EXPECT_TRUE(moved.IsEmpty());  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(target.GetCompactText(), kept.GetCompactText());
    }
}

// The range stops before to. Each byte becomes four characters, a backslash, an x and two digits,
// which is why 44 free columns take 11 bytes.
std::string hex(size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) {
        char buffer[8];
        snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(i));
        text += buffer;
    }
    return text;
}

// One literal to write and the lines it must give. The indent counts levels of four spaces, and
// the suffix belongs after the last chunk only.
struct LiteralCase {
    const char* name;
    size_t bytes;
    int indent;
    const char* prefix;
    const char* suffix;
    std::vector<std::string> lines;  // without the segment's indentation
};

TEST(ByteArray, ScriptLiterals) {
    // The cases keep pointers into this string, so it has to outlive them and stay unchanged.
    const std::string p = "self._default_bytes = ";
    // A statement needs a backslash to run on to the next line, while Python joins neighbouring
    // literals inside a call's brackets by itself. So the cases ending in a comma expect no
    // backslashes. At depth 18 so little room is left that each line carries a single byte.
    const LiteralCase cases[] = {
        // free = 79 - 8 - 27 = 44, room for 11 bytes.
        {"one line", 8, 2, p.c_str(), "", {p + "b'" + hex(0, 8) + "'"}},
        {"chunks joined by backslashes",
         30,
         2,
         p.c_str(),
         "",
         {p + "b'" + hex(0, 11) + "' \\", "    b'" + hex(11, 22) + "' \\",
          "    b'" + hex(22, 30) + "'"}},
        {"chunks inside a call",
         14,
         2,
         "minimum=",
         ",",
         // free = 71 - 13 = 58: 14 bytes need 56.
         {"minimum=b'" + hex(0, 14) + "',"}},
        {"chunks inside a call, wrapped",
         20,
         2,
         "minimum=",
         ",",
         {"minimum=b'" + hex(0, 14) + "'", "    b'" + hex(14, 20) + "',"}},
        // free = 31 - 27 = 4: the prefix alone, then 6 bytes a line.
        {"narrow",
         8,
         12,
         p.c_str(),
         "",
         {"self._default_bytes = \\", "    b'" + hex(0, 6) + "' \\", "    b'" + hex(6, 8) + "'"}},
        {"narrow inside a call",
         3,
         18,
         "a_rather_long_argument_name=",
         ",",
         {"a_rather_long_argument_name=", "    b'" + hex(0, 1) + "'", "    b'" + hex(1, 2) + "'",
          "    b'" + hex(2, 3) + "',"}},
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(c.name);
        serpa::CFile::CSegment segment(c.indent, false);
        std::vector<uint8_t> bytes = counting(c.bytes);
        drf::CByteArray array;
        array.Assign(bytes.data(), bytes.size(), false);
        array.WriteScriptLiteral(segment, c.prefix, c.suffix);
        // Continuation lines stand one level deeper, so the writer must put the segment back at
        // its old depth for whatever is printed next.
        EXPECT_EQ(segment.GetIndent(), c.indent);
        std::vector<std::string> lines;
        std::string indent(4 * static_cast<size_t>(c.indent), ' ');
        for (const std::string& line : segment.GetLines()) {
            // The indentation is compared before it is cut off, so a line at the wrong depth is
            // reported and not hidden by the cut.
            EXPECT_EQ(line.compare(0, indent.size(), indent), 0) << line;
            lines.push_back(line.substr(indent.size()));
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// Comparing text does not prove that Python accepts it, so here the literals are compiled and run,
// both as a statement and as an argument of a call.
TEST(ByteArray, ScriptLiteralsCompile) {
    if (!testsupport::PythonHarness::available()) {
        GTEST_SKIP() << "no python3";
    }
    testsupport::TempDir dir;
    testsupport::PythonHarness python(dir.path());
    // From no indentation up to 19 levels, which take 76 columns and leave almost no room for the
    // literal.
    for (int indent : {0, 2, 12, 19}) {
        SCOPED_TRACE(indent);
        // Statements at the segment's depth, in as many nested blocks.
        serpa::CFile::CSegment segment(0, false);
        for (int level = 0; level < indent; ++level) {
            // The first block opens at the segment's own depth and each later one a level inside
            // the block before it.
            segment.Print(level == 0 ? 0 : +1, "if True:");
        }
        segment.Indent(indent > 0 ? +1 : 0);
        std::vector<uint8_t> bytes = counting(40);
        drf::CByteArray array;
        array.Assign(bytes.data(), bytes.size(), false);
        array.WriteScriptLiteral(segment, "value = ", "");
        segment.PrintText(0, "assert value == bytes(range(40))");
        segment.PrintText(0, "call = dict(");
        array.WriteScriptLiteral(segment, "minimum=", ",");
        segment.PrintText(0, ")");
        segment.PrintText(0, "assert call['minimum'] == value");
        std::string text;
        segment.Write(text);
        std::string path = dir / ("literal" + std::to_string(indent) + ".py");
        testsupport::writeFile(path, text);
        EXPECT_EQ(python.compile(path), 0) << text;
        // The asserts in the script do the checking: a literal with wrong bytes raises an error,
        // and Python then exits with a nonzero status.
        EXPECT_EQ(testsupport::run({"python3", "-I", path}), 0) << text;
    }
}

}  // namespace
