// Objects, reference counts, interface lookup, dispatch tables and per-thread COM start.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <thread>

#include <platform/com.h>

using namespace platform::com;

namespace {

struct IProbe : IUnknown {
    static constexpr IID kIid = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
    using Base = IUnknown;
    virtual int32_t value() = 0;

protected:
    ~IProbe() = default;
};

int gAlive = 0;

// Members of each kind and type, plus handlers that throw.
class Sample final : public DispatchObject<Sample, IDispatch, IProbe> {
public:
    Sample() { ++gAlive; }
    ~Sample() override { --gAlive; }
    int32_t value() override { return number_; }

    static std::span<const DispatchMember<Sample>> dispatchMembers() {
        static const DispatchMember<Sample> kMembers[] = {
            {"Number", 1,
             [](Sample& s, DispatchCall& c) {
                 c.result(s.number_);
                 return S_OK;
             },
             [](Sample& s, DispatchCall& c) { return c.args(&s.number_); }},
            {"Text", 2,
             [](Sample& s, DispatchCall& c) {
                 c.result(std::string_view(s.text_));
                 return S_OK;
             },
             [](Sample& s, DispatchCall& c) { return c.args(&s.text_); }},
            {"Small", 3,
             [](Sample& s, DispatchCall& c) {
                 c.result(s.small_);
                 return S_OK;
             },
             [](Sample& s, DispatchCall& c) { return c.args(&s.small_); }},
            {"Flag", 4,
             [](Sample& s, DispatchCall& c) {
                 c.result(s.flag_);
                 return S_OK;
             },
             [](Sample& s, DispatchCall& c) { return c.args(&s.flag_); }},
            {"Combine", 5, nullptr, nullptr,
             [](Sample&, DispatchCall& c) {
                 int32_t a = 0;
                 int16_t b = 0;
                 bool neg = false;
                 std::string t;
                 HRESULT hr = c.args(&a, &b, &neg, &t);
                 if (SUCCEEDED(hr)) {
                     c.result(t + "=" + std::to_string(neg ? -(a + b) : a + b));
                 }
                 return hr;
             }},
            {"Bump", 6, nullptr, nullptr,
             [](Sample&, DispatchCall& c) {
                 int32_t* p = nullptr;
                 HRESULT hr = c.args(&p);
                 if (SUCCEEDED(hr)) {
                     *p += 1;
                 }
                 return hr;
             }},
            {"Peer", 7, nullptr, nullptr,
             [](Sample&, DispatchCall& c) {
                 IDispatch* d = nullptr;
                 HRESULT hr = c.args(&d);
                 if (SUCCEEDED(hr)) {
                     c.result(d);
                 }
                 return hr;
             }},
            {"ReadOnly", 8,
             [](Sample&, DispatchCall& c) {
                 c.result(int32_t{8});
                 return S_OK;
             }},
            {"Throws", 9, nullptr, nullptr,
             [](Sample&, DispatchCall&) -> HRESULT { throw std::runtime_error("inside"); }},
            {"NoMemory", 10, nullptr, nullptr,
             [](Sample&, DispatchCall&) -> HRESULT { throw std::bad_alloc(); }},
            {"Refuse", 11, nullptr, nullptr,
             [](Sample&, DispatchCall& c) { return c.exception(E_ACCESSDENIED, "no d\xE4ta"); }},
        };
        return kMembers;
    }

private:
    int32_t number_ = 0;
    std::string text_;
    int16_t small_ = 0;
    bool flag_ = false;
};

class Dispatch : public ::testing::Test {
protected:
    ComPtr<Sample> object = Sample::make();
    IDispatch* d() { return static_cast<IDispatch*>(object.get()); }
};

TEST(Object, ReferenceCountsAndInterfaces) {
    gAlive = 0;
    int32_t locks = moduleLockCount();
    {
        ComPtr<Sample> s = Sample::make();
        EXPECT_EQ(gAlive, 1);
        EXPECT_EQ(moduleLockCount(), locks + 1);
        ComPtr<IProbe> probe;
        ASSERT_EQ(s.as(&probe), S_OK);
        ComPtr<IDispatch> disp;
        ASSERT_EQ(s.as(&disp), S_OK);
        // Every interface gives the same IUnknown.
        ComPtr<IUnknown> u1, u2;
        ASSERT_EQ(probe.as(&u1), S_OK);
        ASSERT_EQ(disp.as(&u2), S_OK);
        EXPECT_EQ(u1.get(), u2.get());
        ComPtr<IClassFactory> none;
        EXPECT_EQ(s.as(&none), E_NOINTERFACE);
        EXPECT_FALSE(none);
        EXPECT_EQ(s->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
        EXPECT_EQ(s->AddRef(), 6u);  // s, probe, disp, u1, u2, this one
        EXPECT_EQ(s->Release(), 5u);
    }
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(moduleLockCount(), locks);
}

TEST(Object, ClassFactoryRefusesAggregationAndLocks) {
    ComPtr<ClassFactory> f = ClassFactory::make(&Sample::create);
    int32_t locks = moduleLockCount();  // a factory is no lock of its own
    ComPtr<IDispatch> d;
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IDispatch, d.putVoid()), S_OK);
    ComPtr<IDispatch> aggregated;
    EXPECT_EQ(f->CreateInstance(d.get(), IID_IDispatch, aggregated.putVoid()),
              CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(aggregated);
    ComPtr<IClassFactory> wrong;
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IClassFactory, wrong.putVoid()), E_NOINTERFACE);
    EXPECT_EQ(moduleLockCount(), locks + 1);
    f->LockServer(1);
    EXPECT_EQ(moduleLockCount(), locks + 2);
    f->LockServer(0);
    d.reset();
    EXPECT_EQ(moduleLockCount(), locks);
}

