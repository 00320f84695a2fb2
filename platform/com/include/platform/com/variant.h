// The tagged value that dispatch calls pass: empty, 16- and 32-bit integers, boolean, BSTR,
// 32-bit integer by reference and IDispatch.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/types.h"

namespace platform::com {

struct IDispatch;

using VARTYPE = uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_BYREF = 0x4000;

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

/// `vt` says which member holds the value. An owning VARIANT owns its BSTR and holds a
/// reference on its IDispatch; a by-reference one (VT_BYREF | VT_I4) only points.
struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    union {
        int16_t iVal;
        int32_t lVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IDispatch* pdispVal;
        int32_t* plVal;
    };
    VARIANT() : lVal(0) {}
};

void VariantInit(VARIANT* v);
/// Frees what `v` owns and leaves it empty. DISP_E_BADVARTYPE for a type outside the list.
HRESULT VariantClear(VARIANT* v);
/// Clears `dst`, then makes it a copy of `src` (a new BSTR, an added reference).
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
/// Converts `src` (a by-reference value is read through) into `dst`, which may be `src`:
/// integers and booleans into each other (true is -1), text to a number (decimal, blanks around
/// allowed) or boolean ("true", "false" in any case, or a number), numbers and booleans to text
/// ("True", "False"), empty to 0, false or "". DISP_E_OVERFLOW when a number does not fit,
/// DISP_E_TYPEMISMATCH for text that is no number and for IDispatch to or from anything else,
/// DISP_E_BADVARTYPE for types outside the list. `flags` is kept for the usual signature.
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, uint16_t flags, VARTYPE vt);

/// Owns one VARIANT.
class Variant {
public:
    Variant() = default;
    explicit Variant(int16_t v) { v_.vt = VT_I2, v_.iVal = v; }
    explicit Variant(int32_t v) { v_.vt = VT_I4, v_.lVal = v; }
    explicit Variant(bool v) { v_.vt = VT_BOOL, v_.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
    /// 8-bit (Latin-1) text.
    explicit Variant(std::string_view latin1) {
        v_.vt = VT_BSTR, v_.bstrVal = bstrFromLatin1(latin1);
    }
    explicit Variant(const char* latin1) : Variant(std::string_view(latin1)) {}
    /// Takes over the BSTR.
    explicit Variant(Bstr&& text) { v_.vt = VT_BSTR, v_.bstrVal = text.detach(); }
    /// Adds a reference.
    explicit Variant(IDispatch* d);
    /// Points at `*p`, which must outlive the call.
    static Variant byRef(int32_t* p) {
        Variant r;
        r.v_.vt = VT_BYREF | VT_I4, r.v_.plVal = p;
        return r;
    }
    Variant(const Variant& o) { VariantCopy(&v_, &o.v_); }
    Variant(Variant&& o) noexcept : v_(o.v_) { o.v_.vt = VT_EMPTY; }
    Variant& operator=(const Variant& o) {
        if (this != &o) {
            VariantCopy(&v_, &o.v_);
        }
        return *this;
    }
    Variant& operator=(Variant&& o) noexcept {
        if (this != &o) {
            VariantClear(&v_);
            v_ = o.v_;
            o.v_.vt = VT_EMPTY;
        }
        return *this;
    }
    ~Variant() { VariantClear(&v_); }

    VARTYPE vt() const { return v_.vt; }
    const VARIANT& get() const { return v_; }
    VARIANT& get() { return v_; }
    /// Clears and returns the slot for an out parameter.
    VARIANT* put() {
        VariantClear(&v_);
        return &v_;
    }
    /// Converts in place; see VariantChangeType.
    HRESULT changeType(VARTYPE vt) { return VariantChangeType(&v_, &v_, 0, vt); }
    /// The value as 8-bit text through VariantChangeType, or "" when it cannot be converted.
    std::string text() const;

private:
    VARIANT v_;
};

}  // namespace platform::com
