// Tests of the plain functions over specs held in the handle tables: format, unformat,
// properties, lists, defaults that need no format file, tracing and the ordinal table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fennick/fennick.h"
#include "ferlix/fmt_text.h"
#include "ferlix/fmt_trace.h"
#include "library.h"

namespace {

// The spec tables belong to a library object that outlives a test, so each test starts and ends
// with a reset. Without it, a handle left by one test could answer a lookup that another expects
// to fail.
class Fennick : public ::testing::Test {
protected:
    void SetUp() override { fennick::ResetLibrary(); }
    void TearDown() override { fennick::ResetLibrary(); }

    /// Puts a spec into the table of a file as the creating functions would.
    static int32_t Put(uint32_t file, std::unique_ptr<fmtSpec> spec) {
        // The table takes ownership of the spec, so a test that still wants to change it must do
        // so before calling Put or go through the handle.
        int32_t handle = 0;
        // EXPECT is used because the fatal ASSERT form returns void and cannot stand in a function
        // with a result.
        EXPECT_EQ(fennick::TheLibrary().tables.AddSpec(file, &handle, std::move(spec)), FMT_OK);
        return handle;
    }

    /// A 16-bit signed integer field, scaled by 10^-1.
    static std::unique_ptr<fmtSpec> Scaled16(std::unique_ptr<fmtSpec> spec) {
        // Integer base type and size 2 make the kinds read two bytes, high byte first. The
        // exponent counts only for kinds that scale: the same bytes 00 EB give 235 as an integer
        // and 23.5 as a real.
        spec->SetBaseType(NVT_LONG);
        spec->SetTypeSize(2);
        spec->SetScaleFactorExponent(-1);
        spec->SetMin(-1000);
        spec->SetMax(1000);
        spec->SetInvalidValue(-32768);  // the range is checked only with one defined
        return spec;
    }
};

// Gives the four bytes most significant first, whatever the order of the host, since the shifts
// work on the value and not on memory. 1.5f has the bits 3FC00000 and becomes 3F C0 00 00.
std::vector<unsigned char> FloatBytes(float f) {
    uint32_t bits = 0;
    // Copying the bits avoids reading a float through an integer pointer, which the language does
    // not allow.
    std::memcpy(&bits, &f, 4);
    return {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
            static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
}

TEST_F(Fennick, FormatStoresTheScalarOfEachKindInTheSlot) {
    // Both number specs get the same settings, so a difference in their results can come only from
    // the kind.
    int32_t hInt = Put(5, Scaled16(std::make_unique<fmtSpecInt>("T_int")));
    int32_t hReal = Put(5, Scaled16(std::make_unique<fmtSpecReal>("T_real")));
    auto discrete = std::make_unique<fmtSpecDiscrete>("T_bool");
    discrete->SetBaseType(NVT_UCHAR);
    int32_t hBool = Put(5, std::move(discrete));

    unsigned char raw16[2] = {0x00, 0xEB};  // 235
    // One union serves both calls. Which member is valid afterwards depends on the kind of the
    // spec last formatted, so it is read right after each call.
    FmtValue value{};
    ASSERT_EQ(FmtFormat(5, hInt, raw16, &value, nullptr), FMT_OK);
    EXPECT_EQ(value.i, 235);
    ASSERT_EQ(FmtFormat(5, hReal, raw16, &value, nullptr), FMT_OK);
    // The exponent -1 is applied here: 235 times 0.1 is 23.5. The comparison allows for rounding,
    // as 0.1 has no exact binary form.
    EXPECT_FLOAT_EQ(value.f, 23.5f);

    // A 4-byte scalar of the kind's own type is enough for the non-text kinds.
    unsigned char on[1] = {7};
    int32_t flag = 0;
    ASSERT_EQ(FmtFormat(5, hBool, on, &flag, nullptr), FMT_OK);
    // Only the low byte is compared, so the check holds whether the call fills one byte of the
    // slot or all four. The raw 7 comes back as 1, not as 7.
    EXPECT_EQ(flag & 0xFF, 1);
}

TEST_F(Fennick, FormatOfATextKindAllocatesAtLeast255BytesWhenTheSlotIsNull) {
    int32_t h = Put(0, std::make_unique<fmtSpecUIntText>(1));
    unsigned char raw[1] = {200};
    // For text kinds the slot is the address of a pointer. Null in that pointer asks the call to
    // allocate; any other value is taken as a buffer to write into, so it must not be left
    // uninitialised.
    char* text = nullptr;
    ASSERT_EQ(FmtFormat(0, h, raw, &text, nullptr), FMT_OK);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "200");
    // The whole of the promised buffer is writable (ASan checks the size).
    std::memset(text, 'x', 254);
    // The fill covers indexes 0 to 253, and this NUL at index 254 is the 255th byte, the last one
    // promised.
    text[254] = '\0';
    // A buffer the library allocated goes back through FmtFree, not through the caller's own free
    // or delete.
    FmtFree(text);

    // A caller's own buffer is used as it is.
    char own[16] = "zzzzzzzzzzzzzzz";
    // A separate pointer is needed because the address of the array has another type than the
    // address of a char pointer. The array starts full of letters, so the comparison below also
    // shows that the call wrote the ending NUL.
    char* slot = own;
    raw[0] = 7;
    ASSERT_EQ(FmtFormat(0, h, raw, &slot, nullptr), FMT_OK);
    // The pointer is unchanged, which tells the caller that nothing was allocated and nothing may
    // be freed.
    EXPECT_EQ(slot, own);
    EXPECT_STREQ(own, "7");
    FmtFree(nullptr);
}

TEST_F(Fennick, FormatOfAFloatTextIsCLocaleText) {
    int32_t h = Put(0, std::make_unique<fmtSpecFloatText>());
    auto raw = FloatBytes(1.5f);
    char* text = nullptr;
    ASSERT_EQ(FmtFormat(0, h, raw.data(), &text, nullptr), FMT_OK);
    // The decimal sign is a point and no trailing zeros are added, although the default precision
    // is 6.
    EXPECT_STREQ(text, "1.5");
    FmtFree(text);
}

// A precision given in the options outlives its call, so the rows form a sequence and cannot be
// reordered. The fourth row passes no options and still gets 3.14 from the row before it.
TEST_F(Fennick, FormatOptionsSetAPrecisionThatStays) {
    int32_t h = Put(0, std::make_unique<fmtSpecFloatText>());
    auto raw = FloatBytes(3.14159274f);
    struct Row {
        int32_t option;  // second field; 99 means no options at all
        const char* text;
    };
    // 20 is ignored, 3 stays for the calls after it, -1 goes back to the default of 6.
    const std::vector<Row> rows = {{99, "3.14159"}, {20, "3.14159"}, {3, "3.14"},
                                   {99, "3.14"},    {18, "3.14"},    {-1, "3.14159"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        // Built in each round but passed only if the row is not 99. Its second field counts
        // significant digits, not decimals: 3 gives 3.14 and 6 gives 3.14159.
        FmtFormatOptions options{0, row.option};
        // A fresh null pointer each round makes the call allocate again; the freed one of the
        // round before must not be passed in.
        char* text = nullptr;
        ASSERT_EQ(FmtFormat(0, h, raw.data(), &text, row.option == 99 ? nullptr : &options),
                  FMT_OK);
        EXPECT_STREQ(text, row.text);
        FmtFree(text);
    }
}

TEST_F(Fennick, FormatOfBinaryHandsBackTheBytes) {
    int32_t h = Put(0, std::make_unique<fmtSpecBinary>(3));
    unsigned char raw[3] = {1, 2, 3};
    unsigned char* bytes = nullptr;
    ASSERT_EQ(FmtFormat(0, h, raw, &bytes, nullptr), FMT_OK);
    ASSERT_NE(bytes, nullptr);
    // Binary results have no ending NUL, so the length must come from the spec, here the 3 given
    // to its constructor.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 3), std::vector<unsigned char>({1, 2, 3}));
    FmtFree(bytes);
    // Without a raw value there are no bytes: a failure, and no buffer to free.
    bytes = nullptr;
    // A missing raw value is reported with the same code as one that is too short.
    EXPECT_EQ(FmtFormat(0, h, nullptr, &bytes, nullptr), FMT_EXCEEDS_SIZE);
    EXPECT_EQ(bytes, nullptr);

    // Unformat takes the input bytes from the slot; none given is refused, nothing copied.
    unsigned char in[3] = {9, 8, 7};
    // The input goes in as a pointer to a pointer, just as the output of FmtFormat comes out, so
    // one variable can serve both directions.
    unsigned char* input = in;
    unsigned char out[3] = {};
    ASSERT_EQ(FmtUnFormat(0, h, &input, out, 3, nullptr), FMT_OK);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 3), std::vector<unsigned char>({9, 8, 7}));
    input = nullptr;
    // Only the failure is fixed here, not its code.
    EXPECT_NE(FmtUnFormat(0, h, &input, out, 3, nullptr), FMT_OK);
}

