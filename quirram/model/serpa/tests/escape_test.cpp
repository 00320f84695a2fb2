// Tests of the escaping of outside text for Python string literals.
#include "quirram/model/serpa/escape.h"

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// One raw text with its expected form in a triple-quoted docstring and in a single-quoted literal.
// The texts are std::string because one of them holds a NUL byte, which would end a C string
// early.
struct Case {
    const char* name;
    std::string raw;
    std::string docstring;
    std::string literal;
};

// In a docstring a quote is escaped when another quote follows it or the text ends there. So a"""b
// has its first two quotes escaped and the third left bare, and "say "x"" only its last. Line
// feeds stay real in docstrings but become \n in literals. A carriage return is escaped in both,
// since Python would read a bare one in source as a line feed.
const Case kCases[] = {
    {"plain", "Temperature in 0.1 K", "Temperature in 0.1 K", "Temperature in 0.1 K"},
    {"inner quote", "the \"on\" state", "the \"on\" state", "the \"on\" state"},
    {"closing quote", "say \"x\"", "say \"x\\\"", "say \"x\""},
    {"three quotes", "a\"\"\"b", "a\\\"\\\"\"b", "a\"\"\"b"},
    {"only quotes", "\"\"", "\\\"\\\"", "\"\""},
    {"apostrophe", "it's", "it's", "it\\'s"},
    {"windows path", "c:\\types\\user\\x", "c:\\\\types\\\\user\\\\x", "c:\\\\types\\\\user\\\\x"},
    {"trailing backslash", "a\\", "a\\\\", "a\\\\"},
    {"escape letters", "\\N{x} \\u00e9 \\x4", "\\\\N{x} \\\\u00e9 \\\\x4",
     "\\\\N{x} \\\\u00e9 \\\\x4"},
    {"line ends", "a\nb\rc\td", "a\nb\\x0dc\td", "a\\nb\\rc\td"},
    {"control bytes", std::string("a\x01\x0b", 3) + std::string(1, '\0'), "a\\x01\\x0b\\x00",
     "a\\x01\\x0b\\x00"},
    {"latin-1", "caf\xe9", "caf\xe9", "caf\xe9"},
    {"empty", "", "", ""},
};

}  // namespace

TEST(Escape, DocstringsAndLiterals) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serpa::escapeDocstring(c.raw), c.docstring);
        EXPECT_EQ(serpa::escapeStringLiteral(c.raw), c.literal);
    }
}

// python3 reads every escaped text back as the raw text, in both kinds of literal.
TEST(Escape, PythonReadsTheTextBack) {
    testsupport::TempDir dir;
    // The coding line makes Python read the byte 0xe9 as one character; without it the source
    // would be invalid UTF-8.
    std::string module = "# -*- coding: latin-1 -*-\nraw = []\n";
    for (const Case& c : kCases) {
        module += "raw.append((\"\"\"" + serpa::escapeDocstring(c.raw) + "\"\"\", '" +
                  serpa::escapeStringLiteral(c.raw) + "'))\n";
    }
    std::string expected;
    for (const Case& c : kCases) {
        expected += c.raw;
        // Byte 0x1e closes each text and occurs in none of them. Splitting on it leaves one empty
        // piece at the end, hence the "- 1" in the script's count.
        expected += '\x1e';
    }
    testsupport::writeFile(dir / "texts.py", module);
    testsupport::writeFile(dir / "expected.bin", expected);
    // -I keeps the user's Python environment out, so the script adds the folder to sys.path
    // itself. The expected texts are read as bytes, which keeps carriage returns from being
    // translated.
    int rc = testsupport::run({"python3", "-I", "-B", "-c",
                               "import sys\n"
                               "sys.path.insert(0, sys.argv[1])\n"
                               "import texts\n"
                               "want = open(sys.argv[1] + '/expected.bin', "
                               "'rb').read().decode('latin-1').split('\\x1e')\n"
                               "for (doc, lit), w in zip(texts.raw, want):\n"
                               "    assert doc == w, (doc, w)\n"
                               "    assert lit == w, (lit, w)\n"
                               "assert len(texts.raw) == len(want) - 1\n",
                               dir.path()});
    // Only -1 skips the test. A failed assert in the script gives another nonzero code and fails
    // the check below.
    if (rc == -1) {
        GTEST_SKIP() << "python3 is not available";
    }
    EXPECT_EQ(rc, 0);
}
