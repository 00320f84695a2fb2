// Tests of the spidData.xml reader and its collections.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "xandel/xandel.h"

namespace {

namespace fs = std::filesystem;

// Checks CSpidData2::Load and the lookups of its collections against a sample file and against
// small files that the tests write themselves. Those files live in a TempDir, whose destructor
// removes them, so a path from it is good only while that object lives. Most tests are tables of
// cases run in a loop, with SCOPED_TRACE naming the row that failed. Reason texts are compared
// word for word in places, so rewording a message in the reader means changing its row here too.
const std::string kSample = std::string(MIRABUS_SAMPLES_DIR) + "/Types/spidData.xml";

// A folder of its own for one test or one table row. The process ID keeps test programs that run
// at once apart, and the counter keeps the folders of one process apart: process 4321 gets
// xandel-test-4321-0, then xandel-test-4321-1.
class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() /
                ("xandel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::string p = (path_ / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller can load the path. An existing file of that name is overwritten.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

std::string readAll(const std::string& path) {
    // A file that cannot be opened reads as empty text, so callers must check for that.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SpidData, LoadsTheSample) {
    CSpidData2 data;
    // ASSERT ends the test on a failed load, with the reader's reason in the output; the lookups
    // below would have nothing to find.
    ASSERT_EQ(data.Load(kSample), CSpidData2::kLoaded) << data.GetLastError();
    EXPECT_EQ(data.GetVersion(), "12");
    EXPECT_EQ(data.GetManufacturers()->Count(), 5);
    EXPECT_EQ(data.GetUsages()->Count(), 4);
    EXPECT_EQ(data.GetChannelTypes()->Count(), 4);
    EXPECT_EQ(data.GetDeviceClasses()->Count(), 6);

    const CXMLPair* five = data.GetManufacturers()->FindByNumber("5");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->GetName(), "Maker Five");
    // Names stay Latin-1 bytes.
    const CXMLPair* arven = data.GetManufacturers()->FindByNumber("77");
    ASSERT_NE(arven, nullptr);
    // A hex escape takes in all hex digits that follow it. It ends here because "t" and the blank
    // are none; a letter from a to f right after it would need a split literal.
    EXPECT_EQ(arven->GetName(), "Soci\xe9t\xe9 Arven");

    const CVarselDeviceClass2* lamp = data.GetDeviceClasses()->FindByNumber(3, 1);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetName(), "Lamp (Dimmable)");
    // Each half is padded to at least two digits, so 3 and 1 give "03.01". The width is a minimum
    // and cuts nothing off: 10 and 255 give "10.255" below.
    EXPECT_EQ(lamp->GetNumber(), "03.01");
    EXPECT_EQ(lamp->GetCategory(), "Lighting");
    EXPECT_EQ(lamp->GetProfile(), "SFPTlamp");
    EXPECT_EQ(data.GetDeviceClasses()->FindByNumber(10, 255)->GetNumber(), "10.255");
}

TEST(SpidData, PairLookups) {
    CSpidData2 data;
    ASSERT_EQ(data.Load(kSample), 0);
    const CXMLPairCollection& m = *data.GetManufacturers();
    // Lookups compare parsed values, so "05" finds 5, and 1048575 is 0xFFFFF, the highest
    // manufacturer number Load accepts. The refused texts fail for different reasons: "-5" parses
    // but is below zero, " 5" fails because blanks are not skipped, and "5x" and "0x5" leave
    // characters over after the digits 5 and 0.
    struct Case {
        const char* number;
        const char* name;  // null: not found
    } cases[] = {
        {"5", "Maker Five"},
        {"05", "Maker Five"},
        {"0", "Standard Developer"},
        {"1048575", "Last Manufacturer"},
        {"6", nullptr},
        {"", nullptr},
        {"-5", nullptr},
        {" 5", nullptr},
        {"5x", nullptr},
        {"0x5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const CXMLPair* p = m.FindByNumber(c.number);
        if (c.name == nullptr) {
            EXPECT_EQ(p, nullptr);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetName(), c.name);
        }
    }
    ASSERT_NE(m.Find("Maker Five"), nullptr);
    EXPECT_EQ(m.Find("Maker Five")->GetNumber(), "5");
    // Names match byte for byte, so a difference in case alone finds nothing.
    EXPECT_EQ(m.Find("maker five"), nullptr);
    EXPECT_EQ(m[0].GetName(), "Standard Developer");
    EXPECT_EQ(data.GetDeviceClasses()->Find("Router")->GetNumber(), "10.255");
    EXPECT_EQ(data.GetDeviceClasses()->Find("router"), nullptr);
    // The sample has 3.1 but not 3.2: a matching major number alone must not be enough.
    EXPECT_EQ(data.GetDeviceClasses()->FindByNumber(3, 2), nullptr);
}

