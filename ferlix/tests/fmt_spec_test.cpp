// Tests of the format spec kinds: formatting, unformatting, ranges, sizes and round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "comma_decimal_point.h"
#include "engine_locale.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_trace.h"

namespace {

// The tests drive format objects through a request: raw bytes go in, Format turns them into a
// number, text or byte array kept in the request, and UnFormat writes such a value back into the
// bytes. Multi-byte values are stored most significant byte first. What is checked is the result
// code, the value, and often that a refused write left the buffer alone. The fixture routes the
// engine's trace lines into this vector and sets up the shared locale settings before each test. A
// request works on the caller's buffer, so that buffer must outlive it and must not be reallocated
// in between.
std::vector<std::string> gTrace;
void Collect(int, const char* line) {
    // Storing a std::string copies the line, so it stays readable after the tracer has moved on.
    gTrace.emplace_back(line);
}

class SpecTest : public testing::Test {
protected:
    void SetUp() override {
        gTrace.clear();
        fmtEngineTracer().SetCallback(&Collect);
        fmtEngineTracer().SetMask(7);
        ferlix_test::CommaDecimalPoint provider;
        ferlix::EngineLocaleSettings().Init(provider);
        // Under this locale the decimal point is a period, although the provider supplies a comma.
        // The float tests with texts such as "2.5" depend on it, and the regional test switches
        // away from it.
        ferlix::EngineLocaleSettings().SetFormatLocale(FMT_LOCALE_VARSEL_COMPAT);
    }
    void TearDown() override {
        // Tracing is switched off before the callback is taken away, so later tests in the process
        // do not reach Collect through the shared tracer.
        fmtEngineTracer().SetMask(0);
        fmtEngineTracer().SetCallback(nullptr);
    }
    static void Field(fmtType& t, eNVTType base, int32_t offset = 0) {
        t.SetBaseType(base);
        t.SetOffset(offset);
    }
    // Sets a request up for the format over raw bytes.
    static fmtDataCtrl& Over(fmtDataCtrl& r, fmtSpec& spec, std::vector<unsigned char>& raw,
                             bool validate = true) {
        // Init comes first because it takes a raw length from the format, which the real size of
        // the buffer then has to replace.
        r.Init(&spec, validate);
        r.SetRawDataP(raw.data());
        r.SetRawDataLength(static_cast<int32_t>(raw.size()));
        return r;
    }
    // Formats raw bytes, giving the request for inspection.
    static iFmtCode Run(fmtSpec& spec, std::vector<unsigned char>& raw, fmtDataCtrl& r) {
        // The request is set up again on each call, with validation on, so one request can serve
        // several runs even after a test has changed its buffer or its validation flag.
        return spec.Format(Over(r, spec, raw));
    }
};

TEST_F(SpecTest, PrecisionSetter) {
    fmtSpecInt s;
    EXPECT_EQ(s.SetPrecision(18), FMT_INVALID_PARAMETER);
    // The accepted range is -1 to 17, and a refused value leaves the earlier setting in place.
    EXPECT_EQ(s.GetPrecision(), -1);
    EXPECT_EQ(s.SetPrecision(17), FMT_OK);
    EXPECT_EQ(s.SetPrecision(-2), FMT_INVALID_PARAMETER);
    EXPECT_EQ(s.SetPrecision(-1), FMT_OK);
    EXPECT_EQ(s.GetPrecision(), -1);
}

TEST_F(SpecTest, IntFormat) {
    struct Case {
        eNVTType base;
        std::vector<unsigned char> raw;
        int32_t code, value;
    };
    // NVT_LONG and NVT_ULONG are two bytes wide here: FF FE is 255 * 256 + 254 = 65534 unsigned
    // and -2 signed. NVT_CHAR and NVT_ENUM are signed single bytes, NVT_USHORT an unsigned one. A
    // buffer shorter than the field is refused before anything is read, and a float base type does
    // not fit this kind at all.
    const Case cases[] = {
        {NVT_ULONG, {0xFF, 0xFE}, FMT_OK, 65534},
        {NVT_LONG, {0xFF, 0xFE}, FMT_OK, -2},
        {NVT_CHAR, {0x80}, FMT_OK, -128},
        {NVT_USHORT, {0x80}, FMT_OK, 128},
        {NVT_ENUM, {0xFF}, FMT_OK, -1},
        {NVT_QUAD, {0x80, 0, 0, 1}, FMT_OK, INT32_MIN + 1},
        // Unsigned 32 bits: the value's bits in the int.
        {NVT_UQUAD, {0xFF, 0xFF, 0xFF, 0xFE}, FMT_OK, -2},
        {NVT_UQUAD, {0, 0, 1}, FMT_EXCEEDS_SIZE, 0},
        {NVT_LONG, {0xFF}, FMT_EXCEEDS_SIZE, 0},
        {NVT_FLOAT, {0, 0, 0, 0}, FMT_INCOMPATIBLE_SPEC, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        fmtSpecInt s("x");
        Field(s, c.base);
        std::vector<unsigned char> raw = c.raw;
        fmtDataCtrl r;
        EXPECT_EQ(Run(s, raw, r), c.code);
        if (c.code == FMT_OK) {
            EXPECT_EQ(r.GetFormatData().i, c.value);
        }
    }
}

TEST_F(SpecTest, UnsupportedBaseTypeStaysUnsupported) {
    fmtSpecInt s;
    Field(s, NVT_DOUBLE);
    std::vector<unsigned char> raw(8);
    fmtDataCtrl r;
    EXPECT_EQ(Run(s, raw, r), FMT_INCOMPATIBLE_SPEC);
    // A type this kind cannot convert is not kept: the object reads as having none, so a later
    // call cannot treat it as usable.
    EXPECT_EQ(s.GetBaseType(), NVT_NONE);
}

TEST_F(SpecTest, FormatRangeCheckTracesOnlyWithAnInvalidValue) {
    fmtSpecInt s;
    Field(s, NVT_UCHAR);
    s.SetMin(0);
    s.SetMax(100);
    std::vector<unsigned char> raw = {200};
    fmtDataCtrl r;
    EXPECT_EQ(Run(s, raw, r), FMT_OK);
    // Format does not fail on a value outside the limits. 200 is above 100, yet the call succeeds,
    // and without a defined invalid value there is not even a trace line.
    EXPECT_TRUE(gTrace.empty());
    s.SetInvalidValue(255);
    EXPECT_EQ(Run(s, raw, r), FMT_OK);
    // The value is still delivered unchanged; the range check on this path only reports.
    EXPECT_EQ(r.GetFormatData().i, 200);
    ASSERT_EQ(gTrace.size(), 1u);
    EXPECT_EQ(gTrace[0], "Invalid data value: '200', range is 0 to 100");
    raw[0] = 255;  // the invalid value itself passes
    gTrace.clear();
    EXPECT_EQ(Run(s, raw, r), FMT_OK);
    EXPECT_TRUE(gTrace.empty());
}

TEST_F(SpecTest, IntUnFormat) {
    fmtSpecInt s;
    // The offset of 1 leaves the first byte outside the field, so 0xAA must survive the write of
    // -2 as FF FE behind it.
    Field(s, NVT_LONG, 1);
    s.SetMin(-100);
    s.SetMax(100);
    s.SetInvalidValue(0x7FFF);
    std::vector<unsigned char> raw = {0xAA, 0, 0};
    fmtDataCtrl r;
    r.Init(&s, true);
    r.SetRawDataP(raw.data());
    r.SetRawDataLength(3);
    r.SetDataInt(-2);
    EXPECT_EQ(s.UnFormat(r), FMT_OK);
    EXPECT_EQ(raw, (std::vector<unsigned char>{0xAA, 0xFF, 0xFE}));
    r.SetDataInt(101);
    EXPECT_EQ(s.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    // Without validation the limits are ignored, and 101 passes because it fits in 16 bits.
    r.SetValidateFlag(false);
    EXPECT_EQ(s.UnFormat(r), FMT_OK);
    // The field ends at offset 1 + 2 bytes = 3, one past the shortened buffer.
    r.SetRawDataLength(2);
    EXPECT_EQ(s.UnFormat(r), FMT_EXCEEDS_SIZE);
}

// A value the field cannot hold is refused whether or not the type defines an invalid value, and
// whether or not validation was asked for: written, it would read back as another number.
TEST_F(SpecTest, IntUnFormatRefusesWhatTheFieldCannotHold) {
    struct Case {
        eNVTType base;
        int32_t value;
        int32_t code;
        std::vector<unsigned char> written;
    };
    // The pairs sit on both sides of each width's limits. Written anyway, 40000 would be stored as
    // 9C 40 and read back as -25536, and -32769 would become 32767. The 32-bit field has no such
    // row, since an int32_t always fits it.
    const Case cases[] = {
        {NVT_LONG, 40000, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_LONG, -32769, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_LONG, 32767, FMT_OK, {0x7F, 0xFF}},
        {NVT_LONG, -32768, FMT_OK, {0x80, 0x00}},
        {NVT_ULONG, 65535, FMT_OK, {0xFF, 0xFF}},
        {NVT_ULONG, 65536, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_ULONG, -1, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_CHAR, 127, FMT_OK, {0x7F}},
        {NVT_CHAR, -128, FMT_OK, {0x80}},
        {NVT_CHAR, 128, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_ENUM, -129, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_UCHAR, 255, FMT_OK, {0xFF}},
        {NVT_USHORT, 256, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_USHORT, -1, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_QUAD, INT32_MIN, FMT_OK, {0x80, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case runs in four combinations, and the outcome must be the same in all of them.
        for (bool invalidDefined : {false, true}) {
            for (bool validate : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.base << " " << c.value << " invalid "
                                                << invalidDefined << " validate " << validate);
                fmtSpecInt s("x");
                Field(s, c.base);
                if (invalidDefined) {
                    s.SetInvalidValue(c.value);  // not even the invalid value gets through
                }
                // Four marked bytes are used even for narrower fields, so a write past the field,
                // or one made before a refusal, shows up.
                std::vector<unsigned char> raw(4, 0xAA);
                fmtDataCtrl r;
                Over(r, s, raw, validate).SetDataInt(c.value);
                EXPECT_EQ(s.UnFormat(r), c.code);
                std::vector<unsigned char> expected = c.written;
                // Padding with the marker gives the full buffer to expect: 7F FF becomes 7F FF AA
                // AA, and a refused case stays AA AA AA AA.
                expected.resize(4, 0xAA);
                EXPECT_EQ(raw, expected);
            }
        }
    }
}

// An unsigned 32-bit field keeps its range unsigned: 0..4294967294 with 4294967295 invalid.
TEST_F(SpecTest, IntUnFormatOfUnsigned32Bits) {
    fmtSpecInt s;
    Field(s, NVT_UQUAD);
    s.SetMin(0);
    // The setters take signed numbers, so this limit is passed as -2 and the invalid value as -1.
    // Compared as signed, a range of 0 to -2 would be empty; the comparison has to be made on the
    // unsigned bits.
    s.SetMax(static_cast<int32_t>(0xFFFFFFFEu));
    s.SetInvalidValue(static_cast<int32_t>(0xFFFFFFFFu));
    struct Case {
        uint32_t value;
        int32_t code;
    };
    const Case cases[] = {
        {0, FMT_OK},
        {0x80000000u, FMT_OK},
        {0xFFFFFFFEu, FMT_OK},
        {0xFFFFFFFFu, FMT_OK},  // the invalid value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<unsigned char> raw(4);
        fmtDataCtrl r;
        r.Init(&s, true);
        r.SetRawDataP(raw.data());
        r.SetRawDataLength(4);
        r.SetDataInt(static_cast<int32_t>(c.value));
        ASSERT_EQ(s.UnFormat(r), c.code);
        // The four shifts spell out the expected order, most significant byte first, independent
        // of the host's own.
        EXPECT_EQ(raw, (std::vector<unsigned char>{static_cast<unsigned char>(c.value >> 24),
                                                   static_cast<unsigned char>(c.value >> 16),
                                                   static_cast<unsigned char>(c.value >> 8),
                                                   static_cast<unsigned char>(c.value)}));
        fmtDataCtrl back;
        EXPECT_EQ(Run(s, raw, back), FMT_OK);
        EXPECT_EQ(static_cast<uint32_t>(back.GetFormatData().i), c.value);
    }
    s.SetMax(1000);  // below the range's top, as unsigned numbers
    std::vector<unsigned char> raw(4);
    fmtDataCtrl r;
    r.Init(&s, true);
    r.SetRawDataP(raw.data());
    r.SetRawDataLength(4);
    r.SetDataInt(static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(s.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    // The refused value left the buffer at its initial zeros.
    EXPECT_EQ(raw, std::vector<unsigned char>(4));
}

TEST_F(SpecTest, RealFormatAndUnFormat) {
    fmtSpecReal s;
    Field(s, NVT_USHORT);
    // An exponent of -1 scales by a tenth: raw EB is 235 and reads as 23.5. The limits below apply
    // to the raw number, not to the scaled one, so 255 stands for 25.5.
    s.SetScaleFactorExponent(-1);
    s.SetMin(0);
    s.SetMax(255);
    std::vector<unsigned char> raw = {0xEB};
    fmtDataCtrl r;
    ASSERT_EQ(Run(s, raw, r), FMT_OK);
    EXPECT_FLOAT_EQ(r.GetFormatData().f, 23.5f);
    raw[0] = 0;
    // 23.46 scales back to 234.6 and must be rounded to 235; cutting it off would give 234.
    r.SetDataFloat(23.46f);
    EXPECT_EQ(s.UnFormat(r), FMT_OK);
    EXPECT_EQ(raw[0], 0xEB);
    r.SetDataFloat(25.6f);  // 256 is outside 0..255
    EXPECT_EQ(s.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    // NaN corresponds to no integer, so it is refused even with validation off.
    r.SetDataFloat(std::nanf(""));
    r.SetValidateFlag(false);
    EXPECT_EQ(s.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    r.SetDataFloat(3e9f);  // no 32-bit integer holds it, validation or not
    EXPECT_EQ(s.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    s.SetScaleFactorMultiplier(0);  // no raw value gives any engineering value
    r.SetDataFloat(1.0f);
    EXPECT_EQ(s.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
}

// Scaled back, a value the 8- or 16-bit field cannot hold would read back as another number:
// refused with the raw bytes untouched, whether or not validation was asked for.
TEST_F(SpecTest, RealUnFormatRefusesWhatTheFieldCannotHold) {
    struct Case {
        eNVTType base;
        float value;  // engineering value, scaled by 10^-1
        int32_t code;
        std::vector<unsigned char> written;
    };
    // The values are the integer limits divided by ten: 4000.0 scales back to 40000, too large for
    // 16 signed bits, and 12.8 to 128, one above the signed byte. 100000.0 gives 1000000, which is
    // 00 0F 42 40 in the 32-bit field.
    const Case cases[] = {
        {NVT_LONG, 4000.0f, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_LONG, -3276.85f, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},  // rounds to -32769
        {NVT_LONG, 3276.7f, FMT_OK, {0x7F, 0xFF}},
        {NVT_LONG, -3276.8f, FMT_OK, {0x80, 0x00}},
        {NVT_ULONG, 6553.5f, FMT_OK, {0xFF, 0xFF}},
        {NVT_ULONG, 6553.6f, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_ULONG, -0.1f, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_CHAR, 12.7f, FMT_OK, {0x7F}},
        {NVT_CHAR, -12.8f, FMT_OK, {0x80}},
        {NVT_CHAR, 12.8f, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_ENUM, -12.9f, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_UCHAR, 25.5f, FMT_OK, {0xFF}},
        {NVT_USHORT, 25.6f, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_USHORT, -0.1f, FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {NVT_QUAD, 100000.0f, FMT_OK, {0x00, 0x0F, 0x42, 0x40}},
    };
    for (const Case& c : cases) {
        for (bool validate : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << c.base << " " << c.value << " validate " << validate);
            fmtSpecReal s;
            Field(s, c.base);
            s.SetScaleFactorExponent(-1);  // the range stays that of a 32-bit integer
            std::vector<unsigned char> raw(4, 0xAA);
            fmtDataCtrl r;
            Over(r, s, raw, validate).SetDataFloat(c.value);
            EXPECT_EQ(s.UnFormat(r), c.code);
            std::vector<unsigned char> expected = c.written;
            // As in the integer test, bytes behind the field and refused buffers must still hold
            // the marker.
            expected.resize(4, 0xAA);
            EXPECT_EQ(raw, expected);
        }
    }
}

TEST_F(SpecTest, RealRoundTripOverEvery16BitValue) {
    fmtSpecReal s;
    Field(s, NVT_LONG);
    s.SetScaleFactorMultiplier(3);
    s.SetScaleFactorExponent(-2);
    s.SetScaleFactorAdder(5);
    // The limits span the full 16 bits, so validation refuses none of the values and only the
    // scaling and rounding are tested.
    s.SetMin(-32768);
    s.SetMax(32767);
    for (int32_t v = -32768; v <= 32767; ++v) {
        // The value is split into high and low byte; -2, for example, gives FF and FE.
        std::vector<unsigned char> raw = {static_cast<unsigned char>((v >> 8) & 0xFF),
                                          static_cast<unsigned char>(v & 0xFF)};
        fmtDataCtrl r;
        ASSERT_EQ(Run(s, raw, r), FMT_OK);
        std::vector<unsigned char> back(2);
        // The request keeps the float from the run above. Pointing it at a fresh buffer makes
        // UnFormat rebuild the bytes from that float alone, and rounding has to undo whatever
        // precision the scaling lost.
        r.SetRawDataP(back.data());
        ASSERT_EQ(s.UnFormat(r), FMT_OK) << v;
        ASSERT_EQ(back, raw) << v;
    }
}

TEST_F(SpecTest, RealOfFloatMovesTheFloat) {
    fmtSpecReal s;
    Field(s, NVT_FLOAT);
    // C1 BC 00 00 has the sign bit set, exponent 131 - 127 = 4 and fraction 1.46875, so it is
    // -(1.46875 * 16) = -23.5.
    std::vector<unsigned char> raw = {0xC1, 0xBC, 0x00, 0x00};  // -23.5
    fmtDataCtrl r;
    ASSERT_EQ(Run(s, raw, r), FMT_OK);
    EXPECT_EQ(r.GetFormatData().f, -23.5f);
    std::vector<unsigned char> back(4);
    r.SetRawDataP(back.data());
    EXPECT_EQ(s.UnFormat(r), FMT_OK);
    EXPECT_EQ(back, raw);

    // Validated, a float must also lie in the integer range (a 32-bit integer's after binding).
    struct Case {
        const char* name;
        float value;
        bool validate;
        int32_t code;
    };
    // The largest 32-bit integer is 2147483647, so 2.0e9 lies inside and 3.0e9 outside. The field
    // itself can hold both, which is why the last case succeeds once validation is off.
    const Case cases[] = {
        {"inside", 2.0e9f, true, FMT_OK},
        {"beyond 32 bits", 3.0e9f, true, FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"below 32 bits", -3.0e9f, true, FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"not validated", 3.0e9f, false, FMT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is cleared for each case, so bytes left by an earlier write cannot pass for
        // this one's result.
        std::fill(back.begin(), back.end(), 0);
        r.SetValidateFlag(c.validate);
        r.SetDataFloat(c.value);
        EXPECT_EQ(s.UnFormat(r), c.code);
        if (c.code == FMT_OK) {
            float written = 0;
            uint32_t bits = uint32_t{back[0]} << 24 | uint32_t{back[1]} << 16 |
                            uint32_t{back[2]} << 8 | back[3];
            // Copying the assembled bits into a float is the well-defined way to reinterpret them.
            std::memcpy(&written, &bits, sizeof written);
            EXPECT_EQ(written, c.value);
        } else {
            EXPECT_EQ(back, (std::vector<unsigned char>(4, 0)));
        }
    }
    s.SetMin(-100);
    s.SetMax(100);
    r.SetValidateFlag(true);
    r.SetDataFloat(100.75f);  // its integer part is in range
    EXPECT_EQ(s.UnFormat(r), FMT_OK);
    // Only the integer part is compared with the limits: 100.75 counted as 100, while 101 is over.
    r.SetDataFloat(101.0f);
    EXPECT_EQ(s.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
}

TEST_F(SpecTest, Discrete) {
    fmtSpecDiscrete s;
    Field(s, NVT_UCHAR, 1);
    std::vector<unsigned char> raw = {0, 7};
    fmtDataCtrl r;
    ASSERT_EQ(Run(s, raw, r), FMT_OK);
    // The byte behind the offset holds 7: any non-zero value reads as true, while writing false
    // stores a plain 0.
    EXPECT_TRUE(r.GetFormatData().b);
    r.SetDataDiscrete(false);
    EXPECT_EQ(s.UnFormat(r), FMT_OK);
    EXPECT_EQ(raw[1], 0);
    // This kind works on the single-byte type above; a two-byte type is refused as incompatible.
    Field(s, NVT_LONG);
    EXPECT_EQ(Run(s, raw, r), FMT_INCOMPATIBLE_SPEC);
}

TEST_F(SpecTest, StringIsBoundedByTypeSizeAndRawLength) {
    fmtSpecString s;
    // The type size counts the terminating NUL, so 6 allows five characters, and the missing NUL
    // must not let the read run on.
    s.SetTypeSize(6);
    std::vector<unsigned char> raw = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};  // no NUL anywhere
    fmtDataCtrl r;
    ASSERT_EQ(Run(s, raw, r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "abcde");
    s.SetTypeSize(31);
    // Now the buffer is the tighter bound: the type would allow 30 characters, but only three
    // bytes exist. Run passes the new length along.
    raw.resize(3);
    ASSERT_EQ(Run(s, raw, r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "abc");
    // With a size of 0 there is no room even for the terminator, which is an error and not an
    // empty string.
    s.SetTypeSize(0);
    EXPECT_EQ(Run(s, raw, r), FMT_STRING_EXCEEDS);
}

TEST_F(SpecTest, StringUnFormat) {
    fmtSpecString s;
    // The offset leaves four of the five bytes, just enough for "abc" and its NUL.
    s.SetOffset(1);
    std::vector<unsigned char> raw(5, 'x');
    fmtDataCtrl r;
    r.Init(&s, true);
    r.SetRawDataP(raw.data());
    r.SetRawDataLength(5);
    r.SetUnFormatStringP("abc");
    EXPECT_EQ(s.UnFormat(r), FMT_OK);
    EXPECT_EQ(raw, (std::vector<unsigned char>{'x', 'a', 'b', 'c', 0}));
    // A successful write adjusts the type size to what was used: offset 1 + 3 characters + NUL =
    // 5.
    EXPECT_EQ(s.GetTypeSize(), 5);
    // One character more needs five bytes where four remain. The terminator is never dropped to
    // make the text fit.
    r.SetUnFormatStringP("abcd");
    EXPECT_EQ(s.UnFormat(r), FMT_STRING_EXCEEDS);
    ASSERT_FALSE(gTrace.empty());
    EXPECT_EQ(gTrace.back(),
              "    Specified string exceeds length specified for data field. Data: abcd");
}

TEST_F(SpecTest, RawFormat) {
    struct Case {
        bool hex, packed;
        char sep;
        const char* text;
        iFmtType type;
    };
    // The two flags decide the format type. Separate values are written without leading zeros, so
    // 1 is "1", whereas packed hex needs exactly two digits per byte because no separator marks
    // the borders; the separator given there has no effect.
    const Case cases[] = {
        {false, false, '\t', "1\t2\t255", FMT_RAW},
        {true, false, ' ', "1 2 ff", FMT_RAW_HEX},
        {true, true, ' ', "0102ff", FMT_RAW_HEX_PACKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A length of 0 means no fixed count; the number of bytes then comes from the type size of
        // 3 set next.
        fmtSpecRaw s(c.hex, c.packed, c.sep, 0);
        s.SetTypeSize(3);
        EXPECT_EQ(s.GetFormatType(), c.type);
        std::vector<unsigned char> raw = {1, 2, 255};
        fmtDataCtrl r;
        ASSERT_EQ(Run(s, raw, r), FMT_OK);
        EXPECT_EQ(r.FormatStringData(), c.text);
        std::vector<unsigned char> back(3);
        r.SetRawDataP(back.data());
        // The text just produced must also be accepted as input and give the same bytes.
        r.SetUnFormatStringP(c.text);
        ASSERT_EQ(s.UnFormat(r), FMT_OK);
        EXPECT_EQ(back, raw);
    }
    // An explicit length of 4 is binding, so three raw bytes are too few and the output is not
    // simply shortened.
    fmtSpecRaw longer(false, false, ',', 4);
    std::vector<unsigned char> three = {1, 2, 3};
    fmtDataCtrl r;
    EXPECT_EQ(Run(longer, three, r), FMT_EXCEEDS_SIZE);
}

TEST_F(SpecTest, RawUnFormatErrors) {
    struct Case {
        const char* name;
        bool hex, packed;
        int32_t length;
        const char* input;
        int32_t code;
    };
    // Commas, blanks and quotes separate numbers in the input whatever separator the format uses
    // for output; here that is a blank. "1,2,3,4" is therefore four well-formed bytes for a
    // three-byte type, a size error and not a data error. "0102" yields two of the three bytes
    // demanded. The twenty-digit number must be caught as too large instead of wrapping round, and
    // empty input is a valid list of no bytes.
    const Case cases[] = {
        {"bad hex digit", true, false, 0, "01 02 xx", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"packed too short", true, true, 3, "0102", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"decimal above 255", false, false, 0, "1 256", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"too many bytes", false, false, 0, "1,2,3,4", FMT_EXCEEDS_SIZE},
        {"huge number", false, false, 0, "99999999999999999999", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"quotes and commas", false, false, 0, "\"1\", '2',3", FMT_OK},
        {"empty", false, false, 0, "", FMT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmtSpecRaw s(c.hex, c.packed, ' ', c.length);
        s.SetTypeSize(3);
        std::vector<unsigned char> raw(3);
        fmtDataCtrl r;
        Over(r, s, raw).SetUnFormatStringP(c.input);
        EXPECT_EQ(s.UnFormat(r), c.code);
    }
}

TEST_F(SpecTest, RawLengthZeroTakesTheCount) {
    fmtSpecRaw s(true, false, ' ', 0);
    s.SetTypeSize(8);
    std::vector<unsigned char> raw(8);
    fmtDataCtrl r;
    r.Init(&s, true);
    r.SetRawDataP(raw.data());
    r.SetRawDataLength(8);
    r.SetUnFormatStringP("a b");
    ASSERT_EQ(s.UnFormat(r), FMT_OK);
    // With length 0 the type size follows the input: "a b" is two bytes, 0A and 0B, so it drops
    // from 8 to 2.
    EXPECT_EQ(s.GetTypeSize(), 2);
    EXPECT_EQ(raw[1], 0x0B);
}

TEST_F(SpecTest, Binary) {
    fmtSpecBinary s(3);
    std::vector<unsigned char> raw = {9, 8, 7};
    fmtDataCtrl r;
    ASSERT_EQ(Run(s, raw, r), FMT_OK);
    // The bytes are handed over unconverted, with the count taken from the format's own size of 3.
    ASSERT_EQ(r.FormatByteData().GetSize(), 3);
    EXPECT_EQ(r.FormatByteData().GetArray()[2], 7);
    const unsigned char in[3] = {1, 2, 3};
    // Only a pointer is passed, without a length, so the array must hold as many bytes as the
    // format expects.
    r.SetUnFormatByteDataP(in);
    ASSERT_EQ(s.UnFormat(r), FMT_OK);
    EXPECT_EQ(raw, (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(SpecTest, UIntText) {
    struct Case {
        int32_t size;
        std::vector<unsigned char> raw;
        const char* text;
    };
    // The last two rows have the top bit set. They would print as negative numbers if the four
    // bytes passed through a signed integer.
    const Case cases[] = {
        {1, {200}, "200"},
        {2, {0xFF, 0xFE}, "65534"},
        {4, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
        {4, {0x80, 0, 0, 0}, "2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fmtSpecUIntText s(c.size);
        std::vector<unsigned char> raw = c.raw;
        fmtDataCtrl r;
        ASSERT_EQ(Run(s, raw, r), FMT_OK);
        EXPECT_EQ(r.FormatStringData(), c.text);
        std::vector<unsigned char> back(raw.size());
        r.SetRawDataP(back.data());
        r.SetUnFormatStringP(c.text);
        // With validation off, only the conversion back from text is under test and not the
        // limits.
        r.SetValidateFlag(false);
        ASSERT_EQ(s.UnFormat(r), FMT_OK);
        EXPECT_EQ(back, raw);
    }
}

TEST_F(SpecTest, UIntTextUnFormatChecks) {
    fmtSpecUIntText s(1);
    s.SetMin(0);
    s.SetMax(100);
    std::vector<unsigned char> raw(1);
    fmtDataCtrl r;
    r.Init(&s, true);
    r.SetRawDataP(raw.data());
    r.SetRawDataLength(1);
    // 101 is a proper number but over the limit of 100; "x" and the empty text hold no number at
    // all, and 4294967296 is 2^32, one more than 32 bits can hold.
    const std::pair<const char*, int32_t> cases[] = {
        {"50", FMT_OK},
        {"101", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"x", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"4294967296", FMT_ILLEGAL_DATA_ON_UNFORMAT},
    };
    for (auto [text, code] : cases) {
        r.SetUnFormatStringP(text);
        EXPECT_EQ(s.UnFormat(r), code) << text;
    }
    // A signed base type contradicts an unsigned text, so the call is refused for the format
    // itself, before the text matters.
    fmtSpecUIntText bad(0, 10, 0, 4, NVT_LONG, "f");
    EXPECT_EQ(bad.UnFormat(r), FMT_INCOMPATIBLE_SPEC);
    // With no raw bytes left, even a valid one-byte value has nowhere to go.
    r.SetRawDataLength(0);
    r.SetUnFormatStringP("1");
    EXPECT_EQ(s.UnFormat(r), FMT_EXCEEDS_SIZE);
}

// Four unsigned bytes, validated: values of 2^31 and more are read back, and the range is that
// of the unsigned number (the signed full range of a built-in spec holds every value).
TEST_F(SpecTest, UIntTextOfFourBytesReadsBackTheUpperHalf) {
    struct Row {
        const char* name;
        eNVTType base;
        int32_t minimum;
        int32_t maximum;
        bool invalid;  // -1 (4294967295) is the invalid value
        const char* text;
        int32_t code;
        std::vector<unsigned char> raw;  // written, when the code is 0
    };
    const int32_t kMin = INT32_MIN;
    const int32_t kMax = INT32_MAX;
    // With a UQUAD base the limits are unsigned bits in signed parameters: -1 stands for
    // 4294967295, and 0x90000000 for 2415919104, the last value allowed there. 3000000000 is B2 D0
    // 5E 00 and fits the whole range but not 0 to 1000. The invalid value passes although it is
    // far above that maximum. A minus sign is refused even behind blanks, since C's unsigned
    // conversions would accept it and wrap the number.
    const std::vector<Row> rows = {
        {"built-in 2^31", NVT_NONE, kMin, kMax, false, "2147483648", FMT_OK, {0x80, 0, 0, 0}},
        {"built-in top",
         NVT_NONE,
         kMin,
         kMax,
         false,
         "4294967295",
         FMT_OK,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"built-in 2^31-1",
         NVT_NONE,
         kMin,
         kMax,
         false,
         "2147483647",
         FMT_OK,
         {0x7F, 0xFF, 0xFF, 0xFF}},
        {"built-in past the top",
         NVT_NONE,
         kMin,
         kMax,
         false,
         "4294967296",
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {}},
        {"uquad whole range",
         NVT_UQUAD,
         0,
         -1,
         false,
         "3000000000",
         FMT_OK,
         {0xB2, 0xD0, 0x5E, 0x00}},
        {"uquad upper end",
         NVT_UQUAD,
         10,
         static_cast<int32_t>(0x90000000u),
         false,
         "2415919104",
         FMT_OK,
         {0x90, 0, 0, 0}},
        {"uquad past the upper end",
         NVT_UQUAD,
         10,
         static_cast<int32_t>(0x90000000u),
         false,
         "2415919105",
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {}},
        {"uquad below the lower end",
         NVT_UQUAD,
         10,
         static_cast<int32_t>(0x90000000u),
         false,
         "9",
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {}},
        {"uquad small range",
         NVT_UQUAD,
         0,
         1000,
         false,
         "3000000000",
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {}},
        {"uquad invalid value",
         NVT_UQUAD,
         0,
         1000,
         true,
         "4294967295",
         FMT_OK,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"built-in small range",
         NVT_NONE,
         0,
         1000,
         false,
         "1001",
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {}},
        {"negative", NVT_NONE, kMin, kMax, false, "-1", FMT_ILLEGAL_DATA_ON_UNFORMAT, {}},
        {"negative after blanks",
         NVT_UQUAD,
         0,
         -1,
         false,
         " \t-2",
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fmtSpecUIntText s(row.minimum, row.maximum, 0, 4, row.base, "");
        if (row.invalid) {
            s.SetInvalidValue(-1);
        }
        // The marker differs from the bytes the rows expect, so a write before a refusal cannot go
        // unnoticed.
        std::vector<unsigned char> raw(4, 0xEE);
        fmtDataCtrl r;
        r.Init(&s, true);
        r.SetRawDataP(raw.data());
        r.SetRawDataLength(4);
        r.SetUnFormatStringP(row.text);
        ASSERT_EQ(s.UnFormat(r), row.code);
        if (row.code != FMT_OK) {
            EXPECT_EQ(raw, std::vector<unsigned char>(4, 0xEE));
            // A refused row has produced nothing to read back.
            continue;
        }
        EXPECT_EQ(raw, row.raw);
        fmtDataCtrl back;
        ASSERT_EQ(Run(s, raw, back), FMT_OK);
        // Reading the written bytes again must give the text that went in, so the upper half has
        // to stay unsigned in both directions.
        EXPECT_EQ(back.FormatStringData(), row.text);
    }
}

// Texts that no unsigned 32-bit value shows are refused also without validation: written, they
// would read back as another number.
TEST_F(SpecTest, UIntTextRefusesWhatNoValueShows) {
    // Wrapped to 32 bits, "-4294967295" would be stored as 1 and "4294967296" as 0. " -0" is
    // refused as well: its value would fit, but no field is ever shown with a minus sign.
    for (const char* text : {"4294967296", "99999999999", "-1", "-4294967295", " -0"}) {
        SCOPED_TRACE(text);
        fmtSpecUIntText s(4);
        std::vector<unsigned char> raw(4, 0xEE);
        fmtDataCtrl r;
        r.Init(&s, false);
        r.SetRawDataP(raw.data());
        r.SetRawDataLength(4);
        r.SetUnFormatStringP(text);
        EXPECT_EQ(s.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
        EXPECT_EQ(raw, std::vector<unsigned char>(4, 0xEE));
    }
}

// A UQUAD field, as a built-in spec takes it from its template, is four unsigned bytes.
TEST_F(SpecTest, UIntTextOfAUQuadField) {
    // The maximum of -1 means 4294967295. With offset 1 the number occupies the second to fifth
    // byte, so 11 in front and 22 33 44 behind must not enter into it: FF FF FF FE is 4294967294.
    fmtSpecUIntText s(0, -1, 1, 8, NVT_UQUAD, "count");
    std::vector<unsigned char> raw = {0x11, 0xFF, 0xFF, 0xFF, 0xFE, 0x22, 0x33, 0x44};
    fmtDataCtrl r;
    ASSERT_EQ(Run(s, raw, r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "4294967294");
    std::vector<unsigned char> back(8, 0);
    r.Init(&s, true);
    r.SetRawDataP(back.data());
    r.SetRawDataLength(8);
    // 305419896 is 12 34 56 78 in hexadecimal, which makes a misplaced or swapped byte easy to see
    // in the result.
    r.SetUnFormatStringP("305419896");
    ASSERT_EQ(s.UnFormat(r), FMT_OK);
    EXPECT_EQ(back, (std::vector<unsigned char>{0, 0x12, 0x34, 0x56, 0x78, 0, 0, 0}));
    // The field must lie inside the value.
    r.SetRawDataLength(4);
    // The field ends at offset 1 + 4 bytes = 5. A length of 4 is therefore too short for writing
    // here, and for reading below.
    EXPECT_EQ(s.UnFormat(r), FMT_EXCEEDS_SIZE);
    std::vector<unsigned char> shortRaw(4);
    EXPECT_EQ(Run(s, shortRaw, r), FMT_EXCEEDS_SIZE);
}

TEST_F(SpecTest, UIntTextRoundTripOverEvery8BitValueScaled) {
    fmtSpecUIntText s(1);
    // The shown number is five times the raw one, so 3 becomes "15" and must be divided back to 3.
    // The largest, 255, shows as "1275", which no longer fits a byte before it is scaled back.
    s.SetScaleFactorMultiplier(5);
    for (int v = 0; v < 256; ++v) {
        std::vector<unsigned char> raw = {static_cast<unsigned char>(v)};
        fmtDataCtrl r;
        ASSERT_EQ(Run(s, raw, r), FMT_OK);
        EXPECT_EQ(r.FormatStringData(), std::to_string(5 * v));
        // The copy keeps the input apart from the request's own output string while UnFormat runs.
        std::string text = r.FormatStringData();
        std::vector<unsigned char> back(1);
        r.SetRawDataP(back.data());
        r.SetUnFormatStringP(text.c_str());
        ASSERT_EQ(s.UnFormat(r), FMT_OK) << v;
        EXPECT_EQ(back, raw);
    }
}

TEST_F(SpecTest, FloatTextUsesRegionalDecimalPoint) {
    // This replaces the locale chosen in SetUp, so the comma from the provider now applies to both
    // output and input.
    ferlix::EngineLocaleSettings().SetFormatLocale(FMT_LOCALE_USER_DEFAULT);
    fmtSpecFloatText d(8);  // a double with precision 15
    unsigned char bytes[8];
    double value = -1.25;
    std::memcpy(bytes, &value, 8);
    std::vector<unsigned char> raw(bytes, bytes + 8);
    // The reversal turns the host's byte order into the stored one, which assumes a little-endian
    // machine.
    std::reverse(raw.begin(), raw.end());  // stored most significant byte first
    fmtDataCtrl r;
    ASSERT_EQ(Run(d, raw, r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "-1,25");
    std::vector<unsigned char> back(8);
    r.SetRawDataP(back.data());
    r.SetUnFormatStringP("-1,25");
    ASSERT_EQ(d.UnFormat(r), FMT_OK);
    EXPECT_EQ(back, raw);

    fmtSpecFloatText f(4);  // precision -1: the manager's float precision
    std::vector<unsigned char> fraw = {0x3F, 0xAA, 0xAA, 0xAB};  // 1.3333334f
    ASSERT_EQ(Run(f, fraw, r), FMT_OK);
    // Precision counts significant digits and not decimals: six digits give 1,33333, and the three
    // set below give 1,33.
    EXPECT_EQ(r.FormatStringData(), "1,33333");
    // The change reaches a format object that already exists, because a precision of -1 is looked
    // up when formatting and not when the object is made.
    ASSERT_EQ(ferlix::EngineLocaleSettings().SetFloatPrecision(3), FMT_OK);
    ASSERT_EQ(Run(f, fraw, r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "1,33");
}

TEST_F(SpecTest, FloatTextUnFormatChecks) {
    fmtSpecFloatText s(-10.0, 10.0, 0, 4, NVT_FLOAT, "f");
    std::vector<unsigned char> raw(4);
    fmtDataCtrl r;
    // Validation is off, yet 10.5 is still refused below: this kind checks its limits in any case,
    // unlike the integer kind. The upper limit of 10 itself is allowed.
    r.Init(&s, false);
    r.SetRawDataP(raw.data());
    r.SetRawDataLength(4);
    const std::pair<const char*, int32_t> cases[] = {
        {"2.5", FMT_OK},
        {"10", FMT_OK},
        {"10.5", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"nan", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"abc", FMT_ILLEGAL_DATA_ON_UNFORMAT},
        {"", FMT_ILLEGAL_DATA_ON_UNFORMAT},
    };
    for (auto [text, code] : cases) {
        r.SetUnFormatStringP(text);
        EXPECT_EQ(s.UnFormat(r), code) << text;
    }
    fmtSpecFloatText quad(-1e12, 1e12, 0, 4, NVT_NONE, "q");
    // The limits of a trillion do not help here: the field is a 32-bit integer, so 3000000000 is
    // refused for its width.
    quad.SetBaseType(NVT_QUAD);
    r.SetUnFormatStringP("3000000000");  // beyond a 32-bit integer
    EXPECT_EQ(quad.UnFormat(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    r.SetUnFormatStringP("-7.9");
    EXPECT_EQ(quad.UnFormat(r), FMT_OK);
    // FF FF FF F9 is -7: the fraction of -7.9 is cut off towards zero, where the scaled real kind
    // rounds to the nearest integer.
    EXPECT_EQ(raw, (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xF9}));
    // With no base type set, the four-byte size given to this constructor does not make the field
    // a float, so even a value within the limits is refused.
    fmtSpecFloatText notDouble(-1.0, 1.0, 0, 4, NVT_NONE, "d");
    r.SetUnFormatStringP("0.5");
    EXPECT_EQ(notDouble.UnFormat(r), FMT_INCOMPATIBLE_SPEC);
}

TEST_F(SpecTest, CloneCopiesAllButTheErrorInfo) {
    // The values set here differ from one another and mostly from the defaults, so a member that
    // the copy leaves out shows up below.
    fmtSpecRaw s(true, true, ';', 5);
    s.SetFormatName("SNVT_x#SI");
    s.SetTypeIndex(12);
    s.SetPrecision(4);
    s.SetDefault(true);
    s.SetMeasureDefault(true);
    s.SetIsNvt(false);
    s.SetOffset(3);
    std::unique_ptr<fmtSpec> c = s.Clone();
    // Clone returns a pointer to the base class. The cast proves that the copy is still of the
    // derived kind, with its separator and length.
    auto* raw = dynamic_cast<fmtSpecRaw*>(c.get());
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->GetFormatName() == "SNVT_x#SI");
    EXPECT_EQ(raw->GetTypeIndex(), 12);
    EXPECT_EQ(raw->GetPrecision(), 4);
    EXPECT_TRUE(raw->isDefault());
    EXPECT_TRUE(raw->isMeasureDefault());
    EXPECT_FALSE(raw->GetIsNvt());
    EXPECT_EQ(raw->GetOffset(), 3);
    EXPECT_EQ(raw->GetSeparator(), ';');
    EXPECT_EQ(raw->GetLength(), 5);
    EXPECT_EQ(raw->GetFormatType(), FMT_RAW_HEX_PACKED);
    EXPECT_EQ(raw->GetErrorInfo(), "");
}

TEST_F(SpecTest, ScalarKindsHaveNoXmlNorEnumerations) {
    fmtSpecInt s;
    fmtDataCtrl r;
    EXPECT_EQ(s.ParseAsXML(r), FMT_NOT_SUPPORTED);
    // The pointer starts as a non-null dummy that must not be followed. Only then does the null
    // afterwards prove that the call clears its output even when it fails.
    fmtStringVector* list = reinterpret_cast<fmtStringVector*>(0x1);
    EXPECT_EQ(s.GetEnumList("x", &list), FMT_FIELD_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    fmtStringVector* fields = nullptr;
    // Success with an empty list is the answer for a kind without fields. The vector passes to the
    // caller, who has to delete it.
    ASSERT_EQ(s.GetFieldList(&fields), FMT_OK);
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->empty());
    delete fields;
}

TEST_F(SpecTest, RequestInitFromSpec) {
    fmtSpecString s;
    fmtDataCtrl r(&s, false);
    EXPECT_EQ(r.GetFormatType(), FMT_STRING);
    // The constructor takes the format type and the raw length from the format; 31 is the size a
    // string format starts with.
    EXPECT_EQ(r.GetRawDataLength(), 31);
    EXPECT_FALSE(r.doValidation());
    // A null format is allowed and must reset the request, so that neither the type nor the length
    // of the earlier format remains.
    r.Init(nullptr, true);
    EXPECT_EQ(r.GetFormatType(), FMT_NONE);
    EXPECT_EQ(r.GetRawDataLength(), 0);
}

}  // namespace