TEST_F(Fennick, FormatAndUnformatErrors) {
    int32_t h = Put(4, Scaled16(std::make_unique<fmtSpecInt>("T_int")));
    int32_t hText = Put(4, std::make_unique<fmtSpecUIntText>(1));
    unsigned char raw[2] = {0, 1};
    FmtValue value{};
    struct Row {
        const char* what;
        int32_t code;
        int32_t expected;
    };
    // A slot that exists but holds null is another case than a null slot pointer. For a text kind
    // there is then nothing to parse.
    char* nullText = nullptr;
    // The calls run here, in the order of the rows, while the list is built. The loop below only
    // compares the stored codes, and the row's name tells which call a failure belongs to.
    const std::vector<Row> rows = {
        {"unknown spec", FmtFormat(4, 99, raw, &value, nullptr), FMT_SPEC_NOT_FOUND},
        {"spec of another file", FmtFormat(3, h, raw, &value, nullptr), FMT_SPEC_NOT_FOUND},
        {"null slot pointer", FmtFormat(4, h, raw, nullptr, nullptr), FMT_INVALID_PARAMETER},
        {"null raw data", FmtFormat(4, h, nullptr, &value, nullptr), FMT_EXCEEDS_SIZE},
        {"unformat unknown", FmtUnFormat(4, 99, &value, raw, 2, nullptr), FMT_SPEC_NOT_FOUND},
        {"unformat null text", FmtUnFormat(4, hText, &nullText, raw, 1, nullptr),
         FMT_INVALID_PARAMETER},
        {"unformat short raw", FmtUnFormat(4, h, &value, raw, 1, nullptr), FMT_EXCEEDS_SIZE},
        {"unformat2 unknown", FmtUnFormat2(4, 99, &value, raw, 2, nullptr, 0), FMT_SPEC_NOT_FOUND},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.code, row.expected);
    }
}