// The number '007' is stored as 7, so entries 0 and 1 share a number while entries 0 and 2 share a
// name. Each lookup must stop at entry 0, giving "First" rather than "Second", and 7 rather than
// 8.
TEST(SpidData, FirstDuplicateWins) {
    TempDir dir;
    std::string path = dir.write("d.xml",
                                 "<spidData version='1'><manufacturers>"
                                 "<pair number='7' name='First'/><pair number='007' name='Second'/>"
                                 "<pair number='8' name='First'/></manufacturers></spidData>");
    CSpidData2 data;
    ASSERT_EQ(data.Load(path), 0) << data.GetLastError();
    EXPECT_EQ(data.GetManufacturers()->FindByNumber("7")->GetName(), "First");
    EXPECT_EQ(data.GetManufacturers()->Find("First")->GetNumber(), "7");
    // Duplicates are kept, not dropped: entry 1 is still there, with its leading zeros gone.
    EXPECT_EQ(data.GetManufacturers()->operator[](1).GetNumber(), "7");
}

TEST(SpidData, BadFilesFailAndLeaveNothing) {
    // The range rows sit one step past each limit: 64 for usages that end at 63, 1048576 for
    // manufacturers that end at 0xFFFFF, and 256 for a minor number that ends at 255. Moving a
    // limit in the reader means moving its row.
    struct Case {
        const char* name;
        const char* xml;  // null: no file at all
        int expected;
    } cases[] = {
        {"missing", nullptr, CSpidData2::kCannotRead},
        {"not xml", "<spidData version='1'>", CSpidData2::kNotXml},
        {"empty", "", CSpidData2::kNotXml},
        {"wrong root", "<spid version='1'/>", CSpidData2::kBadShape},
        {"no version", "<spidData/>", CSpidData2::kBadShape},
        {"pair without name",
         "<spidData version='1'><usages><pair number='1'/></usages></spidData>",
         CSpidData2::kBadShape},
        {"usage out of range",
         "<spidData version='1'><usages><pair number='64' name='x'/></usages></spidData>",
         CSpidData2::kBadNumber},
        {"manufacturer out of range",
         "<spidData version='1'><manufacturers><pair number='1048576' name='x'/>"
         "</manufacturers></spidData>",
         CSpidData2::kBadNumber},
        {"negative channel",
         "<spidData version='1'><channelTypes><pair number='-1' name='x'/></channelTypes>"
         "</spidData>",
         CSpidData2::kBadNumber},
        {"class without dot",
         "<spidData version='1'><deviceClasses><deviceClass number='0300' name='x'/>"
         "</deviceClasses></spidData>",
         CSpidData2::kBadNumber},
        {"class minor too big",
         "<spidData version='1'><deviceClasses><deviceClass number='03.256' name='x'/>"
         "</deviceClasses></spidData>",
         CSpidData2::kBadNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = c.xml ? dir.write("s.xml", c.xml) : "/nonexistent/spidData.xml";
        CSpidData2 data;
        // A good load first, so a failure must also clear what was there.
        ASSERT_EQ(data.Load(kSample), 0);
        EXPECT_EQ(data.Load(path), c.expected);
        EXPECT_FALSE(data.GetLastError().empty());
        EXPECT_EQ(data.GetVersion(), "");
        EXPECT_EQ(data.GetManufacturers()->Count(), 0);
        EXPECT_EQ(data.GetDeviceClasses()->Count(), 0);
        EXPECT_EQ(data.GetUsages()->Count(), 0);
        EXPECT_EQ(data.GetChannelTypes()->Count(), 0);
    }
}

// What stands in the file's place is refused at once with the reason: a FIFO without a writer
// must not hold the caller, a folder is not out of memory.
TEST(SpidData, WhatIsNoDataFileIsRefusedWithItsReason) {
    TempDir dir;
    // TempDir::write serves here to get a path inside the folder; the file it makes is removed at
    // once so that something else can take its name. The FIFO and the link below are made the same
    // way.
    const std::string folder = dir.write("x", "");
    fs::remove(folder);
    fs::create_directory(folder);
    const std::string fifo = dir.write("fifo.xml", "");
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string loop = dir.write("loop.xml", "");
    fs::remove(loop);
    // The target is relative, so it is resolved in the link's own folder and leads back to the
    // link itself. Following it never reaches a file.
    fs::create_symlink("loop.xml", loop);
    const std::string huge = dir.write("huge.xml", "<spidData version='1'/>");
    // One byte over the reader's limit: 64 << 20 is 67108864, so the file grows to 67108865 bytes.
    // It starts as a well-formed document, and the reason must still be its size.
    fs::resize_file(huge, (uint64_t(64) << 20) + 1);
    // The rows for the link and the missing path expect the wording glibc gives these two errors;
    // another C library may word them differently.
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder, ": cannot be read (the file is not a regular file)"},
        {fifo, ": cannot be read (the file is not a regular file)"},
        {"/dev/zero", ": cannot be read (the file is not a regular file)"},
        {loop, ": cannot be read (Too many levels of symbolic links)"},
        {"/nonexistent/spidData.xml", ": cannot be read (No such file or directory)"},
        {huge, ": cannot be read (the file is larger than 64 MiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CSpidData2 data;
        ASSERT_EQ(data.Load(kSample), 0);
        EXPECT_EQ(data.Load(c.path), CSpidData2::kCannotRead);
        EXPECT_EQ(data.GetLastError(), c.path + c.reason);
        EXPECT_EQ(data.GetManufacturers()->Count(), 0);
    }
}

