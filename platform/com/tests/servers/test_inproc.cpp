// An in-process test server: a dual-interface thing with events and a plain counter.
#include <array>

#include "test_ids.h"

using namespace comtest;

namespace {

// Serves two classes, Thing and Counter, from a shared library through the four exported functions
// at the end. Those pass requests to gModule, which finds a class in kObjects and makes objects
// through the create function stored there. Calls reach a Thing either through the virtual methods
// of ITestThing or by name and id through the table from dispatchMembers, and both routes work on
// the same fields. Events leave through events_, which a client obtains from FindConnectionPoint
// and which Fire then uses.
class Thing final : public DispatchObject<Thing, ITestThing, IConnectionPointContainer> {
public:
    // The connection point is made with the object, so Fire and FindConnectionPoint can use it
    // without a check.
    Thing() : events_(ConnectionPoint::make(kEventsIid)) {}

    // detach gives up ownership of the new string, so the caller has to free it. The stored name
    // is not affected by what the caller does with it.
    HRESULT get_Name(BSTR* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = Bstr(name_).detach();
        return S_OK;
    }
    HRESULT put_Name(BSTR value) override {
        // The name is kept as 8-bit text: characters beyond Latin-1 turn into '?', and a null BSTR
        // becomes an empty name.
        name_ = latin1FromBstr(value);
        return S_OK;
    }
    HRESULT get_Count(int32_t* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = count_;
        return S_OK;
    }
    HRESULT put_Count(int32_t value) override {
        count_ = value;
        return S_OK;
    }
    HRESULT get_Small(int16_t* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = small_;
        return S_OK;
    }
    HRESULT put_Small(int16_t value) override {
        small_ = value;
        return S_OK;
    }
    HRESULT get_Flag(VARIANT_BOOL* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = flag_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_Flag(VARIANT_BOOL value) override {
        // Any value other than VARIANT_FALSE counts as true. get_Flag then answers with
        // VARIANT_TRUE, which is -1, so a client that puts 1 reads back -1.
        flag_ = value != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT Add(int32_t a, int16_t b, int32_t* sum) override {
        if (!sum) {
            return E_POINTER;
        }
        *sum = a + b;
        return S_OK;
    }
    // The argument is both input and output: a variable holding 21 holds 42 afterwards.
    HRESULT Twice(int32_t* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value *= 2;
        return S_OK;
    }
    // Reads the other object's name by dispatch id and not through ITestThing, so an object that
    // merely answers a property get for kName will do. With names "A" there and "B" here the text
    // is "A seen by B". When the get fails, its code is passed on and *text is left alone.
    HRESULT Describe(IDispatch* other, BSTR* text) override {
        if (!other || !text) {
            return E_POINTER;
        }
        Variant name;
        HRESULT hr = getProperty(other, kName, &name);
        if (FAILED(hr)) {
            return hr;
        }
        *text = Bstr(name.text() + " seen by " + name_).detach();
        return S_OK;
    }
    HRESULT get_Version(BSTR* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = Bstr(std::string_view("1.0")).detach();
        return S_OK;
    }
    HRESULT Fire(BSTR text) override {
        // A null text is sent as an empty string. The count is read at this moment, so sinks see
        // the value current when Fire was called.
        std::array<Variant, 2> args = {Variant(Bstr(text ? text : u"")), Variant(count_)};
        return events_->fire(kChangedEvent, args);
    }

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) {
            return E_POINTER;
        }
        *point = nullptr;
        // The out pointer has been cleared before this test, so a caller asking for another event
        // interface gets null along with the error.
        if (iid != kEventsIid) {
            return CONNECT_E_NOCONNECTION;
        }
        // QueryInterface adds a reference for the caller, who must release the point. events_
        // keeps its own.
        return events_->QueryInterface(IConnectionPoint::kIid, reinterpret_cast<void**>(point));
    }