TEST_F(Dispatch, NamesIgnoreCase) {
    struct Case {
        const char* name;
        HRESULT hr;
        DISPID id;
    };
    const Case kCases[] = {
        {"Number", S_OK, 1},
        {"number", S_OK, 1},
        {"COMBINE", S_OK, 5},
        {"Numbers", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DISPID id = 99;
        EXPECT_EQ(getDispId(d(), c.name, &id), c.hr);
        EXPECT_EQ(id, c.id);
    }
    // Named parameters are not known.
    std::u16string m = u"Combine", p = u"a";
    LPOLESTR names[] = {m.data(), p.data()};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(d()->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(Dispatch, PropertiesOfEachType) {
    struct Case {
        DISPID id;
        Variant put;
        const char* got;
    };
    const Case kCases[] = {
        {1, Variant(int32_t{-7}), "-7"},
        {1, Variant("123"), "123"},  // text that is a number converts
        {2, Variant("caf\xE9"), "caf\xE9"},
        {2, Variant(int32_t{5}), "5"},
        {3, Variant(int16_t{300}), "300"},
        {4, Variant(true), "True"},
        {4, Variant("false"), "False"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.got);
        ASSERT_EQ(putProperty(d(), c.id, c.put), S_OK);
        Variant v;
        ASSERT_EQ(getProperty(d(), c.id, &v), S_OK);
        EXPECT_EQ(v.text(), c.got);
    }
    Variant v;
    ASSERT_EQ(getProperty(d(), 3, &v), S_OK);
    EXPECT_EQ(v.vt(), VT_I2);
    ASSERT_EQ(getProperty(d(), 4, &v), S_OK);
    EXPECT_EQ(v.vt(), VT_BOOL);
    EXPECT_EQ(v.get().boolVal, VARIANT_FALSE);
}

TEST_F(Dispatch, MethodsWithArguments) {
    std::array<Variant, 4> args = {Variant(int32_t{40}), Variant(int16_t{2}), Variant(false),
                                   Variant("sum")};
    Variant r;
    ASSERT_EQ(callMethod(d(), 5, args, &r), S_OK);
    EXPECT_EQ(r.text(), "sum=42");

    int32_t n = 41;
    std::array<Variant, 1> ref = {Variant::byRef(&n)};
    ASSERT_EQ(callMethod(d(), 6, ref, nullptr), S_OK);
    EXPECT_EQ(n, 42);

    std::array<Variant, 1> peer = {Variant(d())};
    ASSERT_EQ(callMethod(d(), 7, peer, &r), S_OK);
    ASSERT_EQ(r.vt(), VT_DISPATCH);
    EXPECT_EQ(r.get().pdispVal, d());
}

TEST_F(Dispatch, WrongArgumentsAreRefused) {
    int32_t n = 1;
    struct Case {
        const char* name;
        DISPID id;
        uint16_t flags;
        std::vector<Variant> args;
        HRESULT hr;
        uint32_t argErr;  // natural index, when hr is a type error
    };
    const std::vector<Case> kCases = {
        {"text for a number",
         5,
         DISPATCH_METHOD,
         {Variant("x"), Variant(int16_t{1}), Variant(false), Variant("t")},
         DISP_E_TYPEMISMATCH,
         0},
        {"too big for 16 bits",
         5,
         DISPATCH_METHOD,
         {Variant(int32_t{1}), Variant(int32_t{70000}), Variant(false), Variant("t")},
         DISP_E_OVERFLOW,
         1},
        {"not a boolean",
         5,
         DISPATCH_METHOD,
         {Variant(int32_t{1}), Variant(int16_t{1}), Variant("maybe"), Variant("t")},
         DISP_E_TYPEMISMATCH,
         2},
        {"object for text",
         5,
         DISPATCH_METHOD,
         {Variant(int32_t{1}), Variant(int16_t{1}), Variant(true), Variant(d())},
         DISP_E_TYPEMISMATCH,
         3},
        {"too few", 5, DISPATCH_METHOD, {Variant(int32_t{1})}, DISP_E_BADPARAMCOUNT, 99},
        {"too many",
         6,
         DISPATCH_METHOD,
         {Variant::byRef(&n), Variant::byRef(&n)},
         DISP_E_BADPARAMCOUNT,
         99},
        {"value for a reference",
         6,
         DISPATCH_METHOD,
         {Variant(int32_t{3})},
         DISP_E_TYPEMISMATCH,
         0},
        {"number for an object", 7, DISPATCH_METHOD, {Variant(int32_t{3})}, DISP_E_TYPEMISMATCH, 0},
        {"put of a read-only property",
         8,
         DISPATCH_PROPERTYPUT,
         {Variant(int32_t{1})},
         DISP_E_MEMBERNOTFOUND,
         99},
        {"get of a method", 6, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, 99},
        {"unknown id", 42, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 99},
        {"put without a value", 1, DISPATCH_PROPERTYPUT, {}, DISP_E_BADPARAMCOUNT, 99},
        {"exception inside", 9, DISPATCH_METHOD, {}, E_UNEXPECTED, 99},
        {"out of memory inside", 10, DISPATCH_METHOD, {}, E_OUTOFMEMORY, 99},
    };
    for (Case c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t argErr = 99;
        Variant r;
        EXPECT_EQ(invoke(d(), c.id, c.flags, c.args, &r, &argErr), c.hr);
        EXPECT_EQ(argErr, c.argErr);
    }
}

TEST_F(Dispatch, ExceptionsCarryACodeAndText) {
    EXCEPINFO info;
    info.bstrSource = SysAllocString(u"stale");  // cleared by the call
    EXPECT_EQ(invoke(d(), 11, DISPATCH_METHOD, {}, nullptr, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_ACCESSDENIED);
    EXPECT_EQ(latin1FromBstr(info.bstrDescription), "no d\xE4ta");
    EXPECT_EQ(info.bstrSource, nullptr);
    freeExcepInfo(&info);
    EXPECT_EQ(info.bstrDescription, nullptr);
    // Without a place for the details only the code comes back.
    EXPECT_EQ(callMethod(d(), 11, {}, nullptr), DISP_E_EXCEPTION);
}

TEST_F(Dispatch, CallConventions) {
    // A method call on a property reads it, as late-bound callers expect.
    Variant r;
    EXPECT_EQ(invoke(d(), 8, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.text(), "8");
    // Only a put's value may be named.
    Variant arg(int32_t{1});
    DISPID named = 0;
    DISPPARAMS params{&arg.get(), &named, 1, 1};
    EXPECT_EQ(d()->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    // A put without the named value is accepted too.
    DISPPARAMS plain{&arg.get(), nullptr, 1, 0};
    EXPECT_EQ(d()->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &plain, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(object->value(), 1);
    EXPECT_EQ(
        d()->Invoke(1, IID_IDispatch, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
    uint32_t n = 5;
    EXPECT_EQ(d()->GetTypeInfoCount(&n), S_OK);
    EXPECT_EQ(n, 0u);
}

TEST(CoInitialize, CountsPerThreadAndRefusesAnotherMode) {
    auto onThread = [] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(CoInitializeEx(nullptr, 0x40), E_INVALIDARG);
        CoUninitialize();
        CoUninitialize();
        // Fully undone: creating is refused, and a new start may pick the other mode.
        ComPtr<IUnknown> u;
        EXPECT_EQ(CoCreateInstance(GUID_NULL, nullptr, CLSCTX_ALL, IID_IUnknown, u.putVoid()),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
        CoUninitialize();  // one too many does nothing
    };
    std::thread t(onThread);
    t.join();
    // Another thread's start is not this thread's.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
}

}  // namespace
