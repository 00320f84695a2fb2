// Dispatch calls from the caller's side and the argument access of member handlers.
#include <cstdint>
#include <vector>

#include "platform/com/dispatch.h"

namespace platform::com {

// Reaches IDispatch objects from calling code and gives member handlers typed access to the
// arguments they receive. invoke takes arguments in written order, reverses them for DISPPARAMS
// and maps a reported error position back; the property and method helpers go through it. On the
// handler's side, the arg overloads of DispatchCall convert or check a value and report a bad one
// in the reversed numbering. Its result and exception functions fill what the caller passed for
// the outcome, if anything.
HRESULT getDispId(IDispatch* object, std::string_view name, DISPID* id) {
    if (!object || !id) {
        return E_POINTER;
    }
    return guarded([&] {
        // Copied because the call takes a mutable, zero-terminated UTF-16 name, which a
        // string_view does not give.
        std::u16string wide(name.begin(), name.end());
        LPOLESTR names[] = {wide.data()};
        return object->GetIDsOfNames(IID_NULL, names, 1, 0, id);
    });
}

void freeExcepInfo(EXCEPINFO* info) {
    if (info) {
        SysFreeString(info->bstrSource);
        SysFreeString(info->bstrDescription);
        *info = EXCEPINFO();
    }
}

HRESULT invoke(IDispatch* object, DISPID id, uint16_t flags, std::span<Variant> args,
               Variant* result, uint32_t* argErr, EXCEPINFO* excep) {
    // An excep given here must be initialised, since the strings it already holds are freed before
    // anything else.
    freeExcepInfo(excep);
    if (!object) {
        return E_POINTER;
    }
    return guarded([&] {
        // DISPPARAMS holds the last argument first: of three, args[0] goes to slot 2.
        std::vector<VARIANT> reversed(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            reversed[args.size() - 1 - i] = args[i].get();  // borrowed: the callee does not free
        }
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params;
        params.rgvarg = reversed.empty() ? nullptr : reversed.data();
        params.cArgs = static_cast<uint32_t>(reversed.size());
        // The value of a put has to be passed as a named argument; checkNamedArgs accepts just
        // this form.
        if (flags & DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &putId;
            params.cNamedArgs = 1;
        }
        // The start value is out of range, so argErr is written only when the callee has set a
        // valid position; with three arguments, position 0 comes back as index 2.
        uint32_t err = UINT32_MAX;
        HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params,
                                    result ? result->put() : nullptr, excep, &err);
        if (argErr && err < args.size()) {
            *argErr = static_cast<uint32_t>(args.size() - 1 - err);
        }
        return hr;
    });
}

HRESULT getProperty(IDispatch* object, DISPID id, Variant* result) {
    return invoke(object, id, DISPATCH_PROPERTYGET, {}, result);
}

HRESULT putProperty(IDispatch* object, DISPID id, const Variant& value) {
    Variant copy = value;
    return invoke(object, id, DISPATCH_PROPERTYPUT, std::span<Variant>(&copy, 1), nullptr);
}

HRESULT callMethod(IDispatch* object, DISPID id, std::span<Variant> args, Variant* result) {
    return invoke(object, id, DISPATCH_METHOD, args, result);
}

namespace detail {

// Folds only A to Z, and both names must end together, so a mere prefix does not match.
bool sameName(const char* ascii, const OLECHAR* name) {
    auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c - 'A' + 'a') : c; };
    size_t i = 0;
    for (; ascii[i] && name[i]; ++i) {
        if (lower(static_cast<unsigned char>(ascii[i])) != lower(name[i])) {
            return false;
        }
    }
    return !ascii[i] && !name[i];
}

HRESULT checkNamedArgs(uint16_t flags, const DISPPARAMS* params) {
    if (params->cNamedArgs == 0) {
        return S_OK;
    }
    // Only the value of a put may be named, as DISPID_PROPERTYPUT.
    if ((flags & DISPATCH_PROPERTYPUT) && params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
        params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT) {
        return S_OK;
    }
    return DISP_E_NONAMEDARGS;
}

}  // namespace detail

// Counts i from the first argument as written, while argErr uses the DISPPARAMS order: with three
// arguments, i = 0 is reported as 2. A missing argument leaves argErr alone. On success the
// calling overload owns what out holds.
HRESULT DispatchCall::converted(uint32_t i, VARTYPE vt, VARIANT* out) {
    if (i >= count()) {
        return DISP_E_BADPARAMCOUNT;
    }
    HRESULT hr = VariantChangeType(out, &raw(i), 0, vt);
    if (FAILED(hr) && argErr_) {
        *argErr_ = params_->cArgs - 1 - i;
    }
    return hr;
}

