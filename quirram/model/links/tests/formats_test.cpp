// Tests of the formats part of an item's report and of the check of each format on a test value.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_set.h"
#include "quirram/model/core/recording_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/fmt_file.h"
#include "quirram/model/links/reportable.h"
#include "test_support.h"

namespace quirram {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CRecordingReport; elsewhere a failed comparison of lines would not be printed as level and text.
inline void PrintTo(const CRecordingReport::Line& line, std::ostream* os) {
    *os << line.level << ": " << line.text;
}
}  // namespace quirram

using linktest::FakeSet;
using quirram::CRecordingReport;
using Line = CRecordingReport::Line;

namespace {

const std::string kSamples = std::string(MIRABUS_SAMPLES_DIR) + "/Types/hollen";

std::string written(const xml::CElement& e) {
    std::string out;
    e.Write(out);
    return out;
}

class FormatsTest : public ::testing::Test {
protected:
    // Records are cached after the first read of a format file, so a test that writes its own file
    // must not be handed records an earlier test left behind. TearDown does the same for whatever
    // runs next in this process.
    void SetUp() override { drf::CFmtFile::ClearCache(); }
    void TearDown() override { drf::CFmtFile::ClearCache(); }

    // A format file of the Hollen set's program ID with the given records.
    std::string formatFile(const std::string& records) {
        // The name is fixed, so a second call in one test replaces the first file, while the cache
        // may still hold the records read from it.
        const std::string path = dir_ / "test.fmt";
        testsupport::writeFile(path,
                               "set program_id 80:01:23:00:00:00:00:00;\n"
                               "set selector MANUFACTURER;\n\n" +
                                   records);
        return path;
    }
    // The Hollen set's type and format files, copied so that the listing goes beside the copy.
    std::string copySample(const std::string& name) {
        const std::string path = dir_ / name;
        // Without copy options an existing target is an error and throws, so a test can copy each
        // name only once.
        std::filesystem::copy_file(kSamples + "/" + name, path);
        return path;
    }

    testsupport::TempDir dir_;
};

}  // namespace

TEST_F(FormatsTest, WritesTheFormatsOfTheTypeInFullNameOrder) {
    // The count is 6 for text(" plus 36, 1 for the closing quote, 4 for ,a,b and 1 for the
    // bracket. A specification of 48 is still left as it is; the "more" record, with one x added,
    // has 49 and gets its blanks.
    const std::string exact(36, 'x');  // text("...",a,b) of exactly 48 characters
    const std::string path = formatFile(
        "*UNVT_a: text(\"%f l/s\");\n"
        "+UNVT_a#SI: text(\"%f C\");   ! a comment\n"
        "UNVT_a#raw: int;\n"
        "UNVT_b: text(\"%f\");\n"
        "UNVT_a#long: text(\"first %d, second %d and the third %d\",a,b,c);\n"
        "UNVT_a#exact: text(\"" +
        exact +
        "\",a,b);\n"
        "UNVT_a#more: text(\"" +
        exact +
        "x\",a,b);\n"
        "UNVT_a#amp: text(\"<%f & more>\");\n");
    FakeSet set(path, "");
    drf::CReportable item;
    xml::CElement parent("nv");
    // A start value other than zero shows that the call sets the count itself and does not add to
    // it.
    uint32_t count = 99;
    EXPECT_TRUE(item.WriteFormats("UNVT_a", set, parent, count));
    EXPECT_EQ(count, 7u);
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    // The order is by byte: "*" comes before "+", and both before "U". In the "long" record the
    // comma after "first %d" gets no second blank, because blanks are added only from the last
    // quote onwards.
    EXPECT_EQ(written(parent.GetChildren().front()),
              "<formats>\n"
              "<format id=\"*UNVT_a\">text(&quot;%f l/s&quot;)</format>\n"
              "<format id=\"+UNVT_a#SI\">text(&quot;%f C&quot;)</format>\n"
              "<format id=\"UNVT_a#amp\">text(&quot;&lt;%f &amp; more&gt;&quot;)</format>\n"
              "<format id=\"UNVT_a#exact\">text(&quot;" +
                  exact +
                  "&quot;,a,b)</format>\n"
                  "<format id=\"UNVT_a#long\">text(&quot;first %d, second %d and the third "
                  "%d&quot;, a, b, "
                  "c)</format>\n"
                  "<format id=\"UNVT_a#more\">text(&quot;" +
                  exact +
                  "x&quot;, a, b)</format>\n"
                  "<format id=\"UNVT_a#raw\">int</format>\n"
                  "</formats>\n");
}

