// Tests of structured specs built from type trees: their elements and the text they format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dorvan/dorvan.h"
#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_text.h"
#include "structured_spec.h"

namespace {

namespace fs = std::filesystem;

// The type file that the fixture writes to disk and the builder reads through the access library.
// The records cover different shapes: flat struct, array, float member, bit fields sharing a byte,
// structs nested in an array, a bare scalar, and a 64-bit field that the builder refuses. Names,
// member order and sizes feed the expected element strings and raw bytes below, so change them
// together.
const char kTypes[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<types version="2.0">
  <head pid="80:00:00:00:00:00:00:00" scope="0"/>
  <nvt idx="1" name="SNVT_pair">
    <struct><ushort name="a"/><ushort name="b"/></struct>
  </nvt>
  <nvt idx="2" name="SNVT_three">
    <array n="3"><uchar name="byte"/></array>
  </nvt>
  <nvt idx="3" name="SNVT_floaty">
    <struct><float name="f"/><uchar name="u"/></struct>
  </nvt>
  <nvt idx="4" name="SNVT_bits">
    <struct><bitf name="hi" width="3" bit="0"/><bitf name="lo" width="5" bit="3" signed="1"/></struct>
  </nvt>
  <nvt idx="5" name="SNVT_rows">
    <array n="2"><struct name="row"><uchar name="x"/><char name="y"/></struct></array>
  </nvt>
  <nvt idx="6" name="SNVT_plain">
    <ulong min="0" max="1000"/>
  </nvt>
  <nvt idx="7" name="SNVT_wide">
    <struct><s64 name="big"/></struct>
  </nvt>
</types>
)";

class StructuredTest : public testing::Test {
protected:
    // The process id in the file name keeps test processes that run at the same time from
    // overwriting each other's type file.
    void SetUp() override {
        path = fs::temp_directory_path() /
               ("ferlix-structured-" + std::to_string(::getpid()) + ".typ");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the access library opens it on the next line.
        std::ofstream(path) << kTypes;
        ASSERT_EQ(VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 1, &file), 0);
    }
    void TearDown() override {
        VeskCloseFile(file);
        fs::remove(path);
    }
    // The structured spec of a type, or null with the status.
    std::unique_ptr<fmtSpec> Build(const char* name, bool decimal, int32_t* status = nullptr) {
        uint16_t index = 0;
        VeskTypeTree tree = 0;
        EXPECT_EQ(VeskGetNVTByName(file, name, &index, &tree), 0);
        // The pointer starts with a placeholder spec, so a null result proves that the builder
        // cleared it and not that it was left untouched.
        std::unique_ptr<fmtSpec> spec = std::make_unique<fmtSpecInt>();
        int32_t code = ferlix::BuildStructuredSpec(index, tree, &spec, decimal);
        // The tree is freed before the spec is used, so a spec must hold nothing that points into
        // the tree it was built from.
        VeskFreeTypeTree(tree);
        if (status != nullptr) {
            *status = code;
        } else {
            EXPECT_EQ(code, 0);
        }
        return spec;
    }
    // Writes constants as they are and fields as d: or x:, name, @ and byte offset, with a space
    // after each element, hence the trailing space in the expected strings. The cast to a
    // reference throws std::bad_cast if the spec is not a text spec.
    static std::string Elements(const fmtSpec& spec) {
        std::string out;
        for (const auto& e : dynamic_cast<const fmtSpecText&>(spec).GetElements()) {
            if (e->GetKind() == FMT_TEXT_CONST) {
                out += e->GetText();
            } else {
                out += (e->GetKind() == FMT_TEXT_DECIMAL ? "d:" : "x:") + e->GetFieldName() + "@" +
                       std::to_string(e->GetOffset());
            }
            out += " ";
        }
        return out;
    }
    // The bytes are taken by value, so the request gets a writable pointer to storage that lives
    // until the call returns, and the tables of cases stay unchanged.
    static std::string Format(fmtSpec& spec, std::vector<unsigned char> raw) {
        fmtDataCtrl request(&spec, true);
        request.SetRawDataP(raw.data());
        request.SetRawDataLength(static_cast<int32_t>(raw.size()));
        EXPECT_EQ(spec.Format(request), FMT_OK);
        return request.FormatStringData();
    }

    fs::path path;
    uint32_t file = 0;
};

// Offsets count bytes from the start of the whole value: u follows a four-byte float at 4, both
// bit fields sit in byte 0, and the second row starts at 2. A scalar type gives one field without
// braces, named after the type.
TEST_F(StructuredTest, ElementsOfEachShape) {
    struct Case {
        const char* type;
        const char* elements;
    };
    const Case cases[] = {
        {"SNVT_pair", "{ d:a@0 , d:b@1 } "},
        // Array members carry the names the access library reports for them.
        {"SNVT_three", "{ d:SNVT_three[0]@0 , d:SNVT_three[1]@1 , d:SNVT_three[2]@2 } "},
        {"SNVT_floaty", "{ d:f@0 , d:u@4 } "},
        {"SNVT_bits", "{ d:hi@0 , d:lo@0 } "},
        {"SNVT_rows", "{ { d:x@0 , d:y@1 } , { d:x@2 , d:y@3 } } "},
        {"SNVT_plain", "d:SNVT_plain@0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto spec = Build(c.type, true);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->GetFormatName().str(), c.type);
        EXPECT_EQ(spec->GetFormatType(), FMT_TEXT);
        EXPECT_EQ(Elements(*spec), c.elements);
    }
}

// Multi-byte values are read high byte first: 01 02 is 258 and 3F 80 00 00 is 1065353216. Bit 0 is
// the top bit, so 0xBF, binary 101 11111, gives hi = 5 and the signed lo = -1. In hex a signed
// char of 0xFF shows as ff.
TEST_F(StructuredTest, FormatsDecimalAndHex) {
    struct Case {
        const char* type;
        bool decimal;
        std::vector<unsigned char> raw;
        const char* text;
    };
    const Case cases[] = {
        {"SNVT_pair", true, {10, 11}, "{10,11}"},
        {"SNVT_pair", false, {10, 11}, "{a,b}"},
        {"SNVT_three", true, {1, 2, 255}, "{1,2,255}"},
        // A float shows its four raw bytes as a 32-bit integer.
        {"SNVT_floaty", true, {0x3F, 0x80, 0x00, 0x00, 7}, "{1065353216,7}"},
        {"SNVT_bits", true, {0xBF}, "{5,-1}"},
        {"SNVT_rows", false, {1, 0xFF, 0x10, 2}, "{{1,ff},{10,2}}"},
        {"SNVT_plain", true, {0x01, 0x02}, "258"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.decimal ? " decimal" : " hex"));
        auto spec = Build(c.type, c.decimal);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(Format(*spec, c.raw), c.text);
    }
}

// The status starts at 0, so the expected 18 can only come from the build. The second half needs a
// new placeholder because the first build left the pointer null.
TEST_F(StructuredTest, FailuresLeaveNoSpec) {
    int32_t status = 0;
    // A 64-bit field has no element kind.
    auto spec = Build("SNVT_wide", true, &status);
    EXPECT_EQ(status, 18);
    EXPECT_EQ(spec, nullptr);
    // No tree at all: the first read fails, and that is never a success without a spec.
    spec = std::make_unique<fmtSpecInt>();
    EXPECT_NE(ferlix::BuildStructuredSpec(1, 0, &spec, true), 0);
    EXPECT_EQ(spec, nullptr);
}

}  // namespace