// The two functions differ in the range check: the value 5000 is refused by the first and written
// by the second, with the same spec and buffer.
TEST_F(Fennick, UnformatValidatesAndUnformat2DoesNot) {
    int32_t h = Put(2, Scaled16(std::make_unique<fmtSpecInt>("T_int")));
    int32_t hText = Put(2, std::make_unique<fmtSpecUIntText>(1));
    unsigned char raw[2] = {};
    FmtValue value{};
    value.i = 300;
    ASSERT_EQ(FmtUnFormat(2, h, &value, raw, 2, nullptr), FMT_OK);
    // 300 is 0x012C, stored as 1 and 44, and 1 * 256 + 44 gives it back.
    EXPECT_EQ(raw[0] * 256 + raw[1], 300);

    value.i = 5000;  // outside -1000..1000
    // The refusal depends on the invalid value that Scaled16 defines as well as on its minimum and
    // maximum.
    EXPECT_EQ(FmtUnFormat(2, h, &value, raw, 2, nullptr), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    ASSERT_EQ(FmtUnFormat2(2, h, &value, raw, 2, nullptr, 0), FMT_OK);
    // 5000 is 0x1388, stored as 19 and 136, and 19 * 256 + 136 is 5000.
    EXPECT_EQ(raw[0] * 256 + raw[1], 5000);

    // Text is read through a pointer variable whose address is passed; passing the text itself
    // would have its characters taken for an address.
    const char* text = "42";
    unsigned char one[1] = {};
    ASSERT_EQ(FmtUnFormat(2, hText, &text, one, 1, nullptr), FMT_OK);
    EXPECT_EQ(one[0], 42);
}

// Each thread reads through a request of its own, made on its first call; a call made while the
// thread's request is in use (here from the trace callback of a failing read) gets another.
int32_t nestedHandle = 0;
// Starts at a value that is not FMT_OK, so the check on it fails if the callback never ran.
int32_t nestedCode = -1;
unsigned char nestedRaw[1] = {};
// The callback is given only a level and a text, so what it needs and what it finds travel in the
// globals above. It uses its own handle and buffer and leaves those of the outer call alone.
void UnformatFromTrace(int, const char*) {
    const char* text = "77";
    nestedCode = FmtUnFormat(2, nestedHandle, &text, nestedRaw, 1, nullptr);
}

// The first half runs four threads through one shared spec at once. The second starts an unformat
// from inside another on the same thread and then checks that a plain call still works.
TEST_F(Fennick, UnformatRequestsOfThreadsAndOfNestedCalls) {
    int32_t h = Put(2, std::make_unique<fmtSpecUIntText>(1));
    std::vector<std::thread> threads;
    // One counter per thread: each thread touches only its own element, so no lock is needed.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it. The rest is captured
        // by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // The threads start 50 apart, so a text or result taken from another thread's
                // request would show as a wrong number. The remainder keeps the value in one byte:
                // thread 3 at step 200 gives 350 % 256 = 94.
                std::string text = std::to_string((t * 50 + i) % 256);
                const char* p = text.c_str();
                unsigned char raw[1] = {};
                // Mismatches are counted here and reported once after the joins, rather than up to
                // 8000 times from the threads.
                if (FmtUnFormat(2, h, &p, raw, 1, nullptr) != FMT_OK ||
                    raw[0] != (t * 50 + i) % 256) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // The counters may be read only after every thread has ended.
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));

    nestedHandle = Put(2, std::make_unique<fmtSpecUIntText>(1));
    fmtTrace& tracer = fmtEngineTracer();
    // The tracer is shared by the whole process, so its mask is kept here and put back below.
    int32_t mask = tracer.GetMask();
    FmtSetTraceCallback(&UnformatFromTrace, nullptr);
    // With the trace bits off, the failing read would not reach the callback and the nested call
    // would not happen.
    FmtTrace(1);
    const char* bad = "no number";
    unsigned char raw[1] = {5};
    // The nested call runs inside this one. A non-fatal check is used so that the callback and the
    // mask are restored even if the code is wrong.
    EXPECT_EQ(FmtUnFormat(2, h, &bad, raw, 1, nullptr), FMT_ILLEGAL_DATA_ON_UNFORMAT);
    // Removed before the next unformat, so that no further call is nested.
    FmtSetTraceCallback(nullptr, nullptr);
    tracer.SetMask(mask);
    // The failed read left the caller's byte as it was, and the nested read did not write into it
    // either.
    EXPECT_EQ(raw[0], 5);
    EXPECT_EQ(nestedCode, FMT_OK);
    EXPECT_EQ(nestedRaw[0], 77);
    // The thread's own request is free again afterwards.
    const char* text = "9";
    ASSERT_EQ(FmtUnFormat(2, h, &text, raw, 1, nullptr), FMT_OK);
    EXPECT_EQ(raw[0], 9);
}

