// Identifiers and the dual interface of the small servers that the tests register and create.
#pragma once

#include <platform/com.h>

namespace comtest {

using namespace platform::com;

inline constexpr CLSID kThingClsid = {
    0x6A1D2C01, 0x1F0B, 0x4C8E, {0x9A, 0x11, 0x3E, 0x52, 0x70, 0x01, 0xC2, 0x01}};
inline constexpr CLSID kCounterClsid = {
    0x6A1D2C02, 0x1F0B, 0x4C8E, {0x9A, 0x11, 0x3E, 0x52, 0x70, 0x01, 0xC2, 0x02}};
inline constexpr GUID kLibid = {
    0x6A1D2C03, 0x1F0B, 0x4C8E, {0x9A, 0x11, 0x3E, 0x52, 0x70, 0x01, 0xC2, 0x03}};
inline constexpr IID kEventsIid = {
    0x6A1D2C04, 0x1F0B, 0x4C8E, {0x9A, 0x11, 0x3E, 0x52, 0x70, 0x01, 0xC2, 0x04}};
inline constexpr CLSID kAutomationClsid = {
    0x6A1D2C05, 0x1F0B, 0x4C8E, {0x9A, 0x11, 0x3E, 0x52, 0x70, 0x01, 0xC2, 0x05}};

inline constexpr const char* kThingProgId = "ComTest.Thing.1";
inline constexpr const char* kThingViProgId = "ComTest.Thing";
inline constexpr const char* kCounterProgId = "ComTest.Counter.1";
inline constexpr const char* kAutomationProgId = "ComTest.Automation";

/// Dispatch ids of ITestThing.
enum ThingId : DISPID {
    kName = 1,
    kCount = 2,
    kSmall = 3,
    kFlag = 4,
    kAdd = 5,
    kTwice = 6,
    kDescribe = 7,
    kVersion = 8,
    kFire = 9,
};

/// Event ids of the thing's outgoing interface.
inline constexpr DISPID kChangedEvent = 1;

/// A dual interface with one member of each argument type.
struct ITestThing : IDispatch {
    static constexpr IID kIid = {
        0x6A1D2C06, 0x1F0B, 0x4C8E, {0x9A, 0x11, 0x3E, 0x52, 0x70, 0x01, 0xC2, 0x06}};
    using Base = IDispatch;

    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(BSTR value) = 0;
    virtual HRESULT get_Count(int32_t* value) = 0;
    virtual HRESULT put_Count(int32_t value) = 0;
    virtual HRESULT get_Small(int16_t* value) = 0;
    virtual HRESULT put_Small(int16_t value) = 0;
    virtual HRESULT get_Flag(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Flag(VARIANT_BOOL value) = 0;
    /// sum = a + b
    virtual HRESULT Add(int32_t a, int16_t b, int32_t* sum) = 0;
    /// *value doubled in place
    virtual HRESULT Twice(int32_t* value) = 0;
    /// "<other's Name> seen by <Name>"
    virtual HRESULT Describe(IDispatch* other, BSTR* text) = 0;
    virtual HRESULT get_Version(BSTR* value) = 0;
    /// Fires the Changed event (text, Count) to every sink.
    virtual HRESULT Fire(BSTR text) = 0;

protected:
    ~ITestThing() = default;
};

/// Dispatch ids of the automation test object.
enum AutomationId : DISPID {
    kText = 1,
    kNumber = 2,
    kPid = 3,
    kOnMainThread = 4,
    kSum = 5,
    kDouble = 6,
    kBlock = 7,
    kSelf = 8,
    kRefuse = 9,
};

}  // namespace comtest
