// Tests of the value model: defaults, scaling, raw fields, names and containers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ferlix/fmt_type.h"
#include "raw_field.h"

namespace {

using ferlix::ReadRawInt;
using ferlix::ReadRawReal;
using ferlix::WriteRawInt;
using ferlix::WriteRawReal;

TEST(FmtType, Defaults) {
    fmtType t;
    EXPECT_EQ(t.GetTypeSize(), 1);
    EXPECT_EQ(t.GetMin(), INT32_MIN);
    EXPECT_EQ(t.GetMax(), INT32_MAX);
    // The real limits are the largest finite float, widened to double.
    EXPECT_EQ(t.GetFlMin(), -3.4028234663852886e38);
    EXPECT_EQ(t.GetFlMax(), 3.4028234663852886e38);
    EXPECT_EQ(t.GetScaleFactorMultiplier(), 1);
    EXPECT_EQ(t.GetScaleFactorExponent(), 0);
    EXPECT_EQ(t.GetScaleFactorAdder(), 0);
    EXPECT_EQ(t.GetMultiplier(), 1.0);
    EXPECT_EQ(t.GetAdder(), 0.0);
    EXPECT_EQ(t.GetUnitMode(), PIDM_NONE);
    EXPECT_EQ(t.GetProgramIdMode(), PIDM_NONE);
    EXPECT_TRUE(t.GetByteSwapFlag());
    EXPECT_EQ(t.GetBaseType(), NVT_NONE);
    bool defined = true;
    // 77 is a marker that shows whether GetInvalidValue wrote to the output.
    int32_t value = 77;
    t.GetInvalidValue(&defined, &value);
    EXPECT_FALSE(defined);
    EXPECT_EQ(value, 77);  // untouched without an invalid value
    t.SetInvalidValue(-1);
    t.GetInvalidValue(&defined, &value);
    EXPECT_TRUE(defined);
    EXPECT_EQ(value, -1);
}

// CopyFieldInfo takes over name, offset, scaling and byte order but leaves the target's own size,
// program id and its mode. The copy constructor, checked on c, carries those over as well.
TEST(FmtType, CopyFieldInfoLeavesSizeAndProgramId) {
    fmtType a;
    a.SetFieldName("f");
    a.SetBaseType(NVT_LONG);
    a.SetOffset(3);
    a.SetTypeSize(9);
    const unsigned char pid[8] = {0x90, 1, 2, 3, 4, 5, 6, 7};
    a.SetProgramId(pid);
    a.SetProgramIdMode(PIDM_MANUFACTURER);
    a.SetScaleFactorExponent(-2);
    a.SetByteSwapFlag(false);
    a.SetInvalidValue(5);

    fmtType b;
    b.CopyFieldInfo(a);
    EXPECT_EQ(b.GetFieldName(), "f");
    EXPECT_EQ(b.GetOffset(), 3);
    EXPECT_EQ(b.GetScaleFactorExponent(), -2);
    EXPECT_FALSE(b.GetByteSwapFlag());
    EXPECT_EQ(b.GetTypeSize(), 1);
    EXPECT_EQ(b.GetProgramIdMode(), PIDM_NONE);
    EXPECT_EQ(b.GetProgramId()[0], 0);

    fmtType c(a);
    EXPECT_EQ(c.GetTypeSize(), 9);
    EXPECT_EQ(c.GetProgramIdMode(), PIDM_MANUFACTURER);
    EXPECT_EQ(std::memcmp(c.GetProgramId(), pid, 8), 0);
    // Field names match over their full length and with regard to case.
    EXPECT_TRUE(c.FieldNameMatches("f"));
    EXPECT_FALSE(c.FieldNameMatches("F"));
    EXPECT_FALSE(c.FieldNameMatches("ff"));
}

// The result is a * 10^b * (raw + c), so 2, 0, 3 with raw 10 gives 2 * 13 = 26. Sum and product
// are 32-bit integers that wrap, and the power of ten is applied afterwards in floating point. For
// NVT_UQUAD the bits count as unsigned: raw -1 is 4294967295, which exponent -1 turns into
// 429496729.5.
TEST(FmtType, ScaleData) {
    struct Case {
        int16_t a, b, c;
        eNVTType base;
        int32_t raw;
        double expected;
    };
    const Case cases[] = {
        {1, -1, 0, NVT_LONG, 235, 23.5},
        {1, -1, 0, NVT_UQUAD, -1, 429496729.5},
        {1, -1, 0, NVT_QUAD, -1, -0.1},
        {2, 0, 3, NVT_LONG, 10, 26.0},
        {1, 0, 1, NVT_QUAD, INT32_MAX, -2147483648.0},   // wraps at 32 bits
        {-1, 0, 0, NVT_QUAD, INT32_MIN, -2147483648.0},  // -INT32_MIN wraps to itself
        {0, 0, 0, NVT_QUAD, 99, 0.0},
        {1, 2, 0, NVT_QUAD, 3, 300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "/" << c.b << "/" << c.c << " raw " << c.raw);
        fmtType t;
        t.SetScaleFactorMultiplier(c.a);
        t.SetScaleFactorExponent(c.b);
        t.SetScaleFactorAdder(c.c);
        t.SetBaseType(c.base);
        EXPECT_DOUBLE_EQ(t.ScaleData(c.raw), c.expected);
    }
}

// Every exponent scales by exactly the power std::pow gives, both ways: the values the
// formatter prints and reads back depend on the last bit.
TEST(FmtType, ScaleExponentsGiveThePowersOfPow) {
    // The counter is an int because an int16_t could not pass INT16_MAX to end the loop. It also
    // lets -b hold 32768 when b is INT16_MIN.
    for (int b = INT16_MIN; b <= INT16_MAX; ++b) {
        fmtType t;
        t.SetBaseType(NVT_LONG);
        t.SetScaleFactorExponent(static_cast<int16_t>(b));
        // A copy keeps the powers with the exponent.
        const fmtType copy(t);
        const double up = std::pow(10.0, b);
        const double down = std::pow(10.0, -b);
        // Compared exactly, without a tolerance. Far exponents work too, as both sides become
        // infinity or zero there.
        if (t.ScaleData(1) != up || t.UnScaleData(1.0) != down || copy.ScaleData(1) != up) {
            ADD_FAILURE() << "exponent " << b << ": " << t.ScaleData(1) << " and "
                          << t.UnScaleData(1.0) << ", not " << up << " and " << down;
            // One failure is enough; a general fault would otherwise print up to 65536 messages.
            break;
        }
    }
}

TEST(FmtType, UnScaleAndRound) {
    fmtType t;
    t.SetScaleFactorExponent(-1);
    EXPECT_DOUBLE_EQ(t.UnScaleData(23.5), 235.0);
    t.SetScaleFactorMultiplier(2);
    t.SetScaleFactorAdder(3);
    // With a 2, b -1 and c 3, raw 10 scales to 2 * 13 / 10 = 2.6. Going back, 2.6 becomes 26, then
    // 13, then 10.
    EXPECT_DOUBLE_EQ(t.UnScaleData(t.ScaleData(10)), 10.0);
    t.SetScaleFactorMultiplier(0);
    // A zero multiplier cannot be undone, and the result is infinite or NaN instead of an error
    // code, so a caller has to test for a finite value.
    EXPECT_FALSE(std::isfinite(t.UnScaleData(1.0)));
    // Halves round away from zero; rounding to even would give -2 and 2 here.
    EXPECT_EQ(fmtType::RoundDataToInt(-2.5), -3.0);
    EXPECT_EQ(fmtType::RoundDataToInt(2.5), 3.0);
    EXPECT_EQ(fmtType::RoundDataToInt(2.49), 2.0);
    EXPECT_EQ(fmtType::RoundDataToInt(-0.4), 0.0);
}

TEST(RawField, CopyAndSignExtend) {
    const unsigned char src[2] = {0x12, 0x34};
    unsigned char dst[2] = {};
    ferlix::CopyRawBytes(src, dst, 2, true);
    EXPECT_EQ(dst[0], 0x34);
    EXPECT_EQ(dst[1], 0x12);
    ferlix::CopyRawBytes(src, dst, 2, false);
    EXPECT_EQ(dst[0], 0x12);
    ferlix::CopyRawBytes(src, dst, 0, true);
    ferlix::CopyRawBytes(src, dst, -3, true);
    // An unsigned field comes back as its low byte whatever the width, so 0x1FE gives 0xFE. A
    // signed one takes its top bit as the sign: 6 is 110 in three bits, thus 6 - 8 = -2, while 3
    // is 011 and stays 3. Width 0 gives 0.
    EXPECT_EQ(ferlix::SignExtendBitfield(false, 0x1FE, 3), 0xFE);
    EXPECT_EQ(ferlix::SignExtendBitfield(true, 6, 0), 0);
    EXPECT_EQ(ferlix::SignExtendBitfield(true, 6, 3), -2);
    EXPECT_EQ(ferlix::SignExtendBitfield(true, 3, 3), 3);
    EXPECT_EQ(ferlix::SignExtendBitfield(true, 0x80, 8), -128);
}

// raw is the whole buffer, including bytes ahead of offset, and its size is the length handed to
// the reader. expected is the 32-bit pattern as a signed number, so an NVT_UQUAD of four 0xFF
// bytes is -1.
struct IntCase {
    const char* name;
    eNVTType base;
    int32_t offset;
    bool swap;
    std::vector<unsigned char> raw;
    int32_t expected;
};

TEST(RawField, ReadIntegers) {
    // With swap set the first byte is the most significant: 0x12, 0x34 reads as 0x1234, and
    // without it as 0x3412. Signed types extend from their own width, so the two bytes 0xFF, 0xFE
    // give 65534 - 65536 = -2 for NVT_LONG but 65534 for NVT_ULONG.
    const IntCase cases[] = {
        {"char", NVT_CHAR, 0, true, {0xFF}, -1},
        {"short is a byte", NVT_SHORT, 1, true, {0x00, 0x80}, -128},
        {"enum", NVT_ENUM, 0, true, {0x02}, 2},
        {"uchar", NVT_UCHAR, 0, true, {0xFF}, 255},
        {"ushort is a byte", NVT_USHORT, 0, true, {0xC8}, 200},
        {"long big-endian", NVT_LONG, 0, true, {0x12, 0x34}, 0x1234},
        {"long little-endian", NVT_LONG, 0, false, {0x12, 0x34}, 0x3412},
        {"long negative", NVT_LONG, 1, true, {0x00, 0xFF, 0xFE}, -2},
        {"ulong", NVT_ULONG, 0, true, {0xFF, 0xFE}, 65534},
        {"quad", NVT_QUAD, 0, true, {0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {"quad little", NVT_QUAD, 0, false, {0x01, 0x02, 0x03, 0x04}, 0x04030201},
        {"uquad pattern", NVT_UQUAD, 0, true, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.name);
        fmtType t;
        t.SetBaseType(c.base);
        t.SetOffset(c.offset);
        t.SetByteSwapFlag(c.swap);
        int32_t v = 0;
        ASSERT_EQ(ReadRawInt(t, c.raw.data(), static_cast<int32_t>(c.raw.size()), &v), FMT_OK);
        EXPECT_EQ(v, c.expected);
        // Writing the value back into a zeroed copy gives the same bytes.
        std::vector<unsigned char> out(c.raw.size(), 0);
        // Bytes ahead of the offset do not belong to the field, so they are taken from the input
        // and the write has to supply the rest.
        std::copy(c.raw.begin(), c.raw.begin() + c.offset, out.begin());
        ASSERT_EQ(WriteRawInt(t, out.data(), static_cast<int32_t>(out.size()), v), FMT_OK);
        EXPECT_EQ(out, c.raw);
    }
}

TEST(RawField, Bitfields) {
    struct Case {
        unsigned char byte;
        int offset, size;
        bool isSigned;
        int32_t expected;
    };
    // Bit offsets count from the most significant bit. 0x30 is 0011 0000, so three bits from
    // offset 2 are 110, which is 6 unsigned and -2 signed. Offset 7 is the lowest bit. A field of
    // size 0 reads as 0.
    const Case cases[] = {
        {0x30, 2, 3, true, -2}, {0x30, 2, 3, false, 6},   {0x38, 2, 3, true, -1},
        {0x38, 2, 3, false, 7}, {0x80, 0, 1, false, 1},   {0x01, 7, 1, false, 1},
        {0xFF, 0, 8, true, -1}, {0xFF, 0, 8, false, 255}, {0x5A, 4, 4, false, 0xA},
        {0xAB, 3, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.byte) << " @" << c.offset << ":" << c.size);
        fmtType t;
        t.SetBaseType(NVT_BITF);
        t.SetBfOffset(c.offset);
        t.SetBfSize(c.size);
        t.SetBfSigned(c.isSigned);
        // Starting from 99 shows that the reader stores a result even for the empty field.
        int32_t v = 99;
        ASSERT_EQ(ReadRawInt(t, &c.byte, 1, &v), FMT_OK);
        EXPECT_EQ(v, c.expected);
    }
}

TEST(RawField, BitfieldWriteKeepsOtherBits) {
    fmtType t;
    t.SetBaseType(NVT_BITF);
    t.SetBfOffset(2);
    t.SetBfSize(3);
    t.SetBfSigned(true);
    unsigned char byte = 0xC7;  // 110 00 111
    // The low three bits of -2 are 110. They move left by 8 - 2 - 3 = 3 places to 0x30, and the
    // bits around the field stay as they were.
    ASSERT_EQ(WriteRawInt(t, &byte, 1, -2), FMT_OK);
    EXPECT_EQ(byte, 0xF7);  // 11 110 111
    // The field now holds 110, so the old bits must be cleared before 001 goes in; merely setting
    // bits would leave 0xFF.
    ASSERT_EQ(WriteRawInt(t, &byte, 1, 1), FMT_OK);
    EXPECT_EQ(byte, 0xCF);  // 11 001 111
}

TEST(RawField, FieldsOutsideTheRawValueAreRefused) {
    struct Case {
        const char* name;
        eNVTType base;
        int32_t offset;
        int32_t len;
        int bfOffset, bfSize;
        int32_t expected;
    };
    // An offset of INT32_MAX plus the field size does not fit in 32 bits, so the bounds check must
    // not wrap. For bitfields the width is judged first: size 9 is a size error although it also
    // runs past the byte, while offset 7 with size 8 is an offset error. The last case ends
    // exactly at the limit, 4 + 4 = 8.
    const Case cases[] = {
        {"long past end", NVT_LONG, 1, 2, 0, 0, FMT_EXCEEDS_SIZE},
        {"quad in three bytes", NVT_QUAD, 0, 3, 0, 0, FMT_EXCEEDS_SIZE},
        {"negative offset", NVT_UCHAR, -1, 4, 0, 0, FMT_EXCEEDS_SIZE},
        {"empty raw", NVT_CHAR, 0, 0, 0, 0, FMT_EXCEEDS_SIZE},
        {"huge offset", NVT_QUAD, INT32_MAX, 8, 0, 0, FMT_EXCEEDS_SIZE},
        {"bitfield too wide", NVT_BITF, 0, 1, 0, 9, FMT_INVALID_BITFIELD_SIZE},
        {"bitfield past its byte", NVT_BITF, 0, 1, 7, 8, FMT_INVALID_BITFIELD_OFFSET},
        {"struct has no value", NVT_STRUCT, 0, 8, 0, 0, FMT_INCOMPATIBLE_SPEC},
        {"float is not an integer", NVT_FLOAT, 0, 8, 0, 0, FMT_INCOMPATIBLE_SPEC},
        {"fits exactly", NVT_QUAD, 4, 8, 0, 0, FMT_OK},
    };
    // The buffer is always eight bytes; the shorter lengths in the table are just what the
    // functions are told.
    unsigned char raw[8] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmtType t;
        t.SetBaseType(c.base);
        t.SetOffset(c.offset);
        t.SetBfOffset(c.bfOffset);
        t.SetBfSize(c.bfSize);
        int32_t v = 0;
        // Reading and writing must refuse a field with the same code.
        EXPECT_EQ(ReadRawInt(t, raw, c.len, &v), c.expected);
        EXPECT_EQ(WriteRawInt(t, raw, c.len, 1), c.expected);
    }
    fmtType d;
    d.SetBaseType(NVT_DOUBLE);
    double x = 0;
    EXPECT_EQ(ReadRawReal(d, raw, 7, &x), FMT_EXCEEDS_SIZE);
    // A null buffer is reported like one that is too short, even with a sufficient length.
    EXPECT_EQ(ReadRawReal(d, nullptr, 8, &x), FMT_EXCEEDS_SIZE);
}

TEST(RawField, FloatsAndDoubles) {
    fmtType f;
    f.SetBaseType(NVT_FLOAT);
    const unsigned char big[4] = {0x41, 0xBC, 0x00, 0x00};  // 23.5f
    double v = 0;
    ASSERT_EQ(ReadRawReal(f, big, 4, &v), FMT_OK);
    // 23.5 has an exact binary form, so plain equality holds after the trip through float.
    EXPECT_EQ(v, 23.5);
    unsigned char out[8] = {};
    ASSERT_EQ(WriteRawReal(f, out, 4, 23.5), FMT_OK);
    EXPECT_EQ(std::memcmp(out, big, 4), 0);
    // 1e300 is beyond the range of a float and is refused rather than stored as infinity.
    EXPECT_EQ(WriteRawReal(f, out, 4, 1e300), FMT_ILLEGAL_DATA_ON_UNFORMAT);

    fmtType d;
    d.SetBaseType(NVT_DOUBLE);
    d.SetByteSwapFlag(false);
    ASSERT_EQ(WriteRawReal(d, out, 8, -1.25), FMT_OK);
    // With swapping off the least significant byte comes first, so the sign and exponent bytes
    // 0xF4, 0xBF end the buffer.
    const unsigned char little[8] = {0, 0, 0, 0, 0, 0, 0xF4, 0xBF};
    EXPECT_EQ(std::memcmp(out, little, 8), 0);
    ASSERT_EQ(ReadRawReal(d, out, 8, &v), FMT_OK);
    EXPECT_EQ(v, -1.25);
}

TEST(RawField, BaseTypeTable) {
    struct Case {
        int32_t type, size;
        bool isSigned;
        const char* name;
    };
    // Types are given by number, so renumbering the enumeration shows up here. Numbers without a
    // type, such as 0, 14, 17 and -1, have size 0 and no name, and count as signed. SHORT is one
    // byte and LONG two, unlike the C types of those names.
    const Case cases[] = {
        {0, 0, true, nullptr},   {1, 1, true, "CHAR"},    {2, 1, false, "UCHAR"},
        {3, 1, true, "SHORT"},   {4, 1, false, "USHORT"}, {5, 2, true, "LONG"},
        {6, 2, false, "ULONG"},  {7, 1, true, "ENUM"},    {8, 4, true, "ARRAY"},
        {9, 4, true, "STRUCT"},  {10, 4, true, "UNION"},  {11, 1, true, "BITF"},
        {12, 4, true, "FLOAT"},  {13, 4, true, "QUAD"},   {14, 0, true, nullptr},
        {15, 4, false, "UQUAD"}, {16, 8, true, "DOUBLE"}, {17, 0, true, nullptr},
        {-1, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto t = static_cast<eNVTType>(c.type);
        EXPECT_EQ(ferlix::BaseTypeSize(t), c.size);
        EXPECT_EQ(ferlix::IsSignedBaseType(t), c.isSigned);
        const char* name = ferlix::BaseTypeName(t);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            EXPECT_STREQ(name, c.name);
        }
    }
}

TEST(RawField, ParseIndexedName) {
    // These start values must survive the failed parses, which leave both outputs alone.
    std::string name = "keep";
    int32_t index = -7;
    EXPECT_FALSE(ferlix::ParseIndexedName("plain", &name, &index));
    EXPECT_FALSE(ferlix::ParseIndexedName("arr[x]", &name, &index));
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(index, -7);
    EXPECT_TRUE(ferlix::ParseIndexedName("arr[12]", &name, &index));
    EXPECT_EQ(name, "arr");
    EXPECT_EQ(index, 12);
    // The index is well formed but larger than an int32_t can hold, so it is refused instead of
    // wrapped.
    EXPECT_FALSE(ferlix::ParseIndexedName("a[99999999999]", &name, &index));
}

TEST(FmtName, TypeNameAndOrder) {
    // A leading # marks a prefix that ends at the first dot, and a later # starts a suffix; both
    // are dropped. "#90:00.SNVT_abc#US" first loses "#90:00." and then "#US". With a leading # but
    // no dot the type name is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"SNVT_temp_f#SI", "SNVT_temp_f"},
        {"SNVT_temp_f", "SNVT_temp_f"},
        {"#90:00.SNVT_abc#US", "SNVT_abc"},
        {"#9000000000000000[0].SNVT_x", "SNVT_x"},
        {"#noDot", ""},
        {"", ""},
        {"T#", "T"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(fmtName(in).TypeName(), out) << in;
    }
    EXPECT_TRUE(fmtName("abc") == "abc");
    EXPECT_FALSE(fmtName("abc") == "ab");
    // A name sorts before a longer one that it begins, and equal names are not less than each
    // other, as ordered containers require.
    EXPECT_TRUE(fmtName("ab") < "abc");
    EXPECT_FALSE(fmtName("abc") < "ab");
    EXPECT_TRUE(fmtName("abc") < "abd");
    EXPECT_FALSE(fmtName("abc") < "abc");
    // A null pointer makes an empty name.
    EXPECT_TRUE(fmtName(nullptr) == "");
}

TEST(FmtByteArray, SetArrayKeepsCapacity) {
    const unsigned char five[5] = {1, 2, 3, 4, 5};
    fmtByteArray a(five, 5);
    EXPECT_EQ(a.GetSize(), 5);
    // Storing fewer bytes lowers the size but keeps the capacity at 5. The source starts at the
    // fourth element, so the first byte is now 4.
    a.SetArray(five + 3, 2);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetCapacity(), 5);
    EXPECT_EQ(a.GetArray()[0], 4);
    // A negative length counts as zero, here and in the constructor below, where the array pointer
    // is then null.
    a.SetArray(five, -1);
    EXPECT_EQ(a.GetSize(), 0);
    fmtByteArray b(3);
    EXPECT_EQ(b.GetSize(), 3);
    fmtByteArray c(-4);
    EXPECT_EQ(c.GetSize(), 0);
    EXPECT_EQ(c.GetArray(), nullptr);
    fmtByteArray d(a);
    // The temporary is gone after this statement, so the next check reads bytes that d holds
    // itself.
    d = fmtByteArray(five, 5);
    EXPECT_EQ(d.GetArray()[4], 5);
}

TEST(FmtStringVector, OwnsItsStrings) {
    auto v = std::make_unique<fmtStringVector>();
    v->push_back("a");
    v->push_back("b");
    ASSERT_EQ(v->size(), 2u);
    EXPECT_EQ((*v)[1], "b");
}

}  // namespace