// The properties are given values that mostly differ from each other, so an id answered from the
// wrong property is likely to show.
TEST_F(Fennick, ReadsEveryProperty) {
    auto spec = std::make_unique<fmtSpecReal>("T_rec.field");
    spec->SetTypeIndex(12);
    spec->SetTypeSize(2);
    spec->SetBaseType(NVT_LONG);
    int16_t scale[3] = {2, -1, 5};
    spec->SetScale(scale);
    spec->SetMin(-7);
    spec->SetMax(70);
    spec->SetOffset(1);
    spec->SetArrayBound(300);
    spec->SetFieldName("field");
    spec->SetFlMin(-1.5);
    spec->SetFlMax(2.5);
    spec->SetAdder(0.25);
    spec->SetMultiplier(4.0);
    spec->SetUnitMode(PIDM_MANUFACTURER);
    spec->SetUnitIndex(17);
    spec->SetDefault(true);
    spec->SetBfSigned(true);
    spec->SetBfOffset(3);
    spec->SetBfSize(4);
    // The spec belongs to the table from here on, so all setters had to run before this line.
    int32_t h = Put(1, std::move(spec));

    // The odd start value shows up if a call reports success without writing.
    auto getInt = [h](int32_t id) {
        int32_t v = -12345;
        EXPECT_EQ(FmtGetFormatSpecProp(1, h, id, &v), FMT_OK) << id;
        return v;
    };
    auto getDouble = [h](int32_t id) {
        double v = -1;
        EXPECT_EQ(FmtGetFormatSpecProp(1, h, id, &v), FMT_OK) << id;
        return v;
    };
    // The junk text proves that an empty property is written as an empty string and not just
    // skipped.
    auto getText = [h](int32_t id) {
        char v[FMT_MAX_PROPERTY_TEXT] = "junk";
        EXPECT_EQ(FmtGetFormatSpecProp(1, h, id, v), FMT_OK) << id;
        return std::string(v);
    };
    EXPECT_EQ(getText(0), "T_rec.field");
    EXPECT_EQ(getInt(1), FMT_REAL);
    EXPECT_EQ(getInt(2), 12);
    EXPECT_EQ(getInt(3), 2);
    EXPECT_EQ(getInt(4), NVT_LONG);
    // No buffer size is passed, so the caller must know what each id writes: id 5 fills three
    // 16-bit values and id 6 two 32-bit ones. A smaller variable would be overrun.
    int16_t gotScale[3] = {};
    ASSERT_EQ(FmtGetFormatSpecProp(1, h, 5, gotScale), FMT_OK);
    EXPECT_EQ(std::vector<int16_t>(gotScale, gotScale + 3), std::vector<int16_t>({2, -1, 5}));
    int32_t range[2] = {};
    ASSERT_EQ(FmtGetFormatSpecProp(1, h, 6, range), FMT_OK);
    EXPECT_EQ(range[0], -7);
    EXPECT_EQ(range[1], 70);
    EXPECT_EQ(getInt(7), 1);
    EXPECT_EQ(getInt(8), 300);
    EXPECT_EQ(getText(9), "field");
    EXPECT_EQ(getText(12), "");
    // Exact comparison is fine for these doubles, as all four have exact binary forms.
    EXPECT_EQ(getDouble(13), -1.5);
    EXPECT_EQ(getDouble(14), 2.5);
    EXPECT_EQ(getDouble(15), 0.25);
    EXPECT_EQ(getDouble(16), 4.0);
    EXPECT_EQ(getInt(17), PIDM_MANUFACTURER);
    EXPECT_EQ(getInt(18), 17);
    EXPECT_EQ(getInt(20), 1);
    EXPECT_EQ(getInt(21), 1);
    EXPECT_EQ(getInt(22), 3);
    EXPECT_EQ(getInt(23), 4);

    int32_t v = 0;
    // Ids inside the numbering can be unsupported as well as ids beyond either end.
    for (int32_t id : {10, 11, 24, -1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(FmtGetFormatSpecProp(1, h, id, &v), FMT_NOT_SUPPORTED);
    }
    EXPECT_EQ(FmtGetFormatSpecProp(1, 99, 1, &v), FMT_SPEC_NOT_FOUND);
    EXPECT_EQ(FmtGetFormatSpecProp(1, h, 1, nullptr), FMT_INVALID_PARAMETER);
}

// The rows work on the same two specs in order, and the values read back afterwards are what the
// last accepted row of each property left.
TEST_F(Fennick, SetsThePropertiesThatAreSettable) {
    int32_t hReal = Put(1, std::make_unique<fmtSpecReal>("R"));
    int32_t hInt = Put(1, std::make_unique<fmtSpecInt>("I"));
    struct Row {
        int32_t spec;
        int32_t id;
        int32_t value;
        int32_t code;
    };
    // A property that cannot be set and a value out of range have different codes. The bit offset
    // takes 0 to 7, and a size of 8 is accepted while 9 is not.
    const std::vector<Row> rows = {
        {hInt, 1, 2, FMT_INVALID_PROPERTY_SET},
        {hInt, 2, 44, FMT_OK},
        {hInt, 3, 4, FMT_OK},
        {hInt, 4, NVT_QUAD, FMT_OK},
        {hInt, 7, 2, FMT_OK},
        {hInt, 8, 1, FMT_INVALID_PROPERTY_SET},
        {hInt, 10, 0, FMT_INVALID_PROPERTY_SET},
        {hInt, 11, 0, FMT_INVALID_PROPERTY_SET},
        {hInt, 15, 0, FMT_INVALID_PROPERTY_SET},
        {hInt, 20, 1, FMT_INVALID_PROPERTY_SET},
        {hInt, 21, 5, FMT_OK},
        {hInt, 22, 7, FMT_OK},
        {hInt, 22, 8, FMT_INVALID_BITFIELD_OFFSET},
        {hInt, 22, -1, FMT_INVALID_BITFIELD_OFFSET},
        {hInt, 23, 8, FMT_OK},
        {hInt, 23, 9, FMT_INVALID_BITFIELD_SIZE},
        {hInt, 99, 0, FMT_INVALID_PROPERTY_SET},
        {hReal, 1, 1, FMT_INVALID_PROPERTY_SET},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "id " << row.id << " value " << row.value);
        // The function takes a writable pointer, so the value is copied out of the constant row.
        int32_t value = row.value;
        EXPECT_EQ(FmtSetFormatSpecProp(1, row.spec, row.id, &value), row.code);
    }
    int32_t got = 0;
    FmtGetFormatSpecProp(1, hInt, 2, &got);
    EXPECT_EQ(got, 44);
    FmtGetFormatSpecProp(1, hInt, 21, &got);
    // The row wrote 5; a flag is kept as 0 or 1.
    EXPECT_EQ(got, 1);
    FmtGetFormatSpecProp(1, hInt, 22, &got);
    // The rows with 8 and -1 came after the one with 7, so this shows that a refused value changes
    // nothing.
    EXPECT_EQ(got, 7);
    FmtGetFormatSpecProp(1, hInt, 23, &got);
    EXPECT_EQ(got, 8);

    // Scale factors only for REAL specs.
    int16_t scale[3] = {3, -2, 1};
    EXPECT_EQ(FmtSetFormatSpecProp(1, hInt, 5, scale), FMT_INVALID_BUILTIN_TYPE);
    ASSERT_EQ(FmtSetFormatSpecProp(1, hReal, 5, scale), FMT_OK);
    int16_t back[3] = {};
    // The code is not looked at: the array starts at zero, so a failed read would fail the
    // comparison below.
    FmtGetFormatSpecProp(1, hReal, 5, back);
    EXPECT_EQ(std::vector<int16_t>(back, back + 3), std::vector<int16_t>({3, -2, 1}));

    // The pair is minimum first, maximum second.
    int32_t range[2] = {-3, 3};
    ASSERT_EQ(FmtSetFormatSpecProp(1, hInt, 6, range), FMT_OK);
    int32_t gotRange[2] = {};
    FmtGetFormatSpecProp(1, hInt, 6, gotRange);
    EXPECT_EQ(gotRange[1], 3);

    double flMax = 9.5;
    ASSERT_EQ(FmtSetFormatSpecProp(1, hReal, 14, &flMax), FMT_OK);
    double d = 0;
    FmtGetFormatSpecProp(1, hReal, 14, &d);
    EXPECT_EQ(d, 9.5);

    char name[] = "Renamed.part";
    ASSERT_EQ(FmtSetFormatSpecProp(1, hReal, 0, name), FMT_OK);
    char buffer[FMT_MAX_NAME];
    // The field name follows the spec's new name: it is the part after the dot of "Renamed.part".
    ASSERT_EQ(FmtGetFieldName(1, buffer, 0, hReal), FMT_OK);
    EXPECT_STREQ(buffer, "part");
    EXPECT_EQ(FmtSetFormatSpecProp(1, 77, 2, &got), FMT_SPEC_NOT_FOUND);
    EXPECT_EQ(FmtSetFormatSpecProp(1, hInt, 2, nullptr), FMT_INVALID_PARAMETER);
}

