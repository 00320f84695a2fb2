// GUID text, result names, BSTR allocation and bridges, and VARIANT conversions.
#include <gtest/gtest.h>

#include <platform/com.h>

using namespace platform::com;

namespace {

// Checks the basic value helpers: GUID text, result names, BSTR handling and VARIANT conversion.
// Most conversions are listed in tables whose rows hold an input and the expected outcome, and a
// loop runs them with the row's name in the trace. Beside the results, the tests check ownership,
// meaning who frees a string and how many references an object holds, and that failed calls leave
// their target unchanged. The bytes of this sample all differ, so a swapped or misplaced one shows
// up in the text.
constexpr GUID kSample = {
    0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};

TEST(Guid, TextRoundTrip) {
    EXPECT_EQ(guidToString(kSample), "{0123ABCD-4567-89EF-FEDC-BA9876543210}");
    GUID g;
    // Lower-case digits are accepted on input, though the output above is upper case.
    ASSERT_TRUE(guidFromString("{0123abcd-4567-89ef-fedc-ba9876543210}", &g));
    EXPECT_EQ(g, kSample);
    EXPECT_EQ(guidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, BadTextsAreRefusedAndLeaveTheTarget) {
    const char* kBad[] = {
        "",
        "0123ABCD-4567-89EF-FEDC-BA9876543210",     // no braces
        "{0123ABCD-4567-89EF-FEDC-BA987654321}",    // short
        "{0123ABCD-4567-89EF-FEDC-BA98765432100}",  // long
        "{0123ABCD-4567-89EF-FEDCBA9876543210-}",   // dash misplaced
        "{0123ABCG-4567-89EF-FEDC-BA9876543210}",   // not hex
        "{0123ABCD_4567-89EF-FEDC-BA9876543210}",
        "(0123ABCD-4567-89EF-FEDC-BA9876543210)",
    };
    for (const char* t : kBad) {
        SCOPED_TRACE(t);
        // The target starts with a known value, so a parser that stored the leading groups before
        // meeting the error would be caught. The next check relies on this.
        GUID g = kSample;
        EXPECT_FALSE(guidFromString(t, &g));
        EXPECT_EQ(g, kSample);
    }
}

TEST(Hresult, NamesAndUnknownCodes) {
    EXPECT_EQ(hresultName(S_OK), "S_OK");
    EXPECT_EQ(hresultName(DISP_E_TYPEMISMATCH), "DISP_E_TYPEMISMATCH");
    // A code without a name is shown as eight hex digits. makeHresult turns the unsigned literal
    // into the signed result type.
    EXPECT_EQ(hresultName(makeHresult(0x80041234)), "0x80041234");
    EXPECT_TRUE(FAILED(E_FAIL));
    // S_FALSE is 1 and not zero, but it still counts as success, because failure is marked by the
    // sign bit.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(Bstr, AllocationAndLength) {
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    // The byte length leaves out the terminator: three characters of two bytes make 6.
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[3], 0);
    SysFreeString(s);

    // Embedded NULs are kept by length.
    const char16_t kWithNul[] = {u'a', 0, u'b'};
    // The length is passed in, so the copy can't stop at the first NUL. If it did, the length
    // would be 1 and the 'b' lost.
    s = SysAllocStringLen(kWithNul, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], u'b');
    SysFreeString(s);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // A null source with length 0 gives a real empty string that must be freed, unlike
    // SysAllocString above, which returns null for null.
    s = SysAllocStringLen(nullptr, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 0u);
    SysFreeString(s);
    // At two bytes each, 4294967295 characters need 8589934590 bytes. That doesn't fit in 32 bits,
    // so the request must be refused and not wrapped round to a small block.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, Latin1Bridge) {
    // Latin-1 bytes equal the first 256 code points, so 0xE9 becomes U+00E9 and returns unchanged.
    // The euro sign below is U+20AC and has no such byte.
    Bstr b(std::string_view("caf\xE9"));
    EXPECT_EQ(b.view(), u"caf\u00E9");
    EXPECT_EQ(b.latin1(), "caf\xE9");
    // Characters beyond the 8-bit code page become '?'.
    Bstr euro(std::u16string_view(u"5 \u20AC"));
    EXPECT_EQ(euro.latin1(), "5 ?");
    EXPECT_EQ(latin1FromBstr(nullptr), "");
}

TEST(Bstr, Utf8Bridge) {
    struct Case {
        const char* utf8;
        std::u16string wide;
        const char* back;
    };
    // Faulty input doesn't fail but is replaced byte by byte: the two bytes of the overlong form
    // give two U+FFFD, and the three of the encoded surrogate give three. Going back, U+FFFD is
    // written as EF BF BD, so those rows don't return to their input.
    const Case kCases[] = {
        {"plain", u"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"a\xFFz", u"a\uFFFDz", "a\xEF\xBF\xBDz"},                  // a stray byte
        {"\xC3", u"\uFFFD", "\xEF\xBF\xBD"},                        // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.utf8);
        // attach takes over the string that bstrFromUtf8 allocated, so it is freed at the end of
        // the round.
        Bstr b = Bstr::attach(bstrFromUtf8(c.utf8));
        EXPECT_EQ(b.view(), c.wide);
        EXPECT_EQ(utf8FromBstr(b.get()), c.back);
    }
    // A high surrogate without its partner is replaced on its own, and the 'x' after it must
    // survive. The array has no terminator, hence the explicit length.
    const char16_t kLone[] = {0xD800, u'x'};
    Bstr lone(std::u16string_view(kLone, 2));
    EXPECT_EQ(utf8FromBstr(lone.get()), "\xEF\xBF\xBDx");
}

// A dispatch object that only counts references.
class Counted final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    // Doesn't delete at zero, so the tests can keep the object on the stack and read the count
    // afterwards.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   uint32_t*) override {
        return E_NOTIMPL;
    }
    // The one reference belongs to the test itself, so a balanced use ends at 1 again.
    ULONG refs = 1;
};

