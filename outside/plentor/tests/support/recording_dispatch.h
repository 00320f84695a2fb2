// Test support: an IDispatch that records every call by dispatch id, for stand-in controls and
// event sinks.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"

namespace plentor::testing {

namespace com = platform::com;

/// One call: id, kind and the arguments in natural order as "type:value" ("s", "i2", "i4",
/// "bool", "ref").
struct RecordedCall {
    com::DISPID id;
    uint16_t flags;
    std::vector<std::string> args;

    /// "id:value,value,..." without the types.
    std::string joined() const {
        std::string text = std::to_string(id) + ":";
        for (size_t i = 0; i < args.size(); ++i) {
            text += (i ? "," : "") + args[i].substr(args[i].find(':') + 1);
        }
        return text;
    }
};

/// Records each call into `calls`, then lets `Impl::answer(call, result)` fill the result (the
/// default answers nothing).
template <class Impl>
class RecordingDispatch : public com::ComObject<Impl, com::IDispatch> {
public:
    std::vector<RecordedCall> calls;

    com::HRESULT GetTypeInfoCount(uint32_t* count) override {
        *count = 0;
        return com::S_OK;
    }
    com::HRESULT GetTypeInfo(uint32_t, com::LCID, com::ITypeInfo**) override {
        return com::E_NOTIMPL;
    }
    com::HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR*, uint32_t, com::LCID,
                               com::DISPID*) override {
        return com::E_NOTIMPL;
    }
    com::HRESULT Invoke(com::DISPID id, com::REFIID, com::LCID, uint16_t flags,
                        com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO*,
                        uint32_t*) override {
        RecordedCall call{id, flags, {}};
        for (uint32_t i = params ? params->cArgs : 0; i-- > 0;) {
            call.args.push_back(argText(params->rgvarg[i]));
        }
        calls.push_back(call);
        static_cast<Impl*>(this)->answer(call, result);
        return com::S_OK;
    }

    void answer(const RecordedCall&, com::VARIANT*) {}

private:
    static std::string argText(const com::VARIANT& v) {
        const char* kind = v.vt == com::VT_BSTR   ? "s"
                           : v.vt == com::VT_I2   ? "i2"
                           : v.vt == com::VT_I4   ? "i4"
                           : v.vt == com::VT_BOOL ? "bool"
                                                  : "?";
        com::Variant copy;
        com::VariantCopy(copy.put(), &v);
        return std::string(kind) + ":" + copy.text();
    }
};

}  // namespace plentor::testing