// The setter accepts the offset, and the refusal comes only when a value is formatted. FmtFormat
// is given no data length, so it can judge the offset only by what the spec says, here a size of
// two bytes.
TEST_F(Fennick, AnOffsetSetPastTheDataIsRefusedByFormat) {
    int32_t h = Put(1, Scaled16(std::make_unique<fmtSpecInt>("I")));
    int32_t offset = 100;
    ASSERT_EQ(FmtSetFormatSpecProp(1, h, 7, &offset), FMT_OK);
    unsigned char raw[2] = {};
    FmtValue value{};
    EXPECT_EQ(FmtFormat(1, h, raw, &value, nullptr), FMT_EXCEEDS_SIZE);
}

TEST_F(Fennick, TextThatDoesNotFitTheDocumentedSizeIsNotCopied) {
    // Exactly one character too long: the text alone would fill the documented size and leave no
    // place for its NUL.
    std::string longName(FMT_MAX_PROPERTY_TEXT, 'n');
    int32_t h = Put(1, std::make_unique<fmtSpecInt>(longName.c_str()));
    // The buffer is larger than documented and filled with a marker, so a write past the limit
    // would be seen and not run off the end.
    std::vector<char> buffer(FMT_MAX_PROPERTY_TEXT + 16, 'x');
    EXPECT_EQ(FmtGetFormatSpecProp(1, h, 0, buffer.data()), FMT_STRING_EXCEEDS);
    // A text that does not fit leaves an empty string, not a cut one.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[FMT_MAX_PROPERTY_TEXT], 'x');

    // The longest name that fits, which with its NUL fills the documented size exactly.
    std::string fits(FMT_MAX_PROPERTY_TEXT - 1, 'm');
    int32_t h2 = Put(1, std::make_unique<fmtSpecInt>(fits.c_str()));
    ASSERT_EQ(FmtGetFormatSpecProp(1, h2, 0, buffer.data()), FMT_OK);
    EXPECT_EQ(std::string(buffer.data()), fits);
}