TEST_F(FormatsTest, NoFormatsWritesNothing) {
    struct Case {
        const char* name;
        std::string formatPath;
    };
    const Case cases[] = {
        {"no record of the type", formatFile("UNVT_b: text(\"%f\");\n")},
        {"missing file", dir_ / "missing.fmt"},
        {"no format file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSet set(c.formatPath, "");
        xml::CElement parent("nv");
        uint32_t count = 99;
        // Having nothing to write counts as success, and the "formats" element is added only once
        // there is a record to put in it.
        EXPECT_TRUE(drf::CReportable().WriteFormats("UNVT_a", set, parent, count));
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(parent.GetChildren().empty());
    }
}

TEST_F(FormatsTest, DefaultMarkedFormatsPassTheTestValue) {
    const std::string typePath = copySample("hollen.typ");
    FakeSet set(copySample("hollen.fmt"), typePath);
    // The library knows no name with a default mark in it.
    std::string text;
    const uint8_t zeros[8] = {};
    // ValidateFormats passes below because it asks by name, "#" and qualifier, without the mark.
    EXPECT_FALSE(set.GetFormatter().Format("*UNVT_flowRate", 0, 8, zeros, text));

    CRecordingReport report;
    const drf::CReportable item;
    for (const char* type : {"UNVT_flowRate", "UNVT_valveCmd"}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(item.ValidateFormats(type, set, 8));
    }
    // ValidateFormats returns true even when a format fails, so only the empty report proves that
    // the formats passed.
    EXPECT_EQ(report.lines, std::vector<Line>{});
}

TEST_F(FormatsTest, AFormatThatFailsIsNamedAndTheNextIsTried) {
    // The file does not compile, so every format of the type fails.
    const std::string path = formatFile(
        "*UNVT_flowRate: text(\"%f l/s\");\n"
        "UNVT_flowRate#US: text(\"%f gal/min\", *15.85);\n"
        "UNVT_flowRate#bad: text(;\n");
    FakeSet set(path, copySample("hollen.typ"));
    CRecordingReport report;
    const drf::CReportable item;
    // A size of zero returns before the format file is looked at, so even these broken records log
    // nothing.
    EXPECT_TRUE(item.ValidateFormats("UNVT_flowRate", set, 0));  // no test value, no try
    EXPECT_EQ(report.lines, std::vector<Line>{});
    EXPECT_TRUE(item.ValidateFormats("UNVT_flowRate", set, 4));
    ASSERT_EQ(report.lines.size(), 3u);
    const std::string failure =
        "Compilation of format file failed. See the *.ls file, alongside "
        "to " +
        path + ", for more details.";
    // The message gives the full name with its "*", although the formatter was asked for
    // "UNVT_flowRate#".
    EXPECT_EQ(report.lines[0],
              (Line{1,
                    "Warning: Format *UNVT_flowRate cannot be used with type UNVT_flowRate (and "
                    "test data that is 4 bytes of 0x00): " +
                        failure}));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(report.lines[1].text.rfind("Warning: Format UNVT_flowRate#US cannot", 0), 0u);
    EXPECT_EQ(report.lines[2].text.rfind("Warning: Format UNVT_flowRate#bad cannot", 0), 0u);
}
