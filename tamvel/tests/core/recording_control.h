// A stand-in control for the host's tests: records every dispatch call and answers from a
// script.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/com.h"
#include "recording_dispatch.h"

namespace tamvel::testing {

namespace com = platform::com;

using plentor::testing::RecordedCall;

class RecordingControl final : public plentor::testing::RecordingDispatch<RecordingControl> {
public:
    /// Result per dispid (a BOOL as VT_BOOL); a dispid without entry answers TRUE.
    std::map<com::DISPID, bool> results;
    /// Results of StartupCheck and the ActiveLanguage property.
    int32_t startupCheck = 0;
    std::string activeLanguage = "enu";
    /// What the CatalogError property answers.
    std::string catalogError;
    /// Runs inside every call, e.g. to fire a busy event.
    std::function<void(com::DISPID)> during;

    void answer(const RecordedCall& call, com::VARIANT* result) {
        if (call.id == 10 && (call.flags & com::DISPATCH_PROPERTYPUT) && !call.args.empty()) {
            activeLanguage = call.args[0].substr(2);
        }
        if (during) {
            during(call.id);
        }
        if (!result) {
            return;
        }
        com::Variant r;
        if (call.id == 10) {
            r = com::Variant(std::string_view(activeLanguage));
        } else if (call.id == 40) {
            r = com::Variant(std::string_view(catalogError));
        } else if (call.id == 38) {
            r = com::Variant(startupCheck);
        } else {
            auto it = results.find(call.id);
            r = com::Variant(it == results.end() || it->second);
        }
        *result = r.get();
        r.get().vt = com::VT_EMPTY;
    }
};

}  // namespace tamvel::testing
