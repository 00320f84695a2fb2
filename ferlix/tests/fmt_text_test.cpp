// Tests of the text elements and of TEXT specs built from them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "comma_decimal_point.h"
#include "engine_locale.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_text.h"
#include "raw_field.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Sets just the three things most elements need and leaves the rest at the element's own defaults.
// The pointer keeps the concrete type E, so a test can still call AddMember or SetArrayBound
// before it moves the element into a fmtTextList.
template <class E>
std::unique_ptr<E> Element(eNVTType base, int32_t offset = 0, const char* field = "") {
    auto e = std::make_unique<E>();
    e->SetBaseType(base);
    e->SetOffset(offset);
    e->SetFieldName(field);
    return e;
}

std::unique_ptr<fmtTextConst> Const(const char* text) {
    auto c = std::make_unique<fmtTextConst>();
    c->SetText(text);
    return c;
}

// The tests call elements directly with a hand-made fmtDataCtrl, without a fmtSpecText around
// them, so the codes and the cursor they check come from the element itself. Tests of whole specs
// build their control from the spec instead.
class TextTest : public testing::Test {
protected:
    // The engine's locale settings are shared by the whole process, and tests such as
    // FloatDecimalsAndFactors change them without putting them back. Starting from Init before
    // each test keeps the results independent of the order in which tests run.
    void SetUp() override {
        class Fixed : public fmtRegionalSettings {
        public:
            // Answering false for every item keeps the regional settings of the machine out of the
            // results, so the expected texts can use a decimal point and a comma separator on any
            // computer.
            bool GetItem(fmtLocales, int32_t, std::string*) const override { return false; }
        } provider;
        ferlix::EngineLocaleSettings().Init(provider);
        ferlix::EngineLocaleSettings().SetFormatLocale(FMT_LOCALE_VARSEL_COMPAT);
    }
    // Formats one element alone.
    static std::string Show(fmtText& e, Bytes raw, iFmtCode expected = FMT_OK) {
        fmtDataCtrl r;
        r.InitFor(FMT_TEXT, static_cast<int32_t>(raw.size()), true);
        r.SetRawDataP(raw.data());
        r.SetRawDataLength(static_cast<int32_t>(raw.size()));
        EXPECT_EQ(e.Format(r, nullptr), expected);
        return r.FormatStringData();
    }
    // Unformats one element alone; returns the code, fills raw and how much input was used.
    static iFmtCode Read(fmtText& e, const char* input, Bytes& raw, bool validate = true,
                         std::size_t* used = nullptr, fmtText* lookahead = nullptr) {
        fmtDataCtrl r;
        r.InitFor(FMT_TEXT, static_cast<int32_t>(raw.size()), validate);
        r.SetRawDataP(raw.data());
        r.SetRawDataLength(static_cast<int32_t>(raw.size()));
        r.SetUnFormatStringP(input);
        r.SetLookaheadSpecP(lookahead);
        iFmtCode rc = e.UnFormat(r);
        // The element moves the control's own input pointer, so the distance from the start is
        // what it consumed. After a failure the tests expect 0: the input has to be left where it
        // was.
        if (used != nullptr) {
            *used = static_cast<std::size_t>(r.UnFormatStringP() - input);
        }
        return rc;
    }
};

TEST_F(TextTest, DecimalTruncatesBeforeTheFactors) {
    auto d = Element<fmtTextDecimal>(NVT_USHORT);
    d->SetScaleFactorExponent(-1);
    // With exponent -1 the raw 235 stands for 23.5, and a decimal element drops the fraction.
    EXPECT_EQ(Show(*d, {235}), "23");
    d->SetMultiplier(2.0);
    // The order shows here: 23.5 is cut to 23 first and then doubled to 46. Applying the factor
    // before cutting would give 47.
    EXPECT_EQ(Show(*d, {235}), "46");
    auto q = Element<fmtTextDecimal>(NVT_UQUAD);
    q->SetMin(0);
    // A maximum of -1 has the bits FFFFFFFF, which is 4294967295 when read as unsigned. Compared
    // as signed numbers, 0 to -1 would be an empty range.
    q->SetMax(-1);
    EXPECT_EQ(Show(*q, {0xFF, 0xFF, 0xFF, 0xFF}), "4294967295");
    auto wide = Element<fmtTextDecimal>(NVT_LONG);
    // An NVT_LONG takes two bytes and only one is given, so the element must refuse before it
    // reads past the end and must show no text.
    EXPECT_EQ(Show(*wide, {0xFF}, FMT_EXCEEDS_SIZE), "");
    auto aggregate = Element<fmtTextDecimal>(NVT_STRUCT);
    EXPECT_EQ(Show(*aggregate, {0}, FMT_INCOMPATIBLE_SPEC), "");
}