// Only the first dot splits the name, so "T.a.b" gives "a.b". A name without a dot gives an empty
// field name and still succeeds.
TEST_F(Fennick, FieldNameIsTheTextAfterTheFirstDot) {
    struct Row {
        const char* name;
        const char* field;
    };
    const std::vector<Row> rows = {
        {"T_rec.a", "a"}, {"T_rec", ""}, {"T.a.b", "a.b"}, {"T.", ""}, {"", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int32_t h = Put(6, std::make_unique<fmtSpecInt>(row.name));
        char buffer[FMT_MAX_NAME] = "junk";
        ASSERT_EQ(FmtGetFieldName(6, buffer, 0, h), FMT_OK);
        EXPECT_STREQ(buffer, row.field);
    }
    char buffer[FMT_MAX_NAME];
    // An unknown handle is answered here with the code for a missing field, while the property and
    // type functions report a missing spec.
    EXPECT_EQ(FmtGetFieldName(6, buffer, 0, 999), FMT_FIELD_NOT_FOUND);
}

TEST_F(Fennick, ListsOfASpecWithoutFieldsOrEnumerations) {
    int32_t h = Put(1, std::make_unique<fmtSpecInt>("I"));
    char list[FMT_LIST_SLOT * 2];
    // The count goes both ways: the number of slots the list has on the way in, the number of
    // names there are on the way out. It must be set again before each call.
    int32_t count = 2;
    EXPECT_EQ(FmtGetFieldNameList(1, h, list, &count), FMT_OK);
    EXPECT_EQ(count, 0);
    count = 2;
    // The two lists differ when there is nothing to name: no fields is a success with count 0, no
    // enumeration is an error, also with count 0.
    EXPECT_EQ(FmtGetEnumNameList(1, h, list, &count), FMT_FIELD_NOT_FOUND);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(FmtGetFieldNameList(1, 42, list, &count), FMT_SPEC_NOT_FOUND);
    EXPECT_EQ(FmtGetEnumNameList(1, 42, list, &count), FMT_SPEC_NOT_FOUND);
    EXPECT_EQ(FmtGetFieldNameList(1, h, list, nullptr), FMT_INVALID_PARAMETER);
}

/// A TEXT spec with one decimal element per field name.
std::unique_ptr<fmtSpec> TextWithFields(const std::vector<std::string>& names) {
    fmtTextList elements;
    for (const std::string& n : names) {
        auto e = std::make_unique<fmtTextDecimal>();
        e->SetFieldName(n);
        // The order of the elements is the order in which the field list later returns the names.
        elements.push_back(std::move(e));
    }
    return std::make_unique<fmtSpecText>("T_rec", std::move(elements));
}

TEST_F(Fennick, FieldListFillsTheSlotsItHasAndCountsAll) {
    int32_t h = Put(1, TextWithFields({"a", "b", "c", "d", "e"}));
    // The list has one slot more than the count admits, so that writing too many names can be
    // detected.
    std::vector<char> list(FMT_LIST_SLOT * 3, 'x');
    int32_t count = 2;
    ASSERT_EQ(FmtGetFieldNameList(1, h, list.data(), &count), FMT_OK);
    // The count is the full number of names, more than the two copied, so a caller can tell that
    // its list was too short.
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(list.data(), "a");
    EXPECT_STREQ(list.data() + FMT_LIST_SLOT, "b");
    // Shorter names are padded with NUL bytes; the third slot is not the function's.
    EXPECT_EQ(list[FMT_LIST_SLOT - 1], '\0');
    EXPECT_EQ(list[2 * FMT_LIST_SLOT], 'x');
    // With no slots a null list is allowed, which lets a caller ask for the number first and
    // allocate afterwards.
    count = 0;
    ASSERT_EQ(FmtGetFieldNameList(1, h, nullptr, &count), FMT_OK);
    EXPECT_EQ(count, 5);
}

TEST_F(Fennick, ANameOfASlotOrLongerIsCutAndStillEnds) {
    // The three lengths surround the limit: the longest that fits with its NUL, one that leaves no
    // room for it, and one that is 40 over the slot.
    const std::string fits(FMT_LIST_SLOT - 1, 'f');
    const std::string whole(FMT_LIST_SLOT, 'w');
    const std::string longer(FMT_LIST_SLOT + 40, 'l');
    int32_t h = Put(1, TextWithFields({fits, whole, longer}));
    std::vector<char> list(FMT_LIST_SLOT * 3, 'x');
    int32_t count = 3;
    ASSERT_EQ(FmtGetFieldNameList(1, h, list.data(), &count), FMT_OK);
    EXPECT_EQ(std::string(list.data()), fits);
    // Building the string stops at the first NUL, so a slot without an end of its own would run on
    // into the next name and fail here.
    EXPECT_EQ(std::string(list.data() + FMT_LIST_SLOT), whole.substr(0, FMT_LIST_SLOT - 1));
    EXPECT_EQ(std::string(list.data() + 2 * FMT_LIST_SLOT), longer.substr(0, FMT_LIST_SLOT - 1));
}

TEST_F(Fennick, FormatTypeAndDeleteOfHandles) {
    int32_t h = Put(8, std::make_unique<fmtSpecUIntText>(1));
    int32_t d = Put(0, std::make_unique<fmtSpecReal>("R"));
    int32_t kind = 0;
    ASSERT_EQ(FmtGetFormatType(8, h, &kind), FMT_OK);
    EXPECT_EQ(kind, FMT_UINT_TEXT);
    ASSERT_EQ(FmtGetFormatType(123, d, &kind), FMT_OK);  // a default handle, any file
    EXPECT_EQ(kind, FMT_REAL);
    // A handle from a file's table counts only together with that file.
    EXPECT_EQ(FmtGetFormatType(9, h, &kind), FMT_SPEC_NOT_FOUND);

    EXPECT_EQ(FmtDeleteFormatSpec(8, h), FMT_OK);
    // A second delete reports a missing format, while a lookup of the same deleted handle reports
    // a missing spec.
    EXPECT_EQ(FmtDeleteFormatSpec(8, h), FMT_FORMAT_NOT_FOUND);
    EXPECT_EQ(FmtGetFormatType(8, h, &kind), FMT_SPEC_NOT_FOUND);
    EXPECT_EQ(FmtDeleteFormatSpec(77, 1), FMT_FORMAT_NOT_FOUND);  // a file without specs
    // Specs of the default table have a delete function of their own that takes no file.
    EXPECT_EQ(FmtDeleteDefaultSpec(d), FMT_OK);
    EXPECT_EQ(FmtDeleteDefaultSpec(d), FMT_FORMAT_NOT_FOUND);
}

TEST_F(Fennick, FunctionsWithFixedOrRefusedAnswers) {
    struct Row {
        const char* what;
        // For the three built-in rows this is a handle and not a result code, and 0 there means
        // that no spec was made.
        int32_t code;
        int32_t expected;
    };
    int32_t value = 0;
    unsigned char pid[8] = {};
    const std::vector<Row> rows = {
        {"files by type name",
         FmtVarselGetFilesByTypeName("SNVT_temp", pid, nullptr, nullptr, nullptr),
         FMT_FORMAT_NOT_FOUND},
        {"files by type index", FmtVarselGetFilesByTypeIndex(1, 1, pid, nullptr, nullptr, nullptr),
         FMT_FORMAT_NOT_FOUND},
        {"validate mode", FmtSetValidateMode(1), FMT_OK},
        {"option 4 set", FmtSetOption(4, 1), FMT_INVALID_PARAMETER},
        {"option 0 get", FmtGetOption(0, &value), FMT_INVALID_PARAMETER},
        {"precision 18", FmtSetDefaultFloatPrecision(18), FMT_INVALID_PARAMETER},
        {"precision -1", FmtSetDefaultFloatPrecision(-1), FMT_INVALID_PARAMETER},
        {"built-in by a type name", FmtGetBuiltInSpecByTypeName("SNVT_temp", FMT_INT, 0, 2, 0), 0},
        {"built-in by a type index", FmtGetBuiltInSpecByTypeName(nullptr, FMT_INT, 3, 2, 0), 0},
        {"array of a non-raw kind", FmtGetBuiltInSpecArray(0, FMT_INT, 4), 0},
        {"open without paths", FmtOpenFormatFile(nullptr, "t", nullptr), FMT_INVALID_PARAMETER},
        {"open by id without id", FmtVarselOpenFormatFile(nullptr, 0, nullptr),
         FMT_INVALID_PARAMETER},
        {"name of a spec by null name", FmtGetFormatSpecByName(1, nullptr, &value),
         FMT_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.code, row.expected);
    }
}

TEST_F(Fennick, FieldSpecOfAnUnknownHandle) {
    int32_t out = 5;
    EXPECT_EQ(FmtGetFieldSpec(1, "a", 99, &out), FMT_SPEC_NOT_FOUND);
    EXPECT_EQ(FmtGetFieldSpecBuiltIn(1, "a", 99, &out, FMT_INT), FMT_SPEC_NOT_FOUND);
    int32_t h = Put(1, std::make_unique<fmtSpecInt>("I"));
    // The handle is now known but its spec has no fields, so the code changes from a missing spec
    // to a missing field.
    EXPECT_EQ(FmtGetFieldSpec(1, "a", h, &out), FMT_FIELD_NOT_FOUND);
}

std::vector<std::string> traced;
// Joins level and text into one string so that a single comparison covers both.
void Collect(int level, const char* text) {
    traced.push_back(std::to_string(level) + ":" + text);
}

TEST_F(Fennick, TraceSwitchesTheThreeBitsAndTheCallbackReceivesLines) {
    fmtTrace& tracer = fmtEngineTracer();
    int32_t before = tracer.GetMask();
    // A bit outside the three that FmtTrace handles, to show that switching leaves it alone: 0x10
    // with 0x07 added is 0x17, and switching off returns to 0x10.
    tracer.SetMask(0x10);
    FmtTrace(1);
    EXPECT_EQ(tracer.GetMask(), 0x17);
    FmtTrace(0);
    EXPECT_EQ(tracer.GetMask(), 0x10);

    // The list is global and would keep its lines if the test ran again in the same process.
    traced.clear();
    FmtSetTraceCallback(&Collect, nullptr);
    FmtTrace(1);
    tracer.Trace(kFmtTraceError, "boom");
    FmtSetTraceCallback(nullptr, nullptr);
    tracer.Trace(kFmtTraceError, "unseen");
    ASSERT_EQ(traced.size(), 1u);
    // The error level is passed on as the number 0.
    EXPECT_EQ(traced[0], "0:boom");
    tracer.SetMask(before);
}

TEST_F(Fennick, OrdinalTableHoldsThe56FunctionsAndNoGaps) {
    int32_t count = 0;
    const FmtOrdinalEntry* table = FmtGetOrdinalTable(&count);
    // The count bounds the loop that follows, so a wrong one ends the test at once.
    ASSERT_EQ(count, 56);
    std::set<int32_t> ordinals;
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_NE(table[i].proc, nullptr);
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        EXPECT_EQ(std::string(table[i].name).rfind("Fmt", 0), 0u);
        if (i > 0) {
            // Strictly rising ordinals also rule out duplicates.
            EXPECT_GT(table[i].ordinal, table[i - 1].ordinal);
        }
        ordinals.insert(table[i].ordinal);
        names.insert(table[i].name);
        EXPECT_EQ(FmtGetProcByOrdinal(table[i].ordinal), table[i].proc);
    }
    EXPECT_EQ(names.size(), 56u);
    for (int32_t o = 1; o <= 58; ++o) {
        // Ordinals 1 to 58 without 14 and 15 make the 56 entries.
        EXPECT_EQ(ordinals.count(o) == 1, o != 14 && o != 15) << o;
    }
    for (int32_t o : {0, 14, 15, 59, -1}) {
        EXPECT_EQ(FmtGetProcByOrdinal(o), nullptr) << o;
    }
    // The five that the report writer calls, by their names.
    struct Row {
        int32_t ordinal;
        FmtProc proc;
    };
    // Fixed pairs catch two functions that changed places, which the checks of order and count
    // above would let pass.
    const std::vector<Row> rows = {
        {1, reinterpret_cast<FmtProc>(&FmtOpenFormatFile)},
        {2, reinterpret_cast<FmtProc>(&FmtCloseFormatFile)},
        {4, reinterpret_cast<FmtProc>(&FmtGetFormatSpecByName)},
        {6, reinterpret_cast<FmtProc>(&FmtFormat)},
        {49, reinterpret_cast<FmtProc>(&FmtFree)},
        {58, reinterpret_cast<FmtProc>(&FmtSetLocaleUnitsFromFormatLocale)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FmtGetProcByOrdinal(row.ordinal), row.proc) << row.ordinal;
    }
}