HRESULT DispatchCall::arg(uint32_t i, int16_t* out) {
    VARIANT v;
    HRESULT hr = converted(i, VT_I2, &v);
    if (SUCCEEDED(hr)) {
        *out = v.iVal;
    }
    return hr;
}

HRESULT DispatchCall::arg(uint32_t i, int32_t* out) {
    VARIANT v;
    HRESULT hr = converted(i, VT_I4, &v);
    if (SUCCEEDED(hr)) {
        *out = v.lVal;
    }
    return hr;
}

HRESULT DispatchCall::arg(uint32_t i, bool* out) {
    VARIANT v;
    HRESULT hr = converted(i, VT_BOOL, &v);
    if (SUCCEEDED(hr)) {
        *out = v.boolVal != VARIANT_FALSE;
    }
    return hr;
}

HRESULT DispatchCall::arg(uint32_t i, Bstr* out) {
    VARIANT v;
    HRESULT hr = converted(i, VT_BSTR, &v);
    // The Bstr takes over the converted string, so v must not be cleared as well.
    if (SUCCEEDED(hr)) {
        *out = Bstr::attach(v.bstrVal);
    }
    return hr;
}

HRESULT DispatchCall::arg(uint32_t i, std::string* out) {
    Bstr b;
    HRESULT hr = arg(i, &b);
    if (SUCCEEDED(hr)) {
        *out = b.latin1();
    }
    return hr;
}

// Takes no reference, so a handler that keeps the object beyond the call must add its own. An
// empty argument reads as a null object, and nothing is converted.
HRESULT DispatchCall::arg(uint32_t i, IDispatch** out) {
    if (i >= count()) {
        return DISP_E_BADPARAMCOUNT;
    }
    const VARIANT& v = raw(i);
    if (v.vt == VT_EMPTY) {
        *out = nullptr;
        return S_OK;
    }
    if (v.vt != VT_DISPATCH) {
        if (argErr_) {
            *argErr_ = params_->cArgs - 1 - i;
        }
        return DISP_E_TYPEMISMATCH;
    }
    *out = v.pdispVal;
    return S_OK;
}

// Hands out the address of the caller's variable, so that a write through it reaches the caller; a
// converted copy would lose that link.
HRESULT DispatchCall::arg(uint32_t i, int32_t** out) {
    if (i >= count()) {
        return DISP_E_BADPARAMCOUNT;
    }
    const VARIANT& v = raw(i);
    if (v.vt != (VT_BYREF | VT_I4) || !v.plVal) {
        if (argErr_) {
            *argErr_ = params_->cArgs - 1 - i;
        }
        return DISP_E_TYPEMISMATCH;
    }
    *out = v.plVal;
    return S_OK;
}

void DispatchCall::result(int16_t v) {
    if (result_) {
        // Frees what the variant held before, so the caller must have initialised it.
        VariantClear(result_);
        result_->vt = VT_I2;
        result_->iVal = v;
    }
}

void DispatchCall::result(int32_t v) {
    if (result_) {
        VariantClear(result_);
        result_->vt = VT_I4;
        result_->lVal = v;
    }
}

void DispatchCall::result(bool v) {
    if (result_) {
        VariantClear(result_);
        result_->vt = VT_BOOL;
        result_->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

void DispatchCall::result(std::string_view latin1) {
    if (result_) {
        result(Bstr(latin1));
    }
}

void DispatchCall::result(Bstr&& text) {
    if (result_) {
        VariantClear(result_);
        result_->vt = VT_BSTR;
        result_->bstrVal = text.detach();
    }
}

// Returns DISP_E_EXCEPTION for the handler to pass on; the real code travels only in scode and is
// lost if the caller gave no EXCEPINFO.
HRESULT DispatchCall::exception(HRESULT code, std::string_view description) {
    if (excep_) {
        freeExcepInfo(excep_);
        excep_->scode = code;
        excep_->bstrDescription = bstrFromLatin1(description);
    }
    return DISP_E_EXCEPTION;
}

void DispatchCall::result(IDispatch* object) {
    if (result_) {
        VariantClear(result_);
        result_->vt = VT_DISPATCH;
        result_->pdispVal = object;
        if (object) {
            // The variant carries a reference of its own, which its receiver releases.
            object->AddRef();
        }
    }
}

}  // namespace platform::com
