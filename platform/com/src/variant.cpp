// VARIANT life cycle and conversions between the types the layer passes.
#include <charconv>
#include <limits>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace platform::com {

namespace {
bool knownType(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY:
        case VT_I2:
        case VT_I4:
        case VT_BOOL:
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_BYREF | VT_I4:
            return true;
        default:
            return false;
    }
}

// Reads a decimal number with blanks around it.
HRESULT parseNumber(BSTR s, int64_t* out) {
    std::string t = latin1FromBstr(s);
    size_t b = t.find_first_not_of(" \t");
    size_t e = t.find_last_not_of(" \t");
    if (b == std::string::npos) {
        return DISP_E_TYPEMISMATCH;
    }
    const char* first = t.data() + b;
    const char* last = t.data() + e + 1;
    if (*first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return DISP_E_TYPEMISMATCH;
        }
    }
    int64_t v = 0;
    auto r = std::from_chars(first, last, v);
    if (r.ec == std::errc::result_out_of_range) {
        return DISP_E_OVERFLOW;
    }
    if (r.ec != std::errc() || r.ptr != last || first == last) {
        return DISP_E_TYPEMISMATCH;
    }
    *out = v;
    return S_OK;
}

bool equalsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != b[i]) {
            return false;
        }
    }
    return i == a.size() && !b[i];
}
}  // namespace

Variant::Variant(IDispatch* d) {
    v_.vt = VT_DISPATCH;
    v_.pdispVal = d;
    if (d) {
        d->AddRef();
    }
}

std::string Variant::text() const {
    VARIANT t;
    if (FAILED(VariantChangeType(&t, &v_, 0, VT_BSTR))) {
        return {};
    }
    std::string s = latin1FromBstr(t.bstrVal);
    VariantClear(&t);
    return s;
}

void VariantInit(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->lVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) {
        return E_INVALIDARG;
    }
    if (!knownType(v->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if (v->vt == VT_BSTR) {
        SysFreeString(v->bstrVal);
    } else if (v->vt == VT_DISPATCH && v->pdispVal) {
        v->pdispVal->Release();
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
    if (!dst || !src) {
        return E_INVALIDARG;
    }
    if (!knownType(src->vt)) {
        return DISP_E_BADVARTYPE;
    }
    if (dst == src) {
        return S_OK;
    }
    VARIANT t = *src;
    if (t.vt == VT_BSTR && t.bstrVal) {
        t.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!t.bstrVal) {
            return E_OUTOFMEMORY;
        }
    } else if (t.vt == VT_DISPATCH && t.pdispVal) {
        t.pdispVal->AddRef();
    }
    VariantClear(dst);
    *dst = t;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, uint16_t, VARTYPE vt) {
    if (!dst || !src) {
        return E_INVALIDARG;
    }
    if (!knownType(src->vt) || !knownType(vt) || (vt & VT_BYREF)) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT in = *src;
    if (in.vt == (VT_BYREF | VT_I4)) {
        if (!in.plVal) {
            return E_INVALIDARG;
        }
        in.vt = VT_I4;
        in.lVal = *src->plVal;
    }
    VARIANT out;
    if (in.vt == vt) {
        HRESULT hr = VariantCopy(&out, &in);
        if (FAILED(hr)) {
            return hr;
        }
    } else if (vt == VT_DISPATCH || in.vt == VT_DISPATCH) {
        return DISP_E_TYPEMISMATCH;
    } else if (vt == VT_EMPTY) {
        // stays empty
    } else if (vt == VT_BSTR) {
        std::string t;
        switch (in.vt) {
            case VT_I2:
                t = std::to_string(in.iVal);
                break;
            case VT_I4:
                t = std::to_string(in.lVal);
                break;
            case VT_BOOL:
                t = in.boolVal ? "True" : "False";
                break;
            default:
                break;
        }
        out.vt = VT_BSTR;
        out.bstrVal = bstrFromLatin1(t);
        if (!out.bstrVal) {
            return E_OUTOFMEMORY;
        }
    } else {
        int64_t n = 0;
        switch (in.vt) {
            case VT_I2:
                n = in.iVal;
                break;
            case VT_I4:
                n = in.lVal;
                break;
            case VT_BOOL:
                n = in.boolVal ? -1 : 0;
                break;
            case VT_BSTR: {
                if (vt == VT_BOOL) {
                    std::string t = latin1FromBstr(in.bstrVal);
                    if (equalsNoCase(t, "true")) {
                        n = 1;
                        break;
                    }
                    if (equalsNoCase(t, "false")) {
                        n = 0;
                        break;
                    }
                }
                HRESULT hr = parseNumber(in.bstrVal, &n);
                if (FAILED(hr)) {
                    return hr;
                }
                break;
            }
            default:
                break;
        }
        out.vt = vt;
        if (vt == VT_BOOL) {
            out.boolVal = n ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (vt == VT_I2) {
            if (n < std::numeric_limits<int16_t>::min() ||
                n > std::numeric_limits<int16_t>::max()) {
                return DISP_E_OVERFLOW;
            }
            out.iVal = static_cast<int16_t>(n);
        } else {
            if (n < std::numeric_limits<int32_t>::min() ||
                n > std::numeric_limits<int32_t>::max()) {
                return DISP_E_OVERFLOW;
            }
            out.lVal = static_cast<int32_t>(n);
        }
    }
    VariantClear(dst);  // when dst is src, `out` no longer needs it
    *dst = out;
    return S_OK;
}

}  // namespace platform::com
