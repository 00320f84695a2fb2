// Late-bound calls: IDispatch, the caller's helpers and the member table that implements it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace platform::com {

using DISPID = int32_t;
using LCID = uint32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;

/// Arguments of one call, the last argument first; a put names its value DISPID_PROPERTYPUT.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    uint32_t cArgs = 0;
    uint32_t cNamedArgs = 0;
};

/// What went wrong when Invoke answers DISP_E_EXCEPTION: the failure code and a text. The
/// caller owns the BSTRs (freeExcepInfo).
struct EXCEPINFO {
    uint16_t wCode = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    HRESULT scode = 0;
};

/// Frees the texts of `info` and clears it; null is allowed.
void freeExcepInfo(EXCEPINFO* info);

struct ITypeInfo;

/// Members by dispatch id: names to ids, then Invoke for property get, put and method calls.
struct IDispatch : IUnknown {
    static constexpr IID kIid = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    using Base = IUnknown;

    /// No type information here: `*count` becomes 0.
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    /// E_NOTIMPL here.
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) = 0;
    /// `names[0]` is a member (compared without regard to case); later names are its
    /// parameters. Unknown names give DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, uint32_t count, LCID lcid,
                                  DISPID* ids) = 0;
    /// `iid` must be IID_NULL. `result` may be null. `argErr` (may be null) receives the index
    /// in `params->rgvarg` of an argument of the wrong type.
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excep, uint32_t* argErr) = 0;

protected:
    ~IDispatch() = default;
};
inline constexpr IID IID_IDispatch = IDispatch::kIid;

// ---- caller side: arguments in their natural order, first argument first ----

/// The id of member `name` (ASCII).
HRESULT getDispId(IDispatch* object, std::string_view name, DISPID* id);
/// Calls member `id` with `flags`; `result` may be null. `argErr` receives the natural index
/// of a mistyped argument; `excep` (cleared first) what a DISP_E_EXCEPTION says.
HRESULT invoke(IDispatch* object, DISPID id, uint16_t flags, std::span<Variant> args,
               Variant* result, uint32_t* argErr = nullptr, EXCEPINFO* excep = nullptr);
HRESULT getProperty(IDispatch* object, DISPID id, Variant* result);
HRESULT putProperty(IDispatch* object, DISPID id, const Variant& value);
HRESULT callMethod(IDispatch* object, DISPID id, std::span<Variant> args, Variant* result);

// ---- object side ----

/// One incoming call as a member handler sees it: arguments in natural order, converted on
/// request with VariantChangeType. A failed conversion records the argument for `argErr`.
class DispatchCall {
public:
    DispatchCall(DISPPARAMS* params, VARIANT* result, uint32_t* argErr, EXCEPINFO* excep = nullptr)
        : params_(params), result_(result), argErr_(argErr), excep_(excep) {}

    uint32_t count() const { return params_ ? params_->cArgs : 0; }
    /// Argument `i` as passed (i < count()).
    const VARIANT& raw(uint32_t i) const { return params_->rgvarg[params_->cArgs - 1 - i]; }
    /// DISP_E_BADPARAMCOUNT unless exactly `n` arguments came.
    HRESULT expect(uint32_t n) const { return count() == n ? S_OK : DISP_E_BADPARAMCOUNT; }

    HRESULT arg(uint32_t i, int16_t* out);
    HRESULT arg(uint32_t i, int32_t* out);
    HRESULT arg(uint32_t i, bool* out);
    /// 8-bit (Latin-1) text.
    HRESULT arg(uint32_t i, std::string* out);
    HRESULT arg(uint32_t i, Bstr* out);
    /// Null for an empty argument; borrowed.
    HRESULT arg(uint32_t i, IDispatch** out);
    /// A 32-bit integer by reference (VT_BYREF | VT_I4 only).
    HRESULT arg(uint32_t i, int32_t** out);

    /// Checks the count, then reads every argument in order.
    template <class... T>
    HRESULT args(T*... out) {
        HRESULT hr = expect(sizeof...(T));
        uint32_t i = 0;
        ((hr = SUCCEEDED(hr) ? arg(i++, out) : hr), ...);
        return hr;
    }

    /// Whether the caller takes a result.
    bool wantsResult() const { return result_ != nullptr; }
    /// Sets the result (nothing happens when the caller takes none).
    void result(int16_t v);
    void result(int32_t v);
    void result(bool v);
    /// 8-bit (Latin-1) text.
    void result(std::string_view latin1);
    void result(Bstr&& text);
    /// Adds a reference.
    void result(IDispatch* object);