TEST(SpidData, TheReasonNamesTheFileAndTheBadEntry) {
    // Each reason starts with ": " because Load puts the path and that separator before its own
    // text. The test adds the path, which changes with each TempDir.
    struct Case {
        const char* name;
        const char* xml;
        const char* reason;
    } cases[] = {
        {"usage out of range",
         "<spidData version='1'><usages><pair number='64' name='Too High'/></usages></spidData>",
         ": bad number \"64\" in usages (entry \"Too High\", from 0 to 63)"},
        {"class minor too big",
         "<spidData version='1'><deviceClasses><deviceClass number='03.256' name='Lamp'/>"
         "</deviceClasses></spidData>",
         ": bad device class number \"03.256\" (entry \"Lamp\", major.minor, each from 0 to 255)"},
        {"no version", "<spidData/>", ": spidData has no version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("spidData.xml", c.xml);
        CSpidData2 data;
        // Any failure code will do here; BadFilesFailAndLeaveNothing checks which code belongs to
        // which fault.
        EXPECT_LT(data.Load(path), 0);
        EXPECT_EQ(data.GetLastError(), path + c.reason);
    }
}

// A name is read in the encoding the file declares (UTF-8 when it declares none), a character
// Latin-1 cannot hold shows as '?'; bytes that are not of that encoding, or an encoding this
// reader does not know, refuse the file with the reason instead of names that read wrong.
TEST(SpidData, NamesAreReadInTheEncodingTheFileDeclares) {
    // The declaration goes in front with nothing before it, as XML requires. The name is pasted in
    // unescaped between single quotes, so it must hold no single quote, "<" or bare "&".
    auto file = [](const std::string& declaration, const std::string& name) {
        return declaration + "<spidData version='1'><manufacturers><pair number='77' name='" +
               name + "'/></manufacturers></spidData>";
    };
    auto declaring = [&](const std::string& encoding, const std::string& name) {
        return file("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n", name);
    };
    // Writes a byte-order mark, then one 16-bit unit for each byte. That works because a Latin-1
    // byte has the same value as its Unicode code point: 0xE9 becomes 00 E9 with the big end first
    // and E9 00 with the little end first.
    auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii) {
            // Without this cast a signed char of 0xE9 would widen to a negative number and spoil
            // the high byte.
            const unsigned char u = static_cast<unsigned char>(c);
            // The one character beyond ASCII in these files: e with an acute accent.
            const unsigned unit = u == 0xE9 ? 0xE9 : u;
            // The braces build a string of exactly two chars, so the zero byte is kept; a C string
            // would end at it.
            out += bigEndian ? std::string{char(unit >> 8), char(unit & 0xFF)}
                             : std::string{char(unit & 0xFF), char(unit >> 8)};
        }
        return out;
    };
    // Rows with a byte-order mark skip the reader's 8-bit check and leave the decoding to the
    // parser. The others go through it: for windows-1252, 0x80 and 0x93 become '?' while 0x81
    // refuses the file, and for ISO-8859-15, 0xA4 and 0xBC become '?'. In the UTF-8 rows C3 A9
    // reads as E9, but a lone E9 followed by "t" is no valid sequence.
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
        std::string nameOrReason;  // the name read, or the reason after "path: "; {at} is the
                                   // offset of the first byte beyond ASCII
    } cases[] = {
        {"ISO-8859-1", declaring("ISO-8859-1", "Soci\xE9t\xE9"), 0, "Soci\xE9t\xE9"},
        {"latin1 in other case", declaring("LATIN1", "Soci\xE9t\xE9"), 0, "Soci\xE9t\xE9"},
        {"ISO_8859-1", declaring("ISO_8859-1", "Soci\xE9t\xE9"), 0, "Soci\xE9t\xE9"},
        {"single quotes", "<?xml version='1.0' encoding='l1'?>" + file("", "Soci\xE9t\xE9"), 0,
         "Soci\xE9t\xE9"},
        {"windows-1252", declaring("windows-1252", "Soci\xE9t\xE9 \x80 \x93"), 0,
         "Soci\xE9t\xE9 ? ?"},
        {"windows-1252, a byte of no character", declaring("cp1252", "Soci\x81t\xE9"),
         CSpidData2::kNotXml, "not cp1252 at {at} (the encoding it declares)"},
        {"ISO-8859-15", declaring("ISO-8859-15", "Soci\xE9t\xE9 \xA4 \xBC"), 0,
         "Soci\xE9t\xE9 ? ?"},
        {"US-ASCII", declaring("US-ASCII", "Societe"), 0, "Societe"},
        {"US-ASCII with a byte beyond it", declaring("US-ASCII", "Soci\xE9t\xE9"),
         CSpidData2::kNotXml, "not US-ASCII at {at} (the encoding it declares)"},
        {"UTF-8", declaring("UTF-8", "Soci\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), 0, "Soci\xE9t\xE9 ?"},
        {"UTF-8 with Latin-1 bytes", declaring("UTF-8", "Soci\xE9t\xE9"), CSpidData2::kNotXml,
         "not UTF-8 at {at} (the encoding it declares)"},
        {"no declaration, UTF-8", file("", "Soci\xC3\xA9t\xC3\xA9"), 0, "Soci\xE9t\xE9"},
        {"no declaration, Latin-1 bytes", file("", "Soci\xE9t\xE9"), CSpidData2::kNotXml,
         "not UTF-8 at {at} (the encoding of a file that declares none)"},
        {"a declaration without an encoding", file("<?xml version='1.0'?>", "Soci\xE9t\xE9"),
         CSpidData2::kNotXml, "not UTF-8 at {at} (the encoding of a file that declares none)"},
        {"byte-order mark and UTF-8", "\xEF\xBB\xBF" + declaring("UTF-8", "Soci\xC3\xA9t\xC3\xA9"),
         0, "Soci\xE9t\xE9"},
        {"UTF-16, little end first", utf16(declaring("UTF-16", "Soci\xE9t\xE9"), false), 0,
         "Soci\xE9t\xE9"},
        {"UTF-16, big end first", utf16(declaring("UTF-16", "Soci\xE9t\xE9"), true), 0,
         "Soci\xE9t\xE9"},
        {"UTF-16 declared, 8-bit bytes", declaring("UTF-16", "Societe"), CSpidData2::kNotXml,
         "it declares the encoding \"UTF-16\" but is written in 8-bit bytes"},
        {"an encoding of another script", declaring("Shift_JIS", "Societe"), CSpidData2::kNotXml,
         "the encoding \"Shift_JIS\" that it declares is none that this reader knows (UTF-8, "
         "UTF-16, UTF-32, ISO-8859-1, US-ASCII, windows-1252 or ISO-8859-15)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("spidData.xml", c.bytes);
        CSpidData2 data;
        const int loaded = data.Load(path);
        EXPECT_EQ(loaded, c.expected) << data.GetLastError();
        // The mismatch is already recorded, and the name or reason to compare belongs to the other
        // outcome, so the loop goes on to the next row.
        if (loaded != c.expected) {
            continue;
        }
        if (c.expected == 0) {
            // Entry 0 is read next and must exist; a wrong count ends the whole test, not just
            // this row.
            ASSERT_EQ(data.GetManufacturers()->Count(), 1);
            EXPECT_EQ((*data.GetManufacturers())[0].GetName(), c.nameOrReason);
        } else {
            std::string reason = c.nameOrReason;
            if (const size_t mark = reason.find("{at}"); mark != std::string::npos) {
                // Takes the first byte beyond ASCII for the one refused, which holds for the rows
                // that use the mark. In the row of Latin-1 bytes without a declaration, 61 bytes
                // of markup and "Soci" come before it, so the reason must say offset 65. A row
                // with an accepted byte beyond ASCII ahead of the bad one would need its offset
                // written out.
                const auto beyond = std::find_if(c.bytes.begin(), c.bytes.end(),
                                                 [](char b) { return (b & 0x80) != 0; });
                reason.replace(mark, 4, "offset " + std::to_string(beyond - c.bytes.begin()));
            }
            EXPECT_EQ(data.GetLastError(), path + ": " + reason);
            EXPECT_EQ(data.GetManufacturers()->Count(), 0);
        }
    }
}

// Each name and category is one line of a list: a line break, tab or other control character
// that a character reference puts into it reads as a blank, so the name shows whole.
TEST(SpidData, NamesAndCategoriesAreOneLine) {
    TempDir dir;
    // The control characters are written as references because the parser itself turns a literal
    // line break or tab in an attribute into a blank, which would leave the reader's own
    // replacement untested. 127 is checked as well since it lies outside the range below 0x20.
    const std::string path = dir.write(
        "spidData.xml",
        "<spidData version='1'><manufacturers>"
        "<pair number='1' name='Line&#10;Break'/><pair number='2' name='Tab&#9;bed&#13;'/>"
        "<pair number='3' name='Bell&#x7;&#127;'/></manufacturers><deviceClasses>"
        "<deviceClass number='1.2' name='Two&#10;Lines' category='Cat&#10;egory'/>"
        "</deviceClasses></spidData>");
    CSpidData2 data;
    ASSERT_EQ(data.Load(path), 0) << data.GetLastError();
    const CXMLPairCollection& m = *data.GetManufacturers();
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m[0].GetName(), "Line Break");
    // One blank stands for each control character and nothing is trimmed, so the blank at the end
    // stays; the bell and 127 in the next name leave two.
    EXPECT_EQ(m[1].GetName(), "Tab bed ");
    EXPECT_EQ(m[2].GetName(), "Bell  ");
    // The lookup goes by the name as cleaned, and comparing addresses shows that it returns the
    // stored entry itself.
    EXPECT_EQ(m.Find("Line Break"), &m[0]);
    const CVarselDeviceClass2& c = (*data.GetDeviceClasses())[0];
    EXPECT_EQ(c.GetName(), "Two Lines");
    EXPECT_EQ(c.GetCategory(), "Cat egory");
}

TEST(SpidData, EveryTruncatedPrefixFailsCleanly) {
    std::string whole = readAll(kSample);
    ASSERT_FALSE(whole.empty());
    // Relies on the last '>' of the sample being the one that closes its root element; a comment
    // after the root would break the split below.
    size_t lastClose = whole.rfind('>');
    TempDir dir;
    for (size_t n = 0; n < whole.size(); ++n) {
        std::string path = dir.write("t.xml", whole.substr(0, n));
        CSpidData2 data;
        int r = data.Load(path);
        // A prefix of n bytes ends at index n - 1, so it holds the last '>' only when n is greater
        // than lastClose. With that '>' at index 98 of 100 bytes, n = 98 must fail and n = 99,
        // which lacks just the final byte, must load.
        if (n <= lastClose) {
            EXPECT_LT(r, 0) << "prefix " << n;
        } else {
            EXPECT_EQ(r, 0) << "prefix " << n;
        }
    }
}

}  // namespace