TEST_F(Fennick, FormatThroughTheOrdinalTable) {
    int32_t h = Put(0, std::make_unique<fmtSpecUIntText>(1));
    using FormatFn = int32_t (*)(uint32_t, int32_t, unsigned char*, void*, const FmtFormatOptions*);
    using FreeFn = void (*)(void*);
    // The table holds all functions under one pointer type. Each must be cast back to its real
    // signature before the call, as calling through another type is undefined.
    auto format = reinterpret_cast<FormatFn>(FmtGetProcByOrdinal(6));
    auto release = reinterpret_cast<FreeFn>(FmtGetProcByOrdinal(49));
    unsigned char raw[1] = {99};
    char* text = nullptr;
    ASSERT_EQ(format(0, h, raw, &text, nullptr), FMT_OK);
    EXPECT_STREQ(text, "99");
    // The text is released by the function from the same table, the counterpart of the one that
    // allocated it.
    release(text);
}

TEST_F(Fennick, SpecsOfAFileStayAfterItsTableIsReachedThroughOtherFiles) {
    // Tables are kept per file handle; a file's specs live until deleted or the library
    // unloads, and a reset drops them all.
    int32_t h = Put(3, std::make_unique<fmtSpecInt>("I"));
    EXPECT_EQ(FmtCloseFormatFile(3), FMT_FORMAT_NOT_FOUND);  // not open in the manager
    int32_t kind = 0;
    // The failed close did not touch the table, since specs can exist under a file number the
    // manager has never opened.
    EXPECT_EQ(FmtGetFormatType(3, h, &kind), FMT_OK);
    fennick::ResetLibrary();
    EXPECT_EQ(FmtGetFormatType(3, h, &kind), FMT_SPEC_NOT_FOUND);
}

}  // namespace