TEST_F(TextTest, DecimalUnFormat) {
    struct Case {
        const char* name;
        eNVTType base;
        const char* input;
        bool validate;
        int32_t code;
        Bytes raw;
        std::size_t used;
    };
    // Rows with validation off prove that the width of the field is still checked when the range
    // is not: 4294967295 passes for a uquad although it is far outside the limits set below, while
    // 4294967296 has no 32-bit form. The minus row matters because strtoul would accept " -1" and
    // wrap it to 4294967295.
    const Case cases[] = {
        {"plain", NVT_LONG, "-2 rest", true, FMT_OK, {0xFF, 0xFE}, 2},
        {"no digits", NVT_LONG, "x", true, FMT_ILLEGAL_DATA_ON_UNFORMAT, {0, 0}, 0},
        {"outside the range", NVT_LONG, "40000", true, FMT_ILLEGAL_DATA_ON_UNFORMAT, {0, 0}, 0},
        {"beyond 32 bits",
         NVT_QUAD,
         "99999999999",
         false,
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {0, 0, 0, 0},
         0},
        {"uquad minus", NVT_UQUAD, " -1", false, FMT_ILLEGAL_DATA_ON_UNFORMAT, {0, 0, 0, 0}, 0},
        {"uquad too big",
         NVT_UQUAD,
         "4294967296",
         false,
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {0, 0, 0, 0},
         0},
        {"uquad top", NVT_UQUAD, "4294967295", false, FMT_OK, {0xFF, 0xFF, 0xFF, 0xFF}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Element<fmtTextDecimal>(c.base);
        d->SetMin(-32768);
        d->SetMax(32767);
        // The buffer starts as zeros and the failing rows expect zeros, so a rejected number must
        // not be written. In the first row -2 becomes FF FE, high byte first, and two characters
        // are used, which leaves " rest" for the next element.
        Bytes raw(c.raw.size(), 0);
        std::size_t used = 99;
        EXPECT_EQ(Read(*d, c.input, raw, c.validate, &used), c.code);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(used, c.used);
    }
}

TEST_F(TextTest, DecimalRoundTripOverEvery8And16BitValue) {
    for (eNVTType base : {NVT_CHAR, NVT_UCHAR, NVT_LONG, NVT_ULONG}) {
        SCOPED_TRACE(base);
        auto d = Element<fmtTextDecimal>(base);
        // A multiplier of 3 puts neighbouring raw values three apart in the text, so reading has
        // to undo the scale exactly to land on the same raw value.
        d->SetScaleFactorMultiplier(3);
        d->SetScaleFactorAdder(-7);
        // Counting bit patterns instead of values covers signed and unsigned bases with one loop:
        // for NVT_LONG, i = 65535 gives FF FF, which is -1. Two-byte values are laid out high byte
        // first.
        int n = ferlix::BaseTypeSize(base) == 1 ? 256 : 65536;
        for (int i = 0; i < n; ++i) {
            Bytes raw = n == 256 ? Bytes{static_cast<unsigned char>(i)}
                                 : Bytes{static_cast<unsigned char>(i >> 8),
                                         static_cast<unsigned char>(i & 0xFF)};
            std::string text = Show(*d, raw);
            Bytes back(raw.size());
            ASSERT_EQ(Read(*d, text.c_str(), back, false), FMT_OK) << text;
            ASSERT_EQ(back, raw) << text;
        }
    }
}

TEST_F(TextTest, HexShowsAndReadsBackEveryPattern) {
    auto c = Element<fmtTextHex>(NVT_CHAR);
    c->SetMin(-128);
    c->SetMax(127);
    // A one-byte field shows two digits, not the eight digits of a sign-extended -1.
    EXPECT_EQ(Show(*c, {0xFF}), "ff");
    for (int i = 0; i < 256; ++i) {
        Bytes raw = {static_cast<unsigned char>(i)};
        std::string text = Show(*c, raw);
        Bytes back(1);
        // Reading has to treat the digits as the pattern of the field before it checks the range.
        // "ff" is 255 as a number, which lies above the maximum of 127, but as a pattern of one
        // byte it is -1 and passes.
        ASSERT_EQ(Read(*c, text.c_str(), back), FMT_OK) << text;
        ASSERT_EQ(back, raw);
    }
    auto q = Element<fmtTextHex>(NVT_QUAD);
    EXPECT_EQ(Show(*q, {0xFF, 0xFF, 0xFF, 0xFF}), "ffffffff");
    Bytes back(4);
    ASSERT_EQ(Read(*q, "ffffffff", back), FMT_OK);
    EXPECT_EQ(back, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    auto u = Element<fmtTextHex>(NVT_UQUAD);
    u->SetMin(0);
    u->SetMax(-1);
    EXPECT_EQ(Show(*u, {0x80, 0, 0, 0}), "80000000");
    auto l = Element<fmtTextHex>(NVT_LONG);
    std::size_t used = 0;
    Bytes two(2);
    // G is no hexadecimal digit, so the number ends after "1" and the rest stays in the input.
    // With G as the first character there is no digit at all, and that is an error with nothing
    // consumed.
    EXPECT_EQ(Read(*l, "1G", two, true, &used), FMT_OK);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(two, (Bytes{0, 1}));
    EXPECT_EQ(Read(*l, "G", two, true, &used), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    EXPECT_EQ(used, 0u);
}

// A signed field that "%x" shows by the pattern of its 32 bits, scaled or not, reads back from
// that pattern: a quad and a signed bitfield alike.
TEST_F(TextTest, HexReadsBackTheThirtyTwoBitPatternOfSignedFields) {
    struct Case {
        const char* name;
        eNVTType base;
        int16_t multiplier;
        int16_t exponent;
        uint8_t bfSize;
        std::vector<Bytes> raws;
    };
    // Running a bitfield over all 256 bytes covers each field value together with each setting of
    // the bits beside it.
    std::vector<Bytes> everyByte;
    for (int i = 0; i < 256; ++i) {
        everyByte.push_back({static_cast<unsigned char>(i)});
    }
    const Bytes quadMinusOne = {0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes quadLowest = {0x80, 0, 0, 0};
    const Bytes quadMinus100 = {0xFF, 0xFF, 0xFF, 0x9C};
    // In tenths, raw -100 (FFFFFF9C) is -10, whose pattern fffffff6 reads back as -10 and so as
    // raw -100. A raw value such as -101 would be -10.1, and hexadecimal digits have no place for
    // the tenth, so it could not come back.
    const Case cases[] = {
        {"quad", NVT_QUAD, 1, 0, 0, {quadMinusOne, quadLowest, quadMinus100}},
        // Tenths: whole values of the scaled field only.
        {"scaled quad", NVT_QUAD, 1, -1, 0, {quadMinus100, {0x80, 0, 0, 0x08}, {0, 0, 0x03, 0xE8}}},
        {"signed 3-bit bitfield", NVT_BITF, 1, 0, 3, everyByte},
        {"signed 8-bit bitfield", NVT_BITF, 1, 0, 8, everyByte},
        {"scaled signed bitfield", NVT_BITF, 3, 0, 5, everyByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Element<fmtTextHex>(c.base);
        h->SetScaleFactorMultiplier(c.multiplier);
        h->SetScaleFactorExponent(c.exponent);
        if (c.base == NVT_BITF) {
            h->SetBfSigned(true);
            h->SetBfSize(c.bfSize);
            // These are the limits of a signed field of bfSize bits: -4 to 3 for 3 bits, -128 to
            // 127 for 8. They apply to the raw value, not to the scaled one, since the 5-bit field
            // with multiplier 3 must also pass validation at its limits of -16 and 15.
            h->SetMin(-(1 << (c.bfSize - 1)));
            h->SetMax((1 << (c.bfSize - 1)) - 1);
        }
        // The bits beside a bitfield stay as they were.
        const unsigned char outside = c.base == NVT_BITF ? (0xFF >> c.bfSize) : 0;
        for (const Bytes& raw : c.raws) {
            std::string text = Show(*h, raw);
            Bytes back(raw.size(), 0);
            // The field starts at the top bit, so the bits outside are the low ones: with size 3
            // the mask is FF >> 3 = 1F. Putting those bits of raw in first means the comparison
            // below also fails if reading disturbs a neighbour.
            back[0] = raw[0] & outside;
            for (bool validate : {true, false}) {
                ASSERT_EQ(Read(*h, text.c_str(), back, validate), FMT_OK) << text;
                ASSERT_EQ(back, raw) << text;
            }
        }
    }
}

// The invalid value of a field lies outside its range, yet what each number element shows of it
// reads back with validation, an unsigned 32-bit one too.
TEST_F(TextTest, InvalidValueReadsBackThroughEveryNumberElement) {
    struct Case {
        const char* name;
        eNVTType base;
        int32_t invalid;
        Bytes raw;
    };
    // The invalid value is held as a signed 32-bit number whatever the base, so -1 stands for
    // 4294967295 in a uquad and INT32_MIN for 80000000. Reading has to compare in the field's own
    // signedness, or these rows would be refused as out of range.
    const Case cases[] = {
        {"uquad", NVT_UQUAD, -1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"uquad high bit", NVT_UQUAD, INT32_MIN, {0x80, 0, 0, 0}},
        {"quad", NVT_QUAD, INT32_MIN, {0x80, 0, 0, 0}},
        {"ulong", NVT_ULONG, 65535, {0xFF, 0xFF}},
        {"char", NVT_CHAR, -128, {0x80}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<fmtText>> elements;
        elements.push_back(Element<fmtTextDecimal>(c.base));
        elements.push_back(Element<fmtTextHex>(c.base));
        elements.push_back(Element<fmtTextFloat>(c.base));
        for (auto& e : elements) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(e->GetKind()));
            // The range 0 to 100 leaves out the invalid value of each row, so reading it back can
            // succeed only through the exception for that value.
            e->SetMin(0);
            e->SetMax(100);
            e->SetInvalidValue(c.invalid);
            std::string text = Show(*e, c.raw);
            Bytes back(c.raw.size(), 0);
            EXPECT_EQ(Read(*e, text.c_str(), back), FMT_OK) << text;
            EXPECT_EQ(back, c.raw) << text;
            // The exception must not weaken the range for other values. "101" is just above the
            // maximum for the decimal and float elements, and the hexadecimal element reads it as
            // 257, which is also too large.
            EXPECT_EQ(Read(*e, "101", back), FMT_ILLEGAL_DATA_ON_UNFORMAT);
        }
    }
}

TEST_F(TextTest, FloatDecimalsAndFactors) {
    auto f = Element<fmtTextFloat>(NVT_USHORT);
    f->SetScaleFactorExponent(-1);
    EXPECT_EQ(Show(*f, {235}), "23.5");
    auto t = Element<fmtTextFloat>(NVT_LONG);
    // The scale of the field comes first, then the multiplier, then the adder. Raw -1778 is
    // -17.78, times 1.8 is -32.004, plus 32 is -0.004; raw 0 gives 32.
    t->SetScaleFactorExponent(-2);
    t->SetMultiplier(1.8);
    t->SetAdder(32.0);
    // -17.78 is the value nearest to 0 degrees Fahrenheit: shown as 0, not as -0.004.
    EXPECT_EQ(Show(*t, {0xF9, 0x0E}), "0");  // -1778
    EXPECT_EQ(Show(*t, {0x00, 0x00}), "32");
    auto fl = Element<fmtTextFloat>(NVT_FLOAT);
    EXPECT_EQ(Show(*fl, {0x3F, 0xAA, 0xAA, 0xAB}), "1.33333");
    ferlix::EngineLocaleSettings().SetFloatPrecision(3);
    EXPECT_EQ(Show(*fl, {0x3F, 0xAA, 0xAA, 0xAB}), "1.33");
    fmtSpecText owner("x");
    // The precision counts significant digits. A spec's own precision wins over the one in the
    // locale settings: 2 from the owner gives 1.3, although the settings were just changed to 3
    // and gave 1.33 without an owner.
    owner.SetPrecision(2);
    fmtDataCtrl r;
    Bytes raw = {0x3F, 0xAA, 0xAA, 0xAB};
    r.SetRawDataP(raw.data());
    r.SetRawDataLength(4);
    ASSERT_EQ(fl->Format(r, &owner), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "1.3");
}

// The value nearest to 0 degrees Fahrenheit of a floating field is shown as 0 as well.
TEST_F(TextTest, FahrenheitZeroOfFloatingFields) {
    struct Case {
        const char* name;
        eNVTType base;
        double celsius;
        const char* shown;
    };
    // The "beside" rows guard the other side of the rule: a value that is merely close to zero
    // must keep its small result. For -17.7777 that is about 0.00014, and the digits shown carry
    // the rounding of the stored float.
    const Case cases[] = {
        {"float nearest", NVT_FLOAT, -160.0 / 9.0, "0"},
        {"float beside", NVT_FLOAT, -17.7777, "0.000139236"},
        {"double nearest", NVT_DOUBLE, -160.0 / 9.0, "0"},
        {"double beside", NVT_DOUBLE, -17.7777777, "1.39999997372797e-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Element<fmtTextFloat>(c.base);
        t->SetMultiplier(1.8);
        t->SetAdder(32.0);
        Bytes raw(static_cast<std::size_t>(ferlix::BaseTypeSize(c.base)));
        // Writing through the field's own type rounds the temperature to what a float or a double
        // can hold, so "nearest" really is the stored value closest to -160/9.
        ASSERT_EQ(ferlix::WriteRawReal(*t, raw.data(), static_cast<int32_t>(raw.size()), c.celsius),
                  FMT_OK);
        EXPECT_EQ(Show(*t, raw), c.shown);
    }
}

// One raw step of 0.01 degrees Celsius is 0.018 degrees Fahrenheit, so the text needs enough
// digits to keep neighbours apart, and reading has to round to the nearest raw value. Raw -1778
// shows "0"; going back, -32 / 1.8 is -17.7778, or -1777.8 raw, which rounds to -1778 but would be
// cut to -1777.
TEST_F(TextTest, FahrenheitRoundTripOverTheWholeRange) {
    auto t = Element<fmtTextFloat>(NVT_LONG);
    t->SetScaleFactorExponent(-2);
    t->SetMultiplier(1.8);
    t->SetAdder(32.0);
    t->SetMin(-27317);
    t->SetMax(32766);
    for (int32_t v = -27317; v <= 32766; ++v) {
        Bytes raw = {static_cast<unsigned char>((v >> 8) & 0xFF),
                     static_cast<unsigned char>(v & 0xFF)};
        std::string text = Show(*t, raw);
        Bytes back(2);
        ASSERT_EQ(Read(*t, text.c_str(), back), FMT_OK) << v << " " << text;
        ASSERT_EQ(back, raw) << v << " " << text;
    }
}

TEST_F(TextTest, FloatUnFormatChecks) {
    auto f = Element<fmtTextFloat>(NVT_FLOAT);
    // A floating base is checked against the float limits, while the integer bases elsewhere in
    // these tests use SetMin and SetMax. The limits also show why 1e-40 is a case of its own: it
    // lies between -10 and 10 and is still refused.
    f->SetFlMin(-10);
    f->SetFlMax(10);
    Bytes raw(4);
    EXPECT_EQ(Read(*f, "2.5", raw), FMT_OK);
    EXPECT_EQ(raw, (Bytes{0x40, 0x20, 0, 0}));
    EXPECT_EQ(Read(*f, "11", raw), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    EXPECT_EQ(Read(*f, "1e-40", raw), FMT_ILLEGAL_DATA_ON_UNFORMAT);  // below a normal float
    EXPECT_EQ(Read(*f, "1e999", raw, false), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    EXPECT_EQ(Read(*f, "", raw), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    EXPECT_EQ(Read(*f, "1e300", raw, false), FMT_ILLEGAL_DATA_ON_UNFORMAT);  // no float holds it
    auto i = Element<fmtTextFloat>(NVT_ULONG);
    i->SetScaleFactorExponent(-1);
    Bytes two(2);
    // With exponent -1 the text 1e12 asks for a raw value of 1e13, which two bytes cannot hold.
    // Validation is off, so the refusal comes from the width alone.
    EXPECT_EQ(Read(*i, "1e12", two, false), FMT_ILLEGAL_DATA_ON_UNFORMAT);
}

// A number ends where the literal that follows it begins, also inside what would read as one.
TEST_F(TextTest, FloatEndsAtTheLiteralThatFollows) {
    struct Case {
        const char* input;
        const char* literal;  // null: a locale separator (",") follows
        double value;
        std::size_t used;
    };
    // The number stops where the complete literal first occurs, not at its first character. "1.55"
    // before "5" ends after "1.", using two characters, but "2e3" before "e3x" is read whole as
    // 2000 because "e3x" never appears. In " 1 5" the leading blank is not taken for the literal "
    // 5", since a 1 follows it.
    const Case cases[] = {
        {"1.55 C", " C", 1.55, 4},  {"1.55", "5", 1.0, 2},     {"2e3e", "e", 2.0, 1},
        {"2e3", "e3x", 2000.0, 3},  {"12 34", " ", 12.0, 2},   {"7", "xyz", 7.0, 1},
        {"-0.5kW", "kW", -0.5, 4},  {"0x1p3", "p", 1.0, 3},    {"3,5", nullptr, 3.0, 1},
        {"  +6.25;", ";", 6.25, 7}, {"  12 C", " C", 12.0, 4}, {"\t7\tC", "\tC", 7.0, 2},
        {" 1 5", " 5", 1.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto f = Element<fmtTextFloat>(NVT_DOUBLE);
        std::unique_ptr<fmtText> next;
        if (c.literal != nullptr) {
            next = Const(c.literal);
        } else {
            next = std::make_unique<fmtTextLocaleSeparator>();
        }
        Bytes raw(8);
        std::size_t used = 0;
        ASSERT_EQ(Read(*f, c.input, raw, true, &used, next.get()), FMT_OK);
        EXPECT_EQ(used, c.used);
        double v = 0;
        // Decoding the bytes with ReadRawReal allows an exact comparison: the text and the
        // expected constant round to the same double.
        ASSERT_EQ(ferlix::ReadRawReal(*f, raw.data(), 8, &v), FMT_OK);
        EXPECT_EQ(v, c.value);
    }
}

// A spec of a number and at most a unit reads without its list walk: over many random texts it
// reads what the walk of the same elements reads, and leaves the raw data whole on failure.
TEST_F(TextTest, NumberAndUnitReadAsTheirList) {
    // One row describes the number element; the base decides which of the two kinds of limits set
    // further down takes effect.
    struct Kind {
        eNVTType base;
        int16_t exponent;
        double multiplier, adder;
        bool range;
    };
    const Kind kinds[] = {
        {NVT_FLOAT, 0, 0, 0, false}, {NVT_DOUBLE, 0, 0, 0, false},   {NVT_QUAD, -1, 0, 0, false},
        {NVT_UQUAD, 0, 0, 0, true},  {NVT_LONG, -2, 0, 0, true},     {NVT_FLOAT, 0, 1.8, 32, true},
        {NVT_CHAR, 0, 0, 0, false},  {NVT_ULONG, 1, 1.8, 32, false},
    };
    const char* units[] = {nullptr, " W", " C", "W", "e", "5", ".", " ", "\tC", "0x"};
    // The list mixes ordinary numbers with the ones where two parsers tend to part: blanks and
    // signs, hexadecimal, infinities and NaN, overflow and underflow, the edges of 32 bits and of
    // a float, and exponents without digits.
    const char* numbers[] = {"",       "0",       "-0",     "+12.5",   "1e3",        "1E-3",
                             "  7.25", "\t-3",    "0x1A",   "-0x10",   "inf",        "nan",
                             "1e400",  "-1e-400", "65535",  "1e10",    "4294967295", "-2147483649",
                             "abc",    ".5",      "5.",     "- 1",     "1e",         "1e+",
                             "12,5",   "3.4e38",  "3.5e38", "1.18e-38"};
    const char* tails[] = {"", " W", " C", "W", "e2", "5", " ", "x", " Wx", "\tC"};
    // The seed is fixed and the standard defines the generator's output, so a failing text turns
    // up again at the same step of the next run.
    std::mt19937_64 random(31);
    // Taking the array by reference keeps its length in the type, which is what makes the sizeof
    // division give the number of entries.
    auto pick = [&random](const auto& list) {
        return list[random() % (sizeof list / sizeof list[0])];
    };
    for (int i = 0; i < 20000; ++i) {
        const Kind& k = pick(kinds);
        const char* unit = pick(units);
        std::string text = pick(numbers);
        if (random() % 4 == 0) {
            // The remainder is 0 to 2000000 and becomes signed before the subtraction, giving
            // -1000000 to 1000000; in unsigned arithmetic the lower half would wrap. Appended to a
            // number, the digits may lengthen it, and a minus sign may end it early.
            text += std::to_string(static_cast<int64_t>(random() % 2000001) - 1000000);
        }
        text += pick(tails);
        const bool validate = random() % 3 != 0;
        SCOPED_TRACE(text + " unit " + (unit != nullptr ? unit : "(none)") + " base " +
                     std::to_string(k.base));

        fmtTextList list;
        // Offset 1 keeps byte 0 free as a guard, and the type size of 9 set below is that byte
        // plus the eight of the widest base, a double.
        list.push_back(Element<fmtTextFloat>(k.base, 1));
        list.back()->SetScaleFactorExponent(k.exponent);
        list.back()->SetMultiplier(k.multiplier);
        list.back()->SetAdder(k.adder);
        if (k.range) {
            list.back()->SetMin(-1000);
            list.back()->SetMax(60000);
            list.back()->SetFlMin(-100);
            list.back()->SetFlMax(100);
        }
        if (unit != nullptr) {
            list.push_back(Const(unit));
        }
        fmtSpecText spec("usual", std::move(list));
        spec.SetTypeSize(9);

        // The bytes all differ and are not zero, so a partial or misplaced write shows up in the
        // comparison. Both ways of reading start from the same bytes and the same text.
        const Bytes before = {0xA5, 1, 2, 3, 4, 5, 6, 7, 8};
        Bytes fast = before;
        fmtDataCtrl r(&spec, validate);
        r.SetRawDataP(fast.data());
        r.SetUnFormatStringP(text.c_str());
        // Reading through the spec may take the short way; UnFormatList further down walks the
        // same elements with a control of its own. Code, characters used and raw bytes must agree,
        // so a change to number parsing in one of the two has to be made in the other as well.
        iFmtCode fastRc = spec.UnFormat(r);
        std::size_t fastUsed = static_cast<std::size_t>(r.UnFormatStringP() - text.c_str());
        // The walk needs a lookahead to know where a number ends. The control must not keep a
        // pointer to an element of the spec after the call.
        EXPECT_EQ(r.GetLookaheadSpecP(), nullptr);

        Bytes walked = before;
        fmtDataCtrl w(&spec, validate);
        w.SetRawDataP(walked.data());
        w.SetUnFormatStringP(text.c_str());
        iFmtCode walkRc = UnFormatList(spec.GetElements(), w);
        std::size_t walkUsed = static_cast<std::size_t>(w.UnFormatStringP() - text.c_str());

        ASSERT_EQ(fastRc, walkRc);
        EXPECT_EQ(fastUsed, walkUsed);
        EXPECT_EQ(fast, walked);
        if (fastRc != FMT_OK) {
            EXPECT_EQ(fast, before);
            EXPECT_EQ(fastUsed, 0u);
        }
    }
}

// strtol reads a sign in hexadecimal too: "-1a" is -26, whatever the field's width.
TEST_F(TextTest, HexReadsASignedNumber) {
    struct Case {
        const char* name;
        eNVTType base;
        const char* input;
        int32_t code;
        Bytes raw;
        std::size_t used;
        const char* xml;  // the value ParseAsXML writes, or null when it fails
    };
    // In " -1a," the blank and the sign count as used, so four characters go and the comma stays;
    // -26 is FF E6. The uquad row shows that the two outputs differ: a negative number has no raw
    // form there, yet the XML path reports the value as read.
    const Case cases[] = {
        {"char minus one", NVT_CHAR, "-1", FMT_OK, {0xFF}, 2, "-1"},
        {"long", NVT_LONG, " -1a,", FMT_OK, {0xFF, 0xE6}, 4, "-26"},
        {"quad", NVT_QUAD, "-80000000", FMT_OK, {0x80, 0, 0, 0}, 9, "-2147483648"},
        {"beyond 32 bits",
         NVT_QUAD,
         "-80000001",
         FMT_ILLEGAL_DATA_ON_UNFORMAT,
         {0, 0, 0, 0},
         0,
         nullptr},
        {"uquad", NVT_UQUAD, "-1", FMT_ILLEGAL_DATA_ON_UNFORMAT, {0, 0, 0, 0}, 0, "-1"},
        {"sign alone", NVT_LONG, "-", FMT_ILLEGAL_DATA_ON_UNFORMAT, {0, 0}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Element<fmtTextHex>(c.base);
        Bytes raw(c.raw.size(), 0);
        std::size_t used = 99;
        EXPECT_EQ(Read(*h, c.input, raw, false, &used), c.code);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(used, c.used);

        char xml[200] = "";
        fmtDataCtrl r;
        r.SetXMLStringP(xml);
        // The length given leaves one byte of the buffer for the closing NUL.
        r.SetMaxXMLStringLength(sizeof xml - 1);
        r.SetUnFormatStringP(c.input);
        if (c.xml == nullptr) {
            EXPECT_EQ(h->ParseAsXML(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
            EXPECT_STREQ(xml, "");
        } else {
            EXPECT_EQ(h->ParseAsXML(r), FMT_OK);
            // Only the value part is searched for, which leaves the name and type out of this
            // test.
            EXPECT_NE(std::strstr(xml, (std::string("<VALUE>") + c.xml + "</VALUE>").c_str()),
                      nullptr)
                << xml;
        }
    }
}

TEST_F(TextTest, CharElement) {
    auto c = Element<fmtTextChar>(NVT_UCHAR);
    c->SetMin(32);
    c->SetMax(126);
    EXPECT_EQ(Show(*c, {'A'}), "A");
    Bytes raw(1);
    std::size_t used = 0;
    EXPECT_EQ(Read(*c, "Bc", raw, true, &used), FMT_OK);
    EXPECT_EQ(raw[0], 'B');
    EXPECT_EQ(used, 1u);
    // The two failures have different codes: a character outside the range 32 to 126 gives
    // FMT_ILLEGAL_DATA_ON_FORMAT although it is being read, while an empty input gives
    // FMT_ILLEGAL_DATA_ON_UNFORMAT.
    EXPECT_EQ(Read(*c, "\x01", raw), FMT_ILLEGAL_DATA_ON_FORMAT);
    EXPECT_EQ(Read(*c, "", raw), FMT_ILLEGAL_DATA_ON_UNFORMAT);

    // "%c" stands for one byte in XML too: a wider field is refused before anything is written.
    auto wide = Element<fmtTextChar>(NVT_LONG);
    char xml[200] = "";
    fmtDataCtrl r;
    r.SetXMLStringP(xml);
    r.SetMaxXMLStringLength(sizeof xml - 1);
    r.SetUnFormatStringP("B");
    EXPECT_EQ(wide->ParseAsXML(r), FMT_INCOMPATIBLE_SPEC);
    EXPECT_STREQ(xml, "");
    EXPECT_STREQ(r.UnFormatStringP(), "B");
    r.SetUnFormatStringP("B");
    EXPECT_EQ(c->ParseAsXML(r), FMT_OK);
    // An element with an empty field name appears in XML under the name "value".
    EXPECT_STREQ(xml, "<FIELD><NAME>value</NAME><TYPE>UCHAR</TYPE><VALUE>B</VALUE></FIELD>");
}

TEST_F(TextTest, StringStaysInsideItsArray) {
    // Offset 1 and bound 4 place the string in bytes 1 to 4. The bytes before and after belong to
    // other fields and must be neither shown nor changed.
    auto s = Element<fmtTextString>(NVT_ARRAY, 1);
    s->SetArrayBound(4);
    EXPECT_EQ(Show(*s, {'x', 'a', 'b', 'c', 'd', 'e', 'f'}), "abcd");  // full, no NUL
    EXPECT_EQ(Show(*s, {'x', 'a', 'b'}), "ab");                        // the raw data ends
    EXPECT_EQ(Show(*s, {'x', 'a', 0, 'c', 'd'}), "a");
    Bytes raw(6, 'z');
    EXPECT_EQ(Read(*s, "abcd", raw), FMT_OK);
    EXPECT_EQ(raw, (Bytes{'z', 'a', 'b', 'c', 'd', 'z'}));  // fills the array: no NUL
    EXPECT_EQ(Show(*s, raw), "abcd");
    EXPECT_EQ(Read(*s, "ab", raw), FMT_OK);
    EXPECT_EQ(raw, (Bytes{'z', 'a', 'b', 0, 'd', 'z'}));
    // The two size errors have different causes. Five characters do not fit an array of four,
    // whatever the raw data; with three raw bytes the array itself is cut short, and "abc" no
    // longer fits into the two bytes left after the offset.
    EXPECT_EQ(Read(*s, "abcde", raw), FMT_STRING_EXCEEDS);
    Bytes shortRaw(3);
    EXPECT_EQ(Read(*s, "abc", shortRaw), FMT_EXCEEDS_SIZE);
    auto comma = Const(",");
    std::size_t used = 0;
    EXPECT_EQ(Read(*s, "abc,def", raw, true, &used, comma.get()), FMT_OK);
    EXPECT_EQ(used, 3u);
    auto number = Element<fmtTextDecimal>(NVT_UCHAR);
    // A string has no end mark in the text, so what follows must supply one. A literal comma does,
    // as shown above; a number does not, and the element refuses instead of guessing where the
    // string stops.
    EXPECT_EQ(Read(*s, "abc", raw, true, nullptr, number.get()), FMT_INCOMPATIBLE_SPEC);
}

TEST_F(TextTest, EnumerationMatching) {
    auto m = Element<fmtTextEnum>(NVT_ENUM);
    m->AddMember("auto", 0);
    m->AddMember("automatic", 1);
    m->AddMember("off", 2);
    EXPECT_EQ(Show(*m, {1}), "automatic");
    EXPECT_EQ(Show(*m, {7}), "7");
    struct Case {
        const char* input;
        bool validate;
        int32_t code;
        unsigned char value;
    };
    // An exact name wins over a prefix, so "auto" is found although it also begins "automatic".
    // Otherwise a prefix must fit one member: "au" fits two and the empty text fits all three.
    // Without validation a text that matches no name is tried as a number, so "3" is stored, but
    // 200 does not fit the signed byte. The 9 marks a raw byte left alone.
    const Case cases[] = {
        {"auto", true, FMT_OK, 0},
        {"automa", true, FMT_OK, 1},
        {"o", true, FMT_OK, 2},
        {"au", true, FMT_NON_UNIQUE_ENUM, 9},
        {"xyz", true, FMT_ILLEGAL_ENUM, 9},
        {"xyz", false, FMT_ILLEGAL_DATA_ON_UNFORMAT, 9},
        {"3", false, FMT_OK, 3},
        {"3", true, FMT_ILLEGAL_ENUM, 9},
        {"200", false, FMT_ILLEGAL_DATA_ON_UNFORMAT, 9},
        {"", true, FMT_NON_UNIQUE_ENUM, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Bytes raw = {9};
        EXPECT_EQ(Read(*m, c.input, raw, c.validate), c.code);
        EXPECT_EQ(raw[0], c.value);
    }
    fmtStringVector names;
    ASSERT_EQ(m->GetEnumList(names), FMT_OK);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "off");
    auto copy = m->Clone();
    EXPECT_EQ(Show(*copy, {2}), "off");
}

// Members added after a copy belong to that element alone; the first member of a value names
// it, and of equal names the first is the exact match.
TEST_F(TextTest, EnumerationCopiesAndRepeatedMembers) {
    auto m = Element<fmtTextEnum>(NVT_ENUM);
    m->AddMember("low", 1);
    m->AddMember("high", 2);
    // The copy is taken after two members. Later additions on either side must not reach the
    // other, even though both then use the value 3 for a different name.
    auto copy = m->Clone();
    m->AddMember("third", 3);
    m->AddMember("again", 1);
    m->AddMember("low", 4);
    static_cast<fmtTextEnum&>(*copy).AddMember("other", 3);
    struct Case {
        const char* name;
        fmtText* element;
        std::vector<std::string> names;
        unsigned char value;
        const char* shown;
        const char* input;
        unsigned char read;
    };
    // Showing and reading are looked up separately and need not mirror each other. In the
    // original, 4 shows as "low", but "low" reads back as 1, because the first of the equal names
    // decides.
    const Case cases[] = {
        {"the original", m.get(), {"low", "high", "third", "again", "low"}, 3, "third", "low", 1},
        {"the original, a repeated value",
         m.get(),
         {"low", "high", "third", "again", "low"},
         1,
         "low",
         "again",
         1},
        {"the original, a repeated name",
         m.get(),
         {"low", "high", "third", "again", "low"},
         4,
         "low",
         "th",
         3},
        {"the copy", copy.get(), {"low", "high", "other"}, 3, "other", "ot", 3},
        {"the copy, a value only the original has",
         copy.get(),
         {"low", "high", "other"},
         4,
         "4",
         "hi",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmtStringVector list;
        ASSERT_EQ(c.element->GetEnumList(list), FMT_OK);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list.size(); ++i) {
            names.push_back(list[i]);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(Show(*c.element, {c.value}), c.shown);
        Bytes raw = {9};
        EXPECT_EQ(Read(*c.element, c.input, raw), FMT_OK);
        EXPECT_EQ(raw[0], c.read);
    }
}

// A batch of members ends as its members added one at a time do: in every name shown, every
// text read and the list, whether the batch is the first members, rises in value or not, and
// with members added one at a time after it.
TEST_F(TextTest, EnumerationBatchAddsAsOneAtATime) {
    using Entry = fmtTextEnum::MemberEntry;
    std::vector<Entry> many;
    std::vector<std::string> manyNames;
    // Stepping by 7 modulo 13 gives m0, m7, m1, m8 and so on, so 40 members share 13 names and
    // come in no sorted order.
    for (int i = 0; i < 40; ++i) {
        manyNames.push_back("m" + std::to_string((i * 7) % 13));  // repeats, out of order
    }
    // The entries are built in a second loop, once manyNames has stopped growing, so no string
    // that an entry may refer to is moved afterwards.
    for (int i = 0; i < 40; ++i) {
        many.push_back({manyNames[static_cast<std::size_t>(i)], i - 20});
    }
    struct Case {
        const char* name;
        std::vector<Entry> before;  // added one at a time to both first
        std::vector<Entry> batch;
        std::vector<Entry> after = {};  // added one at a time to both last
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"rising, names out of order",
         {},
         {{"off", -3}, {"auto", 0}, {"automatic", 1}, {"au", 2}, {"off", 5}, {"Auto", 9}}},
        {"one member", {}, {{"only", 4}}},
        {"more members than a short sort takes", {}, many},
        {"falling values", {}, {{"b", 3}, {"a", 1}, {"c", 1}, {"a", 0}}},
        {"after members", {{"low", 1}, {"high", 2}}, {{"again", 1}, {"top", 3}, {"high", 4}}},
        {"rising, then members between, before, after and of a value taken",
         {},
         {{"one", 1}, {"three", 3}, {"five", 5}},
         {{"two", 2}, {"again", 3}, {"minus", -1}, {"nine", 9}, {"four", 4}}},
        {"more members than a short sort takes, then one more", {}, many, {{"extra", 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto single = Element<fmtTextEnum>(NVT_ENUM);
        auto batched = Element<fmtTextEnum>(NVT_ENUM);
        // The fixed inputs cover the empty text, a text with no match and short prefixes that may
        // fit several names. The loops below add the full names, and for the batch also each name
        // without its last character.
        std::vector<std::string> inputs = {"", "x", "a", "m1", "m", "o"};
        for (const Entry& e : c.before) {
            single->AddMember(e.name, e.value);
            batched->AddMember(e.name, e.value);
        }
        for (const Entry& e : c.batch) {
            single->AddMember(e.name, e.value);
            const std::string name(e.name);
            inputs.push_back(name);
            inputs.push_back(name.substr(0, name.size() - 1));
        }
        batched->AddMembers(c.batch);
        // Adding single members after the batch checks that the batch leaves the element in the
        // order that AddMember relies on to find and insert.
        for (const Entry& e : c.after) {
            single->AddMember(e.name, e.value);
            batched->AddMember(e.name, e.value);
            inputs.emplace_back(e.name);
        }
        EXPECT_EQ(batched->MemberCount(), single->MemberCount());
        fmtStringVector singleList;
        fmtStringVector batchedList;
        ASSERT_EQ(single->GetEnumList(singleList), FMT_OK);
        ASSERT_EQ(batched->GetEnumList(batchedList), FMT_OK);
        ASSERT_EQ(batchedList.size(), singleList.size());
        for (std::size_t i = 0; i < singleList.size(); ++i) {
            EXPECT_EQ(batchedList[i], singleList[i]) << "member " << i;
        }
        // One byte holds 256 values, so the loop compares every value an enumeration of this size
        // can show, named or not.
        for (int v = -128; v < 128; ++v) {
            const Bytes raw = {static_cast<unsigned char>(v)};
            ASSERT_EQ(Show(*batched, raw), Show(*single, raw)) << "value " << v;
        }
        for (const std::string& input : inputs) {
            Bytes fromSingle = {99};
            Bytes fromBatch = {99};
            // Code and byte are both compared. The start value 99 makes a failed read visible as
            // an unchanged byte on both sides.
            EXPECT_EQ(Read(*batched, input.c_str(), fromBatch),
                      Read(*single, input.c_str(), fromSingle))
                << "input " << input;
            EXPECT_EQ(fromBatch, fromSingle) << "input " << input;
        }
    }
}

// Reading a literal takes as many characters as match and reports success even when none do:
// "kg/s" against "kg/h" uses three, "x" uses none. A wrong unit is therefore no error by itself;
// it shows only if a later element cannot read what remains.
TEST_F(TextTest, ConstantsAndSeparators) {
    auto c = Const("kg/h");
    Bytes raw;
    std::size_t used = 0;
    EXPECT_EQ(Read(*c, "kg/s", raw, true, &used), FMT_OK);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(Read(*c, "x", raw, true, &used), FMT_OK);
    EXPECT_EQ(used, 0u);
    fmtTextLocaleSeparator sep;
    EXPECT_EQ(sep.GetText(), ",");
    EXPECT_EQ(Show(sep, {}), ",");
    EXPECT_EQ(Read(sep, ",x", raw, true, &used), FMT_OK);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(Read(sep, ";x", raw, true, &used), FMT_OK);
    EXPECT_EQ(used, 0u);
}

// Elements are held by unique_ptr, which an initializer list could not move from, so a one-element
// list has to be built by pushing.
fmtTextList List(std::unique_ptr<fmtText> a) {
    fmtTextList l;
    l.push_back(std::move(a));
    return l;
}

TEST_F(TextTest, ConditionalChoosesByTheField) {
    auto cond = std::make_unique<fmtConditionEqual>();
    cond->Field().SetBaseType(NVT_BITF);
    // Bits are counted from the top of the byte. 0x30 is 0011 0000, so the three bits from offset
    // 2 are 110, or 6; 0x38 gives 111, or 7, and takes the other branch.
    cond->Field().SetBfOffset(2);
    cond->Field().SetBfSize(3);
    cond->SetValue(6);
    fmtTextConditional c(std::move(cond), List(Const("six")), List(Const("other")));
    EXPECT_EQ(Show(c, {0x30}), "six");  // bits 110
    EXPECT_EQ(Show(c, {0x38}), "other");
    EXPECT_EQ(Show(c, {}), "other");  // nothing to read: the condition does not hold
    auto copy = c.Clone();
    EXPECT_EQ(Show(*copy, {0x30}), "six");
    auto ne = std::make_unique<fmtConditionNotEqual>();
    ne->Field().SetBaseType(NVT_UCHAR);
    // No value is set on the condition, and the two bytes tried show that it then compares with 0.
    // An empty branch shows no text and is not an error.
    fmtTextConditional n(std::move(ne), List(Const("set")), fmtTextList());
    EXPECT_EQ(Show(n, {1}), "set");
    EXPECT_EQ(Show(n, {0}), "");
}

// A TEXT spec over struct { USHORT a; ULONG b; ENUM mode; }.
std::unique_ptr<fmtSpecText> RecordSpec() {
    fmtTextList l;
    l.push_back(Element<fmtTextDecimal>(NVT_USHORT, 0, "a"));
    l.push_back(Const(" "));
    l.push_back(Element<fmtTextDecimal>(NVT_ULONG, 1, "b"));
    l.push_back(Const(" "));
    auto m = Element<fmtTextEnum>(NVT_ENUM, 3, "mode");
    m->AddMember("auto", 0);
    m->AddMember("off", 2);
    l.push_back(std::move(m));
    auto spec = std::make_unique<fmtSpecText>("T_rec", std::move(l));
    spec->SetTypeSize(4);
    return spec;
}

TEST_F(TextTest, TextSpecFormatsAndReadsBack) {
    auto spec = RecordSpec();
    Bytes raw = {7, 0x01, 0x00, 2};
    fmtDataCtrl r(spec.get(), true);
    r.SetRawDataP(raw.data());
    ASSERT_EQ(spec->Format(r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "7 256 off");
    Bytes back(4);
    r.SetRawDataP(back.data());
    r.SetUnFormatStringP("7 256 off");
    ASSERT_EQ(spec->UnFormat(r), FMT_OK);
    EXPECT_EQ(back, raw);
}

// A copy shares its original's elements until one of the two changes them: the change stays
// with the one changed, in its element and in reading back (whose plan follows its own
// elements).
TEST_F(TextTest, TextSpecCopiesChangeApart) {
    struct Case {
        const char* name;
        bool changeCopy;
        void (*change)(fmtSpecText&);
        // For "258" only the integer maximum counts, since the base is NVT_ULONG. A maximum of 100
        // makes the read fail, a float maximum of 100 does not.
        const char* changed;  // the element's max, float max and byte swap, then reading "258"
    };
    const char* const kUnchanged = "2147483647 1e+06 1 read 0";
    const Case cases[] = {
        {"range on the copy", true, [](fmtSpecText& s) { s.SetMax(100); }, "100 1e+06 1 read 1"},
        {"range on the original", false, [](fmtSpecText& s) { s.SetMax(100); },
         "100 1e+06 1 read 1"},
        {"float range on the copy", true, [](fmtSpecText& s) { s.SetFlMax(100.0); },
         "2147483647 100 1 read 0"},
        {"byte swap on the original", false, [](fmtSpecText& s) { s.SetByteSwapFlag(false); },
         "2147483647 1e+06 0 read 0"},
    };
    auto make = [] {
        fmtTextList list;
        auto number = std::make_unique<fmtTextFloat>();
        number->SetBaseType(NVT_ULONG);
        number->SetMax(INT32_MAX);
        number->SetFlMax(1e6);
        list.push_back(std::move(number));
        auto spec = std::make_unique<fmtSpecText>("UNVT_w", std::move(list));
        spec->SetTypeSize(2);
        return spec;
    };
    // The element is fetched again through GetElements on each call. A change may give the spec an
    // element of its own, and a reference kept from before would then describe the wrong one.
    auto probe = [](fmtSpecText& spec) {
        const fmtText& e = *spec.GetElements()[0];
        Bytes back(2);
        fmtDataCtrl r(&spec, true);
        r.SetRawDataP(back.data());
        r.SetUnFormatStringP("258");
        const iFmtCode rc = spec.UnFormat(r);
        std::ostringstream out;
        out << e.GetMax() << ' ' << e.GetFlMax() << ' ' << e.GetByteSwapFlag() << " read "
            << (rc == FMT_OK ? 0 : 1);
        return out.str();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto original = make();
        std::unique_ptr<fmtSpec> copied = original->Clone();
        auto& copy = static_cast<fmtSpecText&>(*copied);
        // Equal pointers prove that the copy really starts out sharing. Without this check the
        // test would pass just as well if Clone copied every element, and the separation on change
        // would go untested.
        EXPECT_EQ(copy.GetElements()[0].get(), original->GetElements()[0].get());
        fmtSpecText& changed = c.changeCopy ? copy : *original;
        fmtSpecText& other = c.changeCopy ? *original : copy;
        c.change(changed);
        EXPECT_EQ(probe(changed), c.changed);
        EXPECT_EQ(probe(other), kUnchanged);
    }
    // A copy outlives its original.
    auto original = make();
    std::unique_ptr<fmtSpec> copied = original->Clone();
    original.reset();
    EXPECT_EQ(probe(static_cast<fmtSpecText&>(*copied)), kUnchanged);
}

TEST_F(TextTest, FailingElementLeavesTheRawValueWhole) {
    auto spec = RecordSpec();
    Bytes raw = {1, 2, 3, 4};
    fmtDataCtrl r(spec.get(), true);
    r.SetRawDataP(raw.data());
    // 9 and 300 are read without trouble before "nothing" fails as the third value. The raw bytes
    // must still be the old ones, so the values already read may not stay in the caller's data
    // after a failure.
    r.SetUnFormatStringP("9 300 nothing");
    EXPECT_EQ(spec->UnFormat(r), FMT_ILLEGAL_ENUM);
    EXPECT_EQ(raw, (Bytes{1, 2, 3, 4}));
}

// What formatting keeps of the format and of the locale settings (the decimal point, the
// precision, the power of ten of the scale) follows every change made between two values.
TEST_F(TextTest, ChangesBetweenTwoValuesReachTheNext) {
    ferlix_test::CommaDecimalPoint provider;
    fmtLocaleSettingsList& locale = ferlix::EngineLocaleSettings();
    locale.Init(provider);
    locale.SetFormatLocale(FMT_LOCALE_VARSEL_COMPAT);

    fmtTextList power;
    power.push_back(Element<fmtTextFloat>(NVT_QUAD));
    power.back()->SetScaleFactorExponent(-1);
    power.push_back(Const(" W"));
    fmtSpecText spec("SNVT_power", std::move(power));
    spec.SetTypeSize(4);
    // Changes made through this reference go to the element directly and pass by the setters of
    // the spec. Whatever the spec keeps for speed must therefore notice them by itself.
    fmtText& value = *spec.GetElements().front();
    Bytes raw = {0, 0, 0x30, 0x39};  // 12345
    auto show = [&] {
        fmtDataCtrl r(&spec, true);
        r.SetRawDataP(raw.data());
        EXPECT_EQ(spec.Format(r), FMT_OK);
        return r.FormatStringData();
    };
    auto read = [&](const char* text) {
        Bytes back(4);
        fmtDataCtrl r(&spec, true);
        r.SetRawDataP(back.data());
        r.SetUnFormatStringP(text);
        EXPECT_EQ(spec.UnFormat(r), FMT_OK) << text;
        return back;
    };
    EXPECT_EQ(show(), "1234.5 W");
    ASSERT_EQ(locale.SetFormatLocale(FMT_LOCALE_USER_DEFAULT), FMT_OK);
    EXPECT_EQ(show(), "1234,5 W");
    EXPECT_EQ(read("1234,5 W"), raw);

    fmtLocaleSettingsIt mine;
    // The new settings show a comma at once, so they start out like the user default that was in
    // use. The point set next is their own, and naming the user default as source brings the comma
    // back.
    ASSERT_EQ(locale.AddLocaleSettings("mine", mine), FMT_OK);
    ASSERT_EQ(locale.SetCurrentLocaleSettings(mine), FMT_OK);
    EXPECT_EQ(show(), "1234,5 W");
    ASSERT_EQ(mine->SetDecimalPointCharacter("."), FMT_OK);
    EXPECT_EQ(show(), "1234.5 W");
    EXPECT_EQ(read("1234.5 W"), raw);
    ASSERT_EQ(mine->SetDecimalPointCharacterSrc(FMT_LOCALE_USER_DEFAULT), FMT_OK);
    EXPECT_EQ(show(), "1234,5 W");

    value.SetScaleFactorExponent(-2);
    EXPECT_EQ(show(), "123,45 W");
    EXPECT_EQ(read("123,45 W"), raw);
    // The three numbers are multiplier, exponent and adder: 12345 times ten gives 123450.
    // CopyFieldInfo below brings exponent -3 over from another element, and 12345 becomes 12,345.
    const int16_t scale[3] = {1, 1, 0};
    value.SetScale(scale);
    EXPECT_EQ(show(), "123450 W");
    auto copy = Element<fmtTextFloat>(NVT_QUAD);
    copy->SetScaleFactorExponent(-3);
    value.CopyFieldInfo(*copy);
    EXPECT_EQ(show(), "12,345 W");
    // The clone is made after the last change through value, since a copy begins with the elements
    // of its original.
    std::unique_ptr<fmtSpec> clone = spec.Clone();
    fmtDataCtrl r(clone.get(), true);
    r.SetRawDataP(raw.data());
    ASSERT_EQ(clone->Format(r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "12,345 W");

    // The precision of floating values: the set's, unless the format has its own.
    auto f = Element<fmtTextFloat>(NVT_FLOAT);
    Bytes third = {0x3F, 0xAA, 0xAA, 0xAB};  // 1.3333334f
    EXPECT_EQ(Show(*f, third), "1,33333");
    ASSERT_EQ(locale.SetFloatPrecision(3), FMT_OK);
    EXPECT_EQ(Show(*f, third), "1,33");
    // The precision of 3 was set on the settings in use at that moment. Switching to the ISO 8601
    // locale brings back six digits and the decimal point.
    ASSERT_EQ(locale.SetFormatLocale(FMT_LOCALE_ISO8601), FMT_OK);
    EXPECT_EQ(Show(*f, third), "1.33333");
}

TEST_F(TextTest, TextSpecXml) {
    auto spec = RecordSpec();
    char xml[400] = "";
    fmtDataCtrl r(spec.get(), true);
    r.SetUnFormatStringP("7 256 off");
    EXPECT_EQ(spec->ParseAsXML(r), FMT_EXCEEDS_SIZE);  // no buffer
    r.SetXMLStringP(xml);
    r.SetMaxXMLStringLength(sizeof xml - 1);
    // The input is not set again, so the call without a buffer must have left it at its start. No
    // raw data is given at all: the XML comes from the text alone.
    ASSERT_EQ(spec->ParseAsXML(r), FMT_OK);
    EXPECT_STREQ(xml,
                 "<FIELDS>"
                 "<FIELD><NAME>a</NAME><TYPE>USHORT</TYPE><VALUE>7.000000000000000</VALUE></FIELD>"
                 "<FIELD><NAME>b</NAME><TYPE>ULONG</TYPE><VALUE>256.000000000000000</VALUE></FIELD>"
                 "<FIELD><NAME>mode</NAME><TYPE>ENUM</TYPE><VALUE>2</VALUE></FIELD>"
                 "</FIELDS>");
    xml[0] = '\0';
    r.SetUnFormatStringP("7 x");
    // Unlike UnFormat, which leaves the raw value whole on failure, the XML path keeps the fields
    // written before the error. The outer tag is still closed, so the text stays well formed.
    EXPECT_EQ(spec->ParseAsXML(r), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    EXPECT_STREQ(xml,
                 "<FIELDS>"
                 "<FIELD><NAME>a</NAME><TYPE>USHORT</TYPE><VALUE>7.000000000000000</VALUE></FIELD>"
                 "</FIELDS>");
}

TEST_F(TextTest, FieldsEnumerationsAndFieldSpecs) {
    auto spec = RecordSpec();
    fmtStringVector* fields = nullptr;
    ASSERT_EQ(spec->GetFieldList(&fields), FMT_OK);
    // The caller owns the list it gets back, here and for GetEnumList below, so the pointers go
    // into a unique_ptr at once. The spec has five elements, but its two literals have no field
    // name and are not listed.
    std::unique_ptr<fmtStringVector> own(fields);
    ASSERT_EQ(fields->size(), 3u);
    EXPECT_EQ((*fields)[1], "b");
    // The odd address is only compared, never followed. It proves that for a field without members
    // GetEnumList returns FMT_OK and does not write the pointer, so a caller has to set the
    // pointer to null beforehand to tell the cases apart.
    fmtStringVector* names = reinterpret_cast<fmtStringVector*>(0x1);
    EXPECT_EQ(spec->GetEnumList("a", &names), FMT_OK);
    EXPECT_EQ(names, reinterpret_cast<fmtStringVector*>(0x1));  // untouched
    EXPECT_EQ(spec->GetEnumList("mode", nullptr), FMT_INVALID_PARAMETER);
    ASSERT_EQ(spec->GetEnumList("mode", &names), FMT_OK);
    std::unique_ptr<fmtStringVector> ownNames(names);
    ASSERT_EQ(names->size(), 2u);
    // The literals in the spec have no name either, so an empty name must not find one of them.
    EXPECT_EQ(spec->GetTextField(""), nullptr);
    ASSERT_NE(spec->GetTextField("b"), nullptr);
    auto field = spec->CreateFieldSpec("b");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->GetFormatName() == "T_rec.b");
    // The field keeps its place in the whole record, so the spec made for it reads from the start
    // of the record's raw data, not from the field's first byte.
    EXPECT_EQ(field->GetOffset(), 1);
    EXPECT_EQ(spec->CreateFieldSpec("nope"), nullptr);
    auto copy = spec->Clone();
    Bytes raw = {7, 0x01, 0x00, 2};
    fmtDataCtrl r(copy.get(), true);
    r.SetRawDataP(raw.data());
    ASSERT_EQ(copy->Format(r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "7 256 off");
}

TEST_F(TextTest, ByteSwapReachesEveryElement) {
    auto cond = std::make_unique<fmtConditionEqual>();
    cond->Field().SetBaseType(NVT_LONG);
    cond->SetValue(1);
    fmtTextList l;
    l.push_back(std::make_unique<fmtTextConditional>(
        std::move(cond), List(Element<fmtTextDecimal>(NVT_LONG)), fmtTextList()));
    fmtSpecText spec("x", std::move(l));
    // The flag has to reach the field of the condition as well as the element in the branch. If
    // only the element changed, the condition would read 256 and choose the empty branch; if only
    // the condition changed, the text would be "256".
    spec.SetByteSwapFlag(false);
    Bytes raw = {0x01, 0x00};  // 1 when read little-endian
    fmtDataCtrl r(&spec, true);
    r.SetRawDataP(raw.data());
    r.SetRawDataLength(2);
    ASSERT_EQ(spec.Format(r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "1");
}

}  // namespace

namespace {

// Dates and times in two locale sets.
class DateTimeTest : public testing::Test {
protected:
    // Only the user default is answered, so the other locale sources fall back on what the engine
    // has built in. The month names are numbered from January at 0, which makes +2 March and +6
    // July; the other months have no name here.
    class German : public fmtRegionalSettings {
    public:
        bool GetItem(fmtLocales source, int32_t lctype, std::string* value) const override {
            static const std::map<int32_t, std::string> items = {
                {LOCALE_SSHORTDATE, "dd.MMMM yyyy"}, {LOCALE_SDATE, "."},
                {LOCALE_STIMEFORMAT, "HH:mm:ss"},    {LOCALE_SDECIMAL, ","},
                {LOCALE_SMONTHNAME1 + 2, "M\xe4rz"}, {LOCALE_SMONTHNAME1 + 6, "Juli"},
            };
            auto it = items.find(lctype);
            if (source != FMT_LOCALE_USER_DEFAULT || it == items.end()) {
                return false;
            }
            *value = it->second;
            return true;
        }
    };
    void Use(fmtLocales source) {
        German provider;
        ferlix::EngineLocaleSettings().Init(provider);
        ferlix::EngineLocaleSettings().SetFormatLocale(source);
    }
    // T_date: struct { ULONG year; UCHAR month; UCHAR day; }.
    static std::unique_ptr<fmtTextDate> Date() {
        auto d = std::make_unique<fmtTextDate>("year", "month", "day");
        // The digits stand in the order the constructor names them, year, month, day, whatever
        // order the locale's date format shows. The year fills two bytes, so the month starts at
        // 2. The day is given no limits.
        d->GetDigits()[0]->SetBaseType(NVT_ULONG);
        d->GetDigits()[0]->SetMin(1900);
        d->GetDigits()[0]->SetMax(2100);
        d->GetDigits()[1]->SetBaseType(NVT_UCHAR);
        d->GetDigits()[1]->SetOffset(2);
        d->GetDigits()[1]->SetMin(1);
        d->GetDigits()[1]->SetMax(12);
        d->GetDigits()[2]->SetBaseType(NVT_UCHAR);
        d->GetDigits()[2]->SetOffset(3);
        return d;
    }
    static std::unique_ptr<fmtTextTime> Time(int fields) {
        auto t = std::make_unique<fmtTextTime>("hour", "minute", fields > 2 ? "second" : "",
                                               fields > 3 ? "fraction" : "");
        // An empty name leaves that digit field out, so the loop follows the real number of
        // digits. The fraction is the only two-byte field and comes last, so each offset equals
        // its index and a full time takes five bytes.
        for (std::size_t i = 0; i < t->GetDigits().size(); ++i) {
            t->GetDigits()[i]->SetBaseType(i == 3 ? NVT_ULONG : NVT_UCHAR);
            t->GetDigits()[i]->SetOffset(static_cast<int32_t>(i));
        }
        return t;
    }
    static std::string Show(fmtText& e, Bytes raw, iFmtCode expected = FMT_OK) {
        fmtDataCtrl r;
        r.SetRawDataP(raw.data());
        r.SetRawDataLength(static_cast<int32_t>(raw.size()));
        EXPECT_EQ(e.Format(r, nullptr), expected);
        return r.FormatStringData();
    }
    static iFmtCode Read(fmtText& e, const char* input, Bytes& raw) {
        fmtDataCtrl r;
        r.SetRawDataP(raw.data());
        r.SetRawDataLength(static_cast<int32_t>(raw.size()));
        r.SetUnFormatStringP(input);
        return e.UnFormat(r);
    }
};

TEST_F(DateTimeTest, UsDate) {
    Use(FMT_LOCALE_VARSEL_COMPAT);  // M/d/yyyy
    auto d = Date();
    EXPECT_EQ(Show(*d, {0x07, 0xD8, 7, 4}), "7/4/2008");
    struct Case {
        const char* input;
        int32_t code;
        Bytes raw;
    };
    // A two-digit year is completed around a turning point: 50 becomes 2050 (08 02) and 51 becomes
    // 1951 (07 9F). A year written in full is taken as it stands, so 1800 fails against the
    // minimum of 1900, and month 13 against the maximum of 12.
    const Case cases[] = {
        {"7/4/2008", FMT_OK, {0x07, 0xD8, 7, 4}},
        {"7/4/08", FMT_OK, {0x07, 0xD8, 7, 4}},
        {"7/4/51", FMT_OK, {0x07, 0x9F, 7, 4}},  // 1951
        {"7/4/50", FMT_OK, {0x08, 0x02, 7, 4}},  // 2050
        {"7-4-08", FMT_ILLEGAL_DATA_ON_UNFORMAT, {0, 0, 0, 0}},
        {"13/4/08", FMT_ILLEGAL_DATA_ON_UNFORMAT, {0, 0, 0, 0}},
        {"7/4/1800", FMT_ILLEGAL_DATA_ON_UNFORMAT, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Bytes raw(4);
        EXPECT_EQ(Read(*d, c.input, raw), c.code);
        // After a refused date the raw bytes are not compared, so the zeros in those rows promise
        // nothing about what a failed read leaves.
        if (c.code == FMT_OK) {
            EXPECT_EQ(raw, c.raw);
        }
    }
}

TEST_F(DateTimeTest, GermanDateWithMonthNames) {
    Use(FMT_LOCALE_USER_DEFAULT);  // dd.MMMM yyyy
    auto d = Date();
    EXPECT_EQ(Show(*d, {0x07, 0xD8, 3, 9}), "09.M\xe4rz 2008");
    EXPECT_EQ(Show(*d, {0x07, 0xD8, 0, 9}), "09. 2008");  // month 0 has no name
    // The day and its separator are already in the text when the month name is missing, and they
    // stay there. Month 0 is treated differently: it is shown as nothing and the date goes on.
    EXPECT_EQ(Show(*d, {0x07, 0xD8, 13, 9}, FMT_NO_LOCALE_TEXT), "09.");
    Bytes raw(4);
    ASSERT_EQ(Read(*d, "09.Juli 2008", raw), FMT_OK);
    EXPECT_EQ(raw, (Bytes{0x07, 0xD8, 7, 9}));
    ASSERT_EQ(Read(*d, "09.7 2008", raw), FMT_OK);  // a number is taken too
    // Month names must be complete, unlike enumeration members, where a prefix that fits one name
    // is enough.
    EXPECT_EQ(Read(*d, "09.Jul 2008", raw), FMT_ILLEGAL_DATA_ON_UNFORMAT);
}

TEST_F(DateTimeTest, Times) {
    Use(FMT_LOCALE_VARSEL_COMPAT);  // H:mm:ss
    auto two = Time(2);
    EXPECT_EQ(Show(*two, {9, 5}), "9:05");
    Bytes raw(2);
    ASSERT_EQ(Read(*two, "9:05", raw), FMT_OK);
    EXPECT_EQ(raw, (Bytes{9, 5}));
    auto three = Time(3);
    EXPECT_EQ(Show(*three, {23, 59, 7}), "23:59:07");
    Bytes r3(3);
    EXPECT_EQ(Read(*three, "23:59", r3), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    auto four = Time(4);
    Bytes r4 = {1, 2, 3, 0, 0};
    r4.resize(5);
    // The fraction counts thousandths and is padded to three digits, so 42 shows as .042. Reading
    // fills up from the right instead: .5 means 500, not 5.
    EXPECT_EQ(Show(*four, {1, 2, 3, 0x00, 0x2A}), "1:02:03.042");
    ASSERT_EQ(Read(*four, "1:02:03.5", r4), FMT_OK);
    EXPECT_EQ(r4, (Bytes{1, 2, 3, 0x01, 0xF4}));  // 500
    EXPECT_EQ(Read(*four, "1:02:03", r4), FMT_ILLEGAL_DATA_ON_UNFORMAT);
}

TEST_F(DateTimeTest, IsoTimeMayLeaveOutTheFraction) {
    Use(FMT_LOCALE_ISO8601);  // HH:mm:ss
    auto four = Time(4);
    EXPECT_EQ(Show(*four, {1, 2, 3, 0x00, 0x2A}), "01:02:03.042");
    // The filler is not zero, so the two zero bytes at the end prove that a missing fraction is
    // written as 0 and not just skipped. The format used in the Times test refuses the same text
    // without a fraction.
    Bytes raw(5, 0xEE);
    ASSERT_EQ(Read(*four, "01:02:03", raw), FMT_OK);
    EXPECT_EQ(raw, (Bytes{1, 2, 3, 0, 0}));
}

TEST_F(DateTimeTest, SpecListsDigitFields) {
    Use(FMT_LOCALE_VARSEL_COMPAT);
    fmtTextList l;
    l.push_back(Date());
    fmtSpecText spec("T_date", std::move(l));
    fmtStringVector* fields = nullptr;
    ASSERT_EQ(spec.GetFieldList(&fields), FMT_OK);
    std::unique_ptr<fmtStringVector> own(fields);
    // The date is a single element of the list but stands for three fields. The field list and
    // GetTextField must both look inside it, and what they find is the digit element, not the date
    // around it.
    ASSERT_EQ(fields->size(), 3u);
    EXPECT_EQ((*fields)[2], "day");
    ASSERT_NE(spec.GetTextField("month"), nullptr);
    EXPECT_EQ(spec.GetTextField("month")->GetKind(), FMT_TEXT_DIGIT);
}

}  // namespace
