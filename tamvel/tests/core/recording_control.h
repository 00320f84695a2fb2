// A stand-in control for the host's tests: records every dispatch call and answers from a
// script.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/com.h"

namespace tamvel::testing {

namespace com = platform::com;

/// One call as the control saw it: id, kind and the arguments as "type:value" texts.
struct RecordedCall {
    com::DISPID id;
    uint16_t flags;
    std::vector<std::string> args;
};

class RecordingControl final : public com::ComObject<RecordingControl, com::IDispatch> {
public:
    std::vector<RecordedCall> calls;
    /// Result per dispid (a BOOL as VT_BOOL); a dispid without entry answers TRUE.
    std::map<com::DISPID, bool> results;
    /// Results of StartupCheck and the ActiveLanguage property.
    int32_t startupCheck = 0;
    std::string activeLanguage = "enu";
    /// Runs inside every call, e.g. to fire a busy event.
    std::function<void(com::DISPID)> during;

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
            const com::VARIANT& v = params->rgvarg[i];
            com::Variant copy;
            com::VariantCopy(copy.put(), &v);
            std::string kind = v.vt == com::VT_BSTR ? "s"
                               : v.vt == com::VT_I2 ? "i2"
                               : v.vt == com::VT_I4 ? "i4"
                                                    : "?";
            call.args.push_back(kind + ":" + copy.text());
        }
        if (id == 10 && (flags & com::DISPATCH_PROPERTYPUT) && !call.args.empty()) {
            activeLanguage = call.args[0].substr(2);
        }
        calls.push_back(call);
        if (during) {
            during(id);
        }
        if (!result) {
            return com::S_OK;
        }
        com::Variant r;
        if (id == 10) {
            r = com::Variant(std::string_view(activeLanguage));
        } else if (id == 38) {
            r = com::Variant(startupCheck);
        } else {
            auto it = results.find(id);
            r = com::Variant(it == results.end() || it->second);
        }
        *result = r.get();
        r.get().vt = com::VT_EMPTY;
        return com::S_OK;
    }
};

}  // namespace tamvel::testing