    // Gives the table for late-bound calls, with the functions of an entry in the order getter,
    // setter, method. A method has null in the first two places, and a read-only property such as
    // Version simply ends after its getter. The array is static because the returned span only
    // points at it.
    static std::span<const DispatchMember<Thing>> dispatchMembers() {
        static const DispatchMember<Thing> kMembers[] = {
            {"Name", kName,
             [](Thing& t, DispatchCall& c) {
                 Bstr v;
                 HRESULT hr = t.get_Name(v.put());
                 c.result(std::move(v));
                 return hr;
             },
             [](Thing& t, DispatchCall& c) {
                 Bstr v;
                 HRESULT hr = c.args(&v);
                 // The setter runs only when the argument could be read as a string. Otherwise the
                 // error from args goes back and the name stays as it was.
                 return SUCCEEDED(hr) ? t.put_Name(v.get()) : hr;
             }},
            {"Count", kCount,
             [](Thing& t, DispatchCall& c) {
                 // Works on the field directly, as there is no out pointer to check here. The
                 // setter likewise lets args store straight into count_.
                 c.result(t.count_);
                 return S_OK;
             },
             [](Thing& t, DispatchCall& c) { return c.args(&t.count_); }},
            {"Small", kSmall,
             [](Thing& t, DispatchCall& c) {
                 c.result(t.small_);
                 return S_OK;
             },
             [](Thing& t, DispatchCall& c) { return c.args(&t.small_); }},
            {"Flag", kFlag,
             [](Thing& t, DispatchCall& c) {
                 c.result(t.flag_);
                 return S_OK;
             },
             [](Thing& t, DispatchCall& c) { return c.args(&t.flag_); }},
            {"Add", kAdd, nullptr, nullptr,
             [](Thing& t, DispatchCall& c) {
                 int32_t a = 0, sum = 0;
                 int16_t b = 0;
                 HRESULT hr = c.args(&a, &b);
                 if (SUCCEEDED(hr)) {
                     hr = t.Add(a, b, &sum);
                     // The result is set only after the arguments were read, so a bad call returns
                     // just its error.
                     c.result(sum);
                 }
                 return hr;
             }},
            {"Twice", kTwice, nullptr, nullptr,
             [](Thing& t, DispatchCall& c) {
                 // Asking args for a pointer, and not for a number, makes Twice change the
                 // variable that the argument refers to.
                 int32_t* p = nullptr;
                 HRESULT hr = c.args(&p);
                 return SUCCEEDED(hr) ? t.Twice(p) : hr;
             }},
            {"Describe", kDescribe, nullptr, nullptr,
             [](Thing& t, DispatchCall& c) {
                 // This pointer is only used during the call and is not released here.
                 IDispatch* other = nullptr;
                 HRESULT hr = c.args(&other);
                 if (FAILED(hr)) {
                     return hr;
                 }
                 Bstr text;
                 hr = t.Describe(other, text.put());
                 c.result(std::move(text));
                 return hr;
             }},
            {"Version", kVersion,
             [](Thing& t, DispatchCall& c) {
                 Bstr v;
                 HRESULT hr = t.get_Version(v.put());
                 c.result(std::move(v));
                 return hr;
             }},
            {"Fire", kFire, nullptr, nullptr,
             [](Thing& t, DispatchCall& c) {
                 Bstr text;
                 HRESULT hr = c.args(&text);
                 return SUCCEEDED(hr) ? t.Fire(text.get()) : hr;
             }},
        };
        return kMembers;
    }

private:
    std::string name_;
    int32_t count_ = 0;
    int16_t small_ = 0;
    bool flag_ = false;
    // Set once in the constructor and kept for the life of the object.
    ComPtr<ConnectionPoint> events_;
};

// Has no interface of its own beyond dispatch, so its one member is reached through the table.
class Counter final : public DispatchObject<Counter> {
public:
    static std::span<const DispatchMember<Counter>> dispatchMembers() {
        static const DispatchMember<Counter> kMembers[] = {
            {"Value", DISPID_VALUE,
             [](Counter& t, DispatchCall& c) {
                 // Reading the value changes it: a new object gives 1, then 2. A client can tell
                 // from this whether it holds a fresh object or one already used. DISPID_VALUE
                 // makes it the default member.
                 c.result(++t.value_);
                 return S_OK;
             }},
        };
        return kMembers;
    }

private:
    int32_t value_ = 0;
};

// Thing has a versioned and a version-independent ProgID, while Counter leaves the second one
// empty.
const ObjectEntry kObjects[] = {
    {kThingClsid, kThingProgId, kThingViProgId, "Test Thing Class", ThreadingModel::Apartment,
     &Thing::create},
    {kCounterClsid, kCounterProgId, "", "Test Counter Class", ThreadingModel::Both,
     &Counter::create},
};
const InterfaceEntry kInterfaces[] = {{ITestThing::kIid, "ITestThing"}};
const TypeLibEntry kTypeLib = {kLibid, "1.0", "ComTest 1.0 Type Library", kInterfaces};
// Stands after the tables it refers to, since objects in one source file are initialised from top
// to bottom.
const ComModule gModule(kObjects, &kTypeLib);

}  // namespace

PLATFORM_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
    return gModule.getClassObject(clsid, iid, ppv);
}

// By COM convention S_OK allows the library to be unloaded, and S_FALSE says that it is still in
// use.
PLATFORM_COM_EXPORT HRESULT DllCanUnloadNow() {
    return gModule.canUnloadNow();
}

PLATFORM_COM_EXPORT HRESULT DllRegisterServer() {
    return guarded([] {
        // The function's own address leads to the file of this library, whereas the program path
        // would name whichever host had loaded it. Without a path nothing is registered.
        std::string path = modulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
        return path.empty() ? E_UNEXPECTED : gModule.registerServer(path);
    });
}

PLATFORM_COM_EXPORT HRESULT DllUnregisterServer() {
    return gModule.unregisterServer();
}