    /// A failure with a text for the caller: fills the caller's EXCEPINFO (when it gave one)
    /// with `code` and the 8-bit `description`, and returns DISP_E_EXCEPTION.
    HRESULT exception(HRESULT code, std::string_view description);

private:
    HRESULT converted(uint32_t i, VARTYPE vt, VARIANT* out);

    DISPPARAMS* params_;
    VARIANT* result_;
    uint32_t* argErr_;
    EXCEPINFO* excep_;
};

/// One member of a dispatch table: any of the three handlers may be null. A put handler finds
/// the new value as argument 0. Non-capturing lambdas convert to these pointers.
template <class T>
struct DispatchMember {
    const char* name;
    DISPID id;
    HRESULT (*get)(T& self, DispatchCall& call) = nullptr;
    HRESULT (*put)(T& self, DispatchCall& call) = nullptr;
    HRESULT (*call)(T& self, DispatchCall& call) = nullptr;
};

namespace detail {
bool sameName(const char* ascii, const OLECHAR* name);
HRESULT checkNamedArgs(uint16_t flags, const DISPPARAMS* params);
}  // namespace detail

/// GetIDsOfNames over a member table.
template <class T>
HRESULT dispatchIdsOfNames(std::span<const DispatchMember<T>> members, LPOLESTR* names,
                           uint32_t count, DISPID* ids) {
    if (!names || !ids) {
        return E_POINTER;
    }
    if (count == 0) {
        return S_OK;
    }
    HRESULT hr = S_OK;
    ids[0] = DISPID_UNKNOWN;
    for (const auto& m : members) {
        if (names[0] && detail::sameName(m.name, names[0])) {
            ids[0] = m.id;
            break;
        }
    }
    if (ids[0] == DISPID_UNKNOWN) {
        hr = DISP_E_UNKNOWNNAME;
    }
    for (uint32_t i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

/// Invoke over a member table: a method call runs `call`; a get runs `get` (also for a call
/// flagged as method or get on a member without `call`); a put runs `put`.
/// DISP_E_MEMBERNOTFOUND when the member or the asked kind is missing.
template <class T>
HRESULT dispatchInvoke(std::span<const DispatchMember<T>> members, T& self, DISPID id, REFIID iid,
                       uint16_t flags, DISPPARAMS* params, VARIANT* result, uint32_t* argErr,
                       EXCEPINFO* excep = nullptr) {
    if (iid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    DISPPARAMS none;
    if (!params) {
        params = &none;
    }
    if (params->cArgs > 0 && !params->rgvarg) {
        return E_POINTER;
    }
    HRESULT hr = detail::checkNamedArgs(flags, params);
    if (FAILED(hr)) {
        return hr;
    }
    const DispatchMember<T>* member = nullptr;
    for (const auto& m : members) {
        if (m.id == id) {
            member = &m;
            break;
        }
    }
    if (!member) {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT (*handler)(T&, DispatchCall&) = nullptr;
    if (flags & DISPATCH_PROPERTYPUT) {
        handler = member->put;
        result = nullptr;
    } else if ((flags & DISPATCH_METHOD) && member->call) {
        handler = member->call;
    } else if (flags & DISPATCH_PROPERTYGET) {
        handler = member->get;
    }
    if (!handler) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (result) {
        VariantInit(result);
    }
    DispatchCall call(params, result, argErr, excep);
    return guarded([&] { return handler(self, call); });
}

/// IDispatch for `Impl` from its table `static std::span<const DispatchMember<Impl>>
/// dispatchMembers()`. `Iface` is IDispatch or a dual interface derived from it.
template <class Impl, class Iface = IDispatch, class... Rest>
class DispatchObject : public ComObject<Impl, Iface, Rest...> {
public:
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, uint32_t count, LCID, DISPID* ids) override {
        return dispatchIdsOfNames(Impl::dispatchMembers(), names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID iid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, uint32_t* argErr) override {
        return dispatchInvoke(Impl::dispatchMembers(), static_cast<Impl&>(*this), id, iid, flags,
                              params, result, argErr, excep);
    }

protected:
    DispatchObject() = default;
    explicit DispatchObject(NoModuleLock tag) : ComObject<Impl, Iface, Rest...>(tag) {}
};

}  // namespace platform::com
