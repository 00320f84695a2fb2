// The snap-in's COM interface, as the host calls it: the dual IQuirramCtrl and its ids.
#pragma once

#include <cstdint>

#include "platform/com/dispatch.h"

namespace quirram {

using platform::com::BSTR;
using platform::com::HRESULT;

inline constexpr platform::com::GUID kQuirramLibId = {
    0x3F0C6A10, 0x5B2E, 0x4D71, {0x8E, 0x41, 0x2A, 0x90, 0x17, 0xC3, 0x5D, 0x01}};
inline constexpr platform::com::CLSID kQuirramCtrlClsid = {
    0x3F0C6A11, 0x5B2E, 0x4D71, {0x8E, 0x41, 0x2A, 0x90, 0x17, 0xC3, 0x5D, 0x02}};

/// Dispatch ids of IQuirramCtrl.
enum QuirramDispId : platform::com::DISPID {
    kDispLanguages = 1,
    kDispName = 2,
    kDispManufacturer = 3,
    kDispReport = 4,
};

/// The report generator as the host sees it. Every member runs on the thread that created the
/// object. Getters hand out a new BSTR the caller frees; a null out pointer gives E_POINTER.
struct IQuirramCtrl : platform::com::IDispatch {
    static constexpr platform::com::IID kIid = {
        0x3F0C6A12, 0x5B2E, 0x4D71, {0x8E, 0x41, 0x2A, 0x90, 0x17, 0xC3, 0x5D, 0x03}};
    using Base = platform::com::IDispatch;

    /// The preferred-language list the host last set.
    virtual HRESULT get_Languages(BSTR* pVal) = 0;
    virtual HRESULT put_Languages(BSTR newVal) = 0;
    /// "Report Generator".
    virtual HRESULT get_Name(BSTR* pVal) = 0;
    /// "Quenvar Corporation".
    virtual HRESULT get_Manufacturer(BSTR* pVal) = 0;
    /// Runs one modal report wizard for a request (a report type id, the catalog folder, a
    /// set's simple name, an item) and returns S_OK when it closes. `pPtrParam` is kept with
    /// the request and never dereferenced; `*pResult` is never written.
    virtual HRESULT Report(int32_t typeId, BSTR bCatalogLocn, BSTR bStrParam1, BSTR bStrParam2,
                           int32_t* pPtrParam, int32_t* pResult) = 0;

protected:
    ~IQuirramCtrl() = default;
};

}  // namespace quirram