TEST(Variant, CopiesOwnTheirValues) {
    Variant a("text");
    Variant b = a;
    ASSERT_EQ(b.vt(), VT_BSTR);
    // Different pointers show that the copy has its own string. Overwriting a on the next line
    // frees only the first one.
    EXPECT_NE(a.get().bstrVal, b.get().bstrVal);
    a = Variant(int32_t{5});
    EXPECT_EQ(b.text(), "text");

    Counted d;
    {
        Variant v(static_cast<IDispatch*>(&d));
        EXPECT_EQ(d.refs, 2u);
        Variant w = v;
        EXPECT_EQ(d.refs, 3u);
        Variant moved = std::move(w);
        // A move hands its reference over without counting: v and moved now hold one each, w holds
        // none, and the third is the test's own.
        EXPECT_EQ(d.refs, 3u);
    }
    EXPECT_EQ(d.refs, 1u);

    // Only the type is set. The clear must refuse it by type alone and never look at the value.
    VARIANT bad;
    bad.vt = 0x77;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

struct Conversion {
    const char* name;
    Variant from;
    VARTYPE to;
    HRESULT hr;
    const char* text;  // the converted value as text when hr succeeds
};

TEST(Variant, ChangeTypeTable) {
    // Too large for 16 bits, whose maximum is 32767, so the same reference can show both an
    // overflow and a conversion that works.
    int32_t ref = 70000;
    // Declared before the table, so it is still alive when the table's Variant releases its
    // reference.
    Counted d;
    // The limits are tested just past the edge: 2147483648 is one more than a 32-bit integer
    // holds. True becomes -1 because that is the value of VARIANT_TRUE. Spaces around a number are
    // ignored, but blank text is a type mismatch, whereas an empty Variant converts to 0.
    const Conversion kCases[] = {
        {"i4 to i2", Variant(int32_t{-32768}), VT_I2, S_OK, "-32768"},
        {"i4 to i2 overflow", Variant(int32_t{40000}), VT_I2, DISP_E_OVERFLOW, ""},
        {"i2 to i4", Variant(int16_t{-5}), VT_I4, S_OK, "-5"},
        {"bool to i4", Variant(true), VT_I4, S_OK, "-1"},
        {"i4 to bool", Variant(int32_t{7}), VT_BOOL, S_OK, "True"},
        {"zero to bool", Variant(int32_t{0}), VT_BOOL, S_OK, "False"},
        {"text to i4", Variant(" 42 "), VT_I4, S_OK, "42"},
        {"signed text", Variant("+12"), VT_I4, S_OK, "12"},
        {"text to i4 overflow", Variant("2147483648"), VT_I4, DISP_E_OVERFLOW, ""},
        {"huge text", Variant("99999999999999999999999"), VT_I4, DISP_E_OVERFLOW, ""},
        {"text not a number", Variant("12a"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"double sign", Variant("+-1"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"blank text", Variant("  "), VT_I2, DISP_E_TYPEMISMATCH, ""},
        {"text true", Variant("TRUE"), VT_BOOL, S_OK, "True"},
        {"text false", Variant("False"), VT_BOOL, S_OK, "False"},
        {"text number to bool", Variant("0"), VT_BOOL, S_OK, "False"},
        {"text yes", Variant("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
        {"empty to i4", Variant(), VT_I4, S_OK, "0"},
        {"empty to text", Variant(), VT_BSTR, S_OK, ""},
        {"byref to i2 overflow", Variant::byRef(&ref), VT_I2, DISP_E_OVERFLOW, ""},
        {"byref to text", Variant::byRef(&ref), VT_BSTR, S_OK, "70000"},
        {"object to i4", Variant(static_cast<IDispatch*>(&d)), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"i4 to object", Variant(int32_t{1}), VT_DISPATCH, DISP_E_TYPEMISMATCH, ""},
        {"to byref", Variant(int32_t{1}), VT_BYREF | VT_I4, DISP_E_BADVARTYPE, ""},
        {"to unknown type", Variant(int32_t{1}), 77, DISP_E_BADVARTYPE, ""},
    };
    for (const Conversion& c : kCases) {
        SCOPED_TRACE(c.name);
        Variant out;
        EXPECT_EQ(VariantChangeType(out.put(), &c.from.get(), 0, c.to), c.hr);
        // In the failing rows the text column is just a filler, so the output is examined only
        // after success.
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(out.vt(), c.to);
            EXPECT_EQ(out.text(), c.text);
        }
    }
}

TEST(Variant, ChangeTypeInPlaceFreesTheOldText) {
    Variant v("123");
    // Source and target are the same Variant here, so the old string may be freed only once its
    // number has been read.
    ASSERT_EQ(v.changeType(VT_I4), S_OK);
    EXPECT_EQ(v.vt(), VT_I4);
    EXPECT_EQ(v.get().lVal, 123);
    ASSERT_EQ(v.changeType(VT_BSTR), S_OK);
    EXPECT_EQ(v.text(), "123");
    // A failed conversion leaves the value as it was.
    Variant w("x");
    // The mismatch must be found before the old value is given up, or the text would be lost along
    // with the conversion.
    EXPECT_EQ(w.changeType(VT_I2), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(w.text(), "x");
}

}  // namespace
