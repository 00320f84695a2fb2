// Tests of the value formatter against the formatter library called directly.
#include "quirram/model/files/formatter.h"

#include <sys/stat.h>

#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fennick/fennick.h>
#include <gtest/gtest.h>

#include "files_fixture.h"
#include "quirram/model/files/fmt_file.h"

namespace {

// What the formatter library itself gives for a format and a raw value, as text; none when it
// cannot make the format or format the value.
std::optional<std::string> direct(const std::string& fmt, const std::string& typ,
                                  const std::string& name, std::vector<unsigned char> raw) {
    uint32_t file = 0;
    // A plain expectation, since the fatal ASSERT macros need a function that returns void. If
    // opening fails, the lookups below are still tried.
    EXPECT_EQ(FmtOpenFormatFile(fmt.c_str(), typ.c_str(), &file), 0);
    int32_t spec = 0;
    int32_t kind = 0;
    // Fills a short value with zeros up to 64 bytes, so the library does not read past the
    // caller's bytes. The vector is taken by value, so the caller's copy keeps its length.
    raw.resize(64, 0);
    FmtValue value{};
    FmtFormatOptions options{1, -1};
    std::optional<std::string> text;
    // Each call needs what the one before it stored: the file gives the spec, the spec gives the
    // kind. The first failure skips the rest and leaves the result empty, which the tests read as
    // "the formatter must fail too".
    if (FmtGetFormatSpecByName(file, name.c_str(), &spec) == 0 &&
        FmtGetFormatType(file, spec, &kind) == 0 &&
        FmtFormat(file, spec, raw.data(), &value, &options) == 0) {
        // The kind tells which member of the value was filled, so reading another one would give a
        // meaningless result. Numbers and booleans are turned into text here to be comparable with
        // what CFormatter returns.
        switch (kind) {
            case 1:
                text = std::to_string(value.i);
                break;
            case 2: {
                char buffer[64];
                // std::to_chars writes no terminating zero, so the string is built from the start
                // of the buffer to the returned end pointer.
                text = std::string(buffer, std::to_chars(buffer, buffer + 64, value.f).ptr);
                break;
            }
            case 3:
                text = value.b ? "1" : "0";
                break;
            default:
                // The string takes its own copy before the library's text is freed; swapping these
                // two lines would read freed memory.
                text = value.text;
                FmtFree(value.text);
        }
    }
    // Reached on success and on failure alike, so the handle is given back either way.
    FmtCloseFormatFile(file);
    return text;
}

// One value to format with one named format. The set is a path without its extension: ".fmt" and
// ".typ" are appended to reach the two files of the pair.
struct KindCase {
    const char* set;  // "standard/stdtypes"
    const char* name;
    std::vector<uint8_t> raw;
    const char* expected;  // checked when not null
};

TEST(Formatter, EverySpecKindGivesWhatTheLibraryGives) {
    filestest::SampleTypes types;
    // Bytes are read high byte first: 01 02 is 1 * 256 + 2 = 258, and 0B B8 is 3000. The grade and
    // level cases also show scaling by one half, 2A (42) giving 21 and C8 (200) giving 100, while
    // the state field follows the second byte.
    const KindCase cases[] = {
        {"standard/stdtypes", "SNVT_count", {0x01, 0x02}, "258"},
        {"standard/stdtypes", "SNVT_temp#raw", {0x0B, 0xB8}, "3000"},
        {"standard/stdtypes", "SNVT_grade", {0x2A}, "21"},
        {"standard/stdtypes", "SNVT_switch_state#level", {0xC8, 0x01}, "100"},
        {"standard/stdtypes", "SNVT_switch_state#state", {0xC8, 0x01}, "1"},
        {"standard/stdtypes", "SNVT_switch_state#state", {0xC8, 0x00}, "0"},
        {"standard/stdtypes", "SNVT_amp", {0x00, 0x0A}, nullptr},
        {"standard/stdtypes", "SNVT_amp#mA", {0x00, 0x0A}, nullptr},
        {"standard/stdtypes", "SNVT_temp_f#", {0x41, 0xB8, 0x00, 0x00}, nullptr},
        {"standard/stdtypes", "SNVT_switch_state#word", {0xC8, 0x01}, nullptr},
        {"standard/stdtypes", "SNVT_str_asc", {'a', 'b', 'c', 0}, nullptr},
        {"hollen/hollen", "UNVT_flowRate#US", {0x01, 0x00}, nullptr},
        {"tessaro/tessaro", "UNVT_lux", {0x01, 0x00}, nullptr},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fmt = types / (std::string(c.set) + ".fmt");
        const std::string typ = types / (std::string(c.set) + ".typ");
        std::optional<std::string> expected = direct(fmt, typ, c.name, c.raw);
        ASSERT_TRUE(expected.has_value());
        // The fixed texts check the reference itself. Without them a mistake shared by the direct
        // calls and the formatter would pass unnoticed.
        if (c.expected != nullptr) {
            EXPECT_EQ(*expected, c.expected);
        }
        CFormatter formatter(fmt, typ);
        std::string text, err;
        ASSERT_TRUE(formatter.Format(c.name, 0, c.raw.size(), c.raw.data(), text, &err)) << err;
        EXPECT_EQ(text, *expected);
    }
}

// The name a record is looked up by reaches that very record, default-marked ones included,
// on the all-zero test value the reports use.
TEST(Formatter, EveryRecordIsFoundByItsSpecName) {
    filestest::SampleTypes types;
    const char* sets[] = {"standard/stdtypes", "hollen/hollen", "hollen/vx200/vx200",
                          "tessaro/tessaro"};
    const std::vector<uint8_t> zeros(64, 0);
    // Full names of the records that both sides formatted with equal text, gathered over all four
    // sets for the check at the end.
    std::set<std::string> formatted;
    for (const char* set : sets) {
        const std::string fmt = types / (std::string(set) + ".fmt");
        const std::string typ = types / (std::string(set) + ".typ");
        CFormatter formatter(fmt, typ);
        drf::CFmtFile file(fmt);
        // Without records the loop below would run zero times and the test would pass having
        // compared nothing.
        ASSERT_FALSE(file.GetRecords().empty()) << set;
        for (const auto& [fullName, record] : file.GetRecords()) {
            SCOPED_TRACE(fullName);
            std::optional<std::string> expected = direct(fmt, typ, record.GetSpecName(), zeros);
            std::string text, err;
            // Only 8 of the 64 zeros are handed over. The result can still equal the direct one
            // for wider types, because a short value is read as if followed by zeros.
            bool ok = formatter.Format(record.GetSpecName(), 0, 8, zeros.data(), text, &err);
            // A record the library cannot format is no error here, as long as the formatter
            // refuses it as well.
            EXPECT_EQ(ok, expected.has_value()) << err;
            if (ok && expected) {
                EXPECT_EQ(text, *expected);
                formatted.insert(fullName);
            }
        }
    }
    // Since a record that fails on both sides passes the loop, these names are required to have
    // really been formatted. They cover both marks, '*' and '+', as well as an unmarked record
    // that shares its base name with a marked one.
    for (const char* marked : {"*SNVT_amp", "+SNVT_temp#SI", "+SNVT_temp#US", "*SNVT_switch_state",
                               "+SNVT_temp_f#SI", "SNVT_temp_f", "*UNVT_flowRate"}) {
        EXPECT_EQ(formatted.count(marked), 1u) << marked;
    }
}

// The record named SNVT_temp_f is reached by "SNVT_temp_f#". Without the trailing '#' the library
// picks a format for the type by itself, and that may be another record.
TEST(Formatter, AnUnqualifiedSpecNameGivesTheRecordNotTheChosenFormat) {
    filestest::SampleTypes types;
    const std::string fmt = types / "standard/stdtypes.fmt";
    const std::string typ = types / "standard/stdtypes.typ";
    drf::CFmtFile file(fmt);
    drf::CFormat plain;
    ASSERT_TRUE(file.FindExact("SNVT_temp_f", plain));
    EXPECT_EQ(plain.GetSpecName(), "SNVT_temp_f#");
    // As a big-endian IEEE single these bytes are 23: 41 B8 gives the exponent 4 and the fraction
    // 1.4375, and 1.4375 * 16 = 23.
    const std::vector<uint8_t> value = {0x41, 0xB8, 0x00, 0x00};
    CFormatter formatter(fmt, typ);
    std::string own, chosen;
    ASSERT_TRUE(formatter.Format(plain.GetSpecName(), 0, 4, value.data(), own));
    ASSERT_TRUE(formatter.Format("SNVT_temp_f", 0, 4, value.data(), chosen));
    EXPECT_EQ(own, *direct(fmt, typ, "SNVT_temp_f#", value));
    // The record's own text carries no " C", and it must differ from the text of the chosen
    // format. If both names led to the same record, the last check would fail.
    EXPECT_EQ(own.find(" C"), std::string::npos) << own;
    EXPECT_NE(chosen, own);
}

TEST(Formatter, AShortValueIsReadAsIfPaddedWithZeros) {
    filestest::SampleTypes types;
    CFormatter formatter(types / "standard/stdtypes.fmt", types / "standard/stdtypes.typ");
    const uint8_t one[] = {0x01};
    std::string text;
    // The single byte 01 becomes 01 00, which is 256 and not 1: the zeros are added after the
    // value, on its low side.
    ASSERT_TRUE(formatter.Format("SNVT_count", 0, 1, one, text));
    EXPECT_EQ(text, "256");
    // With a count of zero the pointer may be null; the value is then all padding.
    ASSERT_TRUE(formatter.Format("SNVT_count", 0, 0, nullptr, text));
    EXPECT_EQ(text, "0");
}

// The library reads the bytes its type needs: whatever follows them changes nothing, however
// many there are, and a short value after a long one is padded with zeros, not with its bytes.
TEST(Formatter, AValueLongerThanItsTypeIsReadForTheTypesBytes) {
    filestest::SampleTypes types;
    CFormatter formatter(types / "standard/stdtypes.fmt", types / "standard/stdtypes.typ");
    // The type takes two bytes, so 2 is an exact fit, 3 is one too many and the others are far
    // beyond it.
    for (size_t count : {2u, 3u, 64u, 65u, 300u}) {
        SCOPED_TRACE(count);
        // The filler is FF and not zero, so that any surplus byte that got into the result would
        // change the number.
        std::vector<uint8_t> raw(count, 0xFF);
        raw[0] = 0x01;
        raw[1] = 0x02;
        std::string text;
        std::string err;
        ASSERT_TRUE(formatter.Format("SNVT_count", 0, raw.size(), raw.data(), text, &err)) << err;
        EXPECT_EQ(text, "258");
        const uint8_t one[] = {0x01};
        // The same formatter is used again on purpose. If the 02 of the long value were still in
        // place, this would give 258 instead of 256.
        ASSERT_TRUE(formatter.Format("SNVT_count", 0, 1, one, text));
        EXPECT_EQ(text, "256");
    }
}

TEST(Formatter, FailuresGiveTheirMessages) {
    filestest::SampleTypes types;
    const std::string fmt = types / "standard/stdtypes.fmt";
    const std::string typ = types / "standard/stdtypes.typ";
    const std::string missing = types / "standard/missing.fmt";
    const std::string empty = types / "standard/empty.fmt";
    testsupport::writeFile(empty, "");
    const std::string fifo = types / "standard/fifo.fmt";
    // Opening a fifo for reading normally waits for a writer, and none comes here. The formatter
    // has to turn it down with an error instead of hanging.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string formatPath;
        std::string typePath;
        const char* spec;
        int direction;
        std::string message;
    };
    // The wording tells which stage failed: opening the file, compiling it, retrieving the format,
    // or using it. The positive direction is reported as a failed use, although the same name
    // formats with direction 0.
    const Case cases[] = {
        {"empty format path", "", typ, "SNVT_count", 0,
         "Cannot retrieve format SNVT_count from format file . See the *.ls file, alongside to "
         ", for more details."},
        // The system's reason for a file that cannot be opened.
        {"format file missing", missing, typ, "SNVT_count", 0,
         "Cannot open format file " + missing + ": No such file or directory."},
        {"format file a folder", types / "standard", typ, "SNVT_count", 0,
         "Cannot open format file " + types / "standard" + ": Is a directory."},
        {"format file a fifo", fifo, typ, "SNVT_count", 0,
         "Cannot open format file " + fifo + ": Invalid argument."},
        // An empty file is read and does not compile: its listing says so.
        {"format file empty", empty, typ, "SNVT_count", 0,
         "Compilation of format file failed. See the *.ls file, alongside to " + empty +
             ", for more details."},
        // Lookups whose listing holds nothing about them give the code's text.
        {"unknown spec", fmt, typ, "SNVT_nothing", 0,
         "Cannot retrieve format SNVT_nothing from format file " + fmt + ": format not found."},
        {"spec the engine cannot bind", fmt, typ, "SNVT_count64#", 0,
         "Cannot retrieve format SNVT_count64# from format file " + fmt + ": illegal base type."},
        {"positive direction", fmt, typ, "SNVT_count", 1,
         "Use of format " + fmt + "::SNVT_count failed: format not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFormatter formatter(c.formatPath, c.typePath);
        const uint8_t raw[2] = {};
        // The output text starts with a marker so that the last check can prove a failed call
        // leaves the caller's string alone.
        std::string text = "unchanged", err;
        EXPECT_FALSE(formatter.Format(c.spec, c.direction, 2, raw, text, &err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(Formatter, AFormatFileThatDoesNotCompileSaysSo) {
    filestest::SampleTypes types;
    const std::string fmt = types / "standard/broken.fmt";
    // The parenthesis after text is never closed, which makes the second statement a syntax error
    // while the file can still be read.
    testsupport::writeFile(
        fmt, "set program_id 80:00:00:00:00:00:00:00;\r\nSNVT_count: text(\"%d\";\r\n");
    CFormatter formatter(fmt, types / "standard/stdtypes.typ");
    std::string text, err;
    // Its errors are in the listing; the file itself opened.
    EXPECT_FALSE(formatter.Format("SNVT_count", 0, 0, nullptr, text, &err));
    EXPECT_EQ(err, "Compilation of format file failed. See the *.ls file, alongside to " + fmt +
                       ", for more details.");
    // A failed compilation must leave the formatter closed, because the same object is used below
    // to try again once the file has been rewritten.
    EXPECT_FALSE(formatter.IsOpen());
    // Mended, it opens.
    testsupport::writeFile(fmt, "set program_id 80:00:00:00:00:00:00:00;\r\nSNVT_count: int;\r\n");
    const uint8_t one[2] = {0x01, 0x00};
    EXPECT_TRUE(formatter.Format("SNVT_count", 0, 2, one, text, &err));
    EXPECT_EQ(text, "256");
}

TEST(Formatter, AFormatWhoseTypeFileCannotBeReadNamesIt) {
    filestest::SampleTypes types;
    // The formatter library finds the sets that formats refer to in this catalog.
    char before[FMT_MAX_PATH] = {};
    // The catalog directory is set without any handle, so it is shared by all users of the library
    // in this process. The old value is kept to be put back at the end, or later tests would look
    // into this test's folder.
    ASSERT_EQ(FmtGetCatalogDirectory(before), 0);
    ASSERT_EQ(FmtSetCatalogDirectory(types.types().c_str()), 0);
    // The set of the enumeration and of a structure that the model's types refer to, cut short.
    const std::string hollen = types / "hollen/hollen.typ";
    const std::string whole = testsupport::readFile(hollen);
    testsupport::writeFile(hollen, whole.substr(0, whole.size() / 2));
    const std::string fmt = types / "hollen/vx200/vx200.fmt";
    // The tail shared by both failures. It names the type file that could not be read, the one in
    // hollen, but the listing of the format file that refers to it, the one in vx200.
    const std::string unread = ": Cannot read the type file " + hollen +
                               ": Truncated. See the *.ls file, alongside to " + fmt +
                               ", for more details.";
    const struct {
        const char* name;
        std::string message;  // empty: formats
    } cases[] = {
        {"UNVT_vxReport#",
         "Cannot retrieve format UNVT_vxReport# from format file " + fmt + unread},
        {"UCPT_vxMode", "Cannot retrieve format UCPT_vxMode from format file " + fmt + unread},
        {"UNVT_vxTemp#SI", ""},  // its reference is to the standard set
        {"UNVT_vxNothing",
         "Cannot retrieve format UNVT_vxNothing from format file " + fmt + ": format not found."},
    };
    // One formatter serves all the cases, so the name that formats has to work after two names
    // that failed on the unreadable set.
    CFormatter formatter(fmt, types / "hollen/vx200/vx200.typ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t raw[16] = {};
        std::string text, err;
        // An empty message means success, so a single table covers both outcomes; the error text
        // must then stay empty as well.
        EXPECT_EQ(formatter.Format(c.name, 0, sizeof raw, raw, text, &err), c.message.empty());
        EXPECT_EQ(err, c.message);
    }
    // Closed while the test's catalog is still in force; only then is the earlier directory
    // restored.
    formatter.Close();
    FmtSetCatalogDirectory(before);
}

TEST(Formatter, ByteTextsAreReadTokenByToken) {
    filestest::SampleTypes types;
    CFormatter formatter(types / "standard/stdtypes.fmt", types / "standard/stdtypes.typ");
    struct Case {
        const char* text;
        int base;
        bool ok;
        const char* result;  // the text, or the failure
    };
    // A comma followed by a blank parts two numbers just once, but two commas in a row leave an
    // empty phrase between them, which is an error. Base 16 accepts numbers with and without the
    // 0x prefix. 256 is a valid number and still fails, being one more than a byte holds.
    const Case cases[] = {
        {"1, 2", 10, true, "258"},
        {"0x1;0x2", 16, true, "258"},
        {"ff ff", 16, true, "65535"},
        {"256", 10, false, "Bad value \"256\". Each byte can only have a value of 0..255."},
        {"1G", 16, false,
         "The phrase \"1G\" can not be converted to an unsigned number with base 16"},
        {"1,,2", 10, false,
         "The phrase \"\" can not be converted to an unsigned number with base 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text, err;
        bool ok = formatter.FormatTokens("SNVT_count", 0, c.text, c.base, text, ", ;", &err);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(ok ? text : err, c.result);
    }
}

// The digits are cut into pairs before they are converted, so "01x2" gives "01" and "x2", and the
// message quotes only the bad pair. An empty text means no bytes and is no failure: it formats as
// zero.
TEST(Formatter, HexTextsAreReadTwoDigitsAPiece) {
    filestest::SampleTypes types;
    CFormatter formatter(types / "standard/stdtypes.fmt", types / "standard/stdtypes.typ");
    std::string text, err;
    ASSERT_TRUE(formatter.FormatHex("SNVT_count", 0, "0102", text, &err)) << err;
    EXPECT_EQ(text, "258");
    ASSERT_TRUE(formatter.FormatHex("SNVT_count", 0, "", text, &err)) << err;
    EXPECT_EQ(text, "0");
    EXPECT_FALSE(formatter.FormatHex("SNVT_count", 0, "01x2", text, &err));
    EXPECT_EQ(err, "The phrase \"x2\" can not be converted to an unsigned number with base 16");
}

TEST(Formatter, TwoFormattersOfOneFileKeepTheirOwnHandles) {
    filestest::SampleTypes types;
    const std::string fmt = types / "standard/stdtypes.fmt";
    const std::string typ = types / "standard/stdtypes.typ";
    CFormatter first(fmt, typ);
    CFormatter second(fmt, typ);
    const uint8_t raw[] = {0x00, 0x05};
    std::string a, b;
    // The calls alternate and go round twice, so each formatter is used again after the other one
    // has worked on the same file.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(first.Format("SNVT_count", 0, 2, raw, a));
        ASSERT_TRUE(second.Format("SNVT_count", 0, 2, raw, b));
    }
    EXPECT_EQ(a, "5");
    EXPECT_EQ(b, "5");
    EXPECT_TRUE(first.Close());
    std::string err;
    // Closing the first formatter must not take the file away from the second.
    EXPECT_TRUE(second.Format("SNVT_count", 0, 2, raw, b, &err)) << err;
    // A copy made from an open formatter is open as well, unlike the target of an assignment,
    // which ends up closed.
    CFormatter copy(second);
    EXPECT_TRUE(copy.IsOpen());
}

// Going back and forth between names, and after a failed name, each name formats as the
// library does, also once the formatter is closed and opened again.
TEST(Formatter, NamesAskedForInAnyOrderFormatAsTheLibraryDoes) {
    filestest::SampleTypes types;
    const std::string fmt = types / "standard/stdtypes.fmt";
    const std::string typ = types / "standard/stdtypes.typ";
    struct Step {
        const char* name;
        std::vector<uint8_t> raw;
    };
    // The order matters: names come back after others were used, SNVT_temp#raw follows right after
    // the unknown name, and SNVT_temp_f alternates with SNVT_temp_f#, which must not be mistaken
    // for each other. Repeated names mostly carry new bytes, so an old result would show.
    const Step steps[] = {
        {"SNVT_count", {0x01, 0x02}},         {"SNVT_temp#raw", {0x0B, 0xB8}},
        {"SNVT_count", {0x00, 0x07}},         {"SNVT_nothing", {0x00, 0x00}},
        {"SNVT_temp#raw", {0x00, 0x01}},      {"SNVT_temp_f", {0x41, 0xB8, 0x00, 0x00}},
        {"SNVT_temp_f#", {0x41, 0xB8, 0, 0}}, {"SNVT_temp_f", {0x41, 0xB0, 0x00, 0x00}},
    };
    CFormatter formatter(fmt, typ);
    // The second round starts from a closed formatter, so it fails if anything remembered from the
    // first opening is used after it has become stale.
    for (int round = 0; round < 2; ++round) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::to_string(round) + " " + step.name);
            std::optional<std::string> expected = direct(fmt, typ, step.name, step.raw);
            std::string text = "unchanged", err;
            EXPECT_EQ(formatter.Format(step.name, 0, step.raw.size(), step.raw.data(), text, &err),
                      expected.has_value())
                << err;
            // For the unknown name there is no reference text, and the marker must have survived
            // the call.
            EXPECT_EQ(text, expected.value_or("unchanged"));
        }
        EXPECT_TRUE(formatter.Close());
        EXPECT_FALSE(formatter.IsOpen());
    }
}

TEST(Formatter, PathsChangeOnlyWhileClosed) {
    filestest::SampleTypes types;
    const std::string fmt = types / "standard/stdtypes.fmt";
    const std::string typ = types / "standard/stdtypes.typ";
    CFormatter formatter(fmt, typ);
    ASSERT_TRUE(formatter.Open());
    std::string err;
    // While the formatter is open both setters refuse and give the current and the wanted path in
    // the message. After Close the same format path is accepted.
    EXPECT_FALSE(formatter.SetFormatPath("other.fmt", &err));
    EXPECT_EQ(err, "Can not change format file from " + fmt +
                       " to other.fmt for an active CFormatter object");
    EXPECT_FALSE(formatter.SetTypePath("other.typ", &err));
    EXPECT_EQ(err, "Can not change type file from " + typ +
                       " to other.typ for an active CFormatter object");
    EXPECT_TRUE(formatter.Close());
    EXPECT_TRUE(formatter.SetFormatPath("other.fmt", &err));
    EXPECT_EQ(formatter.GetFormatPath(), "other.fmt");
}

TEST(Formatter, AttachingATypeFileTakesTheFormatFileOfItsName) {
    filestest::SampleTypes types;
    CFormatter formatter;
    EXPECT_TRUE(formatter.AttachTypeFile(types / "standard/stdtypes.typ"));
    EXPECT_EQ(formatter.GetFormatPath(), types / "standard/stdtypes.fmt");
    EXPECT_TRUE(formatter.IsOpen());
    // The formatter is still open here, yet attaching works, where SetTypePath would refuse. The
    // path is given in capitals but comes back in the spelling of the file on disk.
    EXPECT_TRUE(formatter.AttachTypeFile(types / "STANDARD/STDTYPES.TYP"));
    EXPECT_EQ(formatter.GetTypePath(), types / "standard/stdtypes.typ");

    CFormatter plain;
    // The name has no extension, so ".fmt" is simply added to it. The path is set even though
    // nothing exists there and the formatter stays closed.
    plain.AttachTypeFile("/no.such/folder/types");
    EXPECT_EQ(plain.GetFormatPath(), "/no.such/folder/types.fmt");
    EXPECT_FALSE(plain.IsOpen());
}

TEST(Formatter, AssignmentAndResetLeaveTheFormatterClosed) {
    filestest::SampleTypes types;
    const std::string fmt = types / "standard/stdtypes.fmt";
    const std::string typ = types / "standard/stdtypes.typ";
    CFormatter source(fmt, typ);
    CFormatter target(types / "tessaro/tessaro.fmt", types / "tessaro/tessaro.typ");
    ASSERT_TRUE(target.Open());
    // Assigning over an open formatter closes it and takes over the paths only; the file is not
    // opened until the Format call below needs it.
    target = source;
    EXPECT_FALSE(target.IsOpen());
    EXPECT_EQ(target.GetFormatPath(), fmt);
    std::string text;
    EXPECT_TRUE(target.Format("SNVT_count", 0, 0, nullptr, text));
    EXPECT_TRUE(target.IsOpen());
    target.Reset();
    EXPECT_FALSE(target.IsOpen());
    EXPECT_EQ(target.GetFormatPath(), "");
    EXPECT_EQ(target.GetTypePath(), "");
    // Closing a formatter that is not open counts as success.
    EXPECT_TRUE(target.Close());
}

TEST(Formatter, CodeTexts) {
    // Several codes share a text, such as 1 and 26, or 202 and 226. The codes 37 and 227 come
    // right after known ones and, like the negative code, must get the fallback text. The
    // comparison is exact, letter for letter.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "no error"},
        {1, "format not found"},
        {6, "invalid ACH file"},
        {26, "format not found"},
        {36, "invalid bitfield offset"},
        {37, "Unknownw reason"},
        {200, "catalog not found"},
        {201, "invalid program ID"},
        {202, "resource file error"},
        {226, "resource file error"},
        {227, "Unknownw reason"},
        {-1, "Unknownw reason"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(CFormatter::GetCodeText(code), text) << code;
    }
}

}  // namespace
