// Tests of byte values in reports: formatted by the set's format file when that gives printable
// text, else the compact byte string.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quirram/model/core/recording_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/types/byte_array.h"
#include "test_support.h"
#include "tree_support.h"

using quirram::CRecordingReport;
using Line = CRecordingReport::Line;

namespace {

// The display name replaces the format name in the warning when it is given. It has no influence
// on the value's text.
struct ValueCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* format;
    const char* display;
    const char* element;       // the text written, or null for none
    const char* warningStart;  // the start of warning 256, or null for none
};

TEST(ByteValueReport, FormattedOrCompact) {
    // In the first case 00 0A is 10, shown as 1.0 s. The single byte 0A is padded behind, giving
    // 0A00 or 2560, hence 256.0 s. Text holding a control character is dropped for the compact
    // form without a warning, whereas a format that cannot be used gives the compact form and a
    // warning.
    const ValueCase cases[] = {
        {"formatted", {0x00, 0x0A}, "SCPT_sendPeriod", "SCPT_sendPeriod", "1.0 s", nullptr},
        // Read as if padded with zero bytes, never past its end.
        {"shorter than its type", {0x0A}, "SCPT_sendPeriod", nullptr, "256.0 s", nullptr},
        {"no format", std::vector<uint8_t>(20, 0), nullptr, nullptr, "00*20", nullptr},
        {"empty format name", {0x12, 0x34}, "", nullptr, "12-34", nullptr},
        {"control character in the text",
         {'a', 0x01, 'b', 0x00},
         "SCPT_location",
         nullptr,
         "61-01-62-00",
         nullptr},
        {"unknown format",
         {0xFF, 0xFE},
         "SCPT_nothing",
         "SCPT_sendPeriod",
         "FF-FE",
         "Warning: Cannot format SCPT_sendPeriod.maximum: "},
        {"unknown format without display name",
         {0x01},
         "SCPT_nothing",
         nullptr,
         "01",
         "Warning: Cannot format SCPT_nothing.maximum: "},
        {"no bytes", {}, "SCPT_sendPeriod", nullptr, nullptr, nullptr},
    };
    // The formatter writes its listing beside the format file: work on copies.
    testsupport::TempDir dir;
    for (const char* name : {"stdtypes.fmt", "stdtypes.typ"}) {
        testsupport::writeFile(dir / name,
                               testsupport::readFile(typestest::samplePath("standard/") + name));
    }
    CFormatter formatter(dir / "stdtypes.fmt", dir / "stdtypes.typ");
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so its lines are that case's messages alone.
        CRecordingReport report;
        std::vector<uint8_t> bytes = c.bytes;
        drf::CByteArray value;
        value.Assign(bytes.data(), bytes.size(), false);
        xml::CElement parent("cpt");
        value.WriteXmlValue(c.format, "maximum", parent, &formatter, c.display);
        // No bytes means no child element at all, rather than an element with empty text.
        if (c.element == nullptr) {
            EXPECT_TRUE(parent.GetChildren().empty());
        } else {
            ASSERT_EQ(parent.GetChildren().size(), 1u);
            EXPECT_EQ(parent.GetChildren().front().GetNameString(), "maximum");
            EXPECT_EQ(parent.GetChildren().front().GetValueString(), c.element);
        }
        // The message after the check is evaluated only when the check fails, and then there is a
        // first line to show.
        if (c.warningStart == nullptr) {
            EXPECT_TRUE(report.lines.empty()) << report.lines.front().text;
        } else {
            ASSERT_EQ(report.lines.size(), 1u);
            EXPECT_EQ(report.lines[0].level, 1);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The reason between the prefix and the tail is left unchecked.
            EXPECT_EQ(report.lines[0].text.rfind(c.warningStart, 0), 0u) << report.lines[0].text;
            const std::string tail = " (now using alternative formatting policy)";
            // The size is compared first so that the subtraction below cannot go under zero. It
            // must be strictly greater, because the warning's own words stand before the tail.
            EXPECT_TRUE(report.lines[0].text.size() > tail.size() &&
                        report.lines[0].text.compare(report.lines[0].text.size() - tail.size(),
                                                     tail.size(), tail) == 0)
                << report.lines[0].text;
        }
    }
}

// Without a formatter the writer does not fall back to compact text: the two bytes here leave the
// parent without a child.
TEST(ByteValueReport, NothingWithoutAFormatter) {
    std::vector<uint8_t> bytes = {1, 2};
    drf::CByteArray value;
    value.Assign(bytes.data(), bytes.size(), false);
    xml::CElement parent("cpt");
    value.WriteXmlValue("SCPT_sendPeriod", "default", parent, nullptr, nullptr);
    EXPECT_TRUE(parent.GetChildren().empty());
}

}  // namespace
